// The sound back-end interface between the audio layer (sound records, channels, music) and
// whatever loads samples and plays channels: the Velvet Mixer on Windows, or the null
// implementation, which accepts every call and plays nothing.
//
// Rules:
// - The engine holds one current implementation. Until core initialisation there is none
//   (BXI_GetSoundImplementation answers null) and the audio layer loads nothing.
// - Channel ids are chosen by the implementation; 0 means "no channel". Volumes are 0..1,
//   pan -1..1, pitch a rate factor (1 = unchanged).
// - LoadSound sets the record's mixer_sample (non-null), duration and data_length on
//   success; FreeSound releases the sample (stopping its channels first) and clears it.
// - IsPlaying answers false once a non-looping channel has ended.
// - LoadSound may run on any thread, on a copy of the record that the engine takes over
//   afterwards; FreeSound and the channel and music calls run under the engine's channel lock
//   (audio/sound_channels.h), so a sample is never freed while a play hands it over. An
//   implementation that mixes on a thread of its own guards itself and never calls back into
//   the audio layer. BeginFrame and EndFrame run on the main thread every frame.
// - The retired slots keep their places; calling them answers 555.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"

struct BraxoState;
struct SoundRecord;

class SoundImplementation {
public:
    virtual ~SoundImplementation();
    virtual const char* GetName() = 0;
    virtual bool Initialize(BraxoState* state, BX_VideoParameters* video) = 0;
    virtual bool OnWindowChanged(BraxoState* state, BX_VideoParameters* video);
    virtual void Shutdown() = 0;
    virtual bool LoadSound(SoundRecord* sound, const char* path) = 0;
    virtual void FreeSound(SoundRecord* sound) = 0;
    virtual void SetMasterVolume(float volume) = 0;
    virtual int32_t Play(SoundRecord* sound, float volume, float pan, float pitch) = 0;
    virtual int32_t PlayWithLooping(SoundRecord* sound, float volume, float pan, float pitch, bool loop);
    virtual void Stop(int32_t channel) = 0;
    virtual void SetPan(int32_t channel, float pan) = 0;
    virtual void SetVolume(int32_t channel, float volume) = 0;
    virtual void SetPaused(int32_t channel, bool paused) = 0;
    virtual void SetLooping(int32_t channel, bool loop) = 0;
    virtual void SetPitch(int32_t channel, float pitch) = 0;
    virtual bool IsPlaying(int32_t channel) = 0;
    virtual int DeprecatedMethod(int32_t a, int32_t b, int32_t c);
    virtual void PlayMusic(SoundRecord* sound, float volume) = 0;
    virtual void StopMusic() = 0;
    virtual int DeprecatedMethod(int32_t a);          // answers without a message
    virtual int DeprecatedMethod(int32_t a, int32_t b);
    virtual int DeprecatedMethod();
    virtual int DeprecatedMethod(float a, int32_t b);
    virtual int DeprecatedMethod(float a);
    virtual int DeprecatedMethod(float a, float b, float c);
    virtual int DeprecatedMethod(float a, float b);
    virtual void SetMusicPaused(bool paused) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void ReservedOperation(int32_t value) = 0;  // never called by the engine
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
};

class SoundImplementationNull : public SoundImplementation {
public:
    // The single instance, made on first use and never deleted by the engine.
    static SoundImplementationNull* GetInstance();

    const char* GetName() override;
    bool Initialize(BraxoState* state, BX_VideoParameters* video) override;
    bool OnWindowChanged(BraxoState* state, BX_VideoParameters* video) override;
    void Shutdown() override;
    bool LoadSound(SoundRecord* sound, const char* path) override;
    void FreeSound(SoundRecord* sound) override;
    void SetMasterVolume(float volume) override;
    int32_t Play(SoundRecord* sound, float volume, float pan, float pitch) override;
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
    void ReservedOperation(int32_t value) override;
    void BeginFrame() override;
    void EndFrame() override;
    virtual bool ReservedQuery();
    virtual void ReservedSetting(int32_t value);
};

// The current implementation; null until core initialisation installs one.
SoundImplementation* BXI_GetSoundImplementation();
void BXI_SetSoundImplementation(SoundImplementation* implementation);
