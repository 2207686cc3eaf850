// Building a database from the XML reader's blocks: root, then arrays, then nodes. The reader
// checks syntax; this checks the root/array/node structure. Any failure after the root leaves
// the database without arrays.
#include <cstring>
#include <vector>

#include "base/report.h"
#include "base/util/string_map.h"
#include "data/data_manager.h"
#include "data/xml_reader.h"

namespace {

// Text and CDATA blocks carry a null name, and a %s in a message must not be given a null pointer.
const char* NameOrNull(const char* name) { return name ? name : "null"; }

// A text block has no name, so it matches no tag, and the test before strcmp keeps the null away
// from it.
bool IsTag(const XMLBlock* block, const char* tag) { return block->name && std::strcmp(block->name, tag) == 0; }

// The node's id is the value of its last "id" attribute.
const char* LastId(const XMLBlock* block) {
    // Stays null when the node has no id; the caller then leaves the id as the node was built. The
    // id is not taken out of the block, so a node also keeps "id" among its attributes, unlike an
    // array.
    const char* id = nullptr;
    for (int i = 0; i < block->count; ++i)
        if (std::strcmp(block->names[i], "id") == 0) id = block->values[i];
    return id;
}

// The name hash (as BXI_HashString) and the length of a text, in one pass.
uint32_t HashAndLength(const char* text, size_t* length) {
    uint32_t hash = 0;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    // Each step multiplies the earlier result by 37 and wraps in 32 bits: "ab" gives 97 * 37 + 98
    // = 3687. Reading unsigned bytes keeps values above 127 positive whatever the sign of char.
    for (; *c; ++c) hash = hash * 37u + *c;
    *length = static_cast<size_t>(reinterpret_cast<const char*>(c) - text);
    return hash;
}

// Copies node strings into the database's pool, each attribute name once per load.
class PooledStrings {
public:
    explicit PooledStrings(DMStringPool& pool) : pool_(pool) {}

    // A null text and a pool without room both answer null, so LoadedAttribute treats them alike.
    char* Text(const char* text) { return text ? pool_.Copy(text, std::strlen(text)) : nullptr; }

    // The pooled copy of a name and its hash; false when memory is short.
    bool Name(const char* name, char** pooled, uint32_t* hash) {
        size_t length = 0;
        *hash = HashAndLength(name, &length);
        // The table starts at 64 slots and grows by doubling, so its size stays a power of two and
        // size - 1 works as a mask: hash 3687 starts at slot 3687 & 63 = 39.
        if (slots_.empty()) slots_.resize(64);
        size_t mask = slots_.size() - 1;
        size_t i = *hash & mask;
        // Linear probing, wrapping at the end of the table. It stops because Grow keeps at least
        // half of the slots empty.
        for (; slots_[i].text; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            // The length is compared before the bytes, so memcmp stays inside both strings;
            // comparing the bytes keeps apart different names with equal hashes.
            if (slot.hash == *hash && slot.length == length && std::memcmp(slot.text, name, length) == 0) {
                *pooled = slot.text;
                return true;
            }
        }
        // The probe ended on an empty slot, which is where the new name belongs. A failed copy
        // leaves that slot empty and the table as it was.
        char* copy = pool_.Copy(name, length);
        if (!copy) return false;
        slots_[i] = Slot{copy, *hash, length};
        *pooled = copy;
        // The 33rd distinct name makes 66 > 64 and doubles the table to 128. This comes after the
        // slot is filled, since growing moves the entries and i would no longer be the right
        // place.
        if (++used_ * 2 > slots_.size()) Grow();
        return true;
    }

private:
    // A null text marks an empty slot. The hash is kept so that Grow can place an entry again
    // without reading its string.
    struct Slot {
        char* text;
        uint32_t hash;
        size_t length;
    };

