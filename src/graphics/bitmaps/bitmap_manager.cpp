// The bitmap table: finding, creating, counting, caching, releasing and the record-level
// calls of the graphics sub-table. Loading, upload and the queues are in bitmap_loading.cpp.
#include "graphics/bitmaps/bitmap_manager.h"

#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/sleep.h"
#include "base/threading/threads.h"
#include "base/util/maths.h"
#include "base/util/string_map.h"
#include "base/util/strings.h"
#include "core/config/features.h"
#include "core/engine_state.h"
#include "filesystem/file_api.h"
#include "filesystem/virtual_paths.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_implementation.h"
#include "image/bitmap_packer.h"
#include "image/bitmap_sequence_file.h"
#include "image/image_loader.h"
#include "image/image_resize.h"

namespace {

// Records live in this static array, so a BitmapRecord pointer stays a valid address after its
// bitmap is destroyed. A slot is free exactly when its name is null; searching for and claiming a
// slot happens under CORE_MUTEX_GET_BITMAP.
BitmapRecord g_bitmaps[BX_MAX_BITMAPS];
// One past the highest index handed out, not a count of live bitmaps. Releasing leaves holes below
// it, so loops up to it have to test name; it goes down only in BXI_ResetBitmapTable.
int g_used_count = 0;

RendererImplementation* NoRenderer() { return nullptr; }
void Nothing() {}
void NoTexture(void*) {}
// Until a host installs its own hooks the renderer hook returns null, so code that asks for the
// renderer has to cope with getting none. The entries are real functions, which lets callers
// invoke hooks without testing them.
const BXBitmapHostHooks kDefaultHooks = {NoRenderer, Nothing, NoTexture, BXI_ProcessQueuedFontUpload};
BXBitmapHostHooks g_hooks = kDefaultHooks;

const char* Shown(const char* name) { return name ? name : "NULL"; }

// Names starting with '!' are exempt from release, cache mode changes and the reference counting
// of repeated lookups. A null name does not count as a placeholder.
bool IsPlaceholder(const char* name) { return name && name[0] == '!'; }

// The feature switch wins over the engine setting: with DISABLE_REFERENCE_COUNTING present,
// BX_Graphics_ReleaseBitmap destroys on the first call.
bool ReferenceCounting() { return BXI_GetEngineState().reference_counting && !BXI_HasFeature("DISABLE_REFERENCE_COUNTING"); }
bool PrintCountChanges() {
    return BXI_GetEngineState().print_reference_count_changes || BXI_HasFeature("PRINT_REFERENCE_COUNT_CHANGES");
}
bool UnlimitedMemory() { return BXI_GetEngineState().unlimited_memory || BXI_HasFeature("UNLIMITED_MEMORY"); }

// The first free record, or -1; caller holds GET_BITMAP.
int FindFreeRecord() {
    // Scans the whole table rather than stopping at g_used_count, so holes are refilled before the
    // table grows. With slots 0, 1 and 3 taken it returns 2; with 0 to 3 taken it returns 4, one
    // past the used range.
    for (int i = 0; i < BX_MAX_BITMAPS; ++i)
        if (!g_bitmaps[i].name) return i;
    return -1;
}

// Call it with GET_BITMAP held, after claiming a slot. Taking index 4 when the count is 3 makes it
// 5, while refilling slot 2 leaves it alone.
void TakeRecordIndex(int index) {
    if (index >= g_used_count) g_used_count = index + 1;
}

// Clamps a requested size to the renderer's maximum texture size.
void ClampSize(const char* function, const char* name, int* width, int* height) {
    RendererImplementation* renderer = BXI_GetBitmapRenderer();
    // Without a renderer the maximum is 0, which turns the upper limit off; the lower limit of 1
    // still applies. With a maximum of 4096, a request of 5000 x 0 becomes 4096 x 1.
    const int maximum = renderer ? renderer->GetMaximumTextureSize() : 0;
    if (maximum > 0 && (*width > maximum || *height > maximum))
        BXI_Popup(BX_LOG_WARNING, "%s: bitmap '%s' has too large dimension(s) (%i, %i), each dimension is clamped to %i.",
                  function, Shown(name), *width, *height, maximum);
    if (*width < 1) *width = 1;
    if (*height < 1) *height = 1;
    if (maximum > 0) {
        if (*width > maximum) *width = maximum;
        if (*height > maximum) *height = maximum;
    }
}

// Shared body of the Get and Load calls. With load false a record gains at most one reference
// however often it is fetched, tracked by BITMAP_FLAG_COUNTED_ONCE; with load true each call adds
// one. So Get, Get, Load on a new name leaves the count at 1, 1 and 2, and two releases are needed
// to reach zero.
BitmapRecord* FindOrLoad(const char* name, int mode, bool load) {
    // The fallback is a placeholder name, so asking for a null name repeatedly finds one shared
    // record and leaves its count alone.
    if (!name || !name[0]) name = "!NONE";
    while (name[0] == '/') {
        BXI_Popup(BX_LOG_WARNING, "Bitmap '%s' name path starting with '/'. Not allowed.", name);
        ++name;
    }
    const uint32_t hash = BXI_HashString(name);
    BXI_LockCoreMutex(CORE_MUTEX_GET_BITMAP);
    for (int i = 0; i < g_used_count; ++i) {
        BitmapRecord* b = &g_bitmaps[i];
        // The hash is only a quick filter; the string comparison decides, so two names with the
        // same hash stay separate. The null test comes first because freed slots sit inside the
        // used range.
        if (!b->name || uint32_t(b->name_hash) != hash || std::strcmp(b->name, name) != 0) continue;
        // Both modes only want the handle, so neither the count nor the cache mode of an existing
        // record changes.
        if (mode == CACHE_FIND_ONLY || mode == CACHE_NOTHING) {
            BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
            return b;
        }
        if (!load) {
            if (!(BXI_GetBitmapFlags(b) & BITMAP_FLAG_COUNTED_ONCE) && !IsPlaceholder(name)) {
                ++b->reference_count;
                BXI_AddBitmapFlags(b, BITMAP_FLAG_COUNTED_ONCE);
                if (PrintCountChanges())
                    BXI_PrintDebug("'%s' ref count++ (GetBitmap): now %d", name, b->reference_count);
            }
        } else if (!IsPlaceholder(name)) {
            ++b->reference_count;
            if (PrintCountChanges()) BXI_PrintDebug("'%s' ref count++: now %d", name, b->reference_count);
            if (b->reference_count > BX_MAX_BITMAP_REFERENCES) {
                b->reference_count = BX_MAX_BITMAP_REFERENCES;
                BXI_Popup(BX_LOG_WARNING, "Bitmap '%s' reference count suspiciously high: capping at %d.", name,
                          BX_MAX_BITMAP_REFERENCES);
            }
        }
        const int current = __atomic_load_n(&b->cache_mode, __ATOMIC_ACQUIRE);
        const bool file_backed = (BXI_GetBitmapFlags(b) & BITMAP_FLAG_FILE_BACKED) != 0;
        // The table mutex is dropped before the cache mode changes, because that step may wait for
        // the record's busy flag and read the image, and other lookups should not stall meanwhile.
        BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
        // Modes are merged, so a lookup adds a kind of copy but does not drop one: a record held
        // only in system memory and requested with CACHE_GPU_MEMORY ends up with both.
        const int wanted = mode | current;
        if (load ? file_backed : wanted != current) BX_Graphics_SetBitmapCacheMode(b, wanted);
        return b;
    }
    // A search that finds nothing must not claim a slot, so this returns before the record is set
    // up.
    if (mode == CACHE_FIND_ONLY) {
        BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
        return nullptr;
    }
    BXI_PrintDebug("..caching bitmap '%s'", name);
    const int index = FindFreeRecord();
    if (index < 0) {
        BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
        BXI_Popup(BX_LOG_WARNING, " ! Braxo out of free bitmaps.");
        return nullptr;
    }
    BitmapRecord* b = &g_bitmaps[index];
    BXI_InitializeBitmapRecord(b, name);
    TakeRecordIndex(index);
    b->index = index;
    b->flags = BITMAP_FLAG_FILE_BACKED;
    b->reference_count = 1;
    b->format = BX_TEXTURE_FORMAT_RGBA8;
    b->texture_type = BXI_GetTextureTypeFromName(name);
    // The text may stand anywhere in the name, not just at its start.
    b->mip_levels = std::strstr(name, "textures/") ? 0 : 1;
    b->pack_mode = PAD_TRANSPARENT;
    b->cache_mode = CACHE_NOTHING;
    // The initial reference counts as the one that GetBitmap may take, so a later GetBitmap on
    // this record does not add another.
    if (!load) BXI_AddBitmapFlags(b, BITMAP_FLAG_COUNTED_ONCE);
    // The flag is raised while GET_BITMAP is still held, so a thread that finds the new record as
    // soon as the mutex opens has to wait in BXI_LockBitmap before it can change the cache mode.
    __atomic_store_n(&b->busy, uint8_t(1), __ATOMIC_RELEASE);
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);

