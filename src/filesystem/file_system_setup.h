// Start-up and shutdown of the file systems: the folders behind the schemes, the storage
// objects, and the per-program user folders. Pre-initialisation and shutdown call these in the
// order their comments give.
//
// Rules:
// - Base paths are what the system told us (documents, the executable's folder, application
//   data); roots are what the schemes use. Both use '/' separators and have no trailing '/'.
// - One folder system serves cache, docs, logs, project, res, user and ugc; http:// and save://
//   wrap it. They live from BXI_CreateFileSystems to BXI_DestroyFileSystems.
// - Every user folder lies below the application-data folder; without that folder the schemes
//   under it get no root (and so no storage) rather than a folder at the top of the disk.
#pragma once

#include "base/util/strings.h"

// The current path of a shell folder (created when missing), normalised; empty on failure.
void BXI_GetShellFolderPath(BXString& out, int csidl);
// Fills the base paths: documents, res (the executable's folder), project (the development
// tree above it, or res) and application data. True when the application-data folder was found.
bool BXI_InitializeBasePaths();
// The project folder for a res folder: res + "/.." when res + "/../src/include/braxo.h" is a
// file, else res.
void BXI_FindProjectFolder(BXString& out, const char* res_folder);

// Pre-initialisation, first: empties and fills the base paths (reporting a missing application-
// data folder), gives http its root and copies the base paths into the roots.
bool BXI_SetUpSchemePaths();
// Pre-initialisation, next: creates the storage objects, fills the system table and makes
// res:// writable. Always true.
bool BXI_CreateFileSystems();
// The folder names of the developer and the program title, as the user folder uses them: at
// most 31 and 34 characters; title characters other than '-', digits and letters become '_';
// characters no folder name may hold, and "..", become '_' in the developer name; empty names
// become "Vexlor" and "unknown".
void BXI_MakeFolderNames(const char* developer, const char* title, BXString& developer_folder,
                         BXString& title_folder);
// Pre-initialisation, once the configuration named developer and title: creates the user
// folder "<application data>/<developer>/<title>", makes it the user root, and places cache,
// logs, save and (when the documents folder is unknown) docs below it, creating cache, logs
// and documents.
void BXI_SetUpUserFolders(const char* developer_folder, const char* title_folder);
// Shutdown: deletes the save, http and folder systems in this order and clears the table.
void BXI_DestroyFileSystems();
