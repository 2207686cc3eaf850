// Text with arbitrary mark-up, measured and drawn with an 8-bit and a UTF-8 font at a wrap
// width, alignment and transform taken from the input: no crash, no hang, no overrun of the
// layout's copies, and sizes that are finite and not negative. Image tags only ever name
// "http://" bitmaps here, which are looked up without loading; shader tags name no file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/threading/thread_context.h"
#include "fuzz_support.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/text/text_draw.h"
#include "graphics/fonts/text_layout.h"

namespace {

void Put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A version 7 font: every glyph advances 3 (wide ones 9), without pixels.
FontRecord* MakeFont(bool utf8) {
    static FontRecord fonts[2];
    FontRecord* font = &fonts[utf8 ? 1 : 0];
    std::string b("QEL_Font_v7", 11);
    b.push_back('\0');
    b += utf8 ? std::string("UTF-8", 6) : std::string("LATIN-1", 8);
    for (uint32_t v : {16u, 20u, 24u}) Put32(b, v);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0x3f800000u);  // scale 1
    const uint32_t count = 256;
    Put32(b, count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t code = utf8 && i >= 128 ? 0x4E00 + i : i;
        Put32(b, code);
        Put32(b, 0);
        b.append("\0\0", 2);
        b.push_back(static_cast<char>(code > 1536 ? 9 : 3));
        b.push_back('\0');
        b.push_back('\0');
        b.append("\0\0\0\0", 4);
    }
    char name[] = "fuzz.mft";
    font->name = name;
    FuzzCheck(BXI_ParseFontFile(font, reinterpret_cast<const uint8_t*>(b.data()), b.size()));
    font->name = nullptr;
    return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    static FontRecord* latin = MakeFont(false);
    static FontRecord* utf8 = MakeFont(true);
    if (size < 1) return 0;
    BXI_SetUpThreadContext(BX_MAIN_THREAD_ID);
    BX_Graphics_SetTextWrapWidth(static_cast<float>(data[0]));
    const uint8_t shape = size > 1 ? data[1] : 0;
    BX_Graphics_SetTextAlignment(shape & 15);
    BX_Graphics_SetTextTransform(1.0f + static_cast<float>(shape & 3) * 0.5f, 1.0f, static_cast<float>(shape >> 4) * 0.4f);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (size_t at = text.find("shader='"); at != std::string::npos; at = text.find("shader='", at + 8)) text[at + 7] = '!';
    // Image tags resolve only to loaded http:// bitmaps: keep the fuzzer off the file system.
    for (size_t at = text.find("src='"); at != std::string::npos; at = text.find("src='", at + 12))
        text.insert(at + 5, "http://");
    for (FontRecord* font : {latin, utf8}) {
        float w = -1, h = -1;
        BXI_GetTextSize(font, text.c_str(), &w, &h);
        FuzzCheck(std::isfinite(w) && std::isfinite(h) && h >= 0);
        const float drawn = BXI_DrawText(font, text.c_str(), 10.0f, 10.0f);
        FuzzCheck(std::isfinite(drawn) && drawn >= 0);
    }
    return 0;
}