    // Only a handle was asked for, so the provisional reference is taken back. Clearing the flag
    // too lets a later GetBitmap with a real mode count itself.
    if (mode == CACHE_NOTHING) {
        b->reference_count = 0;
        BXI_RemoveBitmapFlags(b, BITMAP_FLAG_COUNTED_ONCE);
        if (PrintCountChanges()) BXI_PrintDebug("'%s' ref count = 0 (CACHE_NOTHING)", name);
        BXI_UnlockBitmap(b);
        return b;
    }
    if (PrintCountChanges()) BXI_PrintDebug("'%s' ref count = 1", name);
    // The busy flag has to be dropped first: BX_Graphics_SetBitmapCacheMode takes it itself, and
    // it is not recursive, so keeping it here would make this thread wait for itself forever.
    BXI_UnlockBitmap(b);
    // The record still says CACHE_NOTHING, which differs from mode, so this call does the actual
    // loading and uploading instead of returning early.
    BX_Graphics_SetBitmapCacheMode(b, mode);
    b->depth = 1;
    // An image sequence starts on its first frame, whose size, pixels and texture are copied into
    // the record itself.
    if (BXI_ValidateBitmap(b) && b->frame_count > 0) BX_Graphics_SetBitmapFrame(b, 0);
    return b;
}

}  // namespace

// Null restores the defaults. Otherwise null members keep the hook that is already installed, so a
// host can replace a single one, and the table never ends up with an empty entry.
void BXI_SetBitmapHostHooks(const BXBitmapHostHooks* hooks) {
    if (!hooks) {
        g_hooks = kDefaultHooks;
        return;
    }
    if (hooks->renderer) g_hooks.renderer = hooks->renderer;
    if (hooks->flush_batch) g_hooks.flush_batch = hooks->flush_batch;
    if (hooks->unbind_texture) g_hooks.unbind_texture = hooks->unbind_texture;
    if (hooks->upload_font) g_hooks.upload_font = hooks->upload_font;
}

const BXBitmapHostHooks& BXI_GetBitmapHostHooks() { return g_hooks; }

RendererImplementation* BXI_GetBitmapRenderer() { return g_hooks.renderer(); }

bool BXI_IsBitmapRendererReady() {
    RendererImplementation* renderer = g_hooks.renderer();
    return renderer && renderer->IsReadyToRender();
}

// The main thread passes even when there is no renderer, so a true result does not mean that one
// exists. Other threads pass only if the renderer reports RENDERER_THREADING_TEXTURES.
bool BXI_CanDoTextureWork() {
    if (BX_Threading_IsMainThread()) return true;
    RendererImplementation* renderer = g_hooks.renderer();
    return renderer && (renderer->GetThreadingCapabilities() & RENDERER_THREADING_TEXTURES);
}

// Covers the whole table without locking, free slots included, so callers must check name before
// treating the result as a bitmap.
BitmapRecord* BXI_GetBitmapRecord(int index) {
    return index >= 0 && index < BX_MAX_BITMAPS ? &g_bitmaps[index] : nullptr;
}

