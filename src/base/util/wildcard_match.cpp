/*
 * Matches a name in a single loop that remembers just the latest '*' and the place in the name
 * where its run currently ends.
 */
#include "base/util/wildcard_match.h"

namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool BXI_MatchWildcardPattern(const char* name, const char* pattern, bool ignore_case) {
    if (!name || !pattern) return false;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern && (ignore_case ? Fold(*pattern) == Fold(*name) : *pattern == *name)) {
            ++pattern;
            ++name;
        } else if (star) {
            // For "a*bc" on "abbc", the second 'b' fails against 'c'; the '*' then takes the first
            // 'b' and matching restarts at the second.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}
