// Colours as four floats in 0.0 to 1.0, and the parser of the hex colours that fonts and text
// mark-up use: "rrggbb" or "rrggbbaa", with an optional leading '#'.
#pragma once

struct BXColor {
    float r;
    float g;
    float b;
    float a;
};

// Two hex digits per channel, high digit first, either case; any other character counts as the
// digit 0. Without the alpha pair a is 1.0; characters after the eighth are ignored. A null text
// or one with fewer than 6 characters after the '#' leaves the colour unchanged.
void BXI_ParseHexColor(BXColor* out, const char* text);
