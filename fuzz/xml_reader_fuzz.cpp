// The XML reader on arbitrary documents: every block it hands out is inside its limits, and
// after the document ends (or an error) no further block comes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "data/xml_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    if (size > (1u << 20)) return 0;
    XMLReader reader;
    if (!reader.OpenText(reinterpret_cast<const char*>(data), static_cast<int>(size))) return 0;
    int blocks = 0;
    while (XMLBlock* block = reader.ReadNextBlock()) {
        FuzzCheck(block->count >= 0 && block->count <= BX_XML_MAX_ATTRIBUTES);
        FuzzCheck(reader.position <= reader.length);
        if (!block->name) FuzzCheck(block->count == 1);
        for (int i = 0; i < block->count; ++i) {
            FuzzCheck(block->names[i] && block->values[i]);
            FuzzCheck(std::strlen(block->names[i]) < BX_XML_TOKEN_BUFFER_SIZE);
        }
        ++blocks;
        FuzzCheck(blocks <= static_cast<int>(size));  // every block consumes input
    }
    FuzzCheck(reader.ReadNextBlock() == nullptr);
    return 0;
}
