// The developer overlays: the frame rate, the memory graph, the frame-time graph, the
// information panel, the sound channels, the simulated notch and the time-delta test, and
// the keys F4 (resource listing) and F5 (reload of changed resources).
//
// Rules:
// - Only the SHOW_FPS box and the time-delta test draw outside developer mode; every other
//   overlay is tested per frame and costs nothing while its key is up or its feature unset.
// - The memory estimates are refreshed every 30th frame; the graph stores a value only when
//   the total changed, and keeps at most as many bars as three quarters of its width hold.
// - A window too small for the frame-time graph draws no graph (and records nothing).
// - Main thread only; the resource and channel tables are read without their locks.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "audio/sound_channels.h"
#include "base/util/strings.h"
#include "core/api/interface_tables.h"
#include "core/api/root_services.h"
#include "core/config/features.h"
#include "core/config/platform_tables.h"
#include "core/engine_state.h"
#include "core/log/log.h"
#include "devtools/devtools_internal.h"
#include "filesystem/file_api.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/bitmaps/bitmap_manager.h"
#include "graphics/core/display.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/core/shader_record.h"
#include "audio/sound_records.h"

namespace {

constexpr int kF1 = 112, kF2 = 113, kF3 = 114, kF4 = 115, kF5 = 116, kF6 = 117;
// Upper bound for the samples in the frame-time graph, which shows one per pixel: a window 1280
// wide uses 1260 slots, and from a width of 2068 on all of them are in use.
constexpr int kFrameTimeSlots = 2048;
constexpr int64_t kMB = 1048576;
constexpr const char* kConsoleFont = "core/console.mft";

// Frames and time gathered since the last update, and the rate worked out at that update. The rate
// holds its value between updates and reads 0 until the first one.
struct Rate {
    int frames = 0;
    float accumulated = 0.0f;
    float rate = 0.0f;
};

struct FrameTimeHistory {
    float times[kFrameTimeSlots] = {};
    int index = 0;
    float top = 0.1f;
};

// Indexes both series and peaks. kTotal is a reading of its own, not a sum of the others, and is
// not drawn as a band: it decides whether a sample is stored and how far the scale grows.
enum Series { kTotal, kGpu, kSystem, kSound, kVertex, kSeriesCount };

// The series are appended to and trimmed together, so index i is the same sample in each of them.
// The stacking array is sized from kTotal and indexed by the other series on the strength of that.
struct MemoryGraph {
    std::vector<uint32_t> series[kSeriesCount];
    std::vector<int64_t> stacking;
    // Highest values stored since the graph was created. A peak stays when the sample that set it
    // is trimmed from the series.
    uint32_t peaks[kSeriesCount] = {};
    bool font_fetched = false;
    FontRecord* font = nullptr;
    int64_t scale = 33554432;  // 32 MB
    int bar_width = 2;
    int spacing = 10;
    // The defaults matter before the graph is first shown: sampling limits the series by width,
    // which takes the window's size only in DrawMemoryGraph.
    int left = 0, top = 0, width = 800, height = 600;
    int64_t grid_step = 10485760;  // 10 MB
    int frame_counter = 0;
};

struct Overlays {
    Rate rate;
    FrameTimeHistory history;
    std::unique_ptr<MemoryGraph> graph;
    std::deque<float> time_deltas;  // newest first
    double sweep = 0.0;
    bool panel_font_fetched = false;
    FontRecord* panel_font = nullptr;
};

Overlays g;

bool Held(int key) { return BX_GetInputState(key) != 0; }

FontRecord* PanelFont() {
    if (!g.panel_font_fetched) {
        // Set before the lookup, so a missing font file costs one search and not one in each
        // frame.
        g.panel_font_fetched = true;
        g.panel_font = bxdraw::GetFontIfPresent(kConsoleFont);
        if (!g.panel_font || g.panel_font->height == 0) g.panel_font = bxdraw::DefaultFont();
    }
    return g.panel_font;
}

int LineHeight(const FontRecord* font) { return font ? font->line_height : 0; }

void DrawFps() {
    FontRecord* font = bxdraw::DefaultFont();
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(g.rate.rate));
    const float w = bxdraw::TextWidth(font, text);
    const float h = font ? static_cast<float>(font->height) : 0.0f;
    bxdraw::Color(0.0f, 0.0f, 0.0f);
    bxdraw::Alpha(0.8f);
    // The box starts one pixel outside the text at (2, 2) and is two pixels larger than it, which
    // leaves a margin of one pixel on each side.
    bxdraw::Rectangle(1.0f, 1.0f, w + 2.0f, h + 2.0f);
    bxdraw::Color(1.0f, 1.0f, 1.0f);
    bxdraw::Alpha(1.0f);
    bxdraw::BlendMode(1);
    bxdraw::TextAlignment(0);
    bxdraw::TextTransform(1.0f, 1.0f, 0.0f);
    bxdraw::Text(font, 2.0f, 2.0f, text);
}

