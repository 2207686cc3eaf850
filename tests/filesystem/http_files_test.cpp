// http:// files against the scripted servers: one download per URL into the cache folder, and
// no cache file after any failure, so the next open downloads again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "filesystem/file_api.h"
#include "filesystem/http_client.h"
#include "filesystem/http_system.h"
#include "filesystem/virtual_paths.h"
#include "support/fs_test_env.h"
#include "support/http_test_env.h"

namespace {

using BXFileSystem::File;
using BXFileSystem::HTTPSystem;
using http_test::Url;

// Tests call http_ directly or go through the file API, which finds it under SCHEME_HTTP. An open
// downloads into the cache folder and gives back a file of the cache scheme, which folder_system_
// then reads and closes.
class HttpFiles : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        // The base fixture goes first because HTTPSystem is built on its folder_system_.
        fs_test::FileSystemTest::SetUp();
        // When this fails, http_ is still null. gtest calls TearDown all the same, where deleting
        // a null pointer does nothing.
        if (!http_test::Port(0)) GTEST_FAIL() << http_test::kMissingServer;
        http_ = new HTTPSystem(folder_system_);
        BXI_FileSystemState().systems[SCHEME_HTTP] = http_;
    }
    void TearDown() override {
        // The table entry is cleared before the object is deleted, so the global state never
        // points to a freed system. The base class comes last because http_ was built on its
        // folder_system_.
        BXI_FileSystemState().systems[SCHEME_HTTP] = nullptr;
        delete http_;
        fs_test::FileSystemTest::TearDown();
    }

    // Puts a file where the scripted server finds it: the name "x.png" is then reachable as
    // /files/x.png.
    static void Serve(const std::string& name, const std::string& bytes) {
        fs_test::WriteNativeFile(http_test::ServedFolder() + "/" + name, bytes);
    }
    // The whole file, or "<null>" when the open fails.
    std::string Download(const std::string& url) {
        // Calling the system directly allows URLs with a port, which the scripted server needs.
        File* file = http_->Open(SCHEME_HTTP, BXString(url.c_str()), BXFileSystem::OPEN_READ);
        if (!file) return "<null>";
        // The scheme shows that the caller reads the stored copy and not the network.
        EXPECT_EQ(SCHEME_CACHE, file->scheme);
        std::string bytes(size_t(file->size), '\0');
        EXPECT_EQ(file->size, file->Read(&bytes[0], file->size));
        // The open went through http_, but the file belongs to the cache folder, so the folder
        // system closes it.
        folder_system_->Close(file);
        return bytes;
    }
    // Asks the server how often it was asked for a path. The question does not raise that count
    // itself: the failure test reads it before and after two opens and expects a difference of
    // exactly 2.
    static std::string Requests(const std::string& path) {
        http_test::Response r;
        BXI_HttpRequest(HTTP_GET, Url("/count" + path).c_str(), nullptr, nullptr, 0, nullptr, &r.body, nullptr);
        return r.BodyText();
    }
    static std::string CacheFile(const std::string& url) {
        BXString path;
        BXI_GetHTTPCachePath(path, url.c_str(), true);
        return path.text;
    }
    // Counts whatever lies in the cache folder, under any name, so a partly written file is
    // noticed as well. With the error code, a folder that does not exist gives 0 where the
    // iterator would otherwise throw.
    int CacheEntries() const {
        std::error_code missing;
        int n = 0;
        for (std::filesystem::directory_iterator it(Root(SCHEME_CACHE), missing), end; !missing && it != end; ++it) ++n;
        return n;
    }

    http_test::HostHooks hooks_;
    // Owned by the fixture: made in SetUp, deleted in TearDown.
    HTTPSystem* http_ = nullptr;
};

TEST_F(HttpFiles, DownloadsOnceThenReadsTheCache) {
    std::string bytes(3000, '\0');
    // As 7 is odd, the products run through all 256 byte values. The first byte is already a zero,
    // so code that treated the content as text would lose everything.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    Serve("x.png", bytes);
    const std::string url = Url("/files/x.png");
    EXPECT_EQ(bytes, Download(url));
    EXPECT_EQ(bytes, Download(url));
    // Two opens but one request: the second open was served from the cache.
    EXPECT_EQ("1", Requests("/files/x.png"));
    EXPECT_EQ(Root(SCHEME_CACHE) + "/http___127.0.0.1_" + std::to_string(http_test::Port()) + "_files_x.png",
              CacheFile(url));
    EXPECT_EQ(bytes, fs_test::ReadNativeFile(CacheFile(url)));
    // The stored file is the only entry, so no temporary file stays behind.
    EXPECT_EQ(1, CacheEntries());
    EXPECT_EQ(1, recorder_.Count(ReportRecorder::kDebug, "File System: downloading file '" + url + "'..."));
    EXPECT_EQ(1, recorder_.Count(ReportRecorder::kDebug,
                                 "File System: downloading file '" + url + "' completed (3000 bytes)."));
}

