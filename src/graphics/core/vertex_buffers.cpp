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

int64_t g_vertex_memory = 0;
int64_t g_index_memory = 0;

struct QueueLock {
    explicit QueueLock(bool take = true) : taken(take) {
        if (taken) BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    }
    ~QueueLock() {
        if (taken) BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    }
    bool taken;
};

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
    static int64_t& memory() { return g_vertex_memory; }
    static size_t Bytes(const Record* r) {
        return static_cast<size_t>(r->vertex_count) * static_cast<size_t>(BXI_GetVertexFormatStride(r->vertex_format));
    }
    static Handle* Create(RendererImplementation* renderer, const Record* r) {
        return renderer->CreateVertexBuffer(r->vertex_format, r->vertex_count, r->usage);
    }
    static void* Lock(RendererImplementation* renderer, Handle* h) { return renderer->LockVertexBuffer(h); }
    static void Unlock(RendererImplementation* renderer, Handle* h) { renderer->UnlockVertexBuffer(h); }
    static void Free(RendererImplementation* renderer, Handle* h) { renderer->FreeVertexBuffer(h); }
};
BXArray<VertexBufferRecord*> VertexKind::create_queue, VertexKind::upload_queue, VertexKind::free_queue;

struct IndexKind {
    using Record = IndexBufferRecord;
    using Handle = HeapIndexBuffer;
    static BXArray<Record*> create_queue, upload_queue, free_queue;
    static int64_t& memory() { return g_index_memory; }
    static size_t Bytes(const Record* r) { return static_cast<size_t>(r->index_count) * 2; }
    static Handle* Create(RendererImplementation* renderer, const Record* r) {
        return renderer->CreateIndexBuffer(r->index_count, r->usage);
    }
    static void* Lock(RendererImplementation* renderer, Handle* h) { return renderer->LockIndexBuffer(h); }
    static void Unlock(RendererImplementation* renderer, Handle* h) { renderer->UnlockIndexBuffer(h); }
    static void Free(RendererImplementation* renderer, Handle* h) { renderer->FreeIndexBuffer(h); }
};
BXArray<IndexBufferRecord*> IndexKind::create_queue, IndexKind::upload_queue, IndexKind::free_queue;

template <class Record>
void FreeCpuCopy(Record* r) {
    free(r->data);
    r->data = nullptr;
    r->state &= static_cast<uint8_t>(~BUFFER_STATE_PENDING);
}

template <class K>
void CreateRendererBuffer(typename K::Record* r, const void* data, bool lock_queues) {
    RendererImplementation* renderer = BXI_GetRenderer();
    typename K::Handle* handle = renderer ? K::Create(renderer, r) : nullptr;
    r->renderer_handle = handle;
    if (!handle) {
        if (r->state & BUFFER_STATE_PENDING) FreeCpuCopy(r);
        return;
    }
    AddMemory(K::memory(), static_cast<int64_t>(K::Bytes(r)));
    if (r->state & BUFFER_STATE_LOCKED) return;  // uploaded at the unlock
    if (r->state & BUFFER_STATE_PENDING) {
        QueueLock lock(lock_queues);
        K::upload_queue.Remove(r);
    }
    if (data) {
        void* target = K::Lock(renderer, handle);
        if (target) memcpy(target, data, K::Bytes(r));
        K::Unlock(renderer, handle);
    }
    if (r->state & BUFFER_STATE_PENDING) FreeCpuCopy(r);
}

template <class K>
void ToggleLock(typename K::Record* r, bool upload_pending) {
    RendererImplementation* renderer = BXI_GetRenderer();
    if (!renderer || !r->renderer_handle) return;
    if (!(r->state & BUFFER_STATE_LOCKED)) {
        r->data = K::Lock(renderer, r->renderer_handle);
        r->state |= BUFFER_STATE_LOCKED;
        return;
    }
    if (upload_pending && (r->state & BUFFER_STATE_PENDING)) {
        void* target = K::Lock(renderer, r->renderer_handle);
        if (target && r->data) memcpy(target, r->data, K::Bytes(r));
        FreeCpuCopy(r);
    }
    K::Unlock(renderer, r->renderer_handle);
    r->state &= static_cast<uint8_t>(~(BUFFER_STATE_LOCKED | BUFFER_STATE_LOCKED_MAIN));
    r->data = nullptr;
}

// Frees the renderer buffer, the CPU copy and the record.
template <class K>
void DestroyRecord(typename K::Record* r) {
    if (r->renderer_handle) {
        AddMemory(K::memory(), -static_cast<int64_t>(K::Bytes(r)));
        if (RendererImplementation* renderer = BXI_GetRenderer()) K::Free(renderer, r->renderer_handle);
        r->renderer_handle = nullptr;
    }
    if (r->state & BUFFER_STATE_PENDING) FreeCpuCopy(r);
    delete r;
}

template <class K>
typename K::Record* CreateRecord(typename K::Record* r, const void* data) {
    if (BX_Threading_IsMainThread()) {
        CreateRendererBuffer<K>(r, data, true);
        if (!r->renderer_handle) {
            delete r;
            return nullptr;
        }
        return r;
    }
    if (data) {
        size_t bytes = K::Bytes(r);
        r->data = malloc(bytes ? bytes : 1);
        if (!r->data) {
            delete r;
            return nullptr;
        }
        memcpy(r->data, data, bytes);
        r->state |= BUFFER_STATE_PENDING;
    }
    QueueLock lock;
    K::create_queue.Push(r);
    return r;
}

