// Conditions of package entries. The "res" test reads a size strictly, so that the text after
// "res" in a "resolution" condition never passes it.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/config/features.h"
#include "core/config/packages.h"
#include "core/engine_state.h"
#include "base/report.h"

namespace {

constexpr int kConditionSize = 64;

// The default, 0 and not any, is what an omitted number means.
struct Dimension {
    bool any = false;
    int value = 0;
};

enum class Comparison { kEqual, kAtLeast, kAtMost };

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// "" is 0, "*" any value, digits a number; anything else is not a dimension.
bool ParseDimension(const char* begin, const char* end, Dimension& out) {
    out = Dimension();
    if (begin == end) return true;
    if (*begin == '*') {
        out.any = true;
        return true;
    }
    if (!std::isdigit(static_cast<unsigned char>(*begin))) return false;
    // atoi stops at the first character that is no digit, so "1280x720" reads as 1280 without
    // cutting the text at end.
    out.value = std::atoi(begin);
    return true;
}

// Without an 'x' the height is 0, not "any": "res==1280" fails on a 1280x720 display, while
// "res==1280x*" passes.
bool ParseSize(const char* text, Dimension& width, Dimension& height) {
    const char* x = std::strchr(text, 'x');
    const char* end = text + std::strlen(text);
    if (!ParseDimension(text, x ? x : end, width)) return false;
    return x ? ParseDimension(x + 1, end, height) : (height = Dimension(), true);
}

bool Passes(const Dimension& wanted, int actual, Comparison comparison) {
    if (wanted.any) return true;
    switch (comparison) {
        case Comparison::kAtLeast: return actual >= wanted.value;
        case Comparison::kAtMost: return actual <= wanted.value;
        default: return actual == wanted.value;
    }
}

// The comparison applies to each side separately. "res>=1280x720" passes on 1920x1080 but fails on
// 1920x600, since 600 is below 720.
bool ResComparisonHolds(const char* condition, int width, int height) {
    const char* rest = condition + 3;
    Comparison comparison = Comparison::kEqual;
    // Two-character operators are tested before the single '='; otherwise "==1280x720" would leave
    // "=1280x720", which is no size.
    if (StartsWith(rest, "==")) {
        rest += 2;
    } else if (StartsWith(rest, ">=")) {
        comparison = Comparison::kAtLeast;
        rest += 2;
    } else if (StartsWith(rest, "<=")) {
        comparison = Comparison::kAtMost;
        rest += 2;
    } else if (*rest == '=') {
        rest += 1;
    } else if (*rest == '>' || *rest == '<') {
        BXI_Popup(BX_LOG_WARNING, "prog.xml: res comparison needs to be ==, >=, or <=. '%s' is not supported.",
                  condition);
        comparison = *rest == '>' ? Comparison::kAtLeast : Comparison::kAtMost;
        rest += 1;
    }
    Dimension w, h;
    if (!ParseSize(rest, w, h)) return false;
    return Passes(w, width, comparison) && Passes(h, height, comparison);
}

bool ResolutionHolds(const char* condition, int width, int height) {
    const char* rest = condition + std::strlen("resolution");
    if (*rest == '=') ++rest;
    Dimension w, h;
    if (!ParseSize(rest, w, h)) return false;
    const Comparison eq = Comparison::kEqual;
    // Tried as written and with the sides swapped, so "resolution=1080x1920" passes on a 1920x1080
    // display.
    return (Passes(w, width, eq) && Passes(h, height, eq)) || (Passes(w, height, eq) && Passes(h, width, eq));
}

}  // namespace

bool BXI_IsPackageConditionMet(const char* text) {
    if (!text) return false;
    char condition[kConditionSize];
    std::strncpy(condition, text, kConditionSize - 1);
    // strncpy writes no terminator when the text has 63 or more characters, so the last byte is
    // set by hand.
    condition[kConditionSize - 1] = '\0';

    const BraxoState& state = BXI_GetEngineState();
    // Without a current program the display counts as 0x0, so "res>=1x1" fails while "res==*x*"
    // still passes.
    const int width = state.program ? state.program->video.width : 0;
    const int height = state.program ? state.program->video.height : 0;
    // Each test can only turn the answer to true.
    bool holds = false;
    // A "resolution" condition also enters this test, where the rest "olution..." is no size and
    // gives false; the next line then decides.
    if (StartsWith(condition, "res")) holds = ResComparisonHolds(condition, width, height);
    if (StartsWith(condition, "resolution")) holds = ResolutionHolds(condition, width, height) || holds;
    // 8 is the length of "feature=", so the whole remainder is the feature's name.
    if (StartsWith(condition, "feature=")) holds = BXI_HasFeature(condition + 8) || holds;
    if (StartsWith(condition, "open")) holds = true;
    return holds;
}
