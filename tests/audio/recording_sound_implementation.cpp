/*
 * Models a mixer in memory so that tests can read back what the engine asked of it. LoadSound
 * turns a declared file into a sample, Start turns a live sample into a channel, and the setters
 * edit that channel's entry. Play, PlayWithLooping and, through Play, PlayMusic all end in Start,
 * so music is an ordinary channel whose id is also remembered. Time enters only when a channel
 * starts and when IsPlaying is asked. Methods here that change state hold one recursive mutex,
 * which lets them call each other and Log.
 */
#include "audio/recording_sound_implementation.h"

#include <cstdio>
#include <thread>

#include "audio/sound_record.h"
#include "core/api/root_services.h"

namespace {
// Numbers and flags widen to double for %g, so pausing channel 100 logs "SetPaused(100,1)" and a
// volume of 0.5f logs as 0.5. Expected strings in tests have to use that form. Arguments the
// format does not name are ignored.
std::string Format(const char* format, double a = 0, double b = 0, double c = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}
}  // namespace

void RecordingSoundImplementation::AddFile(const std::string& path, float duration_seconds) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    files_[path] = duration_seconds;
}

// Matches the start of each entry: "Play(" counts sound starts alone, while "Play" also takes in
// "PlayMusic(". It reads the log without the lock, so call it once other threads have stopped
// logging.
int RecordingSoundImplementation::CountCalls(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

bool RecordingSoundImplementation::Initialize(BraxoState*, BX_VideoParameters*) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log("Initialize");
    // 0 means no music channel; ids are handed out from 100 upwards, so it cannot clash with a
    // real one.
    music_channel = 0;
    return initialize_result_;
}

void RecordingSoundImplementation::Shutdown() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log("Shutdown");
    ++shutdowns;
}

// A null path is looked up as an empty one. An undeclared path returns false and leaves the record
// as it was.
bool RecordingSoundImplementation::LoadSound(SoundRecord* sound, const char* path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(std::string("LoadSound(") + (path ? path : "") + ")");
    auto it = files_.find(path ? path : "");
    if (it == files_.end()) return false;
    // A deque keeps its elements in place when it grows at the end, so the address stored in the
    // record stays good; a vector could move them.
    samples_.push_back(Sample{true});
    sound->mixer_sample = &samples_.back();
    ++live_samples;
    sound->duration = it->second;
    sound->data_length = static_cast<int32_t>(it->second * 176400.0f);
    return true;
}

void RecordingSoundImplementation::FreeSound(SoundRecord* sound) {
    // Two threads freeing one record can both read the same pointer here. The second then finds
    // the sample no longer live and is counted in double_frees, without lowering live_samples
    // twice.
    void* sample = sound->mixer_sample;
    std::this_thread::yield();  // as in Start
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(std::string("FreeSound(") + (sound->name ? sound->name : "") + ")");
    if (!sample) return;
    for (auto it = channels.begin(); it != channels.end();) {
        if (it->second.sample == sample) it = channels.erase(it);
        else ++it;
    }
    Sample* s = static_cast<Sample*>(sample);
    if (s->live) {
        s->live = false;
        --live_samples;
    } else {
        ++double_frees;
    }
    // A later play of this record sees null and returns 0; only a play that took the pointer
    // earlier counts as stale.
    sound->mixer_sample = nullptr;
}

void RecordingSoundImplementation::SetMasterVolume(float volume) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(Format("SetMasterVolume(%g)", volume));
    master_volume = volume;
}

int32_t RecordingSoundImplementation::Play(SoundRecord* sound, float volume, float pan, float pitch) {
    return Start(sound, volume, pan, pitch, false);
}

int32_t RecordingSoundImplementation::PlayWithLooping(SoundRecord* sound, float volume, float pan, float pitch,
                                                      bool loop) {
    return Start(sound, volume, pan, pitch, loop);
}

