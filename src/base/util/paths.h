// Helpers on '/'-separated virtual paths. Only '/' separates components ('\' is an ordinary
// character); none of them touches the file system.
//
// Parent references: a ".." component followed by '/' cancels the name before it. A name is a
// component that is not empty, "." or ".."; a ".." with no name before it (leading, after
// another "..", after '/' or "//", after ".") stays, and so does a final ".." without '/'.
// So "a/b/../c" is "a/c", "a/../../b" is "../b", "b/../ab/../c" is "c" and "a/b/.." is unchanged.
#pragma once

#include "base/util/strings.h"

// Points just past the last '.' of the last component, inside path; null when that component
// has no '.' or the path is null or empty.
const char* BXI_GetFileExtension(const char* path);
// The path up to, not including, its last '/'; the empty text when there is no '/' or the
// path is null.
BXString BXI_GetDirectoryPart(const char* path);
// The path with parent references collapsed (see above); null for a null path.
BXString BXI_CollapseParentDirs(const char* path);
