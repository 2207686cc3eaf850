// Running another thread in step with the main loop.
//
// Rules:
// - The main loop holds the core lock MAIN_LOOP for a whole frame. A thread inside
//   BX_Threading_SynchronizeBegin/End holds MAIN_LOOP the same way, so it runs between frames.
// - A thread counts as synchronised only once it holds MAIN_LOOP, and only for itself; a thread
//   still waiting for the lock, or any other thread, does not.
// - Between frames the main thread gives waiting threads a chance (see the waiting count).
// - On the main thread, Begin and End do nothing: it is always "main thread or synchronised".
#pragma once

#include "braxo/braxo.h"

// Number of threads waiting in BX_Threading_SynchronizeBegin for MAIN_LOOP.
int BXI_GetSynchronizeWaitingCount();

bool BX_CALL BX_Threading_IsMainThreadOrSynchronized(void);
void BX_CALL BX_Threading_SynchronizeBegin(void);
void BX_CALL BX_Threading_SynchronizeEnd(void);
