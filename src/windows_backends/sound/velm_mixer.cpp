/*
 * Plays samples on a fixed set of channel slots whose buffers are created once in VELM_Init and
 * reused until VELM_Shutdown. VELM_Play claims a free slot, fills the first half of its buffer and
 * starts it; from then on VELM_Update, called by the feeder thread, advances fades and lets Refill
 * top up the half that is not playing. Refill also counts the bytes played and calls FinishChannel
 * when a sample is over, which frees the slot. The control functions look a channel up by id and
 * change it under the same lock, so an id that has finished simply does nothing.
 */
#include "windows_backends/sound/velm.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "windows_backends/sound/velm_lock.h"
#include "windows_backends/sound/velm_output.h"
#include "windows_backends/sound/velm_sample.h"

namespace {

// DirectSound result codes named in the error texts.
constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001);
constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000E);
constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057);
constexpr int32_t kAllocated = static_cast<int32_t>(0x8878000A);
constexpr int32_t kControlUnavailable = static_cast<int32_t>(0x8878001E);
constexpr int32_t kInvalidCall = static_cast<int32_t>(0x88780032);
constexpr int32_t kPriorityNeeded = static_cast<int32_t>(0x88780046);
constexpr int32_t kBadFormat = static_cast<int32_t>(0x88780064);
constexpr int32_t kNoDriver = static_cast<int32_t>(0x88780078);
constexpr int32_t kBufferLost = static_cast<int32_t>(0x88780096);

// The mixer's whole state. The flags that are tested without the lock are atomics; the slots, the
// voice count and the output belong to the lock. Slots at or beyond channel_count keep id 0 and no
// buffer.
struct MixerState {
    std::atomic<bool> initialized{false};
    std::atomic<bool> active{false};
    int32_t channel_count = 0;
    float master_volume = 1.0f;
    int32_t rate = 0;
    int32_t bits = 16;
    int32_t buffer_bytes = 0;
    int32_t flags = 0;
    int32_t voices_playing = 0;
    VelmOutput* output = nullptr;
    VelmBuffer* silent = nullptr;
    std::thread feeder;
    std::atomic<bool> stop_request{false};
    std::atomic<bool> update_running{false};
    bool first_update = true;
    uint32_t last_update = 0;
    int32_t last_id = 0;
    int32_t pending_start_entry = 0;
    int32_t last_transition_id = 0;
    char error_text[1024] = {};
    VELM_Channel channels[VELM_MAX_CHANNELS];
};

MixerState g;
VelmOutputOpener g_opener = nullptr;

