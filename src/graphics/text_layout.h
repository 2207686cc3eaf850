// Text layout and measuring with the per-thread text settings (see text_layout.cpp).
#pragma once

#include <stdint.h>

#include <string>

#include "braxo/braxo.h"
#include "base/threading/thread_context.h"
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

// Line breaking in font pixels; returns the number of lines (at most max_lines).
int BXI_WrapText(FontRecord* font, int wrap_width, char* text, char** starts, float* widths, int max_lines);
// The UTF-32 text needs room for one more code point per line it breaks before a character.
int BXI_WrapTextUTF32(FontRecord* font, int wrap_width, uint32_t* text, uint32_t** starts, float* widths,
                      int max_lines);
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
