/*
 * Turns CSV text in memory into one array of a database. The reader counts the columns of the
 * first line, then hands out fields one by one from a single moving position: the first fields
 * become the column names, the rest the attribute values of successive nodes. The names must
 * therefore be read before the first node. Loading from a path wraps this with reading the file
 * and freeing its bytes.
 */
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "data/data_file_io.h"
#include "data/data_manager.h"
#include "data/dm_csv_reader.h"

namespace {
constexpr int kMaxColumnName = 511;
constexpr int kMaxValue = 4095;
}  // namespace

DMCSVReader::DMCSVReader(const char* bytes, int byte_count) : data(bytes), size(byte_count > 0 ? byte_count : 0) {
    for (int i = 0; i < size; ++i) {
        // For a first line "a;b;c" the two separators and the line feed add up to 3 columns.
        if (data[i] == field_separator) ++column_count;
        if (data[i] == record_separator) {
            ++column_count;
            break;
        }
    }
}

DMCSVReader::~DMCSVReader() { Close(); }

// May run twice, by hand and again from the destructor, because the pointers are cleared. The file
// bytes stay with the caller.
void DMCSVReader::Close() {
    if (column_names) {
        for (int i = 0; i < column_count; ++i) std::free(column_names[i]);
        std::free(column_names);
        column_names = nullptr;
    }
    data = nullptr;
}

char* DMCSVReader::ReadField(char* out, int max) {
    if (column_count == 0 || !data || !out || bytes_read >= size) return nullptr;
    int n = 0;
    while (bytes_read < size) {
        char c = data[bytes_read++];
        if (c == '\r') continue;
        if (c == field_separator || c == record_separator) {
            out[n] = 0;
            return out;
        }
        // Characters past the limit are still consumed, so the next call starts at the next field.
        if (n < max) out[n++] = c;
    }
    out[n] = 0;
    return n >= 2 ? out : nullptr;
}

int BXI_ReadCSVArray(DMDatabase* database, const char* bytes, int size) {
    DMCSVReader reader(bytes, size);
    if (reader.column_count > 0) {
        reader.column_names = static_cast<char**>(std::calloc(static_cast<size_t>(reader.column_count), sizeof(char*)));
        char name[kMaxColumnName + 1];
        for (int i = 0; reader.column_names && i < reader.column_count; ++i) {
            const char* field = reader.ReadField(name, kMaxColumnName);
            size_t n = field ? std::strlen(field) : 0;
            reader.column_names[i] = static_cast<char*>(std::malloc(n + 1));
            if (reader.column_names[i]) {
                std::memcpy(reader.column_names[i], field ? field : "", n);
                reader.column_names[i][n] = 0;
            }
        }
    }
    DMArray* array = new DMArray(nullptr, database);
    database->arrays.Push(array);
    int nodes = 0;
    // Without columns no field is ever read: stop rather than add empty nodes forever.
    if (reader.column_names) {
        char* value = static_cast<char*>(std::malloc(kMaxValue + 1));
        while (value && reader.bytes_read < reader.size) {
            // With columns a and b, the values "1;2;3" and a line feed give two nodes: a=1 b=2,
            // then a=3 with a null b. Each pass consumes at least one byte, which ends the loop.
            DMNode* node = array->AddNode();
            ++nodes;
            for (int i = 0; i < reader.column_count; ++i)
                node->AddAttribute(reader.column_names[i] ? reader.column_names[i] : "", reader.ReadField(value, kMaxValue));
        }
        std::free(value);
    }
    reader.Close();
    return nodes;
}

bool DMDatabase::LoadCSV(const char* path) {
    int size = 0;
    char* bytes = BXI_ReadDataFile(path, &size);
    if (!bytes) {
        BXI_Popup(BX_LOG_WARNING, "CSV Array File '%s' not found!", name);
        return false;
    }
    int nodes = BXI_ReadCSVArray(this, bytes, size);
    std::free(bytes);
    BXI_PrintDebug("%d CSV Arrays loaded with total %d nodes.", 1, nodes);
    return true;
}
