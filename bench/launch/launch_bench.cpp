// Launch to the first presented frame: one of the programs with the sample game (behind the
// probe library that sets an event once the first frame has been presented) against a bare
// program of the same graphics interface that opens a window and presents one cleared frame.
// Both are started as new processes by this one, in turns, so that load changes hit both alike;
// the median of each is printed with their ratio, the machine's load average, and the median
// timeline of each program's start-up steps (the notes both write to the file named by
// BRAXO_STARTUP_TRACE, set against the moment this process started them).
//   bench_launch <game folder> <bare program> [runs]            braxo-gl.exe, bare WGL
//   bench_launch_d3d11 <game folder> <bare program> [runs]      braxo-d3d11.exe, bare Direct3D 11
// With BRAXO_BENCH_SHORT=1 each program runs once, every check is made (the first frame came,
// both exit codes are 0, both timelines end with the first presented frame, the engine's shows
// its start-up prefetch) and one line says whether they passed; no timing goal.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/wine_timing.h"

#ifndef BENCH_ENGINE_EXE
#define BENCH_ENGINE_EXE "braxo-gl.exe"
#define BENCH_NAME "bench_launch"
#define BENCH_ANCHOR "bare WGL program"
#define BENCH_PREFETCH_STEPS \
    "prefetch: graphics driver", "prefetch: game pads", "prefetch: sound devices", "prefetch: cursors"
#endif

