// Wildcards of FindFiles: ';'-separated patterns where '*' matches any run of characters.
//
// Rules: a pattern is shorter than 512 characters and holds only '*' and the characters of
// virtual paths, but never '/' or "..", so a pattern cannot reach outside the folder it is
// applied to. Matching here is case-sensitive (archive listings); folder listings use the
// operating system's matching.
#pragma once

#include "base/util/array.h"
#include "base/util/strings.h"

constexpr int BX_MAX_WILDCARD = 511;

// The whole name against the whole pattern; '*' matches any run, the empty one included.
bool BXI_MatchWildcard(const char* name, const char* pattern);
// Splits the list at ';' into patterns; false (patterns cleared) when any of them is invalid.
bool BXI_ParseWildcardList(const char* wildcards, BXArray<BXString>& patterns);
