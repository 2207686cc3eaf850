// The font table, reference counts, glyph lookup and the global fallback font.
//
// Rules:
// - GET_FONT guards the table; the fallback glyph lists and the FreeType face are guarded by
//   g_global.lock, a leaf lock: nothing under it logs, shows a popup, uploads or frees a texture.
//   The console draws text, and so looks glyphs up under this lock, while it holds PRINT and
//   "BX_CONSOLE", which every log line and popup takes; reports made while the lock is held wait
//   in a DeferredReports until it is left.
// - Freed records keep their metrics but have no glyphs (count 0), so text drawn or measured
//   with them reads no glyph.
// - Fallback glyphs are listed by font record and rendered at that font's height, so they go
//   with the font's release: the next font in the slot has the same address and may have
//   another height. Off the main thread the released lists wait for the main thread, whose
//   upload queue and renderer restarts may be using their bitmaps at that moment.
#include "graphics/fonts/font_manager.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/threads.h"
#include "base/util/array.h"
#include "core/config/features.h"
#include "core/engine_state.h"
#include "filesystem/file_api.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/fonts/font_glyph_index.h"
#include "platform/startup_trace.h"

namespace {

// A record's address is the key for its fallback glyph list and its handle for callers, so records
// are cleared and reused in place and never moved. A null name marks a slot as free.
FontRecord g_fonts[BX_MAX_FONTS];
// Slots below this have been handed out at least once. With three fonts loaded and slot 1 released
// it stays 3, so loops up to it must skip records without a name.
int g_used = 0;
// Starts at 1, so 0 can stand for "nothing read yet" in a caller's saved value.
std::atomic<uint64_t> g_glyph_generation{1};

// The atomic add loses no step when several threads change glyphs at once. Relaxed order only
// counts: it does not make the glyph data itself visible to another thread, which the locks have
// to do.
void GlyphsChanged() { g_glyph_generation.fetch_add(1, std::memory_order_relaxed); }

// The array and the map point to the same glyphs. The array owns them and serves the walks that
// upload and free, while the map only serves lookups. Each glyph is its own allocation, so
// pointers handed out stay valid when either container grows.
struct GlobalGlyphList {
    // Only compared by address, never read through, so it does no harm that the record has since
    // been emptied.
    const FontRecord* font;
    BXArray<FontGlyph*> glyphs;
    std::unordered_map<uint32_t, FontGlyph*> by_code_point;
};

// The mutex is not recursive: the helpers that search lists or render a glyph expect it to be held
// already, and a function that takes it must leave it before calling another that does.
struct GlobalFallbackFont {
    std::mutex lock;  // the face, the lists and the reported misses: any thread may measure text
    FT_Face face = nullptr;
    BXArray<GlobalGlyphList*> lists;
    BXArray<GlobalGlyphList*> released;  // lists of fonts released off the main thread
    // Slot 2 and code point 0x4E00 make the key 0x0000000200004E00, so a font's misses can be
    // picked out again by the upper half.
    std::unordered_set<uint64_t> reported;  // font slot << 32 | code point, reported missing
} g_global;

// Log lines and popups kept while g_global.lock is held, made in their order by Flush.
class DeferredReports {
public:
    // The hidden object argument counts as number 1 for the format check, which makes the format
    // number 3 and the first value number 4.
    void Print(int level, const char* format, ...) BX_PRINTF_LIKE(3, 4) {
        va_list args;
        va_start(args, format);
        Add(false, level, format, args);
        va_end(args);
    }
    void Popup(int level, const char* format, ...) BX_PRINTF_LIKE(3, 4) {
        va_list args;
        va_start(args, format);
        Add(true, level, format, args);
        va_end(args);
    }
    // Call this only after g_global.lock is left, as printing takes the console's locks. The
    // stored text goes through "%s" because it is already formatted: a percent sign in a font name
    // would otherwise be read as a conversion.
    void Flush() {
        for (const Report& r : reports_) {
            if (r.popup)
                BXI_Popup(r.level, "%s", r.text.c_str());
            else
                BXI_Print(r.level, "%s", r.text.c_str());
        }
        reports_.clear();
    }

private:
    struct Report {
        bool popup;
        int level;
        std::string text;
    };
    // Formats at once, so a font name passed as an argument need not outlive the call. The first
    // pass only measures and works on a copy, because reading a va_list uses it up and the second
    // pass needs it whole. A formatting error leaves an empty report.
    void Add(bool popup, int level, const char* format, va_list args) {
        va_list measure;
        va_copy(measure, args);
        const int length = std::vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        // The extra 1 lets vsnprintf write its terminator onto the string's own closing zero;
        // without it the last character would be cut off.
        if (length > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
        reports_.push_back({popup, level, std::move(text)});
    }
    std::vector<Report> reports_;
};

// "ab" gives 97 * 37 + 98 = 3687, and long names wrap modulo 2^32. Null and "" both give 0.
// Different names may share a value, so a match still needs a string compare.
uint32_t HashName(const char* name) {
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) h = h * 37 + *p;
    return h;
}

bool PrintCountChanges() { return BXI_HasFeature("PRINT_REFERENCE_COUNT_CHANGES"); }

// Null text gives an empty string, so a null result means only that memory ran out. The copy comes
// from malloc and must be released with std::free.
char* CopyText(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy) {
        if (n) std::memcpy(copy, text, n);
        copy[n] = 0;
    }
    return copy;
}

