// The command line copy and the replaceable process ending. std::exit is the system's ending
// on both builds: it runs the exit handlers and static destructors, as the engine expects.
#include "platform/process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/util/strings.h"

namespace {

char* g_command_line = nullptr;

void EndProcess(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

std::atomic<BXProcessExitHandler> g_exit_handler{EndProcess};

struct CommandLineReleaser {
    ~CommandLineReleaser() {
        std::free(g_command_line);
        g_command_line = nullptr;
    }
} g_releaser;

}  // namespace

void BXI_SetCommandLine(const char* text) {
    char* copy = BXI_DuplicateString(text ? text : "");
    std::free(g_command_line);
    g_command_line = copy;
}

const char* BXI_GetCommandLine() { return g_command_line ? g_command_line : ""; }

BXProcessExitHandler BXI_SetProcessExitHandler(BXProcessExitHandler handler) {
    return g_exit_handler.exchange(handler ? handler : EndProcess);
}

void BXI_ExitProcess(int code) { g_exit_handler.load()(code); }
