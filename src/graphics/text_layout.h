// Text layout and measuring with the per-thread text settings (see text_layout.cpp).
#pragma once

#include <stdint.h>

#include "braxo/braxo.h"
#include "graphics/font_record.h"

// Line breaking in font pixels; returns the number of lines (at most max_lines).
int BXI_WrapText(FontRecord* font, int wrap_width, char* text, char** starts, float* widths, int max_lines);
// The UTF-32 text needs room for one more code point per line it breaks before a character.
int BXI_WrapTextUTF32(FontRecord* font, int wrap_width, uint32_t* text, uint32_t** starts, float* widths,
                      int max_lines);
void BXI_GetTextSize(FontRecord* font, const char* text, float* width, float* height);
// The bitmap of an image tag (text after the opening bar) and its "scale=" value.
BitmapRecord* BXI_FindTextImage(const char* tag, float* scale);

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
