/*
 * Runs the command through the system shell; one ended by a signal, with no exit status, answers
 * 128.
 */
#include "support/native_command.h"

#include <cstdlib>

#ifndef _WIN32
#include <sys/wait.h>
#endif

int RunNativeCommand(const std::string& command) {
#ifdef _WIN32
    (void)command;
    return -1;
#else
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
#endif
}