// Where the renderer takes no texture work, the texture goes to the main thread's free queue
// rather than being lost with the record.
void FreeGlyphGPUData(BitmapRecord* bitmap) {
    if (!bitmap->hardware.loaded) return;
    if (BXI_CanDoTextureWork()) {
        BXI_CallRendererToFreeBitmap(&bitmap->hardware);
        return;
    }
    // A font release reaches this point with GET_FONT held, so RESOURCE_QUEUE is taken inside
    // GET_FONT. Code that took the two in the opposite order could deadlock.
    BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
    BXI_QueueBitmapGPUFree(&bitmap->hardware);
    BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE);
}

// The search and the claiming of a slot share one hold of GET_FONT, so two threads asking for a
// new name cannot create it twice. Loading runs after the lock is left, so file reading and
// packing do not hold up other lookups. A null name skips the search and takes a new record.
FontRecord* FindOrCreate(const char* name, bool get) {
    const char* who = get ? " (GetFont)" : "";
    const uint32_t hash = name ? HashName(name) : 0;
    BXI_LockCoreMutex(CORE_MUTEX_GET_FONT);
    for (int i = 0; name && i < g_used; ++i) {
        FontRecord* font = &g_fonts[i];
        // Released slots have no name and are passed over. The hash rules out most other names
        // cheaply, and strcmp decides.
        if (!font->name || font->name_hash != hash || std::strcmp(font->name, name) != 0) continue;
        // For a font created by GetFont, the calls GetFont, GetFont, LoadFont leave the count at
        // 1, 1, 2. Names that begin with '!' stay at the count they were created with.
        if (name[0] != '!' && !(get && (font->flags & FONT_FLAG_COUNTED_ONCE))) {
            ++font->reference_count;
            if (PrintCountChanges())
                BXI_PrintDebug("'%s' ref count++%s: now %d", font->name, get ? " (GetFont)" : "", font->reference_count);
        }
        BXI_UnlockCoreMutex(CORE_MUTEX_GET_FONT);
        return font;
    }
    FontRecord* font = BXI_FONTS_AllocateFont(name);
    if (!font) {
        BXI_UnlockCoreMutex(CORE_MUTEX_GET_FONT);
        return nullptr;
    }
    if (PrintCountChanges()) BXI_PrintDebug("'%s' ref count = 1%s", font->name, who);
    if (get) font->flags |= FONT_FLAG_COUNTED_ONCE;
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_FONT);

    if (BXI_GetEngineState().developer_mode) {
        BX_FileInfo info{};
        if (BX_FileSystem_GetFileInfo(font->name, &info)) font->file_time = static_cast<uint32_t>(info.modification_time);
    }
    if (get)
        BXI_PrintDebug("..caching font '%s'", font->name);
    else
        BXI_PrintDebug("..caching font '%s' ", font->name);
    font->cache_mode = CACHE_GPU_MEMORY;
    font->glyphs = static_cast<FontGlyph*>(std::calloc(256, sizeof(FontGlyph)));
    // The count follows the allocation, so when calloc fails the loops over the glyphs run zero
    // times.
    font->glyph_count = font->glyphs ? 256 : 0;
    // A failed load still goes on to the atlas and returns the record with its count of 1. Callers
    // get null only when the table is full.
    if (!BXI_FONTS_LoadFontData(font))
        BXI_Popup(BX_LOG_WARNING, "BX_Graphics_RefreshFont: failed to load font '%s'.", font->name);
    BXI_RecreateFontAtlas(font);
    BXI_TraceStartupStep("font loaded");
    return font;
}

// g_global.lock must be held. New lists are made only here, after the search has failed, so a font
// has at most one.
GlobalGlyphList* FindGlobalFontGlyphs(const FontRecord* font, bool create) {
    for (int i = 0; i < g_global.lists.Count(); ++i)
        if (g_global.lists[i]->font == font) return g_global.lists[i];
    if (!create) return nullptr;
    GlobalGlyphList* list = new GlobalGlyphList();
    list->font = font;
    g_global.lists.Push(list);
    return list;
}

void FillGlyphBitmap(BitmapRecord* bitmap, int width, int height) {
    bitmap->width = bitmap->pixel_width = width;
    bitmap->height = bitmap->pixel_height = height;
    bitmap->depth = 1;
    bitmap->mip_levels = 1;
    bitmap->format = BX_TEXTURE_FORMAT_RGBA8;
    bitmap->texture_type = BX_TEXTURE_TYPE_2D;
    // Added to the flags rather than assigned, so that other flags already on the bitmap survive.
    bitmap->flags |= BITMAP_FLAG_ALPHA;
}

