// Paths and bytes of the data-layer fixtures (tests/data/fixtures), and temporary
// folders for tests that write files.
#pragma once

#include <string>

#include "support/native_command.h"

// The fixture folder, without a trailing '/'.
std::string FixtureFolder();
// The bytes of a fixture file; fails the current test when it cannot be read.
std::string ReadFixture(const std::string& name);
std::string ReadBytes(const std::string& native_path);
bool WriteBytes(const std::string& native_path, const std::string& bytes);

// A new empty folder below the system's temporary folder, removed with its files by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