    void Grow() {
        std::vector<Slot> old(slots_.size() * 2, Slot{nullptr, 0, 0});
        // After the swap, old holds the filled slots and slots_ the larger empty table.
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.text) continue;
            // The names in the old table are already distinct, so finding an empty slot is enough
            // and nothing is compared.
            size_t i = slot.hash & mask;
            while (slots_[i].text) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    DMStringPool& pool_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
};

// An attribute with pooled strings, or with its own copies when the pool is short of memory.
DMAttribute LoadedAttribute(PooledStrings& strings, const char* name, const char* value) {
    DMAttribute attribute;
    char* pooled_value = strings.Text(value);
    if (pooled_value && strings.Name(name, &attribute.name, &attribute.name_hash)) {
        attribute.name_pooled = true;
        attribute.value = pooled_value;
        attribute.value_pooled = true;
    } else {
        // The failed attempt may have left a hash or a null name behind. Starting again from a
        // default attribute keeps the pooled flags from describing strings that the setters
        // provide.
        attribute = DMAttribute();
        attribute.SetName(name);
        attribute.SetValue(value);
    }
    return attribute;
}

// Gives a new node its attributes, in storage of exactly their number where the pool has room.
void SetLoadedAttributes(DMNode* node, DMStringPool& pool, const std::vector<DMAttribute>& loaded) {
    if (loaded.empty()) return;
    void* storage = pool.Allocate(sizeof(DMAttribute) * loaded.size());
    if (storage) {
        // A bytewise copy, so the node's attributes share their string pointers with those in the
        // vector. DMAttribute must stay a type that can be copied this way and whose copies do not
        // free the strings.
        std::memcpy(storage, loaded.data(), sizeof(DMAttribute) * loaded.size());
        node->attributes.Adopt(static_cast<DMAttribute*>(storage), static_cast<int>(loaded.size()));
        return;
    }
    for (const DMAttribute& attribute : loaded) node->attributes.Push(attribute);
}

}  // namespace

bool DMDatabase::LoadXML(const char* path) {
    reserved = 0;
    // The reader and its buffers end with this call, so whatever the database keeps has to be
    // copied out of the blocks.
    XMLReader reader;
    if (!reader.OpenFile(path)) {
        BXI_Popup(BX_LOG_WARNING, "XML database file '%s' not found!", path ? path : "");
        return false;
    }
    return ReadXMLBlocks(&reader);
}

