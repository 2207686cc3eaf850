// Fonts cut from a hand-drawn strip of glyph images.
//
// Rules:
// - Glyphs stand side by side in the strip, separated by columns in which no pixel has an
//   alpha above 0. A glyph node may span several such runs of columns (a '"' is two strokes).
// - The strip is chosen per output scale among the "INPUT" and "INPUT@<scale>" settings and
//   resized by the rest of the scale, so glyphs are cut at the size they are shown.
// - A strip font is an 8-bit font of 256 glyphs; only byte values 32 to 255 are cut.
// - Every read stays inside the strip's pixel memory; a strip that holds fewer glyphs than its
//   nodes ask for fails the generation, and the font keeps the glyphs cut so far.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "data/data_manager.h"
#include "graphics/fonts/font_generation.h"
#include "graphics/fonts/font_manager.h"
#include "image/image_loader.h"
#include "image/image_resize.h"

namespace {

constexpr int kStripGlyphs = 256;

using font_metrics::ToInt;
using font_metrics::ToInt16;

const char* NameOr(const FontRecord* font, const char* fallback) {
    return font && font->name && font->name[0] ? font->name : fallback;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Which columns of the strip hold a pixel with alpha above 0.
std::vector<char> InkedColumns(const BitmapRecord* strip, int width, int height) {
    std::vector<char> inked(static_cast<size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = strip->pixels + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x)
            if (row[x * 4 + 3] > 0) inked[static_cast<size_t>(x)] = 1;
    }
    return inked;
}

bool RowInked(const BitmapRecord* strip, int width, int y, int x0, int x1) {
    const uint8_t* row = strip->pixels + static_cast<size_t>(y) * width * 4;
    for (int x = x0; x < x1; ++x)
        if (row[x * 4 + 3] > 0) return true;
    return false;
}

// Copies columns x0..x1-1 and rows y0..y1-1 of the strip into the glyph's own pixels.
bool CopyGlyphPixels(const BitmapRecord* strip, int strip_width, int x0, int x1, int y0, int y1, BitmapRecord* bitmap) {
    const int w = x1 - x0, h = y1 - y0;
    uint8_t* pixels = BXI_AllocatePixelMemory(w, h);
    if (!pixels) return false;
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels + static_cast<size_t>(y) * w * 4,
                    strip->pixels + (static_cast<size_t>(y0 + y) * strip_width + x0) * 4, static_cast<size_t>(w) * 4);
    if (bitmap->reserved1 != kGlyphBorrowedPixels) std::free(bitmap->pixels);
    bitmap->reserved1 = 0;
    bitmap->pixels = pixels;
    bitmap->width = bitmap->pixel_width = w;
    bitmap->height = bitmap->pixel_height = h;
    bitmap->depth = 1;
    bitmap->mip_levels = 1;
    bitmap->format = BX_TEXTURE_FORMAT_RGBA8;
    bitmap->texture_type = BX_TEXTURE_TYPE_2D;
    bitmap->flags |= BITMAP_FLAG_ALPHA;
    return true;
}

struct InputCandidate {
    DMNode* node;
    double scale;
};

// The input drawn for the scale nearest s: an exact match, else a near one, else the largest
// scale below s (the first input when none is).
const InputCandidate* ChooseInput(const std::vector<InputCandidate>& candidates, double s) {
    for (double tolerance : {0.0001, 0.01})
        for (const InputCandidate& c : candidates)
            if (std::fabs(c.scale - s) <= tolerance) return &c;
    const InputCandidate* chosen = nullptr;
    for (const InputCandidate& c : candidates)
        if (!chosen || (c.scale > chosen->scale && s > chosen->scale)) chosen = &c;
    if (chosen)
        BXI_PrintDebug("Selecting bitmap input '%s' for scale %.2fx (closest match).", chosen->node->GetValue("id"), s);
    return chosen;
}

}  // namespace

