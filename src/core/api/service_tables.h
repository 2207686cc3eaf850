// The seven online-service sub-tables of the API root table (achievements, cloud,
// leaderboards, notifications, social, statistics, user-generated content).
//
// Rules:
// - No service implementation is resolved yet: every function answers its "no service"
//   default (nothing done; false, 0 or null; user-generated content counts as loaded; the
//   leaderboards' reserved number is 30) and reports nothing, except
//   BX_Leaderboards_SubmitScore, which logs the submission, and BX_Leaderboards_Login, which
//   raises a WARNING popup.
// - The leaderboard category functions work without a service: they read the array
//   CATEGORIES of the database "leaderboards/leaderboards.xml", loaded on first use and kept.
//   The texts they answer belong to the database.
// - The functions take no lock; any thread may call them.
#pragma once

#include "braxo/braxo.h"

// Fills the seven static sub-tables and stores their addresses in the root table.
void BXI_FillServiceInterfaces(BX_Interface* table);
// The leaderboards part of it.
void BXI_FillLeaderboardsInterface(BX_Interface* table);

constexpr const char* BX_LEADERBOARD_CATEGORIES_PATH = "leaderboards/leaderboards.xml";
