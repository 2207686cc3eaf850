#include "audio/recording_sound_implementation.h"

#include <cstdio>

#include "audio/sound_record.h"
#include "core/api/root_services.h"

namespace {
std::string Format(const char* format, double a = 0, double b = 0, double c = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}
}  // namespace

void RecordingSoundImplementation::AddFile(const std::string& path, float duration_seconds) {
    files_[path] = duration_seconds;
}

int RecordingSoundImplementation::CountCalls(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

bool RecordingSoundImplementation::Initialize(BraxoState*, BX_VideoParameters*) {
    Log("Initialize");
    music_channel = 0;
    return initialize_result_;
}

void RecordingSoundImplementation::Shutdown() {
    Log("Shutdown");
    ++shutdowns;
}

bool RecordingSoundImplementation::LoadSound(SoundRecord* sound, const char* path) {
    Log(std::string("LoadSound(") + (path ? path : "") + ")");
    auto it = files_.find(path ? path : "");
    if (it == files_.end()) return false;
    sound->mixer_sample = new int(0);
    ++live_samples;
    sound->duration = it->second;
    sound->data_length = static_cast<int32_t>(it->second * 176400.0f);
    return true;
}

void RecordingSoundImplementation::FreeSound(SoundRecord* sound) {
    Log(std::string("FreeSound(") + (sound->name ? sound->name : "") + ")");
    if (!sound->mixer_sample) return;
    for (auto it = channels.begin(); it != channels.end();) {
        if (it->second.sample == sound->mixer_sample) it = channels.erase(it);
        else ++it;
    }
    delete static_cast<int*>(sound->mixer_sample);
    sound->mixer_sample = nullptr;
    --live_samples;
}

void RecordingSoundImplementation::SetMasterVolume(float volume) {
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
    Log(std::string("Play(") + (sound && sound->name ? sound->name : "") + Format(",%g,%g,%g", volume, pan, pitch) +
        (loop ? ",loop)" : ")"));
    if (!sound || !sound->mixer_sample) return 0;
    int32_t id = next_id_++;
    channels[id] = Channel{id, sound->mixer_sample, volume, pan, pitch, loop, false, BX_GetMilliseconds(),
                           sound->duration};
    return id;
}

void RecordingSoundImplementation::Stop(int32_t channel) {
    Log(Format("Stop(%g)", channel));
    channels.erase(channel);
}

void RecordingSoundImplementation::SetPan(int32_t channel, float pan) {
    Log(Format("SetPan(%g,%g)", channel, pan));
    auto it = channels.find(channel);
    if (it != channels.end()) it->second.pan = pan;
}

void RecordingSoundImplementation::SetVolume(int32_t channel, float volume) {
    Log(Format("SetVolume(%g,%g)", channel, volume));
    auto it = channels.find(channel);
    if (it != channels.end()) it->second.volume = volume;
}

void RecordingSoundImplementation::SetPaused(int32_t channel, bool paused) {
    Log(Format("SetPaused(%g,%g)", channel, paused));
    auto it = channels.find(channel);
    if (it != channels.end()) it->second.paused = paused;
}

void RecordingSoundImplementation::SetLooping(int32_t channel, bool loop) {
    Log(Format("SetLooping(%g,%g)", channel, loop));
    auto it = channels.find(channel);
    if (it != channels.end()) it->second.loop = loop;
}

void RecordingSoundImplementation::SetPitch(int32_t channel, float pitch) {
    Log(Format("SetPitch(%g,%g)", channel, pitch));
    auto it = channels.find(channel);
    if (it != channels.end()) it->second.pitch = pitch;
}

bool RecordingSoundImplementation::IsPlaying(int32_t channel) {
    auto it = channels.find(channel);
    if (it == channels.end()) return false;
    const Channel& c = it->second;
    if (c.loop || c.paused) return true;
    uint32_t elapsed = BX_GetMilliseconds() - c.start;
    if (static_cast<double>(elapsed) < static_cast<double>(c.duration) * 1000.0) return true;
    channels.erase(it);
    return false;
}

void RecordingSoundImplementation::PlayMusic(SoundRecord* sound, float volume) {
    music_channel = Play(sound, volume, 0.0f, 1.0f);
    SetLooping(music_channel, true);
    music_volume = volume;
    Log(std::string("PlayMusic(") + (sound && sound->name ? sound->name : "") + Format(",%g)", volume));
}

void RecordingSoundImplementation::StopMusic() {
    Log("StopMusic");
    Stop(music_channel);
    music_channel = 0;
}

void RecordingSoundImplementation::SetMusicPaused(bool paused) {
    Log(Format("SetMusicPaused(%g)", paused));
    music_paused = paused;
}

void RecordingSoundImplementation::SetMusicVolume(float volume) {
    Log(Format("SetMusicVolume(%g)", volume));
    music_volume = volume;
}
