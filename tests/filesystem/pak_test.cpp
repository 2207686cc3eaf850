// PAK archives written by make_pak.py: lookups, bounds, rejected archives and listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "filesystem/file_api.h"
#include "filesystem/pak_system.h"
#include "filesystem/posix_system.h"
#include "filesystem/search_paths.h"
#include "pak_test_env.h"

namespace {

TEST_F(Pak, EntriesAreFoundWhateverTheirCase) {
    for (const char* fixture : {"gfx", "gfx_directory_first"}) {
        Install(fixture, "gfx.pak");
        // Each fixture through a new system, which has no archive registered yet.
        BXFileSystemState& state = BXI_FileSystemState();
        delete folder_system_;
        folder_system_ = new BXFileSystem::WindowsPOSIXSystem();
        for (int s = 0; s < BX_SCHEME_COUNT; ++s)
            if (state.systems[s]) state.systems[s] = folder_system_;
        struct Case {
            const char* path;
            const char* bytes;
        } cases[] = {
            {"res://gfx/ui/a.png", "packed a"},
            {"res://gfx/UI/a.png", "packed a"},
            {"res://gfx/Ui/A.Png", "packed a"},
            {"res://gfx/ui/sub/b.png", "packed b"},
            {"res://gfx/readme.txt", "gfx readme"},
            {"res://gfx/ui/none.png", "<missing>"},
            {"res://gfx/x.obb", "<missing>"},  // never looked up inside an archive
        };
        for (const Case& c : cases) {
            EXPECT_EQ(ReadThroughApi(c.path), c.bytes) << fixture << " " << c.path;
            EXPECT_EQ(BX_FileSystem_FileExists(c.path), std::string(c.bytes) != "<missing>") << fixture << " " << c.path;
        }
        BX_FileHandle* handle = BX_FileSystem_OpenFile("res://gfx/ui/c.jpg", "r");
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->size, 8);
        BX_FileSystem_CloseFile(handle);
    }
    // Written or appended files are never inside an archive.
    EXPECT_EQ(BX_FileSystem_OpenFile("res://gfx/ui/a.png", "a"), nullptr);
    // The archive itself is a plain file.
    BX_FileHandle* archive = BX_FileSystem_OpenFile("res://gfx.pak", "r");
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->size, static_cast<int>(PakFixtures().at("gfx_directory_first").size()));
    BX_FileSystem_CloseFile(archive);
}

TEST_F(Pak, ReadsAndSeeksStayInsideTheEntry) {
    Install("gfx", "gfx.pak");
    BX_FileHandle* handle = BX_FileSystem_OpenFile("res://gfx/ui/sub/b.png", "r");
    ASSERT_NE(handle, nullptr);
    char buffer[64] = {};
    struct Step {
        int offset;
        int origin;
        int position;    // after the seek
        int read;        // bytes a 64-byte read then gives
    } steps[] = {
        {0, 2, 8, 0},  {-3, 2, 5, 3}, {2, 0, 2, 6},  {100, 0, 8, 0}, {-100, 1, 0, 8},
        {4, 0, 4, 4},  {-2, 1, 6, 2}, {10, 2, 8, 0}, {-20, 2, 0, 8},
    };
    for (const Step& s : steps) {
        BX_FileSystem_SeekFile(handle, s.offset, s.origin);
        EXPECT_EQ(BX_FileSystem_GetFilePosition(handle), s.position) << s.offset << "/" << s.origin;
        EXPECT_EQ(BX_FileSystem_ReadFile(buffer, sizeof(buffer), handle), s.read) << s.offset << "/" << s.origin;
        EXPECT_EQ(BX_FileSystem_GetFilePosition(handle), s.position + s.read) << s.offset << "/" << s.origin;
    }
    // Short reads walk through the entry and stop at its end.
    BX_FileSystem_SeekFile(handle, 0, 0);
    std::string pieces;
    while (int got = BX_FileSystem_ReadFile(buffer, 3, handle)) {
        pieces.append(buffer, static_cast<size_t>(got));
        EXPECT_EQ(BX_FileSystem_GetFilePosition(handle), static_cast<int>(pieces.size()));
    }
    EXPECT_EQ(pieces, "packed b");
    BX_FileSystem_SeekFile(handle, 0, 0);
    EXPECT_EQ(BX_FileSystem_ReadFile(buffer, sizeof(buffer), handle), 8);
    EXPECT_EQ(std::string(buffer, 8), "packed b");  // and not the next entry's bytes
    BX_FileSystem_CloseFile(handle);
}

