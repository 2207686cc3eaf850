/*
 * Finds the system folders, turns them into scheme roots and owns the storage objects that serve
 * them. Base paths keep what was found, while roots start as copies and are later moved into the
 * program's own user folder. Whether a base path is empty decides later if its scheme is placed
 * below that folder, so the base paths must be filled before the user folders are set up. The
 * storage objects must exist by then too, since directories are created through them.
 */
#include "filesystem/file_system_setup.h"

#include <cstring>

#include "base/report.h"
#include "filesystem/http_system.h"
#include "filesystem/posix_system.h"
#include "filesystem/save_data.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"
#include "filesystem/virtual_paths.h"
#include "platform/files.h"
#include "platform/shell_folders.h"

namespace {

constexpr int kDeveloperFolderLength = 31;  // a 32-byte field
constexpr int kTitleFolderLength = 34;      // a 35-byte field

// The objects BXI_CreateFileSystems made, which BXI_DestroyFileSystems deletes.
struct CreatedSystems {
    // Ownership is kept here because this one object fills seven slots of the system table;
    // deleting through the table would free it seven times.
    BXFileSystem::System* folders = nullptr;
    BXFileSystem::System* http = nullptr;
    BXFileSystem::System* save = nullptr;
} g_created;

bool IsEmpty(const BXString& text) { return !text.text || !text.text[0]; }

bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The cut is made in the copy, so the caller's text is untouched. Null becomes an empty text.
BXString Truncated(const char* text, int length) {
    BXString copy(text ? text : "");
    if (BXI_GetStringLength(copy.text) > length) copy.text[length] = '\0';
    return copy;
}

}  // namespace

void BXI_GetShellFolderPath(BXString& out, int csidl) {
    if (!BXI_NativeGetShellFolder(csidl, out)) {
        // The output is emptied on failure, so callers can test for an empty path and never see an
        // older value.
        out.Set("");
        return;
    }
    BXI_NormalizePath(out.text);
}

void BXI_FindProjectFolder(BXString& out, const char* res_folder) {
    // The "/.." stays in the resulting path as text; it is not resolved here.
    BXString parent = BXString::FromFormat("%s/..", res_folder);
    BXString header = parent + "/src/include/braxo.h";
    out = BXI_NativeIsFile(header.text) ? parent : BXString(res_folder);
}

bool BXI_InitializeBasePaths() {
    BXFileSystemState& state = BXI_FileSystemState();
    BXI_GetShellFolderPath(state.base_paths[SCHEME_DOCS], BX_SHELL_FOLDER_DOCUMENTS);

    BXString executable;
    BXI_NativeGetExecutablePath(executable);
    char* cut = executable.text ? std::strrchr(executable.text, '\\') : nullptr;
    // The native test build names its executable with '/'.
    if (!cut && executable.text) cut = std::strrchr(executable.text, '/');
    // Cutting at the last separator removes the file name and the separator itself:
    // "C:\Games\demo.exe" leaves "C:\Games", so the res path has no trailing slash.
    if (cut) *cut = '\0';
    BXI_NormalizePath(executable.text);
    state.base_paths[SCHEME_RES].Set(executable.text ? executable.text : "");
    // This needs the res path set just above, from which the project folder is derived.
    BXI_FindProjectFolder(state.base_paths[SCHEME_PROJECT], state.base_paths[SCHEME_RES].text);

    BXI_GetShellFolderPath(state.base_paths[SCHEME_USER], BX_SHELL_FOLDER_APPDATA);
    return state.base_paths[SCHEME_USER].text && state.base_paths[SCHEME_USER].text[0];
}

bool BXI_SetUpSchemePaths() {
    BXFileSystemState& state = BXI_FileSystemState();
    // Paths that BXI_InitializeBasePaths does not fill, such as save, stay empty.
    // BXI_SetUpUserFolders takes that as the sign to place them below the user folder.
    for (BXString& base : state.base_paths) base.Set("");
    bool found = BXI_InitializeBasePaths();
    if (!found) BXI_Popup(BX_LOG_ERROR, "File System: failed to initialize one or more critical base paths.");
    if (IsEmpty(state.base_paths[SCHEME_HTTP])) state.base_paths[SCHEME_HTTP].Set("http://");
    // Copying comes after the http default so that http gets its root too. It also happens when
    // the application-data folder is missing, since the other schemes can still work.
    for (int scheme = 0; scheme < BX_SCHEME_COUNT; ++scheme) state.roots[scheme] = state.base_paths[scheme];
    return found;
}

