#include "audio/sound_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "audio/sound_channels.h"
#include "audio/sound_implementation.h"
#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/util/string_map.h"
#include "core/engine_state.h"
#include "filesystem/file_api.h"

namespace {

constexpr int kReferenceCap = 4096;
constexpr size_t kMaxPathLength = 511;
const char* const kExtensions[] = {"wav", "ogg", "mp3"};

SoundRecord g_sounds[BX_SOUND_RECORD_COUNT];
int g_used = 0;

struct SoundLock {
    SoundLock() { BXI_LockCoreMutex(CORE_MUTEX_GET_SOUND); }
    ~SoundLock() { BXI_UnlockCoreMutex(CORE_MUTEX_GET_SOUND); }
    SoundLock(const SoundLock&) = delete;
    SoundLock& operator=(const SoundLock&) = delete;
};

// One lock per record for loading and freeing its sample, so that a release and a load of one
// sound from two threads take turns (one sample or none, never one freed twice) while loads of
// different sounds still run side by side. Taken before GET_SOUND.
std::recursive_mutex g_sample_locks[BX_SOUND_RECORD_COUNT];
std::recursive_mutex g_outside_sample_lock;  // records that are not in the table

struct SampleLock {
    explicit SampleLock(const SoundRecord* sound)
        : mutex(sound >= g_sounds && sound < g_sounds + BX_SOUND_RECORD_COUNT ? g_sample_locks[sound - g_sounds]
                                                                              : g_outside_sample_lock) {
        mutex.lock();
    }
    ~SampleLock() { mutex.unlock(); }
    SampleLock(const SampleLock&) = delete;
    SampleLock& operator=(const SampleLock&) = delete;
    std::recursive_mutex& mutex;
};

// The channel lock: a record's sample and loaded flag change only under it, as a channel start
// reads them under it.
struct ChannelLock {
    ChannelLock() { BXI_LockSoundChannels(); }
    ~ChannelLock() { BXI_UnlockSoundChannels(); }
    ChannelLock(const ChannelLock&) = delete;
    ChannelLock& operator=(const ChannelLock&) = delete;
};

int16_t ReferenceCount(const SoundRecord* sound) {
    SoundLock lock;
    return sound->reference_count;
}

bool PrintCounts() { return BXI_GetEngineState().print_reference_count_changes; }

bool IsPlaceholderName(const char* name) { return name && name[0] == '!'; }

char* CopyText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// True when the last path component holds a '.': the name is loaded as given.
bool HasExtension(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return std::strchr(slash ? slash + 1 : name, '.') != nullptr;
}

SoundRecord* FindLocked(const char* name) {
    uint32_t hash = BXI_HashString(name);
    for (int i = 0; i < g_used; ++i) {
        SoundRecord& r = g_sounds[i];
        if (r.name && r.name_hash == hash && std::strcmp(r.name, name) == 0) return &r;
    }
    return nullptr;
}

// A free slot below the used count, else the next new one; null when all are used.
SoundRecord* TakeSlotLocked(const char* name) {
    int slot = -1;
    for (int i = 0; i < g_used; ++i) {
        if (!g_sounds[i].name) {
            slot = i;
            break;
        }
    }
    if (slot < 0 && g_used < BX_SOUND_RECORD_COUNT) slot = g_used++;
    if (slot < 0) {
        BXI_Popup(BX_LOG_ERROR, " ! Braxo out of free sounds.");
        return nullptr;
    }
    BXI_PrintDebug("..caching sound '%s'", name);
    SoundRecord* sound = &g_sounds[slot];
    BXI_InitSoundRecord(sound, name);
    sound->index = slot;
    sound->cache_mode = CACHE_NOTHING;
    return sound;
}

void FreeRecordLocked(SoundRecord* sound) {
    std::free(sound->name);
    std::free(sound->resolved_path);
    sound->name = nullptr;
    sound->resolved_path = nullptr;
}

void ReportNotFound(SoundRecord* sound) {
    const char* name = sound->name ? sound->name : "";
    // A file that is there but did not load is not "not found": its reader has said why.
    if (BX_Audio_SoundFileExists(name))
        BXI_Popup(BX_LOG_WARNING, "Sound resource '%s' could not be loaded from its file.", name);
    else
        BXI_Popup(BX_LOG_WARNING, "Sound resource '%s' not found.", name);
}

bool HasImplementation() { return BXI_GetSoundImplementation() != nullptr; }

// The count may have moved on since the caller changed it: a release and a load that meet
// leave the sound as its count says, whichever comes last.
void LoadIfReferenced(SoundRecord* sound, int mode) {
    SampleLock sample(sound);
    if (ReferenceCount(sound) > 0) BXI_SetSoundCacheMode(sound, mode);
}

void HibernateIfUnreferenced(SoundRecord* sound) {
    SampleLock sample(sound);
    if (ReferenceCount(sound) == 0) BXI_SetSoundCacheMode(sound, CACHE_NOTHING);
}

}  // namespace