// Renders one glyph of the fallback face at pixel size s; g_global.lock is held.
FontGlyph* GenerateGlobalFontGlyph(float s, uint32_t c, DeferredReports& reports) {
    reports.Print(BX_LOG_INFO, "Adding glyph unicode %u.", c);
    FT_Face face = g_global.face;
    // Clamped while still a double, because converting a negative value to an unsigned type is
    // undefined. A height of 23.7 renders at 23 pixels, and 0 or less at 1.
    double whole = std::floor(s);
    const FT_UInt size = whole < 1 ? 1u : whole > 65535 ? 65535u : static_cast<FT_UInt>(whole);
    if (face) {
        // A width of 0 tells FreeType to use the same value as the height.
        const FT_Error error = FT_Set_Pixel_Sizes(face, 0, size);
        if (error) reports.Popup(BX_LOG_WARNING, "GenerateGlobalFontGlyph::FT_Set_Pixel_Sizes error %d", static_cast<int>(error));
        // Null arguments reset the face to no rotation and no shift. The face belongs to someone
        // else, and a transform left on it would distort the glyph.
        FT_Set_Transform(face, nullptr, nullptr);
    }
    FontGlyph* glyph = static_cast<FontGlyph*>(std::calloc(1, sizeof(FontGlyph)));
    // Nothing is listed in this case, so the next lookup of the code point tries again.
    if (!glyph) return nullptr;
    glyph->code_point = c;
    glyph->bitmap.name = CopyText("glyph");
    glyph->bitmap.reserved0 = 1;
    glyph->bitmap.cache_mode = CACHE_SYSTEM_MEMORY | CACHE_GPU_MEMORY;  // kept for renderer restarts
    glyph->bitmap.state = BITMAP_STATE_READY;
    // A glyph that fails to load is still returned, without pixels, and the caller lists it. The
    // failure is therefore reported once for the font and code point instead of each time the text
    // is drawn.
    const FT_Error error = face ? FT_Load_Char(face, c, FT_LOAD_RENDER) : 35;
    int top = 0;
    int blank_advance = -1;
    if (error) {
        reports.Popup(BX_LOG_WARNING, "GenerateGlobalFontGlyph::FT_Load_Char unicode %u error %d", c, static_cast<int>(error));
    } else {
        // This is the face's own buffer, which the next FT_Load_Char overwrites, so the pixels
        // have to be copied out while the lock is held.
        const FT_Bitmap& coverage = face->glyph->bitmap;
        BXI_CreateGlyphPixels(coverage.buffer, static_cast<int>(coverage.rows), static_cast<int>(coverage.width),
                              coverage.pitch, &glyph->bitmap, 0);
        top = face->glyph->bitmap_top;
        // A blank has no pixels: it advances as far as the face says, not by one pixel.
        if (!glyph->bitmap.pixels) blank_advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    // The ideographic full stop and the fullwidth comma have little ink but stand in a wide cell,
    // so they get more space after them.
    const bool wide_stop = c == 0x3002 || c == 0xFF0C;
    glyph->x_offset = 0;
    // bitmap_top is the height of the glyph's top row above the baseline. With s = 40 and a top of
    // 30, the glyph starts 10 pixels below the top of the line.
    glyph->y_offset = s - static_cast<float>(top);
    // At s = 50 a 12 pixel wide glyph advances 12 + 1 + 1 = 14, and a wide stop of the same width
    // 12 + 1 + 20 = 33.
    glyph->advance = static_cast<int16_t>(
        blank_advance >= 0 ? blank_advance : glyph->bitmap.width + 1 + static_cast<int>((wide_stop ? 0.4f : 0.025f) * s));
    return glyph;
}

void FreeGlobalGlyph(FontGlyph* glyph) {
    // Goes first: an upload still queued would otherwise refer to a bitmap whose memory is freed
    // below.
    BXI_RemoveQueuedBitmapUpload(&glyph->bitmap);
    FreeGlyphGPUData(&glyph->bitmap);
    std::free(glyph->bitmap.pixels);
    std::free(glyph->bitmap.name);
    std::free(glyph->kerning);
    std::free(glyph);
}

// The list must already be out of g_global, and the lock must not be held, since freeing the
// glyphs can free textures. The map needs no walk of its own because the array holds the same
// glyphs.
void FreeGlobalGlyphList(GlobalGlyphList* list) {
    for (int j = 0; j < list->glyphs.Count(); ++j) FreeGlobalGlyph(list->glyphs[j]);
    delete list;
}

// Moves the font's fallback glyphs to the released lists, which the main thread frees: at once
// when it is the caller, else at its next BXI_FreeReleasedFallbackGlyphs.
void DropFallbackGlyphs(const FontRecord* font) {
    {
        // The inner block ends the hold before BXI_FreeReleasedFallbackGlyphs takes the same
        // mutex, which would otherwise block on itself.
        std::lock_guard<std::mutex> hold(g_global.lock);
        // Runs backwards so that RemoveAt does not shift entries that are still to be visited.
        for (int i = g_global.lists.Count() - 1; i >= 0; --i) {
            if (g_global.lists[i]->font != font) continue;
            g_global.released.Push(g_global.lists[i]);
            g_global.lists.RemoveAt(i);
        }
    }
    if (BX_Threading_IsMainThread()) BXI_FreeReleasedFallbackGlyphs();
    GlyphsChanged();
}

// Misses are keyed by slot, not by name. Left in place, they would silence the warnings of the
// next font that gets this slot.
void ForgetReportedMisses(const FontRecord* font) {
    std::lock_guard<std::mutex> hold(g_global.lock);
    for (auto it = g_global.reported.begin(); it != g_global.reported.end();) {
        if ((*it >> 32) == static_cast<uint32_t>(font->index)) {
            // erase returns the following entry, so only the other branch steps forward.
            it = g_global.reported.erase(it);
        } else {
            ++it;
        }
    }
}

bool IsLineBreakOrBlank(uint32_t c) { return c == '\n' || c == '\t' || c == ' ' || c == '\r'; }

}  // namespace

