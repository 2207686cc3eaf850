// Filling and emptying bitmap records: sources by name, http:// downloads into the cache,
// manifests, uploads now or through the queues, and freeing of pixels, textures and frames.
//
// Rules:
// - The upload queue, the GPU free queue and the font upload queue are guarded by
//   RESOURCE_QUEUE, taken after a record's busy flag and never held while waiting for one or
//   while calling the renderer.
// - Downloaded bytes are written to the cache only when complete, through a temporary file
//   renamed into place, and reach only the image loader's bounded decoders.
// - Manifests are registered for the run, newest first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/sleep.h"
#include "base/util/array.h"
#include "base/util/strings.h"
#include "core/config/features.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "filesystem/http_client.h"
#include "filesystem/safe_write.h"
#include "filesystem/schemes.h"
#include "filesystem/search_paths.h"
#include "filesystem/virtual_paths.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/core/renderer_implementation.h"
#include "image/bitmap_packer.h"
#include "image/bitmap_sequence_file.h"
#include "image/image_loader.h"

namespace {

// Carries bitmaps from a name to pixels and on to textures, and back again. Loading resolves the
// name, decodes a file, a frame sequence or a cached download, and then lets a registered manifest
// override the size. Uploading and freeing talk to the renderer directly where texture work is
// allowed; elsewhere they leave entries in the queues, which BXI_ProcessBitmapResourceQueues works
// off in small batches. Frames complicate every step, because they may share one atlas texture or
// repeat another frame's data, and shared data must be freed only once.
BXArray<BitmapRecord*> g_upload_queue;
// Holds heap copies of hardware blocks owned by the queue, so a texture can still be freed after
// its bitmap record has been reset or reused.
BXArray<BitmapHardwareData*> g_gpu_free_queue;
BXArray<FontRecord*> g_font_queue;

// Guards both manifest lists, which must change together because an index stands for the same
// manifest in each.
std::mutex g_manifest_mutex;
BXArray<DMDatabase*> g_manifest_databases;  // newest first
BXArray<DMArray*> g_manifest_arrays;        // the first array of each, same order

// The order is the priority: with both a .png and a .jpg present, the .png is found first.
const char* const kProbedExtensions[] = {".png", ".jpg", ".tga", ".bms"};

// Names starting with '!' have no source to load, and the freeing functions below leave such
// bitmaps alone.
bool IsPlaceholder(const char* name) { return name && name[0] == '!'; }

// A '.' after the last '/', looking at the characters after the first.
bool HasExtension(const char* name) {
    if (!name || !name[0]) return false;
    const char* slash = std::strrchr(name + 1, '/');
    return std::strchr(slash ? slash + 1 : name + 1, '.') != nullptr;
}

// Only the text is lowered, so the suffix must be given in lower case: "A.JPG" ends with "jpg",
// but nothing containing capitals can match "JPG" as a suffix.
bool EndsWithNoCase(const char* text, const char* suffix) {
    size_t n = std::strlen(text), m = std::strlen(suffix);
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i) {
        char a = text[n - m + i], b = suffix[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// The copy is made before the old string is freed, so the path may be the bitmap's current source
// path.
void SetSourcePath(BitmapRecord* bitmap, const char* path) {
    char* copy = BXI_DuplicateString(path);
    std::free(bitmap->source_path);
    bitmap->source_path = copy;
}

// Gives -1 when the file cannot be opened. Callers test for a size above 0, which makes an empty
// file count as missing.
int FileSize(const char* path) {
    BX_FileHandle* handle = BX_FileSystem_OpenFile(path, "r");
    if (!handle) return -1;
    int size = handle->size;
    BX_FileSystem_CloseFile(handle);
    return size;
}

// A duplicate frame only borrows pixels and texture from the frame it points to, so the owner
// alone may upload or free them.
bool IsFrameOwner(const BitmapRecord* frame) { return !frame->duplicate_of; }

// Every later request trusts a cache file that is there, so a download is stored whole or not
// at all: a write that fails (a full disk, the end of the process) leaves no file, and the next
// request downloads again.
void StoreInCache(const char* cache_path, const void* data, int size) {
    BXString native, temporary;
    BX_ConvertStaticPathToNativeOSPath(native, cache_path);
    FILE* stream = native.text && native.text[0] ? BXI_OpenSafeWrite(native.text, &temporary) : nullptr;
    if (!stream) {
        BXI_PrintDebug("Unable to open '%s'\n", cache_path);
        return;
    }
    // A failed write is still passed on to BXI_FinishSafeWrite, which has to deal with the open
    // stream and the temporary file in either case.
    const bool written = size <= 0 || std::fwrite(data, 1, size_t(size), stream) == size_t(size);
    if (!BXI_FinishSafeWrite(stream, temporary, native.text, written))
        BXI_Print(BX_LOG_WARNING,
                  "Unable to write '%s' (%d bytes) to the cache; it is downloaded again when next asked for.",
                  cache_path, size);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Loading

bool BXI_LoadBitmapByName(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->name) return false;
    const char* name = bitmap->name;
    if (HasExtension(name) || std::strncmp(name, "http://", 7) == 0) return BXI_LoadBitmapFromPath(bitmap, name);
    for (const char* extension : kProbedExtensions) {
        BXString path = BXString::FromFormat("%s%s", name, extension);
        // Candidates too long for a virtual path are passed over instead of being looked up.
        if (std::strlen(path.text) > size_t(BX_MAX_VIRTUAL_PATH) || !BX_FileSystem_FileExists(path.text)) continue;
        // Remembers which file the probing found, since the bitmap's name lacks the extension.
        SetSourcePath(bitmap, path.text);
        return BXI_LoadBitmapFromPath(bitmap, path.text);
    }
    BXI_Popup(BX_LOG_WARNING,
              "Unable to load bitmap '%s' without extension. Tried all image formats but found no source files.", name);
    return false;
}

bool BXI_LoadBitmapFromPath(BitmapRecord* bitmap, const char* path) {
    // True here means there is nothing to do: a bitmap that is loading, or whose earlier load
    // failed, also returns true.
    if (!bitmap || IsPlaceholder(bitmap->name) || bitmap->state != BITMAP_STATE_NOT_LOADED) return true;
    bitmap->state = BITMAP_STATE_LOADING;
    if (bitmap->pixels) {
        BXI_Print(BX_LOG_WARNING, "Bitmap '%s' has existing pixel data. Freeing it.", bitmap->name);
        BXI_GetImageLoader()->FreeImagePixels(bitmap);
    }
    bitmap->rate = 30.0f;
    bool ok = false;
    bool sequence = false;
    const size_t length = path ? std::strlen(path) : 0;
    if (!path) {
        ok = false;
    } else if (std::strncmp(path, "http://", 7) == 0) {
        // Tested first, so an address ending in .bms is treated as a download and not as a local
        // sequence file.
        ok = BXI_LoadBitmapHTTP(bitmap, path);
    } else if (length >= 5 && std::strcmp(path + length - 4, ".bms") == 0) {
        sequence = true;
        ok = BXI_LoadBitmapSequenceFromPath(bitmap, path);
    } else if (std::strchr(path, '*')) {
        sequence = true;
        // The frames are looked up by the bitmap's name, not by the path that was passed in.
        ok = BXI_LoadNumberedFrames(bitmap, bitmap->name);
    } else {
        ok = BXI_GetImageLoader()->LoadImage(bitmap, path);
    }
    // Set after a failure too, so the state alone does not prove that pixels exist, and a failed
    // bitmap is not loaded again on the next request.
    bitmap->state = BITMAP_STATE_READY;
    if (!ok) {
        BXI_Popup(BX_LOG_WARNING, "Unable to load bitmap '%s'.\n", bitmap->name);
        return false;
    }
    if (sequence) {
        BXI_ApplySequenceManifest(bitmap);
        // The frames are records with states of their own, so they must be marked ready along with
        // their parent.
        for (int i = 0; i < bitmap->frame_count; ++i) bitmap->frames[i].state = BITMAP_STATE_READY;
    } else {
        BXI_ApplyImageManifest(bitmap, bitmap->name);
    }
    return true;
}

bool BXI_LoadBitmapHTTP(BitmapRecord* bitmap, const char* url) {
    if (!bitmap || !url) return false;
    if (std::strchr(url, '*')) {
        BXI_Popup(BX_LOG_WARNING, "Asterisk character ('*') isn't allowed in http:// url file names such as '%s'\n", url);
        bitmap->state = BITMAP_STATE_READY;
        return false;
    }
    BXString cache_path;
    BXI_GetHTTPCachePath(cache_path, url, false);
    bool type_from_headers = false;
    // The cache file's ending tells the decoder the type. When the address gives none, an earlier
    // download may have been stored with an ending taken from its headers, so each known one is
    // tried before the network is used.
    if (!EndsWithNoCase(cache_path.text, "jpg") && !EndsWithNoCase(cache_path.text, "png") &&
        !EndsWithNoCase(cache_path.text, "tga") && !EndsWithNoCase(cache_path.text, "bms")) {
        type_from_headers = true;
        static const char* const kCandidates[] = {".jpg", ".png", ".tga", ".bms"};
        for (const char* extension : kCandidates) {
            BXString candidate = cache_path + extension;
            if (FileSize(candidate.text) > 0) {
                cache_path = candidate;
                type_from_headers = false;
                break;
            }
        }
    }

    // Skips the network when a non-empty cache file exists.
    if (FileSize(cache_path.text) <= 0) {
        BX_DataBuffer headers{}, body{};
        const int status = BXI_HttpRequest(2, url, "application/octet-stream", "", 0, &headers, &body, nullptr);
        const int received = body.size, total = body.total_size;
        // A short body or any status but 200 is thrown away before it reaches the cache, where
        // later requests would take it for the finished file.
        if (received < total || status != 200) {
            // The product is formed in 64 bits because received * 100 overflows a 32-bit int from
            // about 21 MB. An unknown total is shown as 0%.
            BXI_Print(BX_LOG_WARNING, "Download not complete (%d%% of %.1fKB done, ret %d). Not saving.\n",
                      total > 0 ? int(int64_t(received) * 100 / total) : 0, total / 1024.0, status);
            std::free(headers.data);
            std::free(body.data);
            bitmap->state = BITMAP_STATE_READY;
            return false;
        }
        if (type_from_headers) {
            const char* text = headers.data && headers.size > 0 ? static_cast<const char*>(headers.data) : "";
            BXString header_text(text);
            if (!headers.data || !std::strstr(text, "Content-Type")) {
                BXI_Popup(BX_LOG_WARNING, "BXI_LoadBitmapHTTP: No Content-Type defined in header: '%s'", text);
            } else if (std::strstr(text, "image/jpeg")) {
                // The ending is added before the file is stored, so the next request finds it
                // among the candidates above. With an unknown type the file is stored without one.
                cache_path.Append(".jpg");
            } else if (std::strstr(text, "image/png")) {
                cache_path.Append(".png");
            } else {
                BXI_Popup(BX_LOG_WARNING, "BXI_LoadBitmapHTTP: Unknown image type. Header: '%s'", text);
            }
        }
        BXI_PrintDebug("Done downloading %d bytes for '%s'\n", received, url);
        StoreInCache(cache_path.text, body.data, received);
        std::free(headers.data);
        std::free(body.data);
    }
    // Decoding goes through the cache file even right after a download, so fresh and cached images
    // take the same path.
    const bool ok = BXI_GetImageLoader()->LoadImage(bitmap, cache_path.text);
    if (ok) SetSourcePath(bitmap, cache_path.text);
    bitmap->state = BITMAP_STATE_READY;
    return ok;
}

// ---------------------------------------------------------------------------------------
// Upload and freeing

bool BXI_RegainRenderer() {
    // Waits up to about a second, 10 tries of 100 ms, and so blocks the calling thread while the
    // renderer is away.
    if (BXI_GetBitmapRenderer()) return true;
    BXI_PrintDebug("Renderer implementation lost, trying to regain...\n");
    for (int attempt = 1; attempt <= 10; ++attempt) {
        BX_Threading_Sleep(100);
        if (BXI_IsBitmapRendererReady()) {
            BXI_PrintDebug("Renderer reclaimed at try #%d.\n", attempt);
            return true;
        }
    }
    return BXI_GetBitmapRenderer() != nullptr;
}

void BXI_UploadBitmap(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->name) return;
    // Where texture work is not allowed the bitmap is only queued, so a return from here does not
    // mean the texture exists.
    if (!BXI_CanDoTextureWork()) {
        BXI_QueueBitmapUpload(bitmap);
        return;
    }
    if (!BXI_RegainRenderer()) return;
    if (bitmap->frame_count <= 0 || !bitmap->frames) {
        if (bitmap->width <= 0 || bitmap->height <= 0 || !BXI_CallRendererToLoadBitmap(bitmap))
            BXI_Print(BX_LOG_WARNING, "Unable to upload bitmap '%s' (%dx%d) to renderer.", bitmap->name, bitmap->width,
                      bitmap->height);
        return;
    }
    BitmapRecord* atlas = bitmap->atlas;
    if (atlas) BXI_CallRendererToLoadBitmap(atlas);
    for (int i = 0; i < bitmap->frame_count; ++i) {
        BitmapRecord* frame = &bitmap->frames[i];
        if (atlas) {
            // Only the texture, its size and the loaded flag are shared. Each frame keeps its own
            // area within the atlas, so the whole hardware block must not be copied here.
            frame->hardware.texture = atlas->hardware.texture;
            frame->hardware.texture_width = atlas->hardware.texture_width;
            frame->hardware.texture_height = atlas->hardware.texture_height;
            frame->hardware.loaded = atlas->hardware.loaded;
        } else if (IsFrameOwner(frame)) {
            BXI_CallRendererToLoadBitmap(frame);
        }
    }
    // A second pass, because a duplicate may come before its owner in the list and needs the
    // owner's finished hardware data.
    for (int i = 0; i < bitmap->frame_count; ++i) {
        BitmapRecord* frame = &bitmap->frames[i];
        if (frame->duplicate_of) frame->hardware = frame->duplicate_of->hardware;
    }
    // Selects the current frame again, now that the frames' hardware data has changed.
    BX_Graphics_SetBitmapFrame(bitmap, bitmap->current_frame);
}

// The caller must hold RESOURCE_QUEUE, since the push below takes no lock. The copy is released
// once the renderer has freed the texture, or by BXI_ClearBitmapQueues. Clearing the original
// keeps the same texture from being queued twice.
void BXI_QueueBitmapGPUFree(BitmapHardwareData* hardware) {
    if (!hardware || !hardware->loaded) return;
    BitmapHardwareData* copy = static_cast<BitmapHardwareData*>(std::malloc(sizeof(BitmapHardwareData)));
    if (!copy) return;
    *copy = *hardware;
    g_gpu_free_queue.Push(copy);
    std::memset(hardware, 0, sizeof(*hardware));
}

void BXI_FreeBitmapGPUData(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->name || IsPlaceholder(bitmap->name)) return;
    BitmapRecord* atlas = bitmap->atlas;
    if (!BXI_CanDoTextureWork()) {
        BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
        // Runs backwards so that removing an entry does not shift the ones still to be looked at.
        for (int i = g_upload_queue.Count() - 1; i >= 0; --i)
            if (g_upload_queue[i] == bitmap) g_upload_queue.RemoveAt(i);
        // A queue entry does not mean the texture is not there yet: the frame removes an entry
        // only after its upload. Whatever is loaded goes to the free queue either way.
        if (atlas) {
            BXI_QueueBitmapGPUFree(&atlas->hardware);
        } else if (bitmap->frames) {
            for (int i = 0; i < bitmap->frame_count; ++i)
                if (IsFrameOwner(&bitmap->frames[i])) BXI_QueueBitmapGPUFree(&bitmap->frames[i].hardware);
        } else {
            BXI_QueueBitmapGPUFree(&bitmap->hardware);
        }
        BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
        // Duplicates and atlas frames carry a copy of the loaded flag, which must not go on
        // claiming a texture that is about to be freed.
        for (int i = 0; bitmap->frames && i < bitmap->frame_count; ++i) bitmap->frames[i].hardware.loaded = 0;
        std::memset(&bitmap->hardware, 0, sizeof(bitmap->hardware));
        return;
    }
    if (!BXI_RegainRenderer() || !BXI_IsBitmapRendererReady()) return;
    if (atlas) {
        // The frames all use the atlas texture, so it is freed once and the frames only lose their
        // flag.
        if (atlas->hardware.loaded) BXI_CallRendererToFreeBitmap(&atlas->hardware);
        for (int i = 0; bitmap->frames && i < bitmap->frame_count; ++i) bitmap->frames[i].hardware.loaded = 0;
    } else if (bitmap->frames) {
        bitmap->pixels = nullptr;  // borrowed from the current frame
        for (int i = 0; i < bitmap->frame_count; ++i) {
            BitmapRecord* frame = &bitmap->frames[i];
            // A duplicate holds a copy of its owner's hardware data, so freeing through it as well
            // would free the same texture twice.
            if (frame->hardware.loaded && IsFrameOwner(frame)) BXI_CallRendererToFreeBitmap(&frame->hardware);
            frame->hardware.loaded = 0;
        }
    } else if (bitmap->hardware.loaded) {
        BXI_CallRendererToFreeBitmap(&bitmap->hardware);
    }
    // The bitmap's own block may repeat that of a frame, so it is cleared and not freed
    // separately.
    std::memset(&bitmap->hardware, 0, sizeof(bitmap->hardware));
}

void BXI_FreeBitmapPixels(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->name || IsPlaceholder(bitmap->name)) return;
    ImageLoaderImp* loader = BXI_GetImageLoader();
    if (bitmap->atlas) {
        bitmap->pixels = nullptr;  // borrowed from the current frame
        loader->FreeImagePixels(bitmap->atlas);
    } else if (bitmap->frames) {
        for (int i = 0; i < bitmap->frame_count; ++i) {
            BitmapRecord* frame = &bitmap->frames[i];
            // Duplicates point at their owner's pixels: the owner's are freed once and each
            // frame's pointer is cleared, whether it owned them or not.
            if (IsFrameOwner(frame)) loader->FreeImagePixels(frame);
            frame->pixels = nullptr;
        }
        bitmap->pixels = nullptr;
    } else {
        loader->FreeImagePixels(bitmap);
    }
}