void DrawFrameTimeGraph(float t) {
    const int n = std::min(BXI_GetEngineState().video.width - 20, kFrameTimeSlots);
    // Besides skipping a window too narrow to draw in, this keeps n from being zero or negative in
    // the modulo operations below.
    if (n < 1) return;
    FrameTimeHistory& h = g.history;
    // The window may have become narrower since the last frame, leaving the index beyond the
    // samples now in use. Recording then starts again at slot 0.
    if (h.index >= n) h.index = 0;
    h.top = 0.1f;
    h.times[h.index] = t;
    bxdraw::Alpha(0.8f);
    bxdraw::Color(0.0f, 0.0f, 0.0f);
    bxdraw::Rectangle(10.0f, 10.0f, static_cast<float>(n), 100.0f);
    bxdraw::Color(0.0f, 1.0f, 0.0f);
    bxdraw::TextF(bxdraw::DefaultFont(), 10.0f, 10.0f, "High: %dms", static_cast<int>(h.top * 1000.0f));
    bxdraw::Alpha(0.5f);
    bxdraw::Color(1.0f, 0.0f, 0.0f);
    // Pixels per second of frame time: 100 / 0.1 gives 1000. The red line for a frame of 33.3 ms
    // therefore lies 33.3 pixels above the base at 110, at about y 76.7.
    const float s = 100.0f / h.top;
    const float target = 110.0f - s * 0.03333333f;
    bxdraw::Line(10.0f, target, static_cast<float>(n + 10), target);
    bxdraw::Alpha(1.0f);
    bxdraw::Color(0.0f, 1.0f, 0.0f);
    float px = 10.0f, py = 110.0f;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(i + 10);
        const float y = 110.0f - h.times[(h.index + i) % n] * s;
        bxdraw::Line(px, py, x, y);
        px = x;
        py = y;
    }
    // Wraps at n, not at the size of the array, so the slots form a ring as long as the graph is
    // wide.
    h.index = (h.index + 1) % n;
}

// Samples the memory estimates into the series. It runs in developer mode whether or not the graph
// is shown, so F2 brings up a history that is already filled. The graph must exist before the
// call.
void UpdateMemoryGraph() {
    MemoryGraph& m = *g.graph;
    // The counter starts at 0, so the first call samples at once and the next sample comes 30
    // calls later.
    if (m.frame_counter++ % 30 != 0) return;
    BX_CallFunction("RefreshMemUsageEstimates", "");
    uint32_t values[kSeriesCount];
    // The estimates must be refreshed before these reads. The cast keeps a value of 2 GB or more,
    // negative as an int, as the positive byte count. The legend in DrawMemoryGraph queries the
    // same numbers, so the two places must agree.
    values[kTotal] = static_cast<uint32_t>(BX_GetInputState(2000));
    values[kGpu] = static_cast<uint32_t>(BX_GetInputState(2002));
    values[kSound] = static_cast<uint32_t>(BX_GetInputState(2004));
    values[kSystem] = static_cast<uint32_t>(BX_GetInputState(2001));
    values[kVertex] = static_cast<uint32_t>(BX_GetInputState(2005));
    const std::vector<uint32_t>& total = m.series[kTotal];
    // A steady total is still stored until the last four samples equal it; after that nothing is
    // added until it changes. The test looks at the total alone, so a shift between the parts that
    // leaves the total the same does not restart it.
    if (total.size() >= 4 && std::all_of(total.end() - 4, total.end(), [&](uint32_t v) { return v == values[kTotal]; }))
        return;
    for (int i = 0; i < kSeriesCount; ++i) {
        m.series[i].push_back(values[i]);
        m.peaks[i] = std::max(m.peaks[i], values[i]);
    }
    // With bars of 2 pixels and a width of 800 the limit is 600 pixels: 300 samples stay, and the
    // 301st pushes out the oldest. It is taken from every series, which keeps their indexes
    // aligned.
    if (static_cast<float>(m.bar_width) * static_cast<float>(total.size()) > static_cast<float>(m.width) * 0.75f)
        for (auto& series : m.series) series.erase(series.begin());
}

