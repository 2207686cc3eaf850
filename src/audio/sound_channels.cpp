/*
 * Tracks playing and waiting sounds in one packed table and drives a single music track with
 * fades. A play call reserves a slot, then starts it through the sound implementation or leaves it
 * waiting for its start time; the per-frame update starts due channels, steps fades and hands
 * music over from the old track to the queued one. Handles identify channels across calls, because
 * freeing a slot moves the last used channel into it. The table, counters and music state share
 * one recursive lock, and BXI_ClearSoundChannels or BXI_ResetAudioState empties the table without
 * stopping anything in the implementation.
 */
#include "audio/sound_channels.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "audio/sound_implementation.h"
#include "base/report.h"
#include "core/api/root_services.h"
#include "core/engine_state.h"

namespace {

constexpr int kRestartGuardMs = 24;        // a sound starts at most once in this time
constexpr int kMaxChannelsPerSound = 20;
constexpr float kMaxDelaySeconds = 15.0f;
constexpr uint32_t kCollectMarginMs = 100; // finished channels are asked this early

// A linear move of the music volume from start to target; duration and elapsed are in seconds.
// With stop_at_end set, the track is stopped when the time is up, which is how a fade-out ends.
struct MusicSlide {
    bool active;
    bool stop_at_end;
    float target;
    float start;
    float duration;
    float elapsed;
};

// At most one track plays (current) and one waits (queued). The queued track starts only once
// current is null, so a change of music fades the old track out first and the two never overlap.
struct MusicState {
    SoundRecord* queued;
    float queued_fade_in;
    float queued_volume;
    SoundRecord* current;
    float volume;
    MusicSlide slide;
    bool paused;
    // Set by BX_Audio_PlayMusic and cleared by StopMusicLocked, so a second stop request does not
    // reach the fade again.
    bool requested;
};

SoundChannelRecord g_channels[BX_SOUND_CHANNEL_COUNT];
// Slots 0 to g_used - 1 are the ones in use; searches end here, so a channel beyond it would not
// be found.
int g_used = 0;
int32_t g_next_handle = 1;
float g_master_volume = 1.0f;
uint32_t g_last_update = 0;
MusicState g_music;

// Recursive because the functions here call one another while holding it, for example
// BX_Audio_GetChannelSound calling BXI_IsSoundChannelPlaying. The static local is built on first
// use, so it does not depend on initialisation order between source files.
std::recursive_mutex& Lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

// Looks the implementation up on each call, so a replacement takes effect at once; the null one
// stands in when none is installed, and callers need no null test.
SoundImplementation* Imp() {
    SoundImplementation* imp = BXI_GetSoundImplementation();
    return imp ? imp : SoundImplementationNull::GetInstance();
}

// Pulls volumes near the ends to exactly 0 or 1: 0.0004 becomes 0 and 0.9995 becomes 1. Values
// beyond the range are bounded too, but NaN fails both tests and passes through.
float Snap(float v) {
    if (v < 0.001f) return 0.0f;
    if (v > 0.999f) return 1.0f;
    return v;
}

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // also NaN
    return v > 1.0f ? 1.0f : v;
}

uint32_t Now() { return BX_GetMilliseconds(); }

