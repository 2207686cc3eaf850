// Text drawing: glyph quads through the batch renderer with the thread's text settings, the
// mark-up's colour, shader and image tags, and distance-field smoothing.
//
// Rules:
// - Main thread only (the batch renderer and the drawing colour belong to it).
// - Layout happens in font pixels around the origin; a text with an angle or a scale other
//   than 1 maps every point through one rotation and scale about the origin.
// - The shader bound before a text is bound again after it; colour tags stay in force.
// - A glyph whose texture is not on the GPU (an atlas still queued) is skipped, like a
//   bitmap that is still loading.
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/report.h"
#include "base/util/strings.h"
#include "core/engine_state.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/core/graphics_state.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/core/shader_record.h"
#include "graphics/text/text_draw.h"
#include "graphics/fonts/text_layout.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

// One text's mapping from font pixels to the screen and the state its tags need.
struct TextPen {
    FontRecord* font;
    float ox, oy;              // the origin
    bool transformed;
    float c, n, hs, vs;        // rotation and scale of a transformed text
    float cs;                  // character spacing in font pixels
    float angle;               // the thread's angle
    ShaderRecord* start_shader;  // bound when the drawing began
    ShaderRecord* text_shader;
    float middle;
    bool middle_known;
    const float* colour;         // the drawing colour, which colour tags change
};

void MapPoint(const TextPen& t, float x, float y, float* out_x, float* out_y) {
    const float dx = x - t.ox, dy = y - t.oy;
    *out_x = t.ox + t.c * t.hs * dx - t.n * t.vs * dy;
    *out_y = t.oy + t.n * t.hs * dx + t.c * t.vs * dy;
}

void AddQuad(BitmapRecord* bitmap, const float xs[4], const float ys[4]) {
    BX_BatchVertex* quad = BXI_GetGraphicsState().quad_template;
    const BitmapHardwareData& h = bitmap->hardware;
    const float us[4] = {h.left, h.right, h.left, h.right};
    const float vs[4] = {h.top, h.top, h.bottom, h.bottom};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = xs[i];
        quad[i].y = ys[i];
        quad[i].u = us[i];
        quad[i].v = vs[i];
    }
    BXI_BatchAppendQuad(bitmap, quad);
}

// The glyph's corners mapped through the text's transform; drawn whatever the alpha.
void AddTransformedGlyphQuad(const TextPen& t, BitmapRecord* bitmap, float x, float y, float w, float h) {
    float xs[4] = {x, x + w, x, x + w};
    float ys[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) MapPoint(t, xs[i], ys[i], &xs[i], &ys[i]);
    AddQuad(bitmap, xs, ys);
}

// A glyph quad with its top-left corner at (x, y); nothing at alpha 0 unless transformed.
inline void DrawGlyph(const TextPen& t, FontGlyph* glyph, float x, float y) {
    BitmapRecord* bitmap = &glyph->bitmap;
    if (!bitmap->hardware.loaded) return;
    const float w = static_cast<float>(bitmap->width), h = static_cast<float>(bitmap->height);
    if (!t.transformed) {
        const BatchBitmapRect rect = {bitmap, x, y, x + w, y + h};
        if (t.colour[3] > 0.0f) BXI_BatchAppendBitmapRects(&rect, 1);
    } else {
        AddTransformedGlyphQuad(t, bitmap, x, y, w, h);
    }
}

int HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Six hexadecimal digits (red, green, blue) or eight (alpha last), with an optional leading
// "#"; a character beyond the text counts as 0. has_alpha is false when the seventh digit
// position holds the closing bar.
void ParseColour(const char* text, float rgba[4], bool* has_alpha) {
    if (*text == '#') ++text;
    const size_t length = std::strlen(text);
    auto at = [&](size_t i) { return i < length ? static_cast<unsigned char>(text[i]) : 0; };
    for (int k = 0; k < 4; ++k) rgba[k] = static_cast<float>(BXI_ParseHexByte(at(2 * k), at(2 * k + 1))) / 255.0f;
    *has_alpha = at(6) != '|';
}

void SetDrawingColour(const float rgba[4], bool with_alpha) {
    if (BXI_GetVertexColorOrderInUse() == 0) {
        BX_Graphics_SetColorRGBA(&rgba[0], &rgba[1], &rgba[2]);
    } else {
        BX_Graphics_SetColor(&rgba[0], &rgba[1], &rgba[2]);
    }
    if (with_alpha) BX_Graphics_SetAlpha(&rgba[3]);
}