void BXI_FreeBitmapFrames(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->name || IsPlaceholder(bitmap->name)) return;
    BXI_DeleteSequenceRecords(bitmap);
}

// ---------------------------------------------------------------------------------------
// Manifests

void BXI_AddImageManifest(const char* path) {
    if (!path) return;
    {
        // The lock covers only this check and is released before the file is read, so lookups on
        // other threads do not wait for the disk.
        std::lock_guard<std::mutex> lock(g_manifest_mutex);
        for (int i = 0; i < g_manifest_databases.Count(); ++i)
            if (BXI_IsSameString(g_manifest_databases[i]->name, path)) return;
    }
    if (!BX_FileSystem_FileExists(path)) return;
    DMDatabase* database = BXI_GetDatabase(path);
    if (database && database->arrays.Count() > 0) {
        std::lock_guard<std::mutex> lock(g_manifest_mutex);
        // Inserting at the front lets a manifest added later override earlier ones, as
        // BXI_FindManifestNode stops at its first match.
        g_manifest_databases.InsertAt(0, database);
        g_manifest_arrays.InsertAt(0, database->arrays[0]);
    }
    BXI_Print(BX_LOG_INFO, "Added manifest '%s'.", path);
}

void BXI_ClearImageManifests() {
    std::lock_guard<std::mutex> lock(g_manifest_mutex);
    // Forgets only the references; the databases themselves are not released here.
    g_manifest_databases.Clear();
    g_manifest_arrays.Clear();
}

