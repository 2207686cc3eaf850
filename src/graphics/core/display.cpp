/*
 * Chooses the size of the back buffer and places the program's picture in it. The resolution list
 * is expanded and searched against the desktop size, and the winner goes out through
 * BXI_RequestDisplay. Orientation and autoscale setup then settle three sizes: the program's
 * record, the current video parameters and the screen buffer. Orientation setup has to come first,
 * since it can copy the program's record into the other two, while autoscale setup may replace
 * that record with the reference size. Each frame, the resulting factors build the base transform,
 * and the letterbox bars are drawn in its coordinates.
 */
#include "graphics/core/display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/util/maths.h"
#include "core/config/features.h"
#include "core/config/platform_tables.h"
#include "core/engine_state.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"

namespace {

DeviceScreenState g_screen;
AutoscaleState g_autoscale;
OrientationState g_orientation;
BXDesktopSizeProvider g_desktop = nullptr;
int g_zoom_x = 0, g_zoom_y = 0;

// Windowed sizes are accepted without asking the renderer. A fullscreen size counts as supported
// while there is no renderer, so a size can be chosen before one exists.
bool DefaultResolutionCheck(int width, int height, bool windowed) {
    if (windowed) return true;
    RendererImplementation* renderer = BXI_GetRenderer();
    return renderer ? renderer->IsDisplayModeSupported(width, height) : true;
}
BXResolutionCheck g_check = DefaultResolutionCheck;
BXRectangleDrawer g_rectangle = nullptr;

// Falls back to the host program's parameters when the engine has no program record. The result is
// a reference, so writes through it change that record.
BX_VideoParameters& ProgramVideo() {
    BraxoState& engine = BXI_GetEngineState();
    return engine.program ? engine.program->video : engine.host_program.video;
}

// The windowed flag comes from the renderer state, so requested_windowed has to be set before this
// call, as BXI_SelectOptimalResolution does.
void Request(int width, int height, const char* source) {
    RendererState& r = BXI_GetRendererState();
    BXI_RequestDisplay(width, height, r.requested_windowed, source);
}

// Width and height of one list entry ("1280x720"; "*" the screen buffer size).
void ParseEntry(const std::string& entry, int* width, int* height) {
    if (!entry.empty() && entry[0] == '*') {
        *width = g_screen.width;
        *height = g_screen.height;
        return;
    }
    *width = atoi(entry.c_str());
    // atoi stops at the first character that is not part of the number, so "1280x720" gives 1280
    // and then 720. An entry without an 'x' gets height 0, and its zero area makes the selection
    // loops skip it.
    size_t x = entry.find('x');
    *height = x == std::string::npos ? 0 : atoi(entry.c_str() + x + 1);
}

std::vector<std::string> SplitList(const char* list) {
    std::vector<std::string> entries;
    if (!list) return entries;
    std::string text(list);
    size_t start = 0;
    // After a trailing comma start equals the text's size, which substr still accepts; the entry
    // is then empty and the loop ends. "a,,b" returns only "a". No returned entry is empty, which
    // lets the caller read its first character untested.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (entry.empty()) break;  // the list stops at its first missing entry
        entries.push_back(entry);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return entries;
}

// Gives the screen buffer's size along the program's axes: a 720x1280 buffer under a landscape
// program yields a = 1280 and b = 720.
void Exchanged(float* a, float* b) {
    *a = static_cast<float>(g_screen.width);
    *b = static_cast<float>(g_screen.height);
    if (BXI_IsOrientationExchanged()) std::swap(*a, *b);
}

// The drawer takes its values by address. Without an installed drawer nothing is drawn.
void DrawRectangle(float x, float y, float w, float h) {
    if (g_rectangle) g_rectangle(&x, &y, &w, &h);
}

}  // namespace

DeviceScreenState& BXI_GetDeviceScreenState() { return g_screen; }
AutoscaleState& BXI_GetAutoscaleState() { return g_autoscale; }
OrientationState& BXI_GetOrientationState() { return g_orientation; }

// The desktop size provider, the resolution check and the rectangle drawer stay installed across a
// reset.
void BXI_ResetDisplayState() {
    g_screen = DeviceScreenState{};
    g_autoscale = AutoscaleState{};
    g_orientation = OrientationState{};
    g_zoom_x = g_zoom_y = 0;
}

