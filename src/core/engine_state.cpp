/*
 * Owns the single engine state record and the heap texts it points to. A reset frees those texts,
 * zeroes the whole record and then writes the non-zero defaults; later changes of a text go
 * through the setter, which swaps in a fresh copy. A static releaser frees whatever is still set
 * at process exit.
 */
#include "core/engine_state.h"

#include <cstdlib>
#include <cstring>

#include "base/util/strings.h"

namespace {

BraxoState g_state;

void FreeStrings(BraxoState& s) {
    char** texts[] = {&s.locale,         &s.packages,          &s.addon_packages,       &s.gfx_packages,
                      &s.sound_fx_package, &s.music_package,   &s.developer_packages,   &s.control_interfaces,
                      &s.resolutions,    &s.forced_variant,    &s.variant_id,           &s.pak_folder,
                      &s.input_implementation, &s.features[0], &s.features[1],          &s.features[2]};
    for (char** text : texts) {
        std::free(*text);
        *text = nullptr;
    }
}

// Frees the texts at process exit.
struct StateReleaser {
    ~StateReleaser() { FreeStrings(g_state); }
} g_releaser;

}  // namespace

BraxoState& BXI_GetEngineState() { return g_state; }

void BXI_ResetEngineState() {
    // Must come before the memset, which would overwrite the text pointers and leak their blocks.
    FreeStrings(g_state);
    std::memset(static_cast<void*>(&g_state), 0, sizeof(g_state));
    BraxoState& s = g_state;
    s.program = &s.host_program;
    s.logging = true;
    s.min_log_level = 2;
    s.console_enabled = true;
    s.console_toggle_key = 0xC2A7;
    s.windowed_in_developer_mode = true;
    s.data_byte_order = 1234;
    s.reference_counting = true;
    s.vsync_allowed = true;
    s.overlay_zoom = 1.0f;
}

void BXI_SetStateString(char*& field, const char* value) {
    // Copied before the free, so value may be the field's own current text.
    char* copy = value ? BXI_DuplicateString(value) : nullptr;
    std::free(field);
    field = copy;
}
