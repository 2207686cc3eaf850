// The bare programs' start-up notes, in the form the engine writes them for the launch
// benchmark: when BRAXO_STARTUP_TRACE names a file, "frequency <f>" and then one
// "<performance counter> <step>" line per step, written once at the end.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>

class BareTrace {
public:
    void Step(const char* name) {
        if (count_ >= kMax) return;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        ticks_[count_] = now.QuadPart;
        names_[count_++] = name;
    }
    void Write() const {
        const char* path = std::getenv("BRAXO_STARTUP_TRACE");
        if (!path || !*path) return;
        FILE* file = std::fopen(path, "w");
        if (!file) return;
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        std::fprintf(file, "frequency %lld\n", static_cast<long long>(frequency.QuadPart));
        for (int i = 0; i < count_; ++i) std::fprintf(file, "%lld %s\n", static_cast<long long>(ticks_[i]), names_[i]);
        std::fclose(file);
    }

private:
    static constexpr int kMax = 16;
    long long ticks_[kMax] = {};
    const char* names_[kMax] = {};
    int count_ = 0;
};
