// PAK archives: each top-level folder of a scheme root may be packed into one archive beside
// it, so '<root>/gfx/ui/a.png' is read from the entry 'ui/a.png' of '<root>/gfx.pak'. The
// folder systems derive from PAKSystem and ask it before the plain disk.
//
// Format (little-endian): "PAK\0V11\0", u32 directory offset, u32 archive size (the file's
// size); at the directory offset an int32 entry count, then per entry a NUL-terminated name of
// at most 511 characters and four u32: data offset, data size and two unused values.
//
// Rules:
// - Nothing read from an archive is trusted: every entry lies wholly inside the archive (an
//   archive with one outside is rejected and its folder falls back to the loose files), entry
//   names that climb out of the folder ("..", a leading '/', '\' or ':') are skipped, and a
//   file inside an archive never reads or seeks past its entry.
// - Entry names are compared lower-cased; archive paths exactly.
// - Archives are registered on first use and stay until the system is destroyed; one that
//   fails to read is tried again at the next lookup, but its problem is reported once per
//   state of the file (size, modification time, the bytes read and the problem), not at
//   every lookup.
//   The mutex "PAKSystemOpenPAK" guards the archive map and the reported problems, for lookups
//   as well as registration; directories are read outside it.
// - Each file opened inside an archive has its own handle on the archive file.
// - Listings give entries in the archive's order, matched case-sensitively. The packed folder
//   itself ('<root>/gfx') lists its archive too; .pak and .obb entries, which are never served
//   from an archive, are not listed. Scheme-less listings name an entry by the folder asked for
//   and the path below it, so the name resolves through the same search path again.
#pragma once

#include <cstdint>
#include <string>

#include "base/threading/mutex.h"
#include "base/util/array.h"
#include "base/util/string_map.h"
#include "filesystem/file_system.h"

namespace BXFileSystem {

struct PAKEntry {
    BXString name;  // as stored
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t unused[2] = {};
};

struct PAKArchive {
    BXString path;            // native path of the archive
    File* archive = nullptr;  // the handle the directory was read through; open until shutdown
    BXArray<PAKEntry> entries;        // in the order of the file
    BXStringMap<int32_t> directory;   // lower-cased name -> index into entries
    uint32_t directory_offset = 0;
    uint32_t archive_size = 0;
};

class PAKFile : public File {
public:
    File* archive = nullptr;  // own handle on the archive file
    int32_t start = 0;        // entry data offset inside the archive
    // The position inside the entry. Only this file moves its archive handle, so it is known
    // without asking the handle (which would cost a system call on every read).
    int32_t position = 0;

    int GetNativeDescriptor(int* start_offset) override;
    int Tell() override;
    int Read(void* buffer, int count) override;
    int Seek(int offset, int origin) override;
};

class PAKSystem : public System {
public:
    PAKSystem();
    ~PAKSystem() override;

    bool Close(File* file) override;
    bool FileExists(BXScheme scheme, const BXString& path) override;
    void FindFiles(BXScheme scheme, const BXString& virtual_folder, const BXString& native_folder,
                   const BXArray<BXString>& wildcards, bool recursive, BXArray<BXString>& results) override;
    File* Open(BXScheme scheme, const BXString& path, int mode) override;
    // The archive that holds a path: "<root>/<first folder>.pak"; the null string for a path
    // with no folder below the root.
    virtual void GetPAKName(BXString& out, BXScheme scheme, const BXString& path);

    PAKArchive* GetArchive(BXScheme scheme, const char* archive_path);
    PAKArchive* FindArchive(const char* archive_path);
    PAKEntry* FindEntry(PAKArchive* archive, const char* path);
    // The lower-cased path below the archive's folder.
    void GetEntryName(BXString& out, const char* archive_path, const char* path);
    // Reads the directory of an open archive file and registers it (or the record another
    // thread registered first, closing this one). Null when the archive is rejected (and
    // reported when there is something to say); the caller still owns the file then.
    PAKArchive* ReadPAK(File* file, const char* archive_path);

protected:
    // Closes every registered archive through Close and forgets them. The concrete system's
    // destructor calls it while its own Close is still in place.
    void CloseArchives();

private:
    // A rejected archive as last reported.
    struct Rejection {
        int32_t size = 0;
        int32_t modification_time = 0;
        uint64_t fingerprint = 0;  // of the bytes the rejected read looked at
        std::string problem;
    };

    // ReadPAK without the report: problem receives what a rejection has to say (empty when
    // there is nothing to say), fingerprint a hash of the bytes read.
    PAKArchive* ReadDirectory(File* file, const char* archive_path, std::string& problem, uint64_t& fingerprint);

    BXMutex* mutex_ = nullptr;
    BXStringMap<PAKArchive*> archives_;
    BXStringMap<Rejection> rejections_;  // archive path -> its last reported rejection
};

}  // namespace BXFileSystem

// True for paths the archives never serve (the archives themselves and .obb files).
bool BXI_IsArchiveFilePath(const char* path);
