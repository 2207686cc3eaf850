// Text layout and measuring with the per-thread text settings (see text_layout.cpp).
#pragma once

#include <stdint.h>

#include <string>

#include "braxo/braxo.h"
#include "base/threading/thread_context.h"
#include "graphics/font_glyph_index.h"
#include "graphics/font_manager.h"
#include "graphics/font_record.h"

// Alignment flags of the text settings; 0 is left and top.
enum BXTextAlignment : uint32_t {
    BX_TEXT_ALIGN_RIGHT = 1,
    BX_TEXT_ALIGN_BOTTOM = 2,
    BX_TEXT_ALIGN_VERTICAL_CENTER = 4,
    BX_TEXT_ALIGN_HORIZONTAL_CENTER = 8
};

// The calling thread's text settings (threads that never set them get the start values).
ThreadContext BXI_GetTextSettings();
// The font's scale as layout divides by it: 1 for a scale that is not a positive number.
float BXI_GetFontScale(const FontRecord* font);
// Code points from p up to the terminator (or `count` of them) back to UTF-8, for tag parsing.
std::string BXI_EncodeUTF8(const uint32_t* p, size_t count = static_cast<size_t>(-1));

// The private copy of a text that a layout works on. It lives in a buffer the thread keeps for
// its next text, so that drawing and measuring allocate nothing once the buffer has grown; a
// nested use on the same thread gets memory of its own.
class TextCopy {
public:
    TextCopy() = default;
    ~TextCopy();
    TextCopy(const TextCopy&) = delete;
    TextCopy& operator=(const TextCopy&) = delete;
    // The text's bytes; null when there is no memory.
    char* Bytes(const char* text);
    // The text's code points ending in 0 (BXI_DecodeUTF8); null, after the conversion popup,
    // when there is no memory.
    uint32_t* CodePoints(const char* text);

private:
    void* Room(size_t bytes);
    void* own_ = nullptr;
    bool holds_thread_buffer_ = false;
};

// The glyph of a code point: the font's own through its index, else the fallback font's.
inline FontGlyph* BXI_LookUpTextGlyph(FontRecord* font, uint32_t code_point) {
    FontGlyph* own = BXI_LookUpOwnFontGlyph(font, code_point);
    return own ? own : BXI_FindFontGlyph(font, code_point);
}

// Line breaking in font pixels; returns the number of lines (at most max_lines). The 8-bit
// text is cut into lines in place; UTF-32 lines run from their start up to their end (the
// text itself is left as it is).
int BXI_WrapText(FontRecord* font, int wrap_width, char* text, char** starts, float* widths, int max_lines);
int BXI_WrapTextUTF32(FontRecord* font, int wrap_width, const uint32_t* text, const uint32_t** starts,
                      const uint32_t** ends, float* widths, int max_lines);
void BXI_GetTextSize(FontRecord* font, const char* text, float* width, float* height);
// The bitmap of an image tag (text after the opening bar) and its "scale=" value (1 when it is
// missing or not a finite number).
BitmapRecord* BXI_FindTextImage(const char* tag, float* scale);
// An attribute value of a tag: the text after `at` up to the next blank, at most 511 bytes.
std::string BXI_CopyTagValue(const char* at);

int BX_CALL BX_Graphics_GetTextAlignment(void);
float BX_CALL BX_Graphics_GetTextHeight(FontRecord* font, const char* format, ...);
void BX_CALL BX_Graphics_GetTextSize(FontRecord* font, float* width, float* height, const char* format, ...);
float BX_CALL BX_Graphics_GetTextWidth(FontRecord* font, const char* format, ...);
void BX_CALL BX_Graphics_SetTextAlignment(int flags);
void BX_CALL BX_Graphics_SetTextCharacterSpacing(float spacing);
void BX_CALL BX_Graphics_SetTextWrapWidth(float width);
void BX_CALL BX_Graphics_SetTextTransform(float scale_x, float scale_y, float angle);
void BX_CALL BX_Graphics_SetTextLineSpacing(float spacing);
void BXI_FillTextInterface(BX_GraphicsInterface* table);
