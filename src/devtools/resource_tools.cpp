// Resource tools of the platform calls: reloading changed resources, the memory estimates
// that the memory graph reads from input states 2000 to 2005, and the resource listing.
//
// Rules:
// - They walk the bitmap, font and sound tables without their locks, on the main thread,
//   between the program's calls (console keys and overlays).
// - Sizes are bytes, 4 per pixel. Sums are kept in 64 bits; an input state holds at most
//   INT32_MAX.
// - A resource's file time is compared with the file it was loaded from (a bitmap's source
//   path when it has one, a sound's resolved path); outside developer mode, or without a
//   stored time, or when the file cannot be asked, the resource counts as changed.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/sound_channels.h"
#include "audio/sound_records.h"
#include "base/report.h"
#include "core/api/interface_tables.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"
#include "core/input/input_states.h"
#include "devtools/devtools_internal.h"
#include "filesystem/file_api.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/core/vertex_buffers.h"

namespace {

constexpr int64_t kMusicBytes = 4194304;  // longer sounds are taken to be music
constexpr int kTopHogs = 80;

// The reload functions skip names that begin with '!', but the estimates and the listing still
// count them. Null is not a placeholder, so callers test for it first.
bool Placeholder(const char* name) { return name && name[0] == '!'; }

bool Unchanged(const char* path, uint32_t stored_time) {
    if (!stored_time || !path || !BXI_GetEngineState().developer_mode) return false;
    BX_FileInfo info{};
    if (!BX_FileSystem_GetFileInfo(path, &info)) return false;
    // The file's time is cut to 32 bits to match the stored one. Only equality counts as
    // unchanged, so a file put back with an older time is reloaded too.
    return static_cast<uint32_t>(info.modification_time) == stored_time;
}

int Elapsed(uint32_t start) { return static_cast<int>(BX_GetMilliseconds() - start); }

// The 64-bit parameters matter: 32768 x 32768 at 4 bytes is 4294967296, more than 32 bits hold. A
// zero or negative side gives 0 bytes.
int64_t Pixels(int64_t width, int64_t height) { return width > 0 && height > 0 ? width * height * 4 : 0; }

// system counts pixels held in main memory, gpu the full texture size and pixel the image area
// within the texture. pixel describes the same textures as gpu, so the two must not be added
// together.
struct Sizes {
    int64_t system = 0, gpu = 0, pixel = 0;
};

Sizes BitmapSizes(const BitmapRecord& b) {
    Sizes s;
    if (b.pixels) s.system = Pixels(b.width, b.height);
    if (b.hardware.loaded) {
        // Frames in an atlas share one texture, so it is counted once whatever the frame count.
        // Without an atlas every frame counts as a texture of its own: 10 frames of 64x64 make
        // 163840 bytes.
        if (b.frame_count > 0 && b.atlas) {
            s.gpu = Pixels(b.atlas->hardware.texture_width, b.atlas->hardware.texture_height);
            s.pixel = Pixels(b.atlas->pixel_width, b.atlas->pixel_height);
        } else {
            // A frame count of 0 marks a plain bitmap, which still has one texture.
            const int64_t frames = b.frame_count > 0 ? b.frame_count : 1;
            s.gpu = Pixels(b.hardware.texture_width, b.hardware.texture_height) * frames;
            s.pixel = Pixels(b.pixel_width, b.pixel_height) * frames;
        }
    }
    return s;
}

// A font's memory is that of its atlas bitmap, always counted as a single texture.
Sizes FontSizes(const FontRecord& f) {
    Sizes s;
    const BitmapRecord& atlas = f.atlas;
    if (atlas.pixels) s.system = Pixels(atlas.width, atlas.height);
    if (atlas.hardware.loaded) {
        s.gpu = Pixels(atlas.hardware.texture_width, atlas.hardware.texture_height);
        s.pixel = Pixels(atlas.width, atlas.height);
    }
    return s;
}

// The limit itself still counts: 4194304 bytes are returned whole, 4194305 give 0.
int64_t SoundBytes(const SoundRecord& sound) {
    return sound.data_length > 0 && sound.data_length <= kMusicBytes ? sound.data_length : 0;
}

// Only the upper end is cut: 3 GiB becomes 2147483647 instead of turning negative in the cast.
int Clamp32(int64_t value) { return static_cast<int>(std::min<int64_t>(value, INT32_MAX)); }

void ReloadBitmaps() {
    const uint32_t start = BX_GetMilliseconds();
    const BX_GraphicsInterface* g = BXI_GetInterface()->graphics;
    int count = 0;
    for (int i = 0; i < BXI_GetBitmapUsedCount(); ++i) {
        BitmapRecord* b = BXI_GetBitmapRecord(i);
        // Bitmaps without the file-backed flag have no file to load again, and those without
        // references are not in use.
        if (!b || !b->name || b->reference_count <= 0 || !(b->flags & BITMAP_FLAG_FILE_BACKED) || Placeholder(b->name))
            continue;
        if (Unchanged(b->source_path ? b->source_path : b->name, b->file_time)) continue;
        BXI_PrintDebug("Reloading bitmap '%s'...", b->name);
        if (g && g->BX_Graphics_SetBitmapCacheMode) {
            // The mode is saved first because the switch to 0 may overwrite the field. The second
            // call puts the old mode back, and this round trip is what asks the graphics interface
            // to reload.
            const int mode = b->cache_mode;
            g->BX_Graphics_SetBitmapCacheMode(b, 0);
            g->BX_Graphics_SetBitmapCacheMode(b, mode);
        }
        ++count;
    }
    if (count > 0) BXI_PrintDebug("Reloaded %d changed bitmaps in %d msecs.", count, Elapsed(start));
}

void ReloadFonts() {
    const uint32_t start = BX_GetMilliseconds();
    const BX_GraphicsInterface* g = BXI_GetInterface()->graphics;
    int count = 0;
    for (int i = 0; i < BXI_GetFontUsedCount(); ++i) {
        FontRecord* f = BXI_GetFontRecord(i);
        if (!f || !f->name || f->reference_count <= 0 || Placeholder(f->name)) continue;
        // A font record gives no separate source path here, so its name serves as the file path.
        if (Unchanged(f->name, f->file_time)) continue;
        BXI_PrintDebug("Reloading font '%s'...", f->name);
        if (g && g->BX_Graphics_RefreshFont) g->BX_Graphics_RefreshFont(f);
        ++count;
    }
    BXI_PrintDebug("Reloading %d changed fonts in %d msecs.", count, Elapsed(start));
}

void ReloadSounds() {
    const uint32_t start = BX_GetMilliseconds();
    int used = 0;
    // The table pointer and the count are fetched once, so the loop relies on reloading a sound
    // not moving or shrinking the table.
    SoundRecord* sounds = BXI_GetSoundRecords(&used);
    int count = 0;
    for (int i = 0; i < used; ++i) {
        SoundRecord* sound = &sounds[i];
        if (!sound->name || sound->reference_count <= 0 || Placeholder(sound->name)) continue;
        if (Unchanged(sound->resolved_path, sound->file_time)) continue;
        BXI_PrintDebug("Reloading sound '%s'...", sound->name);
        BXI_CallSoundImpToFreeSound(sound);
        // Cleared before the load; when BXI_LoadSoundFile fails, nothing here sets it again.
        sound->loaded = 0;
        // Noted before the fade, because afterwards the sound may no longer be the current music,
        // and the answer is needed to queue it again after loading.
        const bool music = BX_Audio_GetCurrentMusic() == sound;
        if (music) BXI_FadeOutMusic(0.0f);
        const bool loaded = BXI_LoadSoundFile(sound);
        // Music whose file fails to load stays stopped. The count below includes failed loads too,
        // so it tells how many reloads were tried.
        if (music && loaded) BXI_QueueMusic(1.0f, 0.0f, sound);
        ++count;
    }
    BXI_PrintDebug("Reloading %d changed sound in %d msecs.", count, Elapsed(start));
}

// One row of the ranking. The names are borrowed from the resource records, so a row must not
// outlive the call that lists them. Width 0 marks a resource without dimensions.
struct Usage {
    const char* name;
    const char* kind;
    uint32_t bytes;
    int width, height;
};

}  // namespace

