// A sound output for tests: buffers are plain memory whose play and write cursors the test
// sets; every control call is recorded. Refills are driven by the test calling VELM_Update,
// unless the output asks for the feeder thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "windows_backends/sound/velm_output.h"

class FakeBuffer : public VelmBuffer {
public:
    FakeBuffer(int channels, int rate, int bytes) : channels(channels), rate(rate), memory(bytes, 0xAB) {}
    int32_t Play(bool looping_) override {
        playing = true;
        looping = looping_;
        ++plays;
        return 0;
    }
    int32_t Stop() override {
        playing = false;
        return 0;
    }
    int32_t SetCurrentPosition(uint32_t position) override {
        play_cursor = position;
        write_cursor = position;
        return 0;
    }
    int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        if (auto_advance) Advance(auto_advance);
        *play = play_cursor;
        *write = write_cursor;
        return 0;
    }
    int32_t Lock(void** data, uint32_t* bytes) override {
        *data = memory.data();
        *bytes = static_cast<uint32_t>(memory.size());
        ++locks;
        return 0;
    }
    int32_t Unlock(void*, uint32_t) override { return 0; }
    int32_t SetVolume(int32_t v) override {
        volume = v;
        return 0;
    }
    int32_t SetPan(int32_t p) override {
        pan = p;
        return 0;
    }
    int32_t SetFrequency(uint32_t hz) override {
        frequency = hz;
        return 0;
    }
    int32_t Restore() override { return 0; }

    // Moves both cursors as a playing buffer would (the write cursor 10 ms ahead).
    void Advance(uint32_t bytes);

    int channels, rate;
    std::vector<uint8_t> memory;
    uint32_t play_cursor = 0, write_cursor = 0;
    bool playing = false, looping = false;
    int plays = 0, locks = 0;
    int32_t volume = 1, pan = 0;
    uint32_t frequency = 0;
    uint32_t auto_advance = 0;  // bytes each position query moves a playing buffer on
};

class FakeOutput : public VelmOutput {
public:
    explicit FakeOutput(bool feeder) : feeder_(feeder) {}
    int32_t SetWindow(void*) override { return set_window_result; }
    int32_t SetPrimaryFormat(int rate, const char** failed_call) override {
        primary_rate = rate;
        if (primary_result < 0) *failed_call = "SetFormat";
        return primary_result;
    }
    int32_t CreateBuffer(int channels, int rate, int bytes, VelmBuffer** buffer) override;
    bool WantsFeeder() override { return feeder_; }

    std::vector<FakeBuffer*> buffers;  // owned by the mixer; the last one is the silent buffer
    int primary_rate = 0;
    int32_t set_window_result = 0;
    int32_t primary_result = 0;
    int fail_buffer_index = -1;  // this CreateBuffer call fails
    uint32_t auto_advance = 0;     // given to every buffer made

private:
    bool feeder_;
};

// Installs a fake output for the next VELM_Init (null: the platform's again). The output
// lives until the mixer shuts down.
FakeOutput* InstallFakeOutput(bool feeder = false);
void RemoveFakeOutput();
