// Lets a fuzz target name its dictionary in its own build: the flag is added to the command
// line before libFuzzer reads it, unless the run already names one.
#pragma once

#include <cstring>
#include <string>
#include <vector>

inline void FuzzAddDictionary(int* argc, char*** argv, const char* path) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-dict=", 6) == 0) return;
    static std::string flag = std::string("-dict=") + path;
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + 1, &flag[0]);
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
}
