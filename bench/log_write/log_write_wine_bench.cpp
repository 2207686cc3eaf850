// The log-write benchmark for the Windows build, run under Wine by scripts/bench (Google
// Benchmark is not available there): the same subject and anchor as log_write_bench.cpp.
// - One thread: the engine's log writer with its file on against a bare append of the same bytes
//   per line (fopen "a", fwrite, fflush, fclose); the two take turns every 500 lines, so other
//   load on the machine falls on both alike.
// - Four threads at once, each writing its share of the lines; the two take turns run by run.
// Wall time. Prints the anchor's time / the writer's (higher is better) per round and over all.
// Checks that every line of the writer is in the log file and every line of the one-thread anchor
// in its file; the four-thread anchor's count is only printed (this C runtime appends in two
// steps, so bare appends from threads at once can overwrite each other).
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "log_bench_env.h"
#include "support/wine_timing.h"

namespace {

const bool kShort = wine_timing::ShortMode();
const int kLines = kShort ? 1000 : 10000;  // per round and way
constexpr int kTurn = 500;
const int kRounds = kShort ? 1 : 5;
constexpr int kThreads = 4;

std::atomic<unsigned> g_anchor_number{0};
long g_writer_lines = 0;

// count lines in one way: the writer (way 0) or the bare append to path (way 1); false when an
// append failed.
bool WriteLines(int way, const std::string& path, int count) {
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        if (way == 0) BXI_WriteLog(BX_LOG_INFO, log_bench::kText);
        else ok = log_bench::BareAppend(path.c_str(), ++g_anchor_number) && ok;
    }
    return ok;
}

// Seconds per way over one round on this thread.
bool OneThreadRound(const std::string& anchor, double seconds[2]) {
    seconds[0] = seconds[1] = 0;
    bool ok = true;
    for (int first = 0; first < kLines; first += kTurn) {
        for (int way = 1; way >= 0; --way) {
            const double start = wine_timing::Seconds();
            ok = WriteLines(way, anchor, kTurn) && ok;
            seconds[way] += wine_timing::Seconds() - start;
        }
    }
    g_writer_lines += kLines;
    return ok;
}

// Seconds of kThreads threads writing kLines lines between them in one way.
double ThreadsAtOnce(int way, const std::string& anchor) {
    const double start = wine_timing::Seconds();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&] { WriteLines(way, anchor, kLines / kThreads); });
    for (std::thread& thread : threads) thread.join();
    if (way == 0) g_writer_lines += kLines / kThreads * kThreads;
    return wine_timing::Seconds() - start;
}

}  // namespace

int main() {
    char temp[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, temp)) return wine_timing::CheckLine("bench_log_write", "no temporary folder");
    std::string folder = std::string(temp) + "braxo-bench-log-" + std::to_string(GetCurrentProcessId());
    for (char& c : folder)
        if (c == '\\') c = '/';
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string log_path = log_bench::StartLog(folder);
    if (log_path.empty()) return wine_timing::CheckLine("bench_log_write", "the log has no file");
    const std::string anchor_one = folder + "/anchor-1.log", anchor_four = folder + "/anchor-4.log";

    bool ok = true;
    double seconds[2], totals[2] = {};
    ok = OneThreadRound(anchor_one, seconds);  // warm-up: the first opens of both files
    for (int round = 0; round < kRounds; ++round) {
        ok = OneThreadRound(anchor_one, seconds) && ok;
        totals[0] += seconds[0];
        totals[1] += seconds[1];
        std::printf("One thread, round %d: bare append %.1f us per line; bare append / log writer: %.3f\n", round + 1,
                    seconds[1] / kLines * 1e6, seconds[1] / seconds[0]);
    }
    std::printf("One thread (%d lines per way and round, %d rounds), bare append / log writer: %.3f "
                "(bare append %.1f us, log writer %.1f us per line)\n",
                kLines, kRounds, totals[1] / totals[0], totals[1] / (kLines * kRounds) * 1e6,
                totals[0] / (kLines * kRounds) * 1e6);

    double threaded[2] = {};
    for (int round = 0; round < kRounds; ++round) {
        double taken[2];
        for (int i = 0; i < 2; ++i) {
            const int way = (round + i) % 2;
            taken[way] = ThreadsAtOnce(way, anchor_four);
            threaded[way] += taken[way];
        }
        std::printf("%d threads at once, round %d: bare append / log writer: %.3f\n", kThreads, round + 1,
                    taken[1] / taken[0]);
    }
    std::printf("%d threads at once (%d lines between them per way and round, %d rounds), bare append / log "
                "writer: %.3f (bare append %.1f us, log writer %.1f us per line)\n",
                kThreads, kLines, kRounds, threaded[1] / threaded[0], threaded[1] / (kLines * kRounds) * 1e6,
                threaded[0] / (kLines * kRounds) * 1e6);

    const long written = log_bench::CountLines(log_path) - log_bench::kHeaderLines;
    const long anchor_one_lines = log_bench::CountLines(anchor_one);
    const long anchor_expected = long(kLines) * (kRounds + 1);
    const long anchor_four_lines = log_bench::CountLines(anchor_four);
    std::printf("Bare appends of %d threads at once: %ld of %ld lines in the file\n", kThreads, anchor_four_lines,
                long(kLines / kThreads * kThreads) * kRounds);
    BXI_CloseLog();
    for (const std::string& path : {log_path, anchor_one, anchor_four}) DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());

    char failure[160] = "";
    if (!ok) std::snprintf(failure, sizeof(failure), "a bare append failed");
    else if (written != g_writer_lines)
        std::snprintf(failure, sizeof(failure), "the log file holds %ld of the writer's %ld lines", written,
                      g_writer_lines);
    else if (anchor_one_lines != anchor_expected)
        std::snprintf(failure, sizeof(failure), "the anchor's file holds %ld of %ld lines", anchor_one_lines,
                      anchor_expected);
    return wine_timing::CheckLine("bench_log_write", failure);
}
