// Display modes, resolution choice, orientation and autoscaling.
//
// Rules:
// - The device screen state is the back buffer the program draws into; renderer
//   initialisation sets its size to the current video size.
// - The program draws in reference coordinates when autoscaling is on: the program's record
//   then holds the reference size while the current video parameters keep the chosen size
//   (window and back buffer); the frame's base world transform maps the program's size into
//   the back buffer, centred, and letterbox bars cover the rest.
// - The desktop size comes from a provider that the program installs; without one it
//   is unknown (0 x 0).
// - Main thread only.
#pragma once

#include <stdint.h>

#include "braxo/braxo.h"

enum BXOrientation { BX_ORIENTATION_PORTRAIT = 1, BX_ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
                     BX_ORIENTATION_LANDSCAPE = 4, BX_ORIENTATION_LANDSCAPE_FLIPPED = 8 };

struct DeviceScreenState {
    int32_t width = 0, height = 0;
    uint8_t size_fixed = 0;
    int32_t orientation = BX_ORIENTATION_LANDSCAPE;
    int32_t desktop_width = 0, desktop_height = 0;
};

struct AutoscaleState {
    bool enabled = false;
    float sx = 1.0f, sy = 1.0f;
    float ox = 0.0f, oy = 0.0f;
    float inverse_sx = 1.0f, inverse_sy = 1.0f;
};

// The program's orientation and the turn towards a target one. Nothing on this platform sets a
// target or a duration after start-up; the frame still runs the transition and blends the
// angle, which turns the picture only on a fixed-size screen buffer of the other orientation.
struct OrientationState {
    int32_t program_current = BX_ORIENTATION_LANDSCAPE_FLIPPED;
    int32_t program_target = BX_ORIENTATION_LANDSCAPE_FLIPPED;
    int32_t program_mask = 12;  // the allowed pair: 12 landscape, 3 portrait
    float transition_time = 0.0f, transition_duration = 0.0f;  // seconds
    float angle = 90.0f;  // degrees
};

DeviceScreenState& BXI_GetDeviceScreenState();
AutoscaleState& BXI_GetAutoscaleState();
OrientationState& BXI_GetOrientationState();
void BXI_ResetDisplayState();

using BXDesktopSizeProvider = void (*)(int* width, int* height);
void BXI_SetDesktopSizeProvider(BXDesktopSizeProvider provider);
BXDesktopSizeProvider BXI_GetDesktopSizeProvider();
// Reads the desktop size into the device screen state.
void BXI_ReadDesktopSize();

// 4 when the reference width is greater than its height, else 1: the orientation the code
// compares with the screen's.
int BXI_GetProgramCompareOrientation();
// True when the screen orientation differs from the program's (sizes are then exchanged).
bool BXI_IsOrientationExchanged();

// The "*" resolution list: the renderer's modes and the built-in sizes, largest first.
void BXI_ExpandResolutionList();
// Requests the size for the next renderer initialisation (BXI_RequestDisplay, naming where it
// came from): developer.xml's forced size first, which needs no resolutions value, else an entry
// of the variant's resolutions or the desktop size. False when nothing can be chosen.
bool BXI_SelectOptimalResolution(bool windowed, bool forced);
void BXI_SetupOrientation();
void BXI_SetupAutoscale();
void BXI_UpdateAutoscale();
void BXI_UpdateOverlayZoomOffsets();
// The rotation angle of an orientation in degrees: 180 for 2, -90 for 4, 90 for 8, else 0.
float BXI_GetOrientationAngle(int orientation);
// Frame, before a pending re-initialisation: the orientation transition advances by the step
// and ends in the target orientation once it has lasted its duration.
void BXI_AdvanceOrientationTransition(float step);
// Frame, before the base transform: the allowed orientation pair from the program's size and
// the angle, blended (smoothstep) from the current to the target orientation while turning.
void BXI_UpdateFrameOrientation();
void BXI_SetupFrameProjection();
void BXI_DrawLetterboxBars();
// The typical screen size of a platform variant name such as "IOS/SMALL".
void BXI_GetTypicalResolution(const char* variant, int* width, int* height);

// Seam of the resolution check of re-initialisation: whether the device can show (w, h).
using BXResolutionCheck = bool (*)(int width, int height, bool windowed);
void BXI_SetResolutionCheck(BXResolutionCheck check);
BXResolutionCheck BXI_GetResolutionCheck();
bool BXI_IsResolutionSupported(int width, int height, bool windowed);
// Seam of the rectangle drawing of the letterbox bars (the drawing calls' DrawRectangle).
using BXRectangleDrawer = void(BX_CALL*)(const float* x, const float* y, const float* width, const float* height);
void BXI_SetRectangleDrawer(BXRectangleDrawer drawer);
BXRectangleDrawer BXI_GetRectangleDrawer();

// Window coordinates to the program's while autoscaling: the offset taken off, then the
// inverse factor applied, each truncated. Nothing while autoscaling is off.
void BXI_MapPointerThroughAutoscale(int* x, int* y);
