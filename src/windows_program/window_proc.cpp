// The window procedure: window messages become program events, input states and calls on the
// renderer and the input implementations. Key codes are the virtual-key codes.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "base/report.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "core/input/events.h"
#include "core/input/input_imp.h"
#include "core/input/input_states.h"
#include "core/input/window_input.h"
#include "filesystem/virtual_paths.h"
#include "lifecycle/devices.h"
#include "lifecycle/lifecycle.h"
#include "windows_program/window.h"

namespace {

// Turns the main window's messages into input states, program events and calls on the renderer and
// input implementations. BXI_WindowProc picks the handler: keyboard messages go to the callback of
// the current window variant, mouse messages update the input states and post events, and
// activation, closing and file drops have their own steps. A case that returns has consumed its
// message, while one that breaks also lets DefWindowProcA act on it. The constants are the mouse's
// indices among the input states, which the keys share under their virtual-key codes.
constexpr int kMouseX = 504;
constexpr int kMouseY = 505;
constexpr int kMouseWheel = 507;
constexpr int kMouseLeft = 510;
constexpr int kMouseRight = 511;
constexpr int kMouseMiddle = 512;

// The cast to int16_t restores the sign, since client coordinates go negative left of or above the
// client area: 0xFFF6 would read as 65526 but means -10.
int ClientX(LPARAM lparam) { return static_cast<int16_t>(LOWORD(lparam)); }
int ClientY(LPARAM lparam) { return static_cast<int16_t>(HIWORD(lparam)); }

// Alt+Enter and the maximise button ask for the other display mode.
void RequestDisplayChange(bool windowed) {
    const BraxoState& state = BXI_GetEngineState();
    if (!state.program) return;
    // A copy of the program's parameters, so the request differs from them in the display mode
    // alone.
    BX_VideoParameters video = state.program->video;
    video.windowed = windowed ? 1 : 0;
    BX_ReinitializeWithParameters(video);
}

void OnActivate(WPARAM wparam) {
    // The high word is nonzero for a minimised window, so activating one still counts as inactive:
    // 0x00200001 has WA_ACTIVE in its low word and yet gives false.
    const bool active = LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0;
    BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    // Repeated notices end here, so keys are released and listeners told once per real change.
    if (active == lifecycle.window_active) return;
    lifecycle.window_active = active;
    // Released first, so that by the time the program hears of the change every key reads up.
    BXI_ReleaseAllKeys();
    // Once quitting is requested the program gets no more activation events, but the renderer and
    // the input implementations below are still told.
    if (!BXI_GetEngineState().quit_requested.load()) {
        BX_Event event;
        BXI_InitEvent(&event, BX_EVENT_ACTIVATION);
        event.payload.activation.inactive = active ? 0 : 1;
        BXI_QueueEvent(&event);
    }
    BXI_GetGraphicsLink().set_window_active(active);
    for (int i = 0; i < BXI_GetInputImplementationCount(); ++i) BXI_GetInputImplementation(i)->SetEnabled(active);
}

LRESULT OnClose() {
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_CLOSE_REQUEST);
    // A result of 2 is the program's refusal to close, and nothing is shut down. Neither path
    // reaches DefWindowProcA, whose answer to WM_CLOSE is to destroy the window at once.
    if (BXI_DispatchEvent(&event) == 2) return 0;
    BX_SignalShutdown();
    return 1;
}

bool IsAltHandledKey(WPARAM key) {
    // Letters and digits have virtual-key codes equal to their ASCII values, capitals for letters.
    // These keys and Alt itself are kept from DefWindowProcA, while others such as F4 pass
    // through, so Alt+F4 still leads to WM_CLOSE.
    return key == VK_MENU || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
}

void OnMouseMove(LPARAM lparam) {
    int x = ClientX(lparam), y = ClientY(lparam);
    // The input states receive the mapped position, while the event is posted with the unmapped
    // client position.
    int mapped_x = x, mapped_y = y;
    BXI_MapPointerToProgram(&mapped_x, &mapped_y);
    BXI_SetInputState(kMouseX, mapped_x);
    BXI_SetInputState(kMouseY, mapped_y);
    BXI_SetInputAnalogValue(kMouseX, static_cast<float>(mapped_x));
    BXI_SetInputAnalogValue(kMouseY, static_cast<float>(mapped_y));
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_POINTER_MOVE);
    event.payload.pointer.pointer = 0;
    event.payload.pointer.x = x;
    event.payload.pointer.y = y;
    event.payload.pointer.device = BX_POINTER_DEVICE_MOUSE;
    BXI_PostPointerEvent(&event);
}