template <class K>
bool LockRecord(typename K::Record* r) {
    if (!r) return false;
    bool main = BX_Threading_IsMainThread();
    if (main && r->renderer_handle) {
        r->state |= BUFFER_STATE_LOCKED_MAIN;
        if (!(r->state & BUFFER_STATE_LOCKED)) ToggleLock<K>(r, false);
        return r->data != nullptr;
    }
    // The frame's queue processing reads the state and the CPU copy under the same lock.
    QueueLock lock;
    if (main)
        r->state |= BUFFER_STATE_LOCKED_MAIN;
    else
        r->state &= static_cast<uint8_t>(~BUFFER_STATE_LOCKED_MAIN);
    K::upload_queue.Remove(r);
    if (!r->data) {
        size_t bytes = K::Bytes(r);
        r->data = malloc(bytes ? bytes : 1);
        if (!r->data) return false;
        r->state |= BUFFER_STATE_PENDING;
    }
    r->state |= BUFFER_STATE_LOCKED;
    return true;
}

template <class K>
void UnlockRecord(typename K::Record* r) {
    if (!r) return;
    if (BX_Threading_IsMainThread() && r->renderer_handle) {
        if (r->state & BUFFER_STATE_LOCKED) ToggleLock<K>(r, true);
        return;
    }
    QueueLock lock;
    if (!K::upload_queue.Contains(r)) K::upload_queue.Push(r);
}

template <class K>
void FreeRecord(typename K::Record* r, bool lock_queues) {
    if (!r) return;
    {
        QueueLock lock(lock_queues);
        K::create_queue.Remove(r);
        // An unlock that never reached the renderer: the record is no longer locked, so the free
        // queue can let it go (its CPU copy is released with it).
        if (K::upload_queue.Remove(r))
            r->state &= static_cast<uint8_t>(~(BUFFER_STATE_LOCKED | BUFFER_STATE_LOCKED_MAIN));
    }
    RendererImplementation* renderer = BXI_GetRenderer();
    bool any_thread = renderer && (renderer->GetThreadingCapabilities() & RENDERER_THREADING_BUFFER_FREES);
    if (!BX_Threading_IsMainThread() && !any_thread) {
        QueueLock lock(lock_queues);
        if (!K::free_queue.Contains(r)) K::free_queue.Push(r);
        return;
    }
    DestroyRecord<K>(r);
}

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
        CreateRendererBuffer<K>(r, r->data, false);
    }
}

template <class K>
void ProcessUploadQueue() {
    QueueLock lock;
    BXArray<typename K::Record*>& q = K::upload_queue;
    for (int i = 0; i < q.Count();) {
        typename K::Record* r = q[i];
        if (!r->renderer_handle) {
            ++i;
            continue;
        }
        q.RemoveAt(i);
        if (r->state & BUFFER_STATE_LOCKED) ToggleLock<K>(r, true);
    }
}

}  // namespace

VertexBufferRecord* BX_CALL BX_Graphics_CreateVertexBuffer(int format, const void* data, int count, int usage) {
    if (count < 0) {
        BXI_Print(BX_LOG_ERROR, "BX_Graphics_CreateVertexBuffer: invalid vertex count %d.", count);
        return nullptr;
    }
    VertexBufferRecord* r = new VertexBufferRecord{nullptr, count, format, usage, 0, nullptr};
    return CreateRecord<VertexKind>(r, data);
}

IndexBufferRecord* BX_CALL BX_Graphics_CreateIndexBuffer(const void* data, int count, int usage) {
    if (count < 0) {
        BXI_Print(BX_LOG_ERROR, "BX_Graphics_CreateIndexBuffer: invalid index count %d.", count);
        return nullptr;
    }
    IndexBufferRecord* r = new IndexBufferRecord{nullptr, count, usage, 0, nullptr};
    return CreateRecord<IndexKind>(r, data);
}

bool BX_CALL BX_Graphics_LockVertexBuffer(VertexBufferRecord* record) { return LockRecord<VertexKind>(record); }
bool BX_CALL BX_Graphics_LockIndexBuffer(IndexBufferRecord* record) { return LockRecord<IndexKind>(record); }
void BX_CALL BX_Graphics_UnlockVertexBuffer(VertexBufferRecord* record) { UnlockRecord<VertexKind>(record); }
void BX_CALL BX_Graphics_UnlockIndexBuffer(IndexBufferRecord* record) { UnlockRecord<IndexKind>(record); }
void BX_CALL BX_Graphics_FreeVertexBuffer(VertexBufferRecord* record) { FreeRecord<VertexKind>(record, true); }
void BX_CALL BX_Graphics_FreeIndexBuffer(IndexBufferRecord* record) { FreeRecord<IndexKind>(record, true); }

void BXI_ProcessBufferQueues() {
    ProcessFreeQueue<IndexKind>();
    ProcessFreeQueue<VertexKind>();
    ProcessCreateQueue<IndexKind>();
    ProcessCreateQueue<VertexKind>();
    ProcessUploadQueue<IndexKind>();
    ProcessUploadQueue<VertexKind>();
}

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

int BXI_GetQueuedBufferCount() {
    QueueLock lock;
    return VertexKind::create_queue.Count() + VertexKind::upload_queue.Count() + VertexKind::free_queue.Count() +
           IndexKind::create_queue.Count() + IndexKind::upload_queue.Count() + IndexKind::free_queue.Count();
}
