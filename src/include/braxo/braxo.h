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
// Log levels of BX_Print and BX_Popup

typedef enum BXLogLevel { BX_LOG_INFO = 0, BX_LOG_WARNING = 1, BX_LOG_ERROR = 2, BX_LOG_SYSTEM = 3 } BXLogLevel;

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

// ---------------------------------------------------------------------------------------
// Input codes: the indices 0 to 2047 of the input state tables (BX_GetInputState,
// BX_GetInputAnalogValue). Keyboard keys use the Windows virtual-key numbers ('0'-'9' and
// 'A'-'Z' are their character codes); the engine adds mouse, pointer, game-pad, sensor and
// volume codes. A key's state is 3 when it went down (bit 0 down, bit 1 pressed since the
// last read of a code up to 255) and 0 when it is up.

enum BX_InputCode {
    BX_INPUT_BACK = 8,
    BX_INPUT_TAB = 9,
    BX_INPUT_CLEAR = 12,
    BX_INPUT_RETURN = 13,
    BX_INPUT_SHIFT = 16,
    BX_INPUT_CONTROL = 17,
    BX_INPUT_ALT = 18,
    BX_INPUT_ESCAPE = 27,
    BX_INPUT_SPACE = 32,
    BX_INPUT_PAGEUP = 33,
    BX_INPUT_PAGEDOWN = 34,
    BX_INPUT_END = 35,
    BX_INPUT_HOME = 36,
    BX_INPUT_LEFT = 37,
    BX_INPUT_UP = 38,
    BX_INPUT_RIGHT = 39,
    BX_INPUT_DOWN = 40,
    BX_INPUT_SELECT = 41,
    BX_INPUT_INSERT = 45,
    BX_INPUT_DELETE = 46,
    BX_INPUT_HELP = 47,
    BX_INPUT_NUMPAD0 = 96,  // to BX_INPUT_NUMPAD0 + 9
    BX_INPUT_MULTIPLY = 106,
    BX_INPUT_ADD = 107,
    BX_INPUT_SEPARATOR = 108,
    BX_INPUT_SUBTRACT = 109,
    BX_INPUT_DECIMAL = 110,
    BX_INPUT_DIVIDE = 111,
    BX_INPUT_LEFT_SHIFT = 160,
    BX_INPUT_RIGHT_SHIFT = 161,
    BX_INPUT_LEFT_CONTROL = 162,
    BX_INPUT_RIGHT_CONTROL = 163,
    BX_INPUT_LEFT_ALT = 164,
    BX_INPUT_RIGHT_ALT = 165,
    BX_INPUT_MENU = 300,

    // Mouse: pointer 0's position (state and analog value) and the buttons.
    BX_INPUT_MOUSE_X = 504,
    BX_INPUT_MOUSE_Y = 505,
    BX_INPUT_MOUSE_Z = 506,
    BX_INPUT_MOUSE_WHEEL = 507,
    BX_INPUT_MOUSE_BUTTON_0 = 510,  // to BX_INPUT_MOUSE_BUTTON_0 + 7
    BX_INPUT_MOUSE_BUTTON_LEFT = 510,
    BX_INPUT_MOUSE_BUTTON_RIGHT = 511,
    BX_INPUT_MOUSE_BUTTON_MIDDLE = 512,

    // Pointer p (0 to BX_MAX_POINTERS - 1): analog x and y, left and right button states, at
    // code + BX_INPUT_POINTER_STRIDE * p.
    BX_INPUT_POINTER_X = 524,
    BX_INPUT_POINTER_Y = 525,
    BX_INPUT_POINTER_LEFT = 530,
    BX_INPUT_POINTER_RIGHT = 531,
    BX_INPUT_POINTER_STRIDE = 20,
    BX_MAX_POINTERS = 10,

    // Game pad n (0 to BX_MAX_GAMEPADS - 1): code + BX_INPUT_GAMEPAD_STRIDE * n. Pad n owns
    // the codes 801 + 64n to 863 + 64n.
    BX_INPUT_GAMEPAD_BASE = 800,
    BX_INPUT_GAMEPAD_LEFT_TRIGGER = 801,
    BX_INPUT_GAMEPAD_RIGHT_TRIGGER = 802,
    BX_INPUT_GAMEPAD_LEFT_THUMB_X = 804,
    BX_INPUT_GAMEPAD_LEFT_THUMB_Y = 805,
    BX_INPUT_GAMEPAD_RIGHT_THUMB_X = 806,
    BX_INPUT_GAMEPAD_RIGHT_THUMB_Y = 807,
    BX_INPUT_GAMEPAD_DPAD_UP = 810,
    BX_INPUT_GAMEPAD_DPAD_DOWN = 811,
    BX_INPUT_GAMEPAD_DPAD_LEFT = 812,
    BX_INPUT_GAMEPAD_DPAD_RIGHT = 813,
    BX_INPUT_GAMEPAD_BUTTON_START = 820,
    BX_INPUT_GAMEPAD_BUTTON_BACK = 821,
    BX_INPUT_GAMEPAD_BUTTON_LEFT_THUMB = 822,
    BX_INPUT_GAMEPAD_BUTTON_RIGHT_THUMB = 823,
    BX_INPUT_GAMEPAD_BUTTON_LEFT_SHOULDER = 824,
    BX_INPUT_GAMEPAD_BUTTON_RIGHT_SHOULDER = 825,
    BX_INPUT_GAMEPAD_BUTTON_A = 826,
    BX_INPUT_GAMEPAD_BUTTON_B = 827,
    BX_INPUT_GAMEPAD_BUTTON_X = 828,
    BX_INPUT_GAMEPAD_BUTTON_Y = 829,
    BX_INPUT_GAMEPAD_STRIDE = 64,
    BX_MAX_GAMEPADS = 4,

