// The process-wide list of databases. Lookups, insertions and removals hold "DATAMAN"; a new
// database is listed before it is loaded, and loaded outside the lock, so that a slow file
// never blocks requests for other databases. Requests for a database still loading wait on
// its gate instead.
#include <cstring>

#include "base/threading/mutex.h"
#include "base/util/string_map.h"
#include "data/data_manager.h"

namespace {

// The caller must hold "DATAMAN". Paths match byte for byte, so two spellings of one file are two
// databases.
DMDatabase* FindListed(BXArray<DMDatabase*>& list, const char* path, uint32_t hash) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]->name_hash == hash && std::strcmp(list[i]->name, path) == 0) return list[i];
    return nullptr;
}

}  // namespace

BXArray<DMDatabase*>& BXI_GetDatabaseList() {
    // Built on the first call, so it is ready whatever the order in which other static objects are
    // built.
    static BXArray<DMDatabase*> list;
    return list;
}

DMDatabase* BXI_GetDatabase(const char* path) {
    if (!path) path = "";
    BXMutex* lock = BX_Threading_GetMutex(BX_DATAMAN_LOCK);
    uint32_t hash = BXI_HashString(path);
    BX_Threading_LockMutex(lock);
    BXArray<DMDatabase*>& list = BXI_GetDatabaseList();
    if (DMDatabase* found = FindListed(list, path, hash)) {
        BX_Threading_UnlockMutex(lock);
        found->WaitUntilLoaded();
        return found;
    }
    DMDatabase* database = new DMDatabase(path);
    // Must come before the unlock: otherwise another thread could find the database, pass its open
    // gate and use it before loading has begun.
    database->MarkLoading();
    list.Push(database);
    BX_Threading_UnlockMutex(lock);

    // The result is dropped on purpose of the list's rule: a failed load still opens the gate, and
    // later requests get the same empty database without another try.
    database->Load(path);
    database->MarkLoaded();
    return database;
}

bool BXI_IsDatabaseListed(const char* path) {
    if (!path) path = "";
    BXMutex* lock = BX_Threading_GetMutex(BX_DATAMAN_LOCK);
    const uint32_t hash = BXI_HashString(path);
    BX_Threading_LockMutex(lock);
    const bool listed = FindListed(BXI_GetDatabaseList(), path, hash) != nullptr;
    BX_Threading_UnlockMutex(lock);
    return listed;
}

void BXI_UnloadDatabase(const char* path) {
    if (!path) return;
    BXMutex* lock = BX_Threading_GetMutex(BX_DATAMAN_LOCK);
    BX_Threading_LockMutex(lock);
    BXArray<DMDatabase*>& list = BXI_GetDatabaseList();
    DMDatabase* found = FindListed(list, path, BXI_HashString(path));
    if (found) list.Remove(found);
    BX_Threading_UnlockMutex(lock);
    // Runs after the unlock, so freeing a large tree does not hold up other lookups; deleting null
    // when nothing was found does nothing.
    delete found;
}

void BXI_FreeDatabase(DMDatabase* database) {
    if (!database) return;
    BXMutex* lock = BX_Threading_GetMutex(BX_DATAMAN_LOCK);
    BX_Threading_LockMutex(lock);
    BXI_GetDatabaseList().Remove(database);
    BX_Threading_UnlockMutex(lock);
    delete database;
}

void BXI_FreeAllDatabases() {
    BXMutex* lock = BX_Threading_GetMutex(BX_DATAMAN_LOCK);
    BX_Threading_LockMutex(lock);
    BXArray<DMDatabase*>& list = BXI_GetDatabaseList();
    // Takes over the pointers, so that the list is already empty for other threads while the
    // databases are destroyed outside the lock.
    BXArray<DMDatabase*> doomed = list;
    list.Clear();
    BX_Threading_UnlockMutex(lock);
    doomed.DeleteAll();
}