void DrawGrid(MemoryGraph& m) {
    const float left = static_cast<float>(m.left), top = static_cast<float>(m.top);
    const float width = static_cast<float>(m.width), height = static_cast<float>(m.height);
    bxdraw::BlendMode(1);
    bxdraw::Alpha(0.6f);
    bxdraw::Color(0.0f, 0.0f, 0.0f);
    bxdraw::Rectangle(left, top, width, height);
    bxdraw::Color(0.9f, 0.9f, 0.9f);
    bxdraw::Alpha(1.0f);
    bxdraw::Rectangle(left, top + height, width, 4.0f);
    bxdraw::TextAlignment(4);
    bxdraw::TextTransform(0.7f, 0.7f, 0.0f);
    // Whole steps only: 32 MB over 10 MB gives 3, so lines are drawn for 0, 10 and 20 MB, from the
    // bottom up. The line at 0 gets no label.
    const int64_t steps = m.scale / m.grid_step;
    for (int64_t i = 0; i < steps; ++i) {
        const float y = top + height - static_cast<float>(m.spacing * i);
        bxdraw::Color(0.4f, 0.4f, 0.4f);
        bxdraw::Rectangle(left, y, width, 1.0f);
        bxdraw::Color(0.7f, 0.7f, 0.7f);
        const int64_t mb = (m.grid_step * i) / kMB;
        if (mb != 0) bxdraw::TextF(m.font, left + 5.0f, y, "%d MB", static_cast<int>(mb));
    }
}

// Draws one series as a band on top of those drawn before it, then adds its values to the stacking
// array for the next. The array must have been reset to zeros, one for each sample, before the
// first band.
void DrawSeries(MemoryGraph& m, const std::vector<uint32_t>& series, float r, float gr, float b) {
    const size_t count = series.size();
    if (count < 2) return;
    // The same ratio that spaces the grid lines, so a bar of 10 MB is exactly one grid step high
    // before rounding.
    const float pixels_per_byte = static_cast<float>(m.spacing) / static_cast<float>(m.grid_step);
    // The distance between bars shrinks when the samples would not fit the width; the bars
    // themselves keep their full width and may then overlap.
    const float bw = std::min(static_cast<float>(m.width) / static_cast<float>(count), static_cast<float>(m.bar_width));
    bxdraw::Color(r, gr, b);
    for (size_t i = 0; i < count; ++i) {
        const float v = static_cast<float>(series[i]);
        const float base = static_cast<float>(m.stacking[i]);
        const float x = static_cast<float>(i) * bw + static_cast<float>(m.left) + 50.0f;
        // The trip through an integer drops the fraction, so bars begin on whole pixels. The extra
        // 50 pixels in x keep the bars clear of the scale's labels at the left edge.
        const float y = static_cast<float>(static_cast<int64_t>(static_cast<float>(m.top + m.height) - (base + v) * pixels_per_byte));
        bxdraw::Rectangle(x, y, static_cast<float>(m.bar_width), static_cast<float>(static_cast<int64_t>(v * pixels_per_byte)));
    }
    // Done after the whole band is drawn, since the loop above still needs the old bases.
    for (size_t i = 0; i < count; ++i) m.stacking[i] += series[i];
}

