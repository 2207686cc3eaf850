// The shader tool chain's cost per source against glslang's front end. For every vertex and
// pixel source of the corpus that translates for GLSL31, ours is preprocess + parse and check +
// translate to GLSL31; the anchor is glslang parsing the GLSL31 text we produce (at
// "#version 330", the renderer's line), in the same run. Generated sources of about 2k and 10k
// lines show how the time per line grows. Prints the ratio ours / glslang (goal: at most 0.5)
// and the time per line of both generated sizes (goal: within 2x of each other).
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "filesystem/file_api.h"
#include "filesystem/file_system.h"
#include "filesystem/posix_system.h"
#include "filesystem/schemes.h"
#include "shadertool/driver/translation_context.h"
#include "shadertool/driver/translation_driver.h"
#include "shadertool/translators/translator.h"
#include "support/short_mode.h"

namespace {

using namespace ShaderTool;

// One source with everything our side needs, and the GLSL31 text for the anchor.
struct Input {
    std::string name;
    // Held by pointer so that its address stays the same when the Input is moved into the corpus
    // vector; Translate leaves that address in the shared translator.
    std::unique_ptr<ShaderDescription> description;
    ShaderSource source;
    std::string glsl;
    // Counted on the source before preprocessing; the times per line of ours and of glslang are
    // both divided by it.
    int lines = 0;
};

// Empty report handlers: the benchmarks of our side install them before they fetch their inputs,
// so reports made while loading or translating print nothing.
void Quiet(int, const char*) {}
void QuietDebug(const char*) {}

// Counts line breaks plus one, so "a\nb" gives 2, "a\nb\n" gives 3 and the empty text gives 1; the
// result is never zero, which the divisions in main rely on.
int CountLines(const char* text) {
    int lines = 1;
    for (const char* p = text; *p; ++p) lines += *p == '\n';
    return lines;
}

// Runs one source through our side; false when a step failed.
bool Translate(const ShaderDescription& description, const ShaderSource& source, Translator& translator,
               std::string* text) {
    // The context and the translator are shared by all calls, so each stage clears what the last
    // source left before it runs. This also makes Translate unfit for use from several threads at
    // once.
    TranslationContext& c = GetTranslationContext();
    c.messageLog.Clear();
    BXArray<BXString> none;
    if (!c.preprocessor.Preprocess(description, GLSL31, source, false, none)) return false;
    // The parser gets the preprocessed text under the original file, line, targets and kind.
    ShaderSource parsed;
    parsed.file = source.file;
    parsed.code = c.preprocessor.output;
    parsed.line = source.line;
    parsed.targets = source.targets;
    parsed.kind = source.kind;
    c.parseContext.Reset();
    // The root is tested as well as the result, because TranslateRoot below dereferences it.
    if (!c.parseContext.Parse(description, parsed) || !c.parseContext.root) return false;
    // Reset comes before the settings, so that it cannot undo them.
    translator.Reset();
    translator.target = GLSL31;
    translator.description = &description;
    translator.shaderKind = source.kind;
    translator.descriptionVersion = description.version;
    translator.PrepareShaderInterface(description);
    translator.TranslateRoot(*c.parseContext.root);
    if (!translator.ok) return false;
    // The declarations and the header are written only after the body has been translated without
    // error, and body holds the whole text only once they are joined to it.
    translator.WriteInterfaceDeclarations(description);
    translator.WriteHeader();
    translator.JoinHeaderAndBody();
    // The timed loops pass null and so do not pay for this copy; Corpus and Generated ask for the
    // text to feed glslang.
    if (text) *text = translator.body.Text();
    return true;
}

// Made on the first call and then reused, so the cost of creating a translator is not counted for
// each source.
Translator& GLSL31Translator() {
    static std::unique_ptr<Translator> translator(CreateTranslator(GLSL31, &GetTranslationContext().messageLog));
    return *translator;
}

// A folder that cannot be opened gives an empty list, which BM_OursCorpus later reports as an
// error. The names are sorted because readdir promises no order.
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(BRAXO_SHADER_CORPUS)) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every vertex and pixel source of the corpus that translates for GLSL31.
const std::vector<Input>& Corpus() {
    // Built once, on the first call; the benchmarks make that call before their timing loop, so
    // loading is not timed.
    static const std::vector<Input> inputs = [] {
        std::vector<Input> out;
        // Static because the file system state keeps a pointer to it after this function has
        // returned.
        static BXFileSystem::WindowsPOSIXSystem system;
        BXI_CreateCoreMutexes();
        BXFileSystemState& state = BXI_FileSystemState();
        state.roots[SCHEME_RES].Set(BRAXO_SHADER_CORPUS);
        state.systems[SCHEME_RES] = &system;
        for (const std::string& name : CorpusFiles()) {
            ResetTranslationContext();
            TranslationContext& c = GetTranslationContext();
            // A file that does not load is passed over without a failure, as is a source that does
            // not translate below; only an empty corpus counts as an error.
            if (!LoadShaderXML(BXString(("res://" + name).c_str()), nullptr, true, false)) continue;
            for (int i = 0; i < c.reader.description.sources.Count(); ++i) {
                const ShaderSource& source = c.reader.description.sources[i];
                // The comparison relies on the order of the shader kinds: everything after pixel
                // is left out. targets is a bit mask.
                if (source.kind > SHADER_KIND_PIXEL || !(source.targets & GLSL31)) continue;
                Input input;
                input.name = name;
                // Copied, since the reader's description belongs to the context that is reset for
                // the next file.
                input.description = std::make_unique<ShaderDescription>(c.reader.description);
                input.source = source;
                if (!Translate(*input.description, input.source, GLSL31Translator(), &input.glsl)) continue;
                input.lines = CountLines(source.code.text ? source.code.text : "");
                out.push_back(std::move(input));
            }
        }
        ResetTranslationContext();
        return out;
    }();
    return inputs;
}