    BX_INPUT_ACCELEROMETER_X = 1610,
    BX_INPUT_ACCELEROMETER_Y = 1611,
    BX_INPUT_ACCELEROMETER_Z = 1612,
    BX_INPUT_VOLUME_UP = 1632,
    BX_INPUT_VOLUME_DOWN = 1633,

    BX_INPUT_CODE_COUNT = 2048
};

// ---------------------------------------------------------------------------------------
// Events: what the program hears through its event callback.
//
// An event is a type and a payload whose meaning depends on the type; read it by field,
// through the payload member named for the type. Payload bytes an event does not use are
// zero (BX_InitEvent). With 4-byte pointers the event is 36 bytes (the type and 32 payload
// bytes); with 8-byte pointers the payload is as large as its largest member.
//
// Texts and arrays that the host frees after the event callback has seen the event are
// marked "host-freed": whoever posts such an event allocates them with BX_AllocateMemory,
// and the program must not keep them. All other texts stay with their posters and are valid
// only during the callback.

enum BX_EventType {
    BX_EVENT_CHARACTER = 1,
    BX_EVENT_POINTER_MOVE = 2,
    BX_EVENT_POINTER_WHEEL = 4,
    BX_EVENT_POINTER_UP = 5,
    BX_EVENT_POINTER_DOWN = 6,
    BX_EVENT_CONSOLE_COMMAND = 7,
    BX_EVENT_KEY_DOWN = 8,
    BX_EVENT_KEY_UP = 9,
    BX_EVENT_ACTIVATION = 10,
    BX_EVENT_REINITIALIZE = 11,
    BX_EVENT_RESIZE = 12,
    BX_EVENT_CLOSE_REQUEST = 13,   // no payload; the answer 2 keeps the window open
    BX_EVENT_BITMAP_RECREATED = 15,
    BX_EVENT_CHECK_PARAMETERS = 16,
    BX_EVENT_LOGIN = 17,
    BX_EVENT_LEADERBOARD_SCORES = 19,
    BX_EVENT_FILE_DROP = 21,
    BX_EVENT_SOCIAL_LOGIN = 37,
    BX_EVENT_SOCIAL_FRIENDS = 38,
    BX_EVENT_UGC = 42,
    BX_EVENT_ACCOUNT = 43,
    BX_EVENT_CUSTOM_DIALOG_SENT = 63
};
// Types 18 and 20 carry one host-freed block (BX_EventHeapBlock) and type 36 three
// (BX_EventHeapBlocks); they have no other meaning to the host.

// Pointer device kinds (BX_EventPointer::device).
#define BX_POINTER_DEVICE_MOUSE 2

// One leaderboard entry, 332 bytes.
typedef struct LeaderboardScore {
    char player_id[64];
    char player_name[64];
    int32_t points;
    int32_t rank;             // 1-based rank in the category (results only)
    uint8_t details[188];     // opaque bytes stored with the score
    int32_t details_length;   // valid bytes in details, 0 to 188
    int32_t time;             // seconds since 1970 when the score was made; 0 when not kept
} LeaderboardScore;

// A player of the social service.
typedef struct SocialFriend {
    char* id;     // host-freed when carried by an event
    char* name;   // host-freed when carried by an event
    int32_t score;
} SocialFriend;

// BX_EVENT_CHARACTER
typedef struct BX_EventCharacter {
    uint32_t character;  // the character code in the low byte, the other bytes zero
} BX_EventCharacter;

// BX_EVENT_POINTER_MOVE, _WHEEL, _UP and _DOWN. Positions are in program coordinates.
typedef struct BX_EventPointer {
    uint8_t pointer;      // pointer index, 0 to BX_MAX_POINTERS - 1 (the mouse is 0)
    uint8_t unused0[3];
    int32_t x;
    int32_t y;
    uint16_t button;      // UP and DOWN: input code of the button (BX_INPUT_MOUSE_BUTTON_*)
    int16_t wheel_delta;  // WHEEL
    int32_t previous_x;   // MOVE, UP and DOWN: the pointer's position before, set by the host
    int32_t previous_y;
    int32_t device;       // BX_POINTER_DEVICE_MOUSE for the mouse
} BX_EventPointer;

// BX_EVENT_CONSOLE_COMMAND
typedef struct BX_EventConsoleCommand {
    const char* line;     // the entered command line
} BX_EventConsoleCommand;

// BX_EVENT_KEY_DOWN and BX_EVENT_KEY_UP
typedef struct BX_EventKey {
    int32_t code;         // input code (BX_InputCode, or the key's character code)
    uint8_t changed;      // set by the host: DOWN 1 when the key was up before (0 on
                          // auto-repeat), UP 1 when it was down
} BX_EventKey;

// BX_EVENT_ACTIVATION
typedef struct BX_EventActivation {
    uint8_t inactive;     // 1 when the window became inactive or minimised, 0 when activated
} BX_EventActivation;

// BX_EVENT_REINITIALIZE
typedef struct BX_EventReinitialize {
    uint8_t applied;      // 0 before a requested re-initialisation is applied, 1 after it
} BX_EventReinitialize;

// BX_EVENT_RESIZE
typedef struct BX_EventResize {
    uint16_t width;
    uint16_t height;
} BX_EventResize;

// BX_EVENT_BITMAP_RECREATED
typedef struct BX_EventBitmapRecreated {
    struct BitmapRecord* bitmap;  // the render-target bitmap whose GPU data was re-created
} BX_EventBitmapRecreated;

// BX_EVENT_CHECK_PARAMETERS: the program may change the parameters before the display is
// set up.
typedef struct BX_EventCheckParameters {
    BX_Interface* bx;
    BX_VideoParameters* video;
} BX_EventCheckParameters;

// BX_EVENT_LOGIN
typedef struct BX_EventLogin {
    uint8_t success;
    const char* player_id;  // on success, else null
    const char* error;      // on failure, else null
} BX_EventLogin;

// Types 18 and 20.
typedef struct BX_EventHeapBlock {
    void* block;            // host-freed
} BX_EventHeapBlock;