int32_t RecordingSoundImplementation::Start(SoundRecord* sound, float volume, float pan, float pitch, bool loop) {
    void* sample = sound ? sound->mixer_sample : nullptr;
    // A mixer can be preempted between taking the pointer and entering its lock; give other
    // threads that moment.
    std::this_thread::yield();
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Logged before the sample is checked, so refused plays appear in the log too. A looping start
    // reads like "Play(a,0.5,0.25,2,loop)".
    Log(std::string("Play(") + (sound && sound->name ? sound->name : "") + Format(",%g,%g,%g", volume, pan, pitch) +
        (loop ? ",loop)" : ")"));
    if (!sample) return 0;
    if (!static_cast<Sample*>(sample)->live) {
        ++stale_plays;
        return 0;
    }
    // Ids only go up, so the id of an ended channel finds nothing instead of someone else's sound.
    int32_t id = next_id_++;
    channels[id] = Channel{id, sample, volume, pan, pitch, loop, false, BX_GetMilliseconds(), sound->duration};
    return id;
}

void RecordingSoundImplementation::Stop(int32_t channel) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(Format("Stop(%g)", channel));
    // Erasing an id that is not there, 0 included, does nothing, which StopMusic relies on when no
    // music plays.
    channels.erase(channel);
}

// As in the other channel setters, the call is logged even when the channel is unknown; only the
// change is skipped.
void RecordingSoundImplementation::SetPan(int32_t channel, float pan) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(Format("SetPan(%g,%g)", channel, pan));
    auto it = channels.find(channel);
    if (it != channels.end()) it->second.pan = pan;
}

void RecordingSoundImplementation::SetVolume(int32_t channel, float volume) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(Format("SetVolume(%g,%g)", channel, volume));
    auto it = channels.find(channel);
    if (it != channels.end()) it->second.volume = volume;
}

void RecordingSoundImplementation::SetPaused(int32_t channel, bool paused) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(Format("SetPaused(%g,%g)", channel, paused));
    auto it = channels.find(channel);
    if (it != channels.end()) it->second.paused = paused;
}

void RecordingSoundImplementation::SetLooping(int32_t channel, bool loop) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(Format("SetLooping(%g,%g)", channel, loop));
    auto it = channels.find(channel);
    if (it != channels.end()) it->second.loop = loop;
}

void RecordingSoundImplementation::SetPitch(int32_t channel, float pitch) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(Format("SetPitch(%g,%g)", channel, pitch));
    auto it = channels.find(channel);
    if (it != channels.end()) it->second.pitch = pitch;
}

// Left out of the log, so polling does not swell it. An ended channel stays in the map until it is
// asked about here.
bool RecordingSoundImplementation::IsPlaying(int32_t channel) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = channels.find(channel);
    if (it == channels.end()) return false;
    const Channel& c = it->second;
    if (c.loop || c.paused) return true;
    // Unsigned subtraction stays right when the millisecond counter wraps. A 1.0 s sound plays at
    // 999 ms and has ended at 1000 ms.
    uint32_t elapsed = BX_GetMilliseconds() - c.start;
    if (static_cast<double>(elapsed) < static_cast<double>(c.duration) * 1000.0) return true;
    channels.erase(it);
    return false;
}

// One music start logs "Play(", "SetLooping(" and then "PlayMusic(", so it also counts as a sound
// start. If Play refuses, the id is 0 and SetLooping changes nothing.
void RecordingSoundImplementation::PlayMusic(SoundRecord* sound, float volume) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    music_channel = Play(sound, volume, 0.0f, 1.0f);
    SetLooping(music_channel, true);
    music_volume = volume;
    Log(std::string("PlayMusic(") + (sound && sound->name ? sound->name : "") + Format(",%g)", volume));
}

void RecordingSoundImplementation::StopMusic() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log("StopMusic");
    Stop(music_channel);
    music_channel = 0;
}

// Sets the flag alone; the music's entry in channels keeps its own paused value. SetMusicVolume
// likewise leaves that entry's volume alone.
void RecordingSoundImplementation::SetMusicPaused(bool paused) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(Format("SetMusicPaused(%g)", paused));
    music_paused = paused;
}

void RecordingSoundImplementation::SetMusicVolume(float volume) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Log(Format("SetMusicVolume(%g)", volume));
    music_volume = volume;
}