void DrawMemoryGraph() {
    const BraxoState& state = BXI_GetEngineState();
    if (!state.program) return;
    MemoryGraph& m = *g.graph;
    if (!m.font_fetched) {
        m.font_fetched = true;
        // Only the font file itself counts here, not the ".xml" source that GetFontIfPresent also
        // accepts.
        m.font = BX_FileSystem_FileExists(kConsoleFont) ? bxdraw::GetFont(kConsoleFont) : nullptr;
        if (!m.font) m.font = bxdraw::DefaultFont();
    }
    m.left = 50;
    m.top = 50;
    m.width = state.program->video.width - 100;
    m.height = state.program->video.height - 100;
    const int64_t steps = m.scale / m.grid_step;
    // A height of 620 with 3 steps gives 206 pixels a step. The lower limit of 2 keeps the lines
    // apart in a very low window, and the test of steps avoids a division by zero.
    m.spacing = std::max<int>(2, steps > 0 ? static_cast<int>(m.height / steps) : 2);
    // Each stored total above the scale raises it by 20 MB, so one sample of 40 MB takes it from
    // 32 MB to 52 MB. The scale does not shrink again when usage falls.
    for (uint32_t value : m.series[kTotal])
        if (m.scale < value) m.scale += 2 * m.grid_step;
    DrawGrid(m);
    // Clears the bases left by the last frame and matches their number to the samples. The order
    // of the four calls below is the order of the bands from bottom to top.
    m.stacking.assign(m.series[kTotal].size(), 0);
    bxdraw::Color(1.0f, 1.0f, 1.0f);
    DrawSeries(m, m.series[kSound], 0.3f, 0.9f, 0.3f);
    DrawSeries(m, m.series[kGpu], 0.9f, 0.3f, 0.3f);
    DrawSeries(m, m.series[kSystem], 0.3f, 0.3f, 0.9f);
    DrawSeries(m, m.series[kVertex], 0.9f, 0.9f, 0.3f);

    bxdraw::TextTransform(1.0f, 1.0f, 0.0f);
    bxdraw::TextAlignment(0);
    const float lx = static_cast<float>(m.width) * 0.6f + static_cast<float>(m.left);
    const float ly = static_cast<float>(m.height) * 0.4f + static_cast<float>(m.top);
    const float step = static_cast<float>(LineHeight(m.font) + 3);
    bxdraw::Color(0.0f, 0.0f, 0.0f);
    bxdraw::Alpha(0.5f);
    bxdraw::Rectangle(lx - 5.0f, ly - 5.0f, 300.0f, (step + 1.0f) * 5.0f);
    struct Row {
        const char* format;
        int state;
        Series series;
        float r, g, b;
    };
    // Each colour repeats that of the band drawn above for the same series, so a change has to be
    // made in both places. The entry with a null format leaves an empty row before the total.
    const Row rows[] = {{"System mem %.1f MB (peak %.1f MB)", 2001, kSystem, 0.3f, 0.3f, 0.9f},
                        {"GPU %.1f MB (peak %.1f MB)", 2002, kGpu, 0.9f, 0.3f, 0.3f},
                        {"Sound %.1f MB (peak %.1f MB)", 2004, kSound, 0.3f, 0.9f, 0.3f},
                        {"Vertex data %.1f MB (peak %.1f MB)", 2005, kVertex, 0.9f, 0.9f, 0.3f},
                        {nullptr, 0, kTotal, 0, 0, 0},
                        {"Total %.1f MB (peak %.1f MB)", 2000, kTotal, 1.0f, 1.0f, 1.0f}};
    float y = ly;
    for (const Row& row : rows) {
        if (row.format) {
            bxdraw::ColorWithAlpha(row.r, row.g, row.b, 1.0f);
            // The current value is read directly while the peak comes from the stored samples.
            // Each format must keep exactly two floating-point fields to match these arguments.
            bxdraw::TextF(m.font, lx, y, row.format,
                          static_cast<double>(static_cast<uint32_t>(BX_GetInputState(row.state))) / kMB,
                          static_cast<double>(m.peaks[row.series]) / kMB);
        }
        y += step;
    }
    bxdraw::Color(1.0f, 1.0f, 1.0f);
    bxdraw::TextAlignment(0);
}

// Counts the records that have a name. The used count alone would not do, because the range it
// covers can hold records without one.
int NamedBitmaps() {
    int n = 0;
    for (int i = 0; i < BXI_GetBitmapUsedCount(); ++i)
        if (const BitmapRecord* b = BXI_GetBitmapRecord(i); b && b->name) ++n;
    return n;
}
int NamedFonts() {
    int n = 0;
    for (int i = 0; i < BXI_GetFontUsedCount(); ++i)
        if (const FontRecord* f = BXI_GetFontRecord(i); f && f->name) ++n;
    return n;
}
int NamedSounds() {
    int used = 0, n = 0;
    // The call reports the count through its argument. Starting from 0 means the loop reads
    // nothing if the argument is left untouched.
    const SoundRecord* sounds = BXI_GetSoundRecords(&used);
    for (int i = 0; i < used; ++i)
        if (sounds[i].name) ++n;
    return n;
}
int NamedShaders() {
    const ShaderRecord* table = BXI_GetShaderTable();
    int n = 0;
    // The table pointer is part of the loop condition, so a null table counts as 0 shaders.
    for (int i = 0; table && i < BXI_GetShaderCount(); ++i)
        if (table[i].name) ++n;
    return n;
}

