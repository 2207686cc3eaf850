// BX_Popup's state: the texts already shown in this run and the queue of popups that wait for
// the main thread.
//
// Rules:
// - Both are guarded by the core lock PRINT; popups are shown outside it, except the
//   developer-mode popups before the program's init, which are shown while BX_Popup holds it.
// - The queue is filled by BX_Popup from other threads and before core initialisation has
//   finished, and drained by the main loop between frames.
// - The shown list grows for the whole run; each distinct text is shown once.
#pragma once

#include <cstdint>

#include "base/util/strings.h"

// One queued popup. The text is null until set and freed with the entry.
struct KeyedString {
    int32_t kind = 0;
    BXString text;
};

// Main loop: when core initialisation has finished, shows the queued popups one after the
// other in queue order (BXI_ShowPopup, outside PRINT) and empties the queue.
void BXI_ShowDeferredPopups();
// The number of queued popups.
int BXI_GetDeferredPopupCount();

// Makes BX_Popup the engine's popup report handler (BXI_Popup); the other handlers stay.
void BXI_InstallPopupReportHandler();
