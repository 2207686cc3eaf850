// The data layer's whole-file access through the file API: the readers work on bytes in
// memory, and this is the only place where they touch files.
#pragma once

// The whole file as a new malloc'd buffer of *size + 1 bytes ending in a zero byte; *size is
// the number of bytes actually read. Null (with *size 0) when the file cannot be opened, its
// size is negative or memory is short. Reports nothing: callers say what failed.
char* BXI_ReadDataFile(const char* path, int* size);

// Replaces the file with size bytes through a temporary file and a rename, so that the old
// file stays intact on any failure. False when the path has no native file or any step fails.
bool BXI_WriteDataFileReplacing(const char* path, const char* bytes, int size);
