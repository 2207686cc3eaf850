// The PAK tests' fixture: the file-system test state with the archives written by make_pak.py
// (pak_fixtures.inc) to copy below a scheme root, and the folder system seen as the PAK system.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "filesystem/pak_system.h"
#include "support/fs_test_env.h"

inline const std::map<std::string, std::vector<unsigned char>>& PakFixtures() {
    static const std::map<std::string, std::vector<unsigned char>> fixtures = {
#include "pak_fixtures.inc"
    };
    return fixtures;
}

class Pak : public fs_test::FileSystemTest {
protected:
    // Copies a fixture archive below a scheme root.
    void Install(const std::string& fixture, const std::string& relative, int scheme = SCHEME_RES) {
        const std::vector<unsigned char>& bytes = PakFixtures().at(fixture);
        Put(scheme, relative, std::string(bytes.begin(), bytes.end()));
    }
    BXFileSystem::PAKSystem& Paks() { return *static_cast<BXFileSystem::PAKSystem*>(folder_system_); }
};
