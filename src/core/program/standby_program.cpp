// The stand-by program: what runs in place of a program library of another interface
// version, until the process ends.
#include <cstring>

#include "core/program/program_library.h"

namespace {

bool BX_CALL StandbyInit(void) { return true; }
void BX_CALL StandbyShutdown(void) {}
void BX_CALL StandbyUpdate(float) {}

// The green picture needs the graphics sub-table (alpha 1, white, blend mode 1, clear to
// green), which the graphics area fills; until that table exists there is nothing to draw
// with, and the frame shows whatever the renderer cleared to.
void BX_CALL StandbyDraw(float) {}

int BX_CALL StandbyEvent(BX_Event) { return 0; }

}  // namespace

void BXI_MakeStandbyRecord(BX_ProgramInterface* record) {
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->api_version = BX_API_VERSION;
    record->video.windowed = 1;
    record->video.developer_mode = 1;
    record->init = StandbyInit;
    record->shutdown = StandbyShutdown;
    record->update = StandbyUpdate;
    record->draw = StandbyDraw;
    record->event = StandbyEvent;
}
