// Font data: read from the font file, or generated from the font's source database (a
// TrueType file rendered with FreeType, or a strip of hand-drawn glyphs cut in font_strip.cpp)
// and written as a font file.
//
// Rules:
// - The source is the database at the font's name plus ".xml". TrueType files are opened by
//   native path, never through a PAK archive.
// - Generation runs on the calling thread with a FreeType library of its own, so it never
//   touches the fallback font's face.
// - Every number that ends in a byte or an int (kerning, metrics, colours) is range-checked
//   before the conversion.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "base/report.h"
#include "base/util/colour.h"
#include "base/util/strings.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "filesystem/search_paths.h"
#include "filesystem/virtual_paths.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/fonts/font_generation.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/fonts/text_layout.h"
#include "image/image_loader.h"
#include "image/image_resize.h"

namespace {

constexpr const char* kBadSettings =
    "Array 'settings' is missing or has bad parms - see specifications.";
constexpr const char* kBadGlyphs = "Array 'glyphs' is missing or has bad parms - see specifications.";

// Stands in for a FreeType error when FT_New_Face reports success but leaves the face null.
constexpr FT_Error kNoFace = 35;

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and infinities give 0, and
// large values stop at two thousand million either way, because casting a double outside the int
// range is undefined.
int RoundHalfAway(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 2e9) return 2000000000;
    if (v < -2e9) return -2000000000;
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

using font_metrics::ToInt;
using font_metrics::ToInt16;

// Finds a whole word in a list separated by spaces or commas, with case significant. "BOLD" is
// found in "ALL_CAPS,BOLD" but not in "SEMIBOLD"; after such a partial hit the search goes on
// behind it. A null list holds no words.
bool HasWord(const char* words, const char* word) {
    if (!words) return false;
    const size_t n = std::strlen(word);
    for (const char* p = words; (p = std::strstr(p, word)) != nullptr; p += n) {
        const bool starts = p == words || p[-1] == ' ' || p[-1] == ',';
        const bool ends = p[n] == 0 || p[n] == ' ' || p[n] == ',';
        if (starts && ends) return true;
    }
    return false;
}

// Keeps the trailing slash, so "fonts/a.xml" gives "fonts/". A path without a slash gives an empty
// folder, which Join treats as no folder at all.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "a/../" steps removed, so a path climbing out of a folder stays a plain path.
std::string CollapseParents(std::string path) {
    // Each pass removes the first "/../" together with the step before it. In
    // "data/fonts/../x.xml" it is found at 10, the step starts at 5, and erasing 9 characters
    // leaves "data/x.xml".
    for (size_t at; (at = path.find("/../")) != std::string::npos;) {
        const size_t start = path.rfind('/', at == 0 ? 0 : at - 1);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        // A step that is itself "../" or empty cannot be cancelled. Without this stop
        // "../../x.xml" would shrink to "x.xml" and name a different folder.
        if (path.compare(from, 3, "../") == 0 || from == at) break;
        path.erase(from, at + 4 - from);
    }
    return path;
}

// The settings table of a source, with its defaults.
struct SourceSettings {
    int version = 1;
    // The text pointers and distance_field come from the database's nodes and are not copied here,
    // so they are used only while the database is open. BXI_GenerateFontFromSource frees it as its
    // last step, and Fail frees it just before returning.
    const char* ttf = nullptr;
    const char* bitmap = nullptr;
    const char* strings = nullptr;
    int size_px = 22;
    const char* style = nullptr;
    const char* character_sets = nullptr;
    const char* ttf_fallback = nullptr;
    const char* tags = nullptr;
    int spacing = 0;
    float threshold = 0.75f;
    int safe_zone = 2;
    int line_padding = 0;
    float height_multiplier = 1.0f;
    int y_offset = 0;
    // Kept as text because it may be a fraction such as "1/2"; BXI_ParseFontScale turns it into a
    // number.
    const char* output_scale = nullptr;
    DMNode* distance_field = nullptr;
};

// Gives null both for a missing node and for what the node returns as null, which is what lets
// IntOr and FloatOr put in the default.
const char* Value(DMArray* settings, const char* id, const char* attribute = "value") {
    DMNode* node = settings->FindNode(id);
    return node ? node->GetValue(attribute) : nullptr;
}

// The fallback covers only a missing attribute. Text that is present but not a number goes through
// atoi and gives 0, so size_px="abc" is 0 and not 22.
int IntOr(const char* text, int fallback) { return text ? std::atoi(text) : fallback; }
float FloatOr(const char* text, float fallback) { return text ? BXI_ParseFloat(text, fallback) : fallback; }

SourceSettings ReadSettings(DMArray* settings) {
    SourceSettings s;
    s.version = IntOr(Value(settings, "VERSION"), 1);
    s.ttf = Value(settings, "INPUT", "ttf");
    s.bitmap = Value(settings, "INPUT", "bitmap");
    s.strings = Value(settings, "INPUT", "strings");
    s.size_px = IntOr(Value(settings, "INPUT", "size_px"), 22);
    s.style = Value(settings, "INPUT", "style");
    s.character_sets = Value(settings, "INPUT", "character_sets");
    s.ttf_fallback = Value(settings, "INPUT", "ttf_fallback");
    s.tags = Value(settings, "TAGS");
    s.spacing = IntOr(Value(settings, "SPACING"), 0);
    s.threshold = FloatOr(Value(settings, "AUTO_KERN_THRESHOLD"), 0.75f);
    s.safe_zone = IntOr(Value(settings, "Y_SAFEZONE"), 2);
    // At least one row above and below is always compared in BXI_MeasureKernPair, so shapes that
    // would meet diagonally also count as neighbours.
    if (s.safe_zone < 1) s.safe_zone = 1;
    s.line_padding = ToInt(FloatOr(Value(settings, "LINE_PADDING_OFFSET"), 0));
    s.height_multiplier = FloatOr(Value(settings, "FONT_HEIGHT_MULTIPLIER"), 1.0f);
    s.y_offset = IntOr(Value(settings, "Y_OFFSET"), 0);
    s.output_scale = Value(settings, "OUTPUT", "scale");
    s.distance_field = settings->FindNode("DISTANCE_FIELD");
    return s;
}

// One record is allocated even for a count of 0, so a null array means only that memory ran out;
// the count is then 0 and loops over the glyphs do nothing. The zeroed records start without
// pixels or kerning, which the later passes test for.
void ReplaceGlyphs(FontRecord* font, int count) {
    BXI_FreeFontGlyphs(font);
    font->glyphs = static_cast<FontGlyph*>(std::calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(FontGlyph)));
    font->glyph_count = font->glyphs ? count : 0;
}

