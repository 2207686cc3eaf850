// Text layout and measuring: per-thread text settings, line breaking of 8-bit and UTF-32 text
// with the mark-up's tags, and text sizes.
//
// Rules:
// - Layout works on a private copy of the text in storage the thread reuses (TextLayout). The
//   8-bit copy is cut into lines in place by writing terminators; UTF-32 lines are ranges, so
//   a break before a wide character moves nothing.
// - A measured layout serves the thread's next measuring and drawing of the same text while
//   nothing it depends on changed (see TextLayout); they then skip the line breaking.
// - Every character costs one glyph lookup per pass: an array index for 8-bit fonts, the
//   font's code point index for UTF-8 fonts.
// - An image tag never starts a download: an "http://" source resolves only to a bitmap that
//   is already loaded.
// - A "|scale=x|" tag whose value is not above 0 is ignored.
#include "graphics/fonts/text_layout.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/report.h"
#include "base/threading/thread_context.h"
#include "base/util/strings.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/core/graphics_state.h"

namespace {

ThreadContext Settings() { return BXI_GetTextSettings(); }

bool IsBlank(uint32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string ValueAt(const char* at) { return BXI_CopyTagValue(at); }

const FontGlyph* ByteGlyph(const FontRecord* font, unsigned char c) {
    return font->glyphs && c < font->glyph_count ? &font->glyphs[c] : nullptr;
}

float KernedAdvance(const FontGlyph* glyph, int previous, int glyph_count) {
    const int kern = glyph->kerning && previous < glyph_count ? glyph->kerning[previous] : 0;
    return static_cast<float>(kern + glyph->advance);
}

// Image tags the calling thread's layouts measured: such a layout is not kept.
thread_local unsigned t_image_tags_measured = 0;

// Width of an image tag in font pixels; `tag` is the text after the opening bar.
float ImageTagWidth(const FontRecord* font, const char* tag, float cs) {
    ++t_image_tags_measured;
    float scale = 1.0f;
    BitmapRecord* bitmap = BXI_FindTextImage(tag, &scale);
    if (!bitmap) return 0.0f;
    return static_cast<float>(bitmap->width) * scale / BXI_GetFontScale(font) + cs;
}

std::string Narrow(const uint32_t* p) { return BXI_EncodeUTF8(p); }

// Plain characters (neither blank nor bar) of 8-bit text from p on: their width is added to
// *w and the previous glyph index follows them. Calls nothing, so the sums stay in registers.
inline const char* AddPlainBytes(const FontRecord* font, const char* p, float cs, float* w, int* previous) {
    float sum = *w;
    int last = *previous;
    for (unsigned char c; (c = static_cast<unsigned char>(*p)) != 0 && c != '|' && !IsBlank(c); ++p) {
        if (const FontGlyph* glyph = ByteGlyph(font, c)) {
            sum += KernedAdvance(glyph, last, font->glyph_count) + cs;
            last = c;
        }
    }
    *w = sum;
    *previous = last;
    return p;
}

float MeasureNextWord(const FontRecord* font, const char* p, float cs) {
    float w = 0;
    int previous = 0;
    while (*p && !IsBlank(static_cast<unsigned char>(*p))) {
        p = AddPlainBytes(font, p, cs, &w, &previous);
        if (!*p || IsBlank(static_cast<unsigned char>(*p))) break;
        if (*p == '|' && p[1] != '|') {
            const char* close = std::strchr(p + 1, '|');
            if (!close) break;
            if (p[1] == 'i' || p[1] == 'I') {
                w += ImageTagWidth(font, p + 1, cs);
                previous = 0;
            }
            p = close + 1;
            continue;
        }
        if (*p == '|') ++p;
        const unsigned char c = static_cast<unsigned char>(*p++);
        if (const FontGlyph* glyph = ByteGlyph(font, c)) {
            w += KernedAdvance(glyph, previous, font->glyph_count) + cs;
            previous = c;
        }
    }
    return w;
}

float MeasureNextWordUTF32(FontRecord* font, const uint32_t* p, float cs) {
    float w = 0;
    while (*p && !IsBlank(*p)) {
        if (*p == '|' && p[1] != '|') {
            const uint32_t* close = p + 1;
            while (*close && *close != '|') ++close;
            if (!*close) {
                ++p;  // an unclosed tag: only its bar is skipped
                continue;
            }
            if (p[1] == 'i') w += ImageTagWidth(font, Narrow(p + 1).c_str(), cs);
            p = close + 1;
            continue;
        }
        if (*p == '|') ++p;
        const uint32_t c = *p++;
        if (const FontGlyph* glyph = BXI_LookUpTextGlyph(font, c)) w += glyph->advance + cs;
        if (c > 1536) break;
    }
    return w;
}

// From p on, the characters of UTF-32 text that have glyphs of the font's own and neither
// break a line nor are bars: their advances are added to *w. Out of line on purpose: the wrap
// loop calls functions, so a width it keeps across them lives in memory, and every character
// would pay a store and a load in its chain of additions.
[[gnu::noinline]] const uint32_t* AddOwnGlyphRun(const FontRecord* font, const uint32_t* p,
                                                const uint32_t* line_start, float limit, float cs, float* w) {
    float sum = *w;
    for (uint32_t c; (c = *p) != 0 && c != ' ' && c != '\n' && c != '|'; ++p) {
        const FontGlyph* glyph = BXI_LookUpOwnFontGlyph(font, c);
        if (!glyph) break;
        const bool stays = c == ',' || c == '.' || c == 0x3002 || c == 0xFF0C;
        if (glyph->advance + sum >= limit && !stays && c > 1536 && p != line_start) break;
        sum += glyph->advance + cs;
    }
    *w = sum;
    return p;
}

}  // namespace

// A thread's layout storage: the copy, the line tables and, while a measured layout waits for
// its drawing, what it was made from.
struct TextLayoutStore {
    static constexpr size_t kKeptBytes = 1u << 20;  // larger copies are freed after use
    bool busy = false;
    void* copy = nullptr;
    size_t capacity = 0;
    float widths[1024];
    char* byte_starts[1024];
    const uint32_t* starts[1024];
    const uint32_t* ends[1024];
    int count = 0;
    // The kept layout.
    bool kept = false;
    std::string text;
    const FontRecord* font = nullptr;
    const FontGlyph* glyphs = nullptr;
    int32_t glyph_count = 0;
    uint8_t utf8 = 0;
    uint64_t generation = 0;
    int wrap_width = 0;
    float cs = 0;
    int max_lines = 0;

