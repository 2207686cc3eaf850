// The mixer tests' set-up: scheme folders in a temporary folder (res:// holds the test's
// sound files), a fake clock, and the mixer started on a fake output whose buffers the test
// plays by moving their cursors.
#pragma once

#include <cstdint>
#include <string>

#include "support/fs_test_env.h"
#include "windows_backends/sound/fake_output.h"
#include "windows_backends/sound/velm.h"

class MixerTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes res://<name> and answers that path.
    std::string PutSound(const std::string& name, const std::string& bytes);
    // Plays every playing buffer for the time (its frequency, or its rate when 0), moves the
    // clock and runs one feeder step.
    void Step(uint32_t milliseconds);
    static void AdvanceClock(uint32_t milliseconds);
    FakeBuffer* BufferOf(int32_t id);  // the fake buffer of the channel with that id
    FakeBuffer* Silent() { return output->buffers.back(); }

    FakeOutput* output = nullptr;
    bool start_mixer = true;
};