// Type 36.
typedef struct BX_EventHeapBlocks {
    void* blocks[3];        // host-freed
} BX_EventHeapBlocks;

// BX_EVENT_LEADERBOARD_SCORES
typedef struct BX_EventLeaderboardScores {
    int32_t success;            // 1 scores, 0 error
    char* error;                // host-freed; error events only, else null
    char* category;             // host-freed
    int32_t total;              // scores in the category
    int32_t filter;             // 0 global, 1 friends
    int32_t first_rank;         // first rank requested
    int32_t count;              // scores delivered
    LeaderboardScore* scores;   // host-freed; null when count is 0
} BX_EventLeaderboardScores;

// BX_EVENT_FILE_DROP
typedef struct BX_EventFileDrop {
    const char* path;
    int32_t x;                  // drop point in the client area, else 0
    int32_t y;
} BX_EventFileDrop;

// BX_EVENT_SOCIAL_LOGIN
typedef struct BX_EventSocialLogin {
    uint8_t success;
    char* text;                 // host-freed, may be null
    SocialFriend* user;         // host-freed with its two texts
} BX_EventSocialLogin;

// BX_EVENT_SOCIAL_FRIENDS
typedef struct BX_EventSocialFriends {
    SocialFriend* friends;      // host-freed with the texts of every entry; highest score first
    int32_t count;
} BX_EventSocialFriends;

// BX_EVENT_UGC
typedef struct BX_EventUGC {
    int32_t failed;             // 1 failure, 0 success
} BX_EventUGC;

// BX_EVENT_ACCOUNT
typedef struct BX_EventAccount {
    int32_t value;              // 1 "PairGamepad", 0 "Logout"
} BX_EventAccount;

// BX_EVENT_CUSTOM_DIALOG_SENT
typedef struct BX_EventCustomDialogSent {
    const char* text;           // "SEND_OK"
} BX_EventCustomDialogSent;

typedef union BX_EventPayload {
    BX_EventCharacter character;
    BX_EventPointer pointer;
    BX_EventConsoleCommand console_command;
    BX_EventKey key;
    BX_EventActivation activation;
    BX_EventReinitialize reinitialize;
    BX_EventResize resize;
    BX_EventBitmapRecreated bitmap_recreated;
    BX_EventCheckParameters check_parameters;
    BX_EventLogin login;
    BX_EventHeapBlock heap_block;
    BX_EventLeaderboardScores leaderboard_scores;
    BX_EventFileDrop file_drop;
    BX_EventHeapBlocks heap_blocks;
    BX_EventSocialLogin social_login;
    BX_EventSocialFriends social_friends;
    BX_EventUGC ugc;
    BX_EventAccount account;
    BX_EventCustomDialogSent custom_dialog_sent;
} BX_EventPayload;

struct BX_Event {
    int32_t type;               // BX_EventType
    BX_EventPayload payload;
};

// ---------------------------------------------------------------------------------------
// The program library's exports. A program library exports BX_GetProgramInterface (asked
// first) or BX_GetInterface under these names, with C linkage.

#if defined(_WIN32)
#define BX_PROGRAM_EXPORT __declspec(dllexport)
#else
#define BX_PROGRAM_EXPORT __attribute__((visibility("default")))
#endif

// Fills the host's zeroed record for interface version `version` (BX_API_VERSION); false
// when the program cannot be created.
typedef bool(BX_CALL* BX_GetProgramInterfaceFunction)(BX_ProgramInterface* record, int version);
// The program's own record, or null.
typedef BX_ProgramInterface*(BX_CALL* BX_GetInterfaceFunction)(void);

// ---------------------------------------------------------------------------------------
// Online services. Each table forwards to the service the host resolved at start-up and
// answers a fixed default when there is none (noted per function).

// Sub-tables that other headers of the engine describe.
typedef struct BX_AudioInterface BX_AudioInterface;
typedef struct BX_DrawInterface BX_DrawInterface;
typedef struct BX_GraphicsInterface BX_GraphicsInterface;
typedef struct BitmapRecord BitmapRecord;

// One user-generated-content item. Texts are heap copies owned by the record's owner.
typedef struct UGCItem {
    char* published_id;     // the service's item id as decimal text; null or empty before publishing
    char* title;            // required for submitting
    char* description;      // required for submitting
    char* tags;             // comma-separated, may be null
    char* install_folder;   // static path of the installed content, set by the service
    char* content_folder;   // static path of the folder to upload; required for submitting
    int32_t visibility;     // 0 public, 1 friends only, any other value private; new records 2
    bool subscribe_after_submit;
    int32_t progress;       // 0 to 100; 100 when installed or published
} UGCItem;

typedef struct BX_AchievementsInterface {
    void(BX_CALL* BX_Achievements_UnlockAchievement)(int local_player, const char* id);
    void(BX_CALL* BX_Achievements_SetAchievementProgress)(int local_player, const char* id, int progress);
    bool(BX_CALL* BX_Achievements_CanShowAchievements)(void);  // false without a service
    void(BX_CALL* BX_Achievements_ShowAchievements)(int local_player);
    void(BX_CALL* BX_Achievements_SetStatInt)(const char* name, int value);
    int(BX_CALL* BX_Achievements_GetStatInt)(const char* name);  // 0 without a service
} BX_AchievementsInterface;

typedef struct BX_CloudInterface {
    bool(BX_CALL* BX_Cloud_IsAvailable)(void);
    void(BX_CALL* BX_Cloud_WriteFile)(const char* name, const void* data, int size);
    // A buffer to release with BX_FreeDataBuffer; null for a missing file or without a service.
    BX_DataBuffer*(BX_CALL* BX_Cloud_ReadFile)(const char* name);
    void(BX_CALL* BX_Cloud_DeleteFile)(const char* name);
} BX_CloudInterface;