void BXI_CheckSoundName(const char* name) {
    if (!name || !BXI_IsDeveloperMode()) return;
    size_t n = std::strlen(name);
    if (n >= 5 && std::memchr(name + n - 4, '.', 4)) {
        BXI_Popup(BX_LOG_WARNING, "Sound name '%s' has file extension. Remove it from the file name.", name);
    }
}

void BXI_InitSoundRecord(SoundRecord* sound, const char* name) {
    std::free(sound->name);
    std::free(sound->resolved_path);
    std::memset(sound, 0, sizeof *sound);
    sound->name = CopyText(name ? name : "");
    sound->name_hash = BXI_HashString(name);
    sound->state = 2;
    sound->reference_count = 1;
    sound->reserved = -1;
}

SoundRecord* BX_CALL BX_Audio_GetSoundWithCacheMode(const char* name, int cache_mode) {
    if (!name) BXI_Popup(BX_LOG_WARNING, "BX_Audio_GetSoundWithCacheMode called with null parameter.");
    BXI_CheckSoundName(name);
    const char* key = name ? name : "";
    SoundRecord* sound = nullptr;
    bool load = false;
    {
        SoundLock lock;
        sound = FindLocked(key);
        if (sound) {
            if (cache_mode != CACHE_NOTHING && cache_mode != CACHE_FIND_ONLY && !IsPlaceholderName(sound->name) &&
                !(sound->flags & 1)) {
                ++sound->reference_count;
                sound->flags |= 1;
                if (PrintCounts()) {
                    BXI_PrintDebug("'%s' ref count++ (GetSound): now %d", sound->name, sound->reference_count);
                }
            }
        } else {
            if (cache_mode == CACHE_FIND_ONLY) return nullptr;
            sound = TakeSlotLocked(key);
            if (!sound) return nullptr;
            if (cache_mode == CACHE_NOTHING) {
                sound->reference_count = 0;
                if (PrintCounts()) BXI_PrintDebug("'%s' ref count = 0 (CACHE_NOTHING)", sound->name);
                return sound;
            }
            sound->flags |= 1;
            if (PrintCounts()) BXI_PrintDebug("'%s' ref count = 1 (GetSound)", sound->name);
            if (std::strcmp(sound->name, "!NONE") == 0) {
                sound->cache_mode = static_cast<uint8_t>(cache_mode);
                return sound;
            }
            load = HasImplementation();
        }
    }
    // Loaded with GET_SOUND left, which the sample lock comes before.
    if (load) LoadIfReferenced(sound, cache_mode);
    // A found record keeps its cache mode: a hibernating sound stays unloaded until a
    // reference is taken through LoadSound or IncreaseSoundReferenceCount.
    return sound;
}

SoundRecord* BX_CALL BX_Audio_GetSound(const char* name) { return BX_Audio_GetSoundWithCacheMode(name, CACHE_GPU_MEMORY); }