void OnWheel(WPARAM wparam) {
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_POINTER_WHEEL);
    // The wheel delta is signed and sits in the high word: 0xFF88 is -120, one notch towards the
    // user.
    const int16_t delta = static_cast<int16_t>(HIWORD(wparam));
    event.payload.pointer.pointer = 0;
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages, so the position
    // comes from the states the last mouse move wrote.
    event.payload.pointer.x = BXI_GetInputState(kMouseX);
    event.payload.pointer.y = BXI_GetInputState(kMouseY);
    event.payload.pointer.wheel_delta = delta;
    event.payload.pointer.device = BX_POINTER_DEVICE_MOUSE;
    BXI_QueueOrDispatchEvent(&event);
    // Added, not overwritten, so notches that arrive between two reads add up: two of 120 raise
    // the state by 240.
    BXI_SetInputState(kMouseWheel, BXI_GetInputState(kMouseWheel) + delta);
}

void OnDropFiles(HWND window, HDROP drop) {
    BXWindowsLayerState& layer = BXI_GetWindowsLayerState();
    BX_Event event;
    BXI_InitEvent(&event, BX_EVENT_FILE_DROP);
    // The event points at the layer's buffer, which is filled further down before the dispatch.
    // The next drop overwrites it, so a handler that needs the path for longer has to copy it.
    event.payload.file_drop.path = layer.dropped_file;
    POINT point = {};
    if (DragQueryPoint(drop, &point)) {
        event.payload.file_drop.x = point.x;
        event.payload.file_drop.y = point.y;
    }
    layer.dropped_file[0] = '\0';
    // The length first: a longer name would be cut to what fits and reach the game as the path
    // of another file.
    const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
    // The length excludes the terminator, so 511 characters just fit the 512 bytes and 512 are
    // refused.
    if (length >= sizeof(layer.dropped_file)) {
        std::vector<char> name(length + 1);
        DragQueryFileA(drop, 0, name.data(), length + 1);
        DragFinish(drop);
        BXI_Print(BX_LOG_ERROR, "Dropped file '%s' ignored: its path of %u characters is longer than %d.", name.data(),
                  length, static_cast<int>(sizeof(layer.dropped_file)) - 1);
        return;
    }
    const UINT copied = length ? DragQueryFileA(drop, 0, layer.dropped_file, sizeof(layer.dropped_file)) : 0;
    // Frees the drop's memory, so it comes after the last query, once on either path.
    DragFinish(drop);
    if (copied == 0 || !layer.dropped_file[0]) return;
    BXI_NormalizePath(layer.dropped_file);
    BXI_Print(BX_LOG_INFO, "Dragged and dropped file '%s'.", layer.dropped_file);
    BXI_DispatchEvent(&event);
}

}  // namespace

bool BXI_HandleLegacyKeyboardMessage(UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_KEYDOWN: BXI_PostSimpleEvent(BX_EVENT_KEY_DOWN, static_cast<int>(wparam)); return true;
        case WM_KEYUP: BXI_PostSimpleEvent(BX_EVENT_KEY_UP, static_cast<int>(wparam)); return true;
        case WM_CHAR: {
            BX_Event event;
            BXI_InitEvent(&event, BX_EVENT_CHARACTER);
            // The window class is registered through the ANSI call, so the character arrives as a
            // code of one byte.
            event.payload.character.character = static_cast<uint32_t>(wparam & 0xFF);
            BXI_DispatchEvent(&event);
            return true;
        }
        case WM_SYSKEYDOWN:
            if (wparam == VK_RETURN) {
                const BraxoState& state = BXI_GetEngineState();
                // Asks for the opposite of the program's current mode. Without a program the
                // argument is true, but RequestDisplayChange then returns without acting.
                RequestDisplayChange(!(state.program && state.program->video.windowed));
                return true;
            }
            // The state is written before the event is posted, so a handler that reads it already
            // sees the key down.
            BXI_SetInputState(static_cast<int>(wparam), 3);
            BXI_PostSimpleEvent(BX_EVENT_KEY_DOWN, static_cast<int>(wparam));
            return IsAltHandledKey(wparam);
        case WM_SYSKEYUP:
            BXI_SetInputState(static_cast<int>(wparam), 0);
            // The press of Alt+Enter became a display change and gave no key-down event, so its
            // release gives no key-up event either. Its state is cleared all the same.
            if (wparam == VK_RETURN) return false;
            BXI_PostSimpleEvent(BX_EVENT_KEY_UP, static_cast<int>(wparam));
            return IsAltHandledKey(wparam);
        default: return false;
    }
}

