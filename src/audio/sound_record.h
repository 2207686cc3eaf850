// SoundRecord: one named, reference-counted sound of the engine's fixed sound table. The
// handle a program receives is the record's address.
//
// Rules:
// - A record whose name is null is free. The table, the names and the reference counts are
//   guarded by the core lock GET_SOUND; the sound implementation is called with it released.
// - The sound implementation fills duration, data_length and mixer_sample when it loads (into
//   a copy of the record, which the record then takes) and clears mixer_sample when it frees
//   it; nothing else of the record is its own. mixer_sample and loaded change only under the
//   sound channels' lock, which a channel start holds while it reads and hands over the sample.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"

// Sounds share the bitmaps' cache modes (CACHE_NOTHING 0, CACHE_SYSTEM_MEMORY 2,
// CACHE_GPU_MEMORY 4, CACHE_FIND_ONLY 16) of the public header.
using SoundCacheMode = BitmapCacheMode;

struct SoundRecord {
    char* name;                // owned; null while the slot is free
    uint32_t name_hash;        // BXI_HashString of the name
    int32_t state;             // 2 at creation
    int32_t index;             // slot number
    int16_t reference_count;   // 1 at creation (0 with CACHE_NOTHING)
    uint8_t cache_mode;        // the data is loaded exactly while the mode includes 4
    char* resolved_path;       // owned; the file name with the extension that loaded
    uint32_t file_time;        // modification time of the loaded file (developer mode)
    uint8_t flags;             // bit 0: BX_Audio_GetSoundWithCacheMode counted its reference
    float duration;            // seconds, from the sound implementation
    int32_t reserved;          // -1 at creation
    uint32_t last_start_time;  // BX_GetMilliseconds of the last channel start; 0 never
    int32_t data_length;       // bytes, from the sound implementation
    void* mixer_sample;        // the sound implementation's sample; null while not loaded
    uint8_t loaded;
};

enum { BX_SOUND_RECORD_COUNT = 512 };
