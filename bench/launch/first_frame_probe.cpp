// A program library that stands in front of the sample game for the launch benchmark: it loads
// the sample's library (sample.dll beside it), hands the host the sample's record with the
// draw callback wrapped, and sets the benchmark's event when the second frame draws, that is
// once the first frame has been presented. The event's name comes from the environment.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "braxo/braxo.h"

namespace {

using GetProgramInterface = bool(BX_CALL*)(BX_ProgramInterface*, int);
void(BX_CALL* g_sample_draw)(float) = nullptr;
int g_draws = 0;

void BX_CALL ProbeDraw(float seconds) {
    if (++g_draws == 2) {
        if (const char* name = std::getenv("BRAXO_BENCH_FIRST_FRAME_EVENT")) {
            if (HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name)) {
                SetEvent(event);
                CloseHandle(event);
            }
        }
    }
    if (g_sample_draw) g_sample_draw(seconds);
}

}  // namespace

extern "C" BX_PROGRAM_EXPORT bool BX_CALL BX_GetProgramInterface(BX_ProgramInterface* record, int version) {
    char path[MAX_PATH];
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&BX_GetProgramInterface), &self);
    const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    char* slash = strrchr(path, '\\');
    if (!slash || (slash - path) + 12 >= MAX_PATH) return false;
    strcpy(slash + 1, "sample.dll");
    HMODULE sample = LoadLibraryA(path);
    if (!sample) return false;
    auto get = reinterpret_cast<GetProgramInterface>(GetProcAddress(sample, "BX_GetProgramInterface"));
    if (!get || !get(record, version)) return false;
    g_sample_draw = record->draw;
    record->draw = ProbeDraw;
    return true;
}
