/*
 * Keeps the program's vertex and index buffers as records with an optional memory copy, and
 * carries them into renderer buffers. One set of templates does the work for both kinds, with
 * VertexKind and IndexKind supplying the sizes, queues and renderer calls. On the main thread a
 * create, or an unlock of a record that has its renderer buffer, takes effect at once; from other
 * threads it waits in a queue until BXI_ProcessBufferQueues runs. RESOURCE_QUEUE guards the queues
 * and live lists, CORE_VARIABLE the memory counters. Around a renderer restart,
 * BXI_ReleaseProgramBuffers must come before BXI_RecreateProgramBuffers, which refills the buffers
 * from the copies.
 */
#include "graphics/core/vertex_buffers.h"

#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/threads.h"
#include "base/util/array.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/core/vertex_format.h"

namespace {

// Bytes in existing renderer buffers, not in the records' copies. The amount is worked out from
// the record both when adding and when subtracting, so a record's count and format must not change
// while it has a handle.
int64_t g_vertex_memory = 0;
int64_t g_index_memory = 0;

// Both bits go together when a lock ends. LOCKED is the one that holds back uploads and queued
// frees; LOCKED_MAIN notes that the latest lock came from the main thread.
constexpr uint8_t kLockBits = BUFFER_STATE_LOCKED | BUFFER_STATE_LOCKED_MAIN;

void ClearBits(uint8_t& state, uint8_t bits) { state = static_cast<uint8_t>(state & ~bits); }

// RESOURCE_QUEUE is recursive: the queue processing takes it around work that takes it again.
struct QueueLock {
    QueueLock() { BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE); }
    ~QueueLock() { BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE); }
};

// Negative bytes give memory back. It is often called with RESOURCE_QUEUE held, so the order is
// RESOURCE_QUEUE first, then CORE_VARIABLE; taking them the other way round elsewhere could
// deadlock.
void AddMemory(int64_t& counter, int64_t bytes) {
    BXI_LockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
    counter += bytes;
    BXI_UnlockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
}

// What differs between the two kinds of buffer.
struct VertexKind {
    using Record = VertexBufferRecord;
    using Handle = HeapVertexBuffer;
    static BXArray<Record*> create_queue, upload_queue, free_queue;
    static Record* live;  // the list of records from create to free
    static int64_t& memory() { return g_vertex_memory; }
    // Both factors are widened before multiplying, so a large buffer does not overflow int. With a
    // stride of 24 bytes, 100 vertices take 2400.
    static size_t Bytes(const Record* r) {
        return static_cast<size_t>(r->vertex_count) * static_cast<size_t>(BXI_GetVertexFormatStride(r->vertex_format));
    }
    static int Count(const Record* r) { return r->vertex_count; }
    static constexpr const char* kWhat = "vertex buffer";
    static constexpr const char* kUnits = "vertices";
    static Handle* Create(RendererImplementation* renderer, const Record* r) {
        return renderer->CreateVertexBuffer(r->vertex_format, r->vertex_count, r->usage);
    }
    static void* Lock(RendererImplementation* renderer, Handle* h) { return renderer->LockVertexBuffer(h); }
    static void Unlock(RendererImplementation* renderer, Handle* h) { renderer->UnlockVertexBuffer(h); }
    static void Free(RendererImplementation* renderer, Handle* h) { renderer->FreeVertexBuffer(h); }
};
BXArray<VertexBufferRecord*> VertexKind::create_queue, VertexKind::upload_queue, VertexKind::free_queue;
VertexBufferRecord* VertexKind::live = nullptr;

