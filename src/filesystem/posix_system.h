// The folder systems: files on the local disk through C stdio and stat, after the PAK layer.
// WindowsPOSIXSystem adds the folder operations and listings of the operating system (through
// the platform seam); it is the one System that serves cache, docs, logs, project, res, user
// and ugc.
//
// Rules:
// - logs://, save:// and user:// are never looked up in archives.
// - A file is opened with "ab", "rb" or "wb"; its size is the file's size when opened for
//   reading or appending, 0 for writing. Files of 2 GiB or more are not opened: sizes and
//   positions of the file API are 32-bit.
// - Recursive listings go depth first (the files of sub-folders before those of their parent)
//   and stop 64 levels down, so a folder link to a parent cannot recurse forever.
#pragma once

#include "filesystem/pak_system.h"

namespace BXFileSystem {

class POSIXSystem : public PAKSystem {
public:
    ~POSIXSystem() override;
    bool Close(File* file) override;
    bool FileExists(BXScheme scheme, const BXString& path) override;
    void FindFiles(BXScheme scheme, const BXString& virtual_folder, const BXString& native_folder,
                   const BXArray<BXString>& wildcards, bool recursive, BXArray<BXString>& results) override;
    bool GetFileInfo(BXScheme scheme, const BXString& path, BX_FileInfo* info) override;
    File* Open(BXScheme scheme, const BXString& path, int mode) override;
};

class WindowsPOSIXSystem : public POSIXSystem {
public:
    bool CreateDirectory(BXScheme scheme, const BXString& path) override;
    bool CreateRootDirectory(BXScheme scheme) override;
    bool DeleteDirectory(BXScheme scheme, const BXString& path, bool with_files) override;
    bool DeleteFile(BXScheme scheme, const BXString& path) override;
    bool FileExists(BXScheme scheme, const BXString& path) override;
    void FindFiles(BXScheme scheme, const BXString& virtual_folder, const BXString& native_folder,
                   const BXArray<BXString>& wildcards, bool recursive, BXArray<BXString>& results) override;
};

}  // namespace BXFileSystem
