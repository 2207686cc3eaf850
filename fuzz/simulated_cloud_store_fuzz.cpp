// Simulated cloud stores from arbitrary bytes: the reader either refuses them or hands over
// entries whose names and bytes lie wholly inside the input, in file order, never more than
// the count declares, and reports a complete store only when every declared entry was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "extensions/simulated_services.h"

namespace {

struct Input {
    const char* begin;
    const char* end;
    const char* last;  // where the previous entry's bytes ended
    int added;
};

void Fail() { std::abort(); }

void Check(void* user, const char* name, const char* bytes, int size) {
    Input* input = static_cast<Input*>(user);
    if (!name || name < input->last || name >= input->end) Fail();
    const size_t length = strnlen(name, static_cast<size_t>(input->end - name));
    if (name + length >= input->end || length > BX_SIMULATED_CLOUD_MAX_NAME) Fail();
    if (size <= 0 || bytes < name + length + 1 + 4 || bytes + size > input->end) Fail();
    input->last = bytes + size;
    ++input->added;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    Input input{bytes, bytes + size, bytes, 0};
    const SimulatedCloudStoreReading reading =
        BXI_ReadSimulatedCloudStore(bytes, static_cast<int>(size), Check, &input);
    if (!reading.recognised && (reading.read != 0 || input.added != 0 || reading.complete)) Fail();
    if (input.added > reading.read) Fail();
    if (reading.recognised && reading.read > (reading.declared > 0 ? reading.declared : 0)) Fail();
    if (reading.complete != (reading.recognised && reading.read == reading.declared)) Fail();
    return 0;
}
