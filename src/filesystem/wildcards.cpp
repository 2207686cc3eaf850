#include "filesystem/wildcards.h"

#include <cstring>

#include "filesystem/virtual_paths.h"

bool BXI_MatchWildcard(const char* name, const char* pattern) {
    if (!name || !pattern) return false;
    // On a mismatch the last '*' takes one more character: every position where the rest of
    // the pattern could start is tried, in linear passes rather than by recursion.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

bool BXI_ParseWildcardList(const char* wildcards, BXArray<BXString>& patterns) {
    patterns.Clear();
    constexpr int kTokenBuffer = 1023;
    char token[kTokenBuffer];
    int count = BXI_CountTokens(wildcards, ";");
    for (int i = 0; i < count; ++i) {
        const char* pattern = BXI_GetToken(token, kTokenBuffer, wildcards, ";", i);
        bool valid = pattern && std::strlen(pattern) <= BX_MAX_WILDCARD && !std::strchr(pattern, '/') &&
                     !std::strstr(pattern, "..");
        for (const char* c = pattern; valid && *c; ++c) valid = *c == '*' || BXI_IsPathCharacter(*c);
        if (!valid) {
            patterns.Clear();
            return false;
        }
        patterns.Push(BXString(pattern));
    }
    return true;
}
