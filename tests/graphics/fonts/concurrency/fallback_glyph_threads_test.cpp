// Fallback glyphs made on several threads: two threads measuring at once, and a worker making
// glyphs while the console draws.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/threading/mutex.h"
#include "base/threading/threads.h"
#include "core/engine_state.h"
#include "core/log/log.h"
#include "font_test_env.h"

// Two threads measuring UTF-8 text generate fallback glyphs for the same font at once: each
// code point is rendered once and both threads get the same glyph.
using font_test::FontTest;

TEST_F(FontTest, TwoThreadsGenerateFallbackGlyphsSafely) {
    UseFallbackFont();
    FontRecord* font = BX_Graphics_LoadFont(PutUtf8Font("u.mft", {'a'}, 16).c_str());
    constexpr int kCount = 40;
    std::vector<FontGlyph*> seen[2];
    auto measure = [&](int who) {
        for (int i = 0; i < kCount; ++i) {
            FontGlyph* glyph = BXI_FindFontGlyph(font, 0x410 + static_cast<uint32_t>(i));
            seen[who].push_back(glyph);
            if (glyph) {
                volatile int advance = glyph->advance;  // what measuring reads
                (void)advance;
            }
        }
    };
    std::thread first(measure, 0), second(measure, 1);
    first.join();
    second.join();
    EXPECT_EQ(BXI_GetGlobalGlyphCount(font), kCount);
    ASSERT_EQ(seen[0].size(), seen[1].size());
    for (int i = 0; i < kCount; ++i) {
        ASSERT_NE(seen[0][i], nullptr);
        EXPECT_EQ(seen[0][i], seen[1][i]);
        EXPECT_EQ(seen[0][i]->code_point, 0x410u + i);
    }
}

// The open console draws with PRINT and "BX_CONSOLE" held and looks glyphs up under them,
// while a worker measuring text makes a new fallback glyph and logs "Adding glyph unicode".
// Holding the fallback lock while logging deadlocks the two: the worker waits for
// "BX_CONSOLE", the console for the fallback lock. The log is the program's own (its report
// handlers, the console's lock); a watchdog ends the run when the two never finish.
TEST_F(FontTest, ConsoleDrawingAndAWorkerMakingFallbackGlyphsDoNotDeadlock) {
    UseFallbackFont();
    FontRecord* font = BX_Graphics_LoadFont(PutUtf8Font("c.mft", {'a'}, 16).c_str());
    BraxoState& state = BXI_GetEngineState();
    const bool console_enabled = state.console_enabled, logging = state.logging;
    const int32_t min_log_level = state.min_log_level;
    state.console_enabled = true;
    state.logging = false;
    state.min_log_level = BX_LOG_INFO;
    ASSERT_TRUE(BXI_StartLogging());
    BXI_InstallLogReportHandlers();

    std::mutex watch;
    std::condition_variable finished_signal;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(watch);
        if (!finished_signal.wait_for(hold, std::chrono::seconds(20), [&] { return finished; })) {
            std::fprintf(stderr, "deadlock: the console and the worker never finished\n");
            std::_Exit(1);
        }
    });

    // As the console drawing does for its whole length.
    BXI_LockCoreMutex(CORE_MUTEX_PRINT);
    BX_Threading_LockMutex(BXI_GetConsole().mutex);
    FontGlyph* made = nullptr;
    std::thread worker([&] { made = BXI_FindFontGlyph(font, 0x416); });
    // The worker has made the glyph and now waits for the log; the console draws it.
    while (BXI_GetGlobalGlyphCount(font) == 0) std::this_thread::yield();
    FontGlyph* drawn = BXI_FindFontGlyph(font, 0x416);
    BX_Threading_UnlockMutex(BXI_GetConsole().mutex);
    BXI_UnlockCoreMutex(CORE_MUTEX_PRINT);
    worker.join();
    BXI_FreeThreadRegistry();  // the worker's entry, made when it logged
    {
        std::lock_guard<std::mutex> hold(watch);
        finished = true;
    }
    finished_signal.notify_one();
    watchdog.join();

    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(made, drawn);
    int added = 0;
    BX_Threading_LockMutex(BXI_GetConsole().mutex);
    for (int i = 0; i < BXI_GetConsole().store.Count(); ++i)
        if (std::strcmp(BXI_GetConsole().store[i].text, "Adding glyph unicode 1046.") == 0) ++added;
    BX_Threading_UnlockMutex(BXI_GetConsole().mutex);
    EXPECT_EQ(added, 1);
    BXI_CloseLog();
    state.console_enabled = console_enabled;
    state.logging = logging;
    state.min_log_level = min_log_level;
}
