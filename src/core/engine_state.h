// BraxoState: the one static engine state record.
//
// Rules:
// - Cleared to zero at the start of pre-initialisation, then given its defaults
//   (BXI_SetEngineStateDefaults). Each module owns the fields it documents here and is the
//   only writer of them outside start-up.
// - The first field is the API root table pointer, so an implementation handed the engine
//   state reaches the API through it.
// - Setting texts are malloc'd C strings owned by the record (null when unset); they are
//   replaced with BXI_SetStateString and freed by BXI_FreeEngineStateStrings.
#pragma once

#include <atomic>
#include <cstdint>

#include "braxo/braxo.h"
#include "platform/device_info.h"

struct BraxoState {
    BX_Interface* api;                  // the API root table
    BX_ProgramInterface* program;       // the host's own record, then the program library's
    BX_ProgramInterface host_program;   // the record that the configuration fills

    // Development switches (developer.xml).
    bool developer_mode;
    bool logging;                 // log file on
    int32_t min_log_level;        // 0 INFO .. 3 SYSTEM
    bool console_enabled;         // master switch of all logging
    int32_t console_toggle_key;   // input code
    bool popups_disabled;         // feature NO_POPUPS on the command line
    bool windowed_in_developer_mode;

    // Display.
    int32_t screen_width, screen_height;
    bool forced_resolution;
    int32_t forced_width, forced_height;
    BX_VideoParameters video;     // the current video parameters

    bool allow_multiple_instances;
    bool autoscale;
    int32_t data_byte_order;      // 1234 little-endian, 4321 big-endian

    // Configuration texts (malloc'd, null when unset).
    char* locale;
    char* packages;
    char* addon_packages;
    char* gfx_packages;
    char* sound_fx_package;
    char* music_package;
    char* developer_packages;
    char* control_interfaces;
    char* resolutions;
    char* forced_variant;
    char* variant_id;
    char* pak_folder;
    char* input_implementation;
    char* features[3];            // prog.xml APPLICATION, the variant, the command line

    // Folder names of the user data folder.
    char developer_folder[32];
    char title_folder[35];

    // Resources and developer aids.
    bool reference_counting;
    bool print_reference_count_changes;
    bool hide_cursor;
    bool unlimited_memory;
    bool vsync_allowed;
    float overlay_zoom;
    int32_t overlay_offset_x, overlay_offset_y;

    // Clocks at start-up.
    uint32_t start_milliseconds;
    int64_t start_nanoseconds;

    // Events and input states (core/input). Both switches are set at the end of core
    // initialisation: before it, posted window input is dispatched at once and never reaches
    // the program. The tables are indexed by input code; only index 1 to 2047 are written.
    bool core_initialized;
    bool event_queueing;
    int32_t input_states[BX_INPUT_CODE_COUNT];
    float input_analog_values[BX_INPUT_CODE_COUNT];

    // Root services (core/api). The quit flag is set by BX_SignalShutdown, by the window's
    // close and by a failed re-initialisation, and read from any thread; once set it stays
    // set. shutdown_logged remembers that BX_SignalShutdown wrote its line. The main loop sets
    // program_initialized once the program's init callback has run: before that, developer
    // popups are shown at once.
    std::atomic<bool> quit_requested;
    std::atomic<bool> shutdown_logged;
    bool program_initialized;

    // The device the engine runs on (cleared, then filled by BXI_GatherDeviceInfo).
    DeviceInfo device_info;
};

BraxoState& BXI_GetEngineState();

// Clears the record (freeing its texts) and sets the start-up defaults.
void BXI_ResetEngineState();

// Replaces one of the record's texts with a copy of value (null clears it).
void BXI_SetStateString(char*& field, const char* value);