DMNode* BXI_FindManifestNode(const char* name) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> lock(g_manifest_mutex);
    // An exact match in any manifest wins over a match with an added extension.
    for (int i = 0; i < g_manifest_arrays.Count(); ++i)
        if (DMNode* node = g_manifest_arrays[i]->FindNode(name)) return node;
    if (HasExtension(name)) return nullptr;
    // The extension counts more than the manifest's age here: "a.png" in an older manifest is
    // found before "a.jpg" in a newer one.
    for (const char* extension : kProbedExtensions) {
        BXString with_extension = BXString::FromFormat("%s%s", name, extension);
        for (int i = 0; i < g_manifest_arrays.Count(); ++i)
            if (DMNode* node = g_manifest_arrays[i]->FindNode(with_extension.text)) return node;
    }
    return nullptr;
}

namespace {

// A missing key gives 32, while a value that is not a number gives 0 through atoi.
int ManifestSize(const DMNode* node, const char* key) {
    const char* value = node->GetValue(key);
    return value ? std::atoi(value) : 32;
}

// Developer check: a manifest that disagrees with its source image.
void CheckManifestAgainstSource(BitmapRecord* bitmap, const char* name) {
    if (!BXI_IsDeveloperMode() || BXI_HasFeature("SKIP_MANIFEST_VALIDATION")) return;
    const char* source = bitmap->source_path ? bitmap->source_path : name;
    if (!BX_FileSystem_IsPathValid(source)) return;
    BXString location;
    if (std::strstr(name, "://")) {
        location.Set(name);
    } else {
        for (int i = 0; i < BX_FileSystem_GetNumSearchPaths(); ++i) {
            BXString candidate = BXString::FromFormat("%s%s", BX_FileSystem_GetSearchPath(i), name);
            if (BX_FileSystem_FileExists(candidate.text)) {
                location = candidate;
                break;
            }
        }
    }
    // By now width and height come from the manifest, while the pixel sizes are those of the
    // decoded image.
    const int mw = bitmap->width, mh = bitmap->height, sw = bitmap->pixel_width, sh = bitmap->pixel_height;
    const char* shown = location.text ? location.text : "NULL";
    if (location.text && !std::strstr(location.text, "-src/") && std::strstr(location.text, "/data/") &&
        !BX_FileSystem_FileExists("res://data.pak")) {
        if (mw != sw || mh != sh)
            BXI_Popup(BX_LOG_WARNING,
                      "Manifest data and source have different dimensions for bitmap '%s' (%dx%d vs %dx%d) (source: '%s')",
                      name, mw, mh, sw, sh, shown);
    } else if (mw > 0 && mh > 0 && sw > 0 && sh > 0) {
        // Sizes may differ as long as the shape is similar. 200x100 against 64x32 gives a
        // difference of 0 and passes; 100x100 against 150x100 gives -0.5 and warns.
        double difference = double(mw) / mh - double(sw) / sh;
        if (difference > 0.25 || difference < -0.25)
            BXI_Popup(BX_LOG_WARNING,
                      "Manifest data and source have different aspect ratios for bitmap '%s' (%dx%d vs %dx%d) (source: "
                      "'%s')",
                      name, mw, mh, sw, sh, shown);
    }
}

}  // namespace

