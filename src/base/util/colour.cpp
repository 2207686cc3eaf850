#include "base/util/colour.h"

namespace {

// The float nearest 1/255: channels are scaled by multiplying with it, not by dividing by 255,
// and the results (e.g. 128 -> 0.50196081) follow from that.
constexpr float kChannelUnit = 0.003921569f;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

float Channel(const char* pair) { return float(HexDigit(pair[0]) * 16 + HexDigit(pair[1])) * kChannelUnit; }

}  // namespace

void BXI_ParseHexColor(BXColor* out, const char* text) {
    if (!out || !text || !*text) return;
    if (*text == '#') ++text;
    int length = 0;
    while (length < 8 && text[length]) ++length;
    if (length < 6) return;
    out->r = Channel(text);
    out->g = Channel(text + 2);
    out->b = Channel(text + 4);
    out->a = length >= 8 ? Channel(text + 6) : 1.0f;
}
