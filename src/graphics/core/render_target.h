// Render-target sets as the graphics state binds them.
//
// Rules:
// - RenderTargetSet (public header) holds four colour targets with their cube sides and a
//   depth target; a null first colour target is the back buffer.
// - Two sets bind the same targets when their colour and depth bitmaps are equal; cube sides
//   are not compared (a rebind for a different side of the same cube is not made).
#pragma once

#include "braxo/braxo.h"

inline bool BXI_SameRenderTargets(const RenderTargetSet& a, const RenderTargetSet& b) {
    for (int i = 0; i < 4; ++i)
        if (a.color[i] != b.color[i]) return false;
    return a.depth == b.depth;
}
