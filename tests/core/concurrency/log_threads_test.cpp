// The log writer used from several threads: line numbers, the file's line form with the
// writing thread's name, and the store and counters under concurrent writers.
#include <atomic>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/log/log_test_env.h"
#include "base/threading/threads.h"

namespace {

void BX_CALL LogFromWorker(void* done) {
    BXI_WriteLog(BX_LOG_INFO, "from worker");
    BXI_WriteLog(BX_LOG_ERROR, "worker failed");
    // Set after both lines are written. The main thread waits for it before logging again, which
    // fixes the worker's lines as numbers 3 and 4.
    static_cast<std::atomic<bool>*>(done)->store(true);
}

TEST_F(LogTest, LineFormats) {
    Start(BX_LOG_INFO);
    BXI_WriteLog(BX_LOG_WARNING, "watch out");
    BXI_WriteLog(BX_LOG_INFO, "plain info");
    std::atomic<bool> done{false};
    ASSERT_GT(BX_Threading_CreateThread("Worker", LogFromWorker, &done, 0), 1);
    while (!done.load()) std::this_thread::yield();
    BXI_WriteLog(BX_LOG_SYSTEM, "system");

    // The file line names the writing thread in front of the text, except for MAIN. The stored
    // text leaves that out because the entry has its own thread_name.
    struct Line {
        const char* file;  // after the number and time
        const char* stored;
        const char* thread;
        int level;
    };
    const Line expected[] = {
        {"[WARNING] watch out", "[WARNING] watch out", "MAIN", 1},
        {"plain info", "plain info", "MAIN", 0},
        {"[Worker]> from worker", "from worker", "Worker", 0},
        {"[Worker]> [ERROR] worker failed", "[ERROR] worker failed", "Worker", 2},
        {"[SYSTEM] system", "[SYSTEM] system", "MAIN", 3},
    };
    const std::vector<std::string> lines = FileLines();
    // The file already has two lines before the first logged one, hence the offset of 2 here and
    // in the loop.
    ASSERT_EQ(lines.size(), 2u + 5u);
    ASSERT_EQ(Console().store.Count(), 5);
    // A number of four digits, then hour, minute and second with a dot before the seconds, as in
    // "0001: [14:05.09] plain info". Group 5 is the rest of the line.
    const std::regex form(R"((\d{4}): \[(\d{2}):(\d{2})\.(\d{2})\] (.*))");
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].file);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[2 + i], match, form)) << lines[2 + i];
        EXPECT_EQ(std::stoi(match[1]), i + 1);
        EXPECT_LT(std::stoi(match[2]), 24);
        EXPECT_LT(std::stoi(match[3]), 60);
        EXPECT_EQ(match[5].str(), expected[i].file);
        const BXLogEntry& entry = Console().store[i];
        EXPECT_EQ(entry.number, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(entry.level, expected[i].level);
        EXPECT_STREQ(entry.text, expected[i].stored);
        EXPECT_STREQ(entry.thread_name, expected[i].thread);
        EXPECT_EQ(entry.time.minute, std::stoi(match[3]));
    }
}

TEST_F(LogTest, ThreadsGetDistinctConsecutiveNumbers) {
    Start(BX_LOG_INFO, false, false);
    constexpr int kThreads = 4, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kLines; ++i) BXI_WriteLog(BX_LOG_WARNING, "line");
        });
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(Console().store.Count(), kThreads * kLines);
    std::vector<uint32_t> numbers;
    for (int i = 0; i < Console().store.Count(); ++i) numbers.push_back(Console().store[i].number);
    // Entry i must carry number i + 1. That holds only if taking a number and storing the entry
    // happen as one step; otherwise two threads could store their entries in swapped order.
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i + 1) << "stored in number order";
    EXPECT_EQ(Console().counters[BX_LOG_WARNING], kThreads * kLines);
    // Threads started with std::thread and never given a name are stored under the same name as
    // the main thread.
    EXPECT_STREQ(Console().store[0].thread_name, "MAIN");  // threads without a name
}

// Threads writing at once each open, append and close the file per line; the C runtime of the
// Windows build appends by seeking to the end and then writing, two steps another thread's
// append can come between. Every line must reach the file whole, in any order.
TEST_F(LogTest, EveryLineOfThreadsWritingAtOnceReachesTheFile) {
    Start(BX_LOG_INFO);
    constexpr int kThreads = 8, kLines = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            char text[32];
            for (int i = 0; i < kLines; ++i) {
                std::snprintf(text, sizeof(text), "thread %d line %d", t, i);
                BXI_WriteLog(BX_LOG_INFO, text);
            }
        });
    for (std::thread& thread : threads) thread.join();

    const std::vector<std::string> lines = FileLines();
    std::vector<int> seen_number(kThreads * kLines + 1, 0), seen_line(kThreads * kLines, 0);
    int whole = 0;
    for (size_t i = 2; i < lines.size(); ++i) {
        int number = 0, h = 0, m = 0, s = 0, t = -1, line = -1, end = 0;
        // %n stores how many characters were read and does not count towards the result, so a full
        // match answers 6. Requiring end to equal the length rejects a line with another one's
        // text stuck to it, and the range checks keep the indexes below within their arrays.
        if (std::sscanf(lines[i].c_str(), "%d: [%d:%d.%d] thread %d line %d%n", &number, &h, &m, &s, &t, &line,
                        &end) != 6 ||
            end != static_cast<int>(lines[i].size()) || number < 1 || number > kThreads * kLines || t < 0 ||
            t >= kThreads || line < 0 || line >= kLines) {
            ADD_FAILURE() << "not a whole line: " << lines[i];
            continue;
        }
        ++seen_number[number];
        ++seen_line[t * kLines + line];
        ++whole;
    }
    // Two opening lines plus 8 * 5000 logged ones, 40002 in all.
    EXPECT_EQ(lines.size(), 2u + kThreads * kLines);
    EXPECT_EQ(whole, kThreads * kLines);
    int missing = 0, doubled = 0;
    for (int i = 0; i < kThreads * kLines; ++i) {
        missing += seen_line[i] == 0;
        // Counts a text that appears twice as well as a line number given out twice.
        doubled += seen_line[i] > 1 || seen_number[i + 1] > 1;
    }
    EXPECT_EQ(missing, 0) << "lines lost";
    EXPECT_EQ(doubled, 0);
}

}  // namespace
