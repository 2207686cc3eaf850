// MountSystem: the storage behind save://. Nothing under save:// can be touched until the
// program mounts it; files opened for writing or appending are held in memory and written to
// the disk together when the storage is unmounted.
//
// Rules:
// - Save data is never lost: opening for writing leaves the real file as it is (reads still see
//   the old content until Unmount), and Unmount writes each buffered file through a temporary
//   file that is renamed over the old one. A failed write keeps the old file and is logged.
// - Buffered files are written back in the order they were opened, so when one file was opened
//   for writing twice the newest content wins.
// - Append mode starts from a copy of the file's old content, positioned at its end.
// - A buffered file stays registered when its handle is closed, and lives until Unmount (or
//   the system's end, which drops it unwritten). The program closes its save files before it
//   unmounts.
// - No lock: mounting, unmounting and opening save files happen on one thread at a time.
#pragma once

#include "base/util/array.h"
#include "base/util/strings.h"
#include "filesystem/file_system.h"
#include "filesystem/memory_file.h"

namespace BXFileSystem {

class MountSystem : public System {
public:
    // folders does all disk work; it is not owned and outlives this system.
    explicit MountSystem(System* folders);
    ~MountSystem() override;
    MountSystem(const MountSystem&) = delete;
    MountSystem& operator=(const MountSystem&) = delete;

    bool Close(File* file) override;
    bool CreateDirectory(BXScheme scheme, const BXString& path) override;
    bool CreateRootDirectory(BXScheme scheme) override;
    bool DeleteDirectory(BXScheme scheme, const BXString& path, bool with_files) override;
    bool DeleteFile(BXScheme scheme, const BXString& path) override;
    bool FileExists(BXScheme scheme, const BXString& path) override;
    void FindFiles(BXScheme scheme, const BXString& virtual_folder, const BXString& native_folder,
                   const BXArray<BXString>& wildcards, bool recursive, BXArray<BXString>& results) override;
    bool GetFileInfo(BXScheme scheme, const BXString& path, BX_FileInfo* info) override;
    // Only mode 0 mounts.
    bool Mount(int mode) override;
    File* Open(BXScheme scheme, const BXString& path, int mode) override;
    void Unmount() override;

    bool IsMounted() const { return mounted_; }

private:
    struct BufferedFile {
        MemoryFile* file = nullptr;  // owned
        BXString native_path;
    };

    void DropBuffers();

    System* folders_;
    BXArray<BufferedFile> buffered_;  // oldest first
    bool mounted_ = false;
};

}  // namespace BXFileSystem