    ~TextLayoutStore() { std::free(copy); }
    void* Room(size_t bytes) {
        if (capacity >= bytes) return copy;
        void* grown = std::malloc(bytes);
        if (!grown) return nullptr;
        std::free(copy);
        copy = grown;
        capacity = bytes;
        return copy;
    }
};

namespace {

thread_local TextLayoutStore t_layout_store;

float CharacterSpacing() {
    const ThreadContext settings = BXI_GetTextSettings();
    return settings.text_scale_x * settings.text_character_spacing;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TextLayout::~TextLayout() {
    if (!store_) return;
    if (owns_store_) {
        delete store_;
        return;
    }
    store_->busy = false;
    if (!store_->kept && store_->capacity > TextLayoutStore::kKeptBytes) {
        std::free(store_->copy);
        store_->copy = nullptr;
        store_->capacity = 0;
    }
}

TextLayoutStore* TextLayout::Acquire() {
    if (store_) return nullptr;  // one text per layout
    TextLayoutStore& thread_store = t_layout_store;
    if (!thread_store.busy) {
        thread_store.busy = true;
        store_ = &thread_store;
    } else {
        store_ = new TextLayoutStore();
        owns_store_ = true;
    }
    return store_;
}

const TextLines* TextLayout::LayOut(TextLayoutStore* store, FontRecord* font, const char* text, int wrap_width,
                                    int max_lines) {
    store->kept = false;
    const size_t n = std::strlen(text);
    if (font->utf8) {
        uint32_t* codes = static_cast<uint32_t*>(store->Room((n + 1) * sizeof(uint32_t)));
        if (!codes) {
            BXI_Popup(BX_LOG_ERROR, "Error converting '%s' to utf-32.", text);
            return nullptr;
        }
        BXI_DecodeUTF8(text, codes);
        store->count = BXI_WrapTextUTF32(font, wrap_width, codes, store->starts, store->ends, store->widths, max_lines);
    } else {
        char* bytes = static_cast<char*>(store->Room(n + 1));
        if (!bytes) return nullptr;
        std::memcpy(bytes, text, n + 1);
        store->count = BXI_WrapText(font, wrap_width, bytes, store->byte_starts, store->widths, max_lines);
    }
    return LinesOf(store);
}

const TextLines* TextLayout::LinesOf(const TextLayoutStore* store) {
    lines_.count = store->count;
    lines_.widths = store->widths;
    lines_.byte_starts = store->byte_starts;
    lines_.starts = store->starts;
    lines_.ends = store->ends;
    return &lines_;
}

namespace {

// Whether the kept layout is the one this text would get now: the same text, font, glyph
// arrays and settings, and no font's glyphs changed since. The two limits (1023 and 1024) give
// the same lines to a text of fewer than 1023 lines.
bool KeptLayoutFits(const TextLayoutStore* store, const FontRecord* font, const char* text, int wrap_width,
                    int max_lines) {
    return store->kept && store->font == font && store->glyphs == font->glyphs &&
           store->glyph_count == font->glyph_count && store->utf8 == font->utf8 &&
           store->generation == BXI_GetFontGlyphGeneration() && store->wrap_width == wrap_width &&
           SameBits(store->cs, CharacterSpacing()) && (store->max_lines == max_lines || store->count < 1023) &&
           store->text.size() == std::strlen(text) && store->text.compare(text) == 0;
}

}  // namespace

const TextLines* TextLayout::Measure(FontRecord* font, const char* text, int wrap_width, int max_lines) {
    TextLayoutStore* store = Acquire();
    if (!store) return nullptr;
    // A text measured and drawn every frame is broken into lines once.
    if (!owns_store_ && KeptLayoutFits(store, font, text, wrap_width, max_lines)) return LinesOf(store);
    const unsigned image_tags = t_image_tags_measured;
    const TextLines* lines = LayOut(store, font, text, wrap_width, max_lines);
    if (!lines || owns_store_ || t_image_tags_measured != image_tags) return lines;
    // Read after the layout: fallback glyphs it generated are part of it.
    store->generation = BXI_GetFontGlyphGeneration();
    store->text.assign(text);
    store->font = font;
    store->glyphs = font->glyphs;
    store->glyph_count = font->glyph_count;
    store->utf8 = font->utf8;
    store->wrap_width = wrap_width;
    store->cs = CharacterSpacing();
    store->max_lines = max_lines;
    store->kept = true;
    return lines;
}

const TextLines* TextLayout::Draw(FontRecord* font, const char* text, int wrap_width, int max_lines) {
    TextLayoutStore* store = Acquire();
    if (!store) return nullptr;
    // Drawing reads the lines and leaves them as they were: they stay kept for the next
    // measuring or drawing of the same text.
    if (!owns_store_ && KeptLayoutFits(store, font, text, wrap_width, max_lines)) return LinesOf(store);
    return LayOut(store, font, text, wrap_width, max_lines);
}

ThreadContext BXI_GetTextSettings() {
    // Threads the engine did not start keep an all-zero context; the text calls never store a
    // scale below 1e-6, so zero scales mean the defaults.
    ThreadContext settings = BXI_GetThreadContext();
    if (settings.text_scale_x == 0 && settings.text_scale_y == 0) settings.text_scale_x = settings.text_scale_y = 1.0f;
    return settings;
}

float BXI_GetFontScale(const FontRecord* font) {
    const float s = font ? font->scale : 1.0f;
    return std::isfinite(s) && s > 0 ? s : 1.0f;
}

std::string BXI_CopyTagValue(const char* at) {
    std::string value;
    while (at && *at && *at != ' ' && value.size() < 511) value.push_back(*at++);
    return value;
}

std::string BXI_EncodeUTF8(const uint32_t* p, size_t count) {
    std::string out;
    for (size_t i = 0; p && i < count && p[i]; ++i) {
        const uint32_t c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

BitmapRecord* BXI_FindTextImage(const char* tag, float* scale) {
    const char* end = std::strchr(tag, '|');
    const char* src = std::strstr(tag, "src='");
    if (!src || (end && src > end)) return nullptr;
    src += 5;
    const char* quote = std::strchr(src, '\'');
    if (!quote) return nullptr;
    const std::string name(src, static_cast<size_t>(quote - src) > 511 ? 511 : static_cast<size_t>(quote - src));
    if (scale) {
        const char* at = std::strstr(tag, "scale=");
        *scale = at ? BXI_ParseFloat(ValueAt(at + 6).c_str(), 1.0f) : 1.0f;
        if (!std::isfinite(*scale)) *scale = 1.0f;
    }
    // A drawn text never makes the engine fetch anything.
    if (name.compare(0, 7, "http://") == 0 || name.compare(0, 8, "https://") == 0)
        return BX_Graphics_GetBitmapWithCacheMode(name.c_str(), CACHE_FIND_ONLY);
    return BX_Graphics_GetBitmap(name.c_str());
}

int BXI_WrapText(FontRecord* font, int wrap_width, char* text, char** starts, float* widths, int max_lines) {
    const ThreadContext settings = Settings();
    const float cs = settings.text_scale_x * settings.text_character_spacing;
    const FontGlyph* space = ByteGlyph(font, ' ');
    const float space_advance = space ? space->advance : 0.0f;
    float limit = static_cast<float>(wrap_width);
    int lines = 0;
    starts[0] = text;
    float w = 0;
    int previous = 0;
    char* p = text;
    while (*p) {
        p = const_cast<char*>(AddPlainBytes(font, p, cs, &w, &previous));
        if (!*p) break;
        unsigned char c = static_cast<unsigned char>(*p);
        if (IsBlank(c)) {
            if (c == '\n' || MeasureNextWord(font, p + 1, cs) + w + space_advance >= limit) {
                *p = 0;
                widths[lines] = w != 0 ? w - cs : 0;
                if (++lines == max_lines) return lines;
                starts[lines] = ++p;
                w = 0;
                previous = 0;
                continue;
            }
        } else if (c == '|') {
            if (p[1] == '|') {
                ++p;
            } else {
                char* close = std::strchr(p + 1, '|');
                if (!close) {
                    *p = 0;
                    break;
                }
                if (p[1] == 'i' || p[1] == 'I') {
                    w += ImageTagWidth(font, p + 1, cs);
                    previous = 0;
                } else if (std::strncmp(p + 1, "scale", 5) == 0) {
                    const char* at = std::strstr(p + 1, "scale=");
                    char value[16] = {};
                    for (int i = 0; at && i < 15 && at + 6 + i < close; ++i) value[i] = at[6 + i];
                    const float divisor = BXI_ParseFloat(value, 0.0f);
                    if (divisor > 0) limit = static_cast<float>(BXI_TruncateToIntSafe(limit / divisor));
                }
                p = close + 1;
                continue;
            }
        }
        c = static_cast<unsigned char>(*p++);
        if (const FontGlyph* glyph = ByteGlyph(font, c)) {
            w += KernedAdvance(glyph, previous, font->glyph_count) + cs;
            previous = c;
        }
    }
    widths[lines] = w != 0 ? w - cs : 0;
    return lines + 1;
}

int BXI_WrapTextUTF32(FontRecord* font, int wrap_width, const uint32_t* text, const uint32_t** starts,
                      const uint32_t** ends, float* widths, int max_lines) {
    const ThreadContext settings = Settings();
    const float cs = settings.text_scale_x * settings.text_character_spacing;
    const FontGlyph* space = BXI_LookUpTextGlyph(font, ' ');
    const float space_advance = space ? space->advance : 4.0f;
    const float limit = static_cast<float>(wrap_width);
    int lines = 0;
    starts[0] = text;
    float w = 0;  // kept out of any closure, so that it stays in a register
    const uint32_t* p = text;
    // Ends line `line` at `end` with the next one starting at `next`; the number of lines.
    const auto end_line = [starts, ends, widths, max_lines, cs](int line, float width, const uint32_t* end,
                                                                 const uint32_t* next) {
        ends[line] = end;
        widths[line] = width != 0 ? width - cs : 0;
        if (++line < max_lines) starts[line] = next;
        return line;
    };
    while (*p) {
        p = AddOwnGlyphRun(font, p, starts[lines], limit, cs, &w);
        if (!*p) break;
        uint32_t c = *p;
        if (c == ' ' || c == '\n') {
            if (c == '\n' || MeasureNextWordUTF32(font, p + 1, cs) + w + space_advance >= limit) {
                if ((lines = end_line(lines, w, p, p + 1)) == max_lines) return lines;
                w = 0;
                ++p;
            } else {
                w += space_advance + cs;
                ++p;
            }
            continue;
        }
        if (c == '|') {
            if (p[1] == '|') {
                ++p;
            } else {
                const uint32_t* close = p + 1;
                while (*close && *close != '|') ++close;
                if (!*close) {
                    ++p;
                    continue;
                }
                if (p[1] == 'i') w += ImageTagWidth(font, Narrow(p + 1).c_str(), cs);
                p = close + 1;
                continue;
            }
        }
        c = *p;
        const FontGlyph* glyph = BXI_LookUpTextGlyph(font, c);
        if (!glyph) {
            ++p;
            continue;
        }
        const bool stays = c == ',' || c == '.' || c == 0x3002 || c == 0xFF0C;
        // A wide character that reaches the width starts the next line (added there untested).
        if (glyph->advance + w >= limit && !stays && c > 1536 && p != starts[lines]) {
            if ((lines = end_line(lines, w, p, p)) == max_lines) return lines;
            w = 0;
        }
        w += glyph->advance + cs;
        ++p;
    }
    ends[lines] = p;
    widths[lines] = w != 0 ? w - cs : 0;
    return lines + 1;
}

void BXI_GetTextSize(FontRecord* font, const char* text, float* width, float* height) {
    float w = 0, h = 0;
    if (font && text && *text && font->height >= 1) {
        const ThreadContext settings = Settings();
        const float hs = BXI_GetFontScale(font) * settings.text_scale_x;
        const int wrap = BXI_TruncateToIntSafe(settings.text_wrap_width / hs);
        TextLayout layout;
        const TextLines* laid_out = layout.Measure(font, text, wrap, font->utf8 ? 1023 : 1024);
        const int lines = laid_out ? laid_out->count : 0;
        const float* widths = laid_out ? laid_out->widths : nullptr;
        float widest = 0;
        for (int i = 0; i < lines; ++i)
            if (widths[i] > widest) widest = widths[i];
        if (lines > 0) {
            const float sy = settings.text_scale_y;
            const float first = static_cast<float>(font->height > font->line_height ? font->height : font->line_height);
            w = widest * hs;
            h = (first + (lines - 1) * font->line_height) * sy + (lines - 1) * sy * settings.text_line_spacing;
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}

namespace {

// Formats the call's text; the result is released with ReleaseFormatted.
char* Format(char* buffer, const char* format, va_list args) { return BXI_FormatTextV(buffer, format, args); }
void ReleaseFormatted(char* buffer, char* text) {
    if (text != buffer) delete[] text;
}

}  // namespace

void BX_CALL BX_Graphics_GetTextSize(FontRecord* font, float* width, float* height, const char* format, ...) {
    if (!font || !format || font->height < 1) {
        if (width) *width = 0;
        if (height) *height = 0;
        return;
    }
    char buffer[BX_FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    char* text = Format(buffer, format, args);
    va_end(args);
    BXI_GetTextSize(font, text, width, height);
    ReleaseFormatted(buffer, text);
}

float BX_CALL BX_Graphics_GetTextWidth(FontRecord* font, const char* format, ...) {
    if (!font || !format || font->height < 1) return 0;
    char buffer[BX_FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    char* text = Format(buffer, format, args);
    va_end(args);
    float width = 0;
    BXI_GetTextSize(font, text, &width, nullptr);
    ReleaseFormatted(buffer, text);
    return width;
}

float BX_CALL BX_Graphics_GetTextHeight(FontRecord* font, const char* format, ...) {
    if (!font || !format || font->height < 1) return 0;
    char buffer[BX_FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    char* text = Format(buffer, format, args);
    va_end(args);
    float height = 0;
    BXI_GetTextSize(font, text, nullptr, &height);
    ReleaseFormatted(buffer, text);
    return height;
}

int BX_CALL BX_Graphics_GetTextAlignment(void) { return static_cast<int>(BXI_GetThreadContext().text_alignment); }
void BX_CALL BX_Graphics_SetTextAlignment(int flags) { BXI_GetThreadContext().text_alignment = static_cast<uint32_t>(flags); }
void BX_CALL BX_Graphics_SetTextCharacterSpacing(float spacing) { BXI_GetThreadContext().text_character_spacing = spacing; }
void BX_CALL BX_Graphics_SetTextLineSpacing(float spacing) { BXI_GetThreadContext().text_line_spacing = spacing; }
void BX_CALL BX_Graphics_SetTextWrapWidth(float width) {
    BXI_GetThreadContext().text_wrap_width = width < 0.1f ? 64000.0f : width;
}
void BX_CALL BX_Graphics_SetTextTransform(float scale_x, float scale_y, float angle) {
    ThreadContext& settings = BXI_GetThreadContext();
    settings.text_scale_x = scale_x < 1e-6f ? 1e-6f : scale_x;
    settings.text_scale_y = scale_y < 1e-6f ? 1e-6f : scale_y;
    settings.text_angle = angle;
}

void BXI_FillTextInterface(BX_GraphicsInterface* t) {
    t->BX_Graphics_GetTextAlignment = BX_Graphics_GetTextAlignment;
    t->BX_Graphics_GetTextHeight = BX_Graphics_GetTextHeight;
    t->BX_Graphics_GetTextSize = BX_Graphics_GetTextSize;
    t->BX_Graphics_GetTextWidth = BX_Graphics_GetTextWidth;
    t->BX_Graphics_SetTextAlignment = BX_Graphics_SetTextAlignment;
    t->BX_Graphics_SetTextCharacterSpacing = BX_Graphics_SetTextCharacterSpacing;
    t->BX_Graphics_SetTextWrapWidth = BX_Graphics_SetTextWrapWidth;
    t->BX_Graphics_SetTextTransform = BX_Graphics_SetTextTransform;
    t->BX_Graphics_SetTextLineSpacing = BX_Graphics_SetTextLineSpacing;
}