int BXI_GetBitmapUsedCount() { return g_used_count; }

// ---------------------------------------------------------------------------------------
// Records

void BXI_LockBitmap(BitmapRecord* bitmap) {
    // Takes the record's busy flag, sleeping in 1 ms steps while someone else has it. The flag
    // stores no owner, so a thread that already holds it must not call this again. Pair each call
    // with BXI_UnlockBitmap.
    if (!bitmap) return;
    for (;;) {
        while (__atomic_load_n(&bitmap->busy, __ATOMIC_ACQUIRE)) BX_Threading_Sleep(1);
        BXI_LockCoreMutex(CORE_MUTEX_SHARED_BITMAP);
        // Several waiters can leave the sleep loop at the same moment. Testing again and setting
        // the flag under one mutex lets a single one win; the others go back to sleeping.
        bool won = !__atomic_load_n(&bitmap->busy, __ATOMIC_ACQUIRE);
        if (won) __atomic_store_n(&bitmap->busy, uint8_t(1), __ATOMIC_RELEASE);
        BXI_UnlockCoreMutex(CORE_MUTEX_SHARED_BITMAP);
        if (won) return;
    }
}

void BXI_UnlockBitmap(BitmapRecord* bitmap) {
    if (!bitmap) return;
    BXI_LockCoreMutex(CORE_MUTEX_SHARED_BITMAP);
    bool was_set = __atomic_load_n(&bitmap->busy, __ATOMIC_ACQUIRE) != 0;
    __atomic_store_n(&bitmap->busy, uint8_t(0), __ATOMIC_RELEASE);
    BXI_UnlockCoreMutex(CORE_MUTEX_SHARED_BITMAP);
    // The earlier value is read under the mutex but reported after leaving it, so the popup does
    // not hold up other threads that want a bitmap flag.
    if (!was_set && BXI_IsDeveloperMode())
        BXI_Popup(BX_LOG_WARNING, "BXI_UnlockBitmap called on unlocked bitmap ('%s').", Shown(bitmap->name));
}

// Callers here hold both GET_BITMAP and the busy flag. The record's memory and its busy flag
// remain, which is why they can still call BXI_UnlockBitmap afterwards.
void BXI_DestroyBitmapRecord(BitmapRecord* bitmap) {
    if (!bitmap) return;
    BXI_FreeBitmapGPUData(bitmap);
    BXI_FreeBitmapPixels(bitmap);
    BXI_FreeBitmapFrames(bitmap);
    // Placeholders skip the steps above; whatever they still hold goes now.
    BXI_DeleteSequenceRecords(bitmap);
    // A queued upload would otherwise still refer to this slot after another bitmap has moved into
    // it.
    BXI_RemoveQueuedBitmapUpload(bitmap);
    std::free(bitmap->pixels);
    bitmap->pixels = nullptr;
    bitmap->state = BITMAP_STATE_RELEASED;
    std::free(bitmap->name);
    std::free(bitmap->source_path);
    // This is what returns the slot to FindFreeRecord. It comes last because the earlier steps
    // still need the name, and GET_BITMAP keeps other threads from claiming the slot before the
    // caller has unlocked it.
    bitmap->name = nullptr;
    bitmap->source_path = nullptr;
}

// Takes no lock, so no other thread may be using bitmaps while it runs. Handles obtained earlier
// then point at blank records, or later at whatever bitmap reuses the slot.
void BXI_ResetBitmapTable() {
    for (int i = 0; i < g_used_count; ++i) {
        BitmapRecord* b = &g_bitmaps[i];
        if (!b->name) continue;
        BXI_DeleteSequenceRecords(b);
        std::free(b->pixels);
        std::free(b->name);
        std::free(b->source_path);
    }
    // All zero is the valid empty state: a null name marks a free slot and a zero busy flag an
    // unlocked one.
    std::memset(static_cast<void*>(g_bitmaps), 0, sizeof(g_bitmaps));
    g_used_count = 0;
}

bool BXI_ValidateBitmap(BitmapRecord* bitmap) {
    if (!bitmap) return false;
    const int format = bitmap->format, type = bitmap->texture_type;
    // The range test relies on the depth formats being numbered in one run from D16 to D32; a
    // format inserted between them would be treated as a depth format.
    if (format >= BX_TEXTURE_FORMAT_D16_FLOAT && format <= BX_TEXTURE_FORMAT_D32_FLOAT && type != BX_TEXTURE_TYPE_2D) {
        BXI_Popup(BX_LOG_ERROR, "Depth formats (BX_TEXTURE_FORMAT_D*_FLOAT) are supported with 2D textures only.");
        return false;
    }
    if (type != BX_TEXTURE_TYPE_3D && bitmap->depth != 1) {
        BXI_Popup(BX_LOG_ERROR, "Bitmap '%s' must have depth of 1.", Shown(bitmap->name));
        return false;
    }
    if (type == BX_TEXTURE_TYPE_CUBE) {
        const bool render_target = (bitmap->flags & BITMAP_FLAG_RENDER_TARGET) != 0;
        // A loaded cube map stacks its six faces in one image, so 256 x 1536 gives a face of 1536
        // / 6 = 256, matching the width. A cube render target stores the size of one face, so its
        // height is used as it is.
        const int face = render_target ? bitmap->pixel_height : bitmap->pixel_height / 6;
        if (face != bitmap->pixel_width) {
            BXI_Popup(BX_LOG_ERROR, "The width and height of cube map '%s' do not match.", Shown(bitmap->name));
            return false;
        }
        if (!BXI_IsPowerOfTwo(face) || !BXI_IsPowerOfTwo(bitmap->pixel_width)) {
            BXI_Popup(BX_LOG_ERROR, "Cube map '%s' must have power of two dimensions.", Shown(bitmap->name));
            return false;
        }
    }
    return true;
}

