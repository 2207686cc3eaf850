// Posting window input: how the window layer turns mouse, key and other window messages
// into events. Each posting function queues the event while event queueing is on (it then
// reaches the program in the next frame) and dispatches it at once before that.
#pragma once

#include "braxo/braxo.h"

// Window client coordinates to program coordinates, in place: the autoscale mapping, then the
// developer overlay zoom about its offsets.
void BXI_MapPointerToProgram(int* x, int* y);

// Ignores events whose pointer index is not 0 to 9; maps x and y, then queues or dispatches.
void BXI_PostPointerEvent(BX_Event* event);

// A pointer event for pointer 0 of the mouse: x and y truncated, the button's input code.
void BXI_PostMouseEvent(int type, int button, float x, float y);

// An event whose first payload word is value, every other payload byte zero.
void BXI_PostSimpleEvent(int type, int value);
