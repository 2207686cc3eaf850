// The Steam extension module's entry point.
#include "extensions/extension_module.h"
#include "steam_api.h"
#include "steam_host.h"

extern "C" BX_PROGRAM_EXPORT ExtensionModule* BX_CALL BX_GetExtensionModuleInterface(void) {
    SteamAPI_IsSteamRunning();
    return nullptr;
}

BX_Interface* g_bx = nullptr;
