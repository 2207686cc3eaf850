// The Braxo engine API: the one header a game program includes.
//
// Rules of this header:
// - Records and tables keep their field order forever; new entries are only appended.
// - Every record is plain C layout. Sizes and offsets follow the pointer width; the
//   32-bit figures are checked by compiling this header for i686 (tests/abi).
// - Functions in the tables use the C calling convention; nothing throws across them.
#ifndef BRAXO_BRAXO_H
#define BRAXO_BRAXO_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define BX_CALL __cdecl
#else
#define BX_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------------------
// Dates

// Local date and time, 16 bytes.
typedef struct BX_DateTime {
    int16_t year;         // e.g. 2020
    uint8_t month;        // 1 to 12
    uint8_t day;          // 1 to 31
    uint8_t hour;         // 0 to 23
    uint8_t minute;       // 0 to 59
    uint8_t second;       // 0 to 60
    uint8_t unused0;      // not written
    int32_t weekday;      // 0 to 6, 0 is Sunday
    int16_t day_of_year;  // 0 to 365
    uint8_t unused1[2];   // not written
} BX_DateTime;

// ---------------------------------------------------------------------------------------
// Data handed across the library boundary

// A block of bytes, 16 bytes on both widths: with 8-byte pointers the data pointer fills the
// reserved word. Create and free it through the API (BX_CreateDataBuffer, BX_FreeDataBuffer).
typedef struct BX_DataBuffer {
    void* data;           // malloc'd block or null
#if UINTPTR_MAX == 0xFFFFFFFFu
    int32_t reserved;     // zero
#endif
    int32_t size;         // valid bytes
    int32_t total_size;   // expected total while a download runs, else equal to size
} BX_DataBuffer;

// A list of texts built by the engine; release it with BX_FreeStringList.
typedef struct BX_StringList {
    char** items;
    int32_t count;
} BX_StringList;

// ---------------------------------------------------------------------------------------
// File system

// Times of a file, in seconds since 1970.
typedef struct BX_FileInfo {
    int32_t creation_time;
    int32_t modification_time;
    int32_t access_time;
} BX_FileInfo;

// An open file, from BX_FileSystem_OpenFile until BX_FileSystem_CloseFile.
typedef struct BX_FileHandle {
    char* path;    // the path as given to OpenFile (owned by the handle)
    int32_t size;  // bytes when opened; 0 for a file opened for writing
    void* file;    // the engine's file object
} BX_FileHandle;

// Search paths, files and folders by virtual path (scheme://path, or a scheme-less path
// looked up in the search paths).
typedef struct BX_FileSystemInterface {
    void(BX_CALL* BX_FileSystem_AddSearchPath)(const char* path, bool first);
    void(BX_CALL* BX_FileSystem_CloseFile)(BX_FileHandle* handle);
    bool(BX_CALL* BX_FileSystem_CreateDirectory)(const char* path);
    bool(BX_CALL* BX_FileSystem_DeleteDirectory)(const char* path, bool with_files);
    bool(BX_CALL* BX_FileSystem_DeleteFile)(const char* path);
    BX_StringList*(BX_CALL* BX_FileSystem_FindFiles)(const char* folder, const char* wildcards, bool recursive);
    bool(BX_CALL* BX_FileSystem_FileExists)(const char* path);
    void(BX_CALL* BX_FileSystem_FlushFile)(BX_FileHandle* handle);
    bool(BX_CALL* BX_FileSystem_GetFileInfo)(const char* path, BX_FileInfo* info);
    int(BX_CALL* BX_FileSystem_GetFilePosition)(BX_FileHandle* handle);
    int(BX_CALL* BX_FileSystem_GetNumSearchPaths)(void);
    const char*(BX_CALL* BX_FileSystem_GetSearchPath)(int index);
    bool(BX_CALL* BX_FileSystem_IsPathValid)(const char* path);
    bool(BX_CALL* BX_FileSystem_Mount)(const char* name, int mode);
    BX_FileHandle*(BX_CALL* BX_FileSystem_OpenFile)(const char* path, const char* mode);
    int(BX_CALL* BX_FileSystem_ReadFile)(void* buffer, int size, BX_FileHandle* handle);
    void(BX_CALL* BX_FileSystem_RemoveSearchPath)(const char* path);
    bool(BX_CALL* BX_FileSystem_SearchPathExists)(const char* path);
    int(BX_CALL* BX_FileSystem_SeekFile)(BX_FileHandle* handle, int offset, int origin);
    void(BX_CALL* BX_FileSystem_Unmount)(const char* name);
    int(BX_CALL* BX_FileSystem_WriteFile)(const void* data, int size, BX_FileHandle* handle);
} BX_FileSystemInterface;

