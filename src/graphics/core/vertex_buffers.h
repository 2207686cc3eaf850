// Program vertex and index buffers.
//
// Rules:
// - Records may be created, locked, unlocked and freed from any engine thread, one thread at a
//   time per record. On the main thread the renderer is called at once; elsewhere the work is
//   recorded in six queues (create, upload, free for each kind) under RESOURCE_QUEUE and done
//   by BXI_ProcessBufferQueues on the main thread once per frame. Frees off the main thread go
//   to the renderer directly only when it allows buffer frees from any thread.
// - A record keeps its own copy of the buffer's bytes (data), made by the first write (the
//   initial data or a lock) and kept until the free. Every lock, on any thread, hands out that
//   copy and every unlock uploads it whole: the program never holds renderer memory. This is
//   what lets a renderer restart make the buffers again with their contents, and a buffer
//   locked across a restart keeps a valid pointer; its unlock uploads into the new buffer.
//   The price: each buffer once written holds its size again in system memory, and each
//   unlock copies it whole into the renderer's buffer.
// - The renderer's shutdown releases every record's renderer buffer
//   (BXI_ReleaseProgramBuffers) and its initialisation makes them again
//   (BXI_RecreateProgramBuffers); the records, which are the program's handles, stay.
// - RESOURCE_QUEUE guards the queues, the list of live records and each record's state, copy
//   and renderer handle. It is never held while the renderer is called from a worker.
// - The memory estimates (bytes held by renderer buffers) change under CORE_VARIABLE.
// - A record taken out of the upload queue by its free is no longer locked or pending, so the
//   free queue does not keep it for ever.
// - The draws of these buffers belong to the batch renderer (batch/buffer_draws.cpp), which
//   prepares them as its own direct draws.
#pragma once

#include <stdint.h>

#include "braxo/braxo.h"
#include "graphics/core/renderer_implementation.h"

enum BufferRecordState : uint8_t {
    BUFFER_STATE_PENDING = 1,      // the record's copy waits for upload
    BUFFER_STATE_LOCKED = 2,
    BUFFER_STATE_LOCKED_MAIN = 4,  // locked on the main thread
    BUFFER_STATE_RELEASED = 8      // renderer buffer freed by a renderer shutdown, made again by the next initialisation
};

// The program reads data (the first field) after a successful lock.
struct VertexBufferRecord {
    void* data;                    // the record's copy of the buffer's bytes; null until first written
    int32_t vertex_count;
    int32_t vertex_format;
    int32_t usage;
    uint8_t state;
    HeapVertexBuffer* renderer_handle;
    VertexBufferRecord* previous;  // the list of live records
    VertexBufferRecord* next;
};

struct IndexBufferRecord {
    void* data;
    int32_t index_count;
    int32_t usage;
    uint8_t state;
    HeapIndexBuffer* renderer_handle;
    IndexBufferRecord* previous;
    IndexBufferRecord* next;
};

VertexBufferRecord* BX_CALL BX_Graphics_CreateVertexBuffer(int format, const void* data, int count, int usage);
IndexBufferRecord* BX_CALL BX_Graphics_CreateIndexBuffer(const void* data, int count, int usage);
bool BX_CALL BX_Graphics_LockVertexBuffer(VertexBufferRecord* record);
bool BX_CALL BX_Graphics_LockIndexBuffer(IndexBufferRecord* record);
void BX_CALL BX_Graphics_UnlockVertexBuffer(VertexBufferRecord* record);
void BX_CALL BX_Graphics_UnlockIndexBuffer(IndexBufferRecord* record);
void BX_CALL BX_Graphics_FreeVertexBuffer(VertexBufferRecord* record);
void BX_CALL BX_Graphics_FreeIndexBuffer(IndexBufferRecord* record);

void BXI_ProcessBufferQueues();

// Renderer shutdown, before the renderer's own: frees the renderer buffer of every record.
void BXI_ReleaseProgramBuffers();
// Renderer initialisation: makes the released buffers again and uploads their copies (a
// buffer still locked is uploaded by its unlock).
void BXI_RecreateProgramBuffers();

// Bytes held by renderer buffers, for the developer overlay.
int64_t BXI_GetVertexBufferMemory();
int64_t BXI_GetIndexBufferMemory();
// Records still waiting in the queues (tests, shutdown checks).
int BXI_GetQueuedBufferCount();