// A stop fade of no finite positive length stops at the next update: a fade whose end is never
// reached would keep its channel or track for good.
float StopFadeTime(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

// Milliseconds of a time in seconds, bounded so that odd inputs (negative, huge, NaN) stay
// defined.
int64_t ToMilliseconds(float seconds) {
    double ms = static_cast<double>(seconds) * 1000.0;
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    if (!(ms > 0.0)) return 0;
    // 4,000,000,000 still fits in 32 unsigned bits, so callers may narrow the result.
    if (ms > 4.0e9) return 4000000000LL;
    return static_cast<int64_t>(ms);
}

bool IsPlaceholder(const SoundRecord* sound) { return sound->name && sound->name[0] == '!'; }

// Under the lock: the loaded flag and the name change under it.
bool IsPlayable(const SoundRecord* sound) { return sound && sound->name && !IsPlaceholder(sound) && sound->loaded; }

// Handle 0 is what a refused play returns, so it is rejected before the search. The slot found is
// good only until the next channel is freed, since freeing can move channels.
int FindSlot(int32_t handle) {
    if (handle == 0) return -1;
    for (int i = 0; i < g_used; ++i) {
        if (g_channels[i].handle == handle) return i;
    }
    return -1;
}

SoundChannelRecord* Find(int32_t handle) {
    int slot = FindSlot(handle);
    return slot < 0 ? nullptr : &g_channels[slot];
}

int SlotOf(const SoundChannelRecord* channel) { return static_cast<int>(channel - g_channels); }

void CollectAll(uint32_t now) {
    // Downwards: a freed slot takes the last used channel, which was already looked at.
    for (int i = g_used - 1; i >= 0; --i) {
        if (i < g_used) BXI_CollectSoundChannel(&g_channels[i], now);
    }
}

// The slide starts from the present g_music.volume, so a caller that wants another starting point
// must set the volume first, as UpdateMusic does for a fade-in.
void StartMusicSlide(float target, float duration, bool stop_at_end) {
    g_music.slide.active = true;
    g_music.slide.stop_at_end = stop_at_end;
    g_music.slide.start = g_music.volume;
    g_music.slide.target = target;
    g_music.slide.duration = duration;
    g_music.slide.elapsed = 0.0f;
}

// The track the program should regard as current: a queued one wins over the one still fading out,
// and a track that is fading to a stop counts as none. Asking for that fading track again
// therefore queues it anew.
SoundRecord* CurrentMusic() {
    if (g_music.queued) return g_music.queued;
    if (g_music.slide.active && g_music.slide.stop_at_end) return nullptr;
    return g_music.current;
}

void StopMusicLocked(float fade_out_time) {
    if (!g_music.requested) return;
    g_music.requested = false;
    if (BXI_IsDeveloperMode() && fade_out_time > 7.0f) {
        BXI_Popup(BX_LOG_WARNING, "BX_Audio_StopMusic: fade_out_time is suspiciously high (%g)",
                  static_cast<double>(fade_out_time));
    }
    BXI_FadeOutMusic(fade_out_time);
}

// While a track is queued, only the volume it will start with changes; the fade-out of the old
// track is left alone.
void SlideMusicLocked(float target, float time) {
    if (g_music.queued) {
        g_music.queued_volume = target;
        return;
    }
    // Differences below 0.01 are ignored only between two audible volumes. A move to or from
    // silence always goes ahead, so the volume can really arrive at 0.
    if (target > 0.0f && g_music.volume > 0.0f && std::fabs(target - g_music.volume) < 0.01f) return;
    // A slide asked for during a stop fade changes the volume path and the time, but the track
    // still stops at its end.
    bool keep_stop = g_music.slide.active && g_music.slide.stop_at_end;
    StartMusicSlide(target, time, keep_stop);
}

// One pass over the table: starts waiting channels that are due and steps the fades of started
// ones. The index advances only when the slot's channel has been dealt with.
void UpdateChannels(uint32_t now, uint32_t step_ms, float step) {
    int i = 0;
    while (i < g_used) {
        SoundChannelRecord& ch = g_channels[i];
        // A slot without a sound was reserved by a play that was then refused; CollectAll frees it
        // later.
        if (!ch.sound) {
            ++i;
            continue;
        }
        if (!ch.started) {
            if (ch.paused) {
                // Moving the start time along with the clock freezes the countdown: a channel
                // paused with 300 ms left still has 300 ms left when it resumes.
                ch.start_time += step_ms;
            } else if (static_cast<int32_t>(ch.start_time - now) < 0) {
                BXI_StartSoundChannel(i, ch.sound, ch.volume, ch.pan, ch.pitch, ch.loop != 0);
            }
            ++i;
            continue;
        }
        if (ch.fading) {
            ch.fade_elapsed += step;
            if (ch.fade_elapsed >= ch.fade_duration) {
                ch.fading = 0;
                if (ch.stop_at_fade_end) {
                    // The channel swapped into this slot is handled in this pass.
                    BXI_StopSoundChannel(ch.handle);
                    continue;
                }
                // Sets the exact target, since the last step usually lands past the end of the
                // fade.
                BXI_SetSoundChannelVolume(ch.handle, ch.fade_target_volume);
            } else {
                // Linear in time: fading from 0.8 to 0.2 over 2 s, after 0.5 s t is 0.25 and the
                // volume 0.65.
                float t = ch.fade_duration > 0.0f ? Clamp01(ch.fade_elapsed / ch.fade_duration) : 1.0f;
                BXI_SetSoundChannelVolume(ch.handle,
                                          ch.fade_start_volume + (ch.fade_target_volume - ch.fade_start_volume) * t);
            }
        }
        ++i;
    }
}

// Steps the slide, stops a track whose fade-out is over, then starts the queued one. This order
// lets the next track begin in the same update that ends the old one. While music is paused none
// of it happens, so fades and hand-overs wait.
void UpdateMusic(float step) {
    if (g_music.paused) return;
    SoundImplementation* imp = Imp();
    float remembered = g_music.volume;
    if (g_music.slide.active) {
        MusicSlide& s = g_music.slide;
        s.elapsed += step;
        float t = s.duration <= 0.0f ? 1.0f : Clamp01(s.elapsed / s.duration);
        // Clamping is needed because a stop fade aims at -0.01: from 0.99 over 1 s the volume
        // reaches 0 at 0.99 s, so the track is silent just before it is stopped.
        g_music.volume = Clamp01(s.start + (s.target - s.start) * t);
        if (s.elapsed >= s.duration) {
            s.active = false;
            if (s.stop_at_end && g_music.current) {
                imp->StopMusic();
                g_music.current = nullptr;
            }
        }
    }
    if (!g_music.current && g_music.queued) {
        SoundRecord* track = g_music.queued;
        if (g_music.queued_fade_in > 0.0f) {
            // Must come before StartMusicSlide, which takes the present volume as the start of the
            // fade.
            g_music.volume = 0.0f;
            StartMusicSlide(g_music.queued_volume, g_music.queued_fade_in, false);
        } else {
            g_music.volume = g_music.queued_volume;
        }
        if (track->loaded) imp->PlayMusic(track, g_music.volume);
        g_music.slide.stop_at_end = false;
        g_music.current = track;
        g_music.queued = nullptr;
    }
    // The implementation hears about the volume only when this update changed it.
    if (g_music.volume != remembered) imp->SetMusicVolume(g_music.volume);
}

}  // namespace