// Builds the text of five columns first and then draws them in one loop, so the layout does not
// depend on how many lines a column holds.
void DrawInfoPanel() {
    const BraxoState& state = BXI_GetEngineState();
    const DeviceScreenState& screen = BXI_GetDeviceScreenState();
    const AutoscaleState& autoscale = BXI_GetAutoscaleState();
    FontRecord* font = PanelFont();
    const float line = static_cast<float>(LineHeight(font));
    bxdraw::Color(0.0f, 0.0f, 0.0f);
    bxdraw::Alpha(0.8f);
    bxdraw::Rectangle(0.0f, 0.0f, static_cast<float>(screen.width), 210.0f);
    bxdraw::TextTransform(1.0f, 1.0f, 0.0f);

    std::vector<std::vector<BXString>> columns(5);
    columns[0] = {"Device Info:", BXString::FromFormat("Screen: %dx%d", screen.width, screen.height),
                  BXString::FromFormat("Desktop: %dx%d", screen.desktop_width, screen.desktop_height),
                  screen.size_fixed ? "Fixed resolution" : "Free resolution"};
    const int o = screen.orientation;
    columns[0].push_back(BXString::FromFormat(
        "Orientation: %s", o == 1 || o == 2 ? "PORTRAIT" : o == 4 || o == 8 ? "LANDSCAPE" : "UNKNOWN"));

    // The result is dereferenced without a test, so a host that supplies startup_video must answer
    // a valid record.
    const BX_VideoParameters& boot = *BXI_GetDevToolsHostLink().startup_video();
    columns[1] = {"Boot Settings:",
                  BXString::FromFormat("Screen: %dx%d (%s)", boot.width, boot.height, boot.windowed ? "window" : "fullscreen")};
    if (autoscale.enabled) {
        columns[1].push_back("Autoscaling");
        columns[1].push_back(BXString::FromFormat("Scale X %.3f", static_cast<double>(autoscale.sx)));
        columns[1].push_back(BXString::FromFormat("Scale Y %.3f", static_cast<double>(autoscale.sy)));
        columns[1].push_back(BXString::FromFormat("Offset X %.3f", static_cast<double>(autoscale.ox)));
        columns[1].push_back(BXString::FromFormat("Offset Y %.3f", static_cast<double>(autoscale.oy)));
    } else {
        columns[1].push_back("Not autoscaling");
    }
    // The zoom lines appear only while the zoom differs from exactly 1, behind an empty string
    // that serves as a blank line.
    if (state.overlay_zoom != 1.0f) {
        columns[1].push_back("");
        columns[1].push_back("Overlay Zoom");
        columns[1].push_back(BXString::FromFormat("Zoom %.3f", static_cast<double>(state.overlay_zoom)));
        columns[1].push_back(BXString::FromFormat("Offset X %.3f", static_cast<double>(state.overlay_offset_x)));
        columns[1].push_back(BXString::FromFormat("Offset Y %.3f", static_cast<double>(state.overlay_offset_y)));
    }
    columns[2] = {"Program:"};
    // Without a program the column keeps just its heading.
    if (const BX_ProgramInterface* p = state.program) {
        columns[2].push_back(BXString::FromFormat("Current size %dx%d", p->video.width, p->video.height));
        columns[2].push_back(BXString::FromFormat("Ref size %dx%d", p->video.reference_width, p->video.reference_height));
        columns[2].push_back(BXString::FromFormat("Validated size %dx%d", state.video.width, state.video.height));
        columns[2].push_back(BXString::FromFormat("Title: %s", p->title));
        columns[2].push_back(BXString::FromFormat("Version: %s", p->version));
    }
    columns[3] = {"System:",
                  BXString::FromFormat("Native platform: %s", BXI_GetPlatformName(state.device_info.platform_id)),
                  BXString::FromFormat("Mouse %d, %d", BX_GetInputState(BX_INPUT_MOUSE_X), BX_GetInputState(BX_INPUT_MOUSE_Y))};
    // The second number of each pair is a literal here and does not follow the tables.
    columns[4] = {"Resources:", BXString::FromFormat("Bitmaps: %d / %d", NamedBitmaps(), 3072),
                  BXString::FromFormat("Sounds: %d / %d", NamedSounds(), 512),
                  BXString::FromFormat("Fonts: %d / %d", NamedFonts(), 32),
                  BXString::FromFormat("Shaders: %d / %d", NamedShaders(), 128)};

    for (size_t c = 0; c < columns.size(); ++c) {
        // Columns start at 5, 205, 405, 605 and 805. The separators stand 15 pixels to the left of
        // each column but the first, at 190, 390 and so on.
        const float x = 5.0f + 200.0f * static_cast<float>(c);
        if (c > 0) {
            bxdraw::Color(0.7f, 0.7f, 0.7f);
            bxdraw::Rectangle(x - 15.0f, 5.0f, 1.0f, 200.0f);
        }
        float y = 5.0f;
        for (size_t r = 0; r < columns[c].size(); ++r) {
            if (r == 0) bxdraw::Color(1.0f, 1.0f, 1.0f);
            else bxdraw::Color(0.7f, 0.7f, 0.7f);
            bxdraw::Text(font, x, y, columns[c][r].text);
            y += line;
        }
    }
}

}  // namespace