// The quoted name after `key` when it starts before the tag's closing bar.
bool QuotedValue(const char* tag, const char* key, std::string* out) {
    const char* end = std::strchr(tag, '|');
    const char* at = std::strstr(tag, key);
    if (!at || (end && at > end)) return false;
    at += std::strlen(key);
    const char* quote = std::strchr(at, '\'');
    if (!quote) return false;
    const size_t n = static_cast<size_t>(quote - at);
    out->assign(at, n > 511 ? 511 : n);
    return true;
}

// The shader a tag names, or null for "NULL", a name that loads no program, or none.
ShaderRecord* TagShader(const char* tag) {
    std::string name;
    if (!QuotedValue(tag, "shader='", &name) || name == "NULL") return nullptr;
    ShaderRecord* shader = BX_Graphics_GetShader(name.c_str());
    return shader && shader->renderer_handle ? shader : nullptr;
}

void BindTextShader(const TextPen& t, ShaderRecord* shader) {
    if (shader && BX_Graphics_ShaderHasTag(shader, "DISTANCE_FIELD")) BXI_SetDistanceFieldSmoothing(t.font, shader);
    BXI_SetBatchShader(shader ? shader : t.text_shader);
}

void DrawImageTag(TextPen& t, const char* tag, float* pen, float line_top) {
    TextTag parsed;
    BitmapRecord* bitmap = BXI_ParseTextTag(tag, &parsed);
    if (!bitmap) return;
    const float f = parsed.scale / BXI_GetFontScale(t.font);
    ShaderRecord* before = BXI_GetBatchRendererState().pending_shader;
    BXI_SetBatchShader(parsed.shader ? parsed.shader : t.start_shader);
    float saved[4];
    BX_Graphics_GetColor(saved);
    if (parsed.has_colour) SetDrawingColour(parsed.colour, parsed.colour_has_alpha);
    if (!t.middle_known) {
        t.middle = BXI_GetFontMiddle(t.font);
        t.middle_known = true;
    }
    const float width = static_cast<float>(bitmap->width);
    float cx = *pen + width * f / 2.0f;
    float cy = line_top + static_cast<float>(BXI_TruncateToIntSafe(t.middle + static_cast<float>(parsed.offset)));
    float angle = parsed.angle_degrees * kPi / 180.0f;
    float scale = f;
    if (t.transformed) {
        MapPoint(t, cx, cy, &cx, &cy);
        angle += t.angle;
        scale = f * (t.hs < t.vs ? t.hs : t.vs);
    }
    BX_Graphics_DrawBitmapRotated(bitmap, &cx, &cy, &angle, &scale);
    *pen += width * f + t.cs;
    if (BXI_GetVertexColorOrderInUse() == 0) {
        BX_Graphics_SetColorWithAlphaRGBA(saved);
    } else {
        BX_Graphics_SetColorWithAlpha(saved);
    }
    BXI_SetBatchShader(before);
}

// A tag while drawing; `tag` is the text after the opening bar (to the end of the text).
void DrawTag(TextPen& t, const char* tag, bool utf8, float* pen, int* previous, float line_top) {
    if (std::strncmp(tag, "shader", 6) == 0) {
        BindTextShader(t, TagShader(tag));
    } else if (std::strncmp(tag, "img", 3) == 0) {
        DrawImageTag(t, tag, pen, line_top);
        *previous = 0;
    } else if (std::strncmp(tag, "scale", 5) == 0) {
        if (utf8 && BXI_GetEngineState().developer_mode)
            BXI_Popup(BX_LOG_WARNING, "|scale=x| tag is deprecated. Remove all references to it.");
    } else if (tag[0] == 'i' || (!utf8 && tag[0] == 'I')) {
        // not an image tag: nothing
    } else {
        float rgba[4];
        bool has_alpha = false;
        ParseColour(tag, rgba, &has_alpha);
        SetDrawingColour(rgba, has_alpha);
    }
}

// Glyph quads waiting to be appended: the loops that place glyphs call nothing, so that the
// pen stays in a register. A run is appended before anything else draws or changes state.
using PendingGlyph = BatchBitmapRect;
constexpr int kGlyphRun = 64;

// The glyph's quad with its top-left corner at (x, y).
inline BatchBitmapRect GlyphRect(FontGlyph* glyph, float x, float y) {
    return {&glyph->bitmap, x, y, x + static_cast<float>(glyph->bitmap.width), y + static_cast<float>(glyph->bitmap.height)};
}