double BXI_GetFontInputScale(const char* id) {
    if (!id || std::strncmp(id, "INPUT", 5) != 0) return 0;
    const char* rest = id + 5;
    if (*rest == '@') ++rest;
    std::string digits;
    for (const char* p = rest; *p; ++p)
        if (*p != 'x' && *p != 'X') digits.push_back(*p);
    if (digits.empty()) return 1.0;
    const double scale = BXI_ParseFontScale(digits.c_str());
    // Not a scale at all: the node is no input for any scale.
    return std::isfinite(scale) && scale > 0 ? scale : 0;
}

bool BXI_CutGlyphsFromBitmap(FontRecord* font, BitmapRecord* input, DMArray* glyphs, int spacing) {
    if (!font || !input || !input->pixels) return false;
    const int width = BXI_PixelWidthOf(input), height = BXI_PixelHeightOf(input);
    if (width <= 0 || height <= 0) return false;
    BXI_BleedTransparentPixels(input);

    int top = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        if (!RowInked(input, width, y, 0, width)) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) {
        BXI_Popup(BX_LOG_WARNING, "No pixels found in font '%s' input bitmap.", NameOr(font, ""));
        return false;
    }
    const std::vector<char> inked = InkedColumns(input, width, height);
    const int count = glyphs ? glyphs->nodes.Count() : 0;
    int cursor = 0;
    for (int i = 0; i < count; ++i) {
        DMNode* node = glyphs->nodes[i];
        const char* id = node ? node->GetValue("id") : nullptr;
        if (!id) {
            BXI_Popup(BX_LOG_WARNING, "No id defined for glyph #%d in font '%s'", i, NameOr(font, ""));
            continue;
        }
        const int code = std::atoi(id);
        if (code < 32 || code > 255 || code >= font->glyph_count) {
            BXI_Popup(BX_LOG_WARNING, "Font '%s' Glyph #%d index %d is out of bounds", NameOr(font, ""), i, code);
            continue;
        }
        const char* spacing_text = node->GetValue("spacing");
        const double node_spacing = spacing_text ? std::atof(spacing_text) : 0.0;
        int extra = ToInt(node_spacing + 0.5);
        if (node_spacing >= 1 && extra < 1) extra = 1;
        const char* span_text = node->GetValue("span");
        int span = span_text ? std::atoi(span_text) : 1;
        FontGlyph& glyph = font->glyphs[code];
        if (span == 0) {
            glyph.code_point = static_cast<uint32_t>(code);
            glyph.x_offset = 0;
            glyph.advance = ToInt16(spacing + extra);
            continue;
        }
        if (span < 0) span = 1;
        int x0 = cursor;
        while (x0 < width && !inked[static_cast<size_t>(x0)]) ++x0;
        if (x0 >= width) {
            // Also past the last glyph with only empty columns left: nothing more to cut.
            BXI_Popup(BX_LOG_WARNING, "Input bitmap for '%s' contains %d glyphs LESS than the XML definition file!",
                      NameOr(font, "unknown"), count - i);
            return false;
        }
        int x1 = x0;
        for (int runs = 0, x = x0; runs < span; ++runs) {
            while (x < width && !inked[static_cast<size_t>(x)]) ++x;
            if (x >= width) break;
            while (x < width && inked[static_cast<size_t>(x)]) ++x;
            x1 = x;
        }
        cursor = x1;
        int y0 = bottom + 1, y1 = top;
        for (int y = top; y <= bottom; ++y) {
            if (!RowInked(input, width, y, x0, x1)) continue;
            if (y0 > bottom) y0 = y;
            y1 = y + 1;
        }
        if (y1 <= y0) {
            BXI_Popup(BX_LOG_WARNING,
                      "Sanity check failed for glyph (%d/%d): glyph_end_y <= glyph_start_y (%d <= %d). X0=%d X1=%d. "
                      "Hint: check the (\") character on different inputs.",
                      i + 1, count, y1, y0, x0, x1);
            return false;
        }
        if (!CopyGlyphPixels(input, width, x0, x1, y0, y1, &glyph.bitmap)) {
            BXI_Popup(BX_LOG_WARNING, "Font '%s' Glyph #%d: no memory for its %dx%d pixels.", NameOr(font, ""), i,
                      x1 - x0, y1 - y0);
            return false;
        }
        glyph.code_point = static_cast<uint32_t>(code);
        glyph.x_offset = 0;
        glyph.y_offset = static_cast<float>(y0 - top);
        glyph.advance = ToInt16(spacing + extra + (x1 - x0));
    }

    int unused = 0;
    for (int x = cursor; x < width; ++x)
        if (inked[static_cast<size_t>(x)] && (x == cursor || !inked[static_cast<size_t>(x - 1)])) ++unused;
    if (unused > 0)
        BXI_Popup(BX_LOG_WARNING,
                  "Input bitmap for '%s' has %d unused pixel blocks - all glyphs may not have been read properly! "
                  "Hint: check the (\") character on different inputs.",
                  NameOr(font, "unknown"), unused);
    return true;
}