// Tells whether a pixel belongs to the glyph's shape: alpha of at least 128 and at least one
// colour channel of at least 128, so opaque black is outside. The position is not checked here;
// callers keep it within the bitmap.
bool Inside(const BitmapRecord* bitmap, int x, int y) {
    const uint8_t* p = bitmap->pixels + (static_cast<size_t>(y) * bitmap->width + x) * 4;
    return p[3] >= 128 && (p[0] >= 128 || p[1] >= 128 || p[2] >= 128);
}

// Replaces the glyph's oversampled coverage by a distance field of 1/o its size.
void MakeDistanceField(BitmapRecord* bitmap, int o, int p) {
    // Whole cells only: a width of 50 at an oversampling of 4 gives 12 columns, and the last 2
    // source columns have no cell of their own.
    const int w = bitmap->width / o, h = bitmap->height / o;
    uint8_t* field = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(w > 0 ? w : 1) * (h > 0 ? h : 1), 4));
    if (!field) return;
    const float radius = static_cast<float>(o * p);
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            // Samples the middle of each cell of o x o source pixels. With o = 4, column 3 is
            // measured at x = 2 + 12 = 14. The radius is the spread in source pixels, so the
            // distance is in source pixels too.
            const float d = BXI_GetSignedDistance(bitmap, o * p, o / 2 + o * j, o / 2 + o * i);
            // Maps -radius..radius to 0..1 with the outline at one half. With o = 4 and p = 4 the
            // radius is 16, so a distance of 8 inside gives 0.75 and an alpha of 191.
            float a = (d / radius + 1.0f) / 2.0f;
            a = a < 0 ? 0 : a > 1 ? 1 : a;
            uint8_t* q = field + (static_cast<size_t>(i) * w + j) * 4;
            q[0] = q[1] = q[2] = 255;
            q[3] = static_cast<uint8_t>(255.0f * a);
        }
    }
    std::free(bitmap->pixels);
    bitmap->pixels = field;
    bitmap->width = bitmap->pixel_width = w;
    bitmap->height = bitmap->pixel_height = h;
    // A glyph smaller than one cell ends up with null pixels and zero sizes, the form in which the
    // rest of the code recognises a glyph without a picture.
    if (w <= 0 || h <= 0) {
        std::free(bitmap->pixels);
        bitmap->pixels = nullptr;
        bitmap->width = bitmap->height = bitmap->pixel_width = bitmap->pixel_height = 0;
    }
}

// The strings path of a UTF-8 source: "!" names pass, "../" climbs from the source's folder,
// and a path not found is tried beside the TrueType file.
std::string FindStrings(const std::string& strings, const std::string& source, const std::string& ttf) {
    if (!strings.empty() && strings[0] == '!') return strings;
    std::string path = strings;
    if (strings.compare(0, 3, "../") == 0) {
        const char* resolved = BXI_ResolveFilePath(source.c_str(), true);
        if (!resolved) BXI_Popup(BX_LOG_WARNING, "Unable to locate file '%s' in file system.", source.c_str());
        // With the source at "data/fonts/a.xml", the strings path "../text/b.xml" becomes
        // "data/fonts/../text/b.xml" and then "data/text/b.xml".
        path = CollapseParents(Join(FolderOf(resolved ? resolved : source), strings));
    }
    if (BX_FileSystem_FileExists(path.c_str())) return path;
    const std::string beside = Join(FolderOf(ttf), strings);
    if (BX_FileSystem_FileExists(beside.c_str())) return beside;
    BXI_Popup(BX_LOG_ERROR, "Unable to find font language strings xml source file %s", strings.c_str());
    // The path is returned although nothing was found there. If no database comes back for it,
    // BXI_CreateFontGlyphsArrayFromStrings still adds its basic letters and the requested
    // character sets.
    return path;
}

// Marks extra code points in the caller's table, which must reach at least 0x4FF because the
// indices are not checked. Words are additive: "polish, cyrillic" marks both sets, and a null list
// marks none.
void AddCharacterSets(std::vector<bool>& set, const char* sets) {
    if (HasWord(sets, "polish")) {
        for (uint32_t c : {0xD3u, 0xF3u, 0x104u, 0x105u, 0x106u, 0x107u, 0x118u, 0x119u, 0x141u, 0x142u, 0x143u,
                           0x144u, 0x15Au, 0x15Bu, 0x179u, 0x17Au, 0x17Bu, 0x17Cu})
            set[c] = true;
    }
    if (HasWord(sets, "cyrillic"))
        for (uint32_t c = 0x400; c <= 0x4FF; ++c) set[c] = true;
}

// One UTF-8 character; 0 for a cut or missing one.
uint32_t DecodeOne(const char* text) {
    // The lead byte tells how many bytes follow and which of its bits count. Bytes C4 85 give 4
    // from the lead, then 4 << 6 | 5 = 0x105. The longer forms can exceed 0xFFFF, so the caller
    // checks the result against its table.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (!p || !*p) return 0;
    int follow = 0;
    uint32_t value = *p;
    if (*p >= 0xC0 && *p <= 0xDF) { follow = 1; value &= 0x1F; }
    else if (*p >= 0xE0 && *p <= 0xEF) { follow = 2; value &= 0x0F; }
    else if (*p >= 0xF0 && *p <= 0xF7) { follow = 3; value &= 0x07; }
    else if (*p >= 0xF8 && *p <= 0xFB) { follow = 4; value &= 0x03; }
    else if (*p >= 0xFC && *p <= 0xFD) { follow = 5; value &= 0x01; }
    for (++p; follow > 0; --follow, ++p) {
        // The text's closing zero byte also fails this test, so a character cut short stops here
        // and nothing behind the end is read.
        if (*p < 0x80 || *p > 0xBF) return 0;
        value = value << 6 | (*p & 0x3F);
    }
    return value;
}