void BXI_SetDesktopSizeProvider(BXDesktopSizeProvider provider) { g_desktop = provider; }
BXDesktopSizeProvider BXI_GetDesktopSizeProvider() { return g_desktop; }

void BXI_ReadDesktopSize() {
    // Starting from zeros means that a provider which writes nothing leaves the desktop unknown
    // instead of keeping an older size.
    int w = 0, h = 0;
    if (g_desktop) g_desktop(&w, &h);
    g_screen.desktop_width = w;
    g_screen.desktop_height = h;
}

// A null argument brings the default back, so g_check is never null and BXI_IsResolutionSupported
// can call it untested.
void BXI_SetResolutionCheck(BXResolutionCheck check) { g_check = check ? check : DefaultResolutionCheck; }
bool BXI_IsResolutionSupported(int width, int height, bool windowed) { return g_check(width, height, windowed); }
void BXI_SetRectangleDrawer(BXRectangleDrawer drawer) { g_rectangle = drawer; }
BXResolutionCheck BXI_GetResolutionCheck() { return g_check; }
BXRectangleDrawer BXI_GetRectangleDrawer() { return g_rectangle; }

int BXI_GetProgramCompareOrientation() {
    const BX_VideoParameters& v = BXI_GetEngineState().video;
    return v.reference_width > v.reference_height ? BX_ORIENTATION_LANDSCAPE : BX_ORIENTATION_PORTRAIT;
}

bool BXI_IsOrientationExchanged() {
    // 12 is 4 | 8, so either landscape direction counts, while the portrait values 1 and 2 give 0.
    bool screen_landscape = (g_screen.orientation & 12) != 0;
    bool program_landscape = BXI_GetProgramCompareOrientation() == BX_ORIENTATION_LANDSCAPE;
    return screen_landscape != program_landscape;
}

// Only a list that begins with '*' is expanded. The text written back begins with a size, so a
// later call leaves it alone. The order matters to BXI_SelectOptimalResolution, which prefers
// earlier entries: with the largest first, the larger of two similar shapes wins.
void BXI_ExpandResolutionList() {
    static const DisplayMode kSizes[] = {
        {640, 480},   {800, 600},   {960, 600},   {1024, 576},  {1024, 600},  {1024, 768},  {1152, 864},
        {1280, 720},  {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},
        {1400, 1050}, {1440, 900},  {1600, 900},  {1600, 1024}, {1600, 1200}, {1680, 1050}, {1768, 992},
        {1856, 1392}, {1920, 1080}, {1920, 1200}, {1920, 1440}, {2560, 1440}};
    BraxoState& engine = BXI_GetEngineState();
    if (!engine.resolutions || engine.resolutions[0] != '*') return;
    std::vector<DisplayMode> modes;
    if (RendererImplementation* renderer = BXI_GetRenderer()) {
        // The renderer's list is read through its text, the one public view of it.
        for (const std::string& entry : SplitList(renderer->GetDisplayModesText())) {
            DisplayMode m{};
            ParseEntry(entry, &m.width, &m.height);
            modes.push_back(m);
        }
    }
    // A built-in size is added only if the renderer did not report the same width and height.
    // Without a renderer these sizes make up the whole list, so it is never empty.
    for (const DisplayMode& size : kSizes) {
        bool listed = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
            return m.width == size.width && m.height == size.height;
        });
        if (!listed) modes.push_back(size);
    }
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        return BXI_CompareDisplayModesDescending(&a, &b) < 0;
    });
    BXString text("");
    for (size_t i = 0; i < modes.size(); ++i)
        text.AppendFormat("%s%ix%i", i == 0 ? "" : ",", modes[i].width, modes[i].height);
    BXI_SetStateString(engine.resolutions, text.text);
}

