// CPU time per glyph of a 10,000-glyph paragraph, measured and drawn through the batch
// renderer into the recording renderer (count-only mode), against the batch renderer's time
// per plain quad (DrawBitmap of one bitmap) in the same run. The paragraph is drawn with an
// 8-bit font and with a UTF-8 font of 3,000 CJK glyphs (found through the per-font index).
// Every frame checks its draw count: one draw per 96 glyph quads (one atlas texture).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/thread_context.h"
#include "core/engine_state.h"
#include "graphics/batch/batch_renderer.h"
#include "graphics/core/display.h"
#include "graphics/batch/draw_calls.h"
#include "graphics/fonts/font_manager.h"
#include "graphics/core/graphics_state.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/text/text_draw.h"
#include "graphics/fonts/text_layout.h"
#include "image/bitmap_record.h"
#include "support/recording_renderer.h"
#include "support/short_mode.h"

namespace {

// Starts the engine on a recording renderer and times three frame functions through one shared
// loop: plain bitmaps as the anchor, then an 8-bit and a UTF-8 paragraph. Fonts and texts sit in
// statics, since Google Benchmark may call a benchmark function several times while it settles the
// iteration count. The loop reports items per second; the reporter turns that into nanoseconds per
// item in g_nanoseconds, and main divides the text entries by the BM_Quads entry.
constexpr int kGlyphs = 10000;
constexpr int kWordLength = 6;  // glyphs between blanks

RecordingRenderer* g_renderer = nullptr;
// Hands out the global renderer, so g_renderer must be set before the engine loads its
// implementation; draw counts are read from the same object.
RendererImplementation* Factory() { return g_renderer; }
void BX_CALL Quiet(int, const char*) {}
void BX_CALL QuietDebug(const char*) {}

void PutI32(std::string& b, int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
void PutI16(std::string& b, int v) {
    const int16_t s = static_cast<int16_t>(v);
    b.append(reinterpret_cast<const char*>(&s), 2);
}
void PutF32(std::string& b, float v) { b.append(reinterpret_cast<const char*>(&v), 4); }

// A font read from version 7 bytes: every listed code point an 8 x 12 glyph advancing 9, the
// blank without pixels advancing 4; its atlas packed and uploaded.
FontRecord* MakeFont(const char* name, bool utf8, const std::vector<uint32_t>& codes) {
    // The 12 takes in the terminating zero after the 11 characters.
    std::string b("QEL_Font_v7", 12);
    const char* encoding = utf8 ? "UTF-8" : "LATIN-1";
    b.append(encoding, std::strlen(encoding) + 1);
    PutI32(b, 12);
    PutI32(b, 14);
    PutI32(b, 16);
    PutF32(b, 0);
    PutF32(b, 0);
    PutF32(b, 1);
    PutI32(b, static_cast<int32_t>(codes.size()));
    for (uint32_t c : codes) {
        // In the 8-bit font only codes 33 to 126 carry pixels; the others are written as 0 x 0
        // but, apart from the blank, still advance 9.
        const bool drawn = c != ' ' && (utf8 || (c > ' ' && c < 127));
        PutI32(b, static_cast<int32_t>(c));
        PutF32(b, 1.0f);
        PutI16(b, 0);
        PutI16(b, c == ' ' ? 4 : 9);
        b.push_back(0);
        PutI16(b, drawn ? 8 : 0);
        PutI16(b, drawn ? 12 : 0);
        // Four bytes per pixel, 384 for one glyph. They must match the size written just above, or
        // the next record would be read from the wrong offset.
        if (drawn) b.append(8 * 12 * 4, '\xff');
    }
    FontRecord* font = BXI_FONTS_AllocateFont(name);
    if (!font || !BXI_ParseFontFile(font, reinterpret_cast<const uint8_t*>(b.data()), b.size())) return nullptr;
    BXI_RecreateFontAtlas(font);
    return font;
}

// Later calls return at once, so each benchmark can call it whichever ones a filter selects. The
// text benchmarks need it before their static fonts are made, because making a font uses the
// engine state and the renderer.
void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    BXReportHandlers handlers{Quiet, QuietDebug, Quiet, nullptr};
    BXI_SetReportHandlers(&handlers);
    BXI_ResetEngineState();
    BXI_InitializeMainThread();
    BXI_CreateCoreMutexes();
    BXI_GetEngineState().video.reference_width = 1280;
    BXI_GetEngineState().video.reference_height = 720;
    BXI_ResetDisplayState();
    BXI_ResetGraphicsState();
    BXI_InstallBatchRendererHooks();
    g_renderer = new RecordingRenderer;
    g_renderer->count_only = true;
    g_renderer->maximum_texture_size = 4096;
    BXI_SetRendererFactory(Factory);
    RendererState& state = BXI_GetRendererState();
    state.requested_width = 1280;
    state.requested_height = 720;
    if (!BXI_LoadRendererImplementation() || !BXI_InitializeRenderer()) {
        std::fprintf(stderr, "the recording renderer did not start\n");
        std::exit(1);
    }
    BXI_PushBaseRenderTarget();
    BXI_BeginBatchFrame();
    BX_Graphics_SetTextWrapWidth(1200);
}

// kGlyphs glyphs in words of kWordLength with a blank after each word (the blanks counted).
std::string Paragraph(const std::vector<std::string>& letters) {
    std::string text;
    // Positions 6, 13, 20 and so on are blanks. The letter index counts blanks too, so a letter is
    // skipped at each one: with a to h the text begins "abcdef habcde ".
    for (int i = 0; i < kGlyphs; ++i) text += (i % (kWordLength + 1) == kWordLength) ? std::string(" ") : letters[i % letters.size()];
    return text;
}

// Blanks make no quad: 10000 - 10000 / 7 = 10000 - 1428 = 8572. The expected draw counts rest on
// this, so it must change together with Paragraph.
int DrawnGlyphs() { return kGlyphs - kGlyphs / (kWordLength + 1); }

std::map<std::string, double> g_nanoseconds;

template <typename Frame>
void RunFrames(benchmark::State& state, long items, long draws_per_frame, Frame frame) {
    SetUpOnce();
    // An untimed frame takes the first-use work, and its flush keeps leftover quads out of the
    // first measured count.
    frame();
    BXI_FlushBatchRenderer();
    bool draws_ok = true;
    for (auto _ : state) {
        const int64_t before = g_renderer->draw_count();
        frame();
        BXI_FlushBatchRenderer();
        // One wrong frame is enough to fail the run; the error is raised after the loop.
        if (g_renderer->draw_count() - before != draws_per_frame) draws_ok = false;
    }
    if (!draws_ok) state.SkipWithError("unexpected number of draws");
    state.counters["draws/frame"] = static_cast<double>(draws_per_frame);
    // Gives the run the items_per_second counter that RatioReporter looks up.
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_Quads(benchmark::State& state) {
    static BitmapRecord bitmap{};
    bitmap.width = bitmap.pixel_width = bitmap.height = bitmap.pixel_height = 8;
    bitmap.state = BITMAP_STATE_READY;
    bitmap.hardware.loaded = 1;
    bitmap.hardware.right = bitmap.hardware.bottom = 1.0f;
    // A made-up non-null handle with no texture behind it, so it must not be dereferenced.
    bitmap.hardware.texture = reinterpret_cast<void*>(0x100);
    const int quads = DrawnGlyphs();
    // Rounds up for the last, partly filled draw: (8572 + 95) / 96 = 90, which is 89 draws of 96
    // quads and one of 28.
    RunFrames(state, quads, (quads + 95) / 96, [quads] {
        for (int i = 0; i < quads; ++i) {
            // Rows of 128 quads: i = 300 is column 44 of row 2, at x = 396, y = 32.
            const float x = static_cast<float>(i & 127) * 9.0f, y = static_cast<float>(i >> 7) * 16.0f;
            BX_Graphics_DrawBitmap(&bitmap, &x, &y);
        }
    });
}

void BM_TextLatin(benchmark::State& state) {
    SetUpOnce();
    static FontRecord* font = [] {
        std::vector<uint32_t> codes;
        for (uint32_t c = 0; c < 256; ++c) codes.push_back(c);
        return MakeFont("latin", false, codes);
    }();
    static const std::string text = Paragraph({"a", "b", "c", "d", "e", "f", "g", "h"});
    const int quads = DrawnGlyphs();
    // Items count drawn glyphs only, so the time for measuring and for blanks is spread over those
    // 8572.
    RunFrames(state, quads, (quads + 95) / 96, [] {
        float w = 0, h = 0;
        BXI_GetTextSize(font, text.c_str(), &w, &h);
        benchmark::DoNotOptimize(w + h);
        BXI_DrawText(font, text.c_str(), 10.0f, 10.0f);
    });
}

void BM_TextCjk(benchmark::State& state) {
    SetUpOnce();
    static FontRecord* font = [] {
        std::vector<uint32_t> codes = {' '};
        for (uint32_t c = 0x4E00; c < 0x4E00 + 3000; ++c) codes.push_back(c);
        return MakeFont("cjk", true, codes);
    }();
    static const std::string text = [] {
        std::vector<std::string> letters;
        // Steps of 7 give 429 different letters spread over the font's range.
        for (uint32_t c = 0x4E00; c < 0x4E00 + 3000; c += 7) {
            // The three-byte UTF-8 form, enough for this range: 0x4E00 becomes E4 B8 80.
            const char utf8[4] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                                  static_cast<char>(0x80 | (c & 0x3F)), 0};
            letters.push_back(utf8);
        }
        return Paragraph(letters);
    }();
    const int quads = DrawnGlyphs();
    RunFrames(state, quads, (quads + 95) / 96, [] {
        float w = 0, h = 0;
        BXI_GetTextSize(font, text.c_str(), &w, &h);
        benchmark::DoNotOptimize(w + h);
        BXI_DrawText(font, text.c_str(), 10.0f, 10.0f);
    });
}

BENCHMARK(BM_Quads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextLatin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextCjk)->Unit(benchmark::kMicrosecond);

class RatioReporter : public bench_short::CheckedReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto items = run.counters.find("items_per_second");
            // Failed runs are left out, so they cannot enter a ratio. A rate of 50 million items
            // per second is stored as 20 ns.
            if (run.iterations > 0 && !run.error_occurred && items != run.counters.end() && items->second.value > 0)
                g_nanoseconds[run.benchmark_name()] = 1e9 / items->second.value;
        }
        CheckedReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    bench_short::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The key is the full benchmark name; an option that adds a suffix to it, such as MinTime,
    // would make this lookup miss.
    const auto anchor = g_nanoseconds.find("BM_Quads");
    // Without an anchor, for example when a filter leaves it out, no ratio is printed, but failed
    // checks still decide the exit code.
    if (anchor == g_nanoseconds.end()) return bench_short::Finish("bench_text");
    std::printf("plain quads: %.2f ns per quad\n", anchor->second);
    for (const auto& entry : g_nanoseconds) {
        if (entry.first == anchor->first) continue;
        std::printf("%s: %.2f ns per drawn glyph (paragraph measured and drawn), %.0f glyphs/s, %.2fx a plain quad (goal: at most 1.5x)\n",
                    entry.first.c_str(), entry.second, 1e9 / entry.second, entry.second / anchor->second);
    }
    return bench_short::Finish("bench_text");
}
