// The Raw Input keyboard of the Direct3D 11 build's window layer: the keyboard is read from
// WM_INPUT records, so the left and right Shift, Ctrl and Alt keys are told apart.
//
// Rules:
// - Main thread only, as the window procedure.
// - The Raw Input flag is set by each window creation whose registration succeeds and cleared
//   at the start of each window destruction. While it is clear the legacy key messages work as
//   in the OpenGL build (Alt+Enter included); while it is set they get default processing only.
// - The gate is closed while a modal dialog or a file dialog runs: keys meant for the dialog
//   never reach the game, and afterwards every key and mouse button reads as up.
// - The record buffer grows to the largest record seen and lives for the process.
#pragma once

#include <windows.h>

// Installs the window variant: keyboard handler, registration after creation, flag clearing
// before destruction and the dialog gate.
void BXI_InstallRawInputKeyboard();

// The keyboard part of the window procedure (WM_INPUT, WM_KEYDOWN, WM_KEYUP, WM_CHAR,
// WM_SYSKEYDOWN, WM_SYSKEYUP); true when handled.
bool BXI_HandleKeyboardMessage(UINT message, WPARAM wparam, LPARAM lparam);

bool BXI_IsRawInputRegistered();
bool BXI_IsRawInputGateOpen();

// Where the keyboard is registered; tests make it fail. Null restores RegisterRawInputDevices.
using BXRawInputRegistration = BOOL(WINAPI*)(PCRAWINPUTDEVICE devices, UINT count, UINT size);
void BXI_SetRawInputRegistration(BXRawInputRegistration registration);