// The common exit for errors: it reports, frees the database and returns false, so callers can
// return its result directly. Nothing taken from the settings may be used afterwards. A null
// database is accepted, for the case where none could be opened.
bool Fail(DMDatabase* database, const std::string& source, const char* reason) {
    BXI_Popup(BX_LOG_WARNING, "Failed to generate font from source '%s': %s", source.c_str(), reason);
    if (database) BXI_FreeDatabase(database);
    return false;
}

const char* NameOf(const FontRecord* font) { return font && font->name ? font->name : ""; }

}  // namespace

// Reads "0.5" or a fraction: "1/2" gives 0.5. No text means 1. A zero denominator gives 0, which
// the range check in BXI_GenerateFontFromSource replaces by 1.
double BXI_ParseFontScale(const char* text) {
    if (!text) return 1.0;
    if (const char* slash = std::strchr(text, '/')) {
        const double a = std::atof(std::string(text, static_cast<size_t>(slash - text)).c_str());
        const double b = std::atof(slash + 1);
        return b != 0 ? a / b : 0.0;
    }
    return std::atof(text);
}

// Space, hyphen, underscore and no-break space keep their full distance to their neighbours. The
// test takes a glyph index as a character code, which fits 8-bit fonts; UTF-8 glyphs have no
// kerning row when the pairs are measured.
bool BXI_IsKernableGlyph(int index) { return !(index == 32 || index == 45 || index == 95 || index == 160); }

// Searches the square around the point for the nearest pixel of the other kind, inside against
// outside. The result is positive inside the shape and negative outside: an inside point whose
// nearest outside pixel lies 3 across and 4 down gives 5. A bitmap without pixels gives 0.
float BXI_GetSignedDistance(const BitmapRecord* bitmap, int radius, int x, int y) {
    if (!bitmap || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0) return 0;
    const bool in = x >= 0 && y >= 0 && x < bitmap->width && y < bitmap->height && Inside(bitmap, x, y);
    // Starting from the squared radius caps the result: when no opposite pixel is nearer, the
    // distance is exactly the radius. Corners of the square, which lie farther away than that,
    // cannot win either.
    long best = static_cast<long>(radius) * radius;
    for (int py = y - radius < 0 ? 0 : y - radius; py <= y + radius && py < bitmap->height; ++py) {
        for (int px = x - radius < 0 ? 0 : x - radius; px <= x + radius && px < bitmap->width; ++px) {
            if (Inside(bitmap, px, py) == in) continue;
            const long d = static_cast<long>(px - x) * (px - x) + static_cast<long>(py - y) * (py - y);
            if (d < best) best = d;
        }
    }
    const float distance = std::sqrt(static_cast<float>(best));
    return in ? distance : -distance;
}

// Tries the name as given, then in the source's folder, then in "../build/". When all three fail
// it warns and still returns the name, so the caller goes on and the attempt to open it reports
// the error.
std::string BXI_FindFontSourceFile(const char* name, const char* folder) {
    if (!name) return std::string();
    if (BX_FileSystem_FileExists(name)) return name;
    const std::string joined = Join(folder ? folder : "", name);
    if (BX_FileSystem_FileExists(joined.c_str())) return joined;
    const std::string build = std::string("../build/") + name;
    if (BX_FileSystem_FileExists(build.c_str())) return build;
    BXI_Popup(BX_LOG_WARNING, "Unable to find font source file %s.", name);
    return name;
}

// Marks every needed character in a table, then makes one glyph record for each mark in increasing
// code point order, so repeated characters cost nothing. Only code points are set here;
// BXI_CreateFontGlyphBitmapsFromTTF adds pictures and metrics afterwards.
bool BXI_CreateFontGlyphsArrayFromStrings(FontRecord* font, const char* path, DMArray* additional,
                                          DMArray* settings) {
    if (!font || !path) return false;
    font->utf8 = 1;
    // One entry for each code point up to 0xFFFF. Anything higher has no place in the table and is
    // reported and skipped by the checks below.
    std::vector<bool> set(0x10000, false);
    if (path[0] != '!') {
        DMDatabase* strings = BXI_GetDatabase(path);
        DMArray* array = strings ? strings->FindArray("STRINGS") : nullptr;
        for (int i = 0; array && i < array->nodes.Count(); ++i) {
            DMNode* node = array->nodes[i];
            const char* text = node->GetValue("from");
            if (!text) text = node->GetValue("id");
            const char* first = node->GetAttributeName(0);
            if (!text) {
                BXI_Popup(BX_LOG_WARNING,
                          "XML '%s' array 'STRINGS' doesn't contain nodes with id and to parameters. Node #%d is "
                          "missing 'id', has '%s' instead.",
                          path, i, first ? first : "<NULL>");
                continue;
            }
            // The original text adds only its ASCII characters. Bytes from 128 up are parts of
            // longer UTF-8 characters, and marking them singly would request unrelated glyphs.
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
                if (*p >= 32 && *p <= 127) set[*p] = true;
            const char* to = node->GetValue("to");
            if (!to) {
                BXI_Popup(BX_LOG_WARNING,
                          "XML '%s' array 'STRINGS' doesn't contain nodes with id and to parameters. Node #%d is "
                          "missing 'to', has '%s' instead.",
                          path, i, first ? first : "<NULL>");
                continue;
            }
            uint32_t* codes = BXI_ConvertUTF8ToUTF32(to, 0);
            for (const uint32_t* c = codes; c && *c; ++c) {
                if (*c > 0xFFFF) {
                    BXI_Popup(BX_LOG_ERROR, "UTF32 %u out of range in BXI_CreateFontGlyphsArrayFromStrings in translation '%s'",
                              *c, text);
                } else if (*c >= 32) {
                    set[*c] = true;
                }
            }
            std::free(codes);
        }
    }
    // These ranges and the no-break space are added even when no strings were read. Characters 91
    // to 96 and 123 to 127 are left out unless a text or the additional list has them.
    for (uint32_t c = 32; c <= 90; ++c) set[c] = true;
    for (uint32_t c = 97; c <= 122; ++c) set[c] = true;
    set[160] = true;
    for (int i = 0; additional && i < additional->nodes.Count(); ++i) {
        // The id here is the character itself in UTF-8, unlike the "glyphs" array, whose ids are
        // decimal numbers.
        const uint32_t c = DecodeOne(additional->nodes[i] ? additional->nodes[i]->GetValue("id") : nullptr);
        if (c >= 0x10000) {
            BXI_Print(BX_LOG_WARNING, "utf32_char >= UNICODE_MAX");
            continue;
        }
        set[c] = true;
    }
    if (settings) AddCharacterSets(set, Value(settings, "INPUT", "character_sets"));
    int count = 0;
    for (bool b : set) count += b ? 1 : 0;
    ReplaceGlyphs(font, count);
    int k = 0;
    // The second bound matters when the allocation failed: glyph_count is then 0 and nothing is
    // written.
    for (uint32_t c = 0; c < set.size() && k < font->glyph_count; ++c)
        if (set[c]) font->glyphs[k++].code_point = c;
    return font->glyphs != nullptr;
}