void BXI_LockSoundChannels() { Lock().lock(); }
void BXI_UnlockSoundChannels() { Lock().unlock(); }

// Before a program record exists, the engine's own video settings decide.
bool BXI_IsSoundOff() {
    const BraxoState& state = BXI_GetEngineState();
    return state.program ? state.program->video.no_sound != 0 : state.video.no_sound != 0;
}

// Because the handle counter is kept, handles from before the clearing match no new channel.
void BXI_ClearSoundChannels() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    std::memset(g_channels, 0, sizeof g_channels);
    g_used = 0;
}

void BXI_ResetAudioState() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    std::memset(g_channels, 0, sizeof g_channels);
    g_used = 0;
    g_next_handle = 1;
    g_master_volume = 1.0f;
    g_last_update = 0;
    g_music = MusicState{};
}

float BXI_GetMasterVolume() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return g_master_volume;
}

// Hands out the live table without taking the lock; entries can move between slots whenever a
// channel is freed.
const SoundChannelRecord* BXI_GetSoundChannels(int* used_count) {
    if (used_count) *used_count = g_used;
    return g_channels;
}

// Returns a slot that holds a new handle and zeroes elsewhere, or -1 when 256 channels remain in
// use after collecting. The caller fills in the sound; until then the slot counts as abandoned and
// a collection may free it, so both steps belong under one hold of the lock.
int BXI_AllocateSoundChannel() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    int slot = -1;
    for (int i = 0; i < g_used; ++i) {
        if (g_channels[i].handle == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        // Collecting keeps the used slots packed, so the search that follows finds the first slot
        // past them.
        CollectAll(Now());
        for (int i = 0; i < BX_SOUND_CHANNEL_COUNT; ++i) {
            if (g_channels[i].handle == 0) {
                slot = i;
                break;
            }
        }
    }
    if (slot < 0) return -1;
    SoundChannelRecord& ch = g_channels[slot];
    std::memset(&ch, 0, sizeof ch);
    ch.handle = g_next_handle++;
    if (g_next_handle <= 0) g_next_handle = 1;  // handles stay positive when the counter wraps
    if (slot + 1 > g_used) g_used = slot + 1;
    return slot;
}

