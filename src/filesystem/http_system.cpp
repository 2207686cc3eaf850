/*
 * Turns the opening of a URL into the opening of a local copy. Open maps the URL to a cache path
 * and answers from there if the file exists; otherwise it downloads the resource, stores it and
 * opens the stored file through cache_. FileExists is built on Open, so a mere check can download
 * too.
 */
#include "filesystem/http_system.h"

#include <cstdlib>

#include "base/report.h"
#include "filesystem/http_client.h"
#include "filesystem/safe_write.h"
#include "filesystem/virtual_paths.h"

namespace BXFileSystem {

namespace {

void ReportNotImplemented(const char* operation, BXScheme scheme) {
    BXI_Popup(BX_LOG_WARNING, "File System: %s() is not implemented for files in '%s://' on %s.", operation,
              BXI_GetSchemeName(scheme), "HTTP");
}

}  // namespace

HTTPSystem::HTTPSystem(System* cache) : cache_(cache) {}

bool HTTPSystem::Close(File* file) { return file && cache_->Close(file); }

bool HTTPSystem::FileExists(BXScheme scheme, const BXString& path) {
    File* file = Open(scheme, path, OPEN_READ);
    if (!file) return false;
    cache_->Close(file);
    return true;
}

void HTTPSystem::FindFiles(BXScheme scheme, const BXString&, const BXString&, const BXArray<BXString>&, bool,
                           BXArray<BXString>&) {
    ReportNotImplemented("FindFiles", scheme);
}

bool HTTPSystem::GetFileInfo(BXScheme scheme, const BXString&, BX_FileInfo*) {
    ReportNotImplemented("GetFileInfo", scheme);
    return false;
}

File* HTTPSystem::Open(BXScheme, const BXString& path, int mode) {
    if (mode != OPEN_READ || !path.text) return nullptr;
    const char* url = path.text;
    BXString cache_path;
    BXI_GetHTTPCachePath(cache_path, url, true);
    if (!cache_path.text || !*cache_path.text) return nullptr;
    // A copy already in the cache is handed out without any request to the server.
    if (cache_->FileExists(SCHEME_CACHE, cache_path)) return cache_->Open(SCHEME_CACHE, cache_path, OPEN_READ);

    BXI_PrintDebug("File System: downloading file '%s'...", url);
    BX_DataBuffer response{};
    int status = BXI_HttpRequest(HTTP_GET, url, "application/octet-stream", "", 0, nullptr, &response, nullptr);
    bool stored = false;
    // Negative BXHttpError results and 0, for an unreadable status, end up here as well as other
    // HTTP statuses.
    if (status != 200) {
        BXI_PrintDebug("File System: failed to download file '%s' (status %i).", url, status);
    } else if (response.size != response.total_size) {
        BXI_PrintDebug("File System: failed to download file '%s' (incomplete, %i/%i bytes).", url, response.size,
                       response.total_size);
    } else {
        BXI_PrintDebug("File System: downloading file '%s' completed (%i bytes).", url, response.size);
        stored = BXI_WriteFileSafely(cache_path.text, response.data, response.size);
        // A failed rename may mean another thread stored its complete copy first.
        if (!stored) stored = cache_->FileExists(SCHEME_CACHE, cache_path);
        if (!stored) BXI_PrintDebug("File System: unable to store file '%s' in the cache.", url);
    }
    // Reached after success and failure alike, as the buffer belongs to this function. It starts
    // zeroed, so freeing it is harmless when no body was stored.
    std::free(response.data);
    return stored ? cache_->Open(SCHEME_CACHE, cache_path, OPEN_READ) : nullptr;
}

}  // namespace BXFileSystem