struct IndexKind {
    using Record = IndexBufferRecord;
    using Handle = HeapIndexBuffer;
    static BXArray<Record*> create_queue, upload_queue, free_queue;
    static Record* live;
    static int64_t& memory() { return g_index_memory; }
    // Indices are 16 bits wide: 6 indices take 12 bytes.
    static size_t Bytes(const Record* r) { return static_cast<size_t>(r->index_count) * 2; }
    static int Count(const Record* r) { return r->index_count; }
    static constexpr const char* kWhat = "index buffer";
    static constexpr const char* kUnits = "indices";
    static Handle* Create(RendererImplementation* renderer, const Record* r) {
        return renderer->CreateIndexBuffer(r->index_count, r->usage);
    }
    static void* Lock(RendererImplementation* renderer, Handle* h) { return renderer->LockIndexBuffer(h); }
    static void Unlock(RendererImplementation* renderer, Handle* h) { renderer->UnlockIndexBuffer(h); }
    static void Free(RendererImplementation* renderer, Handle* h) { renderer->FreeIndexBuffer(h); }
};
BXArray<IndexBufferRecord*> IndexKind::create_queue, IndexKind::upload_queue, IndexKind::free_queue;
IndexBufferRecord* IndexKind::live = nullptr;

// Puts the record at the head of the live list. The caller holds RESOURCE_QUEUE.
template <class K>
void Link(typename K::Record* r) {
    r->previous = nullptr;
    r->next = K::live;
    if (K::live) K::live->previous = r;
    K::live = r;
}

// A null previous is taken to mean the head of the list. Calling this for a record that was never
// linked would therefore set the head to null and lose the whole list.
template <class K>
void Unlink(typename K::Record* r) {
    if (r->previous)
        r->previous->next = r->next;
    else
        K::live = r->next;
    if (r->next) r->next->previous = r->previous;
    r->previous = r->next = nullptr;
}

// An existing copy is kept with its contents, so a later lock can change part of it. A new one is
// uninitialised. An empty buffer still asks for 1 byte, because malloc(0) may return null and
// would look like a failure.
template <class Record>
bool MakeCopy(Record* r, size_t bytes) {
    if (r->data) return true;
    r->data = malloc(bytes ? bytes : 1);
    return r->data != nullptr;
}

// The record's copy into its renderer buffer, whole. Main thread, under RESOURCE_QUEUE.
template <class K>
void Upload(RendererImplementation* renderer, typename K::Record* r) {
    void* target = K::Lock(renderer, r->renderer_handle);
    // PENDING is cleared below whether or not the renderer gave an address, so the record is not
    // uploaded again until its next lock or a renderer restart. The copy itself stays allocated,
    // because a restart needs it.
    if (target && r->data) memcpy(target, r->data, K::Bytes(r));
    K::Unlock(renderer, r->renderer_handle);
    ClearBits(r->state, BUFFER_STATE_PENDING);
}

// Makes the record's renderer buffer and uploads a pending copy, unless a lock is open (its
// unlock uploads it). Main thread, under RESOURCE_QUEUE. False when the renderer refused.
template <class K>
bool CreateRendererBuffer(typename K::Record* r) {
    // Having no renderer counts as a refusal, the same as a null handle from it.
    RendererImplementation* renderer = BXI_GetRenderer();
    r->renderer_handle = renderer ? K::Create(renderer, r) : nullptr;
    if (!r->renderer_handle) {
        // Nothing will read the copy, unless a lock is writing into it.
        if (!(r->state & BUFFER_STATE_LOCKED)) {
            free(r->data);
            r->data = nullptr;
            ClearBits(r->state, BUFFER_STATE_PENDING);
        }
        return false;
    }
    AddMemory(K::memory(), static_cast<int64_t>(K::Bytes(r)));
    if ((r->state & BUFFER_STATE_LOCKED) || !(r->state & BUFFER_STATE_PENDING)) return true;
    // The upload happens right here, so a queued entry for the same record has nothing left to do.
    K::upload_queue.Remove(r);
    Upload<K>(renderer, r);
    return true;
}

