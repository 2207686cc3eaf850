/*
 * Turns the prefix of a path into a scheme number, and that number into a name, a root and a
 * storage system. The number picks both the row of kSchemes and the slots of the one shared state,
 * and numbers outside the table get an empty, null or false answer.
 */
#include "filesystem/schemes.h"

#include <cstring>

#include "base/report.h"

namespace {

struct SchemeEntry {
    const char* prefix;
    const char* name;
    bool searchable;
};

const SchemeEntry kSchemes[BX_SCHEME_COUNT] = {
    {"cache://", "cache", false},  {"docs://", "docs", true},    {"http://", "http", false},
    {"logs://", "logs", false},    {"project://", "project", true}, {"res://", "res", true},
    {"save://", "save", false},    {"user://", "user", false},   {"ugc://", "ugc", true},
};

void IgnoreManifest(const char*) {}

}  // namespace

BXFileSystemState& BXI_FileSystemState() {
    // Built on the first call, so code that runs during static initialisation can already use it.
    static BXFileSystemState state = [] {
        BXFileSystemState initial;
        initial.add_image_manifest = IgnoreManifest;
        return initial;
    }();
    return state;
}

BXScheme BXI_GetSchemeIndex(const char* path) {
    if (!path || !std::strstr(path, "://")) return SCHEME_NONE;
    for (int scheme = 0; scheme < BX_SCHEME_COUNT; ++scheme) {
        const char* prefix = kSchemes[scheme].prefix;
        if (std::strncmp(path, prefix, std::strlen(prefix)) != 0) continue;
        if (scheme == SCHEME_PROJECT && !BXI_IsDeveloperMode()) return SCHEME_UNKNOWN;
        return static_cast<BXScheme>(scheme);
    }
    return SCHEME_UNKNOWN;
}

const char* BXI_GetSchemeName(int scheme) {
    if (scheme < 0 || scheme >= BX_SCHEME_COUNT) return "";
    return kSchemes[scheme].name;
}

bool BXI_IsSearchableScheme(int scheme) {
    return scheme >= 0 && scheme < BX_SCHEME_COUNT && kSchemes[scheme].searchable;
}

int BXI_GetSchemeLength(const char* path) {
    const char* marker = path ? std::strstr(path, "://") : nullptr;
    return marker ? static_cast<int>(marker - path) + 3 : 0;
}

const char* BXI_GetSchemeRoot(int scheme) {
    if (scheme < 0 || scheme >= BX_SCHEME_COUNT) return nullptr;
    const char* root = BXI_FileSystemState().roots[scheme].text;
    return root ? root : "";
}

BXFileSystem::System* BXI_GetSchemeSystem(int scheme) {
    if (scheme < 0 || scheme >= BX_SCHEME_COUNT) return nullptr;
    BXFileSystemState& state = BXI_FileSystemState();
    // An empty root would put the scheme's files in the working folder.
    if (!state.roots[scheme].text || !state.roots[scheme].text[0]) return nullptr;
    return state.systems[scheme];
}
