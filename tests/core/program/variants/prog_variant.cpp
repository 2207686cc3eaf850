// A program library for the loader's tests, built in several variants from this file against
// the public API header only (see tests/CMakeLists.txt):
//   PROBE_VERSION                the interface version it reports (default BX_API_VERSION)
//   PROBE_GET_PROGRAM_INTERFACE  0 no such export, 1 fills the record, 2 answers false
//   PROBE_GET_INTERFACE          0 no such export, 1 answers its own record, 2 answers null
// Its record tells the test what the host did: id names the export that made it, version
// holds the version argument the host passed (hex), title says whether the host's record
// arrived zeroed. Its init reaches the log and the threading sub-table through the root table.
#include <braxo/braxo.h>

#include <cstdio>
#include <cstring>

#ifndef PROBE_VERSION
#define PROBE_VERSION BX_API_VERSION
#endif
#ifndef PROBE_GET_PROGRAM_INTERFACE
#define PROBE_GET_PROGRAM_INTERFACE 0
#endif
#ifndef PROBE_GET_INTERFACE
#define PROBE_GET_INTERFACE 0
#endif

namespace {

BX_ProgramInterface* g_record = nullptr;

bool BX_CALL ProbeInit(void) {
    BX_Interface* bx = g_record->bx;
    if (!bx) return false;
    BXMutex* mutex = bx->threading->BX_Threading_GetMutex("probe");
    bx->threading->BX_Threading_LockMutex(mutex);
    const int written =
        bx->BX_Print(3, "probe: init on engine thread %d", bx->threading->BX_Threading_GetCurrentThreadId());
    bx->threading->BX_Threading_UnlockMutex(mutex);
    return written > 0;
}
void BX_CALL ProbeShutdown(void) {}
void BX_CALL ProbeUpdate(float) {}
void BX_CALL ProbeDraw(float) {}
int BX_CALL ProbeEvent(BX_Event event) { return 1000 + event.type; }

[[maybe_unused]] void Fill(BX_ProgramInterface* record, const char* made_by) {
    record->api_version = PROBE_VERSION;
    std::snprintf(record->id, sizeof record->id, "%s", made_by);
    record->video.width = 1280;  // the size the program asks for
    record->video.height = 720;
    record->init = ProbeInit;
    record->shutdown = ProbeShutdown;
    record->update = ProbeUpdate;
    record->draw = ProbeDraw;
    record->event = ProbeEvent;
    g_record = record;
}

[[maybe_unused]] bool IsZeroed(const BX_ProgramInterface* record) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(record);
    for (size_t i = 0; i < sizeof(*record); ++i)
        if (bytes[i]) return false;
    return true;
}

}  // namespace

#if PROBE_GET_PROGRAM_INTERFACE
extern "C" BX_PROGRAM_EXPORT bool BX_CALL BX_GetProgramInterface(BX_ProgramInterface* record, int version) {
    const bool zeroed = IsZeroed(record);
    Fill(record, "get-program-interface");
    std::snprintf(record->title, sizeof record->title, "%s", zeroed ? "zeroed" : "dirty");
    std::snprintf(record->version, sizeof record->version, "%x", static_cast<unsigned>(version));
    return PROBE_GET_PROGRAM_INTERFACE == 1;
}
#endif

#if PROBE_GET_INTERFACE
extern "C" BX_PROGRAM_EXPORT BX_ProgramInterface* BX_CALL BX_GetInterface(void) {
    static BX_ProgramInterface own;
    Fill(&own, "get-interface");
    return PROBE_GET_INTERFACE == 1 ? &own : nullptr;
}
#endif