void BXI_DrawDeveloperOverlays(float t) {
    BraxoState& state = BXI_GetEngineState();
    ++g.rate.frames;
    // Time is added in whole milliseconds: a frame of 16.7 ms counts as 16. After 94 such frames
    // the sum is 1.504, above the limit of 1.5, and the rate becomes 94 / 1.504 = 62.5.
    g.rate.accumulated += static_cast<float>(static_cast<int>(t * 1000.0f)) * 0.001f;
    if (g.rate.accumulated > 1.5f) {
        g.rate.rate = static_cast<float>(g.rate.frames) / g.rate.accumulated;
        g.rate.frames = 0;
        g.rate.accumulated = 0.0f;
    }
    // Must stay ahead of the developer mode test, since this box may also be drawn outside it. The
    // counting above comes earlier still, so the rate is current in either mode.
    if (BXI_GetDevToolsHostLink().show_fps()) DrawFps();
    if (!state.developer_mode) return;

    if (!g.graph) g.graph = std::make_unique<MemoryGraph>();
    UpdateMemoryGraph();
    bxdraw::TextAlignment(0);
    bxdraw::Color(1.0f, 1.0f, 1.0f);
    bxdraw::Alpha(1.0f);
    bxdraw::BlendMode(1);
    if (Held(kF1)) bxdraw::TextF(bxdraw::DefaultFont(), 100.0f, 50.0f, "%.0f", static_cast<double>(g.rate.rate));
    if (Held(kF2)) DrawMemoryGraph();
    if (Held(kF3)) DrawFrameTimeGraph(t);
    // The key's state is tested, not its press, so this call and the reload below are made in each
    // frame while the key is down.
    if (Held(kF4)) BX_CallFunction("ListResourceUsage", nullptr);
    if (Held(kF5)) BX_CallFunction("Cache", "ReloadResources");
    if (Held(kF6) || BXI_HasFeature("SHOW_INFO")) DrawInfoPanel();

    if (BXI_GetConsole().started.load()) {
        // The animation step comes first so that the console is drawn with this frame's open
        // amount. Coming last puts the console on top of the overlays.
        BXI_AdvanceConsole(t);
        BXI_DrawConsole();
    }
}

