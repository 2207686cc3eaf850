// Writing a database as XML, and saving it. The output is well-formed XML that the engine's
// reader turns back into the same values:
// - ids and values escape '\' as \\, TAB, LF and CR as \t \n \r, '&', '"' and '<' as
//   &amp; &quot; &#60;, and the '!' of "![CDATA[" as &#33; (the reader looks for that text
//   everywhere); the reader undoes the escapes, then &quot;, the character references and &amp;;
// - a node's text is written as it is when it reads back unchanged and is well-formed XML;
//   other text goes into a CDATA section (it then reads back as "CDATA");
// - attribute names the reader would refuse are reported and left out, since one of them would
//   make the whole file unreadable;
// - a node without attributes or text is written "<node ></node>": the loader takes a bare
//   "<node />" after another node for that node's end tag.
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "data/data_file_io.h"
#include "data/data_manager.h"
#include "data/scrambled_data.h"
#include "data/xml_reader.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The names the format asks for: a letter, then letters, digits, '-', '.' or '_'.
bool IsRecommendedName(const char* name) {
    if (!name || !IsLetter(name[0])) return false;
    for (const char* p = name + 1; *p; ++p)
        if (!(IsLetter(*p) || IsDigit(*p) || *p == '-' || *p == '.' || *p == '_')) return false;
    return true;
}

// Names both the engine's reader and XML accept.
bool IsReadableName(const char* name) {
    if (!name || !(IsLetter(name[0]) || name[0] == '_')) return false;
    for (const char* p = name + 1; *p; ++p)
        if (!(IsLetter(*p) || IsDigit(*p) || *p == '-' || *p == '.' || *p == '_' || *p == ':')) return false;
    return true;
}

bool IsText(const DMAttribute& attribute) {
    return attribute.name && (std::strcmp(attribute.name, "DATA") == 0 || std::strcmp(attribute.name, "CDATA") == 0);
}