// Whether DrawGlyph would draw the glyph, given that the text is visible (transformed, or
// drawn with an alpha above 0).
inline bool IsGlyphPlaced(const FontGlyph* glyph) {
    return glyph->bitmap.width > 0 && glyph->bitmap.hardware.loaded;
}

// Runs of glyphs: from p on, each glyph is placed at the pen (drawn ones into `run`, at most
// kGlyphRun) and the pen moves on; the run stops before a tag (a bar not followed by a bar)
// and at the end of the line; UTF-8 runs also before a code point that only the fallback font
// has. They return where they stopped. Out of line on purpose: the drawing loops call
// functions, so a pen they keep across calls lives in memory, and every glyph would pay a
// store and a load in the chain of additions.
[[gnu::noinline]] char* PlaceByteGlyphs(const TextPen& t, FontGlyph* glyphs, int count, char* p, float top,
                                        float* pen_at, int* previous_at, PendingGlyph* run, int* drawn) {
    float pen = *pen_at;
    int previous = *previous_at;
    int n = 0;
    // Nothing in a run changes the colour: the alpha test is made once.
    const bool visible = t.transformed || t.colour[3] > 0.0f;
    const float cs = t.cs;
    while (n < kGlyphRun) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0 || (c == '|' && p[1] != '|')) break;
        p += c == '|' ? 2 : 1;  // "||" is one bar glyph
        if (!glyphs || c >= count) continue;
        FontGlyph* glyph = &glyphs[c];
        // Adding a kerning of 0 would change nothing: the pen is never -0 when read.
        if (glyph->kerning && previous < count && glyph->kerning[previous] != 0) pen += glyph->kerning[previous];
        if (visible && IsGlyphPlaced(glyph)) run[n++] = GlyphRect(glyph, pen + glyph->x_offset, top + glyph->y_offset);
        pen += glyph->advance + cs;
        previous = c;
    }
    *pen_at = pen;
    *previous_at = previous;
    *drawn = n;
    return p;
}

[[gnu::noinline]] const uint32_t* PlaceOwnGlyphs(const TextPen& t, const uint32_t* p, const uint32_t* end, float top,
                                                 float* pen_at, PendingGlyph* run, int* drawn) {
    const FontGlyphLookup own_glyph(t.font);
    float pen = *pen_at;
    int n = 0;
    const bool visible = t.transformed || t.colour[3] > 0.0f;
    const float cs = t.cs;
    while (n < kGlyphRun && p < end) {
        const uint32_t c = *p;
        FontGlyph* glyph;
        if (c == '|') {
            if (p + 1 == end || p[1] != '|' || !(glyph = own_glyph('|'))) break;
            p += 2;
        } else {
            if (!(glyph = own_glyph(c))) break;
            ++p;
        }
        if (visible && IsGlyphPlaced(glyph)) run[n++] = GlyphRect(glyph, pen + glyph->x_offset, top + glyph->y_offset);
        pen += glyph->advance + cs;
    }
    *pen_at = pen;
    *drawn = n;
    return p;
}

void AppendGlyphs(const TextPen& t, const PendingGlyph* run, int count) {
    if (!t.transformed) {
        BXI_BatchAppendBitmapRects(run, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        BitmapRecord* bitmap = run[i].bitmap;
        const float w = static_cast<float>(bitmap->width), h = static_cast<float>(bitmap->height);
        AddTransformedGlyphQuad(t, bitmap, run[i].x0, run[i].y0, w, h);
    }
}

// Steps shared by both layouts: the transform, the first line's top and each line's start.
void BeginLayout(TextPen& t, FontRecord* font, float x, float y, const ThreadContext& settings) {
    const float s = BXI_GetFontScale(font);
    t.font = font;
    t.hs = s * settings.text_scale_x;
    t.vs = s * settings.text_scale_y;
    t.cs = settings.text_character_spacing * settings.text_scale_x;
    t.angle = settings.text_angle;
    t.transformed = settings.text_angle != 0 || std::fabs(t.hs - 1.0f) > 0.0001f || std::fabs(t.vs - 1.0f) > 0.0001f;
    t.c = std::cos(settings.text_angle);
    t.n = std::sin(settings.text_angle);
    t.ox = x;
    t.oy = y;
    t.middle_known = false;
    t.colour = BXI_GetGraphicsState().color;
}

float FirstLineTop(const TextPen& t, const ThreadContext& settings, int lines, float lh, float ls) {
    const float block = static_cast<float>(lines) * lh + static_cast<float>(lines - 1) * ls;
    if (settings.text_alignment & BX_TEXT_ALIGN_BOTTOM) return t.oy - block;
    if (settings.text_alignment & BX_TEXT_ALIGN_VERTICAL_CENTER) return t.oy - block / 2.0f;
    return t.oy;
}

float LineStart(const TextPen& t, const ThreadContext& settings, float width) {
    if (settings.text_alignment & BX_TEXT_ALIGN_RIGHT) return t.ox - width;
    if (settings.text_alignment & BX_TEXT_ALIGN_HORIZONTAL_CENTER) return t.ox - width / 2.0f;
    return t.ox;
}

float Widest(const float* widths, int lines) {
    float widest = 0;
    for (int i = 0; i < lines; ++i)
        if (widths[i] > widest) widest = widths[i];
    return widest;
}

}  // namespace