// Walks the blocks with one block of lookahead: the outer loop takes arrays, the inner one nodes.
// Arrays and nodes are attached to their owners before they are filled, so that fail() can reach a
// half-built one.
bool DMDatabase::ReadXMLBlocks(XMLReader* reader) {
    const char* source = reader->source_name ? reader->source_name : "";
    XMLBlock* block = reader->ReadNextBlock();
    // A self-closed root also has closing set and is refused. The database's arrays have not been
    // touched at this point.
    if (!block || !IsTag(block, "root") || block->closing) {
        BXI_Popup(BX_LOG_WARNING,
                  "DataManager: XML database needs to be contained within 'root' block (not expecting '%s'). '%s' is "
                  "invalid.",
                  block ? NameOrNull(block->name) : "null", source);
        return false;
    }

    // Call this after the warning has been given: messages may use node->id, which belongs to the
    // arrays deleted here.
    auto fail = [this]() {
        DeleteArrays();
        return false;
    };
    int node_count = 0;
    PooledStrings strings(pool);
    std::vector<DMAttribute> loaded;  // the current node's attributes, before they get their storage
    while (reader->position < reader->length) {
        block = reader->ReadNextBlock();
        if (!block) break;
        if (IsTag(block, "root") && block->closing) {
            // Whitespace after </root> gives no block, so trailing newlines are accepted.
            if (reader->ReadNextBlock()) {
                BXI_Popup(BX_LOG_WARNING, "DataManager: No blocks can exist after </root>. '%s' is invalid.", source);
                return fail();
            }
            return true;
        }
        if (!IsTag(block, "array")) {
            BXI_Popup(BX_LOG_WARNING,
                      "DataManager: root/array/node structure violated. '%s' is not 'array'. '%s' is invalid.",
                      NameOrNull(block->name), source);
            return fail();
        }
        if (block->closing) continue;  // an end tag, or a self-closed array that holds nothing

        DMArray* array = new DMArray(nullptr, this);
        arrays.Push(array);
        for (int i = 0; i < block->count; ++i) {
            if (std::strcmp(block->names[i], "id") == 0) {
                array->SetId(block->values[i]);
            } else {
                array->SetAttribute(block->names[i], block->values[i]);
            }
        }

        bool pending = false;  // the reader's current block is the next one to look at
        bool array_ended = false;
        while (!array_ended && reader->position < reader->length) {
            // ReadNextBlock hands out the address of reader->block, so a block read ahead is still
            // there to be looked at again.
            XMLBlock* item = pending ? &reader->block : reader->ReadNextBlock();
            pending = false;
            if (!item) {
                BXI_Popup(BX_LOG_WARNING, "DataManager: File '%s' ends unexpectedly. Not loaded.", source);
                return fail();
            }
            if (IsTag(item, "array") && !item->closing) {
                BXI_Popup(BX_LOG_WARNING,
                          "DataManager: File '%s' has enclosing arrays which is not supported. Not loaded.", source);
                return fail();
            }
            if (!IsTag(item, "array") && !IsTag(item, "node")) {
                BXI_Popup(BX_LOG_WARNING,
                          "DataManager: in '%s' is expecting to find two types of elements inside root: 'array' and "
                          "'node'. '%s' is not one of them.",
                          source, NameOrNull(item->name));
                return fail();
            }
            // An opening array was refused above, so this one closes the current array.
            if (IsTag(item, "array")) {
                array_ended = true;
                continue;
            }

            DMNode* node = new (pool) DMNode(nullptr);
            if (!node) node = new DMNode(nullptr);
            if (const char* id = LastId(item)) {
                size_t length = 0;
                uint32_t hash = HashAndLength(id, &length);
                char* pooled_id = pool.Copy(id, length);
                if (pooled_id) {
                    node->SetPooledId(pooled_id, hash);
                } else {
                    node->SetId(id);
                }
            }
            // Owner and array are set before the attributes are read, so a later failure deletes
            // this node with its array.
            node->owner = array;
            array->nodes.Push(node);
            ++node_count;
            loaded.clear();
            for (int i = 0; i < item->count; ++i) loaded.push_back(LoadedAttribute(strings, item->names[i], item->values[i]));
            // Kept in a local because item points at the block that the next read overwrites.
            bool open = !item->closing;

            // The reader reuses its block: item is not valid past this read.
            XMLBlock* next = reader->ReadNextBlock();
            if (!next) {
                // The node takes the attributes even on the way to failure, so strings held
                // outside the pool have an owner.
                SetLoadedAttributes(node, pool, loaded);
                BXI_Popup(BX_LOG_WARNING, "DataManager: error parsing file '%s' after node #%d with id '%s'.", source,
                          node_count, NameOrNull(node->id));
                return fail();
            }
            // A null name marks a text block, which holds exactly one name and value. The text
            // becomes one more attribute of the node.
            if (!next->name) {
                loaded.push_back(LoadedAttribute(strings, next->names[0], next->values[0]));  // "DATA" or "CDATA"
                SetLoadedAttributes(node, pool, loaded);
                reader->ReadNextBlock();  // the node's end tag
                continue;
            }
            SetLoadedAttributes(node, pool, loaded);
            bool end_tag = IsTag(next, "node") && next->closing;
            if (open && !end_tag) {
                BXI_Popup(BX_LOG_WARNING,
                          "DataManager: error parsing file '%s' after node #%d with id '%s'. Basic root/array/node "
                          "structure violated.",
                          source, node_count, NameOrNull(node->id));
                return fail();
            }
            // A plain </node> is used up here. After <node id="a"/>, a following <node id="b"/>
            // also counts as closing, but its count of 1 shows that it is a node of its own, so
            // the loop looks at it again.
            if (!(end_tag && next->count == 0)) pending = true;
        }
        if (!array_ended) break;
    }
    BXI_Popup(BX_LOG_WARNING, "DataManager: XML database needs to end with root block closing. '%s' is invalid.",
              source);
    return fail();
}