// The part before the slash selects the platform and the part after it the screen class, so "IOS"
// gives 1024x768 and "IOS/SMALL" 960x640. An unknown platform, or a known one that the table
// lacks, keeps 800x600. Table names are compared exactly, including case.
void BXI_GetTypicalResolution(const char* variant, int* width, int* height) {
    std::string platform, screen;
    if (variant) {
        std::string v(variant);
        size_t slash = v.find('/');
        platform = v.substr(0, slash);
        if (slash != std::string::npos) screen = v.substr(slash + 1);
    }
    static const struct {
        const char* name;
        int w, h;
    } kTypical[] = {{"WINDOWS", 1280, 720},      {"MAC", 1280, 720},        {"LINUX", 1280, 720},
                    {"WINDOWS_RT", 1280, 720},   {"TIZEN", 1280, 720},      {"SWITCH", 1280, 720},
                    {"WINDOWS_GAME_CORE", 1280, 720}, {"IOS", 1024, 768},  {"ANDROID", 854, 480},
                    {"WEBOS", 1024, 768},        {"QNX", 1024, 600},        {"PS3", 1920, 1080},
                    {"PS4", 1920, 1080},         {"XBOX_ONE", 1920, 1080},  {"APPLE_TV", 1920, 1080},
                    {"ANDROID_TV", 1920, 1080},  {"XBOX_ONE_GAME_CORE", 1920, 1080},
                    {"XBOX_SERIES_X", 1920, 1080}, {"PS_VITA", 960, 544},   {"WINDOWS_PHONE", 800, 480},
                    {"FLASH", 550, 400}};
    *width = 800;
    *height = 600;
    if (BXI_GetPlatformIdFromName(platform.c_str()) == 0) return;
    for (const auto& t : kTypical) {
        if (platform != t.name) continue;
        *width = t.w;
        *height = t.h;
        if (screen == "SMALL" && platform == "IOS") *width = 960, *height = 640;
        if (screen == "SMALL" && platform == "WEBOS") *width = 480, *height = 320;
        return;
    }
}

