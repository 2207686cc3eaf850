// Features and product values of the root table, over the configuration.
#include "core/api/api_guard.h"
#include "core/api/root_services.h"
#include "core/config/features.h"

bool BX_CALL BX_HasFeature(const char* name) {
    return BXI_GuardApiCall("BX_HasFeature", false, [&] { return BXI_HasFeature(name); });
}

const char* BX_CALL BX_GetProductValue(const char* key) {
    return BXI_GuardApiCall("BX_GetProductValue", static_cast<const char*>(nullptr),
                            [&] { return BXI_GetParameter(key); });
}