FontStripResult BXI_CreateFontGlyphsFromStrip(FontRecord* font, DMArray* settings, DMArray* glyphs,
                                              const std::string& source, double s, int spacing) {
    std::vector<InputCandidate> candidates;
    for (int i = 0; settings && i < settings->nodes.Count(); ++i) {
        DMNode* node = settings->nodes[i];
        const char* id = node ? node->GetValue("id") : nullptr;
        if (!id || std::strncmp(id, "INPUT", 5) != 0) continue;
        const double scale = BXI_GetFontInputScale(id);
        if (scale > 0) candidates.push_back({node, scale});
    }
    const InputCandidate* chosen = ChooseInput(candidates, s);
    if (!chosen) return FONT_STRIP_BAD_SETTINGS;
    const char* input_id = chosen->node->GetValue("id");
    s /= chosen->scale;
    if (std::fabs(s - 1) <= 0.01) s = 1;
    BXI_PrintDebug("Adjusted scale with %s is %g.", input_id, s);

    const std::string path = BXI_FindFontSourceFile(chosen->node->GetValue("bitmap"), FolderOf(source).c_str());
    ImageLoaderImp* loader = BXI_GetImageLoader();
    BitmapRecord image;
    std::memset(static_cast<void*>(&image), 0, sizeof image);
    if (path.empty() || !loader->LoadImage(&image, path.c_str())) {
        loader->FreeImagePixels(&image);
        BXI_Popup(BX_LOG_WARNING, "Unable to open image file '%s'. Make sure the file '%s' exist.", input_id,
                  path.c_str());
        return FONT_STRIP_BAD_SETTINGS;
    }
    if (std::fabs(s - 1) >= 0.000001) {
        BitmapRecord resized;
        std::memset(static_cast<void*>(&resized), 0, sizeof resized);
        const bool ok = BXI_CreateImageResized(&resized, &image, ToInt(BXI_PixelWidthOf(&image) * s),
                                               ToInt(BXI_PixelHeightOf(&image) * s));
        loader->FreeImagePixels(&image);
        if (!ok) {
            std::free(resized.pixels);
            return FONT_STRIP_BAD_SETTINGS;
        }
        image = resized;
    }

    // Glyphs are cut at the size they are shown.
    BXI_FreeFontGlyphs(font);
    font->glyphs = static_cast<FontGlyph*>(std::calloc(kStripGlyphs, sizeof(FontGlyph)));
    font->glyph_count = font->glyphs ? kStripGlyphs : 0;
    font->utf8 = 0;
    font->scale = 1.0f;
    const bool cut = glyphs && font->glyphs && BXI_CutGlyphsFromBitmap(font, &image, glyphs, spacing);
    loader->FreeImagePixels(&image);
    return cut ? FONT_STRIP_OK : FONT_STRIP_BAD_GLYPHS;
}
