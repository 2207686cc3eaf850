// The XML reader's throughput on a large game-style document (root/array/node, 100k nodes of
// five attributes, about 10 MB) against expat (SAX) and pugixml (a DOM, as an upper bound) on
// the same bytes in the same run; every name and value is touched. Prints the ratios of their
// times to the reader's (higher is better).
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <string>

#include <pugixml.hpp>

#include "base/report.h"
#include "filesystem/data/xml_reader.h"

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

double g_seconds[3];

void Record(benchmark::State& state, int which) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document().size()));
}

void Quiet(int, const char*) {}
void QuietDebug(const char*) {}

void BM_EngineReader(benchmark::State& state) {
    BXReportHandlers handlers{Quiet, QuietDebug, Quiet, nullptr};
    BXI_SetReportHandlers(&handlers);
    const std::string& doc = Document();
    for (auto _ : state) {
        Touch touch;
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
        benchmark::DoNotOptimize(touch);
    }
    Record(state, 0);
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

void BM_Expat(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        Touch touch;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &touch);
        XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
        XML_SetCharacterDataHandler(parser, ExpatText);
        if (XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat refused the document");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(touch);
    }
    Record(state, 1);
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

void BM_Pugixml(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        Touch touch;
        pugi::xml_document dom;
        if (!dom.load_buffer(doc.data(), doc.size())) state.SkipWithError("pugixml refused the document");
        Walk(dom, touch);
        benchmark::DoNotOptimize(touch);
    }
    Record(state, 2);
}

BENCHMARK(BM_EngineReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's mean time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            int which = name.find("Engine") != std::string::npos ? 0 : name.find("Expat") != std::string::npos ? 1 : 2;
            if (run.iterations > 0) g_seconds[which] = run.GetAdjustedRealTime() / 1000.0;  // milliseconds
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Fault the document in before anything is timed.
    std::printf("document: %zu bytes\n", Document().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (g_seconds[0] > 0) {
        if (g_seconds[1] > 0)
            std::printf("XML reader, expat time / reader time: %.2f (goal: at least 2)\n", g_seconds[1] / g_seconds[0]);
        if (g_seconds[2] > 0) std::printf("XML reader, pugixml time / reader time: %.2f\n", g_seconds[2] / g_seconds[0]);
    }
    return 0;
}
