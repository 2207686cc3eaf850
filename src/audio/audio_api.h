// The audio sub-table of the API root table. The functions live with the sound records
// (sound_records.h) and the channels and music (sound_channels.h).
#pragma once

#include "braxo/braxo.h"

// Writes the 25 slots; filling twice writes the same pointers.
void BXI_FillAudioInterface(BX_AudioInterface* table);

// Registers the filler of the audio sub-table with the API tables (see
// core/api/interface_tables.h); start-up calls it before the tables are first filled.
void BXI_RegisterAudioInterface();
