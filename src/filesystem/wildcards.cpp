/*
 * Cuts a pattern list into tokens and stores each one only after it has passed the checks; the
 * matching itself is left to the shared matcher.
 */
#include "filesystem/wildcards.h"

#include <cstring>

#include "base/util/wildcard_match.h"
#include "filesystem/virtual_paths.h"

bool BXI_MatchWildcard(const char* name, const char* pattern) {
    return BXI_MatchWildcardPattern(name, pattern, false);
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
        // '*' is let through here because the path character test refuses it. That test accepts
        // '/', hence the separate check above.
        for (const char* c = pattern; valid && *c; ++c) valid = *c == '*' || BXI_IsPathCharacter(*c);
        if (!valid) {
            patterns.Clear();
            return false;
        }
        patterns.Push(BXString(pattern));
    }
    return true;
}