// Looks for a type tag placed straight after an underscore and ended by a dot, in exact case. A
// tag just before the extension decides at once; otherwise the last tag found wins. "sky_CUBE.png"
// is a cube map, "a_3D.b_2D.png" is 2D, "a_3D.v2.png" is 3D, and a name without a tag is 2D.
int BXI_GetTextureTypeFromName(const char* name) {
    int type = BX_TEXTURE_TYPE_2D;
    if (!name) return type;
    const char* last_dot = std::strrchr(name, '.');
    static const struct {
        const char* suffix;
        int type;
    } kSuffixes[] = {{"2D.", BX_TEXTURE_TYPE_2D}, {"3D.", BX_TEXTURE_TYPE_3D}, {"CUBE.", BX_TEXTURE_TYPE_CUBE}};
    const char* p = name;
    while ((p = std::strchr(p, '_')) != nullptr) {
        ++p;
        bool matched = false;
        for (const auto& s : kSuffixes) {
            size_t n = std::strlen(s.suffix);
            if (std::strncmp(p, s.suffix, n) != 0) continue;
            type = s.type;
            // n includes the tag's own dot, so this points at that dot. Being the same dot as
            // last_dot means that only the extension follows.
            const char* dot = p + n - 1;
            if (dot == last_dot) return type;
            p = dot + 1;
            matched = true;
            break;
        }
        (void)matched;
    }
    return type;
}

// ---------------------------------------------------------------------------------------
// Finding, creating and counting

BitmapRecord* BX_CALL BX_Graphics_GetBitmapWithCacheMode(const char* name, int mode) {
    return FindOrLoad(name, mode, false);
}

BitmapRecord* BX_CALL BX_Graphics_GetBitmap(const char* name) { return FindOrLoad(name, CACHE_GPU_MEMORY, false); }

BitmapRecord* BX_CALL BX_Graphics_LoadBitmap(const char* name, int mode) { return FindOrLoad(name, mode, true); }

BitmapRecord* BX_CALL BX_Graphics_GetBitmapByIndex(const int* index) {
    if (!index) return nullptr;
    BXI_LockCoreMutex(CORE_MUTEX_GET_BITMAP);
    // Null for an index out of range and also for a slot whose bitmap was destroyed, so callers
    // can walk from 0 to BX_Graphics_GetNumBitmaps and skip the nulls.
    BitmapRecord* result = *index >= 0 && *index < g_used_count && g_bitmaps[*index].name ? &g_bitmaps[*index] : nullptr;
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
    return result;
}

// The upper bound for indices, which may be larger than the number of live bitmaps.
int BX_CALL BX_Graphics_GetNumBitmaps(void) { return g_used_count; }

// Returns the existing record if the name is taken, with one more reference and resized if needed;
// its format, texture type, mip levels and depth then stay as they were, whatever the parameters
// say. Returns null only without parameters or when the table is full.
BitmapRecord* BX_CALL BX_Graphics_CreateBitmap(const char* name, const BitmapCreateParameters* parameters) {
    if (!name) name = "";
    if (!parameters) {
        BXI_Print(BX_LOG_ERROR, "BX_Graphics_CreateBitmap: no parameters for bitmap '%s'.", name);
        return nullptr;
    }
    int width = parameters->width, height = parameters->height;
    ClampSize("BX_Graphics_CreateBitmap", name, &width, &height);
    const uint32_t hash = BXI_HashString(name);
    BXI_LockCoreMutex(CORE_MUTEX_GET_BITMAP);
    for (int i = 0; i < g_used_count && g_bitmaps[i].name; ++i) {
        BitmapRecord* b = &g_bitmaps[i];
        if (uint32_t(b->name_hash) != hash || std::strcmp(b->name, name) != 0) continue;
        ++b->reference_count;
        if (PrintCountChanges()) BXI_PrintDebug("'%s' ref count++: now %d", name, b->reference_count);
        if (b->reference_count > BX_MAX_BITMAP_REFERENCES) b->reference_count = BX_MAX_BITMAP_REFERENCES;
        BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
        // The size compared is the clamped one, so asking again for an oversized bitmap does not
        // cause a resize. The mutex is already released because resizing takes the busy flag and
        // may call the renderer.
        if (width != b->width || height != b->height) BX_Graphics_ResizeBitmap(b, width, height);
        return b;
    }
    BXI_PrintDebug("..creating bitmap '%s' (%dx%d)", name, width, height);
    const int index = FindFreeRecord();
    if (index < 0) {
        BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
        BXI_Popup(BX_LOG_WARNING, "Failed to create bitmap '%s': Braxo is out of free bitmaps.", name);
        return nullptr;
    }
    BitmapRecord* b = &g_bitmaps[index];
    BXI_InitializeBitmapRecord(b, name);
    TakeRecordIndex(index);
    b->index = index;
    b->reference_count = 1;
    if (PrintCountChanges()) BXI_PrintDebug("'%s' ref count = 1", name);
    __atomic_store_n(&b->busy, uint8_t(1), __ATOMIC_RELEASE);
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);

    const bool render_target = parameters->render_target != 0;
    // A render target's content is produced on the GPU, so no system copy is kept. Other created
    // bitmaps have no file to reload from, so their pixels have to stay in memory.
    b->cache_mode = int8_t(render_target ? CACHE_GPU_MEMORY : CACHE_SYSTEM_MEMORY | CACHE_GPU_MEMORY);
    b->width = b->pixel_width = width;
    b->height = b->pixel_height = height;
    b->depth = parameters->depth;
    b->format = parameters->format;
    b->texture_type = parameters->texture_type;
    b->mip_levels = parameters->mip_levels;
    // Leaving out BITMAP_FLAG_FILE_BACKED matters later: when its count reaches zero, a created
    // bitmap is destroyed instead of hibernated.
    b->flags = render_target ? BITMAP_FLAG_RENDER_TARGET : 0;
    b->pack_mode = NO_PADDING;
    // When validation fails the handle is still returned, but without pixels or a texture and
    // without BITMAP_STATE_READY. A 2D bitmap requested with depth 0 ends up this way.
    if (BXI_ValidateBitmap(b)) {
        if (!render_target) {
            b->pixels = BXI_AllocatePixelMemory(width, height);
        } else if (BXI_CanDoTextureWork()) {
            // With no renderer ready the texture is not made here, yet the record is still marked
            // ready.
            if (BXI_IsBitmapRendererReady()) BXI_CallRendererToCreateBitmap(b);
        } else {
            BXI_QueueBitmapUpload(b);
        }
        b->state = BITMAP_STATE_READY;
    }
    BXI_UnlockBitmap(b);
    return b;
}