// Holds the mixer lock for a scope. Functions that own a Guard call each other freely, for example
// VELM_Update into VELM_SetVolume, which works only because the lock is recursive.
struct Guard {
    Guard() { VELM_Lock(); }
    ~Guard() { VELM_Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

void ReportError(const char* call, int32_t code) {
    VELM_FormatError(g.error_text, sizeof g.error_text, call, code);
    VELM_Trace("VELM DirectSound error: '%s'\n", g.error_text);
}

VELM_Channel* FindChannel(int32_t id) {
    // A free slot has id 0, so searching for 0 would return a free slot as if it were playing.
    if (id == 0 || !g.initialized) return nullptr;
    for (int i = 0; i < g.channel_count; ++i) {
        if (g.channels[i].id == id) return &g.channels[i];
    }
    return nullptr;
}

int32_t NextId() {
    // Ids stay non-zero and never become -1, which names every channel.
    do {
        // The addition is unsigned because signed overflow is undefined. After the largest
        // positive value the ids go on through the negative ones; the step after -2 passes over -1
        // and 0 and gives 1.
        g.last_id = static_cast<int32_t>(static_cast<uint32_t>(g.last_id) + 1u);
    } while (g.last_id == 0 || g.last_id == -1);
    return g.last_id;
}

// Claims a slot by giving it an id, so the caller must already hold the lock and must set the
// sample, volume, position and countdown itself. A mono sample never takes a stereo slot or the
// reverse, because each buffer was created with a fixed format. A sample with 0 channels, as after
// a failed load, gets no slot.
VELM_Channel* AllocateChannel(int channels) {
    if (channels != 1 && channels != 2) return nullptr;
    for (int i = 0; i < g.channel_count; ++i) {
        VELM_Channel& ch = g.channels[i];
        if (ch.id == 0 && ch.format == channels && ch.buffer) {
            ch.id = NextId();
            ch.started = 0;
            ch.paused = 0;
            ch.fade_speed = 0.0f;
            ch.fade_target = 1.0f;
            ch.current_entry = nullptr;
            ch.entry_index = 0;
            return &ch;
        }
    }
    return nullptr;
}

// The single way a channel ends: by its countdown, a stop, a finished fade or the freeing of its
// sample. A second call returns at once because the id is already 0. The buffer is stopped but
// kept for the next VELM_Play.
void FinishChannel(VELM_Channel* ch) {
    Guard lock;
    if (!ch->id) return;
    if (ch->decoder_open) VELM_CloseStream(ch);
    if (ch->sample) --ch->sample->play_count;
    // Only a started channel was counted in voices_playing. When the last voice ends, the silent
    // buffer takes over, so that the output always has something running.
    if (ch->started) {
        if (--g.voices_playing <= 0) {
            g.voices_playing = 0;
            if (g.silent) g.silent->Play(true);
        }
    }
    if (ch->buffer) ch->buffer->Stop();
    ch->id = 0;
    ch->sample = nullptr;
    ch->started = 0;
    ch->current_entry = nullptr;
    ch->fade_speed = 0.0f;
}

// Fills at most one half of the buffer. Before the start it fills next_half without asking for the
// cursors; afterwards it first accounts for what was played and writes only when the half due is
// free. With 88200 bytes and the play cursor at 50000, the half due is 0, bytes 0 to 44099.
void Refill(VELM_Channel* ch) {
    Guard lock;
    if (!ch->sample || !ch->id || !ch->buffer) return;
    const int32_t size = ch->buffer_bytes;
    const int32_t half_bytes = size / 2;
    int32_t half;
    if (!ch->started) {
        half = ch->next_half;
    } else {
        uint32_t play = 0, write = 0;
        if (ch->buffer->GetCurrentPosition(&play, &write) < 0) return;
        // The buffer is a ring, so a smaller cursor means it wrapped: from 80000 to 5000 in 88200
        // bytes is -75000 + 88200 = 13200 bytes played. Whole laps cannot be seen this way, so
        // calls must come more often than one lap.
        int32_t advance = static_cast<int32_t>(play) - ch->last_play_cursor;
        if (advance < 0) advance += size;
        ch->bytes_played += advance;
        // The countdown follows bytes played, not bytes written, so the tail already in the buffer
        // is heard before the channel finishes.
        if (!ch->loop) {
            ch->bytes_left -= advance;
            if (ch->bytes_left <= 0) {
                FinishChannel(ch);
                return;
            }
        }
        ch->last_play_cursor = static_cast<int32_t>(play);
        int32_t h = static_cast<int32_t>(play) < half_bytes ? 1 : 0;
        // DirectSound forbids writing between the play and the write cursor. With play at 40000
        // and write at 46000 that span reaches into the second half, so this pass is skipped and a
        // later one fills it, as next_half has not changed.
        bool same_half = (static_cast<int32_t>(write) < half_bytes) == (static_cast<int32_t>(play) < half_bytes);
        if (h != ch->next_half || !same_half) return;
        half = h;
    }
    void* data = nullptr;
    uint32_t bytes = 0;
    int32_t result = ch->buffer->Lock(&data, &bytes);
    // The half is addressed from the start of the buffer, so a lock that gives less than the whole
    // buffer cannot be used. What was locked is unlocked again before leaving.
    if (result < 0 || !data || bytes < static_cast<uint32_t>(size)) {
        if (result < 0) ReportError("Lock", result);
        if (data) ch->buffer->Unlock(data, bytes);
        return;
    }
    uint8_t* destination = static_cast<uint8_t*>(data) + half * half_bytes;
    int written = VELM_ReadSample(half_bytes, ch, destination);
    // Whatever the reader left unwritten is silence, never stale sound.
    if (written < 0) written = 0;
    if (written < half_bytes) std::memset(destination + written, 0, static_cast<size_t>(half_bytes - written));
    ch->next_half = 1 - half;
    ch->buffer->Unlock(data, bytes);
}

void ApplyVolume(VELM_Channel* ch) {
    if (ch->buffer) ch->buffer->SetVolume(VELM_BufferVolume(ch->volume, g.master_volume));
}

// The 25 ms pause is short against a half buffer, which lasts a quarter of a second in stereo at
// pitch 1. The second test of the stop flag spares a shutdown one needless sleep.
void FeederLoop() {
    while (!g.stop_request.load()) {
        VELM_Update();
        if (g.stop_request.load()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

// Must be called without the lock: the feeder takes it in VELM_Update, so joining while holding it
// would never end.
void StopFeeder() {
    g.stop_request = true;
    if (g.feeder.joinable()) g.feeder.join();
}

// Expects the feeder to be joined or not yet started. Decoders are closed and buffers deleted
// before the output that created them. Samples are not freed, since they belong to whoever loaded
// them.
void ReleaseOutput() {
    for (VELM_Channel& ch : g.channels) {
        if (ch.decoder_open) VELM_CloseStream(&ch);
        delete ch.buffer;
        ch = VELM_Channel{};
    }
    delete g.silent;
    g.silent = nullptr;
    delete g.output;
    g.output = nullptr;
}

// The length the stop countdown starts from.
int32_t ChannelLength(const VELM_Sample* s) { return VELM_SampleLength(s); }

}  // namespace

void VELM_Trace(const char*, ...) {}

void VELM_SetOutputOpener(VelmOutputOpener opener) { g_opener = opener; }

// Must be in the same unit as the cursor advances that Refill subtracts, which is decoded bytes. A
// stream therefore uses its decoded size and not the size of its compressed data.
int32_t VELM_SampleLength(const VELM_Sample* s) {
    if (!s) return 0;
    switch (s->kind) {
        case VELM_KIND_PCM: return s->data_size;
        case VELM_KIND_OGG_STREAM: return s->decoded_size;
        case VELM_KIND_PLAY_LIST: return -1;
        default: return 0;
    }
}

int VELM_GetVoicesPlaying() {
    Guard lock;
    return g.voices_playing;
}

const VELM_Channel* VELM_GetChannelSlot(int slot) {
    return slot >= 0 && slot < VELM_MAX_CHANNELS ? &g.channels[slot] : nullptr;
}

// The factor makes this 1000 * log2(a), so each halving costs 10 dB: 0.5 gives about -1000 and
// 0.25 about -2000. Products of 1 or more give 0, and zero, negative or NaN products give -10000,
// DirectSound's silence.
int32_t VELM_BufferVolume(float volume, float master_volume) {
    float a = volume * master_volume;
    if (!(a > 0.0f)) return -10000;
    if (a >= 1.0f) return 0;
    float db = 3321.928f * std::log10(a);
    if (db < -10000.0f) return -10000;
    return static_cast<int32_t>(db);
}

// A straight line instead of a logarithm: 0.5 gives f = 0.833 and about -1667. Below 0.15 the
// result is -10000, so a fade-in from nothing is first heard at about -2833, and a fade-out goes
// silent before its volume reaches 0.
int32_t VELM_FadeBufferVolume(float volume, float master_volume) {
    float l = volume * master_volume;
    if (!(l > 0.0f)) l = 0.0f;
    if (l > 1.0f) l = 1.0f;
    float f = l < 0.15f ? 0.0f : l * 0.33333334f + 0.6666667f;
    return static_cast<int32_t>((1.0f - f) * -10000.0f);
}

int32_t VELM_BufferPan(float pan) {
    if (!(pan >= -1.0f)) pan = -1.0f;  // also NaN
    if (pan > 1.0f) pan = 1.0f;
    return static_cast<int32_t>(pan * 10000.0f);
}

// A rate of 44100 at pitch 2 gives 88200, at pitch 3 it would be 132300 and is held at 100000. The
// negated test also sends a NaN pitch to 100 before the cast.
uint32_t VELM_BufferFrequency(int32_t rate, float pitch) {
    float hertz = static_cast<float>(rate) * pitch;
    if (!(hertz >= 100.0f)) return 100;
    if (hertz > 100000.0f) return 100000;
    return static_cast<uint32_t>(hertz);
}

void VELM_FormatError(char* out, int size, const char* call, int32_t code) {
    const char* message = nullptr;
    switch (code) {
        case kNotImplemented: message = "Function not supported"; break;
        case kNoInterface: message = "Unsupported interface\n-- Is DirectX 5.0 or later installed?"; break;
        case kOutOfMemory: message = "Out of memory"; break;
        case kInvalidArgument: message = "Invalid parameter"; break;
        case kAllocated: message = "Audio device in use"; break;
        case kControlUnavailable: message = "Control requested is not available"; break;
        case kInvalidCall: message = "Invalid call for the current state"; break;
        case kPriorityNeeded: message = "Caller doesn't have priority"; break;
        case kBadFormat: message = "Unsupported audio format"; break;
        case kNoDriver: message = "No audio device found"; break;
        case kBufferLost: message = "Mixing buffer was lost"; break;
        default: break;
    }
    if (message) {
        std::snprintf(out, static_cast<size_t>(size), "%s: %s", call, message);
    } else {
        std::snprintf(out, static_cast<size_t>(size), "%s: Unknown DirectSound error: 0x%x", call,
                      static_cast<unsigned>(code));
    }
}

// Ends a running mixer first, before taking the lock, because VELM_Shutdown joins the feeder. The
// arguments are checked after that, so a refused call still leaves the mixer shut down.
bool VELM_Init(int rate, int channels, void* window, int flags) {
    if (g.initialized) VELM_Shutdown();
    // Fewer than the stereo channels would leave no mono slot to count from.
    if (channels < VELM_STEREO_CHANNELS || rate <= 0) return false;
    Guard lock;
    g.channel_count = channels < VELM_MAX_CHANNELS ? channels : VELM_MAX_CHANNELS;
    g.master_volume = 1.0f;
    g.voices_playing = 0;
    g.bits = 16;
    g.rate = rate;
    // The same size serves both formats: at 44100 Hz the 88200 bytes hold one second of 16-bit
    // mono or half a second of stereo.
    g.buffer_bytes = 2 * rate;
    g.flags = flags;
    g.stop_request = false;
    g.first_update = true;

    const char* failed = nullptr;
    int32_t code = 0;
    g.output = g_opener ? g_opener(&failed, &code) : VELM_OpenPlatformOutput(&failed, &code);
    if (!g.output) {
        if (failed) ReportError(failed, code);
        return false;
    }
    // Nothing runs yet on a failure: the feeder starts last.
    auto fail = [](const char* call, int32_t result) {
        ReportError(call, result);
        ReleaseOutput();
        return false;
    };
    int32_t result = g.output->SetWindow(window);
    if (result < 0) return fail("SetCooperativeLevel", result);
    result = g.output->SetPrimaryFormat(rate, &failed);
    if (result < 0) return fail(failed ? failed : "SetFormat", result);

    for (VELM_Channel& ch : g.channels) ch = VELM_Channel{};
    for (int i = 0; i < g.channel_count; ++i) {
        VELM_Channel& ch = g.channels[i];
        // The last 24 slots are stereo and those before them mono: 64 channels give mono slots 0
        // to 39 and stereo slots 40 to 63, while exactly 24 channels give no mono slot at all.
        ch.format = i < g.channel_count - VELM_STEREO_CHANNELS ? 1 : 2;
        ch.buffer_bytes = g.buffer_bytes;
        VelmBuffer* buffer = nullptr;
        result = g.output->CreateBuffer(ch.format, rate, g.buffer_bytes, &buffer);
        // One missing buffer does not stop the set-up, because AllocateChannel passes over a slot
        // without a buffer.
        if (result < 0) {
            ReportError("CreateSoundBuffer", result);
            buffer = nullptr;  // this slot never plays
        }
        ch.buffer = buffer;
    }
    result = g.output->CreateBuffer(2, rate, g.buffer_bytes, &g.silent);
    if (result < 0 || !g.silent) return fail("CreateSoundBuffer", result);
    void* data = nullptr;
    uint32_t bytes = 0;
    result = g.silent->Lock(&data, &bytes);
    if (result < 0 || !data) return fail("Lock", result);
    std::memset(data, 0, bytes);
    g.silent->Unlock(data, bytes);
    g.silent->Play(true);

    g.initialized = true;
    g.active = true;
    // The new thread waits for the lock in its first step until this function returns. An output
    // that wants no feeder needs its VELM_Update calls from elsewhere.
    if (g.output->WantsFeeder()) g.feeder = std::thread(FeederLoop);
    return true;
}

// The order matters: clearing initialized makes a running update skip its channels, the feeder is
// then joined without the lock, and only after that do the buffers go.
void VELM_Shutdown() {
    g.initialized = false;
    g.active = false;
    StopFeeder();
    Guard lock;
    ReleaseOutput();
    g.voices_playing = 0;
}

void VELM_SetWindow(void* window) {
    Guard lock;
    if (!g.output) return;
    int32_t result = g.output->SetWindow(window);
    if (result < 0) ReportError("SetCooperativeLevel", result);
}

void VELM_SetMasterVolume(float volume) {
    Guard lock;
    if (!g.initialized) return;
    if (!(volume > 0.0f)) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    g.master_volume = volume;
    for (int i = 0; i < g.channel_count; ++i) {
        if (g.channels[i].id && g.channels[i].buffer) ApplyVolume(&g.channels[i]);
    }
}

float VELM_GetMasterVolume() {
    Guard lock;
    return g.master_volume;
}

// Returns the new channel's id, or 0 when the mixer is off, the sample is null or no slot of its
// format is free. The lock is held throughout, so the feeder never meets a half-prepared channel.
int32_t VELM_Play(VELM_Sample* sample, float volume, float pan, float pitch, int flags) {
    Guard lock;
    if (!g.initialized || !sample) return 0;
    VELM_Channel* ch = AllocateChannel(sample->channels);
    if (!ch) {
        VELM_Trace("VELM out of free sound channels, not playing '%s'..", sample->name ? sample->name : "");
        return 0;
    }
    ch->stream_position = 0;
    ch->decoder_open = 0;
    std::memset(&ch->decoder, 0, sizeof ch->decoder);
    ch->pitch = pitch;
    ch->sample = sample;
    ch->pan = pan < -1.0f ? -1.0f : pan > 1.0f ? 1.0f : pan;
    ch->volume = volume;
    ch->loop = flags & 1;
    ch->bytes_left = ch->loop ? -1 : ChannelLength(sample);
    if (sample->kind == VELM_KIND_OGG_STREAM) VELM_OpenStream(ch);
    ch->next_half = 0;
    ch->last_play_cursor = 0;
    ch->started = 0;
    ch->bytes_played = 0;
    // AllocateChannel has reset the entry index to 0; VELM_Transition hands over its start entry
    // through this global around its call.
    if (sample->kind == VELM_KIND_PLAY_LIST) ch->entry_index = g.pending_start_entry;
    // Has to run while started is 0: Refill then writes the first half without reading the cursors
    // of a buffer that is not playing yet.
    Refill(ch);
    ApplyVolume(ch);
    ch->buffer->SetCurrentPosition(0);
    float hertz = static_cast<float>(sample->rate) * pitch;
    // The range test keeps the cast to unsigned defined. Anything outside it becomes 0, which
    // DirectSound takes as the buffer's original rate; a play list, whose rate is 0, ends up here.
    ch->buffer->SetFrequency(hertz > 0.0f && hertz < 4.0e9f ? static_cast<uint32_t>(hertz) : 0u);
    ch->buffer->SetPan(VELM_BufferPan(ch->pan));
    // The buffer runs round as a ring even for a sample that plays once; the countdown in Refill
    // ends it, not the end of the buffer.
    ch->buffer->Play(true);
    ++g.voices_playing;
    ch->started = 1;
    ++sample->play_count;
    if (g.silent) g.silent->Stop();
    return ch->id;
}

void VELM_SetPitch(int32_t id, float pitch) {
    Guard lock;
    if (!g.initialized) return;
    // Each channel is handled by a call with its own id. NextId never gives out -1, so this goes
    // one level deep and no further.
    if (id == -1) {
        for (int i = 0; i < g.channel_count; ++i)
            if (g.channels[i].id) VELM_SetPitch(g.channels[i].id, pitch);
        return;
    }
    VELM_Channel* ch = FindChannel(id);
    if (!ch || !ch->sample) return;
    ch->pitch = pitch;
    if (ch->buffer) ch->buffer->SetFrequency(VELM_BufferFrequency(ch->sample->rate, pitch));
}

void VELM_SetVolume(int32_t id, float volume) {
    Guard lock;
    if (!g.initialized) return;
    if (id == -1) {
        for (int i = 0; i < g.channel_count; ++i)
            if (g.channels[i].id) VELM_SetVolume(g.channels[i].id, volume);
        return;
    }
    VELM_Channel* ch = FindChannel(id);
    if (!ch) return;
    ch->volume = volume;
    ApplyVolume(ch);
}

void VELM_SetPan(int32_t id, float pan) {
    Guard lock;
    if (!g.initialized) return;
    if (id == -1) {
        for (int i = 0; i < g.channel_count; ++i)
            if (g.channels[i].id) VELM_SetPan(g.channels[i].id, pan);
        return;
    }
    VELM_Channel* ch = FindChannel(id);
    if (!ch) return;
    ch->pan = pan < -1.0f ? -1.0f : pan > 1.0f ? 1.0f : pan;
    if (ch->buffer) ch->buffer->SetPan(VELM_BufferPan(ch->pan));
}

void VELM_SetLooping(int32_t id, bool loop) {
    Guard lock;
    if (!g.initialized) return;
    VELM_Channel* ch = FindChannel(id);
    if (!ch || (ch->loop != 0) == loop) return;
    ch->loop = loop ? 1 : 0;
    if (loop) {
        ch->bytes_left = -1;
        return;
    }
    // Turning looping off lets the current round play to its end: with a length of 100000 and
    // 250000 bytes played, 50000 are into the round and 50000 remain.
    int64_t length = ChannelLength(ch->sample);
    ch->bytes_left = static_cast<int32_t>(length > 0 ? length - ch->bytes_played % length : length - ch->bytes_played);
}

// A paused channel keeps its id, slot and cursor, so Refill sees no advance and its countdown
// stands still. A fade goes on during the pause, because VELM_Update does not look at the paused
// flag.
void VELM_SetPaused(int32_t id, bool paused) {
    Guard lock;
    if (!g.initialized) return;
    if (id == -1) {
        for (int i = 0; i < g.channel_count; ++i)
            if (g.channels[i].id) VELM_SetPaused(g.channels[i].id, paused);
        return;
    }
    VELM_Channel* ch = FindChannel(id);
    if (!ch || (ch->paused != 0) == paused) return;
    ch->paused = paused ? 1 : 0;
    if (!ch->buffer) return;
    if (paused) ch->buffer->Stop();
    else ch->buffer->Play(true);
}

float VELM_GetPitch(int32_t id) {
    Guard lock;
    if (!g.initialized) return 1.0f;
    VELM_Channel* ch = FindChannel(id);
    return ch ? ch->pitch : 0.0f;
}

float VELM_GetVolume(int32_t id) {
    Guard lock;
    VELM_Channel* ch = FindChannel(id);
    return ch ? ch->volume : 0.0f;
}

float VELM_GetPan(int32_t id) {
    Guard lock;
    VELM_Channel* ch = FindChannel(id);
    return ch ? ch->pan : 0.0f;
}

// Answers 0 while the mixer is off and -1 for an unknown id, so callers must not treat the result
// as a plain truth value. VELM_GetPaused does the same.
int VELM_GetLooping(int32_t id) {
    Guard lock;
    if (!g.initialized) return 0;
    VELM_Channel* ch = FindChannel(id);
    return ch ? ch->loop : -1;
}

int VELM_GetPaused(int32_t id) {
    Guard lock;
    if (!g.initialized) return 0;
    VELM_Channel* ch = FindChannel(id);
    return ch ? ch->paused : -1;
}

VELM_Sample* VELM_GetSample(int32_t id) {
    Guard lock;
    VELM_Channel* ch = FindChannel(id);
    return ch ? ch->sample : nullptr;
}

// 0 means unknown or finished, 1 playing and 2 paused.
int VELM_GetState(int32_t id) {
    Guard lock;
    VELM_Channel* ch = FindChannel(id);
    if (!ch) return 0;
    return ch->paused ? 2 : 1;
}

void VELM_Stop(int32_t id) {
    Guard lock;
    if (!g.initialized) return;
    if (id == -1) {
        for (int i = 0; i < g.channel_count; ++i)
            if (g.channels[i].id && g.channels[i].buffer) FinishChannel(&g.channels[i]);
        return;
    }
    if (VELM_Channel* ch = FindChannel(id)) FinishChannel(ch);
}

void VELM_StopChannelsOfSample(const VELM_Sample* sample) {
    Guard lock;
    for (VELM_Channel& ch : g.channels) {
        if (ch.id && ch.sample == sample) FinishChannel(&ch);
    }
}

// Sets the target and the speed; VELM_Update does the moving. From 1.0 to 0 in 5 seconds the speed
// is -0.2, about -0.005 for a 25 ms step. A time under a millisecond acts at once, and a target
// within 0.01 of the present volume starts no fade unless it is close to 0.
void VELM_Fade(int32_t id, float target, float seconds) {
    Guard lock;
    if (id <= 0) return;
    VELM_Channel* ch = FindChannel(id);
    if (!ch || !ch->sample) return;
    float v = ch->volume;
    if (v < 0.001f && target == 0.0f) {
        VELM_Stop(id);
    } else if (seconds < 0.001f) {
        if (target < 0.001f) VELM_Stop(id);
        else VELM_SetVolume(id, target);
    } else if (target > 0.001f && std::fabs(target - v) < 0.01f) {
        return;
    } else if (target == v) {
        return;
    } else {
        ch->fade_target = target;
        ch->fade_speed = (target - v) / seconds;
    }
}

void VELM_Update() {
    // One step at a time: a second caller waits for the running one.
    while (g.update_running.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    uint32_t now = BXI_GetSystemMilliseconds();
    float dt;
    {
        Guard lock;
        if (g.first_update) {
            g.first_update = false;
            g.last_update = now;
        }
        // The unsigned difference survives the wrap of the millisecond clock: 10 after 4294967290
        // is 16 ms, or 0.016 s. The first update measures 0 and so does no channel work.
        dt = static_cast<float>(static_cast<int32_t>(now - g.last_update)) * 0.001f;
        g.last_update = now;
    }
    if (dt > 0.0f && g.initialized) {
        for (int i = 0; i < VELM_MAX_CHANNELS; ++i) {
            // Taken anew for each channel, so a play or stop from another thread waits for one
            // refill at most and not for the whole pass.
            Guard lock;
            if (i >= g.channel_count) break;
            VELM_Channel* ch = &g.channels[i];
            if (!ch->buffer || !ch->id || !ch->started) continue;
            if (ch->fade_speed == 0.0f) {
                Refill(ch);
                continue;
            }
            ch->volume += ch->fade_speed * dt;
            if (ch->fade_speed > 0.0f && ch->volume >= ch->fade_target) {
                ch->fade_speed = 0.0f;
                VELM_SetVolume(ch->id, ch->fade_target < 1.0f ? ch->fade_target : ch->volume);
            } else if (ch->fade_speed < 0.0f && ch->volume <= ch->fade_target) {
                ch->fade_speed = 0.0f;
                // Fading to 0 ends the channel and frees its slot; its id is unknown from then on.
                if (ch->fade_target <= 0.0f) {
                    VELM_Trace("#%d '%s' hit lower target, stopping", ch->id,
                               ch->sample && ch->sample->name ? ch->sample->name : "");
                    VELM_Stop(ch->id);
                } else {
                    VELM_SetVolume(ch->id, ch->fade_target);
                }
            } else {
                ch->buffer->SetVolume(VELM_FadeBufferVolume(ch->volume, g.master_volume));
                Refill(ch);
            }
        }
    }
    g.update_running = false;
}

// Going inactive stops the buffers but keeps ids and positions. On return, playing channels are
// restored first, since DirectSound may have lost their memory meanwhile; paused ones stay
// stopped.
void VELM_SetActive(bool active) {
    Guard lock;
    if (!g.initialized || g.active == active) return;
    g.active = active;
    for (int i = 0; i < g.channel_count; ++i) {
        VELM_Channel& ch = g.channels[i];
        if (!ch.buffer) continue;
        if (!active) {
            ch.buffer->Stop();
        } else if (ch.id && !ch.paused) {
            ch.buffer->Restore();
            ch.buffer->Play(true);
            Refill(&ch);
        }
    }
}

// Moves a channel from one play list to another under the caller's id. Flag 4 cuts over, 32
// crossfades for 5 seconds, 128 and 8 together do so from the old stream position, and 8 alone
// takes 1 second; the tests run in that order. With none of them the channel keeps its buffer and
// only its list and entry index change.
void VELM_Transition(int32_t id, VELM_Sample* list, int start_entry, int flags) {
    Guard lock;
    if (!g.initialized) return;
    VELM_Channel* ch = FindChannel(id);
    if (!ch) return;
    if (id != g.last_transition_id) {
        g.last_transition_id = id;
        VELM_Trace("new SAMPLE %X start seg %d trans %d !\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(list)),
                   start_entry, flags);
        VELM_Trace("dynSAMPLE %s\n", list && list->name ? list->name : "");
    }
    if (!ch->sample) ch->sample = list;
    if (!list || ch->sample->kind != VELM_KIND_PLAY_LIST || list->entry_count < 1) return;

    auto swap_ids = [](VELM_Channel* a, VELM_Channel* b) {
        int32_t t = a->id;
        a->id = b->id;
        b->id = t;
    };
    if (flags & 4) {
        g.pending_start_entry = start_entry;
        int32_t fresh = VELM_Play(list, ch->volume, ch->pan, 1.0f, 0);
        g.pending_start_entry = 0;
        VELM_Channel* next = FindChannel(fresh);
        if (!next) return;  // no free channel: the old one plays on
        // The old channel is stopped before its id is passed on; otherwise two slots would share
        // the id and the stop could hit the wrong one.
        VELM_Stop(id);
        next->id = id;
        return;
    }
    float seconds = 0.0f;
    bool synchronised = false;
    if (flags & 32) {
        seconds = 5.0f;
    } else if ((flags & 136) == 136) {
        seconds = 5.0f;
        synchronised = true;
    } else if (flags & 8) {
        seconds = 1.0f;
    }
    if (seconds > 0.0f) {
        VELM_Channel* next = nullptr;
        if (synchronised) {
            // Prepared by hand because VELM_Play would reset the stream position to 0. The
            // position has to be in place before Refill reads the first half.
            next = AllocateChannel(list->channels);
            if (!next) return;
            next->stream_position = ch->stream_position;
            next->decoder_open = 0;
            std::memset(&next->decoder, 0, sizeof next->decoder);
            next->sample = list;
            next->pan = ch->pan;
            next->pitch = 1.0f;
            next->volume = 0.001f;
            next->loop = 0;
            next->bytes_left = -1;
            next->next_half = 0;
            next->last_play_cursor = 0;
            next->bytes_played = ch->bytes_played;
            Refill(next);
            ApplyVolume(next);
            next->buffer->SetCurrentPosition(0);
            next->buffer->SetFrequency(0);
            next->buffer->SetPan(VELM_BufferPan(next->pan));
            next->buffer->Play(true);
            ++g.voices_playing;
            next->started = 1;
            ++list->play_count;
            if (g.silent) g.silent->Stop();
        } else {
            next = FindChannel(VELM_Play(list, 0.001f, ch->pan, 1.0f, 0));
            if (!next) return;
        }
        // If the caller holds id 7 and the new channel got 12, the new one becomes 7 and the old
        // one 12. The fades below must therefore come after the swap; the one to 0 lets
        // VELM_Update finish the old channel.
        swap_ids(ch, next);
        // The caller's id now names the new channel.
        VELM_Fade(next->id, 1.0f, seconds);
        VELM_Fade(ch->id, 0.0f, seconds);
        return;
    }
    ch->sample = list;
    ch->entry_index = 0;
}

void VELM_FillInterface(VELM_Interface* t) {
    t->version = 1;
    t->Init = VELM_Init;
    t->Shutdown = VELM_Shutdown;
    t->SetWindow = VELM_SetWindow;
    // An empty function rather than null, so that calling the slot does no harm.
    t->Reserved = [] {};
    t->SetMasterVolume = VELM_SetMasterVolume;
    t->GetMasterVolume = VELM_GetMasterVolume;
    t->LoadSample = VELM_LoadSample;
    t->FreeSample = VELM_FreeSample;
    t->Play = VELM_Play;
    t->SetPitch = VELM_SetPitch;
    t->SetVolume = VELM_SetVolume;
    t->SetPan = VELM_SetPan;
    t->SetLooping = VELM_SetLooping;
    t->SetPaused = VELM_SetPaused;
    t->GetPitch = VELM_GetPitch;
    t->GetVolume = VELM_GetVolume;
    t->GetPan = VELM_GetPan;
    t->GetLooping = VELM_GetLooping;
    t->GetPaused = VELM_GetPaused;
    t->GetSample = VELM_GetSample;
    t->GetState = VELM_GetState;
    t->Transition = VELM_Transition;
    t->Stop = VELM_Stop;
    t->Fade = VELM_Fade;
    t->Update = VELM_Update;
    t->SetActive = VELM_SetActive;
}
