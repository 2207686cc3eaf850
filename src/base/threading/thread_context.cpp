// Per-thread engine records; a thread that never set one up reads zeros (id 0).
#include "base/threading/thread_context.h"

namespace {
thread_local ThreadContext t_context = {};
}

ThreadContext& BXI_GetThreadContext() { return t_context; }

void BXI_SetUpThreadContext(int32_t thread_id) {
    t_context = ThreadContext{};
    t_context.thread_id = thread_id;
    t_context.text_scale_x = 1.0f;
    t_context.text_scale_y = 1.0f;
}

void BXI_InitializeMainThread() { BXI_SetUpThreadContext(BX_MAIN_THREAD_ID); }