// A pixel source of about the given number of lines: many small functions with loops,
// conditions and intrinsics, all called from main.
Input Generated(int lines) {
    Input input;
    input.name = "generated";
    input.description = std::make_unique<ShaderDescription>();
    ShaderDescription& d = *input.description;
    d.version = 0x20003;
    d.targetMask = TARGET_ALL;
    // The generated main reads input.uv and writes output.color, so both must be declared in the
    // description.
    VertexOutputVariable uv;
    uv.name.Set("uv");
    uv.type = TypeDescriptor(BASE_TYPE_FLOAT, 2, 0, 0, false);
    d.vertexOutputs.Push(uv);
    d.pixelOutputs.Push(BXString("color"));
    std::string code;
    int functions = 0;
    int written = 0;
    char piece[512];
    // Each piece has 12 lines. For 2000 the loop stops at 166 functions (1992 lines); main adds 5
    // lines and one call per function, so CountLines gives 2164. For 10000 it is 833 functions and
    // 10835 lines.
    while (written + 12 < lines) {
        std::snprintf(piece, sizeof piece,
                      "float f%d(float2 p, float k)\n{\n\tfloat s = 0.0;\n\tfor (int i = 0; i < 4; i++)\n\t{\n"
                      "\t\tif (s > k)\n\t\t\tbreak;\n\t\ts += dot(p, float2(%d.0, 0.5)) * sin(k + float(i));\n\t}\n"
                      "\treturn clamp(s, 0.0, 1.0) + length(p) * 0.%d;\n}\n\n",
                      functions, functions % 7, functions % 10);
        code += piece;
        ++functions;
        written += 12;
    }
    code += "void main()\n{\n\tfloat a = 0.0;\n";
    for (int i = 0; i < functions; ++i) {
        // The running sum goes in as k, so each call depends on the result of the one before.
        std::snprintf(piece, sizeof piece, "\ta += f%d(input.uv, a);\n", i);
        code += piece;
    }
    code += "\toutput.color = float4(a, a, a, 1.0);\n}\n";
    input.source.file.Set("generated.pixel");
    input.source.code.Set(code.c_str());
    input.source.line = 1;
    input.source.targets = TARGET_ALL;
    input.source.kind = SHADER_KIND_PIXEL;
    input.lines = CountLines(code.c_str());
    if (!Translate(d, input.source, GLSL31Translator(), &input.glsl)) bench_short::Fail("the generated source did not translate");
    return input;
}

// Index 0 is the source of about 2k lines, any other the one of about 10k. The first call builds
// both, whichever is asked for.
const Input& Stress(int which) {
    static const Input small = Generated(2000);
    static const Input large = Generated(10000);
    return which == 0 ? small : large;
}

// Parses only, with no linking and no code generation. Process set-up happens once, on the first
// call; joining the version line to the text is repeated, and timed, on every call.
bool GlslangParse(const Input& input) {
    static const bool initialized = glslang::InitializeProcess();
    (void)initialized;
    const std::string text = "#version 330\n\n" + input.glsl;
    glslang::TShader shader(input.source.kind == SHADER_KIND_VERTEX ? EShLangVertex : EShLangFragment);
    // glslang keeps these pointers rather than copying the text, so text and strings must live
    // until parse returns.
    const char* strings[] = {text.c_str()};
    shader.setStrings(strings, 1);
    return shader.parse(GetDefaultResources(), 330, false, EShMsgDefault);
}

