/*
 * Carries the engine's sound calls over to the Velvet Mixer through the function table velm_.
 * LoadSound hangs a mixer sample on the sound record, the play calls start that sample and answer
 * a channel id, and the channel calls take that id; FreeSound gives the sample back. Music is an
 * ordinary looping channel whose id is kept in music_channel_, with 0 for none. The window is
 * asked for through a source function, which should be installed before Initialize.
 */
#include "windows_backends/sound/sound_imp_velm.h"

#include <cstring>

#include "audio/sound_record.h"
#include "base/report.h"
#include "core/engine_state.h"
#include "filesystem/file_api.h"
#include "windows_backends/sound/velm_sample.h"

namespace {

// Asked anew each time the window is needed, so a recreated window is picked up; without a source
// the mixer gets a null window.
void* (*g_window_source)() = nullptr;

void* MainWindow() { return g_window_source ? g_window_source() : nullptr; }

// True when the first occurrence of the extension in the path is at its end.
bool EndsWith(const char* path, const char* extension) {
    // The comparison minds letter case: "theme.mp3" ends with ".mp3", "theme.MP3" does not.
    const char* found = std::strstr(path, extension);
    return found && found[std::strlen(extension)] == '\0';
}

}  // namespace

void BXI_SetSoundWindowSource(void* (*window)()) { g_window_source = window; }
BXSoundWindowSource BXI_GetSoundWindowSource() { return g_window_source; }

SoundImplementation* BXI_CreateSoundImpVELM() { return new SoundImpVELM(); }

// Filled here as well as in Initialize, so that the table has its functions from construction on.
SoundImpVELM::SoundImpVELM() { VELM_FillInterface(&velm_); }

const char* SoundImpVELM::GetName() { return "Vexlor Velvet Mixer"; }

// Forgets the music channel of an earlier run, whose id would mean nothing to a newly started
// mixer. The answer is the mixer's own result.
bool SoundImpVELM::Initialize(BraxoState* state, BX_VideoParameters*) {
    music_channel_ = 0;
    VELM_FillInterface(&velm_);
    api_ = state ? state->api : nullptr;
    return velm_.Init(44100, 64, MainWindow(), 0);
}

// Only the window is handed over; loaded samples and the music channel are left as they are.
bool SoundImpVELM::OnWindowChanged(BraxoState*, BX_VideoParameters*) {
    BXI_Print(BX_LOG_SYSTEM, "SoundImplementation VELM acknowledging window change.");
    velm_.SetWindow(MainWindow());
    return true;
}

void SoundImpVELM::Shutdown() {
    BXI_Print(BX_LOG_SYSTEM, "SoundImplementation VELM Shutdown.");
    velm_.Shutdown();
}

bool SoundImpVELM::LoadSound(SoundRecord* sound, const char* path) {
    if (!sound || !path) return false;
    // Answers success without loading anything: the record's sample, length and duration stay as
    // they were. An mp3 that does not exist goes on to the normal loading below.
    if (EndsWith(path, ".mp3") && BX_FileSystem_FileExists(path)) {
        BXI_Print(BX_LOG_WARNING, "SoundImplementation VELM pretending it can load mp3.");
        return true;
    }
    VELM_Sample* sample = EndsWith(path, ".mpl") ? VELM_LoadPlayList(path) : velm_.LoadSample(path, 0);
    // Stored before the check, so a failed load leaves the record with a null sample and not a
    // stale one.
    sound->mixer_sample = sample;
    if (!sample) return false;
    // Sample kinds other than these two get length 0 and therefore duration 0.
    sound->data_length = sample->kind == VELM_KIND_PCM          ? sample->data_size
                         : sample->kind == VELM_KIND_OGG_STREAM ? sample->decoded_size
                                                                : 0;
    // In 64 bits: the rate comes from the file's bytes-per-second field and may be anything.
    const int64_t bytes_per_second =
        static_cast<int64_t>(sample->bits / 8) * sample->rate * static_cast<int64_t>(sample->channels);
    // 16-bit stereo at 44100 Hz is 2 * 44100 * 2 = 176400 bytes per second, so 352800 bytes last 2
    // seconds. The last test matters for fewer than 8 bits, where bits / 8 is 0 and the division
    // would be by zero.
    sound->duration = sample->channels && sample->bits && sample->rate && bytes_per_second
                          ? static_cast<float>(static_cast<double>(sound->data_length) / static_cast<double>(bytes_per_second))
                          : 0.0f;
    if (sample->channels == 0) {
        // A sample without data is not kept: the record stays unloaded and owns nothing.
        velm_.FreeSample(sample);
        sound->mixer_sample = nullptr;
        return false;
    }
    return true;
}

// Clearing the pointer makes a second call for the same record do nothing.
void SoundImpVELM::FreeSound(SoundRecord* sound) {
    if (!sound || !sound->mixer_sample) return;
    velm_.FreeSample(static_cast<VELM_Sample*>(sound->mixer_sample));
    sound->mixer_sample = nullptr;
}

void SoundImpVELM::SetMasterVolume(float volume) { velm_.SetMasterVolume(volume); }

int32_t SoundImpVELM::Play(SoundRecord* sound, float volume, float pan, float pitch) {
    return PlayWithLooping(sound, volume, pan, pitch, false);
}

// A null record answers 0, the value the music methods take as no channel.
int32_t SoundImpVELM::PlayWithLooping(SoundRecord* sound, float volume, float pan, float pitch, bool loop) {
    if (!sound) return 0;
    return velm_.Play(static_cast<VELM_Sample*>(sound->mixer_sample), volume, pan, pitch, loop ? 1 : 0);
}

void SoundImpVELM::Stop(int32_t channel) { velm_.Stop(channel); }
void SoundImpVELM::SetPan(int32_t channel, float pan) { velm_.SetPan(channel, pan); }
void SoundImpVELM::SetVolume(int32_t channel, float volume) { velm_.SetVolume(channel, volume); }
void SoundImpVELM::SetPaused(int32_t channel, bool paused) { velm_.SetPaused(channel, paused); }
void SoundImpVELM::SetLooping(int32_t channel, bool loop) { velm_.SetLooping(channel, loop); }
void SoundImpVELM::SetPitch(int32_t channel, float pitch) { velm_.SetPitch(channel, pitch); }
bool SoundImpVELM::IsPlaying(int32_t channel) { return velm_.GetState(channel) != 0; }

// Starts the sound once and then makes its channel loop. Call StopMusic first if music is playing:
// only one id is kept, and the new one replaces it.
void SoundImpVELM::PlayMusic(SoundRecord* sound, float volume) {
    int32_t id = Play(sound, volume, 0.0f, 1.0f);
    music_channel_ = id;
    SetLooping(id, true);
}

void SoundImpVELM::StopMusic() {
    Stop(music_channel_);
    // With the id back at 0, SetMusicPaused does nothing until music starts again.
    music_channel_ = 0;
}

void SoundImpVELM::SetMusicPaused(bool paused) {
    if (music_channel_) SetPaused(music_channel_, paused);
}

void SoundImpVELM::SetMusicVolume(float volume) { SetVolume(music_channel_, volume); }
