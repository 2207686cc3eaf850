// ThreadContext: each thread's engine thread id and text settings, in thread-local storage.
//
// Rules:
// - Id 1 is the main thread (the thread that ran pre-initialisation; also the window and
//   renderer thread), 2 and up are threads started by BX_Threading_CreateThread, and every
//   other thread (pool workers, platform and library threads) keeps the all-zero record: id 0.
// - The engine tests "main thread" by reading the id here, without a lock.
#pragma once

#include <cstdint>

struct ThreadContext {
    int32_t thread_id;
    // Text settings of text drawing.
    uint32_t text_alignment;
    float text_angle;
    float text_wrap_width;
    float text_scale_x;
    float text_scale_y;
    float text_character_spacing;
    float text_line_spacing;
};

constexpr int32_t BX_MAIN_THREAD_ID = 1;

ThreadContext& BXI_GetThreadContext();
// Gives the calling thread its id and the default text settings (scales 1.0, the rest 0).
void BXI_SetUpThreadContext(int32_t thread_id);
// Pre-initialisation, first step: the calling thread becomes the main thread (id 1).
void BXI_InitializeMainThread();
