// Simulated cloud: the store file as an independent reader sees it, restarts, damaged stores,
// deletes and refused names.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "extensions/simulated_services.h"
#include "filesystem/schemes.h"
#include "simulated_test_env.h"

namespace {

// Runs the cloud against a real store file. Most tests write through one implementation, make a
// second one with Start and compare what it loaded, or compare the bytes of the file with ones
// built by hand.
class SimulatedCloud : public SimulatedServicesTest {
protected:
    // A fresh implementation that loads the store, as at the next start.
    std::unique_ptr<SimulatedCloudImplementation> Start() {
        auto cloud = std::make_unique<SimulatedCloudImplementation>(&bx);
        EXPECT_TRUE(cloud->Initialize());
        return cloud;
    }
    std::string StorePath() const { return Root(SCHEME_USER) + "/simulated.cloud"; }

    // The buffer belongs to the caller, so it is copied and then freed through the engine's table.
    // The text "(missing)" keeps an absent file distinct from an empty one, which reads as "".
    static std::string Read(SimulatedCloudImplementation& cloud, const char* name) {
        BX_DataBuffer* buffer = cloud.ReadFile(name);
        if (!buffer) return "(missing)";
        std::string bytes(static_cast<const char*>(buffer->data), static_cast<size_t>(buffer->size));
        bx.BX_FreeDataBuffer(buffer);
        return bytes;
    }
    static std::string Names(SimulatedCloudImplementation& cloud) {
        std::string names;
        for (int i = 0; i < cloud.GetEntryCount(); ++i) names += std::string(i ? "," : "") + cloud.GetEntryName(i);
        return names;
    }
    static void Write(SimulatedCloudImplementation& cloud, const char* name, const std::string& bytes) {
        cloud.WriteFile(name, bytes.data(), static_cast<int>(bytes.size()));
    }