void BX_CALL BX_Graphics_IncreaseBitmapReferenceCount(BitmapRecord* bitmap, const uint32_t* amount) {
    if (!bitmap || !amount || *amount == 0) return;
    BXI_LockCoreMutex(CORE_MUTEX_GET_BITMAP);
    if (bitmap->reference_count == 0 && !(bitmap->flags & BITMAP_FLAG_FILE_BACKED))
        BXI_Popup(BX_LOG_ERROR,
                  "Trying to increase bitmap '%s' reference count from 0 to 1. You need to load or create bitmap first "
                  "to set reference count to 1.",
                  Shown(bitmap->name));
    // Only the low 16 bits of the amount count and the sum wraps, so 0xFFFF acts as minus one: 3 +
    // 65535 = 65538, which wraps to 2. An amount of 65536 changes nothing.
    bitmap->reference_count = int16_t(uint16_t(uint16_t(bitmap->reference_count) + uint16_t(*amount & 0xFFFF)));
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
}

// With counting on, the count drops by one and something happens only at zero: file-backed bitmaps
// hibernate and keep their slot and name, so the handle can be loaded again, while created ones
// are destroyed. With counting off, the first call destroys either kind.
void BX_CALL BX_Graphics_ReleaseBitmap(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->name || IsPlaceholder(bitmap->name)) return;
    if (BXI_IsBoundRenderTarget(bitmap)) {
        BXI_Popup(BX_LOG_ERROR,
                  "BX_Graphics_ReleaseBitmap: releasing current render target bitmap '%s' is not allowed, set the "
                  "render target to NULL before releasing.",
                  bitmap->name);
        // Done before the count is looked at, so the target is unbound even if other references
        // keep the bitmap alive. The release then carries on.
        BXI_UnbindRenderTarget(bitmap);
    }
    const bool quiet = BXI_HasFeature("DISABLE_REFERENCE_COUNT_ERROR_POPUPS");
    BXI_LockCoreMutex(CORE_MUTEX_GET_BITMAP);
    if (ReferenceCounting()) {
        --bitmap->reference_count;
        if (PrintCountChanges())
            BXI_PrintDebug("BX_Graphics_ReleaseBitmap: '%s' ref count--: now %d", bitmap->name, bitmap->reference_count);
        if (bitmap->reference_count == 0 && (BXI_GetBitmapFlags(bitmap) & BITMAP_FLAG_COUNTED_ONCE) && !quiet)
            BXI_Popup(BX_LOG_WARNING,
                      "Releasing bitmap '%s' too many times: ref counting will get messed up. NOTE: bitmap has been "
                      "accessed using GetBitmap which increses ref count by 1 once.",
                      bitmap->name);
        if (bitmap->reference_count > 0) {
            BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
            return;
        }
        if (bitmap->reference_count < 0) {
            // An extra release is put back to zero and stops here, so it cannot hibernate or
            // destroy the bitmap a second time, and the next load starts counting from a correct
            // value.
            bitmap->reference_count = 0;
            if (!quiet) BXI_Popup(BX_LOG_WARNING, "Bitmap '%s' reference count less than zero.", bitmap->name);
            BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
            return;
        }
        if (BXI_GetBitmapFlags(bitmap) & BITMAP_FLAG_FILE_BACKED) {
            BXI_PrintDebug("Hibernating bitmap '%s'..", bitmap->name);
            // The mutex is released first because changing the cache mode waits for the busy flag
            // and may free textures.
            BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
            BX_Graphics_SetBitmapCacheMode(bitmap, CACHE_NOTHING);
            return;
        }
    }
    BXI_PrintDebug("Releasing bitmap '%s'..", bitmap->name);
    if (!BXI_CanDoTextureWork()) {
        BXI_Popup(BX_LOG_ERROR,
                  "BX_Graphics_ReleaseBitmap '%s' without reference counting is not possible from non-main thread.",
                  bitmap->name);
    } else if (bitmap->state == BITMAP_STATE_RELEASED) {
        BXI_Print(BX_LOG_WARNING, "Trying to release null bitmap.");
    } else {
        BXI_LockBitmap(bitmap);
        BXI_DestroyBitmapRecord(bitmap);
        BXI_UnlockBitmap(bitmap);
    }
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
}

// Destroys the record whatever its count is; a leftover count only produces a warning. Afterwards
// the slot may be given to another bitmap, so the caller must drop the pointer.
void BX_CALL BX_Graphics_RemoveBitmapHandle(BitmapRecord* bitmap) {
    BXI_PrintDebug("Removing bitmap '%s' handle permanently.", bitmap && bitmap->name ? bitmap->name : "null");
    if (!bitmap) return;
    BXI_LockCoreMutex(CORE_MUTEX_GET_BITMAP);
    BXI_LockBitmap(bitmap);
    // The reference that GetBitmap takes once has no matching release, so a count of 1 is expected
    // when this flag is set and 0 when it is not.
    const bool counted_once = (bitmap->flags & BITMAP_FLAG_COUNTED_ONCE) != 0;
    if (bitmap->reference_count != (counted_once ? 1 : 0))
        BXI_Print(BX_LOG_WARNING, "BX_Graphics_RemoveBitmapHandle: bitmap '%s' is not fully release before this call.",
                  Shown(bitmap->name));
    BXI_DestroyBitmapRecord(bitmap);
    BXI_UnlockBitmap(bitmap);
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_BITMAP);
}

// ---------------------------------------------------------------------------------------
// Cache modes

