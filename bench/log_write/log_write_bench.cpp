// The engine's log writer with its file on (count, store, open, append, flush and close per
// line) against a bare append of the same bytes per line (fopen "a", fwrite, fflush, fclose), on
// one thread and on four at once; wall time per line. Prints the anchor's time / the writer's
// (higher is better). Checks that every line of the writer and of the anchor is in its file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "log_bench_env.h"
#include "support/short_mode.h"

namespace {

std::string g_folder;
std::atomic<long> g_writer_lines{0};
std::atomic<unsigned> g_anchor_number{0};
std::atomic<long> g_anchor_lines[2];  // one thread, four threads

std::string AnchorPath(int threads) { return g_folder + "/anchor-" + std::to_string(threads) + ".log"; }

void BM_LogWriter(benchmark::State& state) {
    for (auto _ : state) BXI_WriteLog(BX_LOG_INFO, log_bench::kText);
    g_writer_lines += long(state.iterations());
}

void BM_BareAppend(benchmark::State& state) {
    const std::string path = AnchorPath(state.threads());
    bool ok = true;
    for (auto _ : state) ok = log_bench::BareAppend(path.c_str(), ++g_anchor_number) && ok;
    if (!ok) state.SkipWithError("a bare append failed");
    g_anchor_lines[state.threads() > 1] += long(state.iterations());
}

BENCHMARK(BM_BareAppend)->MinTime(bench_short::MinTime(1.0))->UseRealTime();
BENCHMARK(BM_LogWriter)->MinTime(bench_short::MinTime(1.0))->UseRealTime();
BENCHMARK(BM_BareAppend)->MinTime(bench_short::MinTime(1.0))->UseRealTime()->Threads(4);
BENCHMARK(BM_LogWriter)->MinTime(bench_short::MinTime(1.0))->UseRealTime()->Threads(4);

// The console output, and per function and thread count the wall time per line.
class TimingReporter : public bench_short::CheckedReporter {
public:
    using Key = std::pair<std::string, int>;
    std::map<Key, double> seconds_per_line;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const Key key{run.run_name.function_name, int(run.threads)};
            seconds_per_line[key] = run.GetAdjustedRealTime();
        }
        CheckedReporter::ReportRuns(runs);
    }
    double Ratio(int threads) {
        const double anchor = seconds_per_line[{"BM_BareAppend", threads}];
        const double writer = seconds_per_line[{"BM_LogWriter", threads}];
        return anchor > 0 && writer > 0 ? anchor / writer : 0.0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    bench_short::Initialize(&argc, argv);
    char folder[] = "/tmp/braxo-bench-log-XXXXXX";
    if (!mkdtemp(folder)) {
        bench_short::Fail("cannot make the benchmark's folder");
        return bench_short::Finish("bench_log_write");
    }
    g_folder = folder;
    const std::string log_path = log_bench::StartLog(g_folder);
    if (log_path.empty()) {
        bench_short::Fail("the log has no file");
        return bench_short::Finish("bench_log_write");
    }
    TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Every line reached its file: the writer's all in one file, each anchor's in its own.
    const long written = log_bench::CountLines(log_path) - log_bench::kHeaderLines;
    if (written != g_writer_lines.load())
        bench_short::Fail("the log file holds " + std::to_string(written) + " of the writer's " +
                          std::to_string(g_writer_lines.load()) + " lines");
    for (int threads : {1, 4}) {
        const long expected = g_anchor_lines[threads > 1].load();
        const long found = log_bench::CountLines(AnchorPath(threads));
        if (found != expected)
            bench_short::Fail("the anchor file of " + std::to_string(threads) + " threads holds " +
                              std::to_string(found) + " of " + std::to_string(expected) + " lines");
    }
    std::printf("ratio one thread (bare append / log writer, wall time per line): %.3f\n", reporter.Ratio(1));
    std::printf("ratio four threads at once (bare append / log writer, wall time per line): %.3f\n",
                reporter.Ratio(4));
    BXI_CloseLog();
    for (const std::string& path : {log_path, AnchorPath(1), AnchorPath(4)}) std::remove(path.c_str());
    rmdir(folder);
    return bench_short::Finish("bench_log_write");
}