void BXI_AddGlyphQuad(BitmapRecord* bitmap, float x, float y, float w, float h) {
    if (BX_Graphics_GetAlpha() <= 0.0f) return;
    const BatchBitmapRect rect = {bitmap, x, y, x + w, y + h};
    BXI_BatchAppendBitmapRects(&rect, 1);
}

int BXI_ParseHexByte(int high, int low) { return HexDigit(high) * 16 + HexDigit(low); }

BitmapRecord* BXI_ParseTextTag(const char* tag, TextTag* out) {
    *out = TextTag{};
    BitmapRecord* bitmap = BXI_FindTextImage(tag, &out->scale);
    if (!bitmap) return nullptr;
    if (const char* at = std::strstr(tag, "angle=")) {
        const float angle = BXI_ParseFloat(BXI_CopyTagValue(at + 6).c_str(), 0.0f);
        out->angle_degrees = std::isfinite(angle) ? angle : 0.0f;
    }
    if (const char* at = std::strstr(tag, "offset=")) {
        const long offset = std::strtol(BXI_CopyTagValue(at + 7).c_str(), nullptr, 10);
        out->offset = offset > 100000 ? 100000 : offset < -100000 ? -100000 : static_cast<int>(offset);
    }
    // The colour counts only when a blank follows its value somewhere in the text.
    if (const char* at = std::strstr(tag, "color=")) {
        if (std::strchr(at, ' ')) {
            ParseColour(BXI_CopyTagValue(at + 6).c_str(), out->colour, &out->colour_has_alpha);
            out->has_colour = true;
        }
    }
    out->shader = TagShader(tag);
    return bitmap;
}

float BXI_GetFontMiddle(const FontRecord* font) {
    const FontGlyph* reference = nullptr;
    if (font->glyphs && font->glyph_count > 0) {
        if (!font->utf8) {
            if (font->glyph_count > 97) reference = &font->glyphs[97];
        } else {
            reference = BXI_FindOwnFontGlyph(font, 97);
        }
        if (!reference) reference = &font->glyphs[font->glyph_count / 2];
    }
    float middle = reference ? (static_cast<float>(reference->bitmap.height) + reference->y_offset) / 2.0f : 0.0f;
    if (!(font->flags & FONT_FLAG_DISTANCE_FIELD)) middle += 3.0f / BXI_GetFontScale(font);
    return middle;
}

bool BXI_ProjectToScreen(const float point[3], float out[2]) {
    float projection[16];
    BX_Graphics_PeekProjectionTransform(projection);
    BXI_UpdateWorldViewCache();
    const float* world_view = BXI_GetGraphicsState().world_view;
    float view[4];
    for (int r = 0; r < 4; ++r)
        view[r] = world_view[r * 4] * point[0] + world_view[r * 4 + 1] * point[1] + world_view[r * 4 + 2] * point[2] +
                  world_view[r * 4 + 3];
    float clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r * 4] * view[0] + projection[r * 4 + 1] * view[1] + projection[r * 4 + 2] * view[2] +
                  projection[r * 4 + 3] * view[3];
    if (clip[3] == 0 || !std::isfinite(clip[3])) return false;
    int width = 0, height = 0;
    BX_Graphics_GetRenderTargetSize(&width, &height);
    out[0] = (clip[0] / clip[3] + 1.0f) / 2.0f * static_cast<float>(width);
    out[1] = (0.5f - clip[1] / clip[3] / 2.0f) * static_cast<float>(height);
    return true;
}