// ---- table ----

FontRecord* BXI_GetFontRecord(int index) { return index >= 0 && index < BX_MAX_FONTS ? &g_fonts[index] : nullptr; }
// Includes released slots, so it is a bound for walking the table and not the number of live
// fonts.
int BXI_GetFontUsedCount() { return g_used; }

// Does not lock by itself: FindOrCreate calls it with GET_FONT held. The lowest released slot is
// reused before a new one is opened, and the new record starts with a count of 1.
FontRecord* BXI_FONTS_AllocateFont(const char* name) {
    int slot = -1;
    for (int i = 0; i < g_used && slot < 0; ++i)
        if (!g_fonts[i].name) slot = i;
    if (slot < 0) {
        if (g_used >= BX_MAX_FONTS) {
            BXI_Popup(BX_LOG_WARNING, "Out of free fonts.");
            return nullptr;
        }
        slot = g_used++;
    }
    FontRecord* font = &g_fonts[slot];
    // Clears the metrics that a release leaves behind. It frees nothing, so whatever the record
    // owned must be gone before its slot counts as free.
    std::memset(font, 0, sizeof *font);
    font->name = CopyText(name);
    font->name_hash = HashName(name);
    font->reserved = 3;
    font->index = slot;
    font->reference_count = 1;
    font->scale = 1.0f;
    return font;
}

FontRecord* BXI_FONTS_GetFont(const char* name) { return FindOrCreate(name, true); }
FontRecord* BXI_FONTS_LoadFont(const char* name) { return FindOrCreate(name, false); }
FontRecord* BX_CALL BX_Graphics_GetFont(const char* name) { return BXI_FONTS_GetFont(name); }
FontRecord* BX_CALL BX_Graphics_LoadFont(const char* name) { return BXI_FONTS_LoadFont(name); }


bool BX_CALL BX_Graphics_RefreshFont(FontRecord* font) {
    // A released record has no name, and so no file to load again.
    if (!font || !font->name) return false;
    const bool loaded = BXI_FONTS_LoadFontData(font);
    if (!loaded) BXI_Popup(BX_LOG_WARNING, "BX_Graphics_RefreshFont: failed to load font '%s'.", font->name);
    // A font whose data did not load is not reported as refreshed, though its atlas is rebuilt.
    const bool packed = BXI_RecreateFontAtlas(font);
    return loaded && packed;
}

void BX_CALL BX_Graphics_ReleaseFont(FontRecord* font) {
    if (!font) {
        BXI_Popup(BX_LOG_WARNING, "BX_Graphics_ReleaseFont: font is null.");
        return;
    }
    BXI_LockCoreMutex(CORE_MUTEX_GET_FONT);
    // With counting off, the first release frees the font, whatever its count says.
    if (!BXI_GetEngineState().reference_counting) {
        BXI_FONTS_ReleaseFont(font);
        BXI_UnlockCoreMutex(CORE_MUTEX_GET_FONT);
        return;
    }
    // Points into the record, so it must not be read once BXI_FONTS_ReleaseFont has freed the
    // name.
    const char* name = font->name ? font->name : "";
    --font->reference_count;
    if (PrintCountChanges())
        BXI_PrintDebug("BX_Graphics_ReleaseFont '%s' ref count--, now %d.", name, font->reference_count);
    if (font->reference_count == 0 && (font->flags & FONT_FLAG_COUNTED_ONCE))
        BXI_Popup(BX_LOG_WARNING,
                  "BX_Graphics_ReleaseFont: font '%s' has been released too many times: ref counting will get messed "
                  "up. NOTE: font has been accessed using GetFont() which increses ref count by 1 once.",
                  name);
    if (font->reference_count == 0) {
        BXI_PrintDebug("BX_Graphics_ReleaseFont: hibernating Font '%s'.", name);
        BXI_FONTS_ReleaseFont(font);
    } else if (font->reference_count < 0) {
        // Releasing a record that is already empty takes its count from 0 to -1. Putting it back
        // to 0 makes each further release end in this same warning.
        font->reference_count = 0;
        BXI_Popup(BX_LOG_WARNING, "BX_Graphics_ReleaseFont: reference count of font '%s' is less than zero.", name);
    }
    BXI_UnlockCoreMutex(CORE_MUTEX_GET_FONT);
}