bool StartsReference(const char* p) {
    static const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char* entity : kEntities)
        if (std::strncmp(p, entity, std::strlen(entity)) == 0) return true;
    if (p[1] != '#') return false;
    const char* q = p + 2;
    bool hex = *q == 'x';
    if (hex) ++q;
    const char* digits = q;
    while (IsDigit(*q) || (hex && ((*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F')))) ++q;
    return q > digits && *q == ';';
}

// Text that the reader returns unchanged as a text block and that is well-formed element
// content. The reader treats '"' in text as the start of a quoted run, which must close before
// the text ends and be followed by whitespace, and keeps at most 16383 characters of a text
// (CDATA sections have no such limit).
bool IsPlainText(const char* text) {
    bool only_space = true;
    bool quoted = false;
    for (const char* p = text; *p; ++p) {
        if (p - text >= BX_XML_TOKEN_BUFFER_SIZE - 1) return false;
        char c = *p;
        if (!IsSpace(c)) only_space = false;
        if (quoted) {
            if (c == '"' && !(p[-1] == '\\' && !(p - text >= 2 && p[-2] == '\\'))) {
                if (!IsSpace(p[1]) && p[1] != '/' && p[1] != '>' && p[1] != '?') return false;
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        }
        if (c == '<' || c == '>' || (c == '&' && !StartsReference(p)) || (c == ']' && std::strncmp(p, "]]>", 3) == 0))
            return false;
        if (c == '!' && std::strncmp(p, "![CDATA[", 8) == 0) return false;
    }
    return !only_space && !quoted;
}

class Writer {
public:
    explicit Writer(BXByteBuffer* out) : out_(out) {}
    void Raw(const char* text) { out_->WriteBytes(text, static_cast<int>(std::strlen(text))); }
    void Escaped(const char* value) {
        if (!value) return;
        const char* run = value;
        for (const char* p = value;; ++p) {
            const char* replacement = nullptr;
            switch (*p) {
                case '\\': replacement = "\\\\"; break;
                case '\t': replacement = "\\t"; break;
                case '\n': replacement = "\\n"; break;
                case '\r': replacement = "\\r"; break;
                case '&': replacement = "&amp;"; break;
                case '"': replacement = "&quot;"; break;
                case '<': replacement = "&#60;"; break;
                case '!':
                    if (std::strncmp(p, "![CDATA[", 8) == 0) replacement = "&#33;";
                    break;
                default: break;
            }
            if (!replacement && *p) continue;
            out_->WriteBytes(run, static_cast<int>(p - run));
            if (!*p) return;
            Raw(replacement);
            run = p + 1;
        }
    }
    void Attribute(const char* name, const char* value) {
        Raw(name);
        Raw("=\"");
        Escaped(value);
        Raw("\"");
    }
    void CDATA(const char* text) {
        Raw("<![CDATA[");
        // "]]>" cannot stand inside a section; the closest well-formed text replaces it.
        const char* run = text;
        while (const char* end = std::strstr(run, "]]>")) {
            out_->WriteBytes(run, static_cast<int>(end - run));
            Raw("]]&gt;");
            run = end + 3;
        }
        Raw(run);
        Raw("]]>");
    }

private:
    BXByteBuffer* out_;
};

// Reports names outside the recommended form; answers whether the name can be written.
bool CheckName(const char* name, const char* node_id, const char* array_id) {
    if (!IsRecommendedName(name))
        BXI_Popup(BX_LOG_WARNING,
                  "DMDatabase: invalid value key '%s' in node '%s' of array '%s'. Key names need to start with a-z or "
                  "A-Z.",
                  name ? name : "null", node_id ? node_id : "null", array_id ? array_id : "null");
    return IsReadableName(name);
}

void WriteNode(Writer& w, const DMNode& node, const DMArray& array, int per_line) {
    int count = node.attributes.Count();
    bool one_line = count <= per_line;
    const DMAttribute* text = nullptr;
    int written = 0;
    w.Raw("\t\t<node ");
    for (int i = 0; i < count; ++i) {
        const DMAttribute& attribute = node.attributes[i];
        if (IsText(attribute)) {
            if (!text) text = &attribute;
            continue;
        }
        if (!CheckName(attribute.name, node.id, array.id)) continue;
        w.Attribute(attribute.name, attribute.value);
        ++written;
        if (one_line) {
            w.Raw(" ");
        } else {
            w.Raw(i == count - 1 ? "\n\t\t" : "\n\t\t ");
        }
    }
    if (!text && written > 0) {
        w.Raw("/>\n");
    } else if (!text) {
        // A self-closed node without attributes would read back as the end tag of the node before.
        w.Raw("></node>\n");
    } else {
        w.Raw(">");
        const char* value = text->value ? text->value : "";
        if (std::strcmp(text->name, "DATA") == 0 && IsPlainText(value)) {
            w.Raw(value);
        } else {
            w.CDATA(value);
        }
        w.Raw("</node>\n");
    }
    if (!one_line) w.Raw("\n");
}

}  // namespace

BXByteBuffer* DMDatabase::SerializeXML() {
    // BXByteBuffer reserves twice the size it is given.
    BXByteBuffer* out = new BXByteBuffer(16384 / 2);
    Writer w(out);
    w.Raw("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n");
    for (int a = 0; a < arrays.Count(); ++a) {
        const DMArray& array = *arrays[a];
        w.Raw("\n\t<array");
        if (array.id) {
            w.Raw(" ");
            w.Attribute("id", array.id);
        }
        for (int i = 0; i < array.attributes.Count(); ++i) {
            if (!CheckName(array.attributes[i].name, nullptr, array.id)) continue;
            w.Raw(" ");
            w.Attribute(array.attributes[i].name, array.attributes[i].value);
        }
        w.Raw(">\n");
        for (int n = 0; n < array.nodes.Count(); ++n) WriteNode(w, *array.nodes[n], array, attributes_per_line);
        w.Raw("\t</array>\n");
    }
    w.Raw("</root>\n");
    if (out->HasFailed() || !out->data) {
        delete out;
        return nullptr;
    }
    return out;
}

bool DMDatabase::SaveToFile(bool scrambled) {
    BXByteBuffer* text = SerializeXML();
    if (!text) return false;
    char* bytes = text->data;
    int size = text->length;
    char* scrambled_bytes = nullptr;
    if (scrambled) {
        scrambled_bytes = BXI_ScrambleData(text->data, text->length);
        bytes = scrambled_bytes;
        size += BX_SCRAMBLED_HEADER_SIZE;
    }
    bool saved = bytes && BXI_WriteDataFileReplacing(BX_LEADERBOARDS_DB_PATH, bytes, size);
    if (bytes && !saved)
        BXI_Popup(BX_LOG_WARNING, "Unable to open file '%s' for writing.", BX_LEADERBOARDS_DB_PATH);
    std::free(scrambled_bytes);
    delete text;
    return saved;
}
