// Glyph strips from arbitrary bytes: a small image of random alpha and a list of glyph nodes
// (ids, spans, spacings) are cut into an 8-bit font, then kerned. Every glyph cut lies inside
// the strip, and kerning reads only the glyphs' own pixels.
//
// Bytes: width, height, node count, threshold, safe zone, then three bytes per node (id,
// span, spacing), then the alpha of each pixel (missing ones are 0).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_manager.h"
#include "fuzz_support.h"
#include "graphics/fonts/font_generation.h"
#include "graphics/fonts/font_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    if (size < 5) return 0;
    const int width = 1 + data[0] % 64, height = 1 + data[1] % 24, nodes = data[2] % 16;
    const float threshold = static_cast<float>(data[3]) / 255.0f;
    const int safe_zone = 1 + data[4] % 4;
    size_t at = 5;
    auto next = [&]() -> int { return at < size ? data[at++] : 0; };

    DMArray glyphs("glyphs", nullptr);
    for (int i = 0; i < nodes; ++i) {
        DMNode* node = glyphs.AddNode();
        const int id = next(), span = next(), spacing = next();
        // Ids beyond a byte and missing ids come from the high values.
        if (id != 255) node->SetValue("id", std::to_string(id < 250 ? id : id * 2).c_str());
        if (span != 255) node->SetValue("span", std::to_string(span % 5 - 1).c_str());
        if (spacing != 255) node->SetValue("spacing", std::to_string((spacing - 128) / 8.0).c_str());
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
    for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p) pixels[p * 4 + 3] = static_cast<uint8_t>(next());

    BitmapRecord strip;
    std::memset(static_cast<void*>(&strip), 0, sizeof strip);
    strip.width = strip.pixel_width = width;
    strip.height = strip.pixel_height = height;
    strip.flags = BITMAP_FLAG_ALPHA;
    strip.pixels = pixels.data();

    FontRecord font{};
    char name[] = "fuzz.mft";
    font.name = name;
    font.glyphs = static_cast<FontGlyph*>(std::calloc(256, sizeof(FontGlyph)));
    font.glyph_count = 256;
    BXI_CutGlyphsFromBitmap(&font, &strip, &glyphs, data[4] % 3);
    for (int i = 0; i < 256; ++i) {
        FontGlyph& glyph = font.glyphs[i];
        if (!glyph.bitmap.pixels) continue;
        // Rows only where there is something to measure: glyphs without pixels kern by 0.
        glyph.kerning = static_cast<int8_t*>(std::calloc(256, 1));
        FuzzCheck(i >= 32 && glyph.code_point == static_cast<uint32_t>(i));
        FuzzCheck(glyph.bitmap.width >= 1 && glyph.bitmap.width <= width);
        FuzzCheck(glyph.bitmap.height >= 1 && glyph.y_offset >= 0 && glyph.y_offset + glyph.bitmap.height <= height);
    }
    BXI_DetermineKernPairs(&font, threshold, safe_zone);
    font.name = nullptr;
    BXI_FreeFontGlyphs(&font);
    return 0;
}
