// SoundImpVELM: the sound implementation on the Velvet Mixer. It turns each operation of the
// sound interface into a call through the mixer's function table, keeps the music channel's
// id, fills a loaded record's duration and data length, reads .mpl play lists and accepts
// ".mp3" names without playing them.
//
// Rules:
// - One object per run, made by BXI_CreateSoundImpVELM (the sound set-up's factory) and
//   initialised again when sound is switched on again. Its destructor leaves the mixer alone.
// - Loads may come from any thread (into a record of their own); frees and plays come under
//   the audio layer's channel lock, so a sample is not freed while a play hands it to the
//   mixer. The mixer guards itself against its feeder thread with its own lock, which is
//   taken after the channel lock.
#pragma once

#include "audio/sound_implementation.h"
#include "windows_backends/sound/velm.h"

class SoundImpVELM : public SoundImplementation {
public:
    SoundImpVELM();
    const char* GetName() override;
    bool Initialize(BraxoState* state, BX_VideoParameters* video) override;
    bool OnWindowChanged(BraxoState* state, BX_VideoParameters* video) override;
    void Shutdown() override;
    bool LoadSound(SoundRecord* sound, const char* path) override;
    void FreeSound(SoundRecord* sound) override;
    void SetMasterVolume(float volume) override;
    int32_t Play(SoundRecord* sound, float volume, float pan, float pitch) override;
    int32_t PlayWithLooping(SoundRecord* sound, float volume, float pan, float pitch, bool loop) override;
    void Stop(int32_t channel) override;
    void SetPan(int32_t channel, float pan) override;
    void SetVolume(int32_t channel, float volume) override;
    void SetPaused(int32_t channel, bool paused) override;
    void SetLooping(int32_t channel, bool loop) override;
    void SetPitch(int32_t channel, float pitch) override;
    bool IsPlaying(int32_t channel) override;
    void PlayMusic(SoundRecord* sound, float volume) override;
    void StopMusic() override;
    void SetMusicPaused(bool paused) override;
    void SetMusicVolume(float volume) override;
    void ReservedOperation(int32_t) override {}
    void BeginFrame() override {}
    void EndFrame() override {}

    int32_t music_channel() const { return music_channel_; }

private:
    int32_t music_channel_ = 0;
    VELM_Interface velm_ = {};
    BX_Interface* api_ = nullptr;
};

// The sound set-up's factory (audio/sound_setup.h): a new SoundImpVELM.
SoundImplementation* BXI_CreateSoundImpVELM();

// Where the mixer finds the main window; the window layer installs it. Without one the mixer
// binds to the desktop window.
void BXI_SetSoundWindowSource(void* (*window)());
using BXSoundWindowSource = void* (*)();
BXSoundWindowSource BXI_GetSoundWindowSource();
