// The font manager: 32 fonts found by name and counted, their glyphs, and the global fallback
// font that renders glyphs a font lacks with FreeType on demand.
//
// Rules:
// - The table is fixed; a record's address is the font handle and records never move. The
//   high-water count (slots ever used) never shrinks. Slot 0 is the default font.
// - Core lock GET_FONT guards lookups, creation, counts and release; loading runs outside it.
// - Glyphs of UTF-8 fonts are found through a per-font index from code point to glyph.
// - Fallback glyphs are generated and listed under one lock of their own, so that any thread
//   may measure text (FreeType faces are not thread-safe). They live until their font is
//   released; a release off the main thread leaves them to BXI_FreeReleasedFallbackGlyphs.
// - Atlas uploads off the renderer thread go through the bitmap area's font upload queue.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "braxo/braxo.h"
#include "graphics/fonts/font_record.h"

constexpr int BX_MAX_FONTS = 32;

// Graphics sub-table calls.
FontRecord* BX_CALL BX_Graphics_GetFont(const char* name);
FontRecord* BX_CALL BX_Graphics_LoadFont(const char* name);
bool BX_CALL BX_Graphics_RefreshFont(FontRecord* font);
void BX_CALL BX_Graphics_ReleaseFont(FontRecord* font);
bool BX_CALL BX_Graphics_SaveFont(FontRecord* font, const char* path);
FontGlyph* BX_CALL BX_Graphics_GetFontGlyph(FontRecord* font, unsigned int code_point);
bool BX_CALL BX_Graphics_FontHasGlyphs(FontRecord* font, const char* text);
// Fills the font slots of the graphics sub-table.
void BXI_FillFontInterface(BX_GraphicsInterface* table);

// The table.
FontRecord* BXI_GetFontRecord(int index);
int BXI_GetFontUsedCount();
FontRecord* BXI_FONTS_GetFont(const char* name);
FontRecord* BXI_FONTS_LoadFont(const char* name);
FontRecord* BXI_FONTS_AllocateFont(const char* name);
void BXI_FONTS_ReleaseFont(FontRecord* font);
// Loads the font's glyphs and metrics from its file.
bool BXI_FONTS_LoadFontData(FontRecord* font);
// Frees every font and fallback glyph and clears the table (tests and shutdown of the tests'
// engine).
void BXI_ResetFontTable();

// Glyphs.
// The font's own glyph with the code point, else the fallback font's (generated on demand).
FontGlyph* BXI_FindFontGlyph(FontRecord* font, uint32_t code_point);
// The font's own first glyph with the code point, through the index; null when none.
FontGlyph* BXI_FindOwnFontGlyph(const FontRecord* font, uint32_t code_point);
// Rebuilds the code point index after the glyph array changed.
void BXI_BuildFontGlyphIndex(FontRecord* font);
// A count that moves on whenever any font's glyphs may have changed: a glyph array rebuilt or
// freed, a fallback glyph added, the fallback face set, a glyph handed out for writing.
uint64_t BXI_GetFontGlyphGeneration();
// Frees the glyph array: pixels (never borrowed ones), kerning rows, GPU data and the index.
void BXI_FreeFontGlyphs(FontRecord* font);
// Coverage rows (pitch may be negative) to white RGBA with alpha = min(255, coverage * 1.5),
// inside a border of b transparent pixels. False when the coverage is empty.
bool BXI_CreateGlyphPixels(const unsigned char* coverage, int rows, int width, int pitch, BitmapRecord* bitmap,
                           int border);

// The global fallback font: core initialisation hands over its FreeType face (null when there
// is none or it is closed). The face stays owned by the caller.
void BXI_SetGlobalFontFace(void* ft_face);
bool BXI_IsGlobalFontReady();
// The number of fallback glyphs generated for the font so far.
int BXI_GetGlobalGlyphCount(const FontRecord* font);
// A fallback glyph already generated for the font, or null; generates nothing.
FontGlyph* BXI_FindListedGlobalGlyph(const FontRecord* font, uint32_t code_point);

// The atlas: packs the glyph pixels and uploads (or queues) the texture; false for a font of
// height below 1. Renderer restarts recreate every font's atlas and upload the fallback glyphs
// again; renderer shutdown frees those textures.
bool BXI_RecreateFontAtlas(FontRecord* font);
void BXI_FreeFontAtlasTexture(FontRecord* font);
void BXI_RecreateFontAtlases();
void BXI_FreeFontAtlases();
void BXI_UploadFallbackGlyphs();
void BXI_FreeFallbackGlyphTextures();
// Frees the fallback glyphs of fonts released off the main thread; the main thread calls it
// once per frame after the bitmap upload queue (renderer shutdown and the table reset too).
void BXI_FreeReleasedFallbackGlyphs();

// Atlas upload: queued off the renderer thread, else done now. The queue drain calls
// BXI_ProcessQueuedFontUpload (declared with the queue, bitmaps/bitmap_manager.h) on the main
// thread.
void BXI_UploadFont(FontRecord* font);
void BXI_UnlockFont(FontRecord* font);

// Font files.
bool BXI_ReadFontFile(FontRecord* font);
// The same over the file's bytes; the font's name is only used in messages.
bool BXI_ParseFontFile(FontRecord* font, const uint8_t* data, size_t size);
bool BXI_WriteFontFile(FontRecord* font, const char* path);

// UTF-8 to code points, ending in 0, with room for `extra` more; null (and a popup) on failure.
// The caller frees the array with free().
uint32_t* BXI_ConvertUTF8ToUTF32(const char* text, int extra);
// The same decoding into `out`, which has room for strlen(text) + 1 code points; returns the
// number of code points (a 0 follows them).
size_t BXI_DecodeUTF8(const char* text, uint32_t* out);
