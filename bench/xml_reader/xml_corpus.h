// A corpus of real XML documents for the data-layer benchmarks: the XML files Debian installs
// on this machine (MIME and keyboard databases, ISO code lists, D-Bus and polkit files, GIR,
// XSL, SVG, font configuration), found at run time. Only documents that the engine's reader,
// expat and pugixml all accept are kept; the others are counted by reason. Also gives one
// large document made of their bodies inside one root element.
#pragma once

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "base/report.h"
#include "data/xml_reader.h"

namespace xml_corpus {

struct Corpus {
    std::vector<std::string> documents;  // whole files, as installed
    std::vector<std::string> bodies;     // the same without their prolog (declaration, DOCTYPE, comments)
    std::map<std::string, int> refused;  // reason -> number of files
    size_t candidates = 0;
    size_t bytes = 0;
};

inline std::string& FirstReport() {
    static std::string text;
    return text;
}
inline void RecordReport(int, const char* text) {
    if (FirstReport().empty()) FirstReport() = text ? text : "";
}
inline void IgnoreDebug(const char*) {}

// Only the engine reader's own messages are recorded while a candidate is checked.
inline void InstallQuietReports() {
    static BXReportHandlers handlers{RecordReport, IgnoreDebug, RecordReport, nullptr};
    BXI_SetReportHandlers(&handlers);
}

// The reader's reason, shortened to its kind.
inline std::string ReaderReason(const std::string& report) {
    if (report.empty()) return "engine reader: stopped early";
    size_t open = report.find("Parsing error (");
    if (open != std::string::npos) {
        size_t close = report.find(") around line", open);
        return "engine reader: " + report.substr(open + 15, close == std::string::npos ? 40 : close - open - 15);
    }
    return "engine reader: " + report.substr(0, 60);
}

// The document after its prolog, or empty when the prolog holds an internal DTD subset.
inline std::string Body(const std::string& document) {
    size_t p = 0;
    if (document.compare(0, 3, "\xEF\xBB\xBF") == 0) p = 3;
    for (;;) {
        while (p < document.size() && std::strchr(" \t\r\n", document[p])) ++p;
        if (document.compare(p, 4, "<!--") == 0) {
            size_t end = document.find("-->", p + 4);
            if (end == std::string::npos) return std::string();
            p = end + 3;
        } else if (document.compare(p, 2, "<?") == 0) {
            size_t end = document.find("?>", p + 2);
            if (end == std::string::npos) return std::string();
            p = end + 2;
        } else if (document.compare(p, 2, "<!") == 0) {
            size_t end = document.find('>', p);
            if (end == std::string::npos || document.find('[', p) < end) return std::string();
            p = end + 1;
        } else {
            break;
        }
    }
    return document.substr(p);
}

inline bool EngineAccepts(const std::string& document) {
    FirstReport().clear();
    XMLReader reader;
    if (!reader.OpenText(document.data(), int(document.size()))) return false;
    while (reader.ReadNextBlock()) {
    }
    return FirstReport().empty() && reader.position >= reader.length;
}

inline bool ExpatAccepts(const std::string& document, std::string* error) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    bool ok = XML_Parse(parser, document.data(), int(document.size()), 1) == XML_STATUS_OK;
    if (!ok) *error = XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    return ok;
}

inline bool HasExtension(const std::filesystem::path& path) {
    static const char* const kExtensions[] = {".xml", ".policy", ".gir", ".xsl", ".svg", ".conf", ".xbel", ".rng"};
    std::string extension = path.extension().string();
    for (const char* e : kExtensions)
        if (extension == e) return true;
    return false;
}

inline Corpus Build() {
    static const char* const kRoots[] = {"/usr/share/mime",     "/usr/share/X11/xkb", "/usr/share/xml",
                                         "/usr/share/dbus-1",   "/usr/share/polkit-1", "/usr/share/gir-1.0",
                                         "/usr/share/icons",    "/usr/share/fontconfig", "/etc/fonts",
                                         "/usr/share/glib-2.0", "/usr/share/doc",     "/usr/share/sgml",
                                         "/usr/share/themes",   "/usr/share/gtksourceview-4"};
    Corpus corpus;
    InstallQuietReports();
    std::vector<std::string> paths;
    for (const char* root : kRoots) {
        std::error_code error;
        if (!std::filesystem::is_directory(root, error)) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root, std::filesystem::directory_options::skip_permission_denied, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file(error) && HasExtension(it->path()) && it->file_size(error) > 0 &&
                it->file_size(error) < (64u << 20))
                paths.push_back(it->path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string document = bytes.str();
        if (document.find("<?xml") == std::string::npos) continue;  // a .conf or .svg of another kind
        ++corpus.candidates;
        std::string body = Body(document);
        std::string expat_error;
        pugi::xml_document dom;
        if (body.empty()) {
            ++corpus.refused["prolog with an internal DTD subset"];
        } else if (!EngineAccepts(document)) {
            ++corpus.refused[ReaderReason(FirstReport())];
        } else if (!ExpatAccepts(document, &expat_error) ||
                   !ExpatAccepts("<?xml version=\"1.0\"?>" + body, &expat_error)) {
            ++corpus.refused["expat: " + expat_error];
        } else if (!dom.load_buffer(document.data(), document.size())) {
            ++corpus.refused["pugixml refused it"];
        } else {
            corpus.bytes += document.size();
            corpus.documents.push_back(std::move(document));
            corpus.bodies.push_back(std::move(body));
        }
    }
    return corpus;
}

// The bodies inside one root element, repeated until the document holds at least target bytes.
inline std::string LargeDocument(const Corpus& corpus, size_t target) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<corpus>\n";
    if (corpus.bodies.empty()) return out + "</corpus>\n";
    while (out.size() < target) {
        for (const std::string& body : corpus.bodies) {
            out += body;
            out += '\n';
        }
    }
    return out + "</corpus>\n";
}

inline void PrintSummary(const Corpus& corpus) {
    std::printf("corpus: %zu candidate files, %zu kept (%zu bytes), %zu refused\n", corpus.candidates,
                corpus.documents.size(), corpus.bytes, corpus.candidates - corpus.documents.size());
    for (const auto& reason : corpus.refused) std::printf("  refused %4d: %s\n", reason.second, reason.first.c_str());
}

}  // namespace xml_corpus