// Score requests filter with 0 (global) or 1 (friends); their results arrive as
// BX_EVENT_LEADERBOARD_SCORES. The category functions read leaderboards/leaderboards.xml
// (array CATEGORIES) with or without a service.
typedef struct BX_LeaderboardsInterface {
    void(BX_CALL* BX_Leaderboards_SubmitScore)(int local_player, LeaderboardScore score, const char* category);
    // False: no result event will follow (always without a service).
    bool(BX_CALL* BX_Leaderboards_RequestScores)(int first_rank, int count, int filter, const char* category);
    bool(BX_CALL* BX_Leaderboards_RequestScoresAroundUserRank)(int local_player, int count, const char* category);
    bool(BX_CALL* BX_Leaderboards_ReservedQueryB)(void);
    void(BX_CALL* BX_Leaderboards_ShowLeaderboards)(int local_player, const char* category);
    const char*(BX_CALL* BX_Leaderboards_GetPlayerId)(int local_player);  // players 0 to 3
    int(BX_CALL* BX_Leaderboards_GetLoginState)(int local_player);        // 0 not logged in, 2 logged in
    void(BX_CALL* BX_Leaderboards_Login)(int local_player);
    bool(BX_CALL* BX_Leaderboards_ReservedQueryA)(void);
    void(BX_CALL* BX_Leaderboards_ReservedCommand)(const char* text);
    int(BX_CALL* BX_Leaderboards_GetNumCategories)(void);
    const char*(BX_CALL* BX_Leaderboards_GetCategoryId)(int index);
    int(BX_CALL* BX_Leaderboards_GetCategoryIndex)(const char* id);  // -1 when not found
    int(BX_CALL* BX_Leaderboards_IsCategoryAscending)(const char* id);  // 1 lower points rank first
    int(BX_CALL* BX_Leaderboards_ReservedNumber)(void);
    const char*(BX_CALL* BX_Leaderboards_GetCategoryAttribute)(const char* id, const char* attribute);
} BX_LeaderboardsInterface;

typedef struct BX_NotificationsInterface {
    bool(BX_CALL* BX_Notifications_IsAvailable)(void);
    void(BX_CALL* BX_Notifications_RegisterForLocalNotifications)(void);
    void(BX_CALL* BX_Notifications_RemoveAllLocalNotifications)(void);
    void(BX_CALL* BX_Notifications_SetLocalNotification)(const char* text1, const char* text2, const char* text3,
                                                          int number);
} BX_NotificationsInterface;

// Results arrive as BX_EVENT_SOCIAL_LOGIN and BX_EVENT_SOCIAL_FRIENDS.
typedef struct BX_SocialInterface {
    bool(BX_CALL* BX_Social_IsAvailable)(void);
    void(BX_CALL* BX_Social_Login)(void);
    void(BX_CALL* BX_Social_Logout)(void);
    void(BX_CALL* BX_Social_RequestFriendScores)(void);
    void(BX_CALL* BX_Social_SetScore)(int score);
    // A bitmap for a user id and a size above 3 pixels, else null.
    BitmapRecord*(BX_CALL* BX_Social_GetProfilePicture)(const char* user_id, int size);
} BX_SocialInterface;

typedef struct BX_StatisticsInterface {
    void(BX_CALL* BX_Statistics_ReservedCall)(int32_t a, int32_t b, int32_t c, int32_t d);
} BX_StatisticsInterface;

// Results of submissions arrive as BX_EVENT_UGC.
typedef struct BX_UGCInterface {
    bool(BX_CALL* BX_UGC_IsAvailable)(void);
    void(BX_CALL* BX_UGC_RefreshSubscriptions)(void);
    bool(BX_CALL* BX_UGC_AreSubscriptionsLoaded)(void);  // true without a service
    int(BX_CALL* BX_UGC_GetSubscribedItemCount)(void);
    UGCItem*(BX_CALL* BX_UGC_GetSubscribedItem)(int index);  // owned by the service
    void(BX_CALL* BX_UGC_Subscribe)(const char* published_id);
    void(BX_CALL* BX_UGC_Unsubscribe)(const char* published_id);
    UGCItem*(BX_CALL* BX_UGC_SubmitItem)(UGCItem* item);  // the service's own copy, or null
    void(BX_CALL* BX_UGC_OpenWorkshop)(void);
} BX_UGCInterface;

// ---------------------------------------------------------------------------------------
// Graphics: codes, records the program fills, and the graphics sub-table.

enum BX_RenderState {
    BX_RENDER_STATE_DEPTH_TEST = 10,      // bool
    BX_RENDER_STATE_DEPTH_FUNCTION = 11,  // int, BX_DepthFunction
    BX_RENDER_STATE_DEPTH_WRITE = 12,     // bool
    BX_RENDER_STATE_COLOR_WRITE = 13,     // bool
    BX_RENDER_STATE_CULL_MODE = 14,       // int, BX_CullMode
    BX_RENDER_STATE_COUNT = 32            // the cache holds the codes 0 to 31
};

enum BX_DepthFunction {
    BX_DEPTH_FUNCTION_NEVER = 0,
    BX_DEPTH_FUNCTION_LESS = 1,
    BX_DEPTH_FUNCTION_EQUAL = 2,
    BX_DEPTH_FUNCTION_LESS_EQUAL = 3,
    BX_DEPTH_FUNCTION_GREATER = 4,
    BX_DEPTH_FUNCTION_NOT_EQUAL = 5,
    BX_DEPTH_FUNCTION_GREATER_EQUAL = 6,
    BX_DEPTH_FUNCTION_ALWAYS = 7
};

enum BX_CullMode { BX_CULL_MODE_NONE = 0, BX_CULL_MODE_FRONT = 1, BX_CULL_MODE_BACK = 2 };

