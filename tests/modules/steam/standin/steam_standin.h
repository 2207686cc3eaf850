// The stand-in's test controls (not part of the Steam surface the module uses).
//
// The stand-in keeps its state in the folder named by the environment variable
// BRAXO_STEAM_STANDIN_ROOT. Without it no Steam client is running: SteamAPI_IsSteamRunning and
// SteamAPI_Init answer false. In the folder:
// - "scenario.txt", read at SteamAPI_Init: one setting per line, "<key> <value...>"; empty lines
//   and lines starting with '#' are skipped. The keys are those of SteamStandIn_Control.
// - "calls.log", appended to: one line per call with its arguments.
// - "cloud/": the remote-storage files, an index and numbered blobs (names never become paths).
#pragma once

#include "steam_api.h"

// Applies one scenario line at run time; false when the line is not understood.
extern "C" STEAM_API_EXPORT bool SteamStandIn_Control(const char* line);
