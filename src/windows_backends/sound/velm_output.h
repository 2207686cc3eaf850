// The Velvet Mixer's sound output: the device and its secondary buffers. On Windows it is
// DirectSound, loaded at run time (dsound_output_win32.cpp); elsewhere there is none and the
// mixer does not start. DirectSound mixes, pans and resamples the buffers: the mixer only
// fills them.
//
// Results are DirectSound result codes (0 = success, negative = failure).
#pragma once

#include <cstdint>

class VelmBuffer {
public:
    virtual ~VelmBuffer() = default;  // releases the buffer
    virtual int32_t Play(bool looping) = 0;
    virtual int32_t Stop() = 0;
    virtual int32_t SetCurrentPosition(uint32_t position) = 0;
    virtual int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    // The whole buffer.
    virtual int32_t Lock(void** data, uint32_t* bytes) = 0;
    virtual int32_t Unlock(void* data, uint32_t bytes) = 0;
    virtual int32_t SetVolume(int32_t hundredths_of_decibel) = 0;
    virtual int32_t SetPan(int32_t pan) = 0;
    virtual int32_t SetFrequency(uint32_t hertz) = 0;  // 0: the buffer's own rate
    virtual int32_t Restore() = 0;
};

class VelmOutput {
public:
    virtual ~VelmOutput() = default;  // releases the device and every buffer it still holds
    // Priority cooperative level for the window (null: the desktop window).
    virtual int32_t SetWindow(void* window) = 0;
    // Makes the primary buffer, sets 16-bit stereo PCM at the rate, releases it again. On
    // failure *failed_call names the call ("CreateSoundBuffer" or "SetFormat").
    virtual int32_t SetPrimaryFormat(int rate, const char** failed_call) = 0;
    // A secondary buffer of 16-bit PCM with volume, pan and frequency controls.
    virtual int32_t CreateBuffer(int channels, int rate, int bytes, VelmBuffer** buffer) = 0;
    // Whether the mixer runs its feeder thread over this output.
    virtual bool WantsFeeder() { return true; }
};

// Opens the platform's output; null when there is none (no library, no device). On a failed
// call *failed_call and *code say which and why; a missing library leaves *failed_call null.
typedef VelmOutput* (*VelmOutputOpener)(const char** failed_call, int32_t* code);
VelmOutput* VELM_OpenPlatformOutput(const char** failed_call, int32_t* code);
// Has the system load the platform's sound library and list its output devices ahead of the
// opening (the start-up prefetch). Answers the library, loaded once more for the caller to
// release after the opening has loaded it too (null: nothing loaded). Any thread; nothing
// else changes. Windows only.
void* VELM_PrefetchPlatformOutput();
// Replaces the opener (null restores the platform's).
void VELM_SetOutputOpener(VelmOutputOpener opener);