// Draws the glyphs that have a code point but no pixels yet, so a second call with another file
// fills only the gaps. Glyphs are rendered at oversampling times render_size and, with a spread,
// reduced to distance fields. Failing to open the library, the face or its Unicode map returns
// false; a failure to set the size or load one glyph only warns.
bool BXI_CreateFontGlyphBitmapsFromTTF(FontRecord* font, const char* path, int size, const char* style,
                                       int render_size, int oversampling, int spread) {
    FT_Library library = nullptr;
    FT_Error error = FT_Init_FreeType(&library);
    if (error) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CreateFontGlyphBitmapsFromTTF::FT_Init_FreeType error %d", static_cast<int>(error));
        return false;
    }
    FT_Face face = nullptr;
    error = FT_New_Face(library, path, 0, &face);
    if (error) {
        BXI_Popup(BX_LOG_WARNING,
                  "BXI_CreateFontGlyphBitmapsFromTTF::FT_New_Face error %d. Does the font file and path '%s' exist?",
                  static_cast<int>(error), path);
        FT_Done_FreeType(library);
        return false;
    }
    error = face ? FT_Select_Charmap(face, FT_ENCODING_UNICODE) : kNoFace;
    if (error) {
        BXI_Popup(BX_LOG_WARNING, "BXI_CreateFontGlyphBitmapsFromTTF::FT_Select_Charmap error %d", static_cast<int>(error));
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return false;
    }
    const int r = render_size > 0 ? render_size : 1;
    const int o = oversampling > 0 ? oversampling : 1;
    // The scale is shown size over rendered size: 22 shown from 44 rendered gives 0.5. Glyph
    // metrics stay in rendered pixels.
    font->scale = size == r ? 1.0f : static_cast<float>(size) / static_cast<float>(r);
    const long pixels = static_cast<long>(o) * r;
    // The requested size is held to 65535: 16 times 5000 would be 80000 and is cut.
    error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels > 65535 ? 65535 : pixels));
    if (error) BXI_Popup(BX_LOG_WARNING, "BXI_CreateFontGlyphBitmapsFromTTF::FT_Set_Pixel_Sizes error %d", static_cast<int>(error));
    FT_Set_Transform(face, nullptr, nullptr);
    if (HasWord(style, "BOLD")) face->style_flags |= FT_STYLE_FLAG_BOLD;
    if (HasWord(style, "ITALIC")) face->style_flags |= FT_STYLE_FLAG_ITALIC;
    const bool all_caps = HasWord(style, "ALL_CAPS");
    bool baseline_set = false;
    for (int i = 0; font->glyphs && i < font->glyph_count; ++i) {
        FontGlyph& glyph = font->glyphs[i];
        if (glyph.bitmap.pixels || glyph.code_point == 0) continue;
        uint32_t c = glyph.code_point;
        // The record keeps its lower-case code point and only takes the capital's picture, so text
        // lookups still find it.
        if (all_caps && c >= 'a' && c <= 'z') c -= 32;
        if (!face->charmap) {
            BXI_Print(BX_LOG_WARNING, "No face charmap!");
            continue;
        }
        // Index 0 means the face lacks the character. Skipping it leaves the pixels null, which is
        // how the fallback file's pass knows what to fill; loading it would store the face's
        // missing-glyph picture instead.
        if (FT_Get_Char_Index(face, c) == 0) continue;
        error = FT_Load_Char(face, c, FT_LOAD_RENDER);
        if (error) {
            BXI_Popup(BX_LOG_WARNING, "BXI_CreateFontGlyphBitmapsFromTTF::FT_Load_Char unicode %u error %d", c,
                      static_cast<int>(error));
            continue;
        }
        const FT_Bitmap& coverage = face->glyph->bitmap;
        if (BXI_CreateGlyphPixels(coverage.buffer, static_cast<int>(coverage.rows), static_cast<int>(coverage.width),
                                  coverage.pitch, &glyph.bitmap, o * spread) &&
            spread > 0)
            MakeDistanceField(&glyph.bitmap, o, spread);
        const int top = face->glyph->bitmap_top;
        glyph.x_offset = ToInt16(-spread);
        // bitmap_top counts oversampled pixels up from the baseline, while y_offset counts
        // rendered pixels down from the line's top. With r = 32, top = 96, o = 4 and a spread of 4
        // this is 32 - 24 - 4 = 4.
        glyph.y_offset = static_cast<float>(r) - static_cast<float>(top) / static_cast<float>(o) - static_cast<float>(spread);
        // The first glyph that rises above the baseline sets it. If none does, the font's value
        // stays as it was, and the generator reads 0 as not set.
        if (!baseline_set && top > 0) {
            font->baseline = RoundHalfAway(r);
            baseline_set = true;
        }
        const int width = glyph.bitmap.pixels ? glyph.bitmap.width : 0;
        // The advance comes from the picture's width without the spread on either side, not from
        // the face's own advance. A width of 28 with a spread of 4 gives 19 below code point 256
        // and 21 from there on.
        int advance = glyph.code_point < 256 ? width - 2 * spread - 1 : width - 2 * spread + 1;
        // Both spaces, the ideographic full stop and the fullwidth comma get a fixed share of the
        // size instead of their picture's width; a space has no picture to measure.
        if (glyph.code_point == 32 || glyph.code_point == 160 || glyph.code_point == 0x3002 ||
            glyph.code_point == 0xFF0C)
            advance = ToInt(0.4 * r);
        glyph.advance = ToInt16(advance);
        std::free(glyph.kerning);
        glyph.kerning = nullptr;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

// Applies the extra spacing node by node, matching the decimal id with a code point. Glyphs that
// are not listed get none of it, not even the common spacing, and a spanning glyph listed twice
// gets it twice.
bool BXI_ApplyGlyphSettings(FontRecord* font, DMArray* glyphs, int spacing) {
    for (int i = 0; glyphs && i < glyphs->nodes.Count(); ++i) {
        DMNode* node = glyphs->nodes[i];
        const char* id = node->GetValue("id");
        if (!id) {
            BXI_Popup(BX_LOG_WARNING, "No id defined for glyph #%d in font '%s'", i, NameOf(font));
            continue;
        }
        const uint32_t code = static_cast<uint32_t>(std::atoi(id));
        FontGlyph* glyph = nullptr;
        for (int k = 0; k < font->glyph_count && !glyph; ++k)
            if (font->glyphs[k].code_point == code) glyph = &font->glyphs[k];
        if (!glyph) continue;
        const float sum = static_cast<float>(spacing) + FloatOr(node->GetValue("spacing"), 0);
        int extra = ToInt(sum + 0.6f);
        // A positive spacing adds at least one pixel, so a small value such as 0.2 is not lost in
        // the conversion.
        if (sum > 0 && extra < 1) extra = 1;
        // With span 0 the glyph's own width does not move the pen: the advance is replaced by the
        // extra spacing instead of being increased by it.
        if (IntOr(node->GetValue("span"), 1) == 0) {
            glyph->x_offset = 0;
            glyph->advance = ToInt16(extra);
        } else {
            glyph->advance = ToInt16(glyph->advance + extra);
        }
    }
    return true;
}

// Returns how far the right glyph may move towards the left one, as zero or a negative number. For
// each row it adds the empty columns at the left glyph's right side to those at the right glyph's
// left side; the smallest sum decides. If that row has 1 and 2 empty columns, the result is -3.
int BXI_MeasureKernPair(const FontRecord* font, int left, float threshold, int right, int safe_zone) {
    const FontGlyph& l = font->glyphs[left];
    const FontGlyph& r = font->glyphs[right];
    const BitmapRecord& lb = l.bitmap;
    const BitmapRecord& rb = r.bitmap;
    if (!lb.pixels || !rb.pixels || lb.width <= 0 || lb.height <= 0 || rb.width <= 0 || rb.height <= 0) return 0;
    // The move is limited to the narrower glyph's width less one: widths 10 and 6 give 5. The same
    // number marks a row where nothing solid was found, which works because a row reaching it
    // cannot lower the gap any further.
    const int m0 = (lb.width < rb.width ? lb.width : rb.width) - 1;
    const int top = RoundHalfAway(l.y_offset < r.y_offset ? l.y_offset : r.y_offset);
    const int ly = RoundHalfAway(l.y_offset), ry = RoundHalfAway(r.y_offset);
    const int rows = lb.height > rb.height ? lb.height : rb.height;
    const int limit = ToInt(threshold * 255.0f);
    // Only the row is range-checked, because it may run above or below either glyph; the callers'
    // loops keep the column within the bitmap.
    auto solid = [&](const BitmapRecord& b, int row, int column) {
        return row >= 0 && row < b.height && b.pixels[(static_cast<size_t>(row) * b.width + column) * 4 + 3] >= limit;
    };
    int gap = m0;
    for (int n = 0; n < rows; ++n) {
        int gl = m0, gr = m0;
        // Walks left from the glyph's right edge until a column is solid in this row or within
        // safe_zone rows of it. The wider look keeps parts at slightly different heights from
        // sliding into each other.
        for (int column = lb.width - 1; column >= 0 && gl == m0; --column)
            for (int k = -safe_zone; k <= safe_zone; ++k)
                if (solid(lb, top + n - ly + k, column)) {
                    gl = lb.width - 1 - column;
                    break;
                }
        for (int column = 0; column < rb.width && gr == m0; ++column)
            for (int k = -safe_zone; k <= safe_zone; ++k)
                if (solid(rb, top + n - ry + k, column)) {
                    gr = column;
                    break;
                }
        if (gl + gr < gap) gap = gl + gr;
    }
    return -gap;
}

// Measures each ordered pair of glyphs that have a kerning row. The rows must therefore be
// allocated first, and UTF-8 fonts, which have none at this point, pass through unchanged.
void BXI_DetermineKernPairs(FontRecord* font, float threshold, int safe_zone) {
    for (int i = 0; i < font->glyph_count; ++i) {
        if (!font->glyphs[i].kerning) continue;
        for (int j = 0; j < font->glyph_count; ++j) {
            if (!font->glyphs[j].kerning) continue;
            int k = 0;
            if (BXI_IsKernableGlyph(i) && BXI_IsKernableGlyph(j)) k = BXI_MeasureKernPair(font, i, threshold, j, safe_zone);
            if (k > 120 || k < -120)
                BXI_Popup(BX_LOG_WARNING,
                          "Sanity check fail: BXI_DetermineKernPairs for chars #%d and #%d has too large padding (%d) "
                          "and kern_padding (%d) total. Total needs to fit into 8-bit signed int in selected mft "
                          "format!",
                          i, j, k, 0);
            // The row belongs to the right glyph and is indexed by the left one. Code that clears
            // or copies kerning must follow this order. The low byte keeps the sign: -3 is stored
            // as 0xFD and reads back as -3.
            font->glyphs[j].kerning[i] = static_cast<int8_t>(static_cast<uint8_t>(k & 0xFF));
        }
    }
}

// Recolours glyph pixels with a vertical gradient and leaves alpha alone, so the shape is
// unchanged. Each node repaints all glyphs, so the last one decides. It needs the final y offsets
// and the height in rendered pixels.
void BXI_ApplyFontEffects(FontRecord* font, DMArray* effects) {
    // Glyph pixels are in the renderer's order: red is the third byte of B,G,R,A.
    const bool bgr = BXI_GetImagePixelOrder() == 1;
    for (int e = 0; effects && e < effects->nodes.Count(); ++e) {
        DMNode* node = effects->nodes[e];
        BXColor top{1, 0, 0, 1}, bottom{0, 0, 1, 1};
        BXI_ParseHexColor(&top, node->GetValue("color_top"));
        BXI_ParseHexColor(&bottom, node->GetValue("color_bottom"));
        const float height = font->height > 0 ? static_cast<float>(font->height) : 1.0f;
        for (int g = 0; g < font->glyph_count; ++g) {
            BitmapRecord& b = font->glyphs[g].bitmap;
            // Borrowed pixels belong to another glyph and are coloured there, at that glyph's
            // place in the line.
            if (!b.pixels || b.reserved1 == kGlyphBorrowedPixels) continue;
            for (int i = 0; i < b.height; ++i) {
                // The top colour at the top of the line, the bottom colour at its foot.
                float d = (static_cast<float>(i) + font->glyphs[g].y_offset) / height;
                // Rows above or below the line take the pure end colours. At a height of 40 and a
                // y offset of 4, row 16 gives (16 + 4) / 40 = 0.5, an even mix.
                d = d < 0 ? 0 : d > 1 ? 1 : d;
                const float rgb[3] = {(1 - d) * top.r + d * bottom.r, (1 - d) * top.g + d * bottom.g,
                                      (1 - d) * top.b + d * bottom.b};
                for (int j = 0; j < b.width; ++j) {
                    uint8_t* p = b.pixels + (static_cast<size_t>(i) * b.width + j) * 4;
                    for (int c = 0; c < 3; ++c)
                        p[bgr ? 2 - c : c] = static_cast<uint8_t>(255.0f * (rgb[c] < 0 ? 0 : rgb[c] > 1 ? 1 : rgb[c]));
                }
            }
        }
    }
}

// Works in a fixed order: settings, glyph pictures, kerning, vertical metrics, effects, then
// scaling to the shown size. Each step uses values left by the one before. A failure can come
// after the font's glyphs, flags and baseline were changed, so false does not mean the font is as
// it was.
bool BXI_GenerateFontFromSource(FontRecord* font) {
    if (!font || !font->name) return false;
    const std::string source = std::string(font->name).substr(0, 500) + ".xml";
    BXI_PrintDebug("Attempting to generate font from source '%s'", source.c_str());
    DMDatabase* database = BXI_GetDatabase(source.c_str());
    if (!database || database->arrays.Count() == 0)
        return Fail(database, source, "Font database not found or doesn't contain any arrays.");
    DMArray* settings_array = database->FindArray("settings");
    if (!settings_array) return Fail(database, source, kBadSettings);
    const SourceSettings settings = ReadSettings(settings_array);
    if (settings.version < 1) return Fail(database, source, "Font database is of invalid version.");
    DMArray* glyphs_array = database->FindArray("glyphs");

    double s = BXI_ParseFontScale(settings.output_scale);
    // Written as a negated range so that NaN, which fails every comparison, is also replaced by 1.
    if (!(s >= 0.001 && s <= 10)) {
        BXI_Popup(BX_LOG_WARNING, "BXI_GenerateFontFromSource: scale factor %g for font %s is invalid. Use values > 0 and < 10.",
                  s, font->name);
        s = 1;
    }
    int scaled_spacing = ToInt(settings.spacing * s + 0.4);
    // A positive spacing survives small scales: 1 at a scale of 0.1 would otherwise be able to
    // vanish.
    if (settings.spacing > 0 && scaled_spacing < 1) scaled_spacing = 1;

    float spread = 0;
    // Zero means no baseline yet: the drawing pass sets it and the end of this function tests for
    // it. Flag and spread are cleared too, so an earlier distance field does not carry over.
    font->baseline = 0;
    font->flags &= static_cast<uint8_t>(~FONT_FLAG_DISTANCE_FIELD);
    font->distance_field_spread = 0;
    if (settings.ttf) {
        const std::string ttf = BXI_FindFontSourceFile(settings.ttf, FolderOf(source).c_str());
        BXI_PrintDebug("Using TTF source font '%s'.", settings.ttf);
        if (settings.strings) {
            BXI_PrintDebug("Using input strings from '%s'.", settings.strings);
            const std::string strings = FindStrings(settings.strings, source, ttf);
            BXI_CreateFontGlyphsArrayFromStrings(font, strings.c_str(), database->FindArray("additional_utf_characters"),
                                                 settings_array);
        } else {
            font->utf8 = 0;
            ReplaceGlyphs(font, 256);
            const bool listed = glyphs_array && glyphs_array->nodes.Count() > 0;
            // When glyphs are listed, all code points start at 0, which the drawing pass skips,
            // and the next loop enables the listed ones. Index and code are equal, because 8-bit
            // text finds glyphs by byte value.
            for (int i = 0; i < font->glyph_count; ++i) font->glyphs[i].code_point = listed ? 0 : static_cast<uint32_t>(i);
            for (int i = 0; listed && i < glyphs_array->nodes.Count(); ++i) {
                const int n = IntOr(glyphs_array->nodes[i]->GetValue("id"), 0);
                if (n >= 1 && n <= 255 && n < font->glyph_count) font->glyphs[n].code_point = static_cast<uint32_t>(n);
            }
        }
        const int size = RoundHalfAway(settings.size_px * s);
        const char* resolved = BXI_ResolveFilePath(ttf.c_str(), true);
        BXString native;
        BX_ConvertStaticPathToNativeOSPath(native, resolved ? resolved : ttf.c_str());
        int render = size, oversampling = 1, spread_px = 0;
        if (DMNode* df = settings.distance_field) {
            if (settings.version < 2)
                return Fail(database, source, "Distance field support requires font database version 2 or later.");
            // Changes only the rendered size; the shown size stays, and their ratio becomes the
            // font's scale.
            render = IntOr(df->GetValue("size_px"), size);
            if (render <= 0) return Fail(database, source, "Distance field size_px must be greater than 0.");
            spread_px = IntOr(df->GetValue("spread"), 0);
            if (spread_px == 0 || spread_px < 0 || spread_px > 64) return Fail(database, source, "Distance field spread is invalid.");
            const float smoothing = FloatOr(df->GetValue("smoothing"), 0.25f);
            // NaN fails this comparison as well and is refused.
            if (!(smoothing >= 0)) return Fail(database, source, "Distance field smoothing is invalid.");
            oversampling = IntOr(df->GetValue("scale"), 1);
            if (oversampling < 1) oversampling = 1;
            if (oversampling > 16) oversampling = 16;
            font->flags |= FONT_FLAG_DISTANCE_FIELD;
            font->distance_field_smoothing = smoothing;
            font->distance_field_spread = static_cast<float>(spread_px);
            spread = static_cast<float>(spread_px);
        }
        if (!BXI_CreateFontGlyphBitmapsFromTTF(font, native.text ? native.text : "", size, settings.style, render,
                                               oversampling, spread_px))
            return Fail(database, source, kBadSettings);
        if (settings.ttf_fallback) {
            const std::string fallback = BXI_FindFontSourceFile(settings.ttf_fallback, FolderOf(source).c_str());
            BXI_PrintDebug("Using fallback font '%s' for missing glyphs.", fallback.c_str());
            const char* fallback_resolved = BXI_ResolveFilePath(fallback.c_str(), true);
            BXString fallback_native;
            BX_ConvertStaticPathToNativeOSPath(fallback_native, fallback_resolved ? fallback_resolved : fallback.c_str());
            // The second pass also sets the scale and perhaps the baseline. The main file's values
            // are put back, except that the fallback's baseline stays when the main file gave
            // none.
            const float scale = font->scale;
            const int baseline = font->baseline;
            if (!BXI_CreateFontGlyphBitmapsFromTTF(font, fallback_native.text ? fallback_native.text : "", size,
                                                   settings.style, render, oversampling, spread_px))
                return Fail(database, source, kBadSettings);
            font->scale = scale;
            if (baseline) font->baseline = baseline;
        }
        if (font->glyph_count == 0) BXI_Popup(BX_LOG_ERROR, "Font '%s' contains no glyphs!", font->name);
        // Reports characters that neither file could supply. Control codes and both spaces are
        // left out, since they may rightly have no picture.
        for (int i = 0; i < font->glyph_count; ++i) {
            const FontGlyph& g = font->glyphs[i];
            if (g.code_point > 32 && g.code_point != 160 && (g.bitmap.width < 1 || g.bitmap.height < 1))
                BXI_Popup(BX_LOG_ERROR, "Font '%s' glyph #%d unicode %u (0x%x) is missing!", font->name, i, g.code_point,
                          g.code_point);
        }
        BXI_ApplyGlyphSettings(font, glyphs_array, settings.spacing);
    } else if (settings.bitmap) {
        switch (BXI_CreateFontGlyphsFromStrip(font, settings_array, glyphs_array, source, s, scaled_spacing)) {
            case FONT_STRIP_OK: break;
            case FONT_STRIP_BAD_SETTINGS: return Fail(database, source, kBadSettings);
            case FONT_STRIP_BAD_GLYPHS: return Fail(database, source, kBadGlyphs);
        }
    }

    // Post-processing of every input.
    for (int i = 0; i < font->glyph_count; ++i) {
        FontGlyph& g = font->glyphs[i];
        if (g.bitmap.pixels && g.bitmap.reserved1 != kGlyphBorrowedPixels) {
            g.bitmap.flags |= BITMAP_FLAG_ALPHA;
            BXI_BleedTransparentPixels(&g.bitmap);
            // Nearly invisible pixels, with an alpha of 4 or less, become fully transparent.
            for (size_t p = 0; p < static_cast<size_t>(g.bitmap.width) * g.bitmap.height; ++p)
                if (g.bitmap.pixels[p * 4 + 3] <= 4) g.bitmap.pixels[p * 4 + 3] = 0;
        }
        // Rows must exist before the pairs are measured, since glyphs without one are skipped. If
        // pairing is disabled, an 8-bit font keeps these zeros, while UTF-8 glyphs have no row.
        std::free(g.kerning);
        g.kerning = font->utf8 ? nullptr : static_cast<int8_t*>(std::calloc(static_cast<size_t>(font->glyph_count), 1));
    }
    if (!HasWord(settings.tags, "DISABLE_KERN_PAIRING")) BXI_DetermineKernPairs(font, settings.threshold, settings.safe_zone);
    if (font->utf8)
        for (int i = 0; i < font->glyph_count; ++i)
            if (font->glyphs[i].code_point > 255)
                font->glyphs[i].advance = ToInt16(font->glyphs[i].advance + scaled_spacing);

    const bool df = (font->flags & FONT_FLAG_DISTANCE_FIELD) != 0;
    const float scale = BXI_GetFontScale(font);
    bool any = false;
    float t = 0;
    for (int i = 0; i < font->glyph_count; ++i) {
        const FontGlyph& g = font->glyphs[i];
        // Only glyphs with a picture count, so the zero offset of an empty record cannot pass for
        // the font's top edge.
        if (g.bitmap.height > 0 && (!any || g.y_offset < t)) {
            t = g.y_offset;
            any = true;
        }
    }
    // An ordinary font keeps up to 2 pixels free above its highest glyph: a top of 7 becomes 5 and
    // a top of 1 becomes 0.
    if (!df) t = t < 2 ? 0 : t - 2;
    // For a distance field the spread is added because y_offset already includes it: the highest
    // bitmap then starts at -spread, and the shape within it at 0.
    const float base = spread + t;
    int height = 0, tallest = 0;
    for (int i = 0; i < font->glyph_count; ++i) {
        FontGlyph& g = font->glyphs[i];
        // The setting is in shown pixels and the offsets are in rendered ones: 3 at a scale of 0.5
        // moves the glyph by 6.
        g.y_offset += static_cast<float>(settings.y_offset) / scale;
        if (g.bitmap.height > 0) {
            g.y_offset -= base;
            const int bottom = ToInt(std::ceil(g.y_offset)) + g.bitmap.height;
            if (bottom > height) height = bottom;
            if (g.bitmap.height > tallest) tallest = g.bitmap.height;
        }
    }
    // Version 1 sources take the tallest bitmap as the line height. Later versions take the lowest
    // bottom edge, without the configured shift and, for ordinary fonts, without the 2 pixels kept
    // above.
    if (settings.version == 1) {
        height = tallest;
    } else {
        height -= ToInt(settings.y_offset / scale);
        if (!df) height -= 2;
    }
    // The spread is taken off once, for the lower margin, since the upper one lies above zero. A
    // height of 44 with a spread of 4 and a multiplier of 1 gives 40, plus 1 for a distance field.
    height = ToInt((height - spread) * settings.height_multiplier) + (df ? 1 : 0);
    font->height = height;
    // Must run while font->height is still in rendered pixels like the y offsets; after the
    // scaling below, the gradient would end at the wrong row.
    BXI_ApplyFontEffects(font, database->FindArray("effects"));
    for (int i = 0; glyphs_array && i < glyphs_array->nodes.Count(); ++i) {
        DMNode* node = glyphs_array->nodes[i];
        const int n = IntOr(node->GetValue("id"), -1);
        if (!HasWord(node->GetValue("tags"), "DISABLE_AUTOKERN") || n < 0 || n >= font->glyph_count) continue;
        // The row holds the pairs with this glyph on the right and the loop below clears those
        // with it on the left. This has to follow the measuring, which would otherwise fill both
        // again.
        if (font->glyphs[n].kerning) std::memset(font->glyphs[n].kerning, 0, static_cast<size_t>(font->glyph_count));
        for (int k = 0; k < font->glyph_count; ++k)
            if (font->glyphs[k].kerning) font->glyphs[k].kerning[n] = 0;
    }
    // The font scale (shown size over rendered size) maps the metrics; the output scale is
    // already in the rendered size.
    const int baseline = font->baseline == 0 ? RoundHalfAway(height * 0.9) : font->baseline + (df ? 2 : 3) - RoundHalfAway(base);
    // These metrics go from rendered to shown pixels. The line height is computed from the local
    // height, which stays unscaled, so the scale is not applied twice.
    font->baseline = ToInt(baseline * scale);
    font->line_height = ToInt((height + settings.line_padding) * scale);
    font->height = ToInt(height * scale);
    BXI_BuildFontGlyphIndex(font);
    BXI_FreeDatabase(database);
    return true;
}

// Reads the font file and, if that fails, generates it once, saves it and goes round to read the
// saved file. Generated fonts thus arrive by the same path as shipped ones, and the generated flag
// ends the loop if the second reading fails too. A name with "!NONE" counts as loaded without any
// data.
bool BXI_FONTS_LoadFontData(FontRecord* font) {
    if (!font || !font->name) return false;
    bool generated = false;
    bool loaded = false;
    for (;;) {
        if (std::strstr(font->name, "!NONE")) {
            loaded = true;
            break;
        }
        if (std::strstr(font->name, ".mft") && BXI_ReadFontFile(font)) {
            loaded = true;
            break;
        }
        if (generated || !BXI_GenerateFontFromSource(font)) break;
        generated = true;
        const char* path = BXI_ResolveFilePath(font->name, false);
        BX_Graphics_SaveFont(font, path ? path : font->name);
    }
    if (!loaded) {
        BXI_PrintDebug("Failed: bad or unfound font file '%s'", font->name);
    } else if (font->height > 1 && !(font->flags & FONT_FLAG_DISTANCE_FIELD)) {
        if (DMNode* node = BXI_FindManifestNode(font->name)) {
            // The manifest may ask for another shown height. With a file height of 40 and h = 20
            // the scale is 0.5, so a line height of 48 becomes 24 and a baseline of 30 becomes 15.
            // A missing h, or one of 1 or less, leaves the font as read.
            const int h = IntOr(node->GetValue("h"), 0);
            if (h > 1) {
                const float scale = static_cast<float>(h) / static_cast<float>(font->height);
                font->scale = scale;
                font->height = h;
                font->line_height = ToInt(font->line_height * scale);
                font->baseline = ToInt(font->baseline * scale);
            }
        }
    }
    if (loaded) BXI_PrintDebug("Font size %dpx.", font->height);
    // Fills the picture description for every glyph, also those without pixels, which the file
    // reader leaves zeroed.
    for (int i = 0; font->glyphs && i < font->glyph_count; ++i) {
        BitmapRecord& b = font->glyphs[i].bitmap;
        b.depth = 1;
        b.format = BX_TEXTURE_FORMAT_RGBA8;
        b.texture_type = BX_TEXTURE_TYPE_2D;
        b.mip_levels = 1;
    }
    return loaded;
}