SoundRecord* BX_CALL BX_Audio_LoadSound(const char* name) {
    if (!name) BXI_Popup(BX_LOG_WARNING, "BX_Audio_LoadSound called with null parameter.");
    BXI_CheckSoundName(name);
    const char* key = name ? name : "";
    SoundRecord* sound = nullptr;
    bool reload = false;
    {
        SoundLock lock;
        sound = FindLocked(key);
        if (sound) {
            if (!IsPlaceholderName(sound->name)) {
                ++sound->reference_count;
                if (PrintCounts()) BXI_PrintDebug("'%s' ref count++: now %d", sound->name, sound->reference_count);
                if (sound->reference_count > kReferenceCap) {
                    sound->reference_count = kReferenceCap;
                    BXI_Popup(BX_LOG_WARNING, "Sound '%s' reference count suspiciously high: capping at %d.",
                              sound->name, kReferenceCap);
                }
            }
            reload = sound->reference_count == 1;
        } else {
            sound = TakeSlotLocked(key);
            if (!sound) return nullptr;
            if (PrintCounts()) BXI_PrintDebug("'%s' ref count = 1", sound->name);
            if (std::strcmp(sound->name, "!NONE") == 0) {
                sound->cache_mode = CACHE_GPU_MEMORY;
                return sound;
            }
            reload = HasImplementation();
        }
    }
    if (reload) LoadIfReferenced(sound, CACHE_GPU_MEMORY);
    return sound;
}

void BX_CALL BX_Audio_ReleaseSound(SoundRecord* sound) {
    if (!sound || !sound->name || IsPlaceholderName(sound->name)) return;
    if (!BXI_GetEngineState().reference_counting) {
        SampleLock sample(sound);
        SoundLock lock;
        if (!sound->name) return;
        BXI_CallSoundImpToFreeSound(sound);
        ChannelLock channels;  // a play reads the name under it
        FreeRecordLocked(sound);
        sound->data_length = 0;
        return;
    }
    bool hibernate = false;
    {
        SoundLock lock;
        if (!sound->name) return;
        --sound->reference_count;
        if (PrintCounts()) {
            BXI_PrintDebug("ReleaseSound: '%s' ref count--: now %d", sound->name, sound->reference_count);
        }
        if ((sound->flags & 1) && sound->reference_count == 0) {
            BXI_Popup(BX_LOG_WARNING,
                      "Releasing sound '%s' too many times: ref counting will get messed up. NOTE: sound has been "
                      "accessed using GetSound which increses ref count by 1 once.",
                      sound->name);
        }
        if (sound->reference_count == 0) {
            BXI_PrintDebug("Hibernating sound '%s'..", sound->name);
            hibernate = true;
        } else if (sound->reference_count < 0) {
            sound->reference_count = 0;
            BXI_Popup(BX_LOG_WARNING, "Sound '%s' reference count less than zero.", sound->name);
        }
    }
    if (hibernate) HibernateIfUnreferenced(sound);
}

void BX_CALL BX_Audio_IncreaseSoundReferenceCount(SoundRecord* sound, const int* amount) {
    if (!sound || !amount || *amount == 0) return;
    bool load = false;
    {
        SoundLock lock;
        int before = sound->reference_count;
        long total = static_cast<long>(before) + *amount;
        if (total > 32767) total = 32767;
        if (total < -32768) total = -32768;
        sound->reference_count = static_cast<int16_t>(total);
        load = before == 0;
    }
    if (!load) return;
    SampleLock sample(sound);
    if (sound->cache_mode == CACHE_GPU_MEMORY) return;
    if (!BXI_LoadSoundFile(sound)) ReportNotFound(sound);
    sound->cache_mode = CACHE_GPU_MEMORY;
}

bool BX_CALL BX_Audio_IsSoundLoaded(SoundRecord* sound) {
    if (!sound) return false;
    if (BXI_IsSoundOff()) return true;
    ChannelLock channels;
    return sound->loaded != 0;
}

bool BX_CALL BX_Audio_SoundFileExists(const char* name) {
    if (!name) return false;
    if (HasExtension(name)) return BX_FileSystem_FileExists(name);
    char path[kMaxPathLength + 1];
    for (const char* extension : kExtensions) {
        int n = std::snprintf(path, sizeof path, "%s.%s", name, extension);
        if (n < 0 || static_cast<size_t>(n) > kMaxPathLength) return false;
        if (BX_FileSystem_FileExists(path)) return true;
    }
    return false;
}