// Keeps the table packed by moving the last used channel into the gap. With 5 in use, freeing slot
// 1 copies slot 4 into it, clears slot 4 and leaves 4 in use. Slot numbers and record pointers
// held across this call may mean another channel afterwards; handles do not. The mixer channel is
// not stopped here, which is BXI_StopSoundChannel's job.
void BXI_FreeSoundChannel(int slot) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (slot < 0 || slot >= g_used) return;
    int last = g_used - 1;
    if (slot != last) g_channels[slot] = g_channels[last];
    std::memset(&g_channels[last], 0, sizeof g_channels[last]);
    --g_used;
}

// Frees the channel if it has no sound or has finished. The pointer must lie in g_channels, as the
// slot is computed from it, and after a true result it may refer to the channel moved in.
bool BXI_CollectSoundChannel(SoundChannelRecord* channel, uint32_t now) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!channel || channel->handle == 0) return false;
    if (!channel->sound) {
        BXI_FreeSoundChannel(SlotOf(channel));
        return true;
    }
    if (!channel->started) return false;
    int64_t since = static_cast<int32_t>(now - channel->start_time);
    // Spares the implementation a query while the sound cannot be over yet: a 2.5 s sound is first
    // asked about at 2400 ms. For sounds of 100 ms or less the limit is zero or negative, so they
    // are asked about at once.
    if (since < ToMilliseconds(channel->sound->duration) - static_cast<int64_t>(kCollectMarginMs)) return false;
    if (Imp()->IsPlaying(channel->mixer_channel)) return false;
    BXI_FreeSoundChannel(SlotOf(channel));
    return true;
}

void BXI_CollectFinishedSoundChannels() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    CollectAll(Now());
}

// Starts a reserved or waiting slot and returns its handle, or 0 when refused. A refusal leaves
// the slot in place: a waiting channel keeps its sound and is retried by the update, while a fresh
// one has no sound and is collected later.
int32_t BXI_StartSoundChannel(int slot, SoundRecord* sound, float volume, float pan, float pitch, bool loop) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (slot < 0 || slot >= g_used || !sound || !sound->mixer_sample) return 0;
    volume = Snap(volume);
    uint32_t now = Now();
    // A last start time of 0 means never started. After a start at 1000, a start at 1024 is
    // refused and one at 1025 is accepted.
    if (sound->last_start_time != 0 && static_cast<int32_t>(now - sound->last_start_time) <= kRestartGuardMs) {
        return 0;
    }
    // Collecting may move channels between slots: follow this one by its handle.
    const int32_t handle = g_channels[slot].handle;
    // Finished channels of this sound are freed first, so that they do not count towards the limit
    // of 20 below.
    for (int i = g_used - 1; i >= 0; --i) {
        if (i < g_used && g_channels[i].sound == sound) BXI_CollectSoundChannel(&g_channels[i], now);
    }
    slot = FindSlot(handle);
    if (slot < 0) return 0;
    // A delayed channel counts the channels of its sound that play, not the ones that wait
    // with it: counted, twenty waiting channels would keep each other from ever starting and
    // hold their slots for good.
    const bool waiting = g_channels[slot].sound == sound;
    int in_use = 0;
    for (int i = 0; i < g_used; ++i) {
        const SoundChannelRecord& other = g_channels[i];
        if (other.sound != sound || other.handle == handle) continue;
        // A direct play also counts waiting channels, so delayed plays use up the limit for it.
        if (!waiting || other.started) ++in_use;
    }
    if (in_use >= kMaxChannelsPerSound) return 0;

    // Set only once the checks have passed, so refused attempts do not extend the 24 ms guard.
    sound->last_start_time = now;
    int32_t mixer = Imp()->PlayWithLooping(sound, volume, pan, pitch, loop);
    SoundChannelRecord& ch = g_channels[slot];
    ch.mixer_channel = mixer;
    ch.pan = pan;
    ch.pitch = pitch;
    ch.start_time = now;
    ch.sound = sound;
    ch.volume = volume;
    ch.loop = loop ? 1 : 0;
    // A waiting channel may be reused here, so the fade and pause fields are written afresh.
    ch.fading = 0;
    ch.stop_at_fade_end = 0;
    ch.fade_start_volume = ch.fade_target_volume = ch.fade_duration = ch.fade_elapsed = 0.0f;
    ch.started = 1;
    ch.paused = 0;
    return ch.handle;
}