// Unlists the record and frees its renderer buffer, its copy and the record. The handle is
// taken under the lock, so a renderer restart on the main thread never frees it twice.
template <class K>
void DestroyRecord(typename K::Record* r) {
    // The caller has already taken the record out of the queues; an entry left behind would point
    // to deleted memory.
    typename K::Handle* handle = nullptr;
    {
        QueueLock lock;
        Unlink<K>(r);
        handle = r->renderer_handle;
        r->renderer_handle = nullptr;
    }
    if (handle) {
        // The size is computed from the record, so this has to come before the delete.
        AddMemory(K::memory(), -static_cast<int64_t>(K::Bytes(r)));
        if (RendererImplementation* renderer = BXI_GetRenderer()) K::Free(renderer, handle);
    }
    free(r->data);
    delete r;
}

// Takes ownership of the record and deletes it on failure. The data is copied first, so the
// caller's memory is not needed after the return, even when the renderer buffer is made frames
// later. Off the main thread, success means queued: a refusal by the renderer comes too late to be
// returned here.
template <class K>
typename K::Record* CreateRecord(typename K::Record* r, const void* data) {
    if (data) {
        if (!MakeCopy(r, K::Bytes(r))) {
            delete r;
            return nullptr;
        }
        memcpy(r->data, data, K::Bytes(r));
        r->state |= BUFFER_STATE_PENDING;
    }
    // Held over both queueing and linking, so the main thread never finds a queued record that is
    // missing from the live list.
    QueueLock lock;
    if (!BX_Threading_IsMainThread()) {
        K::create_queue.Push(r);
    } else if (!CreateRendererBuffer<K>(r)) {
        // The record is not linked yet, so it is deleted directly; DestroyRecord would unlink it
        // and damage the list.
        free(r->data);
        delete r;
        return nullptr;
    }
    Link<K>(r);
    return r;
}

// On success the program writes into the record's data. The mutex is released on return; from then
// on the LOCKED bit keeps the queue processing from uploading or freeing the record until the
// unlock.
template <class K>
bool LockRecord(typename K::Record* r) {
    if (!r) return false;
    QueueLock lock;
    // An unlock still waiting for its upload: this lock's unlock uploads the same copy.
    K::upload_queue.Remove(r);
    if (BX_Threading_IsMainThread())
        r->state |= BUFFER_STATE_LOCKED_MAIN;
    else
        ClearBits(r->state, BUFFER_STATE_LOCKED_MAIN);
    // A first copy is not read back from the renderer: the program writes the whole buffer.
    if (!MakeCopy(r, K::Bytes(r))) return false;
    // Taking a lock already counts as a change: the unlock uploads the whole copy, even if nothing
    // was written.
    r->state |= BUFFER_STATE_PENDING | BUFFER_STATE_LOCKED;
    return true;
}

template <class K>
void UnlockRecord(typename K::Record* r) {
    if (!r) return;
    QueueLock lock;
    if (BX_Threading_IsMainThread() && r->renderer_handle) {
        // An unlock without an open lock does nothing on this path.
        if (!(r->state & BUFFER_STATE_LOCKED)) return;
        if (r->state & BUFFER_STATE_PENDING) Upload<K>(BXI_GetRenderer(), r);
        ClearBits(r->state, kLockBits);
        return;
    }
    // Off the main thread, or without a renderer buffer (refused, or the renderer is down):
    // the record stays locked until a frame uploads it.
    if (!K::upload_queue.Contains(r)) K::upload_queue.Push(r);
}

// Destroys the record at once on the main thread, or on any thread when the renderer allows buffer
// frees there; otherwise it is queued. The immediate route does not wait for an open lock, the
// queued one does.
template <class K>
void FreeRecord(typename K::Record* r) {
    if (!r) return;
    RendererImplementation* renderer = BXI_GetRenderer();
    // Without a renderer this is false, so frees from other threads are queued.
    bool any_thread = renderer && (renderer->GetThreadingCapabilities() & RENDERER_THREADING_BUFFER_FREES);
    {
        QueueLock lock;
        // Otherwise the next processing would make a renderer buffer for a deleted record.
        K::create_queue.Remove(r);
        // An unlock that never reached the renderer: the record is no longer locked, so the free
        // queue can let it go (its copy is released with it).
        if (K::upload_queue.Remove(r)) ClearBits(r->state, kLockBits);
        if (!BX_Threading_IsMainThread() && !any_thread) {
            if (!K::free_queue.Contains(r)) K::free_queue.Push(r);
            return;
        }
    }
    DestroyRecord<K>(r);
}

