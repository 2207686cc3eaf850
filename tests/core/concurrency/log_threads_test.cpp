// The log writer used from several threads: line numbers, the file's line form with the
// writing thread's name, and the store and counters under concurrent writers.
#include <atomic>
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
    ASSERT_EQ(lines.size(), 2u + 5u);
    ASSERT_EQ(Console().store.Count(), 5);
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
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i + 1) << "stored in number order";
    EXPECT_EQ(Console().counters[BX_LOG_WARNING], kThreads * kLines);
    EXPECT_STREQ(Console().store[0].thread_name, "MAIN");  // threads without a name
}

}  // namespace
