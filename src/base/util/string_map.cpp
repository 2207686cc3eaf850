// The name hash shared by the resource tables, the data manager and BXStringMap.
#include "base/util/string_map.h"

uint32_t BXI_HashString(const char* name) {
    uint32_t hash = 0;
    if (!name) return hash;
    // Bytes are taken unsigned so that names above 127 hash alike on every compiler.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) hash = hash * 37u + *c;
    return hash;
}
