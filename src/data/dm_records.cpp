// The DataManager's records: attributes, nodes, arrays and databases, and loading by extension.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/report.h"
#include "base/util/string_map.h"
#include "data/data_manager.h"

namespace {

char* Copy(const char* text) {
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

// The first name must not be null; a null second one, such as a node without an id, never matches.
// The bytes are compared as well because different names can share a hash.
bool SameName(const char* name, uint32_t hash, const char* other, uint32_t other_hash) {
    return other && hash == other_hash && std::strcmp(name, other) == 0;
}

// A template because nodes and arrays keep their attributes in different list types. With
// duplicate names the first one wins.
template <typename List>
int FindAttribute(const List& attributes, const char* name) {
    if (!name) return -1;
    uint32_t hash = BXI_HashString(name);
    for (int i = 0; i < attributes.Count(); ++i)
        if (SameName(name, hash, attributes[i].name, attributes[i].name_hash)) return i;
    return -1;
}

template <typename List>
void FreeAttributes(List& attributes) {
    for (int i = 0; i < attributes.Count(); ++i) attributes[i].Free();
    attributes.Clear();
}

// Needs a length of at least 4 and a lower-case ending of four characters. "A.XML" has length 5,
// so the comparison starts at index 1.
bool EndsWithIgnoringCase(const char* text, int length, const char* ending) {
    for (int i = 0; i < 4; ++i) {
        char c = text[length - 4 + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

// Every node is preceded by a header that says whether the node lives in a pool.
struct NodeHeader {
    // A whole 64-bit word for one flag, so that the node right behind it stays aligned.
    uint64_t pooled;
};
static_assert(alignof(DMNode) <= sizeof(NodeHeader), "a node after its header is aligned");

}  // namespace

DMStringPool::~DMStringPool() { Clear(); }

// Gives out bytes without any alignment. A request of 200 bytes with 100 left abandons those 100
// and starts a new 64 KB block, while one of 20000 bytes exceeds the 16 KB limit and gets its own
// block.
char* DMStringPool::Take(size_t bytes) {
    constexpr size_t kBlockBytes = 64 * 1024;
    if (bytes > left_) {
        // A large request gets a block of its own; the current block stays in use.
        const bool own = bytes > kBlockBytes / 4;
        const size_t size = own ? bytes : kBlockBytes;
        auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
        if (!block) return nullptr;
        char* data = reinterpret_cast<char*>(block + 1);
        if (own) {
            // Linked in behind the first block, which remains the one the cursor points into. With
            // no block yet it becomes the first, and since nothing is left to hand out, the next
            // small request puts a fresh block before it.
            block->next = blocks_ ? blocks_->next : nullptr;
            if (blocks_) {
                blocks_->next = block;
            } else {
                blocks_ = block;
            }
            return data;
        }
        block->next = blocks_;
        blocks_ = block;
        cursor_ = data;
        left_ = size;
    }
    char* room = cursor_;
    cursor_ += bytes;
    left_ -= bytes;
    return room;
}

char* DMStringPool::Copy(const char* text, size_t length) {
    char* copy = Take(length + 1);
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void* DMStringPool::Allocate(size_t bytes) {
    constexpr size_t kAlign = alignof(void*);
    // With 8-byte pointers, a cursor whose address leaves a remainder of 5 skips 3 bytes; an
    // aligned one skips none. Text copies of odd length make this necessary.
    const size_t skip = cursor_ ? (kAlign - reinterpret_cast<uintptr_t>(cursor_) % kAlign) % kAlign : 0;
    if (skip + bytes <= left_) {
        cursor_ += skip;
        left_ -= skip;
    } else {
        left_ = 0;  // take a new block: blocks begin aligned
    }
    return Take(bytes);
}

// Every pointer handed out becomes invalid here, including whole nodes, so their destructors must
// have run before.
void DMStringPool::Clear() {
    while (blocks_) {
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
    cursor_ = nullptr;
    left_ = 0;
}

void DMAttribute::SetName(const char* new_name) {
    if (!new_name) return;
    if (!name_pooled) std::free(name);
    name = Copy(new_name);
    // The new copy is on the heap even if the old name was pooled; clearing the flag makes the
    // next change or Free release it.
    name_pooled = false;
    name_hash = BXI_HashString(name);
}

void DMAttribute::SetValue(const char* new_value) {
    if (!new_value) return;
    if (!value_pooled) std::free(value);
    value = Copy(new_value);
    value_pooled = false;
}

void DMAttribute::Free() {
    if (!name_pooled) std::free(name);
    if (!value_pooled) std::free(value);
    name = nullptr;
    value = nullptr;
    name_hash = 0;
    name_pooled = false;
    value_pooled = false;
}

DMAttributeList::~DMAttributeList() {
    if (owned_) ::operator delete(items_);
}

void DMAttributeList::Adopt(DMAttribute* storage, int count) {
    if (count_ > 0 || !storage || count <= 0) return;
    // An emptied list can still own storage from earlier use, which would leak when replaced.
    if (owned_) ::operator delete(items_);
    items_ = storage;
    count_ = count;
    capacity_ = static_cast<uint32_t>(count);
    owned_ = 0;
}

// Capacity grows 0, 4, 8 and so on; adopted storage for 3 attributes is full at once, so the first
// addition moves to 6 on the heap. Names and values are not duplicated: the stored record takes
// over the pointers.
void DMAttributeList::Push(const DMAttribute& attribute) {
    if (count_ < static_cast<int>(capacity_)) {
        new (&items_[count_++]) DMAttribute(attribute);
        return;
    }
    const DMAttribute copy = attribute;  // it may live in the storage replaced here
    const int capacity = capacity_ > 0 ? 2 * static_cast<int>(capacity_) : 4;
    auto* grown = static_cast<DMAttribute*>(::operator new(sizeof(DMAttribute) * static_cast<size_t>(capacity)));
    if (count_ > 0) std::memcpy(static_cast<void*>(grown), items_, sizeof(DMAttribute) * static_cast<size_t>(count_));
    // Adopted storage belongs to the pool and is just left behind.
    if (owned_) ::operator delete(items_);
    items_ = grown;
    capacity_ = static_cast<uint32_t>(capacity);
    owned_ = 1;
    new (&items_[count_++]) DMAttribute(copy);
}

void* DMNode::operator new(size_t size) {
    void* memory = ::operator new(sizeof(NodeHeader) + size);
    return new (memory) NodeHeader{false} + 1;
}

// Being noexcept matters: when this returns null, the new expression skips the constructor and
// yields null instead of building a node at address zero.
void* DMNode::operator new(size_t size, DMStringPool& pool) noexcept {
    void* memory = pool.Allocate(sizeof(NodeHeader) + size);
    return memory ? new (memory) NodeHeader{true} + 1 : nullptr;
}

void DMNode::operator delete(void* memory) {
    if (!memory) return;
    // Steps back to the header, which the destructor has not touched, to learn where the memory
    // came from. Any node memory must therefore come from one of the two operators above.
    NodeHeader* header = static_cast<NodeHeader*>(memory) - 1;
    if (!header->pooled) ::operator delete(header);
}

// Called by the language only if a constructor throws after the pool allocation.
void DMNode::operator delete(void* memory, DMStringPool&) { DMNode::operator delete(memory); }

DMNode::DMNode(const char* node_id) { SetId(node_id); }

DMNode::~DMNode() {
    // This body runs before the attribute list's own destructor, so the records can still be read
    // here.
    if (!id_pooled_) std::free(id);
    // Only strings of the node's own are freed; pooled ones go with the pool.
    for (int i = 0; i < attributes.Count(); ++i) {
        const DMAttribute& attribute = attributes[i];
        if (!attribute.name_pooled) std::free(attribute.name);
        if (!attribute.value_pooled) std::free(attribute.value);
    }
}

void DMNode::SetId(const char* node_id) {
    if (!id_pooled_) std::free(id);
    id_pooled_ = false;
    id = node_id ? Copy(node_id) : nullptr;
    id_hash = id ? BXI_HashString(id) : 0;
}

void DMNode::SetPooledId(char* pooled_id, uint32_t hash) {
    if (!id_pooled_) std::free(id);
    // A null id counts as not pooled, and freeing it later is harmless.
    id_pooled_ = pooled_id != nullptr;
    id = pooled_id;
    id_hash = id ? hash : 0;
}

void DMNode::AddPooledAttribute(char* pooled_name, uint32_t name_hash, char* pooled_value) {
    DMAttribute attribute;
    attribute.name = pooled_name;
    attribute.name_hash = name_hash;
    // The flags keep the destructor from freeing these strings, which matters doubly for names, as
    // several nodes may share one.
    attribute.name_pooled = true;
    attribute.value = pooled_value;
    attribute.value_pooled = true;
    attributes.Push(attribute);
}

const char* DMNode::GetValue(const char* name) const {
    int index = FindAttribute(attributes, name);
    return index >= 0 ? attributes[index].value : nullptr;
}

// Only the first of several attributes with the same name changes. The id is kept in a separate
// copy for lookups, so it has to follow here; AddAttribute alone leaves it untouched.
void DMNode::SetValue(const char* name, const char* value) {
    if (!name) return;
    int index = FindAttribute(attributes, name);
    if (index >= 0) {
        attributes[index].SetValue(value);
    } else {
        AddAttribute(name, value);
    }
    if (std::strcmp(name, "id") == 0) SetId(value);
}

void DMNode::AddAttribute(const char* name, const char* value) {
    DMAttribute attribute;
    attribute.SetName(name);
    attribute.SetValue(value);
    // The local record has no destructor, so the list takes over its strings and nothing may free
    // them here.
    attributes.Push(attribute);
}

const char* DMNode::GetAttributeName(int index) const {
    if (index < 0 || index >= attributes.Count()) return nullptr;
    return attributes[index].name;
}

DMArray::DMArray(const char* array_id, DMDatabase* database) : owner(database) { SetId(array_id); }

DMArray::~DMArray() {
    std::free(id);
    nodes.DeleteAll();
    FreeAttributes(attributes);
}

void DMArray::SetId(const char* array_id) {
    std::free(id);
    id = array_id ? Copy(array_id) : nullptr;
    id_hash = id ? BXI_HashString(id) : 0;
}

// A linear search in file order: among nodes with equal ids the first is found, and nodes without
// an id are passed over.
DMNode* DMArray::FindNode(const char* node_id) const {
    if (!node_id) return nullptr;
    uint32_t hash = BXI_HashString(node_id);
    for (int i = 0; i < nodes.Count(); ++i)
        if (SameName(node_id, hash, nodes[i]->id, nodes[i]->id_hash)) return nodes[i];
    return nullptr;
}

DMNode* DMArray::GetNode(int index) const {
    if (index < 0 || index >= nodes.Count()) return nullptr;
    return nodes[index];
}

const char* DMArray::GetNodeValue(const char* node_id, const char* name) const {
    DMNode* node = FindNode(node_id);
    return node ? node->GetValue(name) : nullptr;
}

DMNode* DMArray::AddNode() {
    // Nodes made here live on the heap, so they can share an array with pooled ones; the header
    // tells them apart on deletion.
    DMNode* node = new DMNode(nullptr);
    node->owner = this;
    nodes.Push(node);
    return node;
}

void DMArray::SetAttribute(const char* name, const char* value) {
    int index = FindAttribute(attributes, name);
    if (index >= 0) {
        attributes[index].SetValue(value);
        return;
    }
    DMAttribute attribute;
    attribute.SetName(name);
    attribute.SetValue(value);
    attributes.Push(attribute);
}

DMDatabase::DMDatabase(const char* database_name) { SetName(database_name); }

DMDatabase::~DMDatabase() {
    DeleteArrays();
    std::free(name);
}

void DMDatabase::SetName(const char* database_name) {
    // Copied before the old name is freed, so the argument may be the current name itself.
    char* copy = Copy(database_name ? database_name : "");
    std::free(name);
    name = copy;
    name_hash = BXI_HashString(name);
}

void DMDatabase::DeleteArrays() {
    // The order is vital: destroying the nodes reads headers, flags and attribute records that may
    // lie in the pool.
    arrays.DeleteAll();
    pool.Clear();
}

DMArray* DMDatabase::FindArray(const char* array_id) const {
    if (!array_id) return nullptr;
    uint32_t hash = BXI_HashString(array_id);
    for (int i = 0; i < arrays.Count(); ++i)
        if (SameName(array_id, hash, arrays[i]->id, arrays[i]->id_hash)) return arrays[i];
    return nullptr;
}

bool DMDatabase::Load(const char* path) {
    if (path && std::strcmp(path, name) != 0) SetName(path);
    int length = static_cast<int>(std::strlen(name));
    // Also protects the ending check, which reads the last four characters.
    if (length <= 3) return false;
    if (EndsWithIgnoringCase(name, length, ".xml") || EndsWithIgnoringCase(name, length, ".dat")) return LoadXML(name);
    if (EndsWithIgnoringCase(name, length, ".csv")) return LoadCSV(name);
    BXI_Popup(BX_LOG_WARNING, "Unknown database file type '%s'. Supported formats are: .csv .xml", name);
    return false;
}

void DMDatabase::MarkLoading() {
    std::lock_guard<std::mutex> lock(gate_mutex_);
    loading_ = true;
}

void DMDatabase::MarkLoaded() {
    {
        std::lock_guard<std::mutex> lock(gate_mutex_);
        loading_ = false;
    }
    // Wakes all waiters, as several threads may have asked for the same path, and does so after
    // the unlock so that they need not block again on the mutex.
    gate_.notify_all();
}

void DMDatabase::WaitUntilLoaded() {
    std::unique_lock<std::mutex> lock(gate_mutex_);
    // The condition is tested before sleeping and after each wake-up, so a load that has already
    // finished returns at once and a spurious wake-up goes back to waiting.
    gate_.wait(lock, [this] { return !loading_; });
}