// Holds the lock from the loaded check to the start, so the sample cannot be taken away in between
// and the new slot cannot be collected before it has its sound.
int32_t BXI_PlaySound(SoundRecord* sound, float volume, float pan, float pitch, bool loop) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!IsPlayable(sound)) return 0;
    int slot = BXI_AllocateSoundChannel();
    if (slot < 0) return 0;
    return BXI_StartSoundChannel(slot, sound, volume, pan, pitch, loop);
}

int32_t BX_CALL BX_Audio_PlaySound(SoundRecord* sound, float volume, float pan, float pitch) {
    if (BXI_IsSoundOff()) return 0;
    return BXI_PlaySound(sound, volume, pan, pitch, false);
}

int32_t BX_CALL BX_Audio_PlaySoundDelayed(SoundRecord* sound, float volume, float pan, float pitch, bool loop,
                                          float delay) {
    if (BXI_IsSoundOff()) return 0;
    {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        if (!IsPlayable(sound)) return 0;
    }
    // Zero, negative and NaN delays play at once.
    if (!(delay > 0.0f)) return BXI_PlaySound(sound, volume, pan, pitch, loop);
    if (delay > kMaxDelaySeconds) {
        BXI_Popup(BX_LOG_WARNING, "Trying to play sound '%s' with too long delay %.1fs (warning triggers at %.0fs)",
                  sound->name, static_cast<double>(delay), static_cast<double>(kMaxDelaySeconds));
        delay = kMaxDelaySeconds;
    }
    std::lock_guard<std::recursive_mutex> lock(Lock());
    int slot = BXI_AllocateSoundChannel();
    if (slot < 0) return 0;
    SoundChannelRecord& ch = g_channels[slot];
    ch.sound = sound;
    ch.volume = volume;
    ch.pan = pan;
    ch.pitch = pitch;
    ch.loop = loop ? 1 : 0;
    ch.started = 0;
    ch.paused = 0;
    ch.fading = 0;
    ch.stop_at_fade_end = 0;
    // The sum may wrap; UpdateChannels compares by signed difference, which a delay of at most 15
    // s keeps valid.
    ch.start_time = Now() + static_cast<uint32_t>(ToMilliseconds(delay));
    return ch.handle;
}

void BXI_StopSoundChannel(int32_t handle) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    int slot = FindSlot(handle);
    if (slot < 0) return;
    // A waiting channel has no mixer channel yet, so there is nothing to stop.
    if (g_channels[slot].started) Imp()->Stop(g_channels[slot].mixer_channel);
    BXI_FreeSoundChannel(slot);
}

void BXI_SetSoundChannelVolume(int32_t handle, float volume) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    SoundChannelRecord* ch = Find(handle);
    if (!ch) return;
    volume = Snap(volume);
    if (std::fabs(volume - ch->volume) < 0.0001f) return;
    ch->volume = volume;
    if (ch->started) Imp()->SetVolume(ch->mixer_channel, volume);
}

// Waiting and looping channels count as playing without asking the implementation. Otherwise this
// query also cleans up: a finished channel is freed, and its handle is unknown from then on.
bool BXI_IsSoundChannelPlaying(int32_t handle) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    int slot = FindSlot(handle);
    if (slot < 0) return false;
    SoundChannelRecord& ch = g_channels[slot];
    if (!ch.started || ch.loop) return true;
    if (Imp()->IsPlaying(ch.mixer_channel)) return true;
    BXI_FreeSoundChannel(slot);
    return false;
}

// A waiting channel has made no sound, so it is dropped at once. A started one fades from its
// present volume and is stopped by the update; calling this again restarts the fade with the new
// time.
void BXI_FadeOutSoundChannel(int32_t handle, float time) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    int slot = FindSlot(handle);
    if (slot < 0) return;
    SoundChannelRecord& ch = g_channels[slot];
    if (!ch.started) {
        BXI_FreeSoundChannel(slot);
        return;
    }
    ch.fading = 1;
    ch.stop_at_fade_end = 1;
    ch.fade_start_volume = ch.volume;
    ch.fade_target_volume = 0.0f;
    ch.fade_duration = StopFadeTime(time);
    ch.fade_elapsed = 0.0f;
}

