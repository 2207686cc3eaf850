// HTTPSystem: the storage behind http://. Opening an http:// path (whose native path is the URL
// itself) downloads the resource once into the cache folder and hands out the local copy, a
// file of the cache scheme that the cache's own system reads and closes.
//
// Rules:
// - Read mode only; listings and file information are not offered.
// - Only a complete download (status 200, the whole body) reaches the cache, through a
//   temporary file renamed to the cache name; after any failure no cache file is left, so the
//   next open downloads again.
// - The cache folder is the record of what was downloaded; nothing here empties it.
// - No lock: a download blocks the calling thread. Two threads opening one new URL may both
//   download it; the first complete copy stays.
#pragma once

#include "filesystem/file_system.h"

namespace BXFileSystem {

class HTTPSystem : public System {
public:
    // cache serves the cache scheme; it is not owned and outlives this system.
    explicit HTTPSystem(System* cache);
    HTTPSystem(const HTTPSystem&) = delete;
    HTTPSystem& operator=(const HTTPSystem&) = delete;

    // Files handed out belong to the cache scheme and are closed by its system; this passes
    // a stray one on to it.
    bool Close(File* file) override;
    // Opens for reading (downloading when needed) and closes again.
    bool FileExists(BXScheme scheme, const BXString& path) override;
    void FindFiles(BXScheme scheme, const BXString& virtual_folder, const BXString& native_folder,
                   const BXArray<BXString>& wildcards, bool recursive, BXArray<BXString>& results) override;
    bool GetFileInfo(BXScheme scheme, const BXString& path, BX_FileInfo* info) override;
    File* Open(BXScheme scheme, const BXString& path, int mode) override;

private:
    System* cache_;
};

}  // namespace BXFileSystem
