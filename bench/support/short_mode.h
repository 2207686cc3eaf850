// The short mode of the native benchmarks: with BRAXO_BENCH_SHORT=1 in the environment (the
// test command sets it) a benchmark runs a few iterations of each of its measurements and makes
// every check it makes in a full run (pictures, draw counts, allocations, decoded bytes), but
// has no timing goal. Either way it ends with one check line, "<name>: checks passed" or
// "<name>: check failed: ...", and a failed check makes its exit code 1, so that a benchmark
// whose checks rot fails the tests instead of printing a ratio of wrong work.
//
// A check inside a Google Benchmark function is state.SkipWithError; CheckedReporter collects
// those. Checks outside the benchmark functions go to Fail.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench_short {

inline bool Enabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("BRAXO_BENCH_SHORT");
        return value && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

// A benchmark's own minimum time, or a token one in short mode (one or a few iterations).
inline double MinTime(double seconds) { return Enabled() ? 0.001 : seconds; }
// A benchmark's own fixed iteration count, or at most two in short mode.
inline int Iterations(int iterations) { return Enabled() ? std::min(iterations, 2) : iterations; }
// A loop count of the benchmark's own timing (rounds, runs), or one in short mode.
inline int Rounds(int rounds) { return Enabled() ? 1 : rounds; }

// The failed checks of this process.
inline std::vector<std::string>& Failures() {
    static std::vector<std::string> failures;
    return failures;
}

inline void Fail(const std::string& what) {
    std::fprintf(stderr, "check failed: %s\n", what.c_str());
    Failures().push_back(what);
}

// benchmark::Initialize; in short mode the default minimum time per benchmark becomes a token
// one first (the command line can still override it).
inline void Initialize(int* argc, char** argv) {
    static std::vector<char*> arguments;
    static char short_time[] = "--benchmark_min_time=0.001";
    if (Enabled()) {
        arguments.assign(argv, argv + *argc);
        arguments.insert(arguments.begin() + (*argc > 0 ? 1 : 0), short_time);
        arguments.push_back(nullptr);
        *argc += 1;
        benchmark::Initialize(argc, arguments.data());
        return;
    }
    benchmark::Initialize(argc, argv);
}

// The console output, and every benchmark that skipped with an error as a failed check.
class CheckedReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) Fail(run.benchmark_name() + ": " + run.error_message);
        ConsoleReporter::ReportRuns(runs);
    }
};

// The check line and the exit code.
inline int Finish(const char* name) {
    const std::vector<std::string>& failures = Failures();
    if (failures.empty()) {
        std::printf("%s: checks passed%s\n", name, Enabled() ? " (short run)" : "");
        std::fflush(stdout);
        return 0;
    }
    std::string all;
    for (const std::string& failure : failures) all += (all.empty() ? "" : "; ") + failure;
    std::printf("%s: check failed: %s\n", name, all.c_str());
    std::fflush(stdout);
    return 1;
}

}  // namespace bench_short
