// The sound table: named, reference-counted sounds and their loading through the current
// sound implementation.
//
// Rules:
// - 512 records; names are hashed (BXI_HashString) and compared byte-wise. A name without an
//   extension tries ".wav", ".ogg" and ".mp3" in this order.
// - GET_SOUND guards the table and the counts and is left before the sound implementation is
//   called to load or free data. Loading and freeing one record's sample take turns under a
//   lock of that record's own, taken before GET_SOUND; what is done then follows the count as
//   it is by that time, so a release and a load that meet leave one sample or none. The
//   sample itself changes under the sound channels' lock (audio/sound_channels.h), which
//   comes after both.
// - The data is loaded exactly while the cache mode includes 4. At a count of 0 a sound
//   hibernates (data freed, record kept) and is loaded again when a reference is taken again,
//   by LoadSound, IncreaseSoundReferenceCount or GetSound.
// - Names beginning with "!" are placeholders: never counted, never played; "!NONE" is made
//   without loading.
#pragma once

#include "audio/sound_record.h"

// Record slots of the audio sub-table.
SoundRecord* BX_CALL BX_Audio_GetSound(const char* name);
SoundRecord* BX_CALL BX_Audio_GetSoundWithCacheMode(const char* name, int cache_mode);
SoundRecord* BX_CALL BX_Audio_LoadSound(const char* name);
void BX_CALL BX_Audio_ReleaseSound(SoundRecord* sound);
void BX_CALL BX_Audio_IncreaseSoundReferenceCount(SoundRecord* sound, const int* amount);
bool BX_CALL BX_Audio_IsSoundLoaded(SoundRecord* sound);
bool BX_CALL BX_Audio_SoundFileExists(const char* name);

// Internal operations.
void BXI_InitSoundRecord(SoundRecord* sound, const char* name);
void BXI_SetSoundCacheMode(SoundRecord* sound, int mode);
bool BXI_LoadSoundFile(SoundRecord* sound);
bool BXI_CallSoundImpToLoadSound(SoundRecord* sound, const char* path);
void BXI_CallSoundImpToFreeSound(SoundRecord* sound);
void BXI_CheckSoundName(const char* name);

// The table for the developer tools (listing, reloading, estimates): the records and the
// count of slots used so far.
SoundRecord* BXI_GetSoundRecords(int* used_count);
// The state of a fresh engine: every record freed, no slot used.
void BXI_ResetSoundRecords();
