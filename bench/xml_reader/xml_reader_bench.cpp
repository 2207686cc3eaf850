// The XML reader's throughput against expat (SAX) and pugixml (a DOM) on the same bytes in the
// same run, every name and value touched, on three inputs: a large game-style document
// (root/array/node, 100k nodes of five attributes, about 10 MB), a large document made of real
// XML files that Debian installs (about 50 MB), and those files one by one. Prints the ratios
// of their times to the reader's per input (higher is better).
#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>

#include <cstdio>
#include <string>

#include <pugixml.hpp>

#include "base/report.h"
#include "data/xml_reader.h"
#include "xml_corpus.h"
#include "support/short_mode.h"

namespace {

const std::string& Document() {
    static const std::string document = [] {
        std::string out = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";
        char line[256];
        for (int a = 0; a < 20; ++a) {
            std::snprintf(line, sizeof line, "\n\t<array id=\"category_%d\" ascending=\"%d\">\n", a, a & 1);
            out += line;
            for (int n = 0; n < 5000; ++n) {
                std::snprintf(line, sizeof line,
                              "\t\t<node id=\"item_%d_%d\" player=\"2024-03-%02d 18:%02d\" points=\"%d\" "
                              "bitmap=\"gfx/ui/icon_%d.png\" data=\"%d %d %d\" />\n",
                              a, n, 1 + n % 28, n % 60, n * 37 % 100000, n % 300, n % 256, a, n % 7);
                out += line;
            }
            out += "\t</array>\n";
        }
        out += "</root>\n";
        return out;
    }();
    return document;
}

// Folded into a result so that no read can be optimised away.
struct Touch {
    size_t blocks = 0;
    size_t bytes = 0;
    void Text(const char* text) {
        for (const char* p = text; *p; ++p) bytes += static_cast<unsigned char>(*p);
    }
};

// The inputs: 0 the generated document, 1 the real large document, 2 the real files.
enum Input { kGenerated, kRealLarge, kRealFiles, kInputs };
const char* const kInputNames[kInputs] = {"generated", "real-large", "real-files"};
double g_seconds[kInputs][3];  // per input: reader, expat, pugixml

const xml_corpus::Corpus& Corpus() {
    static const xml_corpus::Corpus corpus = xml_corpus::Build();
    return corpus;
}

std::vector<std::string> Documents(Input input) {
    if (input == kGenerated) return {Document()};
    if (input == kRealLarge) {
        static const std::string large = xml_corpus::LargeDocument(Corpus(), 50u << 20);
        return {large};
    }
    return Corpus().documents;
}

size_t TotalBytes(const std::vector<std::string>& documents) {
    size_t n = 0;
    for (const std::string& d : documents) n += d.size();
    return n;
}

void Quiet(int, const char*) {}
void QuietDebug(const char*) {}

void RunEngineReader(benchmark::State& state, Input input) {
    BXReportHandlers handlers{Quiet, QuietDebug, Quiet, nullptr};
    BXI_SetReportHandlers(&handlers);
    const std::vector<std::string> docs = Documents(input);
    for (auto _ : state) {
        Touch touch;
        for (const std::string& doc : docs) {
            XMLReader reader;
            if (!reader.OpenText(doc.data(), static_cast<int>(doc.size()))) state.SkipWithError("document refused");
            while (XMLBlock* block = reader.ReadNextBlock()) {
                ++touch.blocks;
                if (block->name) touch.Text(block->name);
                for (int i = 0; i < block->count; ++i) {
                    touch.Text(block->names[i]);
                    touch.Text(block->values[i]);
                }
            }
        }
        benchmark::DoNotOptimize(touch);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TotalBytes(docs)));
}

void XMLCALL ExpatStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* touch = static_cast<Touch*>(data);
    ++touch->blocks;
    touch->Text(name);
    for (int i = 0; attributes[i]; ++i) touch->Text(attributes[i]);
}

void XMLCALL ExpatEnd(void* data, const XML_Char* name) {
    auto* touch = static_cast<Touch*>(data);
    ++touch->blocks;
    touch->Text(name);
}

void XMLCALL ExpatText(void* data, const XML_Char* text, int length) {
    auto* touch = static_cast<Touch*>(data);
    for (int i = 0; i < length; ++i) touch->bytes += static_cast<unsigned char>(text[i]);
}

void RunExpat(benchmark::State& state, Input input) {
    const std::vector<std::string> docs = Documents(input);
    for (auto _ : state) {
        Touch touch;
        for (const std::string& doc : docs) {
            XML_Parser parser = XML_ParserCreate(nullptr);
            XML_SetUserData(parser, &touch);
            XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
            XML_SetCharacterDataHandler(parser, ExpatText);
            if (XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) != XML_STATUS_OK)
                state.SkipWithError("expat refused the document");
            XML_ParserFree(parser);
        }
        benchmark::DoNotOptimize(touch);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TotalBytes(docs)));
}

void Walk(const pugi::xml_node& node, Touch& touch) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        ++touch.blocks;
        touch.Text(child.name());
        touch.Text(child.value());
        for (pugi::xml_attribute attribute = child.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            touch.Text(attribute.name());
            touch.Text(attribute.value());
        }
        Walk(child, touch);
    }
}

void RunPugixml(benchmark::State& state, Input input) {
    const std::vector<std::string> docs = Documents(input);
    for (auto _ : state) {
        Touch touch;
        for (const std::string& doc : docs) {
            pugi::xml_document dom;
            if (!dom.load_buffer(doc.data(), doc.size())) state.SkipWithError("pugixml refused the document");
            Walk(dom, touch);
        }
        benchmark::DoNotOptimize(touch);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(TotalBytes(docs)));
}

// Keeps each benchmark's mean CPU time per iteration (other work on the machine does not count).
class RatioReporter : public bench_short::CheckedReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            int which = name.find("Engine") != std::string::npos ? 0 : name.find("Expat") != std::string::npos ? 1 : 2;
            for (int input = 0; input < kInputs; ++input) {
                if (name.find(std::string("/") + kInputNames[input]) != std::string::npos && run.iterations > 0)
                    g_seconds[input][which] = run.GetAdjustedCPUTime();
            }
        }
        CheckedReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // First touches of fresh pages are slow on these machines: keep freed memory in the heap,
    // so that every parser's buffers are warm after the first run (the same for all three).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    bench_short::Initialize(&argc, argv);
    // Build and fault in the inputs before anything is timed.
    std::printf("generated document: %zu bytes\n", Document().size());
    xml_corpus::PrintSummary(Corpus());
    std::printf("real large document: %zu bytes\n", TotalBytes(Documents(kRealLarge)));
    for (int input = 0; input < kInputs; ++input) {
        const std::string suffix = std::string("/") + kInputNames[input];
        benchmark::RegisterBenchmark(("BM_EngineReader" + suffix).c_str(), RunEngineReader, Input(input))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Expat" + suffix).c_str(), RunExpat, Input(input))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Pugixml" + suffix).c_str(), RunPugixml, Input(input))
            ->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (int input = 0; input < kInputs; ++input) {
        const double* t = g_seconds[input];
        if (t[0] <= 0 || t[1] <= 0 || t[2] <= 0) continue;
        std::printf("XML reader, %s: expat time / reader time %.2f (goal: at least 2), pugixml time / reader time "
                    "%.2f (goal: at least 1)\n",
                    kInputNames[input], t[1] / t[0], t[2] / t[0]);
    }
    return bench_short::Finish("bench_xml_reader");
}
