// Font files from arbitrary bytes: the reader either refuses them and leaves the font's glyphs
// as they were, or gives glyphs whose pixels and kerning rows are as large as they claim (a
// UTF-8 font of the current layout has only the rows its file holds); an 8-bit font always has
// exactly 256 glyphs.
// The font is then freed.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "graphics/fonts/font_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    FontRecord font{};
    char name[] = "fuzz.mft";
    font.name = name;
    if (BXI_ParseFontFile(&font, data, size)) {
        FuzzCheck(font.glyph_count >= 0 && (font.glyph_count == 0 || font.glyphs != nullptr));
        FuzzCheck(font.utf8 || font.glyph_count == 256);
        uint32_t sum = 0;
        size_t row_bytes = 0;
        for (int i = 0; i < font.glyph_count; ++i) {
            const FontGlyph& glyph = font.glyphs[i];
            const size_t bytes = glyph.bitmap.pixels ? size_t(glyph.bitmap.width) * glyph.bitmap.height * 4 : 0;
            for (size_t k = 0; k < bytes; k += 97) sum += glyph.bitmap.pixels[k];
            if (glyph.kerning) {
                sum += static_cast<uint8_t>(glyph.kerning[font.glyph_count - 1]);
                row_bytes += size_t(font.glyph_count);
            }
            FuzzCheck(BXI_FindOwnFontGlyph(&font, glyph.code_point) != nullptr);
        }
        // Kerning memory grows with the file: a UTF-8 font of the current layout has the rows its
        // file holds; the older layouts give every one of their 256 glyphs a row of 256 bytes.
        FuzzCheck(row_bytes <= size || row_bytes <= size_t(256) * 256);
        (void)sum;
    } else {
        FuzzCheck(font.glyphs == nullptr && font.glyph_count == 0);
    }
    font.name = nullptr;
    BXI_FreeFontGlyphs(&font);
    return 0;
}