void BXI_SetSoundCacheMode(SoundRecord* sound, int mode) {
    if (!sound) return;
    SampleLock sample(sound);
    if (sound->cache_mode == mode) return;
    if (mode & CACHE_GPU_MEMORY) {
        if (!BXI_LoadSoundFile(sound)) ReportNotFound(sound);
        sound->cache_mode = static_cast<uint8_t>(mode);
    } else if (mode != CACHE_NOTHING) {
        sound->cache_mode = static_cast<uint8_t>(mode);
    } else {
        if (sound->mixer_sample) BXI_CallSoundImpToFreeSound(sound);
        sound->cache_mode = CACHE_NOTHING;
        sound->data_length = 0;
    }
}

bool BXI_LoadSoundFile(SoundRecord* sound) {
    if (!sound) return false;
    SampleLock sample(sound);
    if (!sound->name) return false;
    if (HasExtension(sound->name)) {
        if (!BXI_CallSoundImpToLoadSound(sound, sound->name)) return false;
        std::free(sound->resolved_path);
        sound->resolved_path = CopyText(sound->name);
        return true;
    }
    char path[kMaxPathLength + 1];
    for (const char* extension : kExtensions) {
        int n = std::snprintf(path, sizeof path, "%s.%s", sound->name, extension);
        if (n < 0 || static_cast<size_t>(n) > kMaxPathLength) return false;
        if (BXI_CallSoundImpToLoadSound(sound, path)) {
            std::free(sound->resolved_path);
            sound->resolved_path = CopyText(path);
            return true;
        }
    }
    return false;
}

bool BXI_CallSoundImpToLoadSound(SoundRecord* sound, const char* path) {
    SoundImplementation* imp = BXI_GetSoundImplementation();
    if (!imp) return true;
    SampleLock sample(sound);
    // The file is read into a copy without the channel lock, which every play takes, and the
    // record takes the result under it; until then the sound plays what it had. The copy has
    // the name and what a load may leave as it was, not the count, which is GET_SOUND's.
    SoundRecord loading{};
    loading.name = sound->name;
    loading.name_hash = sound->name_hash;
    loading.index = sound->index;
    loading.duration = sound->duration;
    loading.data_length = sound->data_length;
    const bool loaded = imp->LoadSound(&loading, path);
    {
        ChannelLock channels;
        // A sample still held (a reload) is released rather than lost.
        if (sound->mixer_sample) BXI_CallSoundImpToFreeSound(sound);
        sound->mixer_sample = loading.mixer_sample;
        sound->duration = loading.duration;
        sound->data_length = loading.data_length;
        sound->loaded = loaded ? 1 : 0;
    }
    if (loaded && BXI_IsDeveloperMode()) {
        BX_FileInfo info{};
        if (BX_FileSystem_GetFileInfo(path, &info)) sound->file_time = static_cast<uint32_t>(info.modification_time);
    }
    return loaded;
}

void BXI_CallSoundImpToFreeSound(SoundRecord* sound) {
    if (!sound) return;
    SampleLock sample(sound);
    if (!sound->mixer_sample) return;
    // Under the channel lock: a channel that starts has the sample until it is handed over, or
    // finds none; the implementation stops the channels that play it before it frees it.
    ChannelLock channels;
    if (SoundImplementation* imp = BXI_GetSoundImplementation()) imp->FreeSound(sound);
    sound->loaded = 0;
    sound->mixer_sample = nullptr;
}

SoundRecord* BXI_GetSoundRecords(int* used_count) {
    if (used_count) *used_count = g_used;
    return g_sounds;
}

void BXI_ResetSoundRecords() {
    for (int i = 0; i < g_used; ++i) BXI_CallSoundImpToFreeSound(&g_sounds[i]);
    SoundLock lock;
    for (SoundRecord& sound : g_sounds) {
        std::free(sound.name);
        std::free(sound.resolved_path);
        std::memset(&sound, 0, sizeof sound);
    }
    g_used = 0;
}