bool BX_CALL BX_Audio_IsSoundPlaying(int32_t handle) {
    if (BXI_IsSoundOff()) return false;
    return BXI_IsSoundChannelPlaying(handle);
}

SoundRecord* BX_CALL BX_Audio_GetChannelSound(int32_t handle) {
    if (BXI_IsSoundOff()) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!BXI_IsSoundChannelPlaying(handle)) return nullptr;
    // Looked up only after the playing test, since that test may free the channel and move others.
    SoundChannelRecord* ch = Find(handle);
    return ch ? ch->sound : nullptr;
}

void BX_CALL BX_Audio_SetChannelVolume(int32_t handle, float volume) {
    if (BXI_IsSoundOff()) return;
    BXI_SetSoundChannelVolume(handle, volume);
}

void BX_CALL BX_Audio_SetChannelPan(int32_t handle, float pan) {
    if (BXI_IsSoundOff()) return;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    SoundChannelRecord* ch = Find(handle);
    if (!ch) return;
    ch->pan = pan;
    if (ch->started) Imp()->SetPan(ch->mixer_channel, pan);
}

void BX_CALL BX_Audio_SetChannelPitch(int32_t handle, float pitch) {
    if (BXI_IsSoundOff()) return;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    SoundChannelRecord* ch = Find(handle);
    if (!ch) return;
    ch->pitch = pitch;
    if (ch->started) Imp()->SetPitch(ch->mixer_channel, pitch);
}

void BX_CALL BX_Audio_SetChannelLooping(int32_t handle, bool loop) {
    if (BXI_IsSoundOff()) return;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    SoundChannelRecord* ch = Find(handle);
    if (!ch) return;
    ch->loop = loop ? 1 : 0;
    if (ch->started) Imp()->SetLooping(ch->mixer_channel, loop);
}

void BX_CALL BX_Audio_SetChannelPaused(int32_t handle, bool paused) {
    if (BXI_IsSoundOff()) return;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    SoundChannelRecord* ch = Find(handle);
    if (!ch) return;
    ch->paused = paused ? 1 : 0;
    if (ch->started) Imp()->SetPaused(ch->mixer_channel, paused);
}

// A target below 0.0001 means fade out and stop, after which the handle is dead. A target of
// 0.0005 passes that test and snaps to 0, so the channel goes silent but stays alive.
void BX_CALL BX_Audio_SlideChannelVolume(int32_t handle, float target_volume, float time) {
    if (BXI_IsSoundOff()) return;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    SoundChannelRecord* ch = Find(handle);
    if (!ch) return;
    if (target_volume < 0.0001f) {
        BXI_FadeOutSoundChannel(handle, time);
        return;
    }
    target_volume = Snap(target_volume);
    // A stop fade under way is not overridden, so a channel told to end does end.
    if (std::fabs(target_volume - ch->volume) < 0.0001f || (ch->fading && ch->stop_at_fade_end)) return;
    if (!ch->started) {
        // Fades are stepped only for started channels, so a waiting one takes the target as its
        // starting volume.
        ch->volume = target_volume;
        return;
    }
    ch->fading = 1;
    ch->stop_at_fade_end = 0;
    ch->fade_start_volume = ch->volume;
    ch->fade_target_volume = target_volume;
    ch->fade_duration = time;
    ch->fade_elapsed = 0.0f;
}

void BX_CALL BX_Audio_StopChannel(int32_t handle) {
    if (BXI_IsSoundOff()) return;
    BXI_StopSoundChannel(handle);
}

void BX_CALL BX_Audio_StopChannelWithFade(int32_t handle, float fade_time) {
    if (BXI_IsSoundOff()) return;
    BXI_FadeOutSoundChannel(handle, fade_time);
}

void BX_CALL BX_Audio_SetMasterVolume(float volume) {
    if (BXI_IsSoundOff()) return;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    volume = Snap(volume);
    if (volume == g_master_volume) return;
    g_master_volume = volume;
    Imp()->SetMasterVolume(volume);
}

