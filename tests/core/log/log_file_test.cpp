// The log file: its name, its banner and the form of its lines.
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "base/threading/date.h"
#include "core/log/file_printf.h"
#include "filesystem/file_api.h"
#include "filesystem/schemes.h"
#include "log_test_env.h"

namespace {

// "YYYY-MM-DD-HH-MM" of a date.
std::string Minute(const BX_DateTime& t) {
    // The text takes 16 characters and a terminator for a four-digit year.
    char text[32];
    std::snprintf(text, sizeof(text), "%.4d-%.2d-%.2d-%.2d-%.2d", t.year, t.month, t.day, t.hour, t.minute);
    return text;
}

TEST_F(LogTest, FileNames) {
    struct Case {
        bool developer;
        const char* features;
        const char* id;
        const char* pattern;  // "<minute>" stands for the dated part
    };
    const Case cases[] = {
        {false, "", "sky hop", "logs://sky-hop.log"},
        {false, "LOGS_IN_WORKING_DIR", "game", "res://game.log"},
        {true, "FIXED_LOGNAME", "game", "logs://game.log"},
        {true, "FIXED_LOGNAME,LOGS_IN_WORKING_DIR", "a b c", "res://a-b-c.log"},
        {true, "", "my game", "logs://my-game-<minute>.log"},
        {true, "LOGS_IN_WORKING_DIR", "game", "res://game-<minute>.log"},
        // Ids that are no file name still give a name in the logs folder.
        {false, "", "../../x", "logs://.__.__x.log"},
        {false, "", "a/b\\c:d", "logs://a_b_c_d.log"},
        {true, "", "com.braxo..sky hop", "logs://com.braxo._sky-hop-<minute>.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        State().developer_mode = c.developer;
        BXI_SetStateString(State().features[1], c.features);
        std::strcpy(State().host_program.id, c.id);
        BX_DateTime before, after;
        // The clock is read on both sides of the call because the minute may change during it. A
        // name made as 10:59 turns into 11:00 may carry either minute, and both are accepted.
        BXI_GetLocalDateTime(&before);
        const std::string name = BXI_MakeLogFileName().text;
        BXI_GetLocalDateTime(&after);
        std::string expected = c.pattern;
        const size_t mark = expected.find("<minute>");
        if (mark == std::string::npos) {
            EXPECT_EQ(name, expected);
            continue;
        }
        // 8 is the length of "<minute>", so the tail starts right after the mark.
        const std::string head = expected.substr(0, mark), tail = expected.substr(mark + 8);
        EXPECT_TRUE(name == head + Minute(before) + tail || name == head + Minute(after) + tail) << name;
    }
}

TEST_F(LogTest, DatedNameGetsANumberWhileTaken) {
    State().developer_mode = true;
    // A minute may turn over between the calls: then the whole check runs again, on an empty
    // folder (the names the last attempt took in the new minute would count as earlier runs).
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            for (const std::string& name : ListRoot(SCHEME_LOGS)) std::remove((Root(SCHEME_LOGS) + "/" + name).c_str());
        const std::string first = BXI_MakeLogFileName().text;
        const std::string stem = first.substr(0, first.size() - 4);  // without ".log"
        Put(SCHEME_LOGS, first.substr(7), "earlier run");
        std::vector<std::string> names;
        // Each pass takes the name it was just given, which forces the next call one number
        // higher: the first pass gets "-1" and the last gets "-99".
        for (int n = 1; n <= 99; ++n) {
            names.push_back(BXI_MakeLogFileName().text);
            Put(SCHEME_LOGS, names.back().substr(7), "earlier run");
        }
        // All 99 are taken: the last is used again.
        names.push_back(BXI_MakeLogFileName().text);
        // Checking the last name is enough. Time runs forward, so if the hundredth call still
        // falls in the first minute, all the calls between did too.
        if (names.back().compare(0, stem.size(), stem) != 0) continue;
        EXPECT_EQ(names[0], stem + "-1.log");
        EXPECT_EQ(names[1], stem + "-2.log");
        EXPECT_EQ(names[98], stem + "-99.log");
        // The hundredth call finds every number taken and returns "-99" again, so the numbering
        // stops there and the call still yields a usable name.
        EXPECT_EQ(names[99], stem + "-99.log");
        return;
    }
    FAIL() << "the minute kept turning over";
}

TEST_F(LogTest, StartCreatesTheFileAnewWithTheBanner) {
    // This old line must be gone after the start. If the file were appended to, the count of two
    // lines below would fail.
    Put(SCHEME_LOGS, "game.log", "0001: [10:00.00] a line of the previous run\n");
    Start(BX_LOG_ERROR);
    EXPECT_STREQ(Console().path, "logs://game.log");
    EXPECT_TRUE(Console().file_output);
    const std::vector<std::string> lines = FileLines();
    ASSERT_EQ(lines.size(), 2u);
    // The day may begin with a space because the __DATE__ form pads days below 10 that way, as in
    // "Jan  5 2024".
    const std::regex banner(
        R"(Vexlor BX \(API 15\.24\.01 \+ core 2325, built [A-Z][a-z]{2} [ 0-9]\d \d{4} \d{2}:\d{2}:\d{2}\))");
    EXPECT_TRUE(std::regex_match(lines[0], banner)) << lines[0];
    EXPECT_EQ(lines[1], std::string(64, '-'));
}

// An id that cannot be a file name still gets its log, and the log says what became of it.
TEST_F(LogTest, OddProgramIdStillGivesALogThatSaysItsName) {
    std::strcpy(State().host_program.id, "../../x");
    Start(BX_LOG_WARNING);
    EXPECT_STREQ(Console().path, "logs://.__.__x.log");
    EXPECT_TRUE(Console().file_output);
    const std::vector<std::string> bodies = FileBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], "[WARNING] The program id '../../x' cannot be a file name: this log is 'logs://.__.__x.log'.");
}

