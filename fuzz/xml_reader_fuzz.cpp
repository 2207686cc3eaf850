// The XML reader on arbitrary documents: every block it hands out is inside its limits, and
// after the document ends (or an error) no further block comes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/report.h"
#include "filesystem/data/xml_reader.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void Quiet(int, const char*) {}
void QuietDebug(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        BXReportHandlers handlers{Quiet, QuietDebug, Quiet, nullptr};
        BXI_SetReportHandlers(&handlers);
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20)) return 0;
    XMLReader reader;
    if (!reader.OpenText(reinterpret_cast<const char*>(data), static_cast<int>(size))) return 0;
    int blocks = 0;
    while (XMLBlock* block = reader.ReadNextBlock()) {
        Check(block->count >= 0 && block->count <= BX_XML_MAX_ATTRIBUTES);
        Check(reader.position <= reader.length);
        if (!block->name) Check(block->count == 1);
        for (int i = 0; i < block->count; ++i) {
            Check(block->names[i] && block->values[i]);
            Check(std::strlen(block->names[i]) < BX_XML_TOKEN_BUFFER_SIZE);
        }
        ++blocks;
        Check(blocks <= static_cast<int>(size));  // every block consumes input
    }
    Check(reader.ReadNextBlock() == nullptr);
    return 0;
}