void BX_CALL BX_Graphics_SetBitmapCacheMode(BitmapRecord* bitmap, int mode) {
    // Moves a bitmap between no copy, pixels in memory, a texture, or both. The order is load,
    // upload, free pixels, free texture, then publish the mode. Placeholders, duplicates and
    // requests containing CACHE_FIND_ONLY are ignored.
    if (!bitmap || !bitmap->name || IsPlaceholder(bitmap->name) || bitmap->duplicate_of) return;
    if (mode == __atomic_load_n(&bitmap->cache_mode, __ATOMIC_ACQUIRE) || (mode & CACHE_FIND_ONLY)) return;
    const bool file_backed = (BXI_GetBitmapFlags(bitmap) & BITMAP_FLAG_FILE_BACKED) != 0;
    // With neither a file nor pixels there is nothing to rebuild the bitmap from, so dropping its
    // texture would lose the image. This also covers render targets whose data was not copied
    // back.
    if (!file_backed && !bitmap->pixels) {
        BXI_Print(BX_LOG_WARNING, "Bitmap '%s' not reloadable, can't change cache mode.", bitmap->name);
        return;
    }
    BXI_LockBitmap(bitmap);
    // Another thread may have made the same change while this one waited for the flag.
    if (mode == bitmap->cache_mode) {
        BXI_UnlockBitmap(bitmap);
        return;
    }
    const bool keeps_copy = (mode & (CACHE_SYSTEM_MEMORY | CACHE_GPU_MEMORY)) != 0;
    // With unlimited memory one extra reference is taken, so balanced releases stop at 1 and the
    // bitmap stays cached. The flag keeps this to once per record, and a GetBitmap that already
    // counted serves the same purpose.
    if (UnlimitedMemory() && keeps_copy && !(BXI_GetBitmapFlags(bitmap) & BITMAP_FLAG_COUNTED_ONCE)) {
        BXI_AddBitmapFlags(bitmap, BITMAP_FLAG_COUNTED_ONCE);
        ++bitmap->reference_count;
    }
    // Loads only if there are no pixels yet, either in the record or in the sequence's atlas.
    if (file_backed && keeps_copy && !bitmap->pixels && !(bitmap->atlas && bitmap->atlas->pixels)) {
        bitmap->state = BITMAP_STATE_NOT_LOADED;
        BXI_LoadBitmapByName(bitmap);
    }
    if ((mode & CACHE_GPU_MEMORY) && !bitmap->hardware.loaded) BXI_UploadBitmap(bitmap);
    // Pixels go only after the upload that needs them. If a texture was wanted but is not loaded,
    // they are kept, so the image is still there for a later upload. Bitmaps without a file keep
    // their pixels in any case.
    if (file_backed && !(mode & CACHE_SYSTEM_MEMORY) && (bitmap->hardware.loaded || !(mode & CACHE_GPU_MEMORY)))
        BXI_FreeBitmapPixels(bitmap);
    if (bitmap->hardware.loaded && !(mode & CACHE_GPU_MEMORY)) BXI_FreeBitmapGPUData(bitmap);
    if (mode == CACHE_NOTHING) {
        BXI_FreeBitmapFrames(bitmap);
        bitmap->state = BITMAP_STATE_NOT_LOADED;
    }
    // Stored last with release order, so a thread that reads the new mode without the busy flag
    // also sees the finished work.
    __atomic_store_n(&bitmap->cache_mode, int8_t(mode), __ATOMIC_RELEASE);
    BXI_UnlockBitmap(bitmap);
}

// ---------------------------------------------------------------------------------------
// Other calls

void BX_CALL BX_Graphics_ResizeBitmap(BitmapRecord* bitmap, int width, int height) {
    if (!bitmap) return;
    if (bitmap->width == width && bitmap->height == height && bitmap->pixel_width == width &&
        bitmap->pixel_height == height)
        return;
    // A sequence's pixels are its current frame's (or the atlas's); resizing them would leave
    // the frames and the atlas out of step with what the bitmap draws.
    if (bitmap->frames || bitmap->frame_count > 0) {
        BXI_Print(BX_LOG_WARNING,
                  "BX_Graphics_ResizeBitmap: bitmap '%s' is a sequence of %d frames, which cannot be resized; its "
                  "frames keep their size.",
                  Shown(bitmap->name), bitmap->frame_count);
        return;
    }
    ClampSize("BX_Graphics_ResizeBitmap", bitmap->name, &width, &height);
    if (!(bitmap->flags & BITMAP_FLAG_RENDER_TARGET)) {
        BXI_LockBitmap(bitmap);
        // The scaled image is built in a temporary record, so a failed resize leaves the bitmap
        // untouched. On success its pixel buffer passes to the bitmap after the old one has been
        // freed.
        BitmapRecord resized;
        std::memset(static_cast<void*>(&resized), 0, sizeof(resized));
        if (BXI_CreateImageResized(&resized, bitmap, width, height)) {
            BXI_GetImageLoader()->FreeImagePixels(bitmap);
            bitmap->pixels = resized.pixels;
            bitmap->width = bitmap->pixel_width = width;
            bitmap->height = bitmap->pixel_height = height;
        }
        BXI_UnlockBitmap(bitmap);
        return;
    }
    // Compared again after clamping: with a maximum of 4096, asking for 9000 x 9000 on a 4096 x
    // 4096 target changes nothing, and its contents survive.
    if (width == bitmap->width && height == bitmap->height) return;
    if (!BXI_CanDoTextureWork()) {
        BXI_LockBitmap(bitmap);
        // This thread may not touch textures, so it only records the new size and leaves the
        // rebuild to the upload queue.
        bitmap->width = bitmap->pixel_width = width;
        bitmap->height = bitmap->pixel_height = height;
        BXI_UnlockBitmap(bitmap);
        BXI_QueueBitmapUpload(bitmap);
        return;
    }
    // The texture is rebuilt right here, so an upload still waiting for this bitmap is no longer
    // wanted.
    BXI_RemoveQueuedBitmapUpload(bitmap);
    BXI_LockBitmap(bitmap);
    bitmap->width = bitmap->pixel_width = width;
    bitmap->height = bitmap->pixel_height = height;
    // Freed first, since BXI_CallRendererToCreateBitmap warns when it is given a bitmap that is
    // still loaded. The old contents of the target are lost.
    BXI_CallRendererToFreeBitmap(&bitmap->hardware);
    BXI_CallRendererToCreateBitmap(bitmap);
    BXI_UnlockBitmap(bitmap);
}

