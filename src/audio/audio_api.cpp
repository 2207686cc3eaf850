/*
 * Publishes the audio functions as a table of function pointers reached from the root interface
 * table. Registration hands over a filler; when that filler runs, it writes the function addresses
 * into one table with static storage and then points the root table's audio member at it. Code
 * that holds only the root table can thus call sound and music functions without linking to them
 * by name.
 */
#include "audio/audio_api.h"

#include "audio/sound_channels.h"
#include "audio/sound_records.h"
#include "core/api/interface_tables.h"

void BXI_FillAudioInterface(BX_AudioInterface* table) {
    if (!table) return;
    table->BX_Audio_GetChannelSound = BX_Audio_GetChannelSound;
    table->BX_Audio_GetCurrentMusic = BX_Audio_GetCurrentMusic;
    table->BX_Audio_GetSound = BX_Audio_GetSound;
    table->BX_Audio_GetSoundWithCacheMode = BX_Audio_GetSoundWithCacheMode;
    table->BX_Audio_IncreaseSoundReferenceCount = BX_Audio_IncreaseSoundReferenceCount;
    table->BX_Audio_IsSoundLoaded = BX_Audio_IsSoundLoaded;
    table->BX_Audio_IsSoundPlaying = BX_Audio_IsSoundPlaying;
    table->BX_Audio_LoadSound = BX_Audio_LoadSound;
    table->BX_Audio_PlayMusic = BX_Audio_PlayMusic;
    table->BX_Audio_PlaySound = BX_Audio_PlaySound;
    table->BX_Audio_PlaySoundDelayed = BX_Audio_PlaySoundDelayed;
    table->BX_Audio_ReleaseSound = BX_Audio_ReleaseSound;
    table->BX_Audio_SetChannelPitch = BX_Audio_SetChannelPitch;
    table->BX_Audio_SetChannelLooping = BX_Audio_SetChannelLooping;
    table->BX_Audio_SetChannelPan = BX_Audio_SetChannelPan;
    table->BX_Audio_SetChannelPaused = BX_Audio_SetChannelPaused;
    table->BX_Audio_SetChannelVolume = BX_Audio_SetChannelVolume;
    table->BX_Audio_SetMasterVolume = BX_Audio_SetMasterVolume;
    table->BX_Audio_SetMusicPaused = BX_Audio_SetMusicPaused;
    table->BX_Audio_SlideChannelVolume = BX_Audio_SlideChannelVolume;
    table->BX_Audio_SlideMusicVolume = BX_Audio_SlideMusicVolume;
    table->BX_Audio_SoundFileExists = BX_Audio_SoundFileExists;
    table->BX_Audio_StopChannel = BX_Audio_StopChannel;
    table->BX_Audio_StopChannelWithFade = BX_Audio_StopChannelWithFade;
    table->BX_Audio_StopMusic = BX_Audio_StopMusic;
}

namespace {

// Shared by every root table the filler is given, so it must outlive them all.
BX_AudioInterface g_audio;

void FillAudio(BX_Interface* table) {
    // Filled before the pointer is set, so the audio member never leads to a table still without
    // its functions.
    BXI_FillAudioInterface(&g_audio);
    table->audio = &g_audio;
}

}  // namespace

void BXI_RegisterAudioInterface() { BXI_RegisterInterfaceFiller(FillAudio); }