// Tries in turn the forced size, the entry closest to the desktop's aspect ratio, the first usable
// entry, then the desktop size for fullscreen or the smallest entry for a window. A success makes
// exactly one request. When every step fails, requested_windowed has still been changed.
bool BXI_SelectOptimalResolution(bool windowed, bool forced) {
    BraxoState& engine = BXI_GetEngineState();
    RendererState& renderer = BXI_GetRendererState();
    // force_resolution leaves the resolutions unread: the forced size is the choice then.
    if (!engine.resolutions && !engine.forced_resolution) return false;
    BXI_Print(BX_LOG_INFO, "Selecting optimal resolution for %s%s.", windowed ? "windowed" : "fullscreen",
              forced ? " (forcing)" : "");
    BXI_Print(BX_LOG_INFO, "Desktop size %dx%d.", g_screen.desktop_width, g_screen.desktop_height);
    renderer.requested_windowed = windowed;
    // A forced variant works like the forced argument: the desktop comparison and the support
    // check are skipped, and the first entry with a positive area wins.
    bool forcing = forced || engine.forced_variant != nullptr;

    if (engine.forced_resolution) {
        BXI_Print(BX_LOG_INFO, "Selected %dx%d. (forced)", engine.forced_width, engine.forced_height);
        Request(engine.forced_width, engine.forced_height, "force_resolution in developer.xml");
        return true;
    }

    std::vector<std::string> entries = SplitList(engine.resolutions);
    const int dw = g_screen.desktop_width, dh = g_screen.desktop_height;
    const bool desktop_known = dw > 0 && dh > 0;
    if (!forcing && desktop_known) {
        const double desktop_aspect = static_cast<double>(dw) / dh;
        double best_aspect = 10000.0;
        int best_w = 0, best_h = 0;
        bool chosen = false;
        // This pass looks at no more than 64 entries, and the next one at no more than 32.
        for (size_t i = 0; i < entries.size() && i < 64; ++i) {
            int w = 0, h = 0;
            ParseEntry(entries[i], &w, &h);
            // Only sizes that fit the desktop in both directions compete here. A "*" entry is 0x0
            // while the screen buffer size is unset, so it is dropped; the second pass has a
            // fallback size for it.
            if (int64_t{w} * h <= 0 || w > dw || h > dh) continue;
            double aspect = static_cast<double>(w) / h;
            // Once something is chosen, a later entry must be closer to the desktop's ratio and
            // also differ from the current best by more than 0.03. On a 1920x1080 desktop (1.778),
            // 1280x800 (1.600) gives way to 1280x720 (1.778), but 1360x768 (1.771) does not, so
            // near-equal shapes keep the earlier entry.
            if (chosen && !(std::fabs(best_aspect - desktop_aspect) > std::fabs(aspect - desktop_aspect) &&
                            std::fabs(best_aspect - aspect) > 0.03))
                continue;
            if (BXI_IsResolutionSupported(w, h, windowed)) {
                chosen = true;
                best_aspect = aspect;
                best_w = w;
                best_h = h;
            }
        }
        if (chosen) {
            BXI_Print(BX_LOG_INFO, "Closest supported aspect ratio is %dx%d (aspect %.2f vs desktop %.2f)", best_w,
                      best_h, best_aspect, desktop_aspect);
            Request(best_w, best_h, "the variant's resolutions");
            return true;
        }
    }

    BXI_Print(BX_LOG_INFO, "Trying to find any resolution.");
    int smallest_w = 0, smallest_h = 0;
    int64_t smallest_area = -1;
    // Reached when forcing, when the desktop size is unknown, or when no entry both fitted and was
    // supported. The desktop is no limit here, so a larger size can be taken.
    for (size_t i = 0; i < entries.size() && i < 32; ++i) {
        int w = 0, h = 0;
        if (entries[i][0] == '*' && (g_screen.width <= 0 || g_screen.height <= 0)) {
            if (engine.forced_variant) {
                BXI_GetTypicalResolution(engine.forced_variant, &w, &h);
            } else {
                w = engine.video.reference_width;
                h = engine.video.reference_height;
            }
            BXI_Print(BX_LOG_INFO, "Device screen size not set. Using typical fallback resolution %dx%d.", w, h);
        } else {
            ParseEntry(entries[i], &w, &h);
        }
        int64_t area = int64_t{w} * h;
        if (area <= 0) continue;
        // Recorded before the support check, so the last fallback has a size to request even if
        // the check refuses every entry.
        if (smallest_area < 0 || area < smallest_area) {
            smallest_area = area;
            smallest_w = w;
            smallest_h = h;
        }
        if (forcing || BXI_IsResolutionSupported(w, h, windowed)) {
            BXI_Print(BX_LOG_INFO, "Selected resolution %dx%d.", w, h);
            Request(w, h, "the variant's resolutions");
            return true;
        }
    }

    // The desktop size need not be in the list, but it still has to pass the check.
    if (!windowed && desktop_known && BXI_IsResolutionSupported(dw, dh, false)) {
        BXI_Print(BX_LOG_INFO, "Selecting desktop resolution for fullscreen.");
        Request(dw, dh, "the desktop size");
        return true;
    }
    // The default check accepts every windowed size, so the request below is reached only with
    // another check installed. It asks for the smallest entry although that check refused it.
    BXI_Print(BX_LOG_INFO, "Trying to select the smallest possible resolution.");
    // A list without any entry of positive size has nothing to request.
    if (windowed && desktop_known && smallest_area > 0) {
        Request(smallest_w, smallest_h, "the variant's resolutions");
        return true;
    }
    BXI_Print(BX_LOG_WARNING, "No resolution found in BXI_SelectOptimalResolution!");
    return false;
}

namespace {
const char* OrientationName(int o) {
    if (o == 1 || o == 2) return "PORTRAIT";
    if (o == 4 || o == 8) return "LANDSCAPE";
    return "UNKNOWN";
}
}  // namespace

