// Virtual paths on arbitrary text: no valid path converts to a native path outside its root,
// conversions back land under a scheme, cache names hold only their character set, and
// wildcard lists never hold a pattern that climbs out of a folder. The input is a path, then
// optionally '\n' and a name for the wildcard matcher.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "filesystem/schemes.h"
#include "filesystem/virtual_paths.h"
#include "filesystem/wildcards.h"

namespace {

void Quiet(int, const char*) {}
void QuietDebug(const char*) {}
bool NotDeveloper() { return false; }

// The fuzzer enters this program once per input in the same process, so the flag keeps handlers
// and roots from being set again for each one.
void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    // Static, so the address handed over stays good after this function returns.
    static const BXReportHandlers quiet = {Quiet, QuietDebug, Quiet, NotDeveloper};
    BXI_SetReportHandlers(&quiet);
    // The position here is the scheme's index, so the order must follow BXScheme. A scheme added
    // without a root here would leave a null pointer at the end of the list.
    const char* const roots[BX_SCHEME_COUNT] = {"/u/app/cache", "/u/docs", "http://", "/u/app/logs", "/g",
                                                "/g",           "/u/app/save", "/u/app", ""};
    for (int i = 0; i < BX_SCHEME_COUNT; ++i) BXI_FileSystemState().roots[i].Set(roots[i]);
}

// Reference matcher: a table over prefixes of name and pattern.
bool ReferenceMatch(const std::string& name, const std::string& pattern) {
    std::vector<std::vector<bool>> m(name.size() + 1, std::vector<bool>(pattern.size() + 1, false));
    m[0][0] = true;
    // An empty name matches only a pattern made of stars: "**" does, "*a" does not.
    for (size_t j = 1; j <= pattern.size(); ++j) m[0][j] = m[0][j - 1] && pattern[j - 1] == '*';
    for (size_t i = 1; i <= name.size(); ++i) {
        for (size_t j = 1; j <= pattern.size(); ++j) {
            // A star either stands for nothing (the cell to the left) or takes one more character
            // of the name (the cell above). For "ab" against "a*", m[1][1] gives m[1][2], and that
            // gives m[2][2]. Every other pattern character, '?' included, matches only itself.
            m[i][j] = pattern[j - 1] == '*' ? (m[i][j - 1] || m[i - 1][j])
                                             : (m[i - 1][j - 1] && pattern[j - 1] == name[i - 1]);
        }
    }
    return m[name.size()][pattern.size()];
}

void Fail() { std::abort(); }

void CheckPath(const std::string& path) {
    const char* text = path.c_str();
    // Runs all four flag combinations; the answers are dropped, so this only exercises the call.
    for (int flags = 0; flags < 4; ++flags) BXI_IsPathValid(text, flags & 1, flags & 2);

    BXString native;
    BX_ConvertStaticPathToNativeOSPath(native, text);
    // An empty result means the path was not converted, which leaves nothing to check.
    if (native.text[0]) {
        if (!BXI_IsPathValid(text, true, true)) Fail();
        BXScheme scheme = BXI_GetSchemeIndex(text);
        std::string root = BXI_GetSchemeRoot(scheme);
        std::string result = native.text;
        // The slash is part of the comparison, so "/u/docsx" does not pass for the root "/u/docs".
        // The HTTP root already ends in slashes and is exempt.
        if (result.compare(0, root.size() + 1, root + "/") != 0 && scheme != SCHEME_HTTP) Fail();
        std::string rest = result.substr(root.size());
        if (rest.find("/../") != std::string::npos || rest.find('\\') != std::string::npos ||
            rest.find(':') != std::string::npos || (rest.size() >= 3 && rest.compare(rest.size() - 3, 3, "/..") == 0))
            Fail();
    }

    std::string normal = path;
    BXI_NormalizePath(&normal[0]);
    // The call works in place and may shorten the text, so the size is cut back to the new
    // terminator before it is compared.
    normal.resize(std::strlen(normal.c_str()));
    if (normal.size() > path.size() || normal.find('\\') != std::string::npos) Fail();

    BXString virtual_path;
    BX_ConvertNativeOSPathToStaticPath(virtual_path, text);
    if (virtual_path.text[0] && !std::strstr(virtual_path.text, "://")) Fail();

    BXString cache;
    BXI_GetHTTPCachePath(cache, text, false);
    // The first eight characters are skipped, so the character set applies only from the ninth on.
    for (const char* c = cache.text + 8; *c; ++c)
        if (!std::strchr("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._", *c)) Fail();
}

void CheckWildcards(const std::string& list, const std::string& name) {
    BXArray<BXString> patterns;
    if (!BXI_ParseWildcardList(list.c_str(), patterns)) return;
    for (int i = 0; i < patterns.Count(); ++i) {
        const char* pattern = patterns[i].text;
        if (std::strchr(pattern, '/') || std::strstr(pattern, "..") || std::strlen(pattern) > BX_MAX_WILDCARD) Fail();
        // The limits keep the reference table at 257 by 257 cells or fewer for each pattern.
        if (name.size() <= 256 && std::strlen(pattern) <= 256 &&
            BXI_MatchWildcard(name.c_str(), pattern) != ReferenceMatch(name, pattern))
            Fail();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    std::string input(reinterpret_cast<const char*>(data), size);
    input.resize(std::strlen(input.c_str()));  // texts end at their first NUL
    size_t newline = input.find('\n');
    std::string first = input.substr(0, newline);
    // Without a newline the whole input serves as path, wildcard list and name alike.
    std::string second = newline == std::string::npos ? first : input.substr(newline + 1);
    CheckPath(first);
    CheckWildcards(first, second);
    return 0;
}
