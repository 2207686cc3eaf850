// The two interfaces behind the file API: a System serves the paths of one or more schemes,
// a File is one open file of a System.
//
// Rules:
// - Every System operation gets the scheme number and the native path that the path layer
//   built for it (root, '/', the rest); a System never sees a virtual path.
// - A File is made by its System's Open and ends in that System's Close, which deletes it.
//   File destructors never close streams themselves.
// - Sizes and positions are 32-bit. Read and Write with a size of 0 or less do nothing and
//   answer 0.
// - The classes log nothing; the file API reports.
// - No locks: one File is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "braxo/braxo.h"
#include "base/util/array.h"
#include "base/util/strings.h"
#include "filesystem/schemes.h"

namespace BXFileSystem {

// Open modes, from the first character of the API's mode text.
enum OpenMode : int { OPEN_APPEND = 0, OPEN_READ = 1, OPEN_WRITE = 2 };

// File::flags bits.
constexpr int32_t FILE_IN_PAK = 4;

class File {
public:
    int32_t size = 0;  // bytes when opened; 0 for a file opened for writing
    int32_t flags = 0;
    int32_t scheme = 0;  // the System of this scheme closes the file
    bool writable = false;

    virtual ~File();
    virtual void Flush();
    // The operating-system descriptor, or -1; start_offset receives where the file's data
    // begins inside it.
    virtual int GetNativeDescriptor(int* start_offset);
    virtual int Tell() = 0;
    virtual int Read(void* buffer, int size) = 0;
    // origin 0 start, 1 current, 2 end.
    virtual int Seek(int offset, int origin) = 0;
    virtual int Write(const void* data, int size);
};

class System {
public:
    bool mountable = false;  // only the save storage can be mounted

    virtual ~System();
    virtual bool Close(File* file) = 0;
    virtual bool CreateDirectory(BXScheme scheme, const BXString& path);
    virtual bool CreateRootDirectory(BXScheme scheme);
    virtual bool DeleteDirectory(BXScheme scheme, const BXString& path, bool with_files);
    virtual bool DeleteFile(BXScheme scheme, const BXString& path);
    // Opens for reading and closes again.
    virtual bool FileExists(BXScheme scheme, const BXString& path);
    // Appends to results the virtual paths (virtual_folder, which ends with '/' unless empty,
    // followed by the path below the folder) of the files below native_folder (no trailing
    // '/') that match one of the wildcards.
    virtual void FindFiles(BXScheme scheme, const BXString& virtual_folder, const BXString& native_folder,
                           const BXArray<BXString>& wildcards, bool recursive, BXArray<BXString>& results);
    virtual bool GetFileInfo(BXScheme scheme, const BXString& path, BX_FileInfo* info);
    virtual bool Mount(int mode);
    virtual File* Open(BXScheme scheme, const BXString& path, int mode) = 0;
    virtual void Unmount();
};

}  // namespace BXFileSystem

// Appends listed paths to a result list once each, in the order first seen; the texts already
// in the list count as seen. A set beside the list keeps a listing of n names near O(n), where
// a search of the list for each name would cost O(n^2) on large archives.
class BXUniquePaths {
public:
    explicit BXUniquePaths(BXArray<BXString>& results);
    // Appends prefix + name (the name alone for an empty prefix) unless an equal text is listed.
    void Add(const char* prefix, const char* name);

private:
    BXArray<BXString>& results_;
    std::unordered_set<std::string> seen_;
};
