// Program events: building, queueing, dispatching, and freeing what events carry.
//
// Rules:
// - Any thread may queue. The pending queue is guarded by the core lock RESOURCE_QUEUE, held
//   only for an append and for the frame's hand-over; events reach the program in the next
//   frame's BXI_DispatchPendingEvents, in the order they were queued.
// - The frame swaps the pending queue with its dispatch array and dispatches outside the
//   lock, so the event callback may queue events (they arrive in the following frame). The
//   two arrays' storage is reused from frame to frame.
// - Dispatch, the state tables' updates and the program's callback run on the main thread.
//   The program's callback is called only once core initialisation has finished.
// - Blocks that events of types 18, 19, 20, 36, 37 and 38 carry belong to the host once the
//   event is queued: they are freed (malloc/free, the allocator of BX_AllocateMemory) after
//   the event's dispatch, once. Every other text stays with its poster.
// - Indices and codes taken from an event (key codes, pointer indices, button codes) are
//   checked against their tables; a bad one is logged and leaves the tables alone, and the
//   event still reaches the program.
#pragma once

#include "braxo/braxo.h"

// Sets the type and zeroes the payload.
void BXI_InitEvent(BX_Event* event, int type);

// Appends a copy to the pending queue. False (with an ERROR line, the event's blocks freed)
// when there is no memory for it, or for a null event.
bool BXI_QueueEvent(const BX_Event* event);

// Handles one event at once: console toggle and console input, key and pointer states, then
// the program's event callback. Answers the program's answer, or 0 when the program did not
// see the event (the console's answer when the console took it). Frees nothing.
int BXI_DispatchEvent(BX_Event* event);

// Queues the event while event queueing is on; before that dispatches it at once and frees
// its blocks.
void BXI_QueueOrDispatchEvent(BX_Event* event);

// Frees the blocks the event carries and clears their pointers and counts, so a second call frees
// nothing.
void BXI_FreeEventPayload(BX_Event* event);

// The frame's event step: takes the whole pending queue, dispatches each event and frees its
// blocks. Answers the number of events dispatched; a call from inside the event callback
// does nothing and answers 0.
int BXI_DispatchPendingEvents();

// Shutdown: drops the pending events (freeing their blocks) and forgets the dispatcher's
// memory of the console toggle.
void BXI_ShutdownEvents();