namespace {

constexpr DWORD kFirstFrameTimeoutMs = 60000;
constexpr DWORD kExitTimeoutMs = 60000;
constexpr double kGoal = 1.5;
// The start-up prefetch's steps that the engine's timeline must show (the sample plays sound).
const char* const kPrefetchSteps[] = {BENCH_PREFETCH_STEPS};

struct Step {
    std::string name;
    double seconds;  // since the program was started
};

struct Run {
    double first_frame = -1.0;  // negative: the run failed
    std::vector<Step> steps;
};

double CounterSeconds(long long ticks, long long frequency) {
    return static_cast<double>(ticks) / static_cast<double>(frequency);
}

// Reads the notes a program wrote; the counter is the one wine_timing reads.
std::vector<Step> ReadTrace(const std::string& path, double start) {
    std::vector<Step> steps;
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return steps;
    long long frequency = 0;
    char line[512];
    if (std::fgets(line, sizeof line, file) && std::sscanf(line, "frequency %lld", &frequency) == 1 && frequency > 0) {
        while (std::fgets(line, sizeof line, file)) {
            long long ticks = 0;
            int used = 0;
            if (std::sscanf(line, "%lld %n", &ticks, &used) != 1) continue;
            std::string name = line + used;
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
            steps.push_back(Step{name, CounterSeconds(ticks, frequency) - start});
        }
    }
    std::fclose(file);
    return steps;
}

std::string TracePath(int run) {
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    std::string path = length > 0 && length < MAX_PATH ? folder : ".\\";
    return path + "braxo_bench_trace_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(run) + ".txt";
}

// Starts the program in its folder and answers the seconds until the event was set (negative
// when it did not come or the program failed) and the program's timeline.
Run StartAndTime(const std::string& exe, const std::string& folder, const std::string& arguments, int number) {
    Run run;
    const std::string name = "braxo_bench_first_frame_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(number);
    const std::string trace = TracePath(number);
    DeleteFileA(trace.c_str());
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    if (!event) return run;
    SetEnvironmentVariableA("BRAXO_BENCH_FIRST_FRAME_EVENT", name.c_str());
    SetEnvironmentVariableA("BRAXO_STARTUP_TRACE", trace.c_str());
    std::string command = "\"" + exe + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const double start = wine_timing::Seconds();
    if (!CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", exe.c_str(), GetLastError());
        CloseHandle(event);
        return run;
    }
    HANDLE waits[2] = {event, process.hProcess};
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, kFirstFrameTimeoutMs);
    const double seconds = wine_timing::Seconds() - start;
    run.first_frame = woken == WAIT_OBJECT_0 ? seconds : -1.0;
    if (woken != WAIT_OBJECT_0) std::fprintf(stderr, "%s: no first frame\n", exe.c_str());
    // The program ends by itself; its exit code must say it ran well.
    if (WaitForSingleObject(process.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "%s did not end\n", exe.c_str());
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, kExitTimeoutMs);
        run.first_frame = -1.0;
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    if (code != 0) {
        std::fprintf(stderr, "%s ended with %lu\n", exe.c_str(), code);
        run.first_frame = -1.0;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(event);
    run.steps = ReadTrace(trace, start);
    DeleteFileA(trace.c_str());
    if (run.steps.empty() || run.steps.back().name != "first frame presented") {
        std::fprintf(stderr, "%s: its start-up notes do not end with the first presented frame\n", exe.c_str());
        run.first_frame = -1.0;
    }
    return run;
}

// The engine's timeline shows every step of its start-up prefetch.
bool HasPrefetchSteps(const Run& run) {
    bool all = true;
    for (const char* wanted : kPrefetchSteps) {
        bool found = false;
        for (const Step& step : run.steps) found = found || step.name == wanted;
        if (!found) std::fprintf(stderr, "%s: its start-up notes lack \"%s\"\n", BENCH_ENGINE_EXE, wanted);
        all = all && found;
    }
    return all;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The load average of the machine (Wine shows the host's /proc on drive Z:).
std::string LoadAverage() {
    FILE* file = std::fopen("Z:\\proc\\loadavg", "r");
    if (!file) return "unknown";
    char text[128] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    if (!read) return "unknown";
    double one = 0, five = 0, fifteen = 0;
    if (std::sscanf(text, "%lf %lf %lf", &one, &five, &fifteen) != 3) return "unknown";
    char formatted[64];
    std::snprintf(formatted, sizeof formatted, "%.2f %.2f %.2f", one, five, fifteen);
    return formatted;
}

// The median timeline over the runs: each step of the first run's list, matched in the other
// runs by its name and how often the name came before it.
void PrintTimeline(const char* title, const std::vector<Run>& runs) {
    if (runs.empty()) return;
    std::printf("  %s, median ms since the process was started (step: end, length):\n", title);
    const std::vector<Step>& first = runs.front().steps;
    double previous = 0.0;
    for (size_t i = 0; i < first.size(); ++i) {
        int occurrence = 0;
        for (size_t j = 0; j < i; ++j) occurrence += first[j].name == first[i].name;
        std::vector<double> ends;
        for (const Run& run : runs) {
            int seen = 0;
            for (const Step& step : run.steps) {
                if (step.name != first[i].name) continue;
                if (seen++ == occurrence) {
                    ends.push_back(step.seconds);
                    break;
                }
            }
        }
        const double end = wine_timing::Median(ends);
        std::printf("    %-52s %8.1f %+8.1f\n", first[i].name.c_str(), end * 1000.0, (end - previous) * 1000.0);
        previous = end;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <game folder> <bare program> [runs]\n", BENCH_NAME);
        return 2;
    }
    const char* short_setting = std::getenv("BRAXO_BENCH_SHORT");
    const bool short_mode = short_setting && std::strcmp(short_setting, "1") == 0;
    const std::string game = argv[1];
    const std::string engine = game + "\\" BENCH_ENGINE_EXE;
    const std::string bare = argv[2];
    const int runs = short_mode ? 1 : argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const std::string load_before = LoadAverage();

    // Unless short: one untimed start of each first, so that the Wine server, the libraries and
    // the file cache are warm.
    std::vector<Run> engine_runs, bare_runs;
    for (int run = short_mode ? 0 : -1; run < runs; ++run) {
        const Run e = StartAndTime(engine, game, "--features NO_POPUPS", 2 * run + 2);
        const Run b = StartAndTime(bare, FolderOf(bare), "", 2 * run + 3);
        if (e.first_frame < 0 || b.first_frame < 0) {
            std::fprintf(stderr, "%s: a run failed (engine %.3f s, bare %.3f s)\n", BENCH_NAME, e.first_frame,
                         b.first_frame);
            if (short_mode) std::printf("%s: check failed: a run did not reach its first frame\n", BENCH_NAME);
            return 1;
        }
        // Only a run that came to its first frame says whether the prefetch ran.
        if (!HasPrefetchSteps(e)) {
            if (short_mode) std::printf("%s: check failed: the start-up prefetch did not run\n", BENCH_NAME);
            return 1;
        }
        if (run < 0) continue;
        engine_runs.push_back(e);
        bare_runs.push_back(b);
    }
    if (short_mode) {
        std::printf("%s: checks passed\n", BENCH_NAME);
        return 0;
    }
    std::vector<double> engine_times, bare_times;
    for (const Run& run : engine_runs) engine_times.push_back(run.first_frame);
    for (const Run& run : bare_runs) bare_times.push_back(run.first_frame);
    const double e = wine_timing::Median(engine_times), b = wine_timing::Median(bare_times);
    std::printf("launch to first presented frame, median of %d runs under Wine (load average %s before, %s after):\n",
                runs, load_before.c_str(), LoadAverage().c_str());
    std::printf("  %-27s %8.1f ms\n", BENCH_ENGINE_EXE " + sample game", e * 1000.0);
    std::printf("  %-27s %8.1f ms\n", BENCH_ANCHOR " (anchor)", b * 1000.0);
    std::printf("  ratio %.2fx (goal <= %.1fx)\n", e / b, kGoal);
    PrintTimeline(BENCH_ENGINE_EXE, engine_runs);
    PrintTimeline(BENCH_ANCHOR, bare_runs);
    return 0;
}
