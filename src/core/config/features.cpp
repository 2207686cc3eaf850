/*
 * Answers whether a feature word is set and which text prog.xml holds for a key, both from the
 * engine state and the loaded database at the moment of the call.
 */
#include "core/config/features.h"

#include "base/report.h"
#include "base/util/strings.h"
#include "core/engine_state.h"
#include "data/data_manager.h"

namespace {
constexpr const char* kProgXml = "res://prog.xml";
}

bool BXI_HasFeature(const char* name) {
    const BraxoState& state = BXI_GetEngineState();
    for (const char* list : state.features)
        if (BXI_IsWordInList(list, name)) return true;
    return false;
}

const char* BXI_GetParameter(const char* key) {
    if (!key) return nullptr;
    const DMDatabase* prog = BXI_GetDatabase(kProgXml);
    const DMArray* variants = prog->FindArray("VARIANTS");
    if (!variants) return nullptr;
    const char* variant_id = BXI_GetEngineState().variant_id;
    // A variant that merely lacks the key falls through silently to APPLICATION. A missing node
    // raises the popup, but the lookup still goes on and can return a value.
    if (const DMNode* variant = variants->FindNode(variant_id)) {
        if (const char* value = variant->GetValue(key)) return value;
    } else {
        BXI_Popup(BX_LOG_ERROR, "Missing platform variant '%s' in '%s'.", variant_id ? variant_id : "", kProgXml);
    }
    const DMArray* parameters = prog->FindArray("PARAMETERS");
    const DMNode* application = parameters ? parameters->FindNode("APPLICATION") : nullptr;
    return application ? application->GetValue(key) : nullptr;
}