// The atlas must still be in the record, because its texture tells shared glyph textures from
// separate ones. Clearing the pointer and the count makes a second call harmless.
void BXI_FreeFontGlyphs(FontRecord* font) {
    for (int i = 0; font->glyphs && i < font->glyph_count; ++i) {
        FontGlyph* glyph = &font->glyphs[i];
        // Glyphs on the atlas share its texture, which goes with the atlas.
        if (glyph->bitmap.hardware.texture != font->atlas.hardware.texture) FreeGlyphGPUData(&glyph->bitmap);
        // Borrowed pixels belong to another allocation, and only pixels the glyph owns may go to
        // free.
        if (glyph->bitmap.reserved1 != kGlyphBorrowedPixels) std::free(glyph->bitmap.pixels);
        std::free(glyph->kerning);
    }
    std::free(font->glyphs);
    font->glyphs = nullptr;
    font->glyph_count = 0;
    // The index holds positions in the array just freed, so it cannot outlive it.
    delete font->glyph_index;
    font->glyph_index = nullptr;
    GlyphsChanged();
}

void BXI_FONTS_ReleaseFont(FontRecord* font) {
    if (!font) {
        BXI_Popup(BX_LOG_WARNING, "Trying to release null font in BXI_FONTS_ReleaseFont.");
        return;
    }
    // A second release of the same record ends here. A record that has lost its name but still has
    // glyphs goes on, so that they are freed.
    if (!font->name && !font->glyphs) return;
    BXI_Print(BX_LOG_INFO, "Releasing font '%s'...", font->name ? font->name : "");
    ForgetReportedMisses(font);
    DropFallbackGlyphs(font);
    // Comes before the atlas is freed, since the texture comparison inside needs the atlas's
    // handle.
    BXI_FreeFontGlyphs(font);
    FreeGlyphGPUData(&font->atlas);
    std::free(font->atlas.pixels);
    font->atlas.pixels = nullptr;
    std::free(font->atlas.name);
    std::memset(&font->atlas, 0, sizeof font->atlas);
    std::free(font->name);
    // The last step, because a null name is what offers the slot to the next font.
    font->name = nullptr;
}

namespace {

// Every fallback glyph's bitmap, taken under the lock and used after it on the main thread,
// which alone frees listed glyphs while the table lives.
std::vector<BitmapRecord*> FallbackGlyphBitmaps() {
    std::vector<BitmapRecord*> bitmaps;
    std::lock_guard<std::mutex> hold(g_global.lock);
    for (int i = 0; i < g_global.lists.Count(); ++i)
        for (int j = 0; j < g_global.lists[i]->glyphs.Count(); ++j) bitmaps.push_back(&g_global.lists[i]->glyphs[j]->bitmap);
    return bitmaps;
}

}  // namespace

void BXI_ResetFontTable() {
    for (int i = 0; i < g_used; ++i) {
        BXI_FONTS_ReleaseFont(&g_fonts[i]);
        // A release keeps the metrics, and this wipes them as well, so the table ends up as it was
        // at startup.
        std::memset(&g_fonts[i], 0, sizeof g_fonts[i]);
    }
    g_used = 0;
    // Releasing skips records that are already empty, and off the main thread it only sets lists
    // aside, so both arrays may still hold entries. They are taken out under the lock and freed
    // after it.
    BXArray<GlobalGlyphList*> lists;
    {
        std::lock_guard<std::mutex> hold(g_global.lock);
        for (int i = 0; i < g_global.lists.Count(); ++i) lists.Push(g_global.lists[i]);
        for (int i = 0; i < g_global.released.Count(); ++i) lists.Push(g_global.released[i]);
        g_global.lists.Clear();
        g_global.released.Clear();
        g_global.reported.clear();
    }
    for (int i = 0; i < lists.Count(); ++i) FreeGlobalGlyphList(lists[i]);
    GlyphsChanged();
}

void BXI_FreeReleasedFallbackGlyphs() {
    BXArray<GlobalGlyphList*> lists;
    {
        // Copying and clearing in one hold means each list is taken by one caller only, and a list
        // released meanwhile waits for the next call.
        std::lock_guard<std::mutex> hold(g_global.lock);
        for (int i = 0; i < g_global.released.Count(); ++i) lists.Push(g_global.released[i]);
        g_global.released.Clear();
    }
    for (int i = 0; i < lists.Count(); ++i) FreeGlobalGlyphList(lists[i]);
}

// Works from the pixels kept in system memory, without rendering again. Blanks and glyphs that
// failed to load have no pixels and are passed over.
void BXI_UploadFallbackGlyphs() {
    for (BitmapRecord* bitmap : FallbackGlyphBitmaps())
        if (bitmap->pixels && !bitmap->hardware.loaded) BXI_UploadBitmap(bitmap);
}

void BXI_FreeFallbackGlyphTextures() {
    // The walk below sees only the lists still in use, so textures of released fonts have to be
    // freed here. Pixels of the glyphs in use are kept for BXI_UploadFallbackGlyphs.
    BXI_FreeReleasedFallbackGlyphs();
    for (BitmapRecord* bitmap : FallbackGlyphBitmaps())
        if (bitmap->hardware.loaded) BXI_CallRendererToFreeBitmap(&bitmap->hardware);
}

// ---- glyphs ----

