// Switching the current sound implementation at core initialisation, when a display
// re-initialisation turns sound on again, and at shutdown.
//
// Rules:
// - The back end (the Velvet Mixer on Windows) is made by the factory the caller passes, once
//   per run, on the first set-up that needs it; the same object is initialised again on later
//   set-ups and deleted only by BXI_ReleaseSoundImplementation.
// - Whenever the back end cannot run (no factory, no object, Initialize false) the null
//   implementation becomes current: sound is silent, never an error for the caller.
// - Main thread only, before the frame that uses the result.
#pragma once

#include "audio/sound_implementation.h"

typedef SoundImplementation* (*BXSoundBackEndFactory)();

// Core initialisation's sound step. With the program record's no_sound set, the null
// implementation; otherwise the back end, the channel table cleared, Initialize with the
// engine state and the start-up copy of the video parameters, and the stored master volume.
// Answers whether the back end runs.
bool BXI_InitializeSoundImplementation(BraxoState* state, BX_VideoParameters* startup_video,
                                       BXSoundBackEndFactory create_back_end);

// A display re-initialisation that turns sound on again: Shutdown on the current
// implementation, the same set-up as above (its success line is "SoundImplementation
// initialized."), then every sound of the table that holds its data is loaded again.
bool BXI_RestartSoundImplementation(BraxoState* state, BX_VideoParameters* startup_video,
                                    BXSoundBackEndFactory create_back_end);

// Shutdown's step: Shutdown on the current implementation, the back end deleted, the null
// implementation current.
void BXI_ReleaseSoundImplementation();

// The back end object made by a set-up (null before the first or after the release).
SoundImplementation* BXI_GetSoundBackEnd();