// The reference size decides the program's orientation. The sizes are settled afterwards, with
// empty ones filled in first so that the final copy has real values to spread.
void BXI_SetupOrientation() {
    BraxoState& engine = BXI_GetEngineState();
    BX_VideoParameters& program = ProgramVideo();
    const BX_VideoParameters& v = engine.video;
    if (v.reference_width >= v.reference_height) {
        g_orientation.program_current = g_orientation.program_target = BX_ORIENTATION_LANDSCAPE_FLIPPED;
        g_orientation.program_mask = 12;
    } else {
        g_orientation.program_current = g_orientation.program_target = BX_ORIENTATION_PORTRAIT;
        g_orientation.program_mask = 3;
    }
    // Provisional: the desktop's shape stands only with a forced resolution. Otherwise the
    // program's size decides the orientation further down.
    g_screen.orientation =
        g_screen.desktop_width > g_screen.desktop_height ? BX_ORIENTATION_LANDSCAPE : BX_ORIENTATION_PORTRAIT;
    // One missing dimension replaces both, so width and height come from the same source.
    if (g_screen.width == 0 || g_screen.height == 0) {
        g_screen.width = engine.video.width;
        g_screen.height = engine.video.height;
    }
    if (program.width == 0 || program.height == 0) {
        BXI_Print(BX_LOG_INFO, "Important parameter is 0: width=%d height=%d override=%d. Forcing override.",
                  program.width, program.height, 0);
        program.width = engine.video.width;
        program.height = engine.video.height;
        BXI_Print(BX_LOG_INFO, "Parameters after override: width=%d height=%d override=%d.", program.width,
                  program.height, 1);
    }
    // Without a forced resolution the program's record wins and is copied to the current
    // parameters and the screen buffer. It must not hold the reference size yet, or the chosen
    // size would be lost.
    if (!engine.forced_resolution) {
        g_screen.width = engine.video.width = program.width;
        g_screen.height = engine.video.height = program.height;
        g_screen.orientation = program.width >= program.height ? BX_ORIENTATION_LANDSCAPE : BX_ORIENTATION_PORTRAIT;
    }
    BXI_Print(BX_LOG_INFO, "Program orientation: %s.", OrientationName(g_orientation.program_current));
    BXI_Print(BX_LOG_INFO, "Native device screen buffer orientation: %s.", OrientationName(g_screen.orientation));
}

// Relies on the screen size and orientation left by BXI_SetupOrientation, because
// BXI_UpdateAutoscale computes the factors from them.
void BXI_SetupAutoscale() {
    BraxoState& engine = BXI_GetEngineState();
    BX_VideoParameters& v = engine.video;
    g_autoscale.enabled = engine.autoscale;
    if (g_autoscale.enabled) {
        BXI_Print(BX_LOG_SYSTEM, "Setting up autoscaling from %dx%d -> %dx%d.", v.reference_width, v.reference_height,
                  v.width, v.height);
        if (v.reference_width == v.width && v.reference_height == v.height) {
            BXI_Print(BX_LOG_SYSTEM, "Target resolution matches source, no need for scaling.");
            g_autoscale.enabled = false;
        } else {
            // Only the program's record takes the reference size: the window, the back buffer
            // and the renderer keep the chosen size held in the current parameters.
            BX_VideoParameters& program = ProgramVideo();
            program.width = v.reference_width;
            program.height = v.reference_height;
            BXI_UpdateAutoscale();
            BXI_UpdateOverlayZoomOffsets();
            BXI_Print(BX_LOG_SYSTEM, "Offset x=%.2f y=%.2f", g_autoscale.ox, g_autoscale.oy);
            BXI_Print(BX_LOG_SYSTEM, "Scale x=%.2f y=%.2f", g_autoscale.sx, g_autoscale.sy);
            return;
        }
    }
    // Neutral values matter even with scaling off: BXI_SetupFrameProjection multiplies by sx and
    // sy, and BXI_DrawLetterboxBars reads ox and oy, without testing enabled first.
    g_autoscale.ox = g_autoscale.oy = 0.0f;
    g_autoscale.sx = g_autoscale.sy = 1.0f;
    g_autoscale.inverse_sx = g_autoscale.inverse_sy = 1.0f;
}

// Derives factors and centring offsets from the buffer and reference sizes. For a 640x480
// reference in a 1280x720 buffer the factors are 2 and 1.5. Keeping the aspect ratio makes both
// 1.5, so the picture is 960x720 with ox = (1280 - 960) / 2 = 160 and oy = 0. An early return
// leaves the previous values in place.
void BXI_UpdateAutoscale() {
    if (!g_autoscale.enabled) return;
    const BX_VideoParameters& v = BXI_GetEngineState().video;
    // A reference size of 0 cannot be scaled from.
    if (v.reference_width <= 0 || v.reference_height <= 0) return;
    float a, b;
    Exchanged(&a, &b);
    float sx = a / static_cast<float>(v.reference_width);
    float sy = b / static_cast<float>(v.reference_height);
    if (BXI_HasFeature("AUTOSCALE_RETAIN_ASPECT_RATIO")) sx = sy = std::min(sx, sy);
    // A buffer size of 0 gives a factor of 0, which would be divided by below. The negated
    // comparisons also reject NaN.
    if (!(sx > 0.0f) || !(sy > 0.0f)) return;
    g_autoscale.sx = sx;
    g_autoscale.sy = sy;
    // Truncation gives whole pixels. It also drops the tiny rounding remainder when each axis
    // fills the buffer, which would otherwise count as a bar.
    g_autoscale.ox = static_cast<float>(BXI_TruncateToIntSafe((a - static_cast<float>(v.reference_width) * sx) * 0.5f));
    g_autoscale.oy = static_cast<float>(BXI_TruncateToIntSafe((b - static_cast<float>(v.reference_height) * sy) * 0.5f));
    g_autoscale.inverse_sx = 1.0f / sx;
    g_autoscale.inverse_sy = 1.0f / sy;
}