void BXI_BuildFontGlyphIndex(FontRecord* font) {
    FontGlyphIndex* index = new FontGlyphIndex();
    // The first page stays all -1 and never receives a glyph. A page_start of 0 can therefore mean
    // "no page yet", and a read through it finds no glyph.
    index->slots.assign(FontGlyphIndex::kPageSize, -1);
    for (int i = 0; font->glyphs && i < font->glyph_count; ++i) {
        const uint32_t c = font->glyphs[i].code_point;
        if (c >= FontGlyphIndex::kPagedCodePoints) {
            index->high.emplace(c, i);
            continue;
        }
        // If a page held 256 entries, U+4E2D would fall on page 78 (0x4E) at offset 45 (0x2D). A
        // page gets storage only when its first glyph turns up.
        uint32_t& start = index->page_start[c / FontGlyphIndex::kPageSize];
        if (start == 0) {
            start = static_cast<uint32_t>(index->slots.size());
            index->slots.resize(index->slots.size() + FontGlyphIndex::kPageSize, -1);
        }
        // Taken after the resize above, which may move the whole array and would leave an earlier
        // reference dangling.
        int32_t& slot = index->slots[start + c % FontGlyphIndex::kPageSize];
        // When a code point occurs twice in the array, the first glyph keeps the slot.
        if (slot < 0) slot = i;
    }
    delete font->glyph_index;
    font->glyph_index = index;
    GlyphsChanged();
}

uint64_t BXI_GetFontGlyphGeneration() { return g_glyph_generation.load(std::memory_order_relaxed); }

FontGlyph* BXI_FindOwnFontGlyph(const FontRecord* font, uint32_t code_point) {
    return font ? BXI_LookUpOwnFontGlyph(font, code_point) : nullptr;
}

FontGlyph* BX_CALL BX_Graphics_GetFontGlyph(FontRecord* font, unsigned int code_point) {
    // Counts on each call, even when no glyph is found, so calling this every frame makes the
    // generation move every frame. Fallback glyphs are not handed out here.
    GlyphsChanged();  // the caller may write to the glyph
    return BXI_FindOwnFontGlyph(font, code_point);
}

// Tries the font's own glyphs first, without the fallback lock, and then the font's fallback list,
// rendering and listing the glyph if it is new. The result is null when there is no face or no
// memory for a glyph, so callers must check it.
FontGlyph* BXI_FindFontGlyph(FontRecord* font, uint32_t code_point) {
    if (!font) return nullptr;
    if (FontGlyph* own = BXI_FindOwnFontGlyph(font, code_point)) return own;
    // Declared outside the locked block so that its reports outlive the lock and can be flushed
    // after it.
    DeferredReports reports;
    FontGlyph* glyph = nullptr;
    bool made = false;
    {
        std::lock_guard<std::mutex> hold(g_global.lock);
        if (!g_global.face) {
            // Text is drawn every frame: each missing code point is reported once per font.
            const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(font->index)) << 32 | code_point;
            if (g_global.reported.insert(key).second)
                reports.Popup(BX_LOG_WARNING, "Font '%s' Missing unicode %u (0x%x) ('%c')", font->name ? font->name : "",
                              code_point, code_point, static_cast<int>(code_point & 0xFF));
        } else {
            GlobalGlyphList* list = FindGlobalFontGlyphs(font, true);
            auto found = list->by_code_point.find(code_point);
            if (found != list->by_code_point.end()) {
                glyph = found->second;
            } else if ((glyph = GenerateGlobalFontGlyph(static_cast<float>(font->height), code_point, reports))) {
                // Both containers must get the glyph: without the map entry it would be rendered
                // again at the next lookup, and without the array entry it would never be uploaded
                // again or freed.
                list->glyphs.Push(glyph);
                list->by_code_point.emplace(code_point, glyph);
                // Only the call that added the glyph uploads it; a thread that finds it listed
                // does not.
                made = true;
                GlyphsChanged();
            }
        }
    }
    reports.Flush();
    // Off the main thread this only queues the upload; until then the glyph measures but draws nothing.
    if (made && glyph->bitmap.pixels) BXI_UploadBitmap(&glyph->bitmap);
    return glyph;
}

bool BXI_CreateGlyphPixels(const unsigned char* coverage, int rows, int width, int pitch, BitmapRecord* bitmap,
                           int border) {
    if (!coverage || rows <= 0 || width <= 0 || border < 0) return false;
    // A 10 by 12 glyph with a border of 1 becomes 12 by 14 pixels, or 672 bytes.
    const int w = width + 2 * border, h = rows + 2 * border;
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(w) * h, 4));
    if (!pixels) return false;
    for (int i = 0; i < rows; ++i) {
        // A negative pitch steps backwards through memory, so coverage must point to the row that
        // is to come out on top.
        const unsigned char* row = coverage + static_cast<ptrdiff_t>(i) * pitch;
        for (int j = 0; j < width; ++j) {
            // Pixels without coverage stay at the zeros from calloc, which are fully transparent.
            if (!row[j]) continue;
            uint8_t* p = pixels + (static_cast<size_t>(border + i) * w + border + j) * 4;
            // Coverage 100 becomes alpha 150, and 200 becomes 300, which is cut to 255 below.
            const int alpha = static_cast<int>(row[j] * 1.5);
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(alpha > 255 ? 255 : alpha);
        }
    }
    // The old pixels go only once the new ones are complete, so a failed allocation leaves the
    // bitmap as it was. Clearing reserved1 then marks the new pixels as owned, so that
    // BXI_FreeFontGlyphs frees them.
    std::free(bitmap->reserved1 == kGlyphBorrowedPixels ? nullptr : bitmap->pixels);
    bitmap->reserved1 = 0;
    bitmap->pixels = pixels;
    FillGlyphBitmap(bitmap, w, h);
    return true;
}