void BXI_SetDistanceFieldSmoothing(const FontRecord* font, ShaderRecord* shader) {
    if (!font || !shader) return;
    const float z = BX_Graphics_GetDepth();
    const float a[3] = {0.0f, 0.0f, z}, b[3] = {0.0f, 1.0f, z};
    float pa[2], pb[2];
    if (!BXI_ProjectToScreen(a, pa) || !BXI_ProjectToScreen(b, pb)) return;
    const float d = std::sqrt((pb[0] - pa[0]) * (pb[0] - pa[0]) + (pb[1] - pa[1]) * (pb[1] - pa[1]));
    const ThreadContext settings = BXI_GetTextSettings();
    const float sx = settings.text_scale_x, sy = settings.text_scale_y;
    const float denominator = d * (sx > sy ? sx : sy) * BXI_GetFontScale(font) * font->distance_field_spread;
    const float value = font->distance_field_smoothing / denominator;
    // A degenerate projection or a font without spread has no smoothing to give.
    if (!std::isfinite(value)) return;
    const ShaderConstantSet& pixel = shader->constants[SHADER_CONSTANTS_PIXEL];
    const uint8_t* current = static_cast<const uint8_t*>(BX_Graphics_GetShaderPixelConstant(shader, 0));
    if (!current || pixel.count < 1 || pixel.entries[0].size < static_cast<int16_t>(sizeof(float))) return;
    float held;
    std::memcpy(&held, current, sizeof held);
    if (held == value) return;
    // The constant is written whole: its first float changes, the rest stays.
    uint8_t block[256];
    const size_t size = static_cast<size_t>(pixel.entries[0].size);
    if (size > sizeof block) return;
    std::memcpy(block, current, size);
    std::memcpy(block, &value, sizeof value);
    BX_Graphics_SetShaderPixelConstant(shader, 0, 0, block);
}

ShaderRecord* BXI_GetFontTextShader(const FontRecord* font) {
    const BatchRendererState& batch = BXI_GetBatchRendererState();
    if ((font->flags & FONT_FLAG_DISTANCE_FIELD) && batch.text_shader == batch.default_shader &&
        batch.distance_field_shader)
        return batch.distance_field_shader;
    return batch.text_shader;
}

float BXI_DrawTextLatin1(FontRecord* font, const char* text, float x, float y, ShaderRecord* start_shader) {
    if (font->height < 1) return 0;
    const ThreadContext settings = BXI_GetTextSettings();
    if (!(font->flags & FONT_FLAG_DISTANCE_FIELD)) y -= 2.0f * settings.text_scale_y;
    TextPen t;
    BeginLayout(t, font, x, y, settings);
    t.start_shader = start_shader;
    t.text_shader = BXI_GetFontTextShader(font);
    TextLayout layout;
    const TextLines* laid_out = layout.Draw(font, text, BXI_TruncateToIntSafe(settings.text_wrap_width / t.hs), 1023);
    if (!laid_out) return 0;
    const TextLines& lines = *laid_out;
    char* const* starts = lines.byte_starts;
    const float s = BXI_GetFontScale(font);
    const float lh = static_cast<float>(font->line_height) / s;
    float ls = settings.text_line_spacing * settings.text_scale_y;
    if (t.transformed) ls /= t.vs;
    float top = FirstLineTop(t, settings, lines.count, lh, ls);
    PendingGlyph run[kGlyphRun];
    for (int line = 0; line < lines.count; ++line) {
        float pen = LineStart(t, settings, lines.widths[line]);
        int previous = 0;
        FontGlyph* glyphs = font->glyphs;  // only a tag could change the font's glyphs
        int count = font->glyph_count;
        char* p = starts[line];
        for (;;) {
            int n = 0;
            p = PlaceByteGlyphs(t, glyphs, count, p, top, &pen, &previous, run, &n);
            AppendGlyphs(t, run, n);
            if (*p == 0) break;
            if (*p != '|' || p[1] == '|') continue;  // the run was full
            char* close = std::strchr(p + 1, '|');
            if (!close) break;  // an unclosed tag ends the line
            float tag_pen = pen;
            int tag_previous = previous;
            DrawTag(t, p + 1, false, &tag_pen, &tag_previous, top);
            pen = tag_pen;
            previous = tag_previous;
            glyphs = font->glyphs;
            count = font->glyph_count;
            p = close + 1;
        }
        top += lh + ls;
    }
    return s * settings.text_scale_x * Widest(lines.widths, lines.count);
}