// ---------------------------------------------------------------------------------------
// The program record: how the host and the game's program library meet

typedef struct BX_Interface BX_Interface;
typedef struct BX_Event BX_Event;

#define BX_API_VERSION 0xF1801u  // 15.24.1: byte 2 major, byte 1 minor, byte 0 patch

// Display and run parameters.
typedef struct BX_VideoParameters {
    int32_t width;
    int32_t height;
    uint8_t windowed;        // 1 windowed, 0 fullscreen
    uint8_t no_sound;        // 1 with the feature NO_SOUND
    uint8_t multitouch;      // 1 with MULTITOUCH or MULTIMOUSE
    uint8_t reserved0;
    int32_t frame_time;      // minimum frame period in milliseconds; 0 = no pacing
    uint8_t console_open;    // 1 while the developer console is open
    uint8_t developer_mode;
    uint8_t reserved1[2];
    const char* command_line;
    const char* locale;      // resolved locale or null
    uint8_t exit_requested;  // set by BX_SignalShutdown
    uint8_t reserved2[3];
    int32_t reference_width;   // design size from prog.xml reference_resolution
    int32_t reference_height;
    uint8_t reserved3[64];
} BX_VideoParameters;

typedef struct BX_ProgramInterface {
    uint32_t api_version;
    char id[32];
    char title[128];
    char version[16];
    char developer_name[64];
    BX_Interface* bx;  // the API root table, set by the host
    BX_VideoParameters video;
    bool(BX_CALL* init)(void);
    void(BX_CALL* shutdown)(void);
    void(BX_CALL* update)(float seconds);
    void(BX_CALL* draw)(float seconds);
    int(BX_CALL* event)(BX_Event event);
} BX_ProgramInterface;

// ---------------------------------------------------------------------------------------
// Threading

// An engine lock: recursive, optionally named. Obtained from BX_Threading_GetMutex.
typedef struct BXMutex BXMutex;

typedef void(BX_CALL* BX_ThreadFunction)(void* user_data);
typedef void(BX_CALL* BX_JobFunction)(void* user_data);

typedef struct BX_ThreadingInterface {
    int(BX_CALL* BX_Threading_CreateThread)(const char* name, BX_ThreadFunction entry, void* user_data, int flags);
    int(BX_CALL* BX_Threading_GetCurrentThreadId)(void);
    BXMutex*(BX_CALL* BX_Threading_GetMutex)(const char* name);
    void(BX_CALL* BX_Threading_InitializeThreadPool)(int workers);
    bool(BX_CALL* BX_Threading_IsMainThread)(void);
    bool(BX_CALL* BX_Threading_IsMainThreadOrSynchronized)(void);
    void(BX_CALL* BX_Threading_LockMutex)(BXMutex* mutex);
    void(BX_CALL* BX_Threading_ReleaseMutex)(BXMutex* mutex);
    void(BX_CALL* BX_Threading_ScheduleJob)(void* user_data, BX_JobFunction job);
    void(BX_CALL* BX_Threading_Sleep)(int milliseconds);
    void(BX_CALL* BX_Threading_SleepNanoseconds)(int64_t nanoseconds);
    void(BX_CALL* BX_Threading_SynchronizeBegin)(void);
    void(BX_CALL* BX_Threading_SynchronizeEnd)(void);
    void(BX_CALL* BX_Threading_UnlockMutex)(BXMutex* mutex);
    void(BX_CALL* BX_Threading_WaitForThreadPool)(void);
    void(BX_CALL* BX_Threading_Yield)(void);
} BX_ThreadingInterface;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // BRAXO_BRAXO_H
