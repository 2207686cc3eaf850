// Loading and validating the program library, and merging its record with the host's.
#include "core/program/program_library.h"

#include <cstdio>
#include <cstring>

#include "core/api/interface_tables.h"
#include "core/engine_state.h"
#include "base/report.h"
#include "platform/dynamic_library.h"
#include "platform/popup.h"
#include "platform/process.h"
#include "platform/shell_folders.h"

namespace {

// The version holds one byte per part: 0x0F1800 shifted right by 16 gives major 15, and by 8,
// masked, gives minor 24.
constexpr int kVersionMajor = (BX_API_VERSION >> 16) & 0xFF;
constexpr int kVersionMinor = (BX_API_VERSION >> 8) & 0xFF;
constexpr int kVersionPatch = BX_API_VERSION & 0xFF;
// Holds in an accepted record only until the merge copies the host's video parameters over it.
constexpr int kFrameTimeBeforeConfiguration = 8;
constexpr int kMessageSize = 512;

BXDynamicLibrary* g_library = nullptr;
// Not owned. It can point into the library's memory, so it is forgotten whenever the library is
// unloaded.
BX_ProgramInterface* g_record = nullptr;
BX_ProgramInterface g_host_made_record;  // handed to BX_GetProgramInterface
BX_ProgramInterface g_standby_record;
// Set when a library is refused and cleared by the next load; an unload leaves it as it is.
bool g_standby_in_use = false;

// The library's record, or null after the library's own popup.
BX_ProgramInterface* RequestRecord(BXDynamicLibrary* library) {
    static const char* const kNotCreated =
        "Program library file bad: Program couldn't be created. Please download and install the application again.";
    // The record is static, so zeroing it keeps a second load from seeing the fields of an earlier
    // program.
    std::memset(static_cast<void*>(&g_host_made_record), 0, sizeof(g_host_made_record));
    if (void* symbol = BXI_GetDynamicLibrarySymbol(library, "BX_GetProgramInterface")) {
        auto get_program_interface = reinterpret_cast<BX_GetProgramInterfaceFunction>(symbol);
        // Once this export exists its refusal is final: BX_GetInterface is tried only when the
        // symbol itself is absent.
        if (get_program_interface(&g_host_made_record, static_cast<int>(BX_API_VERSION))) return &g_host_made_record;
        BXI_ShowPopup(BX_LOG_ERROR, kNotCreated);
        return nullptr;
    }
    if (void* symbol = BXI_GetDynamicLibrarySymbol(library, "BX_GetInterface")) {
        auto get_interface = reinterpret_cast<BX_GetInterfaceFunction>(symbol);
        if (BX_ProgramInterface* record = get_interface()) return record;
        BXI_ShowPopup(BX_LOG_ERROR, kNotCreated);
        return nullptr;
    }
    BXI_ShowPopup(BX_LOG_ERROR,
                  "Program library file bad: Interface not found. Please download and install the application again.");
    // Neither export was found, so no record can point into the library and it can go at once.
    // Clearing g_library keeps a later unload from freeing it a second time.
    BXI_FreeDynamicLibrary(library);
    g_library = nullptr;
    return nullptr;
}

// With a host of 15.24, versions 15.24.0 and 15.24.9 both pass and 15.25.0 fails. The bits above
// the major byte are ignored.
bool IsCompatible(uint32_t version) {
    return int((version >> 16) & 0xFF) == kVersionMajor && int((version >> 8) & 0xFF) == kVersionMinor;
}

// Must run only after the version test, because it writes through the host's own layout of the
// record.
void AcceptRecord(BX_ProgramInterface* record) {
    record->bx = BXI_GetInterface();
    record->video.command_line = BXI_GetCommandLine();
    record->video.frame_time = kFrameTimeBeforeConfiguration;
    record->video.developer_mode = BXI_GetEngineState().developer_mode ? 1 : 0;
    g_record = record;
}

// Unloads the library, runs the stand-by program and ends the process.
void RefuseRecord(uint32_t version) {
    char expected[32];
    char found[32];
    std::snprintf(expected, sizeof expected, "%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch);
    std::snprintf(found, sizeof found, "%d.%d.%d", int((version >> 16) & 0xFF), int((version >> 8) & 0xFF),
                  int(version & 0xFF));
    // The version was passed by value because the record it came from may lie in the library that
    // is freed here.
    BXI_UnloadProgImpLibrary();
    // The stand-by record is installed after the unload, which sets g_record to null and would
    // otherwise drop it.
    BXI_MakeStandbyRecord(&g_standby_record);
    g_record = &g_standby_record;
    g_standby_in_use = true;

    char message[kMessageSize];
    std::snprintf(message, sizeof message,
                  "Program library uses incompatible BRAXO interface (%s instead of %s). This program cannot run.\n\n"
                  "Use <app>/tools/update-local-braxo-version.bat to update sources and then rebuild your binaries.",
                  found, expected);
    BXI_Print(BX_LOG_SYSTEM, "%s", message);
    BXI_ShowPopup(BX_LOG_ERROR, message);
    g_standby_record.video.developer_mode = 0;
    // If this call returns, the load answers false while the stand-by record stays current.
    BXI_ExitProcess(0);
}

}  // namespace

BXString BXI_GetProgramLibraryPath() {
    BXString executable;
    if (!BXI_NativeGetExecutablePath(executable)) return BXString("");
    const char* text = executable.text;
    // Ends just past the last separator of either kind: "C:\app\run.exe" gives 7, so the folder
    // "C:\app\" keeps its separator and the file name can be appended directly.
    int folder_length = 0;
    for (int i = 0; text[i]; ++i)
        if (text[i] == '/' || text[i] == '\\') folder_length = i + 1;
    // A path without a separator names no folder. Going on would leave the bare file name, which
    // the system would look up in its search path.
    if (folder_length == 0) return BXString("");
    BXString path = executable.Substring(0, folder_length);
    path.Append(BX_PROGRAM_LIBRARY_FILE);
    return path;
}

bool BXI_LoadProgramLibrary() {
    BXString path = BXI_GetProgramLibraryPath();
    return BXI_LoadProgramLibraryFrom(path.text);
}

bool BXI_LoadProgramLibraryFrom(const char* full_path) {
    // Forgets the result of an earlier load first, so a failure below cannot leave an old record
    // looking accepted.
    g_record = nullptr;
    g_standby_in_use = false;
    BXI_Print(BX_LOG_SYSTEM, "Loading program implementation...");
    g_library = BXI_LoadDynamicLibrary(full_path);
    if (!g_library) {
        BXI_ShowPopup(BX_LOG_INFO,
                      "Could not locate Program library file. Please download and install the application again.");
        BXI_ExitProcess(1);
        // Reached only when the exit call returns; there is no library to ask for a record.
        return false;
    }
    BX_ProgramInterface* record = RequestRecord(g_library);

    BXI_Print(BX_LOG_SYSTEM, "Validating program implementation...");
    // RequestRecord has already shown its popup, so this adds none. The test must come before the
    // version is read through the pointer.
    if (!record) return false;
    if (!IsCompatible(record->api_version)) {
        RefuseRecord(record->api_version);
        return false;
    }
    AcceptRecord(record);
    BXI_Print(BX_LOG_SYSTEM, "Program implementation validation OK.");
    return true;
}

void BXI_UnloadProgImpLibrary() {
    BXI_Print(BX_LOG_SYSTEM, "Unloading ProgImp Library.");
    BXI_FreeDynamicLibrary(g_library);
    g_library = nullptr;
    BraxoState& state = BXI_GetEngineState();
    // Compares addresses only, since the record's memory may be gone with the library. It must
    // come before g_record is cleared, or the engine would keep pointing at the freed record.
    if (g_record && state.program == g_record) state.program = &state.host_program;
    g_record = nullptr;
}

BX_ProgramInterface* BXI_GetProgramRecord() { return g_record; }

bool BXI_IsStandbyProgramInUse() { return g_standby_in_use; }

void BXI_MergeProgramRecord() {
    BX_ProgramInterface* program = g_record;
    if (!program) return;
    BraxoState& state = BXI_GetEngineState();
    // What the program asked for and what it keeps, taken before the host record covers it.
    const int32_t asked_width = program->video.width;
    const int32_t asked_height = program->video.height;
    const uint32_t api_version = program->api_version;
    const uint8_t developer_mode = program->video.developer_mode;
    auto* const init = program->init;
    auto* const shutdown = program->shutdown;
    auto* const update = program->update;
    auto* const draw = program->draw;
    auto* const event = program->event;

    // Copies the whole structure, so the fields saved above are put back afterwards; anything not
    // restored below, such as video.frame_time, takes the host's value. The copy is skipped when
    // both are the same record.
    if (program != &state.host_program) *program = state.host_program;
    program->api_version = api_version;
    program->video.developer_mode = developer_mode;
    program->init = init;
    program->shutdown = shutdown;
    program->update = update;
    program->draw = draw;
    program->event = event;
    // The copy also replaced these two fields that AcceptRecord had set, so they are written
    // again.
    program->bx = BXI_GetInterface();
    program->video.command_line = BXI_GetCommandLine();

    // One missing side replaces both: a configured 1280 by 0 with 800 by 600 asked for becomes 800
    // by 600, never a mix of the two. This changes the engine's current video parameters, not the
    // merged record.
    if (state.video.width == 0 || state.video.height == 0) {
        state.video.width = asked_width;
        state.video.height = asked_height;
    }
    state.program = program;
}
