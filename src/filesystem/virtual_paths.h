// Virtual paths: what a valid path is, and the conversions between virtual and native paths.
//
// Rules:
// - A valid virtual path has a known scheme or none, is at most 511 characters long, and its
//   rest (the text after the scheme prefix) does not start with '/', holds neither ".." nor
//   "//", and uses only " ()-./0123456789@A-Z_a-z". So no valid path can name anything
//   outside its scheme's root: no parent references, drives, backslashes or absolute parts.
// - Native paths use '/' separators; a native path is root + '/' + rest.
// - Virtual-to-native conversion for outside callers validates first and answers the empty
//   text for anything invalid or for a scheme without a root.
// - Native-to-virtual conversion matches a root only where a separator (or the end) follows
//   it, so "C:/GameData/x" is not under the root "C:/Game".
#pragma once

#include "base/util/strings.h"
#include "filesystem/schemes.h"

constexpr int BX_MAX_VIRTUAL_PATH = 511;
// Native paths of http:// files longer than this are reported.
constexpr int BX_MAX_NATIVE_PATH = 260;

// One of the characters a virtual path may hold.
bool BXI_IsPathCharacter(char c);
bool BXI_IsPathValid(const char* path, bool require_scheme, bool allow_empty);
// In place: '\' becomes '/', then each "/.." is cut together with the component before it.
void BXI_NormalizePath(char* path);

// Root, '/' unless the root is empty or ends with '/', then the text after "://".
void ConvertPathToNativePath(BXString& out, BXScheme scheme, const char* path);

// The native path of a virtual path with a scheme; the empty text when the path is invalid,
// has no scheme or its scheme has no root.
void BX_ConvertStaticPathToNativeOSPath(BXString& out, const char* path);
// The virtual path of a native path below a scheme root; the empty text when none holds it.
void BX_ConvertNativeOSPathToStaticPath(BXString& out, const char* native_path);

// The local copy of an http:// resource: the URL with every character but ASCII letters,
// digits, '-', '.' and '_' turned into '_', below the cache root ("%s/%s", native) or as
// "cache://%s". The native form is empty while the cache has no root.
void BXI_GetHTTPCachePath(BXString& out, const char* url, bool native);
