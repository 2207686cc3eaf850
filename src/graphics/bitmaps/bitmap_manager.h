// The bitmap manager: every bitmap of the engine in one fixed table, found by name, counted,
// cached in system and GPU memory as each bitmap's cache mode says, loaded, uploaded and freed.
//
// Rules:
// - 3072 records; a record's address is the bitmap handle; a null name marks a free record.
//   The used count (one past the highest index ever used) never shrinks.
// - Core lock GET_BITMAP guards the table (lookups, creation, counts, destruction). Each
//   record's busy flag guards its data (pixels, texture, frames). Lock order: GET_BITMAP, a
//   busy flag, RESOURCE_QUEUE; RESOURCE_QUEUE is never held while waiting for a busy flag or
//   calling the renderer.
// - GPU work runs on the renderer thread (the main thread), or on any thread when the renderer
//   reports texture work as safe there; other threads queue it. BXI_ProcessBitmapResourceQueues
//   drains the queues once per frame, ten entries of each.
// - The renderer and the batch renderer's flush and texture units are reached through the
//   host hooks, which the renderer set-up and the batch renderer install. The bound render
//   targets and texture unit 0's filter are the graphics state's own, read and set directly.
// - Names beginning with '!' are placeholders: never counted, loaded or freed by name.
#pragma once

#include <stdint.h>

#include "braxo/braxo.h"
#include "image/bitmap_record.h"

class RendererImplementation;
class DMNode;
struct FontRecord;

constexpr int BX_MAX_BITMAPS = 3072;
constexpr int BX_MAX_BITMAP_REFERENCES = 4096;
constexpr int BX_BITMAP_QUEUE_ENTRIES_PER_FRAME = 10;

// What the bitmap manager needs of the renderer set-up and the batch renderer. Null members
// mean: no renderer bound, nothing to flush, no unit to clear.
struct BXBitmapHostHooks {
    RendererImplementation* (*renderer)();                  // the bound renderer, or null
    void (*flush_batch)();                                   // draws what the batch collected
    void (*unbind_texture)(void* texture);                   // clears batch units bound to it
    // The font upload queue's work on one font: its busy flag, the upload, the flag again
    // (BXI_ProcessQueuedFontUpload unless replaced).
    void (*upload_font)(FontRecord* font);
};
// Installs the non-null members of the set (null restores all defaults).
void BXI_SetBitmapHostHooks(const BXBitmapHostHooks* hooks);
const BXBitmapHostHooks& BXI_GetBitmapHostHooks();
RendererImplementation* BXI_GetBitmapRenderer();
// True when a renderer is bound and ready to render.
bool BXI_IsBitmapRendererReady();
// The calling thread may do texture work now: the renderer thread, or any thread the renderer
// allows.
bool BXI_CanDoTextureWork();

// The table.
BitmapRecord* BXI_GetBitmapRecord(int index);
int BXI_GetBitmapUsedCount();
// Frees every record and queue entry and clears the table (shutdown of the tests' engine).
void BXI_ResetBitmapTable();

// Graphics sub-table calls.
BitmapRecord* BX_CALL BX_Graphics_CreateBitmap(const char* name, const BitmapCreateParameters* parameters);
bool BX_CALL BX_Graphics_CopyBitmapRenderTargetDataToPixels(BitmapRecord* bitmap);
BitmapRecord* BX_CALL BX_Graphics_GetBitmap(const char* name);
BitmapRecord* BX_CALL BX_Graphics_GetBitmapByIndex(const int* index);
BitmapRecord* BX_CALL BX_Graphics_GetBitmapWithCacheMode(const char* name, int mode);
int BX_CALL BX_Graphics_GetNumBitmaps(void);
int BX_CALL BX_Graphics_GetBitmapFilter(void);
void BX_CALL BX_Graphics_IncreaseBitmapReferenceCount(BitmapRecord* bitmap, const uint32_t* amount);
BitmapRecord* BX_CALL BX_Graphics_LoadBitmap(const char* name, int mode);
void BX_CALL BX_Graphics_RefreshBitmap(BitmapRecord* bitmap);
void BX_CALL BX_Graphics_ReleaseBitmap(BitmapRecord* bitmap);
void BX_CALL BX_Graphics_RemoveBitmapHandle(BitmapRecord* bitmap);
void BX_CALL BX_Graphics_ResizeBitmap(BitmapRecord* bitmap, int width, int height);
bool BX_CALL BX_Graphics_SaveBitmap(BitmapRecord* bitmap, const char* path, int quality);
void BX_CALL BX_Graphics_SetBitmapCacheMode(BitmapRecord* bitmap, int mode);
void BX_CALL BX_Graphics_SetBitmapFilter(int filter);
void BX_CALL BX_Graphics_SetBitmapFrame(BitmapRecord* bitmap, int frame);

