// CSV tables from arbitrary bytes: loading ends, every node has one attribute per column,
// and the table can be written as XML.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/report.h"
#include "data/data_manager.h"
#include "data/dm_csv_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSilenceReports();
    if (size > (1u << 20)) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    int columns = DMCSVReader(bytes, static_cast<int>(size)).column_count;

    DMDatabase database("fuzz.csv");
    int nodes = BXI_ReadCSVArray(&database, bytes, static_cast<int>(size));
    FuzzCheck(database.arrays.Count() == 1);
    DMArray* array = database.arrays[0];
    FuzzCheck(array->nodes.Count() == nodes && nodes <= static_cast<int>(size));
    for (int i = 0; i < nodes; ++i) FuzzCheck(array->nodes[i]->attributes.Count() == columns);

    BXByteBuffer* xml = database.SerializeXML();
    FuzzCheck(xml != nullptr);
    delete xml;
    return 0;
}