// The offsets are the margins, in buffer pixels, that centre the zoomed picture. A zoom of 0.5 on
// 1280x720 gives 320 and 180, and a zoom of 1 gives 0.
void BXI_UpdateOverlayZoomOffsets() {
    BraxoState& engine = BXI_GetEngineState();
    float a, b;
    Exchanged(&a, &b);
    const float z = engine.overlay_zoom;
    engine.overlay_offset_x = BXI_TruncateToIntSafe((a - z * a) * 0.5f);
    engine.overlay_offset_y = BXI_TruncateToIntSafe((b - z * b) * 0.5f);
}

float BXI_GetOrientationAngle(int orientation) {
    switch (orientation) {
        case BX_ORIENTATION_PORTRAIT_UPSIDE_DOWN: return 180.0f;
        case BX_ORIENTATION_LANDSCAPE: return -90.0f;
        case BX_ORIENTATION_LANDSCAPE_FLIPPED: return 90.0f;
        default: return 0.0f;
    }
}

void BXI_AdvanceOrientationTransition(float step) {
    OrientationState& o = g_orientation;
    if (o.program_current == o.program_target) return;
    o.transition_time += step;
    // With a duration of 0 the turn ends on its first step. Clearing the time lets the next turn
    // start from 0.
    if (o.transition_time >= o.transition_duration) {
        o.transition_time = 0.0f;
        o.program_current = o.program_target;
    }
}

void BXI_UpdateFrameOrientation() {
    OrientationState& o = g_orientation;
    const BX_VideoParameters& program = ProgramVideo();
    o.program_mask = program.width > program.height ? 12 : 3;
    o.angle = BXI_GetOrientationAngle(o.program_current);
    // The duration test guards the division. Halfway values are eased: at t = 0.25, s = 0.0625 *
    // 2.5 = 0.15625, so a turn from 90 to -90 degrees stands at 61.875.
    if (o.program_current != o.program_target && o.transition_duration > 0.0f) {
        const float t = o.transition_time / o.transition_duration;
        const float s = t * t * (3.0f - 2.0f * t);
        o.angle = (1.0f - s) * o.angle + s * BXI_GetOrientationAngle(o.program_target);
    }
}

// Builds the transform from right to left: move the program's centre to the origin, turn if
// needed, scale, then move to the buffer's centre. With a 640x480 program, a factor of 1.5 and a
// 1280x720 buffer, the corner (0, 0) goes to (-320, -240), (-480, -360) and finally (160, 0),
// which matches the autoscale offset. The result stays pushed on the world transform stack.
void BXI_SetupFrameProjection() {
    const BraxoState& engine = BXI_GetEngineState();
    const float z = engine.overlay_zoom;
    float fx = z * g_autoscale.sx, fy = z * g_autoscale.sy;
    // sx and sy belong to the program's axes, but the scale is applied after the turn, along the
    // buffer's axes, so they change places when the orientations differ.
    if (g_autoscale.enabled && BXI_IsOrientationExchanged()) std::swap(fx, fy);
    float m[16], t[16], r[16];
    BXI_SetMatrixIdentity(m);
    m[3] = static_cast<float>(g_screen.width) / 2.0f;
    m[7] = static_cast<float>(g_screen.height) / 2.0f;
    if (g_autoscale.enabled || z != 1.0f) {
        BXI_SetMatrixIdentity(t);
        t[0] = fx;
        t[5] = fy;
        BXI_MultiplyMatrices(r, m, t);
        memcpy(m, r, sizeof m);
    }
    // A screen buffer whose size the system imposes cannot be turned with the device: the
    // picture is turned instead, about the buffer's centre.
    if (g_screen.size_fixed && BXI_IsOrientationExchanged()) {
        const float radians = g_orientation.angle * 3.14159265358979f / 180.0f;
        const float c = std::cos(radians), sn = std::sin(radians);
        BXI_SetMatrixIdentity(t);
        t[0] = c;
        t[1] = -sn;
        t[4] = sn;
        t[5] = c;
        BXI_MultiplyMatrices(r, m, t);
        memcpy(m, r, sizeof m);
    }
    const BX_VideoParameters& program = ProgramVideo();
    BXI_SetMatrixIdentity(t);
    t[3] = -static_cast<float>(program.width) / 2.0f;
    t[7] = -static_cast<float>(program.height) / 2.0f;
    BXI_MultiplyMatrices(r, m, t);
    BX_Graphics_PushWorldTransform(r);
}