float BXI_DrawTextUTF8(FontRecord* font, const char* text, float x, float y, ShaderRecord* start_shader) {
    if (font->height < 1) return 0;
    const ThreadContext settings = BXI_GetTextSettings();
    TextPen t;
    BeginLayout(t, font, x, y, settings);
    t.start_shader = start_shader;
    t.text_shader = BXI_GetFontTextShader(font);
    TextLayout layout;
    const TextLines* laid_out = layout.Draw(font, text, BXI_TruncateToIntSafe(settings.text_wrap_width / t.hs), 1024);
    if (!laid_out) return 0;
    const TextLines& lines = *laid_out;
    const uint32_t* const* starts = lines.starts;
    const uint32_t* const* ends = lines.ends;
    const float s = BXI_GetFontScale(font);
    const float lh = static_cast<float>(font->line_height) / s;
    float ls = settings.text_line_spacing * settings.text_scale_y;
    if (t.transformed) ls /= t.vs;
    float top = FirstLineTop(t, settings, lines.count, lh, ls);
    std::string tag;
    PendingGlyph run[kGlyphRun];
    for (int line = 0; line < lines.count; ++line) {
        float pen = LineStart(t, settings, lines.widths[line]);
        const uint32_t* const end = ends[line];
        const uint32_t* p = starts[line];
        for (;;) {
            int n = 0;
            p = PlaceOwnGlyphs(t, p, end, top, &pen, run, &n);
            AppendGlyphs(t, run, n);
            if (p == end) break;
            if (n == kGlyphRun) continue;
            if (*p == '|') {
                if (p + 1 < end && p[1] == '|') {
                    ++p;
                } else {
                    const uint32_t* close = p + 1;
                    while (close < end && *close != '|') ++close;
                    if (close == end) {
                        ++p;  // an unclosed tag: its bar is skipped, the rest is text
                        continue;
                    }
                    // A tag reads no further than its line. Image attributes are searched to
                    // the line's end; a colour reads at most eight digits past the bar.
                    const size_t rest = static_cast<size_t>(end - (p + 1));
                    const bool image = rest >= 3 && p[1] == 'i' && p[2] == 'm' && p[3] == 'g';
                    const size_t digits = static_cast<size_t>(close - p) + 9;
                    tag = BXI_EncodeUTF8(p + 1, image || digits > rest ? rest : digits);
                    float tag_pen = pen;
                    int previous = 0;
                    DrawTag(t, tag.c_str(), true, &tag_pen, &previous, top);
                    pen = tag_pen;
                    p = close + 1;
                    continue;
                }
            }
            FontGlyph* glyph = BXI_FindFontGlyph(font, *p++);
            if (!glyph) continue;
            if (glyph->bitmap.width > 0) DrawGlyph(t, glyph, pen + glyph->x_offset, top + glyph->y_offset);
            pen += glyph->advance + t.cs;
        }
        top += lh + ls;
    }
    return s * settings.text_scale_x * Widest(lines.widths, lines.count);
}

float BXI_DrawText(FontRecord* font, const char* text, float x, float y) {
    if (!font || !text || !*text) return 0;
    BatchRendererState& batch = BXI_GetBatchRendererState();
    ShaderRecord* before = batch.pending_shader;
    ShaderRecord* shader = BXI_GetFontTextShader(font);
    if (font->flags & FONT_FLAG_DISTANCE_FIELD) BXI_SetDistanceFieldSmoothing(font, shader);
    BXI_SetBatchShader(shader);
    float width;
    if (font->utf8) {
        width = BXI_DrawTextUTF8(font, text, x, y, before);
    } else {
        width = BXI_DrawTextLatin1(font, text, x, y, before);
    }
    BXI_SetBatchShader(before);
    return width;
}

float BX_CALL BX_Graphics_DrawText(FontRecord* font, float x, float y, const char* format, ...) {
    if (!font || !format || font->height < 1) return 0;
    char buffer[BX_FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    char* text = BXI_FormatTextV(buffer, format, args);
    va_end(args);
    const float width = BXI_DrawText(font, text, x, y);
    if (text != buffer) delete[] text;
    return width;
}

void BX_CALL BX_Graphics_SetTextShader(ShaderRecord* shader) {
    if (shader && !(shader->flags & SHADER_FLAG_UPLOADED)) return;
    BatchRendererState& batch = BXI_GetBatchRendererState();
    batch.text_shader = shader && shader->renderer_handle ? shader : batch.default_shader;
}