void BXI_ReloadChangedResources() {
    ReloadBitmaps();
    ReloadFonts();
    ReloadSounds();
}

// Adds up the three tables afresh on each call and publishes the sums; the states keep these
// values until the next call.
void BXI_RefreshMemUsageEstimates() {
    Sizes total;
    for (int i = 0; i < BXI_GetBitmapUsedCount(); ++i) {
        const BitmapRecord* b = BXI_GetBitmapRecord(i);
        // The reference count is not tested: a named record still counts when nobody refers to it,
        // as it may still hold memory.
        if (!b || !b->name) continue;
        const Sizes s = BitmapSizes(*b);
        total.system += s.system;
        total.gpu += s.gpu;
        total.pixel += s.pixel;
    }
    for (int i = 0; i < BXI_GetFontUsedCount(); ++i) {
        const FontRecord* f = BXI_GetFontRecord(i);
        if (!f || !f->name) continue;
        const Sizes s = FontSizes(*f);
        total.system += s.system;
        total.gpu += s.gpu;
        total.pixel += s.pixel;
    }
    int used = 0;
    const SoundRecord* sounds = BXI_GetSoundRecords(&used);
    int64_t sound = 0;
    for (int i = 0; i < used; ++i)
        if (sounds[i].name) sound += SoundBytes(sounds[i]);
    const int64_t vertex = BXI_GetVertexBufferMemory() + BXI_GetIndexBufferMemory();

    // Each state is clamped by itself, after the 64-bit sum. With 1 GiB system and 1.5 GiB gpu
    // this one holds 2147483647, while the next two stay exact at 1073741824 and 1610612736. The
    // pixel sum is left out because its textures are already in gpu.
    BXI_SetInputState(2000, Clamp32(vertex + sound + total.gpu + total.system));
    BXI_SetInputState(2001, Clamp32(total.system));
    BXI_SetInputState(2002, Clamp32(total.gpu));
    BXI_SetInputState(2003, Clamp32(total.pixel));
    BXI_SetInputState(2004, Clamp32(sound));
    BXI_SetInputState(2005, Clamp32(vertex));
}

