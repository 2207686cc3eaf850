// File-system state shared by several threads: the ring of resolved paths and the record of
// one PAK archive that all of them open at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "filesystem/file_api.h"
#include "filesystem/pak_test_env.h"
#include "filesystem/search_paths.h"

namespace {

// Eight threads at a time make the same lookups or reads, each leaves its outcome in a slot of its
// own, and the main thread judges the slots once it has joined them all. The files and the search
// path or archive are put in place before the first thread starts, so only resolving, reading and
// finding overlap.
class SearchPathsTest : public fs_test::FileSystemTest {
protected:
    SearchPathsTest() : FileSystemTest(true) {}
};

TEST_F(SearchPathsTest, ResolvingFromManyThreads) {
    Put(SCHEME_RES, "fonts/a.ttf", "font");
    BX_FileSystem_AddSearchPath("res://fonts", false);
    std::vector<std::thread> threads;
    // One counter per thread, sized before the threads start, so the increments need no lock and
    // no element moves.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 50; ++i)
                if (!BXI_ResolveFilePath("a.ttf", true)) ++failures[t];
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

TEST_F(Pak, ThreadsShareOneArchiveRecord) {
    Install("gfx", "gfx.pak");
    const char* paths[] = {"res://gfx/ui/a.png", "res://gfx/ui/c.jpg", "res://gfx/ui/d.png", "res://gfx/readme.txt"};
    std::vector<std::thread> threads;
    std::vector<std::string> read(8);
    std::vector<BXFileSystem::PAKArchive*> seen(8, nullptr);
    const std::string archive_path = Root(SCHEME_RES) + "/gfx.pak";
    for (int t = 0; t < 8; ++t) {
        // The loop changes t while threads run, so it is captured by value. With t % 4, two
        // threads read each file: 1 and 5 both take c.jpg.
        threads.emplace_back([&, t] {
            read[t] = ReadThroughApi(paths[t % 4]);
            seen[t] = Paks().FindArchive(archive_path.c_str());
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(read[t].substr(0, 7) == "packed " || read[t] == "gfx readme", true) << read[t];
        // Eight nulls would also be equal, which is why slot 0 is checked for null afterwards.
        EXPECT_EQ(seen[t], seen[0]);
    }
    EXPECT_NE(seen[0], nullptr);
}

}  // namespace