bool BXI_CreateFileSystems() {
    BXFileSystemState& state = BXI_FileSystemState();
    for (auto*& system : state.systems) system = nullptr;
    // The folder system is created first because the http and save systems are given a pointer to
    // it.
    g_created.folders = new BXFileSystem::WindowsPOSIXSystem();
    g_created.http = new BXFileSystem::HTTPSystem(g_created.folders);
    g_created.save = new BXFileSystem::MountSystem(g_created.folders);
    for (int scheme : {SCHEME_CACHE, SCHEME_DOCS, SCHEME_LOGS, SCHEME_PROJECT, SCHEME_RES, SCHEME_USER, SCHEME_UGC})
        state.systems[scheme] = g_created.folders;
    state.systems[SCHEME_HTTP] = g_created.http;
    state.systems[SCHEME_SAVE] = g_created.save;
    state.resources_writable = true;
    return true;
}

void BXI_MakeFolderNames(const char* developer, const char* title, BXString& developer_folder,
                         BXString& title_folder) {
    developer_folder = Truncated(developer, kDeveloperFolderLength);
    // The cast to unsigned keeps bytes above 0x7F, which may be negative as char, from passing as
    // control characters. Every replacement here and below keeps the length, so the limit still
    // holds: "../Acme" becomes ".._Acme" and then "___Acme".
    for (char* c = developer_folder.text; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || std::strchr("<>:\"/\\|?*", *c)) *c = '_';
    // A name that climbs out of the application-data folder stays inside it.
    developer_folder.Replace("..", "__");
    title_folder = Truncated(title, kTitleFolderLength);
    // Each byte outside ASCII letters, digits and '-' is replaced on its own, so "My Game 2!"
    // becomes "My_Game_2_".
    for (char* c = title_folder.text; *c; ++c)
        if (*c != '-' && !IsLetterOrDigit(*c)) *c = '_';
    // The defaults come last to catch null and empty names alike, which would otherwise leave an
    // empty level in the user path.
    if (IsEmpty(developer_folder)) developer_folder.Set("Vexlor");
    if (IsEmpty(title_folder)) title_folder.Set("unknown");
}

void BXI_SetUpUserFolders(const char* developer_folder, const char* title_folder) {
    BXFileSystemState& state = BXI_FileSystemState();
    // The user root is read as the application-data folder, which holds only until it is replaced
    // below. A second call without BXI_SetUpSchemePaths in between would nest the folders inside
    // the first user folder.
    BXString application_data(state.roots[SCHEME_USER]);
    if (IsEmpty(application_data)) {
        for (int scheme : {SCHEME_CACHE, SCHEME_LOGS, SCHEME_USER}) state.roots[scheme].Set("");
        if (IsEmpty(state.base_paths[SCHEME_DOCS])) state.roots[SCHEME_DOCS].Set("");
        if (IsEmpty(state.base_paths[SCHEME_SAVE])) state.roots[SCHEME_SAVE].Set("");
        return;
    }
    BXString user = BXString::FromFormat("%s/%s/%s", application_data.text, developer_folder, title_folder);
    // While the user root is still the application-data folder, so both levels are created.
    if (BXFileSystem::System* system = BXI_GetSchemeSystem(SCHEME_USER)) system->CreateDirectory(SCHEME_USER, user);
    state.roots[SCHEME_USER] = user;
    state.roots[SCHEME_CACHE] = user + "/cache";
    const bool documents_unknown = IsEmpty(state.base_paths[SCHEME_DOCS]);
    if (documents_unknown) state.roots[SCHEME_DOCS] = user + "/documents";
    state.roots[SCHEME_LOGS] = user + "/logs";
    if (IsEmpty(state.base_paths[SCHEME_SAVE])) state.roots[SCHEME_SAVE] = user + "/save";
    if (state.systems[SCHEME_CACHE]) BXI_CreateDirectoryTree("user://cache");
    if (state.systems[SCHEME_LOGS]) BXI_CreateDirectoryTree("user://logs");
    // A known documents folder keeps its own root, so a directory is created only for the
    // substitute below the user folder.
    if (state.systems[SCHEME_DOCS] && documents_unknown) BXI_CreateDirectoryTree("user://documents");
}

void BXI_DestroyFileSystems() {
    // The save and http systems hold a pointer to the folder system, so they are deleted before
    // it.
    delete g_created.save;
    delete g_created.http;
    delete g_created.folders;
    // Resetting the pointers makes a repeated call harmless, as deleting null does nothing.
    g_created = CreatedSystems();
    for (auto*& system : BXI_FileSystemState().systems) system = nullptr;
}