void BXI_ApplyImageManifest(BitmapRecord* bitmap, const char* name) {
    if (!bitmap) return;
    // The decoded size is kept before the manifest replaces it. A 128x128 image with a manifest
    // entry of 64x64 is drawn 64 wide while pixel_width stays 128. Without an entry both sizes are
    // equal.
    bitmap->pixel_width = bitmap->width;
    bitmap->pixel_height = bitmap->height;
    const DMNode* node = BXI_FindManifestNode(name);
    if (!node) return;
    bitmap->width = ManifestSize(node, "w");
    bitmap->height = ManifestSize(node, "h");
    if (const char* mode = node->GetValue("pack_mode")) {
        BXI_PrintDebug("Using pack mode '%s'\n", mode);
        if (std::strcmp(mode, "NO_PADDING") == 0) bitmap->pack_mode = NO_PADDING;
        else if (std::strcmp(mode, "PAD_EXPAND ") == 0) bitmap->pack_mode = PAD_EXPAND;
        else if (std::strcmp(mode, "PAD_TRANSPARENT") == 0) bitmap->pack_mode = PAD_TRANSPARENT;
    }
    CheckManifestAgainstSource(bitmap, name);
}

void BXI_ApplySequenceManifest(BitmapRecord* bitmap) {
    if (!bitmap || !bitmap->name) return;
    const size_t length = std::strlen(bitmap->name);
    if (length >= 4 && std::strcmp(bitmap->name + length - 3, "bms") == 0) {
        const DMNode* node = BXI_FindManifestNode(bitmap->name);
        if (!node) return;
        // A first frame without height gives no factor: the frames keep their size.
        if (bitmap->frame_count > 0 && bitmap->frames[0].height > 0) {
            // A sequence file has one manifest entry for all frames, so the first frame's height
            // sets a common factor. With h = 64 and a first frame 128 high it is 0.5, and a frame
            // of 75x128 becomes 37x64, as fractions are cut off. The entry's width is not used.
            const double factor = double(ManifestSize(node, "h")) / bitmap->frames[0].height;
            for (int i = 0; i < bitmap->frame_count; ++i) {
                BitmapRecord* frame = &bitmap->frames[i];
                frame->pixel_width = frame->width;
                frame->pixel_height = frame->height;
                frame->width = int(frame->width * factor);
                frame->height = int(frame->height * factor);
            }
        }
    } else {
        // Numbered frames come from separate images, so each one is looked up under its own name.
        for (int i = 0; i < bitmap->frame_count; ++i) BXI_ApplyImageManifest(&bitmap->frames[i], bitmap->frames[i].name);
    }
    // Selects the first frame only after the sizes have been adjusted.
    BX_Graphics_SetBitmapFrame(bitmap, 0);
}