LRESULT CALLBACK BXI_WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // No WM_QUIT: the quit flag alone ends the main loop (see window.h).
            return 0;
        case WM_SIZE:
            if (wparam != SIZE_MAXIMIZED) break;
            // Restoring sends a nested WM_SIZE with another wparam, which leaves at the check
            // above, so this does not recurse.
            ShowWindow(window, SW_RESTORE);
            BXI_Print(BX_LOG_SYSTEM, "Window maximized: size %dx%d..", static_cast<int>(LOWORD(lparam)),
                      static_cast<int>(HIWORD(lparam)));
            RequestDisplayChange(false);
            return 0;
        case WM_ACTIVATE:
            OnActivate(wparam);
            // DefWindowProcA still has to see the message, as it gives the activated window the
            // keyboard focus.
            break;
        case WM_PAINT:
            // Windows repeats WM_PAINT for as long as part of the window is marked invalid.
            // Nothing is drawn here, so the area is simply marked valid.
            ValidateRect(window, nullptr);
            return 0;
        case WM_CLOSE: return OnClose();
        // Nonzero reports the background as erased, which keeps the class brush from painting over
        // the rendered picture.
        case WM_ERASEBKGND: return 1;
        case WM_INPUT:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            // The legacy handler returns false for WM_INPUT, which therefore reaches
            // DefWindowProcA for its clean-up.
            if (BXI_GetWindowVariant().handle_keyboard_message(message, wparam, lparam)) return 0;
            break;
        case WM_SYSCOMMAND:
            // Swallowed so that a key press does not open the window menu, whose modal loop would
            // hold up the frame loop.
            if (wparam == SC_KEYMENU) return 0;
            break;
        case WM_MOUSEMOVE: OnMouseMove(lparam); break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            BXI_PostMouseEvent(BX_EVENT_POINTER_DOWN, message == WM_LBUTTONDOWN ? kMouseLeft : kMouseRight,
                               static_cast<float>(ClientX(lparam)), static_cast<float>(ClientY(lparam)));
            // The cursor is confined from a left or right press until a release of either button,
            // so a drag stays within the window. The other buttons leave the clip alone.
            BXI_ClipCursorToWindow(true);
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            BXI_PostMouseEvent(BX_EVENT_POINTER_UP, message == WM_LBUTTONUP ? kMouseLeft : kMouseRight,
                               static_cast<float>(ClientX(lparam)), static_cast<float>(ClientY(lparam)));
            ClipCursor(nullptr);
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            BXI_PostMouseEvent(message == WM_MBUTTONDOWN ? BX_EVENT_POINTER_DOWN : BX_EVENT_POINTER_UP, kMouseMiddle,
                               static_cast<float>(ClientX(lparam)), static_cast<float>(ClientY(lparam)));
            break;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
            // The high word is 1 or 2 for the two extra buttons, which gives the indices 513 and
            // 514, right after the middle button.
            BXI_PostMouseEvent(message == WM_XBUTTONDOWN ? BX_EVENT_POINTER_DOWN : BX_EVENT_POINTER_UP,
                               kMouseMiddle + HIWORD(wparam), static_cast<float>(ClientX(lparam)),
                               static_cast<float>(ClientY(lparam)));
            break;
        case WM_MOUSEWHEEL: OnWheel(wparam); break;
        case WM_DROPFILES: OnDropFiles(window, reinterpret_cast<HDROP>(wparam)); return 0;
        default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
