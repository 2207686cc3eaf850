// Package lists from prog.xml: conditional entries, gfx package choice and removal on any
// text. The first three bytes give the display and reference sizes, the fourth the side the
// entries are added to; the rest is the list. Every search path added must be a res:// folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config/packages.h"
#include "core/engine_state.h"
#include "base/report.h"
#include "filesystem/schemes.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        FuzzSilenceReports();
        BXI_ResetEngineState();
        BXI_SetStateString(BXI_GetEngineState().features[0], "STEAM,HD");
        return true;
    }();
    (void)ready;
    if (size < 4 || size > 4096) return 0;
    BraxoState& state = BXI_GetEngineState();
    state.program->video.width = data[0] * 16;
    state.program->video.height = data[1] * 16;
    state.program->video.reference_height = data[2] * 16;
    const std::string list(reinterpret_cast<const char*>(data) + 4, size - 4);

    BXI_IsPackageConditionMet(list.c_str());
    BXI_AddPackages(list.c_str(), (data[3] & 1) != 0);
    BXI_SetStateString(state.gfx_packages, list.c_str());
    BXI_AddGfxPackage();
    BXArray<BXString>& paths = BXI_FileSystemState().search_paths;
    FuzzCheck(paths.Count() <= 33);
    for (int i = 0; i < paths.Count(); ++i) FuzzCheck(std::strncmp(paths[i].text, "res://", 6) == 0);
    BXI_RemovePackageSearchPaths(list.c_str());
    paths.Clear();
    return 0;
}