// ---------------------------------------------------------------------------------------
// Queues

void BXI_QueueBitmapUpload(BitmapRecord* bitmap) {
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    bool queued = false;
    // A bitmap is queued at most once, however often it is requested before the queue is worked
    // off.
    for (int i = 0; i < g_upload_queue.Count() && !queued; ++i) queued = g_upload_queue[i] == bitmap;
    if (!queued) g_upload_queue.Push(bitmap);
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
}

bool BXI_IsBitmapUploadQueued(const BitmapRecord* bitmap) {
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    bool queued = false;
    for (int i = 0; i < g_upload_queue.Count() && !queued; ++i) queued = g_upload_queue[i] == bitmap;
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    return queued;
}

// Tells whether an entry was actually taken out. An entry already copied into the running batch
// can still be uploaded after this returns.
bool BXI_RemoveQueuedBitmapUpload(BitmapRecord* bitmap) {
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    bool removed = false;
    for (int i = g_upload_queue.Count() - 1; i >= 0; --i) {
        if (g_upload_queue[i] != bitmap) continue;
        g_upload_queue.RemoveAt(i);
        removed = true;
    }
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    return removed;
}

// True only when the font was newly added; false means it was already waiting.
bool BXI_QueueFontUpload(FontRecord* font) {
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    bool queued = false;
    for (int i = 0; i < g_font_queue.Count() && !queued; ++i) queued = g_font_queue[i] == font;
    if (!queued) g_font_queue.Push(font);
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    return !queued;
}

