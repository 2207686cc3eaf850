// The stand-by program: what runs in place of a program library of another interface
// version, until the process ends. Its picture goes through the API root table's graphics
// sub-table, as a game's would.
#include <cstring>

#include "core/api/interface_tables.h"
#include "core/program/program_library.h"

namespace {

bool BX_CALL StandbyInit(void) { return true; }
void BX_CALL StandbyShutdown(void) {}
void BX_CALL StandbyUpdate(float) {}
int BX_CALL StandbyEvent(BX_Event) { return 0; }

}  // namespace

void BX_CALL BXI_DrawFallbackProgram(float) {
    const BX_Interface* api = BXI_GetInterface();
    const BX_GraphicsInterface* g = api ? api->graphics : nullptr;
    if (!g) return;  // no graphics area in this build: nothing to draw with
    const float one = 1.0f;
    if (g->BX_Graphics_SetAlpha) g->BX_Graphics_SetAlpha(&one);
    if (g->BX_Graphics_SetColor) g->BX_Graphics_SetColor(&one, &one, &one);
    if (g->BX_Graphics_SetBlendMode) g->BX_Graphics_SetBlendMode(1);
    if (g->BX_Graphics_ClearScreen) g->BX_Graphics_ClearScreen(0.0f, 1.0f, 0.0f);
}

void BXI_MakeStandbyRecord(BX_ProgramInterface* record) {
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->api_version = BX_API_VERSION;
    record->video.windowed = 1;
    record->video.developer_mode = 1;
    record->init = StandbyInit;
    record->shutdown = StandbyShutdown;
    record->update = StandbyUpdate;
    record->draw = BXI_DrawFallbackProgram;
    record->event = StandbyEvent;
}
