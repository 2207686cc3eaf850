// Timing for the benchmarks that run under Wine, where Google Benchmark is not available:
// the performance counter, warm-up runs that are not counted, then repeated runs whose median
// is the result. Each benchmark times its subject and its anchor with the same settings in the
// same process and prints both and their ratio.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wine_timing {

// The short mode of the benchmarks (BRAXO_BENCH_SHORT=1, set by the test command): a few runs,
// every check, no timing goal; the check line "<name>: checks passed" or "<name>: check
// failed: ..." ends the output either way, and a failed check exits with 1.
inline bool ShortMode() {
    const char* value = std::getenv("BRAXO_BENCH_SHORT");
    return value && std::strcmp(value, "1") == 0;
}

inline int CheckLine(const char* name, const char* failure) {
    if (failure && *failure) {
        std::printf("%s: check failed: %s\n", name, failure);
    } else {
        std::printf("%s: checks passed%s\n", name, ShortMode() ? " (short run)" : "");
    }
    std::fflush(stdout);
    return failure && *failure ? 1 : 0;
}

inline double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Runs `run` warm_up times untimed, then `repeats` times timed; answers the median seconds of
// one run. A run that answers false stops the measurement: the answer is then negative.
template <typename Run>
double MedianSeconds(int warm_up, int repeats, Run run) {
    for (int i = 0; i < warm_up; ++i)
        if (!run()) return -1.0;
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const double start = Seconds();
        if (!run()) return -1.0;
        times.push_back(Seconds() - start);
    }
    return Median(times);
}

}  // namespace wine_timing
