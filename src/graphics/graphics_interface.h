// The graphics sub-table: filled in one place each time the API tables are filled.
//
// Rules:
// - Slots 101 and 102 follow the renderer's vertex colour order: the R, G, B, A setters with a
//   bound renderer that answers 0, the B, G, R, A setters otherwise (also before a renderer is
//   bound). The second filling after the renderer is bound sets them right.
// - Slots of areas that do not install their functions yet stay null.
#pragma once

#include "braxo/braxo.h"

void BXI_FillGraphicsInterface(BX_GraphicsInterface* table);

// Registers the filler of the graphics and draw sub-tables with the API tables (see
// core/api/interface_tables.h); start-up calls it before the tables are first filled.
void BXI_RegisterGraphicsInterfaces();
