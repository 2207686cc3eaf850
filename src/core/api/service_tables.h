// The seven online-service sub-tables of the API root table (achievements, cloud,
// leaderboards, notifications, social, statistics, user-generated content).
//
// Rules:
// - Each function forwards to the implementation resolved for its service type (the pointers
//   below, which the extension host fills at start-up and clears at shutdown). Without one it
//   answers its "no service" default (nothing done; false, 0 or null; user-generated content
//   counts as loaded; the leaderboards' reserved number is 30) and reports nothing, except
//   BX_Leaderboards_SubmitScore, which logs the submission in any case, and
//   BX_Leaderboards_Login, which raises a WARNING popup.
// - The leaderboard category functions work without a service: they read the array
//   CATEGORIES of the database "leaderboards/leaderboards.xml", loaded on first use and kept.
//   The texts they answer belong to the database. The database is loaded only once the file
//   can be found: the extension modules start before res:// is a search path, and a load
//   tried then would keep an empty database for the rest of the run.
// - The functions take no lock; any thread may call them.
#pragma once

#include <atomic>

#include "braxo/braxo.h"
#include "braxo/extension_module.h"

// Fills the seven static sub-tables and stores their addresses in the root table.
void BXI_FillServiceInterfaces(BX_Interface* table);
// The leaderboards part of it.
void BXI_FillLeaderboardsInterface(BX_Interface* table);

constexpr const char* BX_LEADERBOARD_CATEGORIES_PATH = "leaderboards/leaderboards.xml";

class DMArray;
// The array CATEGORIES of the categories database, or null while the file cannot be found (it
// is looked for again at the next call) or when it has no such array.
DMArray* BXI_GetLeaderboardCategories();

// The resolved implementation of each service type, null for a type no module offers. Written
// on the main thread by start-up and shutdown only; read by the sub-tables from any thread.
// The core never owns them: each belongs to its module.
struct BXServiceImplementations {
    std::atomic<CloudImplementation*> cloud{nullptr};
    std::atomic<LeaderboardsImplementation*> leaderboards{nullptr};
    std::atomic<AchievementImplementation*> achievement{nullptr};
    std::atomic<StatisticImplementation*> statistic{nullptr};
    std::atomic<SocialImplementation*> social{nullptr};
    std::atomic<UGCImplementation*> ugc{nullptr};
    std::atomic<NotificationImplementation*> notification{nullptr};
};
BXServiceImplementations& BXI_GetServiceImplementations();
