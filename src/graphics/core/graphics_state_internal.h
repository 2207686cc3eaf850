// What the graphics state's files (graphics_state.cpp and graphics_state_*.cpp) share; not for
// other modules.
#pragma once

#include "base/util/maths.h"
#include "graphics/core/renderer_setup.h"

namespace graphics_state {

// The renderer while it is ready, else null: the calls that need the device do nothing then.
inline RendererImplementation* ReadyRenderer() { return BXI_IsRendererReady() ? BXI_GetRenderer() : nullptr; }
inline void SetIdentity(float m[16]) { BXI_SetMatrixIdentity(m); }
// Packs the drawing colour in the given vertex colour order into the quad template.
void RepackColor(int order);

}  // namespace graphics_state