// Fills the bitmap slots of the graphics sub-table (the other slots are left alone).
void BXI_FillBitmapInterface(BX_GraphicsInterface* table);

// Record life and checks.
void BXI_DestroyBitmapRecord(BitmapRecord* bitmap);
void BXI_LockBitmap(BitmapRecord* bitmap);
void BXI_UnlockBitmap(BitmapRecord* bitmap);
bool BXI_ValidateBitmap(BitmapRecord* bitmap);
int BXI_GetTextureTypeFromName(const char* name);

// The only callers of the renderer's CreateBitmap, LoadBitmap and FreeBitmap; renderer thread.
bool BXI_CallRendererToCreateBitmap(BitmapRecord* bitmap);
bool BXI_CallRendererToLoadBitmap(BitmapRecord* bitmap);
bool BXI_CallRendererToFreeBitmap(BitmapHardwareData* hardware);

// Loading, upload and freeing.
bool BXI_LoadBitmapByName(BitmapRecord* bitmap);
bool BXI_LoadBitmapFromPath(BitmapRecord* bitmap, const char* path);
bool BXI_LoadBitmapHTTP(BitmapRecord* bitmap, const char* url);
void BXI_UploadBitmap(BitmapRecord* bitmap);
bool BXI_RegainRenderer();
void BXI_FreeBitmapGPUData(BitmapRecord* bitmap);
void BXI_QueueBitmapGPUFree(BitmapHardwareData* hardware);
void BXI_FreeBitmapPixels(BitmapRecord* bitmap);
void BXI_FreeBitmapFrames(BitmapRecord* bitmap);

// Sequences built from .bms files or numbered frame files.
bool BXI_LoadBitmapSequence(BitmapRecord* bitmap);
// The same from the path that loading found (the name with the extension that exists).
bool BXI_LoadBitmapSequenceFromPath(BitmapRecord* bitmap, const char* path);
bool BXI_LoadNumberedFrames(BitmapRecord* bitmap, const char* pattern);

// Image manifests.
void BXI_AddImageManifest(const char* path);
DMNode* BXI_FindManifestNode(const char* name);
void BXI_ApplyImageManifest(BitmapRecord* bitmap, const char* name);
void BXI_ApplySequenceManifest(BitmapRecord* bitmap);
// Forgets every registered manifest (the databases stay with the DataManager).
void BXI_ClearImageManifests();
// Makes the file system hand every search path's manifest (and the configuration's) to
// BXI_AddImageManifest; start-up calls it before the configuration is read.
void BXI_InstallImageManifestHook();

// Renderer restarts: every counted bitmap gets its GPU data again (render targets an empty
// texture and the program the event BX_EVENT_BITMAP_RECREATED); shutdown frees the GPU data
// of every bitmap.
void BXI_RecreateBitmaps();
void BXI_FreeAllBitmapGPUData();

// The queues: the upload queue, the GPU free queue and the font upload queue.
void BXI_ProcessBitmapResourceQueues();
// Appends under RESOURCE_QUEUE; false when the font is already queued (nothing added).
bool BXI_QueueFontUpload(FontRecord* font);
// The font manager's work on a queued font (fonts/font_manager.cpp), the default upload_font:
// the font upload queue lives here beside the bitmaps' own, the fonts above it fill it.
void BXI_ProcessQueuedFontUpload(FontRecord* font);
int BXI_GetBitmapUploadQueueCount();
int BXI_GetBitmapGPUFreeQueueCount();
// Appends under RESOURCE_QUEUE unless the bitmap is already queued.
void BXI_QueueBitmapUpload(BitmapRecord* bitmap);
bool BXI_IsBitmapUploadQueued(const BitmapRecord* bitmap);
// Removes every entry of the bitmap from the upload queue; true when there was one.
bool BXI_RemoveQueuedBitmapUpload(BitmapRecord* bitmap);
// Drops every queued entry (GPU free blocks are freed without the renderer).
void BXI_ClearBitmapQueues();