void BXI_QueueMusic(float volume, float fade_in_time, SoundRecord* sound) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!sound || !sound->loaded) return;
    // Must precede the assignments below, because BXI_FadeOutMusic clears the queued track.
    BXI_FadeOutMusic(1.0f);
    g_music.queued = sound;
    g_music.queued_fade_in = fade_in_time;
    g_music.queued_volume = Snap(Clamp01(volume));
    // UpdateMusic does nothing while paused, so a queued track would otherwise never start.
    g_music.paused = false;
}

void BXI_FadeOutMusic(float time) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    g_music.queued = nullptr;
    // A stop fade already running keeps its own time; a later request does not stretch it.
    if (!g_music.current || (g_music.slide.active && g_music.slide.stop_at_end)) return;
    // The target lies slightly below 0 so that the clamped volume is fully silent before the stop.
    StartMusicSlide(-0.01f, StopFadeTime(time), true);
}

// Asking for the track that is already current only slides its volume over 1 s and does not
// restart it. Any other track is queued behind a 1 s fade-out and starts from a later update.
void BX_CALL BX_Audio_PlayMusic(SoundRecord* sound, float volume, float fade_in_time) {
    if (BXI_IsSoundOff() || !sound) return;
    if (BXI_IsDeveloperMode()) {
        if (fade_in_time > 10.0f) {
            BXI_Popup(BX_LOG_WARNING, "BX_Audio_PlayMusic: fade_in_time is suspiciously high (%g)",
                      static_cast<double>(fade_in_time));
        }
        if (volume < 0.0f || volume > 1.0f) {
            BXI_Popup(BX_LOG_WARNING, "BX_Audio_PlayMusic: volume is out of range 0..1 (%g)",
                      static_cast<double>(volume));
        }
    }
    volume = Clamp01(volume);
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (g_music.requested && sound == CurrentMusic()) {
        SlideMusicLocked(Snap(volume), 1.0f);
        return;
    }
    if (CurrentMusic()) StopMusicLocked(1.0f);
    // Tested after the stop on purpose of order: a name starting with '!' ends the current music
    // and starts nothing.
    if (IsPlaceholder(sound)) return;
    // At zero volume there is nothing to fade in, so the track starts directly.
    BXI_QueueMusic(volume, std::fabs(volume) < 0.000001f ? 0.0f : fade_in_time, sound);
    g_music.requested = true;
}

void BX_CALL BX_Audio_StopMusic(float fade_out_time) {
    if (BXI_IsSoundOff()) return;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    StopMusicLocked(fade_out_time);
}

void BX_CALL BX_Audio_SlideMusicVolume(float target_volume, float slide_time) {
    if (BXI_IsSoundOff()) return;
    if (BXI_IsDeveloperMode()) {
        if (slide_time > 10.0f) {
            BXI_Popup(BX_LOG_WARNING, "BX_Audio_SlideMusicVolume: slide_time is suspiciously high (%g)",
                      static_cast<double>(slide_time));
        }
        if (target_volume < 0.0f || target_volume > 1.0f) {
            BXI_Popup(BX_LOG_WARNING, "BX_Audio_SlideMusicVolume: target_volume is out of range 0..1 (%g)",
                      static_cast<double>(target_volume));
        }
    }
    std::lock_guard<std::recursive_mutex> lock(Lock());
    SlideMusicLocked(Snap(Clamp01(target_volume)), slide_time);
}

void BX_CALL BX_Audio_SetMusicPaused(bool paused) {
    if (BXI_IsSoundOff()) return;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    g_music.paused = paused;
    Imp()->SetMusicPaused(paused);
}

SoundRecord* BX_CALL BX_Audio_GetCurrentMusic(void) {
    if (BXI_IsSoundOff()) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return CurrentMusic();
}

// The elapsed time since the last call drives the channel delays and fades and the music slide.
void BXI_UpdateSoundChannels() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    uint32_t now = Now();
    int32_t diff = static_cast<int32_t>(now - g_last_update);
    // A clock that stood still or went back gives a step of 0 instead of a huge one.
    uint32_t step_ms = diff > 0 ? static_cast<uint32_t>(diff) : 0;
    g_last_update = now;
    float step = static_cast<float>(step_ms) * 0.001f;
    if (step > 0.0f) UpdateChannels(now, step_ms, step);
    // Runs even with a step of 0, so a queued track or a fade of zero length need not wait for the
    // clock to advance.
    UpdateMusic(step);
}
