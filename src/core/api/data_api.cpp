// Memory, data buffers and string lists handed across the library boundary. Everything here
// is malloc'd, so a block the program allocates through the table is freed by the host's
// runtime and the other way round.
#include <cstdlib>

#include "core/api/root_services.h"
#include "filesystem/file_api.h"

void BX_CALL BX_FreeStringList(BX_StringList* list) { BXI_DestroyStringList(list); }

BX_DataBuffer* BX_CALL BX_CreateDataBuffer(int size) {
    auto* buffer = static_cast<BX_DataBuffer*>(std::calloc(1, sizeof(BX_DataBuffer)));
    if (!buffer || size <= 0) return buffer;
    buffer->data = std::malloc(static_cast<size_t>(size));
    if (buffer->data) {
        buffer->size = size;
        buffer->total_size = size;
    }
    return buffer;
}

void BX_CALL BX_FreeDataBuffer(BX_DataBuffer* buffer) {
    if (!buffer) return;
    std::free(buffer->data);
    std::free(buffer);
}

void* BX_CALL BX_AllocateMemory(int size) { return size < 0 ? nullptr : std::malloc(static_cast<size_t>(size)); }

void BX_CALL BX_FreeMemory(void* memory) { std::free(memory); }