TEST_F(Pak, RejectedArchivesFallBackToLooseFiles) {
    const std::string archive = Root(SCHEME_RES) + "/gfx.pak";
    struct Case {
        const char* fixture;
        std::string message;  // empty: rejected without a message
    };
    const std::string outside = "File System ReadPAK: PAK '" + archive + "' is ignored: its file 'b.txt' lies outside "
                                "the archive.";
    const Case cases[] = {
        {"wrong_size", ""},
        {"entry_outside", outside},
        {"entry_huge", outside},
        {"name_512", "File System ReadPAK: PAK has a file with too long name. PAK '" + archive + "' is ignored."},
    };
    // Each fixture replaces the one before within the same second, entry_huge even at the same
    // size and with the same message: a new archive all the same, so reported again.
    for (const Case& c : cases) {
        recorder_.Clear();
        Install(c.fixture, "gfx.pak");
        Put(SCHEME_RES, "gfx/ui/a.png", "loose a");
        Put(SCHEME_RES, "gfx/a.txt", "loose txt");
        // Every lookup tries the archive again; the rejection is reported once.
        for (int lookup = 0; lookup < 3; ++lookup) {
            EXPECT_EQ(ReadThroughApi("res://gfx/ui/a.png"), "loose a") << c.fixture;
            EXPECT_EQ(ReadThroughApi("res://gfx/a.txt"), "loose txt") << c.fixture;
        }
        EXPECT_EQ(Paks().FindArchive(archive.c_str()), nullptr) << c.fixture;
        EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "ReadPAK"), c.message.empty() ? 0 : 1) << c.fixture;
        if (!c.message.empty()) EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, c.message), 1) << c.fixture;
    }
}

// No lookup remembers that an archive or a file was missing or broken: whatever appears
// between two lookups is found by the second, an archive before the loose files of its folder.
TEST_F(Pak, ArchivesAndFilesThatAppearBetweenLookupsAreFound) {
    const std::string archive = Root(SCHEME_RES) + "/gfx.pak";
    Put(SCHEME_RES, "gfx/ui/a.png", "loose a");
    EXPECT_EQ(ReadThroughApi("res://gfx/ui/a.png"), "loose a");
    EXPECT_FALSE(BX_FileSystem_FileExists("res://gfx/ui/sub/b.png"));
    Install("gfx", "gfx.pak");
    EXPECT_EQ(ReadThroughApi("res://gfx/ui/a.png"), "packed a");
    EXPECT_TRUE(BX_FileSystem_FileExists("res://gfx/ui/sub/b.png"));
    EXPECT_NE(Paks().FindArchive(archive.c_str()), nullptr);

    // A broken archive stays unregistered and is read again once it is mended.
    Install("wrong_size", "late.pak");
    Put(SCHEME_RES, "late/ui/a.png", "loose late");
    for (int lookup = 0; lookup < 2; ++lookup) EXPECT_EQ(ReadThroughApi("res://late/ui/a.png"), "loose late");
    EXPECT_FALSE(BX_FileSystem_FileExists("res://late/ui/sub/b.png"));
    Install("gfx", "late.pak");
    EXPECT_EQ(ReadThroughApi("res://late/ui/a.png"), "packed a");
    EXPECT_TRUE(BX_FileSystem_FileExists("res://late/ui/sub/b.png"));

    // A loose file, in a folder without an archive and in a packed folder.
    for (const char* relative : {"other/new.txt", "gfx/new.txt"}) {
        const std::string path = std::string("res://") + relative;
        EXPECT_EQ(ReadThroughApi(path.c_str()), "<missing>") << relative;
        EXPECT_FALSE(BX_FileSystem_FileExists(path.c_str())) << relative;
        Put(SCHEME_RES, relative, "new");
        EXPECT_EQ(ReadThroughApi(path.c_str()), "new") << relative;
        EXPECT_TRUE(BX_FileSystem_FileExists(path.c_str())) << relative;
    }

    // Scheme-less names: the first search path that has the name wins, its archive before its
    // loose files, whatever appeared in a later one.
    BX_FileSystem_AddSearchPath("docs://", false);
    BX_FileSystem_AddSearchPath("res://", false);
    auto found_in = [](const char* name) {
        BXScheme scheme = SCHEME_NONE;
        return BXI_FindInSearchPaths(name, &scheme).text ? static_cast<int>(scheme) : -1;
    };
    EXPECT_EQ(found_in("gfx/ui/sub/b.png"), SCHEME_RES);
    EXPECT_EQ(ReadThroughApi("gfx/ui/a.png"), "packed a");
    Put(SCHEME_DOCS, "gfx/ui/a.png", "docs loose a");
    EXPECT_EQ(ReadThroughApi("gfx/ui/a.png"), "docs loose a");
    EXPECT_EQ(found_in("gfx/ui/sub/b.png"), SCHEME_RES);
    Install("gfx", "gfx.pak", SCHEME_DOCS);
    EXPECT_EQ(ReadThroughApi("gfx/ui/a.png"), "packed a");
    EXPECT_EQ(found_in("gfx/ui/a.png"), SCHEME_DOCS);
    EXPECT_EQ(found_in("gfx/ui/sub/b.png"), SCHEME_DOCS);
}

