/*
 * Turns window messages into events and passes them to the queue or the dispatcher. Pointer
 * coordinates are mapped to program coordinates first, so handlers never see window coordinates
 * from here.
 */
#include "core/input/window_input.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/events_internal.h"
#include "core/input/input_hooks.h"

void BXI_MapPointerToProgram(int* x, int* y) {
    if (!x || !y) return;
    // Autoscale comes first because the overlay offsets and zoom apply to its result: with zoom 2
    // and offset 100, an autoscaled x of 300 becomes (300 - 100) / 2 = 100.
    BXI_GetInputHooks().autoscale_pointer(x, y);
    const BraxoState& s = BXI_GetEngineState();
    const float zoom = s.overlay_zoom;
    // A zoom that is not a positive number cannot be divided by; it is refused where it is set.
    if (std::fabs(zoom - 1.0f) < 1e-6f || !(zoom > 0.0f) || !std::isfinite(zoom)) return;
    *x = BXI_TruncateToInt(static_cast<float>(int64_t{*x} - s.overlay_offset_x) / zoom);
    *y = BXI_TruncateToInt(static_cast<float>(int64_t{*y} - s.overlay_offset_y) / zoom);
}

void BXI_PostPointerEvent(BX_Event* event) {
    if (!event || event->payload.pointer.pointer >= BX_MAX_POINTERS) return;
    BXI_MapPointerToProgram(&event->payload.pointer.x, &event->payload.pointer.y);
    BXI_QueueOrDispatchEvent(event);
}

void BXI_PostMouseEvent(int type, int button, float x, float y) {
    BX_Event event;
    BXI_InitEvent(&event, type);
    BX_EventPointer& pointer = event.payload.pointer;
    // Truncated before the mapping, so 10.9 is mapped as 10.
    pointer.x = BXI_TruncateToInt(x);
    pointer.y = BXI_TruncateToInt(y);
    pointer.button = static_cast<uint16_t>(button);
    pointer.device = BX_POINTER_DEVICE_MOUSE;
    BXI_MapPointerToProgram(&pointer.x, &pointer.y);
    BXI_QueueOrDispatchEvent(&event);
}

void BXI_PostSimpleEvent(int type, int value) {
    BX_Event event;
    BXI_InitEvent(&event, type);
    const int32_t word = value;
    // Copied as raw bytes to the payload's start, whichever payload member the reader uses.
    std::memcpy(&event.payload, &word, sizeof(word));
    BXI_QueueOrDispatchEvent(&event);
}
