// Text layout and measuring with the per-thread text settings (see text_layout.cpp).
#pragma once

#include <stdint.h>

#include <string>

#include "braxo/braxo.h"
#include "base/threading/thread_context.h"
#include "graphics/fonts/font_glyph_index.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/fonts/font_record.h"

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

// One text broken into lines: a private copy of the text (the bytes of 8-bit text, cut into
// lines by terminators, or the code points of UTF-8 text) and each line's start, end (UTF-8)
// and width in font pixels.
struct TextLines {
    int count = 0;
    const float* widths = nullptr;
    char* const* byte_starts = nullptr;
    const uint32_t* const* starts = nullptr;
    const uint32_t* const* ends = nullptr;
};

struct TextLayoutStore;

// Lays a text out with the calling thread's settings. The copy and the line tables live in
// storage the thread keeps for its next text, so nothing is allocated once it has grown; a
// nested layout on the same thread gets storage of its own. A layout made for measuring is
// kept for the thread's next texts: while they measure or draw the same text with the same
// font, wrap width and spacing, and no font's glyphs changed in between (glyph arrays rebuilt
// or freed, fallback glyphs added, a glyph handed out for writing), they use those lines
// instead of breaking the text again; another text lays out anew and ends the keeping. Texts
// with image tags are never kept (their widths come from bitmaps).
class TextLayout {
public:
    TextLayout() = default;
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;
    // At most max_lines lines, wrapped at wrap_width font pixels; null when there is no
    // memory for the copy (UTF-8 text: after the conversion popup).
    const TextLines* Measure(FontRecord* font, const char* text, int wrap_width, int max_lines);
    const TextLines* Draw(FontRecord* font, const char* text, int wrap_width, int max_lines);

private:
    TextLayoutStore* Acquire();
    const TextLines* LayOut(TextLayoutStore* store, FontRecord* font, const char* text, int wrap_width,
                            int max_lines);
    // The store's lines, as this layout hands them out.
    const TextLines* LinesOf(const TextLayoutStore* store);
    TextLayoutStore* store_ = nullptr;
    bool owns_store_ = false;
    TextLines lines_;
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
