// A file system for the data-layer tests: res:// and user:// rooted in a fresh temporary
// folder and served by a folder system that counts its opens; the database list is emptied
// and the file-system state put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "data/data_manager.h"
#include "filesystem/posix_system.h"
#include "fixture_files.h"
#include "support/report_recorder.h"

class CountingFolderSystem : public BXFileSystem::WindowsPOSIXSystem {
public:
    BXFileSystem::File* Open(BXScheme scheme, const BXString& path, int mode) override;
    // Opens of native paths ending in name.
    int OpensOf(const std::string& name) const;
    // Each open waits this long first, so that concurrent callers overlap.
    std::atomic<int> open_delay_ms{0};

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
};

class DataTest : public ::testing::Test {
protected:
    explicit DataTest(bool developer_mode = false) : recorder_(developer_mode) {}
    void SetUp() override;
    void TearDown() override;

    // Native folders behind res:// and user://.
    std::string ResFolder() const { return folder_.path() + "/res"; }
    std::string UserFolder() const { return folder_.path() + "/user"; }
    // Writes a file below res://, or copies a fixture there.
    void PutRes(const std::string& name, const std::string& bytes);
    void PutFixture(const std::string& name) { PutRes(name, ReadFixture(name)); }

    TempFolder folder_;
    CountingFolderSystem* system_ = nullptr;
    ReportRecorder recorder_;
};

// Arrays, nodes and attributes, one per line, for comparing whole databases.
std::string DescribeDatabase(const DMDatabase& database, bool null_as_empty = false);
