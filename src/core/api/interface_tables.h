// The API root table and its sub-tables: one static instance each, filled in one place.
//
// Rules:
// - BXI_FillInterfaceTables is the only writer of the tables. Pre-initialisation clears the
//   root table and fills it before any service is called, and fills it again, whole, once the
//   renderer is bound; filling twice changes no pointer (the graphics area then sets its
//   renderer-dependent slots).
// - After start-up the tables are only read, from any thread.
// - Slot 36 is reserved and stays null.
// - The sub-tables of the subsystems above the core (graphics and draw, audio) belong to those
//   subsystems: each registers a filler once, before start-up fills the tables, and every fill
//   calls the registered fillers after the core's own sub-tables, in the order they came. The
//   core calls no subsystem above it; a sub-table whose filler is not registered stays null.
#pragma once

#include "braxo/braxo.h"

// The engine's root table.
BX_Interface* BXI_GetInterface();

// Writes every sub-table slot and the sub-table pointers (root slots 30 to 42), then the 30
// function slots.
void BXI_FillInterfaceTables(BX_Interface* table);

// Stores a subsystem's sub-tables in the root table (and fills them). Registering a filler that
// is registered already changes nothing; main thread, before the tables are filled.
using BXInterfaceFiller = void (*)(BX_Interface* table);
void BXI_RegisterInterfaceFiller(BXInterfaceFiller filler);