// The index moves on only past a locked record, because a removal brings another record to the
// same place. With A locked in A, B, C, A is skipped, B and C both go at index 1, and A stays for
// a later call.
template <class K>
void ProcessFreeQueue() {
    QueueLock lock;
    BXArray<typename K::Record*>& q = K::free_queue;
    for (int i = 0; i < q.Count();) {
        typename K::Record* r = q[i];
        if (r->state & BUFFER_STATE_LOCKED) {
            ++i;
            continue;
        }
        q.RemoveAt(i);
        DestroyRecord<K>(r);
    }
}

template <class K>
void ProcessCreateQueue() {
    QueueLock lock;
    BXArray<typename K::Record*>& q = K::create_queue;
    while (q.Count() > 0) {
        typename K::Record* r = q[0];
        q.RemoveAt(0);
        // The result is not used: the program already holds the pointer, so a refused record stays
        // live without a handle.
        CreateRendererBuffer<K>(r);
    }
}

template <class K>
void ProcessUploadQueue() {
    QueueLock lock;
    RendererImplementation* renderer = BXI_GetRenderer();
    BXArray<typename K::Record*>& q = K::upload_queue;
    for (int i = 0; i < q.Count();) {
        typename K::Record* r = q[i];
        // No buffer to fill yet, for instance while the renderer is down; the record keeps its
        // place and stays locked.
        if (!r->renderer_handle) {
            ++i;
            continue;
        }
        q.RemoveAt(i);
        // An unlock that had no lock before it can queue such a record; there is no lock to
        // finish, so it is just dropped from the queue.
        if (!(r->state & BUFFER_STATE_LOCKED)) continue;
        if (r->state & BUFFER_STATE_PENDING) Upload<K>(renderer, r);
        ClearBits(r->state, kLockBits);
    }
}

template <class K>
void ReleaseRendererBuffers(RendererImplementation* renderer) {
    QueueLock lock;
    for (typename K::Record* r = K::live; r; r = r->next) {
        // A record without a handle is not marked RELEASED, so recreation leaves it alone; if it
        // is still in the create queue, it gets its buffer from there.
        if (!r->renderer_handle) continue;
        AddMemory(K::memory(), -static_cast<int64_t>(K::Bytes(r)));
        K::Free(renderer, r->renderer_handle);
        // Cleared so that a later free neither releases the buffer nor subtracts its memory a
        // second time.
        r->renderer_handle = nullptr;
        // A record waiting in the free queue goes at the next processing.
        if (K::free_queue.Contains(r)) continue;
        r->state |= BUFFER_STATE_RELEASED;
        // The kept copy refills the new buffer. A record that never had data or a lock has no
        // copy, and its buffer comes back without an upload.
        if (r->data) r->state |= BUFFER_STATE_PENDING;
    }
}

// RELEASED is cleared before the attempt, so a refused record is reported once and not tried again
// by a later call. It stays in the live list until the program frees it.
template <class K>
void RecreateRendererBuffers() {
    QueueLock lock;
    for (typename K::Record* r = K::live; r; r = r->next) {
        if (!(r->state & BUFFER_STATE_RELEASED)) continue;
        ClearBits(r->state, BUFFER_STATE_RELEASED);
        if (!CreateRendererBuffer<K>(r))
            BXI_Print(BX_LOG_ERROR, "The renderer could not make the program's %s of %d %s again.", K::kWhat, K::Count(r),
                      K::kUnits);
    }
}

}  // namespace