void BXI_SetGlobalFontFace(void* ft_face) {
    // Rendering holds the same lock, so when this returns no thread is still using the previous
    // face and its owner can close it.
    std::lock_guard<std::mutex> hold(g_global.lock);
    g_global.face = static_cast<FT_Face>(ft_face);
    GlyphsChanged();
}

bool BXI_IsGlobalFontReady() {
    std::lock_guard<std::mutex> hold(g_global.lock);
    return g_global.face != nullptr;
}

int BXI_GetGlobalGlyphCount(const FontRecord* font) {
    std::lock_guard<std::mutex> hold(g_global.lock);
    GlobalGlyphList* list = FindGlobalFontGlyphs(font, false);
    // Counts blanks and glyphs that failed to load too, since these are listed like the others.
    return list ? list->glyphs.Count() : 0;
}

FontGlyph* BXI_FindListedGlobalGlyph(const FontRecord* font, uint32_t code_point) {
    std::lock_guard<std::mutex> hold(g_global.lock);
    // Without a face the listed glyphs are not offered, which agrees with BXI_FindFontGlyph.
    if (!g_global.face) return nullptr;
    GlobalGlyphList* list = FindGlobalFontGlyphs(font, false);
    if (!list) return nullptr;
    auto found = list->by_code_point.find(code_point);
    return found == list->by_code_point.end() ? nullptr : found->second;
}

// Text between two bars is skipped and a doubled bar stands for the character itself: "a|x|b"
// checks a and b, while "a||b" checks a, the bar and b. After a bar that is never closed, the rest
// is not checked.
bool BX_CALL BX_Graphics_FontHasGlyphs(FontRecord* font, const char* text) {
    if (!font) return false;
    if (!text) return true;
    if (!font->utf8) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            if (*p == '|') {
                if (p[1] == '|') {
                    // Now on the second bar, which falls through to the glyph check like an
                    // ordinary character.
                    ++p;
                } else {
                    const char* close = std::strchr(reinterpret_cast<const char*>(p + 1), '|');
                    if (!close) return true;
                    // Stops on the closing bar, and the loop's own step then moves past it.
                    p = reinterpret_cast<const unsigned char*>(close);
                    continue;
                }
            }
            if (*p <= 32) continue;
            // Fonts that are not UTF-8 use the byte itself as the position in the array, and a
            // glyph without width counts as missing. A released font has a count of 0, so any
            // visible character fails.
            if (!font->glyphs || *p >= font->glyph_count || font->glyphs[*p].bitmap.width <= 0) return false;
        }
        return true;
    }
    uint32_t* codes = BXI_ConvertUTF8ToUTF32(text, 0);
    if (!codes) return false;
    bool result = true;
    for (const uint32_t* p = codes; *p && result; ++p) {
        if (*p == '|') {
            if (p[1] == '|') {
                ++p;
            } else {
                const uint32_t* close = p + 1;
                while (*close && *close != '|') ++close;
                // Leaves the loop rather than the function, so that the array is still freed
                // below; the result stays true.
                if (!*close) break;
                p = close;
                continue;
            }
        }
        // Only looks at fallback glyphs that already exist. A code point the fallback face could
        // render counts as missing until something has drawn or measured it.
        result = BXI_FindOwnFontGlyph(font, *p) || IsLineBreakOrBlank(*p) || BXI_FindListedGlobalGlyph(font, *p);
    }
    std::free(codes);
    return result;
}

uint32_t* BXI_ConvertUTF8ToUTF32(const char* text, int extra) {
    // Each code point takes at least one byte, so the byte count is always enough room. The three
    // bytes of a euro sign reserve four entries with the closing 0, and use two.
    const size_t n = (text ? std::strlen(text) : 0) + (extra > 0 ? static_cast<size_t>(extra) : 0);
    uint32_t* out = static_cast<uint32_t*>(std::malloc((n + 1) * sizeof(uint32_t)));
    if (!out) {
        BXI_Popup(BX_LOG_ERROR, "Error converting '%s' to utf-32.", text ? text : "");
        return nullptr;
    }
    BXI_DecodeUTF8(text, out);
    return out;
}