enum BX_BlendMode {
    BX_BLEND_MODE_ALPHA = 1,              // source alpha, one minus source alpha
    BX_BLEND_MODE_ADDITIVE = 2,           // source alpha, one
    BX_BLEND_MODE_NONE = 3,               // blending off
    BX_BLEND_MODE_SUBTRACTIVE = 4,        // source alpha, one, reverse subtract on colour
    BX_BLEND_MODE_MULTIPLY = 5,           // destination colour, zero
    BX_BLEND_MODE_MULTIPLY_2X = 6,        // destination colour, source colour
    BX_BLEND_MODE_MULTIPLY_ADDITIVE = 7   // destination colour, one
};

enum BX_TextureFilter { BX_TEXTURE_FILTER_POINT = 1, BX_TEXTURE_FILTER_LINEAR = 2, BX_TEXTURE_FILTER_ANISOTROPIC = 3 };

enum BX_TextureAddressMode { BX_TEXTURE_ADDRESS_CLAMP = 1, BX_TEXTURE_ADDRESS_WRAP = 2, BX_TEXTURE_ADDRESS_MIRROR = 3 };

// Attributes of a vertex, laid out in increasing flag order.
enum BX_VertexFormatFlag {
    BX_VERTEX_FORMAT_POSITION = 1,              // 3 floats
    BX_VERTEX_FORMAT_COLOR = 2,                 // 4 bytes
    BX_VERTEX_FORMAT_TEXTURE_COORDINATE_0 = 4,  // 2 floats
    BX_VERTEX_FORMAT_NORMAL = 8,                // 3 floats
    BX_VERTEX_FORMAT_TEXTURE_COORDINATE_1 = 16, // 2 floats
    BX_VERTEX_FORMAT_TANGENT = 32,              // 3 floats
    BX_VERTEX_FORMAT_BITANGENT = 64,            // 3 floats
    BX_VERTEX_FORMAT_BONE_INDICES = 128,        // 4 bytes
    BX_VERTEX_FORMAT_BONE_WEIGHTS = 256         // 4 floats
};

enum BX_TextureFormat {
    BX_TEXTURE_FORMAT_D16_FLOAT = 1,
    BX_TEXTURE_FORMAT_D24_FLOAT = 2,
    BX_TEXTURE_FORMAT_D32_FLOAT = 3,
    BX_TEXTURE_FORMAT_R16_FLOAT = 4,
    BX_TEXTURE_FORMAT_RGBA16_FLOAT = 5,
    BX_TEXTURE_FORMAT_R32_FLOAT = 6,
    BX_TEXTURE_FORMAT_RGBA8 = 7,
    BX_TEXTURE_FORMAT_RGB8 = 8
};

enum BX_TextureType { BX_TEXTURE_TYPE_2D = 1, BX_TEXTURE_TYPE_3D = 2, BX_TEXTURE_TYPE_CUBE = 3 };

// Cache modes of bitmaps; they combine by OR.
enum BitmapCacheMode {
    CACHE_NOTHING = 0,        // no copy is held: the bitmap hibernates
    CACHE_SYSTEM_MEMORY = 2,  // keep the pixels in system memory
    CACHE_GPU_MEMORY = 4,     // keep the texture on the GPU (the default)
    CACHE_FIND_ONLY = 16      // only look the name up
};

// The vertex of the 2D drawing calls (format 7, 24 bytes). Caller vertices give the colour
// as the value 0xAARRGGBB.
typedef struct BX_BatchVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
} BX_BatchVertex;

// What BX_Graphics_CreateBitmap makes (28 bytes on 32-bit).
typedef struct BitmapCreateParameters {
    int32_t format;        // BX_TextureFormat
    int32_t texture_type;  // BX_TextureType
    int16_t mip_levels;    // 1 one level, 0 a full chain
    int32_t width;
    int32_t height;
    int32_t depth;         // 1 unless 3D
    uint8_t render_target;
} BitmapCreateParameters;

// Up to four colour targets (with their cube sides) and a depth target. A null first colour
// target means the back buffer.
typedef struct RenderTargetSet {
    BitmapRecord* color[4];
    BitmapRecord* depth;
    int32_t cube_side[4];  // 0 to 5, used when that colour target is a cube map
} RenderTargetSet;

typedef struct FontRecord FontRecord;
typedef struct FontGlyph FontGlyph;
typedef struct ShaderRecord ShaderRecord;
typedef struct VertexBufferRecord VertexBufferRecord;
typedef struct IndexBufferRecord IndexBufferRecord;

