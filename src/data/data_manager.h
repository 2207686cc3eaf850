// The DataManager: databases of string attributes loaded from XML (.xml, .dat) and CSV (.csv)
// files, found by path in one process-wide list, and written back as XML.
//
// A DMDatabase holds arrays (DMArray), an array holds nodes (DMNode), a node holds attributes
// (DMAttribute) in file order. Names, ids and values are C strings compared case-sensitively;
// lookups compare the name hash (BXI_HashString) before the bytes.
//
// Rules:
// - Ownership runs down the tree: a database deletes its arrays, an array its nodes and the
//   names and values of its attributes, a node its id and its attributes. DMAttribute is a
//   plain record (BXArray copies it); its owner frees its strings.
// - The nodes read from XML, their strings and their attribute storage of exactly the loaded
//   size live in the database's pool: they are never freed one by one, and a pooled string or
//   storage that is replaced (a new value, an attribute added) is simply left behind. Each
//   attribute name is kept once per load. `delete` on a pooled node runs its destructor and
//   leaves the memory to the pool. The pool goes with the arrays.
// - The list is guarded by the named lock "DATAMAN", held only to look up, add or remove. A
//   database is loaded outside the lock by the thread that listed it; other threads asking for
//   it meanwhile wait until that load has finished. Nothing else is locked: users of one
//   database serialise their own changes.
// - Unloading or freeing a database while another thread still uses it is the caller's
//   fault; the engine unloads from one thread.
// - A load never fails the caller: a database that did not load stays listed and empty.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>

#include "base/util/array.h"
#include "base/util/buffers.h"

class XMLReader;
class DMArray;
class DMDatabase;

// Strings copied one after another into large blocks and freed together.
class DMStringPool {
public:
    DMStringPool() = default;
    ~DMStringPool();
    DMStringPool(const DMStringPool&) = delete;
    DMStringPool& operator=(const DMStringPool&) = delete;

    // A zero-terminated copy of length bytes; null when memory is short.
    char* Copy(const char* text, size_t length);
    // Room for bytes, aligned for pointers; null when memory is short.
    void* Allocate(size_t bytes);
    void Clear();

private:
    struct Block {
        Block* next;
    };
    char* Take(size_t bytes);
    Block* blocks_ = nullptr;
    char* cursor_ = nullptr;
    size_t left_ = 0;
};

struct DMAttribute {
    char* name = nullptr;  // malloc'd, or in the database's pool
    uint32_t name_hash = 0;
    bool name_pooled = false;
    bool value_pooled = false;
    char* value = nullptr;  // malloc'd, or in the database's pool

    // Copies the name and keeps its hash; a null name does nothing.
    void SetName(const char* new_name);
    // Copies the value; a null value does nothing.
    void SetValue(const char* new_value);
    // Frees name and value (the owner's job: there is no destructor).
    void Free();
};

// The attributes of a node, in order. The storage is the node's own (grown by doubling) or,
// for a node read from XML, exactly the loaded count in the database's pool until it grows.
class DMAttributeList {
public:
    DMAttributeList() : capacity_(0), owned_(0) {}
    ~DMAttributeList();
    DMAttributeList(const DMAttributeList&) = delete;
    DMAttributeList& operator=(const DMAttributeList&) = delete;

    int Count() const { return count_; }
    DMAttribute& operator[](int index) { return items_[index]; }
    const DMAttribute& operator[](int index) const { return items_[index]; }
    DMAttribute* Data() { return items_; }
    // Appends a copy; the element may be one of the list's own.
    void Push(const DMAttribute& attribute);
    void Clear() { count_ = 0; }
    // An empty list takes storage that holds exactly count attributes; it never frees it.
    void Adopt(DMAttribute* storage, int count);

private:
    DMAttribute* items_ = nullptr;
    int32_t count_ = 0;
    uint32_t capacity_ : 31;
    uint32_t owned_ : 1;  // the storage is the list's own, not the pool's
};
static_assert(std::is_trivially_copyable<DMAttribute>::value, "attribute storage is copied as bytes");

class DMNode {
public:
    char* id = nullptr;
    uint32_t id_hash = 0;
    DMAttributeList attributes;  // file order; duplicates stay; "id" is one of them
    DMArray* owner = nullptr;

