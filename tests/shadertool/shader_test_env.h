// Test stand-ins for the shader tool chain: an in-memory file system behind the file API
// (settable modification times, open failures, short reads), a report recorder as popup sink,
// and a fixture that installs them for res:// and user://.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "filesystem/file_system.h"
#include "support/report_recorder.h"

namespace shader_test {

class MemoryFileSystem : public BXFileSystem::System {
public:
    struct Entry {
        std::string bytes;
        int32_t modificationTime = 0;
        bool failOpen = false;
        bool shortRead = false;  // reads deliver one byte less than asked at the end
    };

    // Keyed by native path ("mem/res/shaders/a.xml").
    std::map<std::string, Entry> files;
    std::map<std::string, bool> folders;

    bool Close(BXFileSystem::File* file) override;
    bool CreateDirectory(BXScheme scheme, const BXString& path) override;
    bool FileExists(BXScheme scheme, const BXString& path) override;
    bool GetFileInfo(BXScheme scheme, const BXString& path, BX_FileInfo* info) override;
    BXFileSystem::File* Open(BXScheme scheme, const BXString& path, int mode) override;
};

// Native root of a scheme in the memory file system ("mem/res").
std::string NativeRoot(int scheme);
// "res://a/b" -> "mem/res/a/b".
std::string NativePath(const std::string& virtualPath);

class ShaderToolTest : public ::testing::Test {
protected:
    explicit ShaderToolTest(bool developerMode = false) : recorder_(developerMode) {}
    void SetUp() override;
    void TearDown() override;

    // Writes a file at a virtual path (res:// or user://).
    MemoryFileSystem::Entry& Put(const std::string& virtualPath, const std::string& bytes, int32_t time = 0);
    // The bytes at a virtual path; "<missing>" when there is no such file.
    std::string Get(const std::string& virtualPath) const;

    std::unique_ptr<MemoryFileSystem> files_;
    ReportRecorder recorder_;
};

}  // namespace shader_test
