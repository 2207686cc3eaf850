// A stand-in XInput library for tests (never shipped): the test scripts each pad's state through
// StandIn_SetPad and reads back what the engine sent (rumble, XInputEnable calls). Built as
// XInput1_4.dll and as xinput1_3.dll (also once without XInputEnable); Wine loads it through a
// DLL override. The test also reads how often each pad was read.
#include <windows.h>
#include <xinput.h>

namespace {

struct Pad {
    DWORD result;
    XINPUT_STATE state;
    XINPUT_VIBRATION vibration;
    int set_state_calls;
    int get_state_calls;
};
Pad g_pads[4] = {{ERROR_DEVICE_NOT_CONNECTED, {}, {}, 0, 0},
                 {ERROR_DEVICE_NOT_CONNECTED, {}, {}, 0, 0},
                 {ERROR_DEVICE_NOT_CONNECTED, {}, {}, 0, 0},
                 {ERROR_DEVICE_NOT_CONNECTED, {}, {}, 0, 0}};
int g_enable_calls = 0;
BOOL g_last_enable = -1;

}  // namespace

extern "C" {

#if !defined(BRAXO_STAND_IN_WITHOUT_ENABLE)
__declspec(dllexport) void WINAPI XInputEnable(BOOL enable) {
    ++g_enable_calls;
    g_last_enable = enable;
}
#endif

__declspec(dllexport) DWORD WINAPI XInputGetState(DWORD pad, XINPUT_STATE* state) {
    if (pad >= 4 || !state) return ERROR_BAD_ARGUMENTS;
    ++g_pads[pad].get_state_calls;
    if (g_pads[pad].result == ERROR_SUCCESS) *state = g_pads[pad].state;
    return g_pads[pad].result;
}

__declspec(dllexport) DWORD WINAPI XInputSetState(DWORD pad, XINPUT_VIBRATION* vibration) {
    if (pad >= 4 || !vibration) return ERROR_BAD_ARGUMENTS;
    g_pads[pad].vibration = *vibration;
    ++g_pads[pad].set_state_calls;
    return g_pads[pad].result;
}

// result: what XInputGetState answers (0 connected); the gamepad and packet number it reports.
__declspec(dllexport) void StandIn_SetPad(DWORD pad, DWORD result, DWORD packet, const XINPUT_GAMEPAD* gamepad) {
    if (pad >= 4) return;
    g_pads[pad].result = result;
    g_pads[pad].state.dwPacketNumber = packet;
    if (gamepad) g_pads[pad].state.Gamepad = *gamepad;
}

// The last rumble sent to the pad and how many XInputSetState calls it has had.
__declspec(dllexport) int StandIn_GetVibration(DWORD pad, XINPUT_VIBRATION* out) {
    if (pad >= 4) return -1;
    if (out) *out = g_pads[pad].vibration;
    return g_pads[pad].set_state_calls;
}

// How many XInputGetState calls the pad has had.
__declspec(dllexport) int StandIn_GetStateCalls(DWORD pad) { return pad < 4 ? g_pads[pad].get_state_calls : -1; }

// Number of XInputEnable calls; the last argument (-1 before any).
__declspec(dllexport) int StandIn_GetEnableCalls(BOOL* last) {
    if (last) *last = g_last_enable;
    return g_enable_calls;
}
}