    explicit DMNode(const char* node_id);
    // On the heap, or in a pool (null when the pool is short of memory).
    static void* operator new(size_t size);
    static void* operator new(size_t size, DMStringPool& pool) noexcept;
    static void operator delete(void* memory);
    static void operator delete(void* memory, DMStringPool& pool);
    ~DMNode();
    DMNode(const DMNode&) = delete;
    DMNode& operator=(const DMNode&) = delete;

    // Copies the id and keeps its hash; null clears both.
    void SetId(const char* node_id);
    // The value of the first attribute with that name, or null.
    const char* GetValue(const char* name) const;
    // Replaces the first attribute's value or appends an attribute; "id" also sets the id.
    void SetValue(const char* name, const char* value);
    // The name at an index; null for a negative index or one not below the attribute count.
    const char* GetAttributeName(int index) const;
    // Appends an attribute whatever the names already present (loading keeps duplicates).
    void AddAttribute(const char* name, const char* value);

    // For the XML loader: an id and attributes whose strings live in the database's pool.
    void SetPooledId(char* pooled_id, uint32_t hash);
    void AddPooledAttribute(char* pooled_name, uint32_t name_hash, char* pooled_value);

private:
    bool id_pooled_ = false;
};

class DMArray {
public:
    char* id = nullptr;
    uint32_t id_hash = 0;
    BXArray<DMAttribute> attributes;  // of the array element, other than "id"; one per name
    BXArray<DMNode*> nodes;           // owned, file order
    DMDatabase* owner = nullptr;

    DMArray(const char* array_id, DMDatabase* database);
    ~DMArray();
    DMArray(const DMArray&) = delete;
    DMArray& operator=(const DMArray&) = delete;

    void SetId(const char* array_id);
    DMNode* FindNode(const char* node_id) const;
    DMNode* GetNode(int index) const;
    const char* GetNodeValue(const char* node_id, const char* name) const;
    DMNode* AddNode();
    // Sets the array attribute of that name, replacing an earlier value.
    void SetAttribute(const char* name, const char* value);
};

class DMDatabase {
public:
    char* name = nullptr;  // the path it was loaded from; never null
    uint32_t name_hash = 0;
    int32_t reserved = 0;  // cleared at creation and by every XML load; kept for callers
    int32_t attributes_per_line = 5;
    BXArray<DMArray*> arrays;  // owned, load order

    explicit DMDatabase(const char* database_name);
    ~DMDatabase();
    DMDatabase(const DMDatabase&) = delete;
    DMDatabase& operator=(const DMDatabase&) = delete;

    // Copies the name (null becomes the empty text) and keeps its hash.
    void SetName(const char* database_name);
    // Loads by the path's extension: .xml and .dat as XML, .csv as CSV.
    bool Load(const char* path);
    bool LoadXML(const char* path);
    bool ReadXMLBlocks(XMLReader* reader);
    bool LoadCSV(const char* path);
    DMArray* FindArray(const char* array_id) const;
    // A new buffer holding the database as XML; the caller deletes it. Null when memory is short.
    BXByteBuffer* SerializeXML();
    // Writes "user://leaderboards-db.xml", scrambled or plain, replacing the old file only once
    // the new one is complete.
    bool SaveToFile(bool scrambled);

    // Deletes the arrays and the string pool of their nodes.
    void DeleteArrays();

    DMStringPool pool;  // strings of the nodes read from XML

    // The load gate of the database list (see the rules above).
    void MarkLoading();
    void MarkLoaded();
    void WaitUntilLoaded();

private:
    std::mutex gate_mutex_;
    std::condition_variable gate_;
    bool loading_ = false;
};

// The fixed target of DMDatabase::SaveToFile.
constexpr const char* BX_LEADERBOARDS_DB_PATH = "user://leaderboards-db.xml";
// Name of the lock of the database list.
constexpr const char* BX_DATAMAN_LOCK = "DATAMAN";

// The listed database of that path, or a new one, listed and then loaded. Never null.
DMDatabase* BXI_GetDatabase(const char* path);
// Whether a database of that path is listed (loaded, or being loaded); loads nothing.
bool BXI_IsDatabaseListed(const char* path);
// Removes the database of that path from the list and destroys it.
void BXI_UnloadDatabase(const char* path);
// The same for a given database.
void BXI_FreeDatabase(DMDatabase* database);
// The list itself, for code that lists a database without loading it; hold "DATAMAN" while
// using it.
BXArray<DMDatabase*>& BXI_GetDatabaseList();
// Program exit: destroys every listed database.
void BXI_FreeAllDatabases();
