// The engine state a window-layer test starts from: a program titled as given whose events go
// to the callback at once (no queueing), a 320x240 windowed display, the desktop's size, the
// core's locks and the Windows layer installed.
#pragma once

#include "braxo/braxo.h"

void BXT_SetUpWindowLayerEngine(const char* title, int(BX_CALL* record_event)(BX_Event));
