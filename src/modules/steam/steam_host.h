// The Steam module's one way to the host: the root table that ExtensionAddonSteam::Initialize
// receives, kept library-wide for all of the module's code (null before Initialize).
#pragma once

#include "braxo/braxo.h"

extern BX_Interface* g_bx;
