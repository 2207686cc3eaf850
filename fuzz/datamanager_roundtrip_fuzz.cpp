// Load, save and load again: a database read from any document is written as XML that the
// reader reads back to the same values. The first save may drop what cannot be written (names
// the reader accepts but XML does not, text that becomes CDATA), so the check is that the
// second load equals the first and that writing is then stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/report.h"
#include "data/data_manager.h"
#include "data/xml_reader.h"
#include "fuzz_support.h"

namespace {

// Tags longer than the reader's token buffer come back cut; keep the saved text below it.
constexpr size_t kMaxSavedText = 16000;

std::string Save(DMDatabase& database) {
    BXByteBuffer* buffer = database.SerializeXML();
    FuzzCheck(buffer != nullptr);
    std::string text(buffer->data, static_cast<size_t>(buffer->length));
    delete buffer;
    return text;
}

bool Load(DMDatabase& database, const std::string& text) {
    XMLReader reader;
    return reader.OpenText(text.data(), static_cast<int>(text.size())) && database.ReadXMLBlocks(&reader);
}

std::string Describe(const DMDatabase& database) {
    auto text = [](const char* value) { return std::string(value ? value : "\x01null"); };
    std::string out;
    for (int a = 0; a < database.arrays.Count(); ++a) {
        const DMArray& array = *database.arrays[a];
        out += "A" + text(array.id);
        for (int i = 0; i < array.attributes.Count(); ++i)
            out += "|" + text(array.attributes[i].name) + "=" + text(array.attributes[i].value);
        for (int n = 0; n < array.nodes.Count(); ++n) {
            const DMNode& node = *array.nodes[n];
            out += "\nN" + text(node.id);
            for (int i = 0; i < node.attributes.Count(); ++i)
                out += "|" + text(node.attributes[i].name) + "=" + text(node.attributes[i].value);
        }
        out += "\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    if (size > (1u << 16)) return 0;
    DMDatabase original("FromMem");
    if (!Load(original, std::string(reinterpret_cast<const char*>(data), size))) {
        FuzzCheck(original.arrays.Count() == 0);
        return 0;
    }
    std::string first_text = Save(original);
    if (first_text.size() > kMaxSavedText) return 0;
    DMDatabase first("FromMem");
    FuzzCheck(Load(first, first_text));
    std::string second_text = Save(first);
    DMDatabase second("FromMem");
    FuzzCheck(Load(second, second_text));
    FuzzCheck(Describe(first) == Describe(second));
    FuzzCheck(Save(second) == second_text);
    return 0;
}
