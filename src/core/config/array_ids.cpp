/*
 * Checks a DataManager array for nodes that share an id and then, node by node, for attributes
 * that share a name. It only reports through BXI_Popup and changes nothing.
 */
#include "core/config/array_ids.h"

#include "base/report.h"
#include "base/util/strings.h"
#include "data/data_manager.h"

namespace {
// Printing a null pointer with %s is undefined, so a missing id is shown as a word.
const char* OrNull(const char* id) { return id ? id : "null"; }
}  // namespace

void BXI_ValidateArrayIds(const DMArray* array) {
    if (!array) return;
    const int count = array->nodes.Count();
    for (int first = 0; first < count; ++first) {
        const char* id = array->nodes[first]->id;
        // Starting after first reports each pair once: three equal ids give the pairs 0-1, 0-2 and
        // 1-2.
        for (int later = first + 1; later < count; ++later)
            if (BXI_IsSameString(id, array->nodes[later]->id))
                BXI_Popup(BX_LOG_WARNING, "Array '%s' contains two nodes with id '%s'.", OrNull(array->id), id);
    }
    for (int n = 0; n < count; ++n) {
        const DMNode* node = array->nodes[n];
        const int attributes = node->attributes.Count();
        for (int first = 0; first < attributes; ++first) {
            const char* name = node->attributes[first].name;
            for (int later = first + 1; later < attributes; ++later)
                if (BXI_IsSameString(name, node->attributes[later].name))
                    BXI_Popup(BX_LOG_WARNING, "Node '%s' contains duplicate parameters with id '%s'.", OrNull(node->id),
                              name);
        }
    }
}
