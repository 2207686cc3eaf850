#include "core/config/packages.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/engine_state.h"
#include "base/report.h"
#include "base/util/strings.h"
#include "filesystem/search_paths.h"

namespace {

constexpr int kMaxEntries = 32;
constexpr int kEntrySize = 512;
constexpr int kRemovalEntrySize = 1024;

BXString PackagePath(const char* package) { return BXString::FromFormat("res://%s", package); }

// The number of a gfx package: the integer after the last '-' or '_', or the whole name's.
int GfxPackageNumber(const char* name) {
    // "ui_gfx-1080" gives 1080 and a plain "720" gives 720. A name without a number there gives 0,
    // which the selection skips.
    const char* last = nullptr;
    for (const char* c = name; *c; ++c)
        if (*c == '-' || *c == '_') last = c;
    return std::atoi(last ? last + 1 : name);
}

}  // namespace

void BXI_AddPackages(const char* list, bool first) {
    if (!list || !*list) return;
    char entry[kEntrySize];
    for (int i = 0; i < kMaxEntries; ++i) {
        if (!BXI_GetToken(entry, kEntrySize, list, ",", i)) break;
        if (entry[0] != '@') {
            if (std::strlen(entry) > 1) BXI_AddPackageSearchPath(entry, first);
            continue;
        }
        // In "@res>=1280x720:hd" the colon is overwritten with a terminator, which splits the
        // buffer into the condition, read from behind the '@', and the package "hd".
        char* colon = std::strchr(entry, ':');
        if (!colon) continue;
        *colon = '\0';
        const char* package = colon + 1;
        if (BXI_IsPackageConditionMet(entry + 1) && std::strlen(package) > 1) BXI_AddPackageSearchPath(package, first);
    }
}

void BXI_AddPackageSearchPath(const char* package, bool first) {
    if (!package) return;
    BXString name(package);
    if (std::strstr(package, ".pak")) {
        BXI_Popup(BX_LOG_WARNING, "Adding search path with .pak extension! Remove it from '%s'", package);
        name.Replace(".pak", "");
    }
    BX_FileSystem_AddSearchPath(PackagePath(name.text).text, first);
}

void BXI_AddGfxPackage() {
    const BraxoState& state = BXI_GetEngineState();
    const char* list = state.gfx_packages;
    if (!list || !state.program) return;
    char entry[kEntrySize];
    for (int i = 0; i < kMaxEntries && BXI_GetToken(entry, kEntrySize, list, ",", i); ++i) {
        // An empty entry would name "res://" itself.
        if (!entry[0]) continue;
        // All listed paths go first, so a repeated call after a change of display height does not
        // leave the earlier choice in place.
        BXString path = PackagePath(entry);
        if (BX_FileSystem_SearchPathExists(path.text)) BX_FileSystem_RemoveSearchPath(path.text);
    }

    const float target = static_cast<float>(state.program->video.height);
    // The reference height is the distance to beat. With a display of 1080 and a reference of 720,
    // a package 1000 wins with 80 against 360, and a later 1200 loses with 120. On a tie the
    // earlier entry stays, and if nothing is nearer no package is added.
    float best = static_cast<float>(state.program->video.reference_height);
    int best_index = -1;
    for (int i = 0; i < kMaxEntries && BXI_GetToken(entry, kEntrySize, list, ",", i); ++i) {
        const int number = GfxPackageNumber(entry);
        if (number <= 0) continue;
        if (std::fabs(static_cast<float>(number) - target) < std::fabs(target - best)) {
            best_index = i;
            best = static_cast<float>(number);
        }
    }
    if (best_index < 0) return;
    // The loop has overwritten the buffer with later entries, so the chosen one is fetched again.
    BXI_GetToken(entry, kEntrySize, list, ",", best_index);
    BXI_PrintDebug("Selecting most fitting gfx package '%s'", entry);
    BX_FileSystem_AddSearchPath(PackagePath(entry).text, true);
}

void BXI_RemovePackageSearchPaths(const char* list) {
    char entry[kRemovalEntrySize];
    for (int i = 0; i < kMaxEntries; ++i) {
        if (!BXI_GetToken(entry, kRemovalEntrySize, list, ",", i) || !entry[0]) break;
        const char* package = entry;
        if (entry[0] == '@') {
            const char* colon = std::strchr(entry, ':');
            // Only this entry is passed over; the removal goes on with the next one.
            if (!colon) continue;
            package = colon + 1;
        }
        BXString path = PackagePath(package);
        if (BX_FileSystem_SearchPathExists(path.text)) BX_FileSystem_RemoveSearchPath(path.text);
    }
}
