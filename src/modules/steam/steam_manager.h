// The Steam state of the module: start-up, the overlay flag, the warning hook and the module's
// string commands. Library-wide: one state for the library, whichever module object uses it.
//
// Rules:
// - Everything here runs on the main thread; the overlay flag is also read by the host's frame
//   step (main thread too) and is atomic only so that tests may read it from anywhere.
// - The overlay callback is registered when the library is loaded and unregistered when it is
//   unloaded; it works before and after Steam runs.
// - Command answers are texts of the module (constants, static or rotating buffers), valid until
//   the same command runs again.
#pragma once

#include <atomic>

#include "steam_api.h"

class SteamAchievements;

class SteamManager {
public:
    static bool Initialize();
    static const char* CallFunction(const char* command, const char* argument);
    static void WarningMessageHook(int severity, const char* text);
    void OnGameOverlayActivated(GameOverlayActivated_t* record);

    static bool initialised;
    static std::atomic<bool> overlay_active;
    static SteamAchievements* achievements;
};

// The language code for a Steam language name, or null when the table has no such name.
const char* BXI_SteamLanguageCode(const char* steam_language);
