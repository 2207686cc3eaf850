// Text drawing with the mark-up (see text_draw.cpp): glyph quads through the batch renderer.
#pragma once

#include <stdint.h>

#include "braxo/braxo.h"
#include "graphics/fonts/font_record.h"

struct ShaderRecord;

// What an image tag asks for besides its bitmap.
struct TextTag {
    float scale = 1.0f;
    float angle_degrees = 0.0f;
    int offset = 0;
    bool has_colour = false;
    bool colour_has_alpha = false;
    float colour[4] = {0, 0, 0, 0};
    ShaderRecord* shader = nullptr;
};

float BX_CALL BX_Graphics_DrawText(FontRecord* font, float x, float y, const char* format, ...);
void BX_CALL BX_Graphics_SetTextShader(ShaderRecord* shader);

// Draws the text at (x, y); the width of its widest line in pixels.
float BXI_DrawText(FontRecord* font, const char* text, float x, float y);
// The two layouts; `start_shader` is the shader bound before the text.
float BXI_DrawTextLatin1(FontRecord* font, const char* text, float x, float y, ShaderRecord* start_shader);
float BXI_DrawTextUTF8(FontRecord* font, const char* text, float x, float y, ShaderRecord* start_shader);
// An image tag (the text after its opening bar): its bitmap, or null; `out` gets the rest.
BitmapRecord* BXI_ParseTextTag(const char* tag, TextTag* out);
int BXI_ParseHexByte(int high, int low);
float BXI_GetFontMiddle(const FontRecord* font);
ShaderRecord* BXI_GetFontTextShader(const FontRecord* font);
void BXI_SetDistanceFieldSmoothing(const FontRecord* font, ShaderRecord* shader);
// A point through the current world-view and projection transforms to render-target pixels;
// false when it does not project (w of 0).
bool BXI_ProjectToScreen(const float point[3], float out[2]);
// One glyph quad at (x, y) of size w x h with the bitmap's texture area; nothing at alpha 0.
void BXI_AddGlyphQuad(BitmapRecord* bitmap, float x, float y, float w, float h);
