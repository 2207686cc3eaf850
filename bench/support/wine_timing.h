// Timing for the benchmarks that run under Wine, where Google Benchmark is not available:
// the performance counter, warm-up runs that are not counted, then repeated runs whose median
// is the result. Each benchmark times its subject and its anchor with the same settings in the
// same process and prints both and their ratio.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace wine_timing {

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