TEST_F(HttpFiles, FailuresLeaveNoCacheFileAndTheNextOpenDownloadsAgain) {
    Serve("w.png", "stored later");
    struct Case {
        std::string path;
        bool cache_folder_missing;
        // In these lines -8 appears where the client reports HTTP_ERROR_LENGTH, and -9 where it
        // reports HTTP_ERROR_CLOSED. A reset in the body can give either, depending on the
        // platform, so its fragment stops after the minus sign.
        std::string message;  // a fragment of the debug line
        std::string second;   // what the second open gives, with the cache folder back
    } cases[] = {
        {"/files/missing.png", false, "(status 404).", "<null>"},
        {"/short-body", false, "(status -8).", "<null>"},
        {"/reset-in-body", false, "(status -", "<null>"},
        // Ambiguous lengths never make a short body pass for a whole one.
        {"/two-lengths", false, "(status -9).", "<null>"},
        {"/spaced-length", false, "(status -9).", "<null>"},
        {"/nul-header", false, "(status -9).", "<null>"},
        {"/files/w.png", true, "unable to store file", "stored later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        recorder_.Clear();
        const std::string url = Url(c.path);
        // Only the difference to this number is checked, so earlier requests for the same path do
        // no harm.
        const int before = std::stoi(Requests(c.path));
        // Without its folder the download itself succeeds and only storing the file fails, which
        // must also make the open fail.
        if (c.cache_folder_missing) fs_test::RemoveTree(Root(SCHEME_CACHE));
        EXPECT_EQ("<null>", Download(url));
        EXPECT_EQ(1, recorder_.Count(ReportRecorder::kDebug, c.message));
        // The sum demands exactly one of the two messages, without fixing in the table which one
        // belongs to the case.
        EXPECT_EQ(1, recorder_.Count(ReportRecorder::kDebug, "File System: failed to download file '" + url + "'") +
                         recorder_.Count(ReportRecorder::kDebug, "File System: unable to store file '" + url + "'"));
        fs_test::MakeNativeFolders(Root(SCHEME_CACHE));
        // Checked before the second open, because w.png is rightly stored by then.
        EXPECT_EQ(0, CacheEntries());
        EXPECT_EQ(c.second, Download(url));
        // Both opens must have reached the server. A count of only before + 1 would mean that the
        // second open was answered from something the failed one left behind.
        EXPECT_EQ(before + 2, std::stoi(Requests(c.path)));
    }
}

TEST_F(HttpFiles, OnlyReadingIsOffered) {
    Serve("e.txt", "exists");
    const BXString url = Url("/files/e.txt").c_str();
    EXPECT_EQ(nullptr, http_->Open(SCHEME_HTTP, url, BXFileSystem::OPEN_WRITE));
    EXPECT_EQ(nullptr, http_->Open(SCHEME_HTTP, url, BXFileSystem::OPEN_APPEND));
    // The refused opens never asked the server. The count is read before FileExists, so a request
    // made by that call cannot blur it.
    EXPECT_EQ("0", Requests("/files/e.txt"));
    EXPECT_TRUE(http_->FileExists(SCHEME_HTTP, url));
    EXPECT_FALSE(http_->FileExists(SCHEME_HTTP, BXString(Url("/files/none.txt").c_str())));

    BXArray<BXString> wildcards;
    BXArray<BXString> found;
    // Listing is not offered over HTTP: the call reports this in a popup and leaves the result
    // array empty.
    http_->FindFiles(SCHEME_HTTP, BXString("http://"), url, wildcards, true, found);
    BX_FileInfo info{};
    EXPECT_FALSE(http_->GetFileInfo(SCHEME_HTTP, url, &info));
    EXPECT_EQ(0, found.Count());
    EXPECT_EQ(1, recorder_.Count(ReportRecorder::kPopup,
                                 "File System: FindFiles() is not implemented for files in 'http://' on HTTP."));
    EXPECT_EQ(1, recorder_.Count(ReportRecorder::kPopup,
                                 "File System: GetFileInfo() is not implemented for files in 'http://' on HTTP."));
}

// http:// paths of the file API carry no port: this needs the server on port 80.
TEST_F(HttpFiles, ThroughTheFileApi) {
    // A port below 1024 often needs special rights, so a missing port 80 skips this test, while
    // the missing scripted server in SetUp is a failure.
    if (!http_test::HasPort80()) GTEST_SKIP() << "port 80 of 127.0.0.1 could not be bound for the scripted server";
    Serve("api.txt", "through the api");
    EXPECT_EQ("through the api", ReadThroughApi("http://127.0.0.1/files/api.txt"));
    EXPECT_EQ("through the api", ReadThroughApi("http://127.0.0.1/files/api.txt"));
    // Without a port in the URL the cache name has no port part either.
    EXPECT_EQ("through the api", fs_test::ReadNativeFile(Root(SCHEME_CACHE) + "/http___127.0.0.1_files_api.txt"));
    // Opening for writing fails through the API as well, although a cached copy exists by now.
    EXPECT_EQ("<missing>", ReadThroughApi("http://127.0.0.1/files/api.txt", "w"));
}

}  // namespace
