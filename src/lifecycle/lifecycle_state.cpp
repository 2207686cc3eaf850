/*
 * Holds the one lifecycle state object and hands out a reference to it.
 */
#include "lifecycle/lifecycle_state.h"

namespace {

BXLifecycleState g_lifecycle;

}  // namespace

BXLifecycleState& BXI_GetLifecycleState() { return g_lifecycle; }