void BX_CALL BX_Graphics_RefreshBitmap(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->name) return;
    if (std::strncmp(bitmap->name, "http://", 7) == 0) {
        BXString cache_path;
        BXI_GetHTTPCachePath(cache_path, bitmap->name, false);
        BX_FileSystem_DeleteFile(cache_path.text);
        // The download may have been stored under a name with the extension its type gave.
        if (bitmap->source_path && std::strncmp(bitmap->source_path, "cache://", 8) == 0 &&
            std::strcmp(bitmap->source_path, cache_path.text) != 0)
            BX_FileSystem_DeleteFile(bitmap->source_path);
        const int previous = bitmap->cache_mode;
        // These tests match the ones in BX_Graphics_SetBitmapCacheMode. A bitmap with no cached
        // copy has nothing to rebuild, so deleting the stored download is enough.
        if (IsPlaceholder(bitmap->name) || bitmap->duplicate_of || previous == CACHE_NOTHING) return;
        if (!(bitmap->flags & BITMAP_FLAG_FILE_BACKED) && !bitmap->pixels) {
            BXI_Print(BX_LOG_WARNING, "Bitmap '%s' not reloadable, can't change cache mode.", bitmap->name);
            return;
        }
        // Going through CACHE_NOTHING drops the pixels and the texture, so restoring the earlier
        // mode has to load the image again. Setting the same mode directly would return early.
        BX_Graphics_SetBitmapCacheMode(bitmap, CACHE_NOTHING);
        BX_Graphics_SetBitmapCacheMode(bitmap, previous);
        return;
    }
    if (!BXI_CanDoTextureWork()) {
        BXI_Popup(BX_LOG_WARNING,
                  "Refreshing bitmaps from another thread than main has not been tested properly yet. Not refreshing "
                  "bitmap.");
        return;
    }
    // Draws already batched were meant to use the old texture, so they go out before it is
    // replaced.
    g_hooks.flush_batch();
    if (bitmap->flags & BITMAP_FLAG_RENDER_TARGET) {
        BXI_Print(BX_LOG_WARNING,
                  "You should use bx->graphics->CopyBitmapRenderTargetDataToPixels to copy bitmap GPU data to pixels "
                  "instead of RefreshBitmap.");
        BX_Graphics_CopyBitmapRenderTargetDataToPixels(bitmap);
        return;
    }
    BXI_LockBitmap(bitmap);
    // A sequence's hardware data is a copy of its current frame's, whose texture the atlas or
    // a frame owns: that owner's texture is freed, once, and every copy of it forgotten.
    if (bitmap->frames) {
        BXI_FreeBitmapGPUData(bitmap);
    } else if (bitmap->hardware.loaded) {
        BXI_CallRendererToFreeBitmap(&bitmap->hardware);
    }
    bitmap->state = BITMAP_STATE_LOADING;
    BXI_UploadBitmap(bitmap);
    bitmap->state = BITMAP_STATE_READY;
    BXI_UnlockBitmap(bitmap);
}

// Handles only 2D targets in RGBA8 or RGB8. Returns false for other bitmaps and when there is no
// renderer.
bool BX_CALL BX_Graphics_CopyBitmapRenderTargetDataToPixels(BitmapRecord* bitmap) {
    if (!bitmap || !(bitmap->flags & BITMAP_FLAG_RENDER_TARGET)) return false;
    if (bitmap->format != BX_TEXTURE_FORMAT_RGBA8 && bitmap->format != BX_TEXTURE_FORMAT_RGB8) {
        BXI_Print(BX_LOG_ERROR, "Unsupported texture format in CopyBitmapRenderTargetDataToPixels.");
        return false;
    }
    if (bitmap->texture_type != BX_TEXTURE_TYPE_2D) {
        BXI_Print(BX_LOG_ERROR, "Unsupported texture type in CopyBitmapRenderTargetDataToPixels.");
        return false;
    }
    RendererImplementation* renderer = BXI_GetBitmapRenderer();
    return renderer && renderer->CopyRenderTargetToPixels(bitmap);
}

// Writes the pixels held in system memory, so a render target must first go through
// BX_Graphics_CopyBitmapRenderTargetDataToPixels.
bool BX_CALL BX_Graphics_SaveBitmap(BitmapRecord* bitmap, const char* path, int quality) {
    if (!bitmap) return false;
    if (!bitmap->pixels) {
        if (bitmap->flags & BITMAP_FLAG_RENDER_TARGET)
            BXI_Print(BX_LOG_WARNING,
                      "No pixel data present. Call  bx->graphics->CopyBitmapRenderTargetDataToPixels to fetch the data "
                      "from gpu.");
        BXI_Print(BX_LOG_ERROR, "Unable to save bitmap as pixels data is null.");
        return false;
    }
    BXI_LockBitmap(bitmap);
    bool ok = BXI_GetImageLoader()->SaveImage(bitmap, path, quality);
    BXI_UnlockBitmap(bitmap);
    return ok;
}

// Makes the bitmap show one frame by copying that frame's fields. Negative frames become 0 and
// large ones wrap: frame 7 of 5 shows frame 2. It does not take the busy flag.
void BX_CALL BX_Graphics_SetBitmapFrame(BitmapRecord* bitmap, int frame) {
    if (!bitmap || !bitmap->frames || bitmap->frame_count <= 0) return;
    if (frame < 0) frame = 0;
    frame %= bitmap->frame_count;
    const BitmapRecord* f = &bitmap->frames[frame];
    bitmap->current_frame = frame;
    bitmap->width = f->width;
    bitmap->height = f->height;
    BXI_SetBitmapFlags(bitmap, BITMAP_FLAG_ALPHA, f->flags);
    // Borrowed, not copied: the pixels and the texture still belong to the frame or the atlas, so
    // they must not be freed a second time through the bitmap.
    bitmap->pixels = f->pixels;
    bitmap->hardware = f->hardware;
}

