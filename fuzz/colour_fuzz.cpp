// The hex colour parser on arbitrary text: it reads no further than the text, and it either
// leaves the colour alone or sets every channel within 0 to 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/util/colour.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the NUL is caught.
    char* text = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = '\0';
    BXColor colour = {-1.0f, -1.0f, -1.0f, -1.0f};
    BXI_ParseHexColor(&colour, text);
    std::free(text);

    bool unchanged = colour.r == -1.0f && colour.g == -1.0f && colour.b == -1.0f && colour.a == -1.0f;
    if (unchanged) return 0;
    for (float channel : {colour.r, colour.g, colour.b, colour.a})
        if (!(channel >= 0.0f && channel <= 1.0001f)) std::abort();
    return 0;
}
