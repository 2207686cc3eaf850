// The boundary between the API tables and the engine code behind them: no exception may
// unwind into the program library or an extension module. Every entry point runs its body
// through BXI_GuardApiCall, which answers the entry point's default and writes an ERROR line
// when the body throws.
#pragma once

#include <exception>
#include <utility>

// Writes "<function>: <what> (the call answered its default)." at level ERROR; never throws.
void BXI_ReportApiException(const char* function, const char* what) noexcept;

template <typename Result, typename Body>
Result BXI_GuardApiCall(const char* function, Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        BXI_ReportApiException(function, error.what());
    } catch (...) {
        BXI_ReportApiException(function, "unknown exception");
    }
    return fallback;
}

template <typename Body>
void BXI_GuardApiCall(const char* function, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& error) {
        BXI_ReportApiException(function, error.what());
    } catch (...) {
        BXI_ReportApiException(function, "unknown exception");
    }
}