// The graphics sub-table: 133 functions. Every function runs on the main thread unless noted
// (buffers, bitmap and font loading and shader loading may be called from any thread).
// Float arguments passed by pointer are read, never written.
struct BX_GraphicsInterface {
    int(BX_CALL* BX_Graphics_CallRendererHookC)(int32_t a, int32_t b, int32_t c, int32_t d);
    void(BX_CALL* BX_Graphics_CallRendererHookD)(void);
    void(BX_CALL* BX_Graphics_CallRendererHookE)(int32_t value);
    void(BX_CALL* BX_Graphics_CallRendererHookF)(int32_t value, VertexBufferRecord* vertices, IndexBufferRecord* indices);
    bool(BX_CALL* BX_Graphics_CallRendererHookG)(int32_t value);
    void(BX_CALL* BX_Graphics_ClearDepth)(float depth);
    void(BX_CALL* BX_Graphics_ClearScreen)(float r, float g, float b);
    void(BX_CALL* BX_Graphics_ClearScreenWithAlpha)(float r, float g, float b, float a);
    int(BX_CALL* BX_Graphics_CallRendererHookH)(VertexBufferRecord* vertices, IndexBufferRecord* indices, int32_t value);
    BitmapRecord*(BX_CALL* BX_Graphics_CreateBitmap)(const char* name, const BitmapCreateParameters* parameters);
    bool(BX_CALL* BX_Graphics_CopyBitmapRenderTargetDataToPixels)(BitmapRecord* bitmap);
    IndexBufferRecord*(BX_CALL* BX_Graphics_CreateIndexBuffer)(const void* data, int count, int usage);
    VertexBufferRecord*(BX_CALL* BX_Graphics_CreateVertexBuffer)(int format, const void* data, int count, int usage);
    void(BX_CALL* BX_Graphics_DisableScissorRectangle)(void);
    void(BX_CALL* BX_Graphics_DrawBitmap)(BitmapRecord* bitmap, const float* x, const float* y);
    void(BX_CALL* BX_Graphics_DrawBitmapQuad)(BitmapRecord* bitmap, const BX_BatchVertex* vertices);  // 4 vertices
    void(BX_CALL* BX_Graphics_DrawBitmapLine)(BitmapRecord* bitmap, const float* p1, const float* p2, float width1,
                                              float width2, const float* color1, const float* color2);
    void(BX_CALL* BX_Graphics_DrawBitmapRotated)(BitmapRecord* bitmap, const float* x, const float* y, const float* angle,
                                                 const float* scale);
    void(BX_CALL* BX_Graphics_DrawLine)(const float* x1, const float* y1, const float* x2, const float* y2);
    void(BX_CALL* BX_Graphics_DrawLineVertices)(const BX_BatchVertex* vertices);  // 2 vertices
    void(BX_CALL* BX_Graphics_DrawRectangle)(const float* x, const float* y, const float* width, const float* height);
    void(BX_CALL* BX_Graphics_DrawSubBitmap)(BitmapRecord* bitmap, const float* x, const float* y, const float* left,
                                             const float* top, const float* right, const float* bottom);
    float(BX_CALL* BX_Graphics_DrawText)(FontRecord* font, float x, float y, const char* format, ...);
    void(BX_CALL* BX_Graphics_DrawTriangles)(BitmapRecord* bitmap, const BX_BatchVertex* vertices, int vertex_count,
                                             const uint16_t* indices, int index_count);
    void(BX_CALL* BX_Graphics_DrawVertexBuffer)(VertexBufferRecord* vertices, IndexBufferRecord* indices);
    void(BX_CALL* BX_Graphics_DrawVertexBufferInstanced)(VertexBufferRecord* vertices, IndexBufferRecord* indices,
                                                         int instances);
    void(BX_CALL* BX_Graphics_DrawVertexBufferRange)(VertexBufferRecord* vertices, IndexBufferRecord* indices,
                                                     const int* first_index, const int* index_count);
    void(BX_CALL* BX_Graphics_CallRendererHookI)(void);
    void(BX_CALL* BX_Graphics_CallRendererHookJ)(void);
    void(BX_CALL* BX_Graphics_CallRendererHookK)(int32_t value);
    void(BX_CALL* BX_Graphics_FreeIndexBuffer)(IndexBufferRecord* buffer);
    void(BX_CALL* BX_Graphics_FreeVertexBuffer)(VertexBufferRecord* buffer);
    float(BX_CALL* BX_Graphics_GetAlpha)(void);
    BitmapRecord*(BX_CALL* BX_Graphics_GetBitmap)(const char* name);
    BitmapRecord*(BX_CALL* BX_Graphics_GetBitmapByIndex)(const int* index);
    BitmapRecord*(BX_CALL* BX_Graphics_GetBitmapWithCacheMode)(const char* name, int mode);
    int(BX_CALL* BX_Graphics_GetBlendMode)(void);
    void(BX_CALL* BX_Graphics_GetColor)(float* rgba);  // 4 floats
    float(BX_CALL* BX_Graphics_GetDepth)(void);
    int(BX_CALL* BX_Graphics_GetFeatureFlags)(void);
    FontRecord*(BX_CALL* BX_Graphics_GetFont)(const char* name);
    int(BX_CALL* BX_Graphics_GetMaximumTextureSize)(void);
    int(BX_CALL* BX_Graphics_GetNumBitmaps)(void);
    int(BX_CALL* BX_Graphics_GetBitmapFilter)(void);
    bool(BX_CALL* BX_Graphics_GetRenderStateb)(int state);
    float(BX_CALL* BX_Graphics_GetRenderStatef)(int state);
    int(BX_CALL* BX_Graphics_GetRenderStatei)(int state);
    ShaderRecord*(BX_CALL* BX_Graphics_GetShader)(const char* name);
    void*(BX_CALL* BX_Graphics_GetShaderConstant)(ShaderRecord* shader, int index);
    int(BX_CALL* BX_Graphics_GetShaderConstantIndex)(ShaderRecord* shader, const char* name);
    void*(BX_CALL* BX_Graphics_GetShaderPixelConstant)(ShaderRecord* shader, int index);
    int(BX_CALL* BX_Graphics_GetShaderPixelConstantIndex)(ShaderRecord* shader, const char* name);
    const char*(BX_CALL* BX_Graphics_GetShaderTags)(ShaderRecord* shader);
    const char*(BX_CALL* BX_Graphics_GetShaderUserValue)(ShaderRecord* shader, const char* name);
    void*(BX_CALL* BX_Graphics_GetShaderVertexConstant)(ShaderRecord* shader, int index);
    int(BX_CALL* BX_Graphics_GetShaderVertexConstantIndex)(ShaderRecord* shader, const char* name);
    int(BX_CALL* BX_Graphics_GetTextAlignment)(void);
    float(BX_CALL* BX_Graphics_GetTextHeight)(FontRecord* font, const char* format, ...);
    void(BX_CALL* BX_Graphics_GetTextSize)(FontRecord* font, float* width, float* height, const char* format, ...);
    int(BX_CALL* BX_Graphics_GetTextureIndex)(ShaderRecord* shader, const char* name);
    float(BX_CALL* BX_Graphics_GetTextWidth)(FontRecord* font, const char* format, ...);
    void(BX_CALL* BX_Graphics_GetRenderTargetSize)(int* width, int* height);
    const float*(BX_CALL* BX_Graphics_GetViewPosition)(void);  // x, y, z
    void(BX_CALL* BX_Graphics_IncreaseBitmapReferenceCount)(BitmapRecord* bitmap, const uint32_t* amount);
    bool(BX_CALL* BX_Graphics_CallRendererHookA)(void);
    bool(BX_CALL* BX_Graphics_IsShaderValid)(ShaderRecord* shader);
    bool(BX_CALL* BX_Graphics_IsTextureFormatSupported)(const BitmapCreateParameters* parameters);
    BitmapRecord*(BX_CALL* BX_Graphics_LoadBitmap)(const char* name, int mode);
    FontRecord*(BX_CALL* BX_Graphics_LoadFont)(const char* name);
    bool(BX_CALL* BX_Graphics_LockIndexBuffer)(IndexBufferRecord* buffer);
    bool(BX_CALL* BX_Graphics_LockVertexBuffer)(VertexBufferRecord* buffer);
    float*(BX_CALL* BX_Graphics_PeekProjectionTransform)(float* out);  // 16 floats
    BitmapRecord*(BX_CALL* BX_Graphics_PeekRenderTarget)(void);
    float*(BX_CALL* BX_Graphics_PeekViewTransform)(float* out);
    float*(BX_CALL* BX_Graphics_PeekWorldTransform)(float* out);
    void(BX_CALL* BX_Graphics_PopProjectionTransform)(void);
    void(BX_CALL* BX_Graphics_PopRenderTarget)(void);
    void(BX_CALL* BX_Graphics_PopScissorRectangle)(void);
    void(BX_CALL* BX_Graphics_PopViewTransform)(void);
    void(BX_CALL* BX_Graphics_PopWorldTransform)(void);
    void(BX_CALL* BX_Graphics_PushProjectionTransform)(const float* matrix);  // null: the default projection
    void(BX_CALL* BX_Graphics_PushRenderTarget)(BitmapRecord* color);
    void(BX_CALL* BX_Graphics_PushRenderTargets)(const RenderTargetSet* targets);
    void(BX_CALL* BX_Graphics_PushRenderTargetWithDepth)(BitmapRecord* color, BitmapRecord* depth);
    void(BX_CALL* BX_Graphics_PushScissorRectangle)(int x, int y, int width, int height);
    void(BX_CALL* BX_Graphics_PushViewTransform)(const float* matrix);   // null: identity
    void(BX_CALL* BX_Graphics_PushWorldTransform)(const float* matrix);  // null: identity
    void(BX_CALL* BX_Graphics_RefreshBitmap)(BitmapRecord* bitmap);
    bool(BX_CALL* BX_Graphics_RefreshFont)(FontRecord* font);
    void(BX_CALL* BX_Graphics_ReleaseBitmap)(BitmapRecord* bitmap);
    void(BX_CALL* BX_Graphics_ReleaseFont)(FontRecord* font);
    bool(BX_CALL* BX_Graphics_ReloadShader)(ShaderRecord* shader);
    void(BX_CALL* BX_Graphics_RemoveBitmapHandle)(BitmapRecord* bitmap);
    void(BX_CALL* BX_Graphics_ResizeBitmap)(BitmapRecord* bitmap, int width, int height);
    bool(BX_CALL* BX_Graphics_SaveBitmap)(BitmapRecord* bitmap, const char* path, int quality);
    bool(BX_CALL* BX_Graphics_SaveFont)(FontRecord* font, const char* path);
    void(BX_CALL* BX_Graphics_CallRendererHookL)(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    void(BX_CALL* BX_Graphics_SetAlpha)(const float* alpha);
    void(BX_CALL* BX_Graphics_SetBitmapCacheMode)(BitmapRecord* bitmap, int mode);
    void(BX_CALL* BX_Graphics_SetBitmapFrame)(BitmapRecord* bitmap, int frame);
    void(BX_CALL* BX_Graphics_SetBlendMode)(int mode);
    void(BX_CALL* BX_Graphics_SetColor)(const float* r, const float* g, const float* b);
    void(BX_CALL* BX_Graphics_SetColorWithAlpha)(const float* rgba);  // 4 floats
    void(BX_CALL* BX_Graphics_SetDepth)(const float* depth);
    void(BX_CALL* BX_Graphics_SetProjectionParameters)(float p0, float p1, float p2);
    void(BX_CALL* BX_Graphics_SetTextShader)(ShaderRecord* shader);
    void(BX_CALL* BX_Graphics_CallRendererHookB)(float value);
    void(BX_CALL* BX_Graphics_SetBitmapFilter)(int filter);
    void(BX_CALL* BX_Graphics_SetVsync)(int interval);
    bool(BX_CALL* BX_Graphics_CallRendererHookM)(int32_t value);
    void(BX_CALL* BX_Graphics_SetRenderStateb)(int state, bool value);
    void(BX_CALL* BX_Graphics_SetRenderStatef)(int state, float value);
    void(BX_CALL* BX_Graphics_SetRenderStatei)(int state, int value);
    void(BX_CALL* BX_Graphics_SetRenderTargetRectangle)(BitmapRecord* bitmap, int x, int y, int width, int height);
    bool(BX_CALL* BX_Graphics_SetScissorRectangle)(int x, int y, int width, int height);
    void(BX_CALL* BX_Graphics_SetShader)(ShaderRecord* shader);
    void(BX_CALL* BX_Graphics_SetShaderConstant)(ShaderRecord* shader, int index, int ignored, const void* value);
    void(BX_CALL* BX_Graphics_SetShaderPixelConstant)(ShaderRecord* shader, int index, int ignored, const void* value);
    void(BX_CALL* BX_Graphics_SetShaderVertexConstant)(ShaderRecord* shader, int index, int ignored, const void* value);
    void(BX_CALL* BX_Graphics_SetTextureAddressMode)(int unit, int u, int v, int w);
    void(BX_CALL* BX_Graphics_SetTextureFilter)(int unit, int magnification, int minification, int mip);
    void(BX_CALL* BX_Graphics_SetTextAlignment)(int flags);
    void(BX_CALL* BX_Graphics_SetTextCharacterSpacing)(float spacing);
    FontGlyph*(BX_CALL* BX_Graphics_GetFontGlyph)(FontRecord* font, unsigned int code_point);
    void(BX_CALL* BX_Graphics_SetTextWrapWidth)(float width);
    void(BX_CALL* BX_Graphics_SetTextTransform)(float scale_x, float scale_y, float angle);
    void(BX_CALL* BX_Graphics_SetTextLineSpacing)(float spacing);
    bool(BX_CALL* BX_Graphics_FontHasGlyphs)(FontRecord* font, const char* text);
    void(BX_CALL* BX_Graphics_SetTexture)(int unit, BitmapRecord* bitmap);
    bool(BX_CALL* BX_Graphics_ShaderHasTag)(ShaderRecord* shader, const char* tag);
    void(BX_CALL* BX_Graphics_CallRendererHookN)(int32_t value);
    void(BX_CALL* BX_Graphics_UnlockIndexBuffer)(IndexBufferRecord* buffer);
    void(BX_CALL* BX_Graphics_UnlockVertexBuffer)(VertexBufferRecord* buffer);
};

// The draw sub-table: one quad of a richer vertex format (1, 15, 47 or 111; four vertices of
// that format's stride), drawn at once with the bound shader and textures. Main thread only.
struct BX_DrawInterface {
    void(BX_CALL* BX_Draw_DrawQuad)(int vertex_format, const void* vertices);
};

// ---------------------------------------------------------------------------------------
// The API root table: 30 functions, then the 13 sub-tables (one slot reserved). Every
// function may be called from any thread unless its area says otherwise.

struct BX_Interface {
    // Log lines at INFO (developer mode with the minimum level INFO only) and at a level
    // (0 INFO, 1 WARNING, 2 ERROR, 3 SYSTEM; nothing below the minimum level). Both answer
    // the formatted length (cut to 4095), 0 when nothing was written, -1 on a format error.
    int(BX_CALL* BX_PrintDebug)(const char* format, ...);
    int(BX_CALL* BX_Print)(int level, const char* format, ...);
    // An error report for the developer: shown in developer mode (after the program's init
    // each text once per run), otherwise only logged. Answers the dialog's answer, 0 for a
    // start-up dialog or nothing written, 1 for a text shown before, 4 when only logged or
    // queued for the main thread.
    int(BX_CALL* BX_Popup)(int level, const char* format, ...);
    void(BX_CALL* BX_AddConsoleCommand)(const char* text, const char* description);
    uint32_t(BX_CALL* BX_GetMilliseconds)(void);  // since start-up; wraps after 49.7 days
    int64_t(BX_CALL* BX_GetNanoseconds)(void);    // since start-up
    int64_t(BX_CALL* BX_GetTime)(void);           // seconds since 1970
    // Writes year, month, day, hour, minute and second of that moment's local time; answers out.
    BX_DateTime*(BX_CALL* BX_ConvertTimeToDateTime)(BX_DateTime* out, uint32_t seconds);
    BX_DateTime(BX_CALL* BX_GetDateTime)(void);
    void(BX_CALL* BX_SetMouseCursor)(const char* name);
    // Ends the run after the current frame; sets video.exit_requested in the program record.
    void(BX_CALL* BX_SignalShutdown)(void);
    bool(BX_CALL* BX_IsShutdownSignalled)(void);
    bool(BX_CALL* BX_HasFeature)(const char* name);
    const char*(BX_CALL* BX_GetProductValue)(const char* key);  // null when not configured
    bool(BX_CALL* BX_ReinitializeWithParameters)(BX_VideoParameters parameters);
    const char*(BX_CALL* BX_CallFunction)(const char* command, const char* argument);
    void(BX_CALL* BX_FreeStringList)(BX_StringList* list);
    // HTTP requests (method 1 POST, 2 GET, 3 HEAD, 4 PUT, 5 DELETE). The answer is the HTTP
    // status or a negative error. Response buffers are created for non-null out pointers and
    // released with BX_FreeDataBuffer; a non-zero *cancel stops the request.
    int(BX_CALL* BX_HttpRequest)(int method, const char* url, const char* content_type, const void* body,
                                 int body_length, BX_DataBuffer** response, const int* cancel);
    int(BX_CALL* BX_HttpRequestWithHeaders)(int method, const char* url, const char* headers, int headers_length,
                                            const void* body, int body_length, BX_DataBuffer** response_headers,
                                            BX_DataBuffer** response_body, const int* cancel);
    BX_DataBuffer*(BX_CALL* BX_CreateDataBuffer)(int size);
    void(BX_CALL* BX_FreeDataBuffer)(BX_DataBuffer* buffer);
    // Memory that the host frees (event payloads) must come from here.
    void*(BX_CALL* BX_AllocateMemory)(int size);
    void(BX_CALL* BX_FreeMemory)(void* memory);
    // Queues a copy; it reaches the program in the next frame.
    void(BX_CALL* BX_PostEvent)(const BX_Event* event);
    void(BX_CALL* BX_InitEvent)(BX_Event* event, int type);
    int(BX_CALL* BX_GetInputState)(int code);
    void(BX_CALL* BX_SetInputState)(int code, int state);
    float(BX_CALL* BX_GetInputAnalogValue)(int code);
    void(BX_CALL* BX_SetInputAnalogValue)(int code, float value);
    bool(BX_CALL* BX_IsDeveloperMode)(void);

    BX_AchievementsInterface* achievements;
    BX_AudioInterface* audio;
    BX_CloudInterface* cloud;
    BX_DrawInterface* draw;
    BX_FileSystemInterface* filesystem;
    BX_GraphicsInterface* graphics;
    void* reserved;
    BX_LeaderboardsInterface* leaderboards;
    BX_NotificationsInterface* notifications;
    BX_SocialInterface* social;
    BX_StatisticsInterface* statistics;
    BX_ThreadingInterface* threading;
    BX_UGCInterface* ugc;
};

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // BRAXO_BRAXO_H
