// The argument rules of the platform calls that need no window: which links may be opened,
// the clip switch and the file dialog's "path;filter" argument.
#include <cstdio>
#include <cstring>

#include "base/report.h"
#include "base/util/paths.h"
#include "base/util/strings.h"
#include "filesystem/virtual_paths.h"
#include "windows_backends/platform_calls/windows_platform_call.h"

namespace {

bool StartsWithIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *prefix) return false;
    }
    return true;
}

bool IsSameIgnoringCase(const char* a, const char* b) {
    return StartsWithIgnoringCase(a, b) && std::strlen(a) == std::strlen(b);
}

void ToBackslashes(char* text) {
    for (; *text; ++text)
        if (*text == '/') *text = '\\';
}

// The platform client behind steam: links also runs and installs games and opens its console;
// only its store pages may be opened: "steam://purchase/<id>" or "steam://store/<id>", the id of
// letters, digits, '-' and '_' (empty: the store's front page).
bool IsStoreLink(const char* link) {
    const char* id = nullptr;
    if (StartsWithIgnoringCase(link, "steam://purchase/"))
        id = link + std::strlen("steam://purchase/");
    else if (StartsWithIgnoringCase(link, "steam://store/"))
        id = link + std::strlen("steam://store/");
    if (!id) return false;
    for (; *id; ++id) {
        const char c = *id;
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '-' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

bool BXI_IsOpenableUrl(const char* link) {
    return link && (StartsWithIgnoringCase(link, "http://") || StartsWithIgnoringCase(link, "https://") ||
                    IsStoreLink(link));
}

bool BXI_IsOpenableMailLink(const char* link) { return link && StartsWithIgnoringCase(link, "mailto:"); }

bool BXI_IsClipRequest(const char* argument) {
    return argument && (std::strcmp(argument, "1") == 0 || IsSameIgnoringCase(argument, "true"));
}

bool BXI_PrepareFileDialog(const char* argument, BXFileDialogSetup* out) {
    out->filter = nullptr;
    out->folder[0] = '\0';
    out->file_name[0] = '\0';
    if (!argument) return false;
    const char* separator = std::strchr(argument, ';');
    // The filter is handed on as it stands: the caller lays out its zero-separated pairs
    // behind the ';', so it must not be copied as a C text.
    out->filter = separator ? separator + 1 : argument;
    if (!separator) return true;

    BXString path = BXString(argument).Substring(0, static_cast<int>(separator - argument));
    BXString native;
    BX_ConvertStaticPathToNativeOSPath(native, path.text);
    // A path that names nothing gives neither folder nor file name.
    if (!native.text || !native.text[0]) return true;
    BXString folder = BXI_GetDirectoryPart(native.text) + "/";
    const size_t native_length = std::strlen(native.text);
    if (native_length >= sizeof(out->file_name) || std::strlen(folder.text) >= sizeof(out->folder)) {
        BXI_Print(BX_LOG_WARNING, "File dialog: the path '%s' is too long for the dialog.", native.text);
        return false;
    }
    std::snprintf(out->folder, sizeof(out->folder), "%s", folder.text);
    ToBackslashes(out->folder);
    ToBackslashes(native.text);
    if (std::strcmp(native.text, out->folder) == 0) {
        // The path named a folder: open it with no file name.
        const size_t length = std::strlen(out->folder);
        if (length > 0 && out->folder[length - 1] == '\\') out->folder[length - 1] = '\0';
        return true;
    }
    std::snprintf(out->file_name, sizeof(out->file_name), "%s", native.text);
    return true;
}
