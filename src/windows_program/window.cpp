// The main window: class, placement, creation and destruction.
#include "windows_program/window.h"

#include <shellapi.h>

#include "base/report.h"
#include "core/engine_state.h"
#include "lifecycle/lifecycle.h"
#include "platform/popup.h"

namespace {

// Creates, places, shows and destroys the one main window, whose handle lives in g_layer and is
// shared through BXI_GetWindowsLayerState. Creation registers the class, turns the client size in
// the engine state into an outer rectangle, creates the window hidden, runs the variant's hook and
// only then shows it. g_variant holds a full set of callbacks, so its members can be called
// without null checks. A variant has to be installed before BXI_CreateWindow for its
// window_created step to run.
BXWindowsLayerState g_layer;

void NoStep() {}
void NoWindowStep(HWND) {}
constexpr BXWindowVariant kLegacyVariant = {BXI_HandleLegacyKeyboardMessage, NoWindowStep, NoStep, NoStep, NoStep};
BXWindowVariant g_variant = kLegacyVariant;

constexpr uint32_t kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;  // 0x00CB0000
constexpr uint32_t kWindowedExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;                      // 0x00040100
constexpr uint32_t kFullscreenStyle = 0x80000008u;
constexpr uint32_t kFullscreenExStyle = WS_EX_APPWINDOW;

void RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXA window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = BXI_WindowProc;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(BX_ICON_RESOURCE));
    window_class.hIconSm = window_class.hIcon;
    // Win32 takes a system colour index plus one here, so that zero stays free to mean no brush.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = BX_WINDOW_CLASS;
    // Registering again after a re-initialisation fails harmlessly.
    RegisterClassExA(&window_class);
}

}  // namespace

BXWindowsLayerState& BXI_GetWindowsLayerState() { return g_layer; }

void BXI_SetWindowVariant(const BXWindowVariant* variant) {
    // Starting from the defaults makes each call replace the earlier variant instead of adding to
    // it, and a null member keeps a callable function.
    g_variant = kLegacyVariant;
    if (!variant) return;
    if (variant->handle_keyboard_message) g_variant.handle_keyboard_message = variant->handle_keyboard_message;
    if (variant->window_created) g_variant.window_created = variant->window_created;
    if (variant->window_destroying) g_variant.window_destroying = variant->window_destroying;
    if (variant->modal_dialog_opening) g_variant.modal_dialog_opening = variant->modal_dialog_opening;
    if (variant->modal_dialog_closed) g_variant.modal_dialog_closed = variant->modal_dialog_closed;
}

const BXWindowVariant& BXI_GetWindowVariant() { return g_variant; }

WindowPlacement* BXI_GetWindowPlacement(int32_t client_width, int32_t client_height, WindowPlacement* out, bool windowed) {
    const BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    if (windowed) {
        out->style = kWindowedStyle;
        out->ex_style = kWindowedExStyle;
        // A client area that reaches the desktop size in either direction gets no frame. On a
        // 1920x1080 desktop, 1920x1000 becomes WS_POPUP while 1280x720 keeps its caption.
        if (client_width >= lifecycle.desktop_width || client_height >= lifecycle.desktop_height) out->style = WS_POPUP;
    } else {
        out->style = kFullscreenStyle;
        out->ex_style = kFullscreenExStyle;
    }
    // The rectangle grows outwards from the client area, so left and top turn negative and the
    // differences give the outer size. With 8 pixel borders and a 31 pixel top, 1280x720 becomes
    // {-8, -31, 1288, 728}, that is 1296x759.
    RECT rect = {0, 0, client_width, client_height};
    AdjustWindowRectEx(&rect, out->style, FALSE, out->ex_style);
    out->width = rect.right - rect.left;
    out->height = rect.bottom - rect.top;
    if (windowed) {
        out->x = (GetSystemMetrics(SM_CXSCREEN) - out->width) / 2;
        out->y = (GetSystemMetrics(SM_CYSCREEN) - out->height) / 2;
        // Only a window taller than the screen gets here, and it is pushed up further by half a
        // caption. An outer height of 1109 on a 1080 screen gives -29 / 2 = -14, and a 23 pixel
        // caption then makes it -25.
        if (out->y < 0) out->y -= GetSystemMetrics(SM_CYCAPTION) / 2;
    } else {
        out->x = 0;
        out->y = 0;
    }
    return out;
}

bool BXI_CreateWindow() {
    if (g_layer.main_window) {
        BXI_Print(BX_LOG_SYSTEM, "Window already created.");
        return true;
    }
    const BraxoState& state = BXI_GetEngineState();
    const BX_VideoParameters& video = state.video;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterWindowClass(instance);

    WindowPlacement placement;
    BXI_GetWindowPlacement(video.width, video.height, &placement, video.windowed != 0);
    HWND window = CreateWindowExA(placement.ex_style, BX_WINDOW_CLASS, state.program ? state.program->title : "",
                                  placement.style, placement.x, placement.y, placement.width, placement.height, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) {
        BXI_PrintDebug("! Braxo FAILED to Create Window.");
        return false;
    }
    // Stored before the hook runs and the window is shown, so code reached from either already
    // finds the handle in the layer state.
    g_layer.main_window = window;
    BXI_SetPopupOwnerWindow(window);
    g_variant.window_created(window);
    BXI_GetWindowPlacement(video.width, video.height, &placement, video.windowed != 0);
    // No repaint is asked for, because the styles lack WS_VISIBLE and the window stays hidden
    // until ShowWindow.
    MoveWindow(window, placement.x, placement.y, placement.width, placement.height, FALSE);
    SetFocus(window);
    SetForegroundWindow(window);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    SetForegroundWindow(window);
    SetFocus(window);

    const BXLifecycleState& lifecycle = BXI_GetLifecycleState();
    BXI_Print(BX_LOG_SYSTEM, "Created %swindow (%dx%d) on desktop (%dx%d).", video.windowed ? "" : "fullscreen ",
              video.width, video.height, lifecycle.desktop_width, lifecycle.desktop_height);
    // Without this call Windows sends no WM_DROPFILES, so file drops reach the program in
    // developer mode only.
    if (state.developer_mode) DragAcceptFiles(window, TRUE);
    return true;
}

void BXI_DestroyWindow() {
    // Runs while the handle is still set, so the hook can use the window for its own clean-up.
    g_variant.window_destroying();
    HWND window = g_layer.main_window;
    if (!window) return;
    BXI_Print(BX_LOG_SYSTEM, "Destroying window...");
    // DestroyWindow sends its messages to BXI_WindowProc before it returns, hence the local copy:
    // handlers reached from there find no main window.
    g_layer.main_window = nullptr;
    BXI_SetPopupOwnerWindow(nullptr);
    DestroyWindow(window);
}
