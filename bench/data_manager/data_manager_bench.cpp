// Loading a DataManager database against pugixml's DOM of the same document: load time in
// this process (CPU time, the two taking turns, on warm memory), and peak memory measured
// from the process itself (each load in a child process of its own, its peak resident size
// from /proc above what it had before the load). The database is built from the real XML files Debian installs: each
// file becomes an array, each of its elements a node with the element's attributes. Prints
// the ratios to pugixml (lower is better; goal at most 1.5 for both).
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <pugixml.hpp>

#include "data/data_manager.h"
#include "data/xml_reader.h"
#include "support/short_mode.h"
#include "xml_corpus.h"

namespace {

using Clock = std::chrono::steady_clock;

// Attribute values keep only what both readers take alike (no quote, backslash, '&' or '<').
std::string Clean(const char* value) {
    std::string out;
    for (const char* p = value; *p; ++p) out += std::strchr("\"\\&<>\t\r\n", *p) ? '_' : *p;
    return out;
}

bool IsPlainName(const char* name) {
    if (!*name || (*name >= '0' && *name <= '9')) return false;
    for (const char* p = name; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && !std::strchr("-.:_", *p)) return false;
    return true;
}

void AddNodes(const pugi::xml_node& element, const std::string& prefix, int* counter, std::string& out) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        out += "\t\t<node id=\"" + prefix + std::to_string((*counter)++) + "\" tag=\"" + Clean(child.name()) + "\"";
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
            if (!IsPlainName(a.name()) || std::strcmp(a.name(), "id") == 0) continue;
            out += std::string(" ") + a.name() + "=\"" + Clean(a.value()) + "\"";
        }
        out += " />\n";
        AddNodes(child, prefix, counter, out);
    }
}

const std::string& Database() {
    static const std::string database = [] {
        const xml_corpus::Corpus corpus = xml_corpus::Build();
        xml_corpus::PrintSummary(corpus);
        std::string out = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";
        int round = 0;
        // 56 MiB; one pass over the files in the short mode.
        const size_t size = bench_short::Enabled() ? out.size() + 1 : (56u << 20);
        while (out.size() < size && !corpus.documents.empty()) {
            for (size_t f = 0; f < corpus.documents.size(); ++f) {
                pugi::xml_document dom;
                if (!dom.load_buffer(corpus.documents[f].data(), corpus.documents[f].size())) continue;
                const std::string prefix = "r" + std::to_string(round) + "f" + std::to_string(f) + "n";
                out += "\t<array id=\"" + prefix + "\">\n";
                int counter = 0;
                AddNodes(dom, prefix, &counter, out);
                out += "\t</array>\n";
            }
            ++round;
        }
        return out + "</root>\n";
    }();
    return database;
}

void Quiet(int, const char*) {}
void QuietDebug(const char*) {}

struct Counts {
    long nodes = 0, attributes = 0;
};

long ProcKilobytes(const char* field);

// Called by a load while everything it built is still alive.
long* g_live_kilobytes = nullptr;
void NoteLive() {
    if (g_live_kilobytes) *g_live_kilobytes = ProcKilobytes("VmRSS:");
}

Counts LoadEngine(const std::string& text) {
    DMDatabase database("bench.xml");
    XMLReader reader;
    Counts counts;
    if (!reader.OpenText(text.data(), int(text.size())) || !database.ReadXMLBlocks(&reader)) return counts;
    for (int a = 0; a < database.arrays.Count(); ++a) {
        const DMArray& array = *database.arrays[a];
        counts.nodes += array.nodes.Count();
        for (int n = 0; n < array.nodes.Count(); ++n) counts.attributes += array.nodes[n]->attributes.Count();
    }
    NoteLive();
    return counts;
}

Counts LoadPugixml(const std::string& text) {
    pugi::xml_document dom;
    Counts counts;
    if (!dom.load_buffer(text.data(), text.size())) return counts;
    for (pugi::xml_node array : dom.child("root").children("array")) {
        for (pugi::xml_node node : array.children("node")) {
            ++counts.nodes;
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) ++counts.attributes;
        }
    }
    NoteLive();
    return counts;
}

long ProcKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(field), field) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// The peak resident size a load adds, in KiB, measured in a fresh process of this program
// ("--peak engine|pugixml <file>"): the larger of the kernel's high-water mark and the size
// while the load's data is alive, above the size with the document read.
long MeasurePeak(const char* which, const char* path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string text(size_t(in.tellg()), '\0');
    in.seekg(0);
    in.read(&text[0], std::streamsize(text.size()));
    long before = ProcKilobytes("VmRSS:");
    long live = 0;
    g_live_kilobytes = &live;
    Clock::time_point start = Clock::now();
    Counts counts = std::strcmp(which, "engine") == 0 ? LoadEngine(text) : LoadPugixml(text);
    if (std::getenv("BRAXO_BENCH_VERBOSE"))
        std::fprintf(stderr, "%s: %.0f ms in a fresh process\n", which,
                     std::chrono::duration<double>(Clock::now() - start).count() * 1000);
    long peak = ProcKilobytes("VmHWM:");
    if (live > peak) peak = live;
    return counts.nodes > 0 ? peak - before : -1;
}

long PeakKilobytes(const char* which, const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        execl("/proc/self/exe", "bench_data_manager", "--peak", which, path.c_str(), static_cast<char*>(nullptr));
        _exit(1);
    }
    close(fds[1]);
    char answer[64] = {};
    ssize_t got = read(fds[0], answer, sizeof answer - 1);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atol(answer);
}

}  // namespace

int main(int argc, char** argv) {
    BXReportHandlers handlers{Quiet, QuietDebug, Quiet, nullptr};
    BXI_SetReportHandlers(&handlers);
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
        std::printf("%ld\n", MeasurePeak(argv[2], argv[3]));
        return 0;
    }
    const std::string& text = Database();
    const std::string path = "/tmp/braxo-bench-database-" + std::to_string(getpid()) + ".xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    Counts engine = LoadEngine(text);
    Counts pugi = LoadPugixml(text);
    std::printf("database: %zu bytes; engine %ld nodes, %ld attributes; pugixml %ld nodes, %ld attributes%s\n",
                text.size(), engine.nodes, engine.attributes, pugi.nodes, pugi.attributes,
                engine.nodes == pugi.nodes && engine.attributes == pugi.attributes ? "" : " (DIFFERENT)");
    if (engine.nodes <= 0 || engine.nodes != pugi.nodes || engine.attributes != pugi.attributes)
        bench_short::Fail("the DataManager and pugixml counts differ");

    const long peak_engine = PeakKilobytes("engine", path);
    const long peak_pugi = PeakKilobytes("pugixml", path);
    if (!std::getenv("BRAXO_BENCH_KEEP_DATABASE")) std::remove(path.c_str());
    if (peak_engine < 0 || peak_pugi < 0) bench_short::Fail("a peak-memory measurement in a fresh process failed");
    // First touches of fresh pages are slow on these machines: for the timed loads, keep freed
    // memory in the heap so that both loaders work on warm memory after their first run.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    LoadEngine(text);
    LoadPugixml(text);
    // CPU time of this thread: other work on the shared machine does not count. Each round
    // times both loaders, so every round gives a paired ratio.
    auto cpu_seconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    double seconds[2] = {};
    double lowest = 1e9, highest = 0;
    const int kRounds = bench_short::Rounds(7);
    for (int round = 0; round < kRounds; ++round) {
        double taken[2] = {};
        for (int which = 0; which < 2; ++which) {
            const double start = cpu_seconds();
            which == 0 ? LoadEngine(text) : LoadPugixml(text);
            taken[which] = cpu_seconds() - start;
            seconds[which] += taken[which];
        }
        lowest = std::min(lowest, taken[0] / taken[1]);
        highest = std::max(highest, taken[0] / taken[1]);
    }
    std::printf("load time (CPU): DataManager %.0f ms, pugixml %.0f ms, ratio %.2f, rounds %.2f-%.2f (goal: at most "
                "1.5)\n",
                seconds[0] * 1000 / kRounds, seconds[1] * 1000 / kRounds, seconds[0] / seconds[1], lowest, highest);
    std::printf("peak memory: DataManager %ld MiB, pugixml %ld MiB, ratio %.2f (goal: at most 1.5)\n",
                peak_engine / 1024, peak_pugi / 1024, double(peak_engine) / double(peak_pugi));
    return bench_short::Finish("bench_data_manager");
}
