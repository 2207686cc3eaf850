// One running instance per program id: a named system mutex, and the running instance's
// window raised when the mutex exists.
#include <cstring>

#include "windows_program/window.h"

namespace {

// Kept open while the program runs, because the named mutex exists only as long as some process
// holds a handle to it.
HANDLE g_instance_mutex = nullptr;

struct FindContext {
    const char* title;
    bool found;
};

}  // namespace

BOOL CALLBACK BXI_FindRunningInstance(HWND window, LPARAM context) {
    auto* find = reinterpret_cast<FindContext*>(context);
    char title[512] = {};
    GetWindowTextA(window, title, sizeof(title));
    // TRUE continues the enumeration; the FALSE after a match stops it, so only the first matching
    // window is raised.
    if (std::strcmp(title, find->title) != 0) return TRUE;
    SetForegroundWindow(window);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    find->found = true;
    return FALSE;
}

bool BXI_ClaimSingleInstance(const char* program_id, const char* title, bool* held) {
    *held = false;
    HANDLE existing = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, program_id);
    if (!existing) {
        g_instance_mutex = CreateMutexA(nullptr, FALSE, program_id);
        *held = g_instance_mutex != nullptr;
        // Start-up may go on even when the mutex could not be created; held then stays false.
        return true;
    }
    // Closed at once, so this process does not keep the name alive after the running instance has
    // ended.
    CloseHandle(existing);
    FindContext find = {title, false};
    EnumWindows(BXI_FindRunningInstance, reinterpret_cast<LPARAM>(&find));
    // A mutex without a window of that title still lets this start go on, with held left false.
    return !find.found;
}

void BXI_ReleaseSingleInstance() {
    if (g_instance_mutex) CloseHandle(g_instance_mutex);
    g_instance_mutex = nullptr;
}
