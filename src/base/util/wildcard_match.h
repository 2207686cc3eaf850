// Wildcard matching of whole names: '*' matches any run of characters, the empty one
// included; every other character matches itself (ASCII letters without regard to case when
// asked). Linear: on a mismatch the last '*' takes one more character, no recursion.
#pragma once

bool BXI_MatchWildcardPattern(const char* name, const char* pattern, bool ignore_case);
