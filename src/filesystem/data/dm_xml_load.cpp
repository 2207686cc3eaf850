// Building a database from the XML reader's blocks: root, then arrays, then nodes. The reader
// checks syntax; this checks the root/array/node structure. Any failure after the root leaves
// the database without arrays.
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/report.h"
#include "base/util/string_map.h"
#include "filesystem/data/data_manager.h"
#include "filesystem/data/xml_reader.h"

namespace {

const char* NameOrNull(const char* name) { return name ? name : "null"; }

bool IsTag(const XMLBlock* block, const char* tag) { return block->name && std::strcmp(block->name, tag) == 0; }

// The node's id is the value of its last "id" attribute.
const char* LastId(const XMLBlock* block) {
    const char* id = nullptr;
    for (int i = 0; i < block->count; ++i)
        if (std::strcmp(block->names[i], "id") == 0) id = block->values[i];
    return id;
}

// Copies node strings into the database's pool, each attribute name once per load.
class PooledStrings {
public:
    explicit PooledStrings(DMStringPool& pool) : pool_(pool) {}

    char* Text(const char* text) { return text ? pool_.Copy(text, std::strlen(text)) : nullptr; }

    // The pooled copy of a name and its hash; false when memory is short.
    bool Name(const char* name, char** pooled, uint32_t* hash) {
        auto found = names_.find(std::string_view(name));
        if (found != names_.end()) {
            *pooled = found->second.first;
            *hash = found->second.second;
            return true;
        }
        char* copy = Text(name);
        if (!copy) return false;
        *pooled = copy;
        *hash = BXI_HashString(copy);
        names_.emplace(std::string_view(copy), std::make_pair(copy, *hash));
        return true;
    }

private:
    DMStringPool& pool_;
    std::unordered_map<std::string_view, std::pair<char*, uint32_t>> names_;
};

// Appends an attribute with pooled strings, or with its own copies when the pool is short
// of memory.
void AddLoadedAttribute(DMNode* node, PooledStrings& strings, const char* name, const char* value) {
    char* pooled_name = nullptr;
    uint32_t hash = 0;
    char* pooled_value = strings.Text(value);
    if (pooled_value && strings.Name(name, &pooled_name, &hash)) {
        node->AddPooledAttribute(pooled_name, hash, pooled_value);
    } else {
        node->AddAttribute(name, value);
    }
}

}  // namespace

bool DMDatabase::LoadXML(const char* path) {
    reserved = 0;
    XMLReader reader;
    if (!reader.OpenFile(path)) {
        BXI_Popup(BX_LOG_WARNING, "XML database file '%s' not found!", path ? path : "");
        return false;
    }
    return ReadXMLBlocks(&reader);
}

bool DMDatabase::ReadXMLBlocks(XMLReader* reader) {
    const char* source = reader->source_name ? reader->source_name : "";
    XMLBlock* block = reader->ReadNextBlock();
    if (!block || !IsTag(block, "root") || block->closing) {
        BXI_Popup(BX_LOG_WARNING,
                  "DataManager: XML database needs to be contained within 'root' block (not expecting '%s'). '%s' is "
                  "invalid.",
                  block ? NameOrNull(block->name) : "null", source);
        return false;
    }

    auto fail = [this]() {
        DeleteArrays();
        return false;
    };
    int node_count = 0;
    PooledStrings strings(pool);
    while (reader->position < reader->length) {
        block = reader->ReadNextBlock();
        if (!block) break;
        if (IsTag(block, "root") && block->closing) {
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
            if (IsTag(item, "array")) {
                array_ended = true;
                continue;
            }

            DMNode* node = new DMNode(nullptr);
            const char* id = LastId(item);
            char* pooled_id = strings.Text(id);
            if (pooled_id) {
                node->SetPooledId(pooled_id);
            } else {
                node->SetId(id);
            }
            node->owner = array;
            array->nodes.Push(node);
            ++node_count;
            // Exactly the room the node needs: most nodes never grow after loading.
            node->attributes.Reserve(item->count);
            for (int i = 0; i < item->count; ++i) AddLoadedAttribute(node, strings, item->names[i], item->values[i]);
            bool open = !item->closing;

            // The reader reuses its block: item is not valid past this read.
            XMLBlock* next = reader->ReadNextBlock();
            if (!next) {
                BXI_Popup(BX_LOG_WARNING, "DataManager: error parsing file '%s' after node #%d with id '%s'.", source,
                          node_count, NameOrNull(node->id));
                return fail();
            }
            if (!next->name) {
                AddLoadedAttribute(node, strings, next->names[0], next->values[0]);  // "DATA" or "CDATA"
                reader->ReadNextBlock();                               // the node's end tag
                continue;
            }
            bool end_tag = IsTag(next, "node") && next->closing;
            if (open && !end_tag) {
                BXI_Popup(BX_LOG_WARNING,
                          "DataManager: error parsing file '%s' after node #%d with id '%s'. Basic root/array/node "
                          "structure violated.",
                          source, node_count, NameOrNull(node->id));
                return fail();
            }
            if (!(end_tag && next->count == 0)) pending = true;
        }
        if (!array_ended) break;
    }
    BXI_Popup(BX_LOG_WARNING, "DataManager: XML database needs to end with root block closing. '%s' is invalid.",
              source);
    return fail();
}
