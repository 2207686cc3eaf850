// DMCSVReader: fields of a CSV file held in memory. Fields end at ';' or a line feed, carriage
// returns are skipped, there is no quoting, and records are not tied to lines: each node takes
// the next column-count fields wherever they are. The column count comes from the first line.
#pragma once

#include "data/data_manager.h"

class DMCSVReader {
public:
    int column_count = 0;
    char** column_names = nullptr;  // column_count owned names
    const char* data = nullptr;     // not owned
    int size = 0;
    int bytes_read = 0;
    char field_separator = ';';
    char record_separator = '\n';

    DMCSVReader(const char* bytes, int byte_count);
    ~DMCSVReader();
    DMCSVReader(const DMCSVReader&) = delete;
    DMCSVReader& operator=(const DMCSVReader&) = delete;

    // The next field, at most max characters (more are dropped), in out (max + 1 bytes). Null
    // without columns, data or buffer, when every byte has been read, or for a field cut off by
    // the end of the data with fewer than two characters.
    char* ReadField(char* out, int max);
    void Close();
};

// Fills the database with one array (no id) of the CSV data and answers the node count.
int BXI_ReadCSVArray(DMDatabase* database, const char* bytes, int size);
