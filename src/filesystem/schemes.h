// Path schemes and the file-system state behind them.
//
// Rules:
// - A scheme is named by the prefix at the start of a path ("res://"), compared case-sensitively
//   in table order. A path without "://" anywhere is scheme-less (looked up in the search
//   paths); a path with "://" but no known prefix at its start is SCHEME_UNKNOWN.
// - "project://" exists only in developer mode; outside it such paths are SCHEME_UNKNOWN.
// - The state is plain data: set-up fills it, tests point the roots at folders of their own.
//   Roots use '/' separators and have no trailing '/' (the http root is "http://").
// - A scheme has storage only when it has a System and a non-empty root; every operation on
//   a scheme without storage fails quietly (so ugc:// does nothing until its root is set).
// - The roots, the system table and the search paths have no lock: they change at start-up
//   (and the ugc root through a platform call), not while other threads use files.
#pragma once

#include "braxo/braxo.h"
#include "base/util/array.h"
#include "base/util/strings.h"

enum BXScheme : int {
    SCHEME_CACHE = 0,
    SCHEME_DOCS = 1,
    SCHEME_HTTP = 2,
    SCHEME_LOGS = 3,
    SCHEME_PROJECT = 4,
    SCHEME_RES = 5,
    SCHEME_SAVE = 6,
    SCHEME_USER = 7,
    SCHEME_UGC = 8,
    SCHEME_NONE = 10,
    SCHEME_UNKNOWN = 11,
};

constexpr int BX_SCHEME_COUNT = 9;

namespace BXFileSystem {
class System;
}

// Size of each buffer of the resolved-path ring, and the ring's length.
constexpr int BX_RESOLVED_PATH_SIZE = 260;
constexpr int BX_RESOLVED_PATH_COUNT = 32;

struct BXFileSystemState {
    BXString base_paths[BX_SCHEME_COUNT];
    BXString roots[BX_SCHEME_COUNT];
    BXFileSystem::System* systems[BX_SCHEME_COUNT] = {};
    // While false, nothing may modify res://.
    bool resources_writable = false;
    // Highest priority first; every entry ends with '/'.
    BXArray<BXString> search_paths;

    char resolved_paths[BX_RESOLVED_PATH_COUNT][BX_RESOLVED_PATH_SIZE] = {};
    int resolved_index = 0;  // guarded by the core lock GET_PATH

    // Open handles of the file API, guarded by the core lock CORE_VARIABLE.
    BXArray<BX_FileHandle*> open_files;
    // Files are listed as open only once the API root table is set and core initialisation
    // has finished; the core sets these two.
    bool api_table_set = false;
    bool core_initialized = false;
    // Set by the first successful mount of "save"; never reset.
    bool save_mounted_once = false;

    // Receives the image manifest of every added search path; the graphics layer installs
    // its loader here. Never null.
    void (*add_image_manifest)(const char* manifest_path);
};

BXFileSystemState& BXI_FileSystemState();

BXScheme BXI_GetSchemeIndex(const char* path);
// The scheme's name ("res"); the empty text for SCHEME_NONE, SCHEME_UNKNOWN and any other number.
const char* BXI_GetSchemeName(int scheme);
// docs, project, res and ugc: the schemes that FindFiles and GetFileInfo accept.
bool BXI_IsSearchableScheme(int scheme);
// Offset of the first "://" plus 3; only for paths that have a scheme.
int BXI_GetSchemeLength(const char* path);

// The root of a scheme 0 to 8; null for other numbers.
const char* BXI_GetSchemeRoot(int scheme);
// The System serving a scheme, or null when the scheme has no storage (see above).
BXFileSystem::System* BXI_GetSchemeSystem(int scheme);
