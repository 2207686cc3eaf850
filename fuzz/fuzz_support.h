// Shared by the fuzz targets: a failed check aborts, so libFuzzer keeps the input that broke
// it, and the engine's reports go nowhere, so the fuzzer's own output stays readable.
#pragma once

#include <cstdlib>

#include "base/report.h"

inline void FuzzCheck(bool condition) {
    if (!condition) std::abort();
}

inline void FuzzSilenceReports() {
    static const bool silenced = [] {
        BXReportHandlers handlers{[](int, const char*) {}, [](const char*) {}, [](int, const char*) {},
                                  [] { return false; }};
        BXI_SetReportHandlers(&handlers);
        return true;
    }();
    (void)silenced;
}
