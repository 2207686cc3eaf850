// Runs a native command line from a test (reference tools such as python3 or xmllint).
#pragma once

#include <string>

// Answers the command's exit status; -1 where commands cannot be run (the Windows build under
// Wine).
int RunNativeCommand(const std::string& command);