// Expects the transform from BXI_SetupFrameProjection to be in force: all positions are in program
// units, and the bars lie just outside the rectangle from (0, 0) to (vw, vh).
void BXI_DrawLetterboxBars() {
    const BraxoState& engine = BXI_GetEngineState();
    const BX_VideoParameters& program = ProgramVideo();
    const float vw = static_cast<float>(program.width);
    const float vh = static_cast<float>(program.height);
    const float one = 1.0f, black = 0.0f, white = 1.0f;
    const float z = engine.overlay_zoom;
    // The lower bound keeps 1 / z finite. Dividing by the zoom turns buffer pixels into program
    // units: at a zoom of 0.5 an offset of 320 becomes 640 units.
    if (z < 1.0f && z > 0.0f) {
        float u = 1.0f / z;
        float zx = static_cast<float>(engine.overlay_offset_x), zy = static_cast<float>(engine.overlay_offset_y);
        float L = -zx * u, T = -zy * u, PW = vw * u, PH = vh * u;
        BX_Graphics_SetAlpha(&one);
        BX_Graphics_SetColor(&black, &black, &black);
        BX_Graphics_SetBlendMode(BX_BLEND_MODE_ALPHA);
        // Each of these four bars reaches 2 units past the computed margin. The top one starts at
        // T - 2 and is zy * u + 2 high, so it ends exactly at 0, the picture's edge.
        DrawRectangle(L, T - 2, PW, zy * u + 2);
        DrawRectangle(L, vh, PW, zy * u + 2);
        DrawRectangle(L - 2, T, zx * u + 2, PH);
        DrawRectangle(vw, T, zx * u + 2, PH);
    }
    bool bars_y = g_autoscale.oy > 0.0f, bars_x = g_autoscale.ox > 0.0f;
    if (!bars_y && !bars_x) return;
    BX_Graphics_SetAlpha(&one);
    BX_Graphics_SetColor(&black, &black, &black);
    BX_Graphics_SetBlendMode(BX_BLEND_MODE_ALPHA);
    if (bars_y) {
        // Three program widths starting at -vw also cover the corners beside the picture.
        DrawRectangle(-vw, vh, 3 * vw, vh);
        DrawRectangle(-vw, -vh, 3 * vw, vh);
    }
    if (bars_x) {
        // The extra unit above and below lets the side bars overlap the picture's top and bottom
        // edges.
        DrawRectangle(vw, -1, vw, vh + 2);
        DrawRectangle(-vw, -1, vw, vh + 2);
    }
    BX_Graphics_SetColor(&white, &white, &white);
}

// With an offset of 160 and a factor of 1.5, x = 460 becomes 300 and then 200. Nothing is clamped:
// x = 0, over the left bar, gives -106. If either pointer is null, neither value is changed.
void BXI_MapPointerThroughAutoscale(int* x, int* y) {
    if (!g_autoscale.enabled || !x || !y) return;
    *x = BXI_TruncateToIntSafe(static_cast<float>(BXI_TruncateToIntSafe(static_cast<float>(*x) - g_autoscale.ox)) *
                               g_autoscale.inverse_sx);
    *y = BXI_TruncateToIntSafe(static_cast<float>(BXI_TruncateToIntSafe(static_cast<float>(*y) - g_autoscale.oy)) *
                               g_autoscale.inverse_sy);
}
