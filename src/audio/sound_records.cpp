#include "audio/sound_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
            if (HasImplementation()) BXI_SetSoundCacheMode(sound, cache_mode);
            return sound;
        }
    }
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
    if (reload) BXI_SetSoundCacheMode(sound, CACHE_GPU_MEMORY);
    return sound;
}

void BX_CALL BX_Audio_ReleaseSound(SoundRecord* sound) {
    if (!sound || !sound->name || IsPlaceholderName(sound->name)) return;
    bool hibernate = false;
    {
        SoundLock lock;
        if (!sound->name) return;
        if (!BXI_GetEngineState().reference_counting) {
            BXI_CallSoundImpToFreeSound(sound);
            FreeRecordLocked(sound);
            sound->data_length = 0;
            return;
        }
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
    if (hibernate) BXI_SetSoundCacheMode(sound, CACHE_NOTHING);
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
        load = before == 0 && sound->cache_mode != CACHE_GPU_MEMORY;
    }
    if (load) {
        if (!BXI_LoadSoundFile(sound)) ReportNotFound(sound);
        sound->cache_mode = CACHE_GPU_MEMORY;
    }
}

bool BX_CALL BX_Audio_IsSoundLoaded(SoundRecord* sound) {
    if (!sound) return false;
    if (BXI_IsSoundOff()) return true;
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
    if (!sound || sound->cache_mode == mode) return;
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
    if (!sound || !sound->name) return false;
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
    // A sample still held (a reload) is released first rather than lost.
    if (sound->mixer_sample) BXI_CallSoundImpToFreeSound(sound);
    sound->loaded = imp->LoadSound(sound, path) ? 1 : 0;
    if (sound->loaded && BXI_IsDeveloperMode()) {
        BX_FileInfo info{};
        if (BX_FileSystem_GetFileInfo(path, &info)) sound->file_time = static_cast<uint32_t>(info.modification_time);
    }
    return sound->loaded != 0;
}

void BXI_CallSoundImpToFreeSound(SoundRecord* sound) {
    if (!sound || !sound->mixer_sample) return;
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