// Checks no sequence for validity, so bad bytes do not stop it: a byte that cannot start a
// sequence is written as its own value. Each entry uses up at least one byte, which is why
// strlen(text) + 1 entries are enough.
size_t BXI_DecodeUTF8(const char* text, uint32_t* out) {
    size_t k = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        const unsigned char lead = *p++;
        if (lead < 0x80) {
            out[k++] = lead;
            continue;
        }
        // Three-byte sequences whole (most of CJK text): the same value the loop below gives.
        if ((lead & 0xF0) == 0xE0 && p[0] && p[1]) {
            // The XORs strip the marker bits: E2 82 AC gives 2 << 12 | 2 << 6 | 0x2C = 0x20AC, the
            // euro sign. Testing both following bytes first keeps the read from passing the end of
            // the text.
            out[k++] = static_cast<uint32_t>(lead ^ 0xE0) << 12 | (p[0] ^ 0x80u) << 6 | (p[1] ^ 0x80u);
            p += 2;
            continue;
        }
        int follow = 0;
        uint32_t value = lead;
        if (lead >= 0xF0 && lead <= 0xF7) {
            follow = 3;
            value = lead ^ 0xF0;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            value = lead ^ 0xE0;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            follow = 1;
            value = lead ^ 0xC0;
        }
        // F0 9F 98 80 builds up 0, 0x1F, 0x7D8 and 0x1F600. A sequence cut short by the end of the
        // text stops at the terminator and keeps the value reached so far.
        for (; follow > 0 && *p; --follow) value = value << 6 | (*p++ ^ 0x80u);
        out[k++] = value;
    }
    out[k] = 0;
    return k;
}

// ---- upload ----

void BXI_UploadFont(FontRecord* font) {
    if (!font) return;
    if (!BXI_CanDoTextureWork()) {
        if (!BXI_QueueFontUpload(font))
            BXI_Print(BX_LOG_WARNING, "Font '%s' already exists in upload queue, not adding twice.",
                      font->name ? font->name : "");
        return;
    }
    if (!BXI_RegainRenderer()) return;
    if (font->atlas.pixels && font->atlas.width > 0) {
        // Must be an allocated copy, because the release of the font passes this name to free.
        if (!font->atlas.name) font->atlas.name = CopyText("atlas");
        BXI_UploadBitmap(&font->atlas);
    }
    // Glyphs the packing placed (an area in the atlas) draw from the atlas texture.
    for (int i = 0; font->glyphs && i < font->glyph_count; ++i) {
        BitmapHardwareData& h = font->glyphs[i].bitmap.hardware;
        // An empty area means the packing gave the glyph no place, so it keeps its own texture
        // data.
        if (!font->glyphs[i].bitmap.pixels || h.right <= h.left) continue;
        h.texture = font->atlas.hardware.texture;
        h.texture_width = font->atlas.hardware.texture_width;
        h.texture_height = font->atlas.hardware.texture_height;
        // Copied from the atlas, so the glyphs count as loaded only if the atlas itself was
        // uploaded.
        h.loaded = font->atlas.hardware.loaded;
    }
    if (font->atlas.hardware.loaded) font->atlas.state = BITMAP_STATE_READY;
}

void BXI_UnlockFont(FontRecord* font) {
    BXI_LockCoreMutex(CORE_MUTEX_SHARED_BITMAP);
    // The old state is read and cleared in one hold, and the warning waits until the lock is left,
    // so that no popup is shown under it.
    const bool was_busy = font->busy != 0;
    font->busy = 0;
    BXI_UnlockCoreMutex(CORE_MUTEX_SHARED_BITMAP);
    if (!was_busy && BXI_GetEngineState().developer_mode)
        BXI_Popup(BX_LOG_WARNING, "BXI_UnlockFont called on unlocked font ('%s').", font->name ? font->name : "");
}

void BXI_ProcessQueuedFontUpload(FontRecord* font) {
    // A font released while it waited in the queue has no name any more and is skipped.
    if (!font || !font->name) return;
    for (;;) {
        BXI_LockCoreMutex(CORE_MUTEX_SHARED_BITMAP);
        // Testing and setting the flag in one hold lets only one thread claim the font. The lock
        // is left before each 1 ms sleep, since the holder needs it in BXI_UnlockFont to clear the
        // flag.
        if (!font->busy) {
            font->busy = 1;
            BXI_UnlockCoreMutex(CORE_MUTEX_SHARED_BITMAP);
            break;
        }
        BXI_UnlockCoreMutex(CORE_MUTEX_SHARED_BITMAP);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    BXI_UploadFont(font);
    BXI_UnlockFont(font);
}

void BXI_FillFontInterface(BX_GraphicsInterface* t) {
    t->BX_Graphics_GetFont = BX_Graphics_GetFont;
    t->BX_Graphics_LoadFont = BX_Graphics_LoadFont;
    t->BX_Graphics_RefreshFont = BX_Graphics_RefreshFont;
    t->BX_Graphics_ReleaseFont = BX_Graphics_ReleaseFont;
    t->BX_Graphics_SaveFont = BX_Graphics_SaveFont;
    t->BX_Graphics_GetFontGlyph = BX_Graphics_GetFontGlyph;
    t->BX_Graphics_FontHasGlyphs = BX_Graphics_FontHasGlyphs;
}

bool BX_CALL BX_Graphics_SaveFont(FontRecord* font, const char* path) { return BXI_WriteFontFile(font, path); }
