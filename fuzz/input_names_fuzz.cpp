// Input names from configuration text: any text is read only up to its end, and a name that
// gives a code is that code's name or one of its aliases.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/input/input_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    char* name = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(name, data, size);
    name[size] = 0;
    const uint32_t code = BXI_GetInputCodeFromName(name);
    if (code != 0) {
        const char* first = BXI_GetInputNameFromCode(code);
        if (!first || BXI_GetInputCodeFromName(first) != code) std::abort();
    }
    std::free(name);
    return 0;
}
