// What the writer keeps: counters, the bounded store, and when it writes nothing at all.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "base/report.h"
#include "filesystem/file_system.h"
#include "filesystem/schemes.h"
#include "log_test_env.h"

namespace {

TEST_F(LogTest, StoreKeepsTheNewestLinesBehindAMarker) {
    Start(BX_LOG_INFO, false, /*logging=*/false);
    for (int i = 1; i <= BX_LOG_STORE_SIZE + 1; ++i) BXI_WriteLog(BX_LOG_INFO, ("line " + std::to_string(i)).c_str());

    const BXArray<BXLogEntry>& store = Console().store;
    ASSERT_EQ(store.Count(), BX_LOG_STORE_SIZE);
    EXPECT_EQ(store[0].level, BX_LOG_SYSTEM);
    EXPECT_EQ(store[0].number, 0u);
    EXPECT_STREQ(store[0].text, "...");
    EXPECT_EQ(store[0].thread_name, nullptr);
    EXPECT_EQ(store[1].number, 3u);
    EXPECT_STREQ(store[1].text, "line 3");
    EXPECT_EQ(store[BX_LOG_STORE_SIZE - 1].number, 8193u);

    // Every further line drops the marker and the oldest line and puts a new marker in front.
    BXI_WriteLog(BX_LOG_INFO, "line 8194");
    ASSERT_EQ(store.Count(), BX_LOG_STORE_SIZE);
    EXPECT_STREQ(store[0].text, "...");
    EXPECT_EQ(store[1].number, 4u);
    EXPECT_STREQ(store[BX_LOG_STORE_SIZE - 1].text, "line 8194");
}

TEST_F(LogTest, ScrolledConsoleKeepsShowingTheSameLines) {
    Start(BX_LOG_INFO, false, false);
    // Each pair is the offset before and after one stored line. Offset 0 stays at the newest line;
    // an offset above 0 grows by one, because the lines in view are now one further from the end,
    // so 40 becomes 41.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {40, 41}};
    for (const auto& c : cases) {
        Console().scroll_offset = c.first;
        BXI_WriteLog(BX_LOG_INFO, "line");
        EXPECT_EQ(Console().scroll_offset, c.second);
    }
    Console().scroll_offset = 5;
    BXI_WriteLog(BX_LOG_INFO, "");  // nothing stored, nothing moves
    EXPECT_EQ(Console().scroll_offset, 5);
}

TEST_F(LogTest, LinesBelowTheMinimumOrEmptyAreOnlyCounted) {
    Start(BX_LOG_ERROR);
    BXI_WriteLog(BX_LOG_INFO, "typed command");
    BXI_WriteLog(BX_LOG_WARNING, "a warning");
    BXI_WriteLog(BX_LOG_ERROR, "");
    BXI_WriteLog(BX_LOG_SYSTEM, nullptr);
    // The four calls hit INFO, WARNING, ERROR and SYSTEM once each, and these are the first four
    // indexes. A line counts even when its level or its empty or null text keeps it out of the
    // store.
    const int counted[BX_LOG_LEVEL_COUNT] = {1, 1, 1, 1, 0, 0, 0, 0};
    for (int level = 0; level < BX_LOG_LEVEL_COUNT; ++level) EXPECT_EQ(Console().counters[level], counted[level]);
    EXPECT_EQ(Console().store.Count(), 0);
    EXPECT_EQ(Console().line_counter, 0u);
    EXPECT_EQ(FileLines().size(), 2u);  // the banner only

    BXI_WriteLog(BX_LOG_ERROR, "kept");
    // Dropped lines use up no number, so the first line kept is number 1 after four earlier calls.
    EXPECT_EQ(Console().store[0].number, 1u);
}

TEST_F(LogTest, NothingIsLoggedOutsideTheRun) {
    struct Case {
        const char* what;
        bool console;
        bool started_then_closed;
    };
    const Case cases[] = {{"console off", false, false}, {"after close", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start asserts that BXI_StartLogging returns true, so a console that is off still counts
        // as a successful start, one that leaves started false.
        Start(BX_LOG_INFO, /*developer_mode=*/true, /*logging=*/true, c.console);
        if (c.started_then_closed) BXI_CloseLog();
        // Read after the start and any close, because the start line of a developer run is itself
        // an info. The check below asks only that the count no longer moves.
        const int infos = Console().counters[BX_LOG_INFO];
        BXI_WriteLog(BX_LOG_SYSTEM, "dropped");
        BXI_Print(BX_LOG_ERROR, "dropped too");
        EXPECT_FALSE(Console().started.load());
        EXPECT_EQ(Console().store.Count(), 0);
        EXPECT_EQ(Console().counters[BX_LOG_SYSTEM], 0);
        EXPECT_EQ(Console().counters[BX_LOG_ERROR], 0);
        EXPECT_EQ(Console().counters[BX_LOG_INFO], infos);
        EXPECT_FALSE(BXI_WriteLogSummary());
    }
    // The run with the console off wrote no file, although logging was on.
    const std::vector<std::string> files = ListRoot(SCHEME_LOGS);
    EXPECT_EQ(files.size(), 1u);  // the closed run's
}

TEST_F(LogTest, AFileThatCannotBeCreatedLeavesTheLogInMemory) {
    // A file stands where the logs folder should be.
    Put(SCHEME_USER, "blocked", "not a folder");
    BXI_FileSystemState().roots[SCHEME_LOGS].Set((Root(SCHEME_USER) + "/blocked/logs").c_str());
    // The WARNING minimum lets through the warning about the missing file, which is stored first
    // and keeps its trailing newline.
    Start(BX_LOG_WARNING);
    EXPECT_TRUE(Console().started.load());
    EXPECT_FALSE(Console().file_output);
    EXPECT_STREQ(Console().path, "");
    BXI_WriteLog(BX_LOG_ERROR, "still kept");
    EXPECT_EQ(StoredTexts(),
              (std::vector<std::string>{"[WARNING] Unable to allocate file for the logs.\n", "[ERROR] still kept"}));
}

TEST_F(LogTest, LinesLoggedByTheFileLayerDuringAWriteStayInMemory) {
    BXI_SetStateString(State().features[0], "LOGS_IN_WORKING_DIR");
    Start(BX_LOG_INFO);
    ASSERT_STREQ(Console().path, "res://game.log");
    // Appending to res:// now fails, and the file layer logs why while the writer writes.
    BXI_FileSystemState().resources_writable = false;
    BXI_WriteLog(BX_LOG_INFO, "hello");
    EXPECT_EQ(StoredTexts(),
              (std::vector<std::string>{
                  "hello", "[WARNING] File System OpenFile: attempted to modify path 'res://game.log', which is not "
                           "writable."}));
    BXI_FileSystemState().resources_writable = true;
    BXI_WriteLog(BX_LOG_INFO, "again");
    EXPECT_EQ(FileBodies(), std::vector<std::string>{"again"});
}

TEST_F(LogTest, StartLineAndClosingSummaryOnlyInDeveloperModeWithInfo) {
    struct Case {
        bool developer;
        int min_level;
        bool shown;
    };
    const Case cases[] = {{true, BX_LOG_INFO, true}, {true, BX_LOG_WARNING, false}, {false, BX_LOG_INFO, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.developer) + " " + std::to_string(c.min_level));
        Start(c.min_level, c.developer);
        BXI_WriteLog(BX_LOG_ERROR, "e1");
        BXI_WriteLog(BX_LOG_ERROR, "e2");
        BXI_WriteLog(BX_LOG_WARNING, "w1");
        // The result is true for a running log even in the cases where the summary line itself is
        // not shown.
        EXPECT_TRUE(BXI_WriteLogSummary());
        std::vector<std::string> infos;
        // Errors and warnings begin with a tag such as "[ERROR] " while infos have none; rfind
        // with position 0 looks at the first character only.
        for (const std::string& text : StoredTexts())
            if (text.rfind('[', 0) != 0) infos.push_back(text);
        if (!c.shown) {
            EXPECT_TRUE(infos.empty());
            continue;
        }
        ASSERT_EQ(infos.size(), 2u);
        EXPECT_TRUE(std::regex_match(infos[0], std::regex(R"(Logging started on \d{4}-\d{2}-\d{2}\.)"))) << infos[0];
        // The single info is the start line, so the summary does not count itself.
        EXPECT_EQ(infos[1], "BRAXO log: 2 errors, 1 warnings, 1 infos.");
        EXPECT_EQ(FileBodies().back(), "BRAXO log: 2 errors, 1 warnings, 1 infos.");
        BXI_CloseLog();
        EXPECT_EQ(Console().store.Count(), 0);
    }
}

TEST_F(LogTest, PrintSinkDropsLinesBelowTheMinimumLevel) {
    struct Case {
        int min_level;
        bool developer;
        int level;  // -1: a debug line
        const char* stored;
    };
    // A level out of range is stored as an error. Debug lines need both developer mode and the
    // INFO minimum, and they carry no tag.
    const Case cases[] = {
        {BX_LOG_ERROR, false, BX_LOG_WARNING, nullptr},
        {BX_LOG_ERROR, false, BX_LOG_ERROR, "[ERROR] text"},
        {BX_LOG_ERROR, false, 70000, "[ERROR] text"},  // 4464 as 16 bits: out of range
        {BX_LOG_INFO, false, -1, nullptr},
        {BX_LOG_WARNING, true, -1, nullptr},
        {BX_LOG_INFO, true, -1, "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min_level) + " " + std::to_string(c.developer) + " " + std::to_string(c.level));
        Start(c.min_level, c.developer, false);
        const int stored_before = Console().store.Count();  // the start line, if any
        const int warnings_before = Console().counters[BX_LOG_WARNING];
        if (c.level < 0)
            BXI_PrintDebug("%s", "text");
        else
            BXI_Print(c.level, "%s", "text");
        std::vector<std::string> stored = StoredTexts();
        stored.erase(stored.begin(), stored.begin() + stored_before);
        EXPECT_EQ(stored, c.stored ? std::vector<std::string>{c.stored} : std::vector<std::string>{});
        // A direct BXI_WriteLog counts a warning below the minimum; the print sink drops it before
        // it reaches the counter.
        EXPECT_EQ(Console().counters[BX_LOG_WARNING], warnings_before);  // a dropped warning is not counted
    }
}

}  // namespace
