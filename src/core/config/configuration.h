// Reading the game's configuration: res://prog.xml (PARAMETERS/APPLICATION,
// PARAMETERS/DEVELOPER, one VARIANTS node per platform) and res://developer.xml
// (PARAMETERS/DEVELOPER) into the current program record and the engine state.
//
// Rules:
// - Runs once in pre-initialisation, after the file systems exist and before the program
//   library is loaded; the current program record is then the host's own.
// - developer.xml's DEVELOPER node replaces prog.xml's when it has one.
// - Booleans read their first character, '1' or 't' being true; force_windowed must be
//   exactly "1". Numbers are not range-checked, except where a value would break the run:
//   window sizes (force_resolution, the variant's resolutions) must be ones a window can have,
//   and an fps_limit that is no frame rate is replaced. Each replaced value is reported as a
//   WARNING naming its file and key, once logging runs (the files are read before the log
//   starts, which would drop the lines).
// - Identity texts are cut to their record fields (31, 127, 15 and 63 characters).
// - The variant is "PLATFORM/CLASS", else "PLATFORM", of the device, or exactly the forced
//   variant. Without one the process ends with exit code -1.
// - The renderer binding, the "GetLanguage" platform call and input names belong to later
//   layers and are reached through the hooks; image manifests go to the file system's
//   manifest receiver.
#pragma once

#include <cstdint>

struct BXConfigurationHooks {
    // Binds the renderer implementation and fills the API tables again.
    void (*bind_renderer)();
    // The "GetLanguage" platform call: a language code, or null.
    const char* (*get_language)();
    // The input code of an input name; 0 for an unknown name.
    uint32_t (*get_input_code_from_name)(const char* name);
};

// Installs the non-null hooks of the set; null restores every default (no renderer, no
// language, no input names).
void BXI_SetConfigurationHooks(const BXConfigurationHooks* hooks);
const BXConfigurationHooks& BXI_GetConfigurationHooks();

// False when prog.xml is missing (reported) or cannot be read; true otherwise.
bool BXI_ReadConfiguration();

// Reports the values the last reading replaced (WARNING lines, and popups in developer mode)
// and forgets them.
void BXI_ReportConfigurationWarnings();

// The largest window side taken from the files or checked for a program: every display sold
// (8K is 7680 x 4320) fits, and both renderers can make a back buffer of it.
constexpr int32_t BX_LARGEST_WINDOW_SIDE = 8192;
// Both sides from 1 to BX_LARGEST_WINDOW_SIDE.
bool BXI_IsUsableWindowSize(int32_t width, int32_t height);
