// The stand-in's test controls (not part of the Steam surface the module uses).
//
// The stand-in keeps its state in the folder named by the environment variable
// BRAXO_STEAM_STANDIN_ROOT. Without it no Steam client is running: SteamAPI_IsSteamRunning and
// SteamAPI_Init answer false. In the folder:
// - "scenario.txt", read at SteamAPI_Init: one setting per line, "<key> <value...>"; empty lines
//   and lines starting with '#' are skipped. The same lines go to SteamStandIn_Control at run time.
// - "calls.log", appended to: one line per call, "<Name> <arguments>", texts in single quotes;
//   the first line of a run says which library answers.
// - "cloud/": the remote-storage files as numbered blobs with an index of their names, so a
//   name is only ever a key and never part of a path.
//
// Settings (defaults in brackets):
//   running 0|1 [1]              SteamAPI_IsSteamRunning
//   init 0|1 [1]                 SteamAPI_Init's answer
//   withhold <version>           that interface is missing (so the whole context is null)
//   app_id <n> [480]             steam_id <n> [76561197960287930]   logged_on 0|1 [1]
//   language <text> | language_null [english]      server_time <n> [1700000000]
//   overlay_enabled 0|1 [1]      warning <text> (sent through the warning hook once it is set)
//   overlay_at <frame> 0|1       post the overlay record during that RunCallbacks (1 = first)
//   overlay 0|1                  post the overlay record now
//   stat <name> <n>              request_stats 0|1 [1]   request_stats_result <n> [1]
//   store_stats_result <n> [1]   stats_game_id <n> [the app id]   (game id of 1101..1103)
//   cloud_short_read 0|1 [0]     FileRead answers one byte less than asked
//   leaderboard <name> found|missing|io_failure  [found]
//   entry <board> <steam id> <score> [details...]    (in rank order)
//   friend <steam id>            a friend (FRIENDS requests return only friends' entries)
//   upload_failures <board> <n>  the next n uploads report failure
//   persona <steam id> <text>    persona_hex <steam id> <hex bytes>   persona_null <steam id>
//   persona_pending <steam id> <k>   RequestUserInformation answers true k times
//   ugc_item <id> <result> <title>   a subscribed item and its details result
//   ugc_description <id> <text>  ugc_install <id> <size> <folder>   ugc_state <id> <bits>
//   ugc_download <id> <done> <total>   ugc_update_progress <status> <done> <total>
//   create_item <result> <published id>   submit_item <result>
//   io_failure_next 0|1          the next call result is delivered with its IO-failure flag
#pragma once

#include "steam_api.h"

// Applies one setting at run time; false when the line is not understood.
extern "C" STEAM_API_EXPORT bool SteamStandIn_Control(const char* line);
