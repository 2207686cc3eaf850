// Sound channels and music: a played sound becomes a channel that the program addresses by
// handle; one music track at a time plays on the sound implementation's music channel.
//
// Rules:
// - 256 channel slots; channels in use occupy the slots below the used count. Handles come
//   from a counter that starts at 1 and are never reused while it runs.
// - A sound does not start again within 24 ms of its last start, nor while 20 channels of it
//   are in use.
// - The engine owns the timing: BXI_UpdateSoundChannels, once per frame on the main thread,
//   starts delayed channels, steps fades and drives the music. The clock is
//   BX_GetMilliseconds.
// - One lock serialises the channel table and the music state, so the API's channel and music
//   slots may be called from any thread. The sound implementation is called under it; it
//   never calls back into this module. A sound's sample changes only under it too (the sound
//   records take it), so a channel that starts either finds the sample there until the
//   implementation has it or finds the sound unloaded and is refused. Lock order: the
//   sound records' locks, then this one, then the implementation's own.
// - While sound is off (the program record's no_sound) the channel and music slots do nothing
//   and answer 0 or null.
#pragma once

#include <cstdint>

#include "audio/sound_record.h"

struct SoundChannelRecord {
    int32_t handle;          // 0 for a free slot
    int32_t mixer_channel;   // from the sound implementation
    SoundRecord* sound;
    uint32_t start_time;     // milliseconds; for a waiting channel the time it is to start
    uint8_t started;
    uint8_t paused;
    float volume;
    float pan;
    float pitch;
    uint8_t fading;
    uint8_t stop_at_fade_end;
    float fade_start_volume;
    float fade_target_volume;
    float fade_duration;     // seconds
    float fade_elapsed;      // seconds
    uint8_t loop;
};

enum { BX_SOUND_CHANNEL_COUNT = 256 };

// Channel and music slots of the audio sub-table.
int32_t BX_CALL BX_Audio_PlaySound(SoundRecord* sound, float volume, float pan, float pitch);
int32_t BX_CALL BX_Audio_PlaySoundDelayed(SoundRecord* sound, float volume, float pan, float pitch, bool loop,
                                          float delay);
bool BX_CALL BX_Audio_IsSoundPlaying(int32_t handle);
SoundRecord* BX_CALL BX_Audio_GetChannelSound(int32_t handle);
void BX_CALL BX_Audio_SetChannelVolume(int32_t handle, float volume);
void BX_CALL BX_Audio_SetChannelPan(int32_t handle, float pan);
void BX_CALL BX_Audio_SetChannelPitch(int32_t handle, float pitch);
void BX_CALL BX_Audio_SetChannelLooping(int32_t handle, bool loop);
void BX_CALL BX_Audio_SetChannelPaused(int32_t handle, bool paused);
void BX_CALL BX_Audio_SlideChannelVolume(int32_t handle, float target_volume, float time);
void BX_CALL BX_Audio_StopChannel(int32_t handle);
void BX_CALL BX_Audio_StopChannelWithFade(int32_t handle, float fade_time);
void BX_CALL BX_Audio_SetMasterVolume(float volume);
void BX_CALL BX_Audio_PlayMusic(SoundRecord* sound, float volume, float fade_in_time);
void BX_CALL BX_Audio_StopMusic(float fade_out_time);
void BX_CALL BX_Audio_SlideMusicVolume(float target_volume, float slide_time);
void BX_CALL BX_Audio_SetMusicPaused(bool paused);
SoundRecord* BX_CALL BX_Audio_GetCurrentMusic(void);

// Internal operations.
int BXI_AllocateSoundChannel();                 // slot, or -1
void BXI_FreeSoundChannel(int slot);
int32_t BXI_PlaySound(SoundRecord* sound, float volume, float pan, float pitch, bool loop);
int32_t BXI_StartSoundChannel(int slot, SoundRecord* sound, float volume, float pan, float pitch, bool loop);
void BXI_StopSoundChannel(int32_t handle);
void BXI_SetSoundChannelVolume(int32_t handle, float volume);
bool BXI_IsSoundChannelPlaying(int32_t handle);
void BXI_FadeOutSoundChannel(int32_t handle, float time);
bool BXI_CollectSoundChannel(SoundChannelRecord* channel, uint32_t now);  // true when freed
void BXI_CollectFinishedSoundChannels();
void BXI_QueueMusic(float volume, float fade_in_time, SoundRecord* sound);
void BXI_FadeOutMusic(float time);
void BXI_UpdateSoundChannels();

// The channel lock, for the sound records: held while a record's sample changes.
void BXI_LockSoundChannels();
void BXI_UnlockSoundChannels();

// Empties the channel table (sound set-up); the handle counter keeps running.
void BXI_ClearSoundChannels();
// The state of a fresh engine: no channels, no music, master volume 1, handles from 1.
void BXI_ResetAudioState();
float BXI_GetMasterVolume();
// The channel table for the developer overlay: the slots and their used count. Read on the
// main thread only.
const SoundChannelRecord* BXI_GetSoundChannels(int* used_count);
// True while the program record says sound is off.
bool BXI_IsSoundOff();