// Unit 0's requested filter; the mip filter turns anisotropic into linear there.
void BX_CALL BX_Graphics_SetBitmapFilter(int filter) { BX_Graphics_SetTextureFilter(0, filter, filter, filter); }

int BX_CALL BX_Graphics_GetBitmapFilter(void) { return BXI_GetGraphicsState().texture_filter[0][1]; }

// ---------------------------------------------------------------------------------------
// Renderer calls

bool BXI_CallRendererToCreateBitmap(BitmapRecord* bitmap) {
    if (!bitmap) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CallRendererToCreateBitmap: bitmap is null.");
        return false;
    }
    if (BXI_IsDeveloperMode() && !BXI_CanDoTextureWork()) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CallRendererToCreateBitmap: called from non-renderer thread, fix the code!");
        return false;
    }
    RendererImplementation* renderer = BXI_GetBitmapRenderer();
    if (!renderer) return false;
    g_hooks.flush_batch();
    // Creating over a loaded texture would overwrite the only record of it here, so the old one is
    // freed first.
    if (bitmap->hardware.loaded) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CallRendererToCreateBitmap: bitmap '%s' is already loaded to GPU, freeing...",
                  bitmap->name ? bitmap->name : "null");
        BXI_CallRendererToFreeBitmap(&bitmap->hardware);
    }
    // Fallback lists from the requested precision downwards, ended by 0, so a format whose value
    // is 0 cannot be listed.
    static const int kDepth32[] = {BX_TEXTURE_FORMAT_D32_FLOAT, BX_TEXTURE_FORMAT_D24_FLOAT, BX_TEXTURE_FORMAT_D16_FLOAT, 0};
    static const int kDepth24[] = {BX_TEXTURE_FORMAT_D24_FLOAT, BX_TEXTURE_FORMAT_D16_FLOAT, 0};
    static const int kFloat32[] = {BX_TEXTURE_FORMAT_R32_FLOAT, BX_TEXTURE_FORMAT_R16_FLOAT, 0};
    const int* candidates = bitmap->format == BX_TEXTURE_FORMAT_D32_FLOAT   ? kDepth32
                            : bitmap->format == BX_TEXTURE_FORMAT_D24_FLOAT ? kDepth24
                            : bitmap->format == BX_TEXTURE_FORMAT_R32_FLOAT ? kFloat32
                                                                            : nullptr;
    bool created = false;
    if (!candidates) {
        created = renderer->CreateBitmap(bitmap);
    } else {
        for (const int* c = candidates; *c && !created; ++c) {
            BitmapCreateParameters p{};
            p.format = *c;
            p.texture_type = bitmap->texture_type;
            p.mip_levels = bitmap->mip_levels;
            p.width = bitmap->width;
            p.height = bitmap->height;
            p.depth = bitmap->depth;
            p.render_target = (bitmap->flags & BITMAP_FLAG_RENDER_TARGET) ? 1 : 0;
            if (!renderer->IsTextureFormatSupported(&p)) continue;
            // The record takes the format actually tried, so callers must read it again
            // afterwards. If D32 is requested and the renderer supports only D16, the first two
            // candidates are skipped and the format becomes D16. A supported format whose creation
            // fails also moves on to the next one.
            bitmap->format = *c;
            created = renderer->CreateBitmap(bitmap);
        }
    }
    // The loaded mark is set here once the renderer reports success; freeing and cache mode
    // changes rely on it.
    if (created) bitmap->hardware.loaded = 1;
    return created;
}

bool BXI_CallRendererToLoadBitmap(BitmapRecord* bitmap) {
    if (BXI_IsDeveloperMode() && !BXI_CanDoTextureWork()) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CallRendererToLoadBitmap from non-renderer thread. Code fix required.");
        return false;
    }
    if (!bitmap) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CallRendererToLoadBitmap: parameter is null bitmap.");
        return false;
    }
    // Uploading reads from system memory, so this must run before the pixels are freed.
    if (!bitmap->pixels) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CallRendererToLoadBitmap: Bitmap '%s' missing pixels.", Shown(bitmap->name));
        return false;
    }
    RendererImplementation* renderer = BXI_GetBitmapRenderer();
    if (!renderer) return false;
    g_hooks.flush_batch();
    if (bitmap->hardware.loaded) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CallRendererToLoadBitmap: Bitmap '%s' already loaded to gpu. Freeing...",
                  Shown(bitmap->name));
        BXI_CallRendererToFreeBitmap(&bitmap->hardware);
    }
    if (!renderer->LoadBitmap(bitmap)) return false;
    bitmap->hardware.loaded = 1;
    return true;
}

// Takes the hardware data rather than the bitmap. On the wrong thread it only warns in developer
// mode and then goes on, whereas the create and load calls refuse. With no renderer it returns
// false and leaves the data marked as loaded.
bool BXI_CallRendererToFreeBitmap(BitmapHardwareData* hardware) {
    if (BXI_IsDeveloperMode() && !BXI_CanDoTextureWork())
        BXI_Popup(BX_LOG_WARNING, "BXI_CallRendererToFreeBitmap from non-renderer thread. Code fix required.");
    if (!hardware) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CallRendererToFreeBitmap: parameter is null bitmap hw data.");
        return false;
    }
    if (!hardware->loaded) {
        if (hardware->texture)
            BXI_Popup(BX_LOG_WARNING, "BXI_CallRendererToFreeBitmap: Bitmap %p not loaded to gpu but implementation data exists.",
                      static_cast<void*>(hardware));
        return false;
    }
    RendererImplementation* renderer = BXI_GetBitmapRenderer();
    if (!renderer) return false;
    // The order matters: pending draws may still use the texture, and it has to be unbound while
    // its handle is still valid.
    g_hooks.flush_batch();
    g_hooks.unbind_texture(hardware->texture);
    renderer->FreeBitmap(hardware);
    // Clearing also resets loaded, so a second call on the same data returns false without
    // reaching the renderer. Copies of this data held by other records are not cleared.
    std::memset(hardware, 0, sizeof(*hardware));
    return true;
}