int BXI_GetBitmapUploadQueueCount() {
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    int count = g_upload_queue.Count();
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    return count;
}

int BXI_GetBitmapGPUFreeQueueCount() {
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    int count = g_gpu_free_queue.Count();
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    return count;
}

namespace {

// Copies up to ten entries of a queue under RESOURCE_QUEUE.
template <typename T>
int TakeBatch(BXArray<T*>& queue, T** batch) {
    // The entries stay in the queue and are removed one by one after their work, so a bitmap still
    // counts as queued during its upload. The lock is released before the renderer is called. The
    // batch array must hold BX_BITMAP_QUEUE_ENTRIES_PER_FRAME pointers.
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    int n = queue.Count() < BX_BITMAP_QUEUE_ENTRIES_PER_FRAME ? queue.Count() : BX_BITMAP_QUEUE_ENTRIES_PER_FRAME;
    for (int i = 0; i < n; ++i) batch[i] = queue[i];
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    return n;
}

// Searches by pointer because other threads may have changed the queue since the batch was copied,
// which makes the old index useless. An entry that is already gone is no error.
template <typename T>
void RemoveEntry(BXArray<T*>& queue, T* entry) {
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    for (int i = 0; i < queue.Count(); ++i) {
        if (queue[i] != entry) continue;
        queue.RemoveAt(i);
        break;
    }
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
}

}  // namespace

