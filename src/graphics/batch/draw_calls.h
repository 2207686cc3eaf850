// The immediate drawing entries of the graphics sub-table: clears, bitmaps, rectangles,
// lines and caller triangles, all through the batch renderer.
//
// Rules:
// - Main thread only. Nothing here fails the frame: a call with bad arguments (a null
//   pointer, a non-finite number, a negative size, too many vertices) logs why and draws
//   nothing. A bitmap that exists but is not drawable yet (still loading) is skipped silently.
// - The quad template of the graphics state holds the current depth and packed colour in all
//   four vertices (its setters keep them); the calls here fill in positions and texture
//   coordinates.
// - Caller vertices carry their colour as the value 0xAARRGGBB.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"

void BX_CALL BX_Graphics_ClearScreen(float r, float g, float b);
void BX_CALL BX_Graphics_ClearScreenWithAlpha(float r, float g, float b, float a);
void BX_CALL BX_Graphics_ClearDepth(float depth);
void BX_CALL BX_Graphics_DrawBitmap(BitmapRecord* bitmap, const float* x, const float* y);
void BX_CALL BX_Graphics_DrawSubBitmap(BitmapRecord* bitmap, const float* x, const float* y, const float* left,
                                       const float* top, const float* right, const float* bottom);
void BX_CALL BX_Graphics_DrawBitmapRotated(BitmapRecord* bitmap, const float* x, const float* y,
                                           const float* angle, const float* scale);
void BX_CALL BX_Graphics_DrawBitmapLine(BitmapRecord* bitmap, const float* p1, const float* p2, float width1,
                                        float width2, const float* color1, const float* color2);
void BX_CALL BX_Graphics_DrawBitmapQuad(BitmapRecord* bitmap, const BX_BatchVertex* vertices);
void BX_CALL BX_Graphics_DrawRectangle(const float* x, const float* y, const float* width, const float* height);
void BX_CALL BX_Graphics_DrawLine(const float* x1, const float* y1, const float* x2, const float* y2);
void BX_CALL BX_Graphics_DrawLineVertices(const BX_BatchVertex* vertices);
void BX_CALL BX_Graphics_DrawTriangles(BitmapRecord* bitmap, const BX_BatchVertex* vertices, int vertex_count,
                                       const uint16_t* indices, int index_count);
