// An empty game for the frame-loop benchmark: its callbacks do nothing, so a frame costs only
// the host's own work.
#include "braxo/braxo.h"

namespace {

int g_updates = 0, g_draws = 0;
bool BX_CALL Init() { return true; }
void BX_CALL Shutdown() {}
void BX_CALL Update(float) { ++g_updates; }
void BX_CALL Draw(float) { ++g_draws; }
int BX_CALL Event(BX_Event) { return 0; }

}  // namespace

extern "C" BX_PROGRAM_EXPORT bool BX_CALL BX_GetProgramInterface(BX_ProgramInterface* record, int) {
    record->api_version = BX_API_VERSION;
    const char id[] = "empty", title[] = "Empty Game", version[] = "1.0.0", developer[] = "Bench";
    // sizeof counts the closing zero, so each of these loops copies a terminated string: "empty"
    // takes 6 bytes, i from 0 to 5. The fields must be at least that long, as no loop checks their
    // size.
    for (unsigned i = 0; i < sizeof(id); ++i) record->id[i] = id[i];
    for (unsigned i = 0; i < sizeof(title); ++i) record->title[i] = title[i];
    for (unsigned i = 0; i < sizeof(version); ++i) record->version[i] = version[i];
    for (unsigned i = 0; i < sizeof(developer); ++i) record->developer_name[i] = developer[i];
    record->init = Init;
    record->shutdown = Shutdown;
    record->update = Update;
    record->draw = Draw;
    record->event = Event;
    return true;
}

// C linkage keeps C++ mangling off the exported name, so a host can look it up in the loaded
// library.
extern "C" BX_PROGRAM_EXPORT int BX_CALL EmptyGameDraws() { return g_draws; }
