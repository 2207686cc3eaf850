// Events as a program may post them: whatever codes, pointer indices and buttons an event
// holds, dispatch stays inside the input state tables.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/engine_state.h"
#include "core/input/events.h"
#include "base/report.h"

namespace {
int BX_CALL Program(BX_Event) { return 0; }
void Quiet(int, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        const BXReportHandlers quiet{Quiet, nullptr, nullptr, nullptr};
        BXI_SetReportHandlers(&quiet);
        BXI_ResetEngineState();
        BraxoState& s = BXI_GetEngineState();
        s.core_initialized = true;
        s.program->event = Program;
        return true;
    }();
    (void)ready;
    // Each sizeof(BX_Event) bytes are one event; the type is limited to those without blocks
    // for the host to free, since the bytes hold no real heap pointers.
    for (size_t at = 0; at + sizeof(BX_Event) <= size; at += sizeof(BX_Event)) {
        BX_Event event;
        std::memcpy(&event, data + at, sizeof(event));
        event.type = static_cast<int32_t>(static_cast<uint32_t>(event.type) % 16u);
        BXI_DispatchEvent(&event);
    }
    return 0;
}