TEST_F(Pak, LongNamesAndEmptyArchives) {
    Install("name_511", "long.pak");
    const std::string name = std::string(507, 'n') + ".txt";
    BXString native((Root(SCHEME_RES) + "/long/" + name).c_str());
    EXPECT_TRUE(folder_system_->FileExists(SCHEME_RES, native));
    BXFileSystem::File* file = folder_system_->Open(SCHEME_RES, native, BXFileSystem::OPEN_READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 7);
    folder_system_->Close(file);

    Install("empty", "nothing.pak");
    Put(SCHEME_RES, "nothing/x.txt", "disk");
    EXPECT_EQ(ReadThroughApi("res://nothing/x.txt"), "disk");
    EXPECT_NE(Paks().FindArchive((Root(SCHEME_RES) + "/nothing.pak").c_str()), nullptr);
}

TEST_F(Pak, NamesOutsideTheFolderAreSkipped) {
    Install("unsafe_names", "u.pak");
    EXPECT_EQ(List(BX_FileSystem_FindFiles("res://u/sub", "*", true)), std::vector<std::string>{});
    EXPECT_EQ(ReadThroughApi("res://u/ok.txt"), "ok");
    EXPECT_EQ(recorder_.Count(ReportRecorder::kPrint, "has files named outside its folder; they are ignored."), 1);
    BXFileSystem::PAKArchive* archive = Paks().FindArchive((Root(SCHEME_RES) + "/u.pak").c_str());
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->entries.Count(), 1);
    EXPECT_STREQ(archive->entries[0].name.text, "ok.txt");
}