// Only the low byte of the toggle key is copied: 0xC2A7 becomes 0xA7, while 123 fits and stays as
// it is. CONSOLE_OVERLAY is also found behind another word in the feature text. Outside developer
// mode neither setting is touched.
TEST_F(LogTest, StartTakesTheConsoleSettingsInDeveloperMode) {
    struct Case {
        bool developer;
        int toggle_key;
        const char* features;
        int copied_key;
        bool overlay;
    };
    const Case cases[] = {
        {true, 0xC2A7, "", 0xA7, false},
        {true, 123, "A CONSOLE_OVERLAY", 123, true},
        {false, 123, "CONSOLE_OVERLAY", 0, false},  // left as they were
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        // Both settings are cleared before each start. Otherwise the 123 and the overlay from the
        // second case would still be there in the third, which expects values left alone.
        Console().toggle_key = 0;
        Console().overlay = false;
        State().console_toggle_key = c.toggle_key;
        BXI_SetStateString(State().features[2], c.features);
        Start(BX_LOG_ERROR, c.developer);
        EXPECT_EQ(Console().toggle_key, c.copied_key);
        EXPECT_EQ(Console().overlay, c.overlay);
    }
}

// Each line of a text becomes an entry of its own with its own level prefix. Empty lines are
// skipped, and a final newline adds no entry. In a text of several lines, one of 511 characters is
// kept whole, while one of 512 is left out and the lines after it still arrive.
TEST_F(LogTest, MultiLineTexts) {
    struct Case {
        int level;
        std::string text;
        // The store and the file differ in one case: a single line ending in a newline keeps it in
        // the store, while the file body shows none.
        std::vector<std::string> stored;
        std::vector<std::string> file;
    };
    const Case cases[] = {
        {1, "first\nsecond", {"[WARNING] first", "[WARNING] second"}, {"[WARNING] first", "[WARNING] second"}},
        {0, "single\n", {"single\n"}, {"single"}},
        {0, "a\n\nb", {"a", "b"}, {"a", "b"}},
        {2, "a\nb\n", {"[ERROR] a", "[ERROR] b"}, {"[ERROR] a", "[ERROR] b"}},
        {0, std::string(512, 'x') + "\nshort", {"short"}, {"short"}},
        {0, std::string(511, 'y') + "\nz", {std::string(511, 'y'), "z"}, {std::string(511, 'y'), "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 16));
        Start(BX_LOG_INFO);
        BXI_WriteLog(static_cast<int16_t>(c.level), c.text.c_str());
        EXPECT_EQ(StoredTexts(), c.stored);
        EXPECT_EQ(FileBodies(), c.file);
        // Numbers run from 1 without gaps in every case, so a start begins the count again and a
        // line left out uses up no number: "short" after the 512 characters is number 1.
        for (int i = 0; i < Console().store.Count(); ++i) EXPECT_EQ(Console().store[i].number, uint32_t(i + 1));
    }
}

// Levels such as 9, -3 and INT16_MIN are turned into ERROR before anything is counted or stored. 5
// and 7 have no name but keep their own value and counter: the stored text gets no prefix, and
// only the file marks it as UNKNOWN.
TEST_F(LogTest, LevelsOutOfRange) {
    struct Case {
        int level;
        int counted_as;
        const char* stored;
        const char* file;
    };
    const Case cases[] = {
        {9, 2, "[ERROR] t", "[ERROR] t"},     {-3, 2, "[ERROR] t", "[ERROR] t"},
        {5, 5, "t", "[UNKNOWN] t"},           {7, 7, "t", "[UNKNOWN] t"},
        {3, 3, "[SYSTEM] t", "[SYSTEM] t"},   {INT16_MIN, 2, "[ERROR] t", "[ERROR] t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Start(BX_LOG_INFO);
        BXI_WriteLog(static_cast<int16_t>(c.level), "t");
        // Every counter is checked, so the write must raise exactly one, and the start before it
        // must leave them all at zero.
        for (int level = 0; level < BX_LOG_LEVEL_COUNT; ++level)
            EXPECT_EQ(Console().counters[level], level == c.counted_as ? 1 : 0) << "counter " << level;
        EXPECT_EQ(StoredTexts(), std::vector<std::string>{c.stored});
        EXPECT_EQ(Console().store[0].level, c.counted_as);
        EXPECT_EQ(FileBodies(), std::vector<std::string>{c.file});
    }
    const std::pair<int, const char*> names[] = {{0, "INFO"},    {1, "WARNING"}, {2, "ERROR"}, {3, "SYSTEM"},
                                                 {4, "UNKNOWN"}, {-1, "UNKNOWN"}, {100, "UNKNOWN"}};
    // The name lookup does not turn bad levels into ERROR as writing does: -1 is UNKNOWN here,
    // while a write at -3 is logged as ERROR.
    for (const auto& n : names) EXPECT_STREQ(BXI_GetLogLevelName(n.first), n.second);
}

TEST_F(LogTest, FilePrintfFormatsLongTextsOnTheHeap) {
    BX_FileHandle* file = BX_FileSystem_OpenFile("logs://printf.txt", "w");
    ASSERT_NE(file, nullptr);
    const std::string long_text(5000, 'q');
    // The result is the number of characters without a terminator: 5000 here, and 4 for "<42>".
    EXPECT_EQ(BXI_FilePrintf(file, "%s", long_text.c_str()), 5000);
    EXPECT_EQ(BXI_FilePrintf(file, "<%d>", 42), 4);
    // The file is closed before it is read back, so that no output is still held in a buffer.
    BX_FileSystem_CloseFile(file);
    // Comparing the whole content also shows that the second write follows the first directly,
    // with no terminator between them.
    EXPECT_EQ(ReadNative(Root(SCHEME_LOGS) + "/printf.txt"), long_text + "<42>");
}

}  // namespace
