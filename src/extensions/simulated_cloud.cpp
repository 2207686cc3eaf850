// Simulated cloud: named files kept in memory in the order of first writing, and the whole
// store written to one local file after every change.
//
// Store file (little-endian, no padding): the 16 bytes "SIMULATED_CLOUD" and a 0 byte, an int32
// count, then per entry the name with its 0 byte, an int32 size and size bytes.
//
// Rules:
// - The file is outside input: the reader checks every field against the bytes that remain
//   and keeps the entries before the first one that does not fit. Entries of size 0 or less
//   are not restored.
// - The file is replaced through a temporary file and a rename, so a crash while saving never
//   costs the old store. Loading does not write.
// - A name longer than the reader reads back (2047 bytes) is refused, so two names never
//   collide after a restart.
// - Main thread only; no lock.
#include <cstdlib>
#include <cstring>

#include "data/data_file_io.h"
#include "extensions/simulated_services.h"

namespace {

int32_t ReadLittleEndianInt32(const unsigned char* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

SimulatedCloudStoreReading BXI_ReadSimulatedCloudStore(const char* bytes, int size, SimulatedCloudEntrySink add,
                                                        void* user) {
    SimulatedCloudStoreReading reading;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes);
    if (!data || size < 16 + 4 || std::memcmp(data, BX_SIMULATED_CLOUD_MAGIC, 16) != 0) return reading;
    reading.recognised = true;
    reading.declared = ReadLittleEndianInt32(data + 16);
    int64_t position = 20;
    for (int32_t i = 0; i < reading.declared; ++i) {
        const int64_t left = size - position;
        const void* end = std::memchr(data + position, 0, static_cast<size_t>(left));
        if (!end) break;
        const int64_t name_length = static_cast<const unsigned char*>(end) - (data + position);
        if (name_length > BX_SIMULATED_CLOUD_MAX_NAME) break;
        const char* name = reinterpret_cast<const char*>(data + position);
        position += name_length + 1;
        if (size - position < 4) break;
        const int32_t entry_size = ReadLittleEndianInt32(data + position);
        position += 4;
        if (entry_size > size - position) break;
        if (entry_size > 0) {
            if (add) add(user, name, reinterpret_cast<const char*>(data + position), entry_size);
            position += entry_size;
        }
        ++reading.read;
    }
    reading.complete = reading.read == reading.declared;
    return reading;
}

SimulatedCloudImplementation::SimulatedCloudImplementation(BX_Interface* bx) : bx_(bx) {}

SimulatedCloudImplementation::~SimulatedCloudImplementation() {
    for (int i = 0; i < entries_.Count(); ++i) delete entries_[i]->bytes;
    entries_.DeleteAll();
}

bool SimulatedCloudImplementation::Initialize() {
    LoadStore();
    return true;
}

int SimulatedCloudImplementation::Find(const char* name) const {
    for (int i = 0; i < entries_.Count(); ++i)
        if (BXI_IsSameString(entries_[i]->name.text, name)) return i;
    return -1;
}

bool SimulatedCloudImplementation::Store(const char* name, const void* data, int size) {
    BXByteBuffer* bytes = new BXByteBuffer();
    bytes->WriteBytes(data, size);
    if (size > 0 && bytes->length != size) {
        delete bytes;
        bx_->BX_Print(BX_LOG_ERROR, "Simulated cloud: no memory for %d bytes of file '%s'.", size, name);
        return false;
    }
    const int index = Find(name);
    if (index >= 0) {
        delete entries_[index]->bytes;
        entries_[index]->bytes = bytes;
    } else {
        entries_.Push(new Entry{BXString(name), bytes});
    }
    return true;
}

void SimulatedCloudImplementation::WriteFile(const char* name, const void* data, int size) {
    if (!name || size < 0 || (!data && size > 0)) {
        bx_->BX_Print(BX_LOG_ERROR, "Simulated cloud: file '%s' not written (no name, or no %d bytes to write).",
                      name ? name : "", size);
        return;
    }
    if (BXI_GetStringLength(name) > BX_SIMULATED_CLOUD_MAX_NAME) {
        bx_->BX_Print(BX_LOG_ERROR, "Simulated cloud: file name of %d characters not written (at most %d).",
                      BXI_GetStringLength(name), BX_SIMULATED_CLOUD_MAX_NAME);
        return;
    }
    if (Store(name, data, size)) SaveStore();
}

BX_DataBuffer* SimulatedCloudImplementation::ReadFile(const char* name) {
    const int index = name ? Find(name) : -1;
    if (index < 0) return nullptr;
    const BXByteBuffer* bytes = entries_[index]->bytes;
    BX_DataBuffer* buffer = bx_->BX_CreateDataBuffer(bytes->length);
    if (bytes->length > 0 && (!buffer || !buffer->data)) {
        bx_->BX_FreeDataBuffer(buffer);
        bx_->BX_Print(BX_LOG_ERROR, "Simulated cloud: no memory to read %d bytes of file '%s'.", bytes->length, name);
        return nullptr;
    }
    if (bytes->length > 0) std::memcpy(buffer->data, bytes->data, static_cast<size_t>(bytes->length));
    return buffer;
}

void SimulatedCloudImplementation::DeleteFile(const char* name) {
    const int index = name ? Find(name) : -1;
    if (index < 0) return;
    delete entries_[index]->bytes;
    entries_.DeleteAt(index);
    // Saved at once, so a deleted file stays deleted after a restart.
    SaveStore();
}

void SimulatedCloudImplementation::AddLoadedEntry(void* user, const char* name, const char* bytes, int size) {
    static_cast<SimulatedCloudImplementation*>(user)->Store(name, bytes, size);
}

void SimulatedCloudImplementation::LoadStore() {
    int size = 0;
    char* bytes = BXI_ReadDataFile(BX_SIMULATED_CLOUD_PATH, &size);
    if (!bytes) return;
    const SimulatedCloudStoreReading reading = BXI_ReadSimulatedCloudStore(bytes, size, AddLoadedEntry, this);
    std::free(bytes);
    if (!reading.recognised)
        bx_->BX_Print(BX_LOG_WARNING, "Simulated cloud: '%s' is no cloud store; starting empty.",
                      BX_SIMULATED_CLOUD_PATH);
    else if (!reading.complete)
        bx_->BX_Print(BX_LOG_WARNING, "Simulated cloud: '%s' is damaged; kept its first %d of %d entries.",
                      BX_SIMULATED_CLOUD_PATH, reading.read, reading.declared);
}

bool SimulatedCloudImplementation::SaveStore() {
    BXByteBuffer file;
    file.WriteBytes(BX_SIMULATED_CLOUD_MAGIC, 16);
    file.WriteInt32(entries_.Count());
    for (int i = 0; i < entries_.Count(); ++i) {
        const Entry* entry = entries_[i];
        file.WriteString(entry->name.text);
        file.WriteInt32(entry->bytes->length);
        file.WriteBytes(entry->bytes->data, entry->bytes->length);
    }
    if (file.HasFailed() || !BXI_WriteDataFileReplacing(BX_SIMULATED_CLOUD_PATH, file.data, file.length)) {
        bx_->BX_Print(BX_LOG_ERROR, "Simulated cloud: could not save '%s'; the previous store is kept.",
                      BX_SIMULATED_CLOUD_PATH);
        return false;
    }
    return true;
}