// Milliseconds per iteration, filled in by RatioReporter; zero means not measured, and main then
// leaves out the figures that need it. The stress arrays use the index of Stress.
double g_ours = 0, g_glslang = 0;
double g_stress_ours[2] = {}, g_stress_glslang[2] = {};

void BM_OursCorpus(benchmark::State& state) {
    BXReportHandlers handlers{Quiet, QuietDebug, Quiet, nullptr};
    BXI_SetReportHandlers(&handlers);
    const std::vector<Input>& inputs = Corpus();
    if (inputs.empty()) state.SkipWithError("no corpus source translated");
    int64_t lines = 0;
    for (const Input& input : inputs) lines += input.lines;
    // One iteration is a pass over the whole corpus, in BM_GlslangCorpus too, so the two times can
    // be divided directly.
    for (auto _ : state) {
        for (const Input& input : inputs)
            if (!Translate(*input.description, input.source, GLSL31Translator(), nullptr))
                state.SkipWithError(input.name.c_str());
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines * state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_GlslangCorpus(benchmark::State& state) {
    const std::vector<Input>& inputs = Corpus();
    for (auto _ : state) {
        for (const Input& input : inputs)
            if (!GlslangParse(input)) state.SkipWithError(("glslang refused " + input.name).c_str());
    }
}

void BM_OursStress(benchmark::State& state) {
    BXReportHandlers handlers{Quiet, QuietDebug, Quiet, nullptr};
    BXI_SetReportHandlers(&handlers);
    // The argument is the index for Stress, not a number of lines.
    const Input& input = Stress(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!Translate(*input.description, input.source, GLSL31Translator(), nullptr)) state.SkipWithError("failed");
    state.counters["lines"] = input.lines;
}

void BM_GlslangStress(benchmark::State& state) {
    const Input& input = Stress(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!GlslangParse(input)) state.SkipWithError("glslang refused the generated text");
    state.counters["lines"] = input.lines;
}

// The units and the names matter to RatioReporter: it converts the one and matches the other
// exactly, with "/0" and "/1" coming from Arg.
BENCHMARK(BM_OursCorpus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlslangCorpus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursStress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlslangStress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Collects the mean real time per iteration of each run for the ratios.
class RatioReporter : public bench_short::CheckedReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.benchmark_name();
            // The adjusted time is in the run's own unit. Anything but milliseconds is taken as
            // microseconds (2500 becomes 2.5 ms), so a benchmark in another unit needs a case
            // here.
            const double ms = run.time_unit == benchmark::kMillisecond ? run.GetAdjustedRealTime()
                                                                       : run.GetAdjustedRealTime() / 1000.0;
            // If a benchmark is repeated, the last matching run stays.
            if (name == "BM_OursCorpus") g_ours = ms;
            if (name == "BM_GlslangCorpus") g_glslang = ms;
            if (name == "BM_OursStress/0") g_stress_ours[0] = ms;
            if (name == "BM_OursStress/1") g_stress_ours[1] = ms;
            if (name == "BM_GlslangStress/0") g_stress_glslang[0] = ms;
            if (name == "BM_GlslangStress/1") g_stress_glslang[1] = ms;
        }
        CheckedReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    bench_short::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::vector<Input>& inputs = Corpus();
    int lines = 0;
    for (const Input& input : inputs) lines += input.lines;
    std::printf("\ncorpus: %zu sources, %d lines\n", inputs.size(), lines);
    if (g_ours > 0 && g_glslang > 0)
        std::printf("ratio ours / glslang (corpus): %.2f (goal: at most 0.5)\n", g_ours / g_glslang);
    for (int i = 0; i < 2; ++i) {
        const Input& input = Stress(i);
        // Milliseconds times 1000 over lines: 10.82 ms for 2164 lines is 5.000 us per line.
        // Without a glslang time the ratio prints as 0.00 instead of dividing by zero.
        if (g_stress_ours[i] > 0)
            std::printf("generated %d lines: ours %.3f us/line, glslang %.3f us/line, ratio %.2f\n", input.lines,
                        g_stress_ours[i] * 1000.0 / input.lines, g_stress_glslang[i] * 1000.0 / input.lines,
                        g_stress_glslang[i] > 0 ? g_stress_ours[i] / g_stress_glslang[i] : 0.0);
    }
    if (g_stress_ours[0] > 0 && g_stress_ours[1] > 0) {
        // A quotient near 1 means the time grows in step with the length; above 1, the long source
        // costs more per line. The goal is printed but not tested here.
        const double small = g_stress_ours[0] / Stress(0).lines, large = g_stress_ours[1] / Stress(1).lines;
        std::printf("time per line, 10k / 2k lines: %.2f (goal: within 2x)\n", large / small);
    }
    benchmark::Shutdown();
    return bench_short::Finish("bench_shader_translate");
}