void BXI_DrawSoundChannelsAndNotch() {
    const BraxoState& state = BXI_GetEngineState();
    if (!state.developer_mode) return;
    int used = 0;
    // Asked only for the count, so that with no channels in use the finished ones are not
    // collected.
    BXI_GetSoundChannels(&used);
    if (BXI_HasFeature("DRAW_SOUND_CHANNELS") && used > 0) {
        BXI_CollectFinishedSoundChannels();
        // Asked again because collecting the finished channels may have changed the count, which
        // limits the loop below.
        const SoundChannelRecord* channels = BXI_GetSoundChannels(&used);
        FontRecord* font = PanelFont();
        BXI_ResetDrawingDefaults();
        bxdraw::TextF(font, 50.0f, 10.0f, "%d / %d", used, static_cast<int>(BX_SOUND_CHANNEL_COUNT));
        BXI_ResetDrawingDefaults();
        bxdraw::TextWrapWidth(0.0f);
        bxdraw::TextTransform(0.75f, 0.75f, 0.0f);
        for (int i = 0; i < used; ++i) {
            const SoundChannelRecord& channel = channels[i];
            const char* name = channel.sound && channel.sound->name ? channel.sound->name : "-";
            // Rows are 22.5 pixels apart, matching the text scale of 0.75: row 0 is at y 50, row 2
            // at y 95.
            bxdraw::TextF(font, 50.0f, static_cast<float>(i) * 0.75f * 30.0f + 50.0f, "#%d - '%s'", channel.handle, name);
        }
    }
    if (BXI_HasFeature("DRAW_NOTCH")) {
        const float W = static_cast<float>(state.video.width), H = static_cast<float>(state.video.height);
        bxdraw::Color(0.0f, 0.0f, 0.0f);
        // A landscape window gets the notch at the left edge, centred vertically; at 2000 by 1000
        // it is 73.8 wide and 557.3 high. Other windows, square ones included, get it at the top
        // edge, centred horizontally.
        if (W > H)
            bxdraw::Rectangle(0.0f, H * 0.5f - H * 0.5573f * 0.5f, W * 0.0369f, H * 0.5573f);
        else
            bxdraw::Rectangle(W * 0.5f - W * 0.5573f * 0.5f, 0.0f, W * 0.5573f, H * 0.0369f);
        bxdraw::Color(1.0f, 1.0f, 1.0f);
    }
}

void BXI_DrawTimeDeltaTest(const float* seconds) {
    const BraxoState& state = BXI_GetEngineState();
    if (!state.program || !seconds) return;
    const float t = *seconds;
    g.sweep += t;
    // Starts again from 0 and drops the excess, so the moving square always begins a pass at the
    // left edge.
    if (g.sweep > 3.0) g.sweep = 0.0;
    g.time_deltas.push_front(t);
    // One value is kept for each pixel column. The loop drops several at once when the window has
    // become narrower, and the signed comparison also holds for a width of zero or less.
    while (!g.time_deltas.empty() && static_cast<int64_t>(g.time_deltas.size()) > state.program->video.width)
        g.time_deltas.pop_back();
    BXI_ResetDrawingDefaults();
    bxdraw::Alpha(0.8f);
    // Bars hang down from y 5 at 3000 pixels a second: a frame of 1/60 s is 50 pixels long and
    // ends on the line at y 55, one of 1/30 s ends on the line at y 105. The newest is at the
    // left.
    for (size_t i = 0; i < g.time_deltas.size(); ++i)
        bxdraw::Rectangle(static_cast<float>(i), 5.0f, 1.0f, g.time_deltas[i] * 3000.0f);
    const float width = static_cast<float>(state.program->video.width);
    const float height = static_cast<float>(state.program->video.height);
    bxdraw::Color(0.0f, 1.0f, 0.0f);
    bxdraw::Rectangle(0.0f, 5.0f + 3000.0f * (1.0f / 30.0f), width, 1.0f);
    bxdraw::Rectangle(0.0f, 5.0f + 3000.0f * (1.0f / 60.0f), width, 1.0f);
    // Crosses the width in three seconds, so after 1.5 s its left edge is at the middle. Uneven
    // frame times show as jerks in its motion.
    bxdraw::Rectangle(width * static_cast<float>(g.sweep) / 3.0f, height * 0.75f, 23.0f, 23.0f);
}

BXOverlayView BXI_GetOverlayView() {
    BXOverlayView view{};
    view.fps = g.rate.rate;
    view.frame_time_index = g.history.index;
    view.memory_graph_exists = g.graph != nullptr;
    // The graph does not exist before the first overlay frame in developer mode; its counts then
    // read 0.
    view.memory_values = g.graph ? static_cast<int>(g.graph->series[kTotal].size()) : 0;
    view.memory_scale = g.graph ? g.graph->scale : 0;
    view.time_delta_count = static_cast<int>(g.time_deltas.size());
    view.sweep = g.sweep;
    return view;
}

// Returns the overlays to their state at start-up. Dropping the graph also drops its font and its
// fetched flag, so both fonts are looked up again at their next use.
void BXI_ResetOverlays() {
    g.rate = Rate{};
    g.history = FrameTimeHistory{};
    g.graph.reset();
    g.time_deltas.clear();
    g.sweep = 0.0;
    g.panel_font_fetched = false;
    g.panel_font = nullptr;
}
