// The API root table and its sub-tables: one static instance each, filled in one place.
//
// Rules:
// - BXI_FillInterfaceTables is the only writer of the tables. Pre-initialisation clears the
//   root table and fills it before any service is called, and fills it again, whole, once the
//   renderer is bound; filling twice changes no pointer (the graphics area then sets its
//   renderer-dependent slots).
// - After start-up the tables are only read, from any thread.
// - The audio and draw slots stay null until those areas fill their tables here;
//   slot 36 is reserved and stays null.
#pragma once

#include "braxo/braxo.h"

// The engine's root table.
BX_Interface* BXI_GetInterface();

// Writes every sub-table slot and the sub-table pointers (root slots 30 to 42), then the 30
// function slots.
void BXI_FillInterfaceTables(BX_Interface* table);
