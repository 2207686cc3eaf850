// Launch to the first presented frame: braxo-gl.exe with the sample game (behind the probe
// library that sets an event once the first frame has been presented) against a bare WGL
// program that opens a window, creates a context and presents one cleared frame. Both are
// started as new processes by this one, in turns, so that load changes hit both alike; the
// median of each is printed with their ratio.
//   bench_launch <game folder with braxo-gl.exe> <bare program> [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/wine_timing.h"

namespace {

constexpr DWORD kFirstFrameTimeoutMs = 60000;
constexpr DWORD kExitTimeoutMs = 60000;

// Starts the program in its folder and answers the seconds until the event was set; negative
// when it did not come or the program failed.
double TimeToFirstFrame(const std::string& exe, const std::string& folder, const std::string& arguments, int run) {
    const std::string name = "braxo_bench_first_frame_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(run);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    if (!event) return -1.0;
    SetEnvironmentVariableA("BRAXO_BENCH_FIRST_FRAME_EVENT", name.c_str());
    std::string command = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const double start = wine_timing::Seconds();
    if (!CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", exe.c_str(), GetLastError());
        CloseHandle(event);
        return -1.0;
    }
    HANDLE waits[2] = {event, process.hProcess};
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, kFirstFrameTimeoutMs);
    const double seconds = wine_timing::Seconds() - start;
    double result = woken == WAIT_OBJECT_0 ? seconds : -1.0;
    // The program ends by itself; its exit code must say it ran well.
    if (WaitForSingleObject(process.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, kExitTimeoutMs);
        result = -1.0;
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    if (code != 0) {
        std::fprintf(stderr, "%s ended with %lu\n", exe.c_str(), code);
        result = -1.0;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(event);
    return result;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_launch <game folder> <bare program> [runs]\n");
        return 2;
    }
    const std::string game = argv[1];
    const std::string engine = game + "\\braxo-gl.exe";
    const std::string bare = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

    // One untimed start of each first: the Wine server, the libraries and the file cache warm.
    std::vector<double> engine_times, bare_times;
    for (int run = -1; run < runs; ++run) {
        const double e = TimeToFirstFrame(engine, game, "--features NO_POPUPS", 2 * run + 2);
        const double b = TimeToFirstFrame(bare, FolderOf(bare), "", 2 * run + 3);
        if (e < 0 || b < 0) {
            std::fprintf(stderr, "launch: a run failed (engine %.3f s, bare %.3f s)\n", e, b);
            return 1;
        }
        if (run < 0) continue;
        engine_times.push_back(e);
        bare_times.push_back(b);
    }
    const double e = wine_timing::Median(engine_times), b = wine_timing::Median(bare_times);
    std::printf("launch to first presented frame, median of %d runs under Wine:\n", runs);
    std::printf("  braxo-gl.exe + sample game  %8.1f ms\n", e * 1000.0);
    std::printf("  bare WGL program (anchor)   %8.1f ms\n", b * 1000.0);
    std::printf("  ratio %.2fx (goal <= 1.5x)\n", e / b);
    return 0;
}