    // The python reader's listing of the store file, or "" where it cannot run.
    std::string ReadWithPython() const {
#ifdef _WIN32
        return "";
#else
        const std::string out = base_ + "/listing.txt";
        const std::string command = "python3 '" + std::string(BRAXO_SIMULATED_TESTS) + "/read_cloud_store.py' '" +
                                    StorePath() + "' > '" + out + "'";
        // Once the command is tried, any failure fails the test, a missing python included. Only
        // the Windows branch skips it, by returning an empty listing that the caller checks for.
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadNative(out);
        return ReadNative(out);
#endif
    }
};

// Lowest byte first, whatever the byte order of the machine: 3 becomes 03 00 00 00. The cast to
// unsigned makes shifting negative values well defined, so -1 becomes four ff bytes.
std::string Int32(int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
    return bytes;
}

// Fifteen letters and a zero byte, 16 bytes in all.
std::string Magic() { return std::string("SIMULATED_CLOUD", 15) + '\0'; }

// One entry as stored: the name, a zero byte, the size in four bytes, then the contents. Name "a"
// with "AA" takes 1 + 1 + 4 + 2 = 8 bytes.
std::string EntryBytes(const std::string& name, const std::string& bytes) {
    return name + '\0' + Int32(static_cast<int32_t>(bytes.size())) + bytes;
}

TEST_F(SimulatedCloud, StoreFileKeepsFirstWritingOrderAndSurvivesARestart) {
    {
        auto cloud = Start();
        EXPECT_EQ(cloud->GetEntryCount(), 0);
        Write(*cloud, "a", "old");
        // The length is given because the first byte is zero and would otherwise end the text at
        // once.
        Write(*cloud, "b", std::string("\x00\xff\x10", 3));
        // Writing an existing name replaces its bytes but keeps its place, so "a" stays ahead of
        // "b".
        Write(*cloud, "a", "newer");
        Write(*cloud, "empty", "");
        EXPECT_EQ(Names(*cloud), "a,b,empty");
        EXPECT_EQ(Read(*cloud, "empty"), "");
    }
    const std::string listing = ReadWithPython();
    if (!listing.empty())
        EXPECT_EQ(listing, "magic ok\ncount 3\na 5 6e65776572\nb 3 00ff10\nempty 0 \n");

    // At the next start: the same bytes, but the empty entry is not restored.
    auto cloud = Start();
    EXPECT_EQ(Names(*cloud), "a,b");
    EXPECT_EQ(Read(*cloud, "a"), "newer");
    EXPECT_EQ(Read(*cloud, "b"), std::string("\x00\xff\x10", 3));
    EXPECT_EQ(Read(*cloud, "empty"), "(missing)");
    EXPECT_EQ(Read(*cloud, nullptr), "(missing)");
    // Loading wrote nothing: the file still lists the empty entry.
    EXPECT_EQ(ReadNative(StorePath()), Magic() + Int32(3) + EntryBytes("a", "newer") +
                                           EntryBytes("b", std::string("\x00\xff\x10", 3)) + EntryBytes("empty", ""));
    EXPECT_EQ(ListRoot(SCHEME_USER).size(), 1u) << "no temporary file is left beside the store";
}

TEST_F(SimulatedCloud, DamagedStoresKeepTheirValidPrefixAndAreNotRewrittenByLoading) {
    const std::string two = EntryBytes("a", "AA") + EntryBytes("b", "BBB");
    // Loading takes entries in order and stops at the first that does not fit the file, keeping
    // those before it. A huge count is therefore harmless, and a negative one loads nothing. A
    // negative size drops only its own entry: reading goes on right behind the size field, so "b"
    // is still found. A repeated name stays one entry.
    const struct {
        const char* what;
        std::string file;
        const char* names;
    } cases[] = {
        {"whole", Magic() + Int32(2) + two, "a,b"},
        {"foreign magic", std::string("SIMULATED_CLOUX") + '\0' + Int32(2) + two, ""},
        {"magic only", Magic(), ""},
        {"empty file", "", ""},
        {"count cut", Magic() + Int32(2).substr(0, 2), ""},
        {"huge count", Magic() + Int32(0x7fffffff) + two, "a,b"},
        {"negative count", Magic() + Int32(-1) + two, ""},
        {"fewer entries than counted", Magic() + Int32(3) + two, "a,b"},
        {"name without its end", Magic() + Int32(2) + EntryBytes("a", "AA") + "bbbb", "a"},
        {"size cut", Magic() + Int32(2) + EntryBytes("a", "AA") + "b" + '\0' + "\x03", "a"},
        {"size past the end", Magic() + Int32(2) + EntryBytes("a", "AA") + "b" + '\0' + Int32(100) + "BBB", "a"},
        {"negative size skipped", Magic() + Int32(3) + EntryBytes("a", "AA") + "n" + '\0' + Int32(-7) +
                                      EntryBytes("b", "BBB"), "a,b"},
        {"name of 2048 bytes", Magic() + Int32(2) + EntryBytes("a", "AA") + EntryBytes(std::string(2048, 'x'), "X"),
         "a"},
        {"same name twice", Magic() + Int32(2) + EntryBytes("a", "AA") + EntryBytes("a", "ZZ"), "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put(SCHEME_USER, "simulated.cloud", c.file);
        auto cloud = Start();
        EXPECT_EQ(Names(*cloud), c.names);
        // Loading must leave even a damaged file byte for byte as it was; only a later write
        // replaces it.
        EXPECT_EQ(ReadNative(StorePath()), c.file);
    }
    // The last case kept the later bytes of the repeated name.
    auto cloud = Start();
    EXPECT_EQ(Read(*cloud, "a"), "ZZ");

    // After a foreign file the next write makes a valid store.
    Put(SCHEME_USER, "simulated.cloud", "not a store at all");
    cloud = Start();
    Write(*cloud, "c", "C");
    // The new store holds just the new entry; nothing of the foreign bytes is carried over.
    EXPECT_EQ(ReadNative(StorePath()), Magic() + Int32(1) + EntryBytes("c", "C"));
}

TEST_F(SimulatedCloud, DeletedFilesStayDeletedAfterARestart) {
    {
        auto cloud = Start();
        Write(*cloud, "a", "A");
        Write(*cloud, "b", "B");
        Write(*cloud, "c", "C");
        // Removing the middle entry must leave the others in order. The two calls after it, with
        // an unknown and a null name, change nothing.
        cloud->DeleteFile("b");
        cloud->DeleteFile("missing");
        cloud->DeleteFile(nullptr);
        EXPECT_EQ(Names(*cloud), "a,c");
        EXPECT_EQ(Read(*cloud, "b"), "(missing)");
    }
    // The restart shows that the delete reached the file and not just the list in memory.
    auto cloud = Start();
    EXPECT_EQ(Names(*cloud), "a,c");
    EXPECT_EQ(Read(*cloud, "c"), "C");
}

TEST_F(SimulatedCloud, RefusedWritesChangeNothing) {
    auto cloud = Start();
    Write(*cloud, "kept", "K");
    const std::string before = ReadNative(StorePath());
    // One name sits exactly on the limit and the other a single byte above it, to pin down where
    // refusal begins.
    const std::string longest(BX_SIMULATED_CLOUD_MAX_NAME, 'n');
    const std::string too_long(BX_SIMULATED_CLOUD_MAX_NAME + 1, 'n');
    cloud->WriteFile(too_long.c_str(), "x", 1);
    cloud->WriteFile(nullptr, "x", 1);
    // Null data is refused here because four bytes are claimed; with a size of 0 it is accepted
    // further down.
    cloud->WriteFile("nodata", nullptr, 4);
    cloud->WriteFile("negative", "x", -1);
    EXPECT_EQ(Names(*cloud), "kept");
    EXPECT_EQ(ReadNative(StorePath()), before);
    // One printed line for each of the four refused writes; the first, for the long name, states
    // the limit.
    EXPECT_EQ(print_lines.size(), 4u);
    EXPECT_NE(print_lines[0].find("2048"), std::string::npos) << print_lines[0];

    // The longest accepted name comes back whole; a null pointer with no bytes is an empty file.
    cloud->WriteFile(longest.c_str(), "L", 1);
    cloud->WriteFile("nothing", nullptr, 0);
    cloud = Start();
    EXPECT_EQ(Read(*cloud, longest.c_str()), "L");
    // The file "nothing" was accepted but is absent here, because empty entries are not restored
    // at a restart.
    EXPECT_EQ(Names(*cloud), "kept," + longest);
}

}  // namespace
