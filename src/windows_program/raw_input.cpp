/*
 * Turns WM_INPUT keyboard records into key events and plugs into the window layer as its window
 * variant. A record is read into a reused buffer, translated by BXI_TranslateRawKey and posted as
 * simple events. Two flags steer this: one records whether registration succeeded and so decides
 * who gets the legacy key messages, the other is a gate that drops records while it is closed.
 */
#include "windows_program/raw_input.h"

#include <cstdint>
#include <vector>

#include "base/report.h"
#include "core/input/input_states.h"
#include "core/input/window_input.h"
#include "windows_program/raw_input_keys.h"
#include "windows_program/window.h"

namespace {

constexpr int kFirstMouseButton = 510;
constexpr int kLastMouseButton = 517;

bool g_registered = false;
bool g_gate_open = true;
// In 8-byte units, so the record's pointer-sized fields are aligned.
std::vector<uint64_t> g_record;
BXRawInputRegistration g_registration = RegisterRawInputDevices;

void RegisterKeyboard(HWND window) {
    RAWINPUTDEVICE device = {};
    device.usUsagePage = 1;  // generic desktop
    device.usUsage = 6;      // keyboard
    device.dwFlags = 0;      // the legacy key messages still come
    device.hwndTarget = window;
    // The structure size of this build, never a fixed figure: the system refuses a wrong one.
    g_registered = g_registration(&device, 1, sizeof(RAWINPUTDEVICE)) != FALSE;
    // A failure is only logged: with the flag clear, BXI_HandleKeyboardMessage keeps passing the
    // legacy key messages on, so keys still arrive that way.
    if (!g_registered) BXI_Print(BX_LOG_ERROR, "Failed to initialize Raw Input.");
}

void ClearRegistration() { g_registered = false; }

// Key-up records are dropped too while the gate is closed, so a key released during a dialog would
// stay down if OpenGate did not reset the states.
void CloseGate() { g_gate_open = false; }

void OpenGate() {
    g_gate_open = true;
    // Directly in the state table: whatever was held when the dialog opened is up now.
    for (int code = 0; code <= 255; ++code) BXI_SetInputState(code, 0);
    for (int code = kFirstMouseButton; code <= kLastMouseButton; ++code) BXI_SetInputState(code, 0);
}

void HandleRawInput(LPARAM lparam) {
    if (!g_gate_open) return;
    HRAWINPUT handle = reinterpret_cast<HRAWINPUT>(lparam);
    UINT size = 0;
    // With a null buffer the call only reports the record's size, and 0 is its success value.
    if (GetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 || size == 0) {
        BXI_Print(BX_LOG_ERROR, "Failed to get Raw Input data.");
        return;
    }
    // Rounds up to whole 8-byte units: 40 bytes need 5 units, 41 bytes need 6.
    const size_t units = (size + sizeof(uint64_t) - 1) / sizeof(uint64_t);
    if (g_record.size() < units) g_record.resize(units);
    UINT filled = size;
    // Success returns the number of bytes copied, so any value other than the announced size
    // counts as a failure, the error value included.
    if (GetRawInputData(handle, RID_INPUT, g_record.data(), &filled, sizeof(RAWINPUTHEADER)) != size) {
        BXI_Print(BX_LOG_ERROR, "Failed to get Raw Input data.");
        return;
    }
    const RAWINPUT* record = reinterpret_cast<const RAWINPUT*>(g_record.data());
    // The size is checked before the keyboard fields are read, since a record from another device
    // type can be shorter.
    if (size < sizeof(RAWINPUTHEADER) + sizeof(RAWKEYBOARD) || record->header.dwType != RIM_TYPEKEYBOARD) return;
    const RAWKEYBOARD& keyboard = record->data.keyboard;
    uint32_t mapped = 0;
    // The record names only the generic Shift or Ctrl, so the scan code has to tell more: 0x36,
    // for example, maps to the right Shift. For other keys the value stays 0 and the translation
    // does not read it.
    if (keyboard.VKey == VK_SHIFT || keyboard.VKey == VK_CONTROL) mapped = MapVirtualKeyA(keyboard.MakeCode, MAPVK_VSC_TO_VK_EX);
    const BXRawKeyEvents events = BXI_TranslateRawKey(keyboard.VKey, keyboard.Flags, mapped);
    for (int i = 0; i < events.count; ++i) BXI_PostSimpleEvent(events.type, events.keys[i]);
}

}  // namespace

void BXI_SetRawInputRegistration(BXRawInputRegistration registration) {
    g_registration = registration ? registration : RegisterRawInputDevices;
}

bool BXI_IsRawInputRegistered() { return g_registered; }
bool BXI_IsRawInputGateOpen() { return g_gate_open; }

bool BXI_HandleKeyboardMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        // Raw records carry keys, not characters, so text still comes from WM_CHAR whether or not
        // Raw Input is registered.
        case WM_CHAR: return BXI_HandleLegacyKeyboardMessage(message, wparam, lparam);
        // Counts as handled even when the gate dropped the record or reading it failed.
        case WM_INPUT: HandleRawInput(lparam); return true;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            // With Raw Input on these get default processing only: no key events, no Alt+Enter.
            return g_registered ? false : BXI_HandleLegacyKeyboardMessage(message, wparam, lparam);
        default: return false;
    }
}

void BXI_InstallRawInputKeyboard() {
    const BXWindowVariant variant = {BXI_HandleKeyboardMessage, RegisterKeyboard, ClearRegistration, CloseGate,
                                     OpenGate};
    BXI_SetWindowVariant(&variant);
}