void BXI_ProcessBitmapResourceQueues() {
    // Textures are freed before new ones are uploaded, so memory given up can serve the uploads of
    // the same call. Each queue is limited separately, and entries beyond the limit wait for the
    // next call.
    BitmapHardwareData* blocks[BX_BITMAP_QUEUE_ENTRIES_PER_FRAME];
    int n = TakeBatch(g_gpu_free_queue, blocks);
    for (int i = 0; i < n; ++i) {
        BXI_CallRendererToFreeBitmap(blocks[i]);
        RemoveEntry(g_gpu_free_queue, blocks[i]);
        std::free(blocks[i]);
    }

    BitmapRecord* bitmaps[BX_BITMAP_QUEUE_ENTRIES_PER_FRAME];
    n = TakeBatch(g_upload_queue, bitmaps);
    for (int i = 0; i < n; ++i) {
        BitmapRecord* bitmap = bitmaps[i];
        if (bitmap->name) {
            // The busy flag is taken while RESOURCE_QUEUE is not held, which keeps the lock order
            // described at the top.
            BXI_LockBitmap(bitmap);
            // A render target has no source pixels to upload, so any old texture is freed and a
            // new one created.
            if (bitmap->flags & BITMAP_FLAG_RENDER_TARGET) {
                if (BXI_IsBitmapRendererReady()) {
                    if (bitmap->hardware.loaded) BXI_CallRendererToFreeBitmap(&bitmap->hardware);
                    BXI_CallRendererToCreateBitmap(bitmap);
                }
            } else if (bitmap->pixels || bitmap->frames) {
                BXI_UploadBitmap(bitmap);
                // Once uploaded, the pixels are dropped unless the cache mode asks to keep them in
                // system memory.
                if (!(bitmap->cache_mode & CACHE_SYSTEM_MEMORY)) BXI_FreeBitmapPixels(bitmap);
            } else {
                BXI_Print(BX_LOG_WARNING,
                          "[BXI_ProcessBitmapResourceQueues] Data of bitmap '%s' is not valid anymore. Most likely it "
                          "has just been released.",
                          bitmap->name);
            }
            BXI_UnlockBitmap(bitmap);
        }
        RemoveEntry(g_upload_queue, bitmap);
    }

    FontRecord* fonts[BX_BITMAP_QUEUE_ENTRIES_PER_FRAME];
    n = TakeBatch(g_font_queue, fonts);
    for (int i = 0; i < n; ++i) {
        // Fonts are uploaded through a host hook, so this code needs to know nothing about a font
        // beyond its pointer.
        BXI_GetBitmapHostHooks().upload_font(fonts[i]);
        RemoveEntry(g_font_queue, fonts[i]);
    }
}

// Lets the file system register manifests through a function pointer without calling this code by
// name.
void BXI_InstallImageManifestHook() { BXI_FileSystemState().add_image_manifest = BXI_AddImageManifest; }

void BXI_ClearBitmapQueues() {
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    // Only the hardware copies belong to a queue and are freed; bitmaps and fonts are merely
    // referenced. The renderer is not called, so textures still waiting to be freed are not freed
    // by this.
    for (int i = 0; i < g_gpu_free_queue.Count(); ++i) std::free(g_gpu_free_queue[i]);
    g_gpu_free_queue.Clear();
    g_upload_queue.Clear();
    g_font_queue.Clear();
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
}
