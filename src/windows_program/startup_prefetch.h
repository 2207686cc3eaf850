// The start-up prefetch: while pre-initialisation reads the configuration and opens the window,
// one helper thread has the system do the first-time work behind four later start-up steps,
// so that the main thread finds it done: loading the graphics driver, the game-pad library and
// its first look for pads, the sound library with its list of devices, and the system cursors. The start-up steps
// still make every call they make without it, in their order; the helper only loads and asks
// ahead. Nothing it does reaches the game or the log, and a step that fails here changes
// nothing: the start-up step behind it reports its own failure.
//
// Rules:
// - WinMain installs the window layer and the back ends (which choose the steps), then starts
//   the prefetch, and
//   finishes it once core initialisation has run or failed: the process never ends while the
//   helper is inside a library load.
// - The steps run in the order of BXPrefetchStep, each at most once per start; a null step is
//   skipped.
// - A library a step loads stays loaded until the prefetch finishes; by then the start-up step
//   behind it holds its own reference, so the library lives exactly as long as without the
//   prefetch.
// - The sound devices are asked for only when the game plays sound: that step waits until
//   pre-initialisation has said so (BXI_DecideSoundPrefetch). Finishing without the decision
//   means no.
// - Without a helper thread (it could not be started) start-up runs as without the prefetch.
// - Start and decide on the main thread; the steps run on the helper. Finishing runs on the main
//   thread and from the exit handler on whichever thread ends the process: the first finish
//   joins the helper and releases the libraries, any other waits for it and does nothing.
#pragma once

#include <windows.h>

enum BXPrefetchStep {
    BX_PREFETCH_GRAPHICS_DRIVER,
    BX_PREFETCH_GAME_PADS,
    BX_PREFETCH_SOUND_DEVICES,
    BX_PREFETCH_CURSORS,
    BX_PREFETCH_STEP_COUNT
};

// A step's work: answers the library it loaded (released when the prefetch finishes), or null.
using BXPrefetchWork = HMODULE (*)();

// The back ends' choice of work for a step; null: nothing to do ahead for it.
void BXI_SetPrefetchWork(BXPrefetchStep step, BXPrefetchWork work);
BXPrefetchWork BXI_GetPrefetchWork(BXPrefetchStep step);

// Starts the helper on the installed steps; nothing when no step has work or it already runs.
void BXI_StartStartupPrefetch();
// Whether the sound devices are asked for; the first decision of a start holds.
void BXI_DecideSoundPrefetch(bool game_plays_sound);
// Decides no sound when still undecided, waits for the helper to end and releases the libraries
// the steps loaded, once per start whichever threads call it.
void BXI_FinishStartupPrefetch();
