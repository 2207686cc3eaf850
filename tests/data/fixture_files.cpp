/*
 * Reads and writes whole files byte for byte, and keeps a temporary folder for as long as a
 * TempFolder object lives. Binary mode leaves line ends unchanged. ReadBytes gives an empty string
 * for a file it cannot open, while ReadFixture also fails the running test.
 */
#include "fixture_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

std::string FixtureFolder() { return BRAXO_DATA_FIXTURES; }

std::string ReadBytes(const std::string& native_path) {
    std::ifstream in(native_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFixture(const std::string& name) {
    std::string path = FixtureFolder() + "/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& native_path, const std::string& bytes) {
    std::ofstream out(native_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937 random(seed());
    namespace fs = std::filesystem;
    for (;;) {
        std::ostringstream name;
        name << "braxo-data-test-" << std::hex << random();
        fs::path candidate = fs::temp_directory_path() / name.str();
        std::error_code error;
        // Returns false when the name is already taken, so the loop draws another one and two
        // objects do not share a folder.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.generic_string();
            return;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code error;
    // This form reports a failure through error instead of throwing, since an exception must not
    // leave a destructor.
    std::filesystem::remove_all(path_, error);
}