VertexBufferRecord* BX_CALL BX_Graphics_CreateVertexBuffer(int format, const void* data, int count, int usage) {
    // A count of 0 is accepted and gives an empty buffer.
    if (count < 0) {
        BXI_Print(BX_LOG_ERROR, "BX_Graphics_CreateVertexBuffer: invalid vertex count %d.", count);
        return nullptr;
    }
    VertexBufferRecord* r = new VertexBufferRecord{nullptr, count, format, usage, 0, nullptr, nullptr, nullptr};
    return CreateRecord<VertexKind>(r, data);
}

IndexBufferRecord* BX_CALL BX_Graphics_CreateIndexBuffer(const void* data, int count, int usage) {
    if (count < 0) {
        BXI_Print(BX_LOG_ERROR, "BX_Graphics_CreateIndexBuffer: invalid index count %d.", count);
        return nullptr;
    }
    IndexBufferRecord* r = new IndexBufferRecord{nullptr, count, usage, 0, nullptr, nullptr, nullptr};
    return CreateRecord<IndexKind>(r, data);
}

bool BX_CALL BX_Graphics_LockVertexBuffer(VertexBufferRecord* record) { return LockRecord<VertexKind>(record); }
bool BX_CALL BX_Graphics_LockIndexBuffer(IndexBufferRecord* record) { return LockRecord<IndexKind>(record); }
void BX_CALL BX_Graphics_UnlockVertexBuffer(VertexBufferRecord* record) { UnlockRecord<VertexKind>(record); }
void BX_CALL BX_Graphics_UnlockIndexBuffer(IndexBufferRecord* record) { UnlockRecord<IndexKind>(record); }
void BX_CALL BX_Graphics_FreeVertexBuffer(VertexBufferRecord* record) { FreeRecord<VertexKind>(record); }
void BX_CALL BX_Graphics_FreeIndexBuffer(IndexBufferRecord* record) { FreeRecord<IndexKind>(record); }

// Runs on the main thread. Creation comes before upload because an upload needs the handle: a
// buffer created, locked and unlocked on another thread gets its renderer buffer and then its
// contents in the same call. A record freed there while locked and unlocked later is skipped by
// the free step, loses its lock in the upload step, and is destroyed by the next call.
void BXI_ProcessBufferQueues() {
    ProcessFreeQueue<IndexKind>();
    ProcessFreeQueue<VertexKind>();
    ProcessCreateQueue<IndexKind>();
    ProcessCreateQueue<VertexKind>();
    ProcessUploadQueue<IndexKind>();
    ProcessUploadQueue<VertexKind>();
}

// Needs the renderer still bound, since the handles are given back to it.
void BXI_ReleaseProgramBuffers() {
    RendererImplementation* renderer = BXI_GetRenderer();
    if (!renderer) return;
    ReleaseRendererBuffers<IndexKind>(renderer);
    ReleaseRendererBuffers<VertexKind>(renderer);
}

void BXI_RecreateProgramBuffers() {
    RecreateRendererBuffers<IndexKind>();
    RecreateRendererBuffers<VertexKind>();
}

// Read under the mutex that AddMemory takes, so the value is never half of an update.
int64_t BXI_GetVertexBufferMemory() {
    BXI_LockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
    int64_t v = g_vertex_memory;
    BXI_UnlockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
    return v;
}

int64_t BXI_GetIndexBufferMemory() {
    BXI_LockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
    int64_t v = g_index_memory;
    BXI_UnlockCoreMutex(CORE_MUTEX_CORE_VARIABLE);
    return v;
}

// Counts queue entries rather than records: a buffer created and unlocked on another thread before
// the next processing is in two queues and counts as 2.
int BXI_GetQueuedBufferCount() {
    QueueLock lock;
    return VertexKind::create_queue.Count() + VertexKind::upload_queue.Count() + VertexKind::free_queue.Count() +
           IndexKind::create_queue.Count() + IndexKind::upload_queue.Count() + IndexKind::free_queue.Count();
}
