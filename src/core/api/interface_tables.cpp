/*
 * Builds the root table that the program library and modules call through. Subsystems first hand
 * in fillers, which are kept in a small fixed array; a later fill writes the core's sub-tables,
 * runs those fillers in order and then sets the root function slots. The tables live in static
 * storage, so pointers to them stay the same however often the fill runs. A filler registered
 * after a fill has no effect until the next one.
 */
#include "core/api/interface_tables.h"

#include "base/report.h"
#include "base/threading/threading.h"
#include "core/api/root_services.h"
#include "core/api/service_tables.h"
#include "filesystem/file_api.h"

namespace {

BX_Interface g_interface;
BX_FileSystemInterface g_filesystem;
BX_ThreadingInterface g_threading;

// The subsystems' fillers: graphics and draw, audio, with room to spare.
constexpr int kMaximumFillers = 8;
// Entries 0 to g_filler_count - 1 are set and non-null, which lets the fill call them unchecked.
BXInterfaceFiller g_fillers[kMaximumFillers];
int g_filler_count = 0;

}  // namespace

BX_Interface* BXI_GetInterface() { return &g_interface; }

void BXI_RegisterInterfaceFiller(BXInterfaceFiller filler) {
    if (!filler) return;
    // Searching first keeps a repeated registration from using up a place or running the filler
    // twice per fill.
    for (int i = 0; i < g_filler_count; ++i)
        if (g_fillers[i] == filler) return;
    // With eight fillers stored, a ninth different one is logged and dropped, so its sub-table is
    // not filled.
    if (g_filler_count == kMaximumFillers) {
        BXI_Print(BX_LOG_ERROR, "Too many API sub-table fillers: one was not registered.");
        return;
    }
    g_fillers[g_filler_count++] = filler;
}

void BXI_FillInterfaceTables(BX_Interface* table) {
    if (!table) return;
    BXI_FillServiceInterfaces(table);
    BXI_FillFileSystemInterface(&g_filesystem);
    table->filesystem = &g_filesystem;
    BXI_FillThreadingInterface(&g_threading);
    table->threading = &g_threading;
    table->reserved = nullptr;
    // Fillers receive the table after the core's sub-table pointers are set but before the
    // function slots, so a function slot written by a filler would be overwritten below.
    for (int i = 0; i < g_filler_count; ++i) g_fillers[i](table);

    table->BX_PrintDebug = BX_PrintDebug;
    table->BX_Print = BX_Print;
    table->BX_Popup = BX_Popup;
    table->BX_AddConsoleCommand = BX_AddConsoleCommand;
    table->BX_GetMilliseconds = BX_GetMilliseconds;
    table->BX_GetNanoseconds = BX_GetNanoseconds;
    table->BX_GetTime = BX_GetTime;
    table->BX_ConvertTimeToDateTime = BX_ConvertTimeToDateTime;
    table->BX_GetDateTime = BX_GetDateTime;
    table->BX_SetMouseCursor = BX_SetMouseCursor;
    table->BX_SignalShutdown = BX_SignalShutdown;
    table->BX_IsShutdownSignalled = BX_IsShutdownSignalled;
    table->BX_HasFeature = BX_HasFeature;
    table->BX_GetProductValue = BX_GetProductValue;
    table->BX_ReinitializeWithParameters = BX_ReinitializeWithParameters;
    table->BX_CallFunction = BX_CallFunction;
    table->BX_FreeStringList = BX_FreeStringList;
    table->BX_HttpRequest = BX_HttpRequest;
    table->BX_HttpRequestWithHeaders = BX_HttpRequestWithHeaders;
    table->BX_CreateDataBuffer = BX_CreateDataBuffer;
    table->BX_FreeDataBuffer = BX_FreeDataBuffer;
    table->BX_AllocateMemory = BX_AllocateMemory;
    table->BX_FreeMemory = BX_FreeMemory;
    table->BX_PostEvent = BX_PostEvent;
    table->BX_InitEvent = BX_InitEvent;
    table->BX_GetInputState = BX_GetInputState;
    table->BX_SetInputState = BX_SetInputState;
    table->BX_GetInputAnalogValue = BX_GetInputAnalogValue;
    table->BX_SetInputAnalogValue = BX_SetInputAnalogValue;
    table->BX_IsDeveloperMode = BX_IsDeveloperMode;
}
