// The developer tools: the platform-call dispatcher behind BX_CallFunction, the developer
// console and the developer overlays. This header is what the host's start-up, frame and
// input dispatch call; nothing else of the library is needed to wire it.
//
// Rules:
// - BXI_InstallDeveloperTools installs the dispatcher and the console's completion slot into
//   the API root table's forwarding hooks and the console into event dispatch. It runs on the
//   main thread at the start of pre-initialisation, before the configuration is read (which
//   asks "GetLanguage").
// - The console and every overlay except the SHOW_FPS box and the time-delta test exist only
//   in developer mode; when they are off they draw nothing and take no event.
// - Everything here runs on the main thread unless noted.
#pragma once

#include "braxo/braxo.h"

class InputImp;

// What the developer tools read of the running host's lifecycle. A null member keeps the
// default: no input implementations, the start-up parameters are the current ones, the
// resolution hack does nothing, no SHOW_FPS and no time-delta test.
struct BXDevToolsHostLink {
    int (*input_count)();
    InputImp* (*input)(int index);
    // The parameters the display was last set up with (the information panel's boot settings).
    const BX_VideoParameters* (*startup_video)();
    // "Hacks" with "AllowAllResolutions".
    void (*allow_all_resolutions)();
    bool (*show_fps)();
};

// Installs the link's non-null members (a null link restores the defaults) and the hooks.
void BXI_InstallDeveloperTools(const BXDevToolsHostLink* link);

// The Windows layer's part of the platform-call chain; null (the default) asks nothing.
using BXWindowsPlatformCallHandler = const char* (*)(const char* command, const char* argument);
void BXI_SetWindowsPlatformCallHandler(BXWindowsPlatformCallHandler handler);
BXWindowsPlatformCallHandler BXI_GetWindowsPlatformCallHandler();

// Frame steps. The sound channels and notch after the program's draw and the drawing
// defaults; the time-delta test after the program's draw when its feature is set; the
// overlays and the console last, with the frame's time step.
void BXI_DrawSoundChannelsAndNotch();
void BXI_DrawTimeDeltaTest(const float* seconds);
void BXI_DrawDeveloperOverlays(float seconds);
