// Search paths: the ordered list of folders (docs://, res:// or ugc://) in which scheme-less
// names are looked up, and the lookups built on it.
//
// Rules:
// - Entries end with '/', occur once, and are kept highest priority first.
// - A search path whose scheme has no storage is skipped in every lookup.
// - The list has no lock: it changes at start-up and by the program, never while other threads
//   use files. The ring of resolved paths is guarded by the core lock GET_PATH, which is held
//   while the probe opens files: it comes before CORE_VARIABLE and the archive lock.
#pragma once

#include "braxo/braxo.h"
#include "base/util/strings.h"
#include "filesystem/schemes.h"

void BX_CALL BX_FileSystem_AddSearchPath(const char* path, bool first);
void BX_CALL BX_FileSystem_RemoveSearchPath(const char* path);
bool BX_CALL BX_FileSystem_SearchPathExists(const char* path);
int BX_CALL BX_FileSystem_GetNumSearchPaths();
// The stored text, with its trailing '/'; null for an index out of range.
const char* BX_CALL BX_FileSystem_GetSearchPath(int index);

// The native path of the first search path that holds name (scheme set to its scheme), or
// the null string.
BXString BXI_FindInSearchPaths(const char* name, BXScheme* scheme);

// A path in the ring of 32 resolved paths that names an existing file (or, unless must_exist,
// one that could be created), or null. The text stays valid until 32 further calls.
const char* BXI_ResolveFilePath(const char* name, bool must_exist);
// Whether a file could be written at a virtual path; an existing file is left as it is.
bool BXI_CanCreateFile(const char* path);

// Creates a virtual folder and its missing parents.
bool BXI_CreateDirectoryTree(const char* path);