TEST_F(Pak, Listings) {
    Install("gfx", "gfx.pak");
    Install("gfx", "gfx.pak", SCHEME_DOCS);
    Put(SCHEME_RES, "gfx/ui/loose.png", "");
    BX_FileSystem_AddSearchPath("docs://", false);
    struct Case {
        const char* folder;
        const char* wildcards;
        bool recursive;
        std::vector<std::string> expected;
    } cases[] = {
        // Archive entries first, in the archive's order, then the loose files.
        {"res://gfx/ui", "*.png", false, {"res://gfx/ui/d.png", "res://gfx/ui/loose.png"}},
        {"res://gfx/ui", "*", false, {"res://gfx/UI/A.PNG", "res://gfx/ui/c.jpg", "res://gfx/ui/d.png", "res://gfx/ui/loose.png"}},
        {"res://gfx/ui", "*.png", true, {"res://gfx/ui/sub/b.png", "res://gfx/ui/d.png", "res://gfx/ui/loose.png"}},
        // Archive entries are matched case-sensitively, in the archive's order; the folder
        // walk matches as the system does.
        {"res://gfx/ui", "*.jpg;*.PNG", false, {"res://gfx/UI/A.PNG", "res://gfx/ui/c.jpg", "res://gfx/ui/loose.png"}},
        {"res://gfx/ui/sub", "b*", false, {"res://gfx/ui/sub/b.png"}},
        // The packed folder itself lists its archive.
        {"res://gfx", "*.txt", false, {"res://gfx/readme.txt"}},
        // Entries that are never served from an archive are not listed.
        {"res://gfx", "*.obb", false, {}},
        // Scheme-less: names that resolve through the search path again.
        {"gfx/ui", "*.png", false, {"gfx/ui/d.png"}},
        {"gfx", "*.png", true, {"gfx/ui/sub/b.png", "gfx/ui/d.png"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found = List(BX_FileSystem_FindFiles(c.folder, c.wildcards, c.recursive));
        EXPECT_EQ(found, c.expected) << c.folder << " " << c.wildcards;
    }
    for (const std::string& name : List(BX_FileSystem_FindFiles("gfx", "*", true)))
        EXPECT_TRUE(BX_FileSystem_FileExists(name.c_str())) << name;
}

// An archive of 40,000 entries lists in its own order, then the loose files it does not hold,
// each name once; and de-duplication does not search the whole list for every name: listing
// eight times the entries takes far less than the 64 times as long that such a search needs.
TEST_F(Pak, LargeArchiveListsOnceEachInOrder) {
    auto archive_of = [this](const std::string& name, int entries) {
        auto put32 = [](std::string& bytes, uint32_t value) {
            for (int i = 0; i < 4; ++i) bytes += char(value >> (8 * i));
        };
        std::vector<std::string> names;
        for (int i = 0; i < entries; ++i) {
            char text[32];
            std::snprintf(text, sizeof(text), "%05d.dat", int((int64_t(i) * 7919) % entries));
            names.push_back(text);
        }
        std::string archive("PAK\0V11\0", 8);
        put32(archive, 0);  // directory offset, set below
        put32(archive, 0);  // archive size, set below
        archive += 'x';
        const uint32_t directory = uint32_t(archive.size());
        put32(archive, uint32_t(entries));
        for (const std::string& entry : names) {
            archive += entry;
            archive += '\0';
            put32(archive, 16);
            put32(archive, 1);
            put32(archive, 0);
            put32(archive, 0);
        }
        for (int i = 0; i < 4; ++i) {
            archive[8 + i] = char(directory >> (8 * i));
            archive[12 + i] = char(uint32_t(archive.size()) >> (8 * i));
        }
        Put(SCHEME_RES, name + ".pak", archive);
        return names;
    };
    const std::vector<std::string> names = archive_of("big", 40000);
    archive_of("small", 5000);
    Put(SCHEME_RES, "big/" + names[5], "loose copy of an entry");
    Put(SCHEME_RES, "big/zz-loose.dat", "");
    Put(SCHEME_RES, "big/aa-loose.dat", "");

    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back("res://big/" + name);
    expected.push_back("res://big/aa-loose.dat");
    expected.push_back("res://big/zz-loose.dat");
    std::vector<std::string> found = List(BX_FileSystem_FindFiles("res://big", "*.dat", false));
    ASSERT_EQ(expected.size(), found.size());
    EXPECT_TRUE(found == expected);

    // The quickest of a few listings of each size (the directories are read already for the
    // large one; read the small one's first), so that other work on the machine counts little.
    auto quickest = [](const char* folder, int runs) {
        double best = 1e9;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            BXI_DestroyStringList(BX_FileSystem_FindFiles(folder, "*.dat", false));
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    BXI_DestroyStringList(BX_FileSystem_FindFiles("res://small", "*.dat", false));
    const double small = quickest("res://small", 5);
    const double large = quickest("res://big", 3);
#ifndef _WIN32
    EXPECT_LT(large, 32 * small) << "5,000 entries: " << small << " s, 40,000 entries: " << large << " s";
#else
    // Under Wine the heap's own costs for 40,000 strings swamp the comparison; the native
    // build checks the listing's growth.
    (void)large;
#endif
}

}  // namespace
