// The file API: the 21 functions of BX_FileSystemInterface, which the program and the engine's
// own subsystems call alike, and the open-file list.
//
// Rules:
// - Every path is checked with BXI_IsPathValid before it becomes a native path; refusals
//   answer false, null, 0 or an empty list, with the system's own message.
// - res:// is modified only while the resources-writable flag is set.
// - A scheme-less path names a file that already exists in a search path, whatever the mode.
// - Handles opened after core initialisation are listed until closed (log files excepted);
//   the list is guarded by the core lock CORE_VARIABLE.
// - ReadFile and WriteFile with a size of 0 or less do nothing and answer 0.
// - A handle is used by one thread at a time and never after CloseFile.
#pragma once

#include "braxo/braxo.h"
#include "base/util/array.h"
#include "base/util/strings.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"

constexpr int BX_MANY_OPEN_FILES = 16;

void BX_CALL BX_FileSystem_CloseFile(BX_FileHandle* handle);
bool BX_CALL BX_FileSystem_CreateDirectory(const char* path);
bool BX_CALL BX_FileSystem_DeleteDirectory(const char* path, bool with_files);
bool BX_CALL BX_FileSystem_DeleteFile(const char* path);
BX_StringList* BX_CALL BX_FileSystem_FindFiles(const char* folder, const char* wildcards, bool recursive);
bool BX_CALL BX_FileSystem_FileExists(const char* path);
void BX_CALL BX_FileSystem_FlushFile(BX_FileHandle* handle);
bool BX_CALL BX_FileSystem_GetFileInfo(const char* path, BX_FileInfo* info);
int BX_CALL BX_FileSystem_GetFilePosition(BX_FileHandle* handle);
bool BX_CALL BX_FileSystem_IsPathValid(const char* path);
bool BX_CALL BX_FileSystem_Mount(const char* name, int mode);
// mode: the first character counts: 'a' append, 'r' read, 'w' write.
BX_FileHandle* BX_CALL BX_FileSystem_OpenFile(const char* path, const char* mode);
int BX_CALL BX_FileSystem_ReadFile(void* buffer, int size, BX_FileHandle* handle);
int BX_CALL BX_FileSystem_SeekFile(BX_FileHandle* handle, int offset, int origin);
void BX_CALL BX_FileSystem_Unmount(const char* name);
int BX_CALL BX_FileSystem_WriteFile(const void* data, int size, BX_FileHandle* handle);

// Fills the file-system sub-table in its slot order.
void BXI_FillFileSystemInterface(BX_FileSystemInterface* table);

// The engine-internal open (no path check, never listed); mode is a BXFileSystem::OpenMode.
// Close the handle with BX_FileSystem_CloseFile.
BX_FileHandle* BXI_OpenFile(const char* path, int mode);
// Log files, and every file before the API root table is set and core initialisation ended.
bool BXI_IsUntrackedFile(const char* path);
// Shutdown: the number of handles still open, then one warning per handle.
void BXI_ReportOpenFiles();

// The virtual paths of the files below a folder (scheme-less: below every search path but
// "res://") that match one of the patterns.
void BXI_FindFiles(const char* folder, const BXArray<BXString>& patterns, bool recursive, BXArray<BXString>& results);
void BXI_FindFilesInScheme(BXScheme scheme, const char* virtual_folder, const char* native_folder,
                           const BXArray<BXString>& patterns, bool recursive, BXArray<BXString>& results);

// A list the program releases with BX_FreeStringList: the record, the item array and every
// item are malloc'd.
BX_StringList* BXI_CreateStringList(const BXArray<BXString>& items);
void BXI_DestroyStringList(BX_StringList* list);
