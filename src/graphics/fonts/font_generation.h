// Font generation from a source database (see font_generation.cpp). BXI_FONTS_LoadFontData
// (font_manager.h) reads the font file or generates it.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "graphics/fonts/font_record.h"

class DMArray;

bool BXI_GenerateFontFromSource(FontRecord* font);
// The glyph set of a UTF-8 font: the texts of a strings database, the additional characters
// and the character sets of the settings, plus 32-90, 97-122 and 160.
bool BXI_CreateFontGlyphsArrayFromStrings(FontRecord* font, const char* path, DMArray* additional,
                                          DMArray* settings);
// Renders every glyph without pixels from the TrueType file at its native path.
bool BXI_CreateFontGlyphBitmapsFromTTF(FontRecord* font, const char* path, int size, const char* style,
                                       int render_size, int oversampling, int spread);
// Cuts the glyphs of the "glyphs" nodes from a strip of glyph images (byte values 32 to 255),
// each advancing its width plus the spacing and its node's "spacing".
bool BXI_CutGlyphsFromBitmap(FontRecord* font, BitmapRecord* input, DMArray* glyphs, int spacing);
enum FontStripResult { FONT_STRIP_OK, FONT_STRIP_BAD_SETTINGS, FONT_STRIP_BAD_GLYPHS };
// The strip input of a source: picks the input drawn nearest the output scale s, loads and
// resizes it, and cuts a new 8-bit font of 256 glyphs from it. `source` is the database's path.
FontStripResult BXI_CreateFontGlyphsFromStrip(FontRecord* font, DMArray* settings, DMArray* glyphs,
                                              const std::string& source, double s, int spacing);
// The scale an "INPUT@<scale>" node is drawn for (1 for "INPUT"); 0 when it names none.
double BXI_GetFontInputScale(const char* id);
// A float or a fraction a/b; 0 for a fraction over 0.
double BXI_ParseFontScale(const char* text);
bool BXI_ApplyGlyphSettings(FontRecord* font, DMArray* glyphs, int spacing);
void BXI_ApplyFontEffects(FontRecord* font, DMArray* effects);
void BXI_DetermineKernPairs(FontRecord* font, float threshold, int safe_zone);
int BXI_MeasureKernPair(const FontRecord* font, int left, float threshold, int right, int safe_zone);
bool BXI_IsKernableGlyph(int index);
float BXI_GetSignedDistance(const BitmapRecord* bitmap, int radius, int x, int y);
std::string BXI_FindFontSourceFile(const char* name, const char* folder);

// Saturating conversions of generated metrics: a value out of range is clamped, a value that is
// not finite gives 0.
namespace font_metrics {
inline int ToInt(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 2e9) return 2000000000;
    if (v < -2e9) return -2000000000;
    return static_cast<int>(v);
}
inline int16_t ToInt16(int v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }
}  // namespace font_metrics