void BXI_ListResourceUsage() {
    std::vector<Usage> records;
    // The reserve only saves regrowth; more than 4096 records still fit.
    records.reserve(4096);
    double bitmap_total = 0, sound_total = 0, font_total = 0;
    BXI_Print(BX_LOG_SYSTEM, "Listing Resource Usage.");
    BXI_Print(BX_LOG_SYSTEM, "\nBitmaps:");
    for (int i = 0; i < BXI_GetBitmapUsedCount(); ++i) {
        const BitmapRecord* b = BXI_GetBitmapRecord(i);
        if (!b || !b->name) continue;
        const Sizes s = BitmapSizes(*b);
        if (s.system != 0)
            BXI_PrintDebug("Bitmap #%.3d %dx%d '%s' refc=%d sysmem=%.1fKB gpumem=%.1fKB texture=%dx%d", i, b->width,
                           b->height, b->name, b->reference_count, s.system / 1024.0, s.gpu / 1024.0,
                           b->hardware.texture_width, b->hardware.texture_height);
        else
            BXI_PrintDebug("Bitmap #%.3d %dx%d '%s' refc=%d gpumem=%.1fKB  texture=%dx%d", i, b->width, b->height,
                           b->name, b->reference_count, s.gpu / 1024.0, b->hardware.texture_width,
                           b->hardware.texture_height);
        // Only bitmaps with a loaded texture enter the ranking. One that holds just system pixels
        // still adds to the total below.
        if (b->hardware.loaded)
            records.push_back({b->name, "GFX", static_cast<uint32_t>(s.system + s.gpu), b->width, b->height});
        bitmap_total += static_cast<double>(s.system + s.gpu);
    }
    BXI_Print(BX_LOG_SYSTEM, "\nSounds:");
    int used = 0;
    const SoundRecord* sounds = BXI_GetSoundRecords(&used);
    for (int i = 0; i < used; ++i) {
        const SoundRecord& sound = sounds[i];
        if (!sound.name) continue;
        // Prints the real length even for music, which then adds 0 to the total.
        BXI_PrintDebug("Sound #%.3d '%s' refc=%d sysmem=%.1fKB", i, sound.name, sound.reference_count,
                       sound.data_length / 1024.0);
        if (sound.data_length > kMusicBytes)
            BXI_PrintDebug("Assuming Sound #%.3d '%s' is music and not counting its memory", i, sound.name);
        const int64_t bytes = SoundBytes(sound);
        sound_total += static_cast<double>(bytes);
        // Music enters with 0 bytes and so sinks to the end of the ranking.
        records.push_back({sound.name, "SND", static_cast<uint32_t>(bytes), 0, 0});
    }
    BXI_Print(BX_LOG_SYSTEM, "\nFonts:");
    for (int i = 0; i < BXI_GetFontUsedCount(); ++i) {
        const FontRecord* f = BXI_GetFontRecord(i);
        if (!f || !f->name) continue;
        const Sizes s = FontSizes(*f);
        // The zero width and height select the output form without dimensions at the end.
        records.push_back({f->name, "FNT", static_cast<uint32_t>(s.system + s.gpu), 0, 0});
        if (s.system != 0)
            BXI_PrintDebug("Font #%.3d '%s' refc=%d sysmem=%.1fKB gpumem=%.1fKB ", i, f->name, f->reference_count,
                           s.system / 1024.0, s.gpu / 1024.0);
        else
            BXI_PrintDebug("Font #%.3d '%s' refc=%d gpumem=%.1fKB ", i, f->name, f->reference_count, s.gpu / 1024.0);
        font_total += static_cast<double>(s.system + s.gpu);
    }
    BXI_Print(BX_LOG_SYSTEM, "Total %.1fMB allocated for bitmaps in (system+gpu) memory.", bitmap_total / 1048576.0);
    BXI_Print(BX_LOG_SYSTEM, "Total %.1fMB allocated for sounds in system memory.", sound_total / 1048576.0);
    BXI_Print(BX_LOG_SYSTEM, "Total %.1fMB allocated for fonts in (system+gpu) memory.", font_total / 1048576.0);
    // The sum of the three totals above, in KB. Vertex and index buffers are not part of it,
    // unlike in input state 2000.
    BXI_Print(BX_LOG_SYSTEM, "Total %.1fKB allocated for all resources.",
              (bitmap_total + sound_total + font_total) / 1024.0);
    BXI_Print(BX_LOG_SYSTEM, "BRAXO state size is %.1fKB.", sizeof(BraxoState) / 1024.0);

    // Largest first; records of equal size keep the order in which they were listed.
    std::stable_sort(records.begin(), records.end(), [](const Usage& a, const Usage& b) { return a.bytes > b.bytes; });
    // With 200 records n is 80, with 5 it is 5, and the heading shows the real number. With none,
    // only the heading is printed.
    const int n = std::min<int>(kTopHogs, static_cast<int>(records.size()));
    BXI_PrintDebug("TOP%d Memory Hogs", n);
    for (int i = 0; i < n; ++i) {
        const Usage& r = records[i];
        if (r.width > 0)
            BXI_PrintDebug("#%.3d %s %.1fMB %dx%d %s", i + 1, r.kind, r.bytes / 1048576.0, r.width, r.height, r.name);
        else
            BXI_PrintDebug("#%.3d %s %.1fMB %s", i + 1, r.kind, r.bytes / 1048576.0, r.name);
    }
}
