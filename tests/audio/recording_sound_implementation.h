// A sound implementation for tests: "loads" the files a test declares (with a duration
// each), hands out channel ids, plays channels on the test's clock and logs every call.
// Like the real mixer, freeing a sample stops the channels that play it, and the object
// guards itself with a lock of its own, which Play and FreeSound enter only after reading the
// record's sample (as the mixer is handed the pointer). Samples stay addressable after they are
// freed, so a play handed a freed sample and a second free of one are counted, not undefined.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "audio/sound_implementation.h"

class RecordingSoundImplementation : public SoundImplementation {
public:
    struct Channel {
        int32_t id;
        void* sample;
        float volume, pan, pitch;
        bool loop, paused;
        uint32_t start;     // milliseconds on the test clock
        float duration;     // seconds
    };

    // A file that LoadSound accepts, by resolved path.
    void AddFile(const std::string& path, float duration_seconds);
    void RemoveFile(const std::string& path) { files_.erase(path); }
    void SetInitializeResult(bool result) { initialize_result_ = result; }

    std::vector<std::string> calls;  // "Name(args)" per call, in order
    std::map<int32_t, Channel> channels;
    int32_t music_channel = 0;
    int live_samples = 0;
    int stale_plays = 0;   // plays handed a sample that had been freed
    int double_frees = 0;  // frees of a sample that had been freed
    float master_volume = -1.0f;
    float music_volume = -1.0f;
    bool music_paused = false;
    int shutdowns = 0;

    int CountCalls(const std::string& prefix) const;

    const char* GetName() override { return "Recording"; }
    bool Initialize(BraxoState* state, BX_VideoParameters* video) override;
    void Shutdown() override;
    bool LoadSound(SoundRecord* sound, const char* path) override;
    void FreeSound(SoundRecord* sound) override;
    void SetMasterVolume(float volume) override;
    int32_t Play(SoundRecord* sound, float volume, float pan, float pitch) override;
    int32_t PlayWithLooping(SoundRecord* sound, float volume, float pan, float pitch, bool loop) override;
    void Stop(int32_t channel) override;
    void SetPan(int32_t channel, float pan) override;
    void SetVolume(int32_t channel, float volume) override;
    void SetPaused(int32_t channel, bool paused) override;
    void SetLooping(int32_t channel, bool loop) override;
    void SetPitch(int32_t channel, float pitch) override;
    bool IsPlaying(int32_t channel) override;
    void PlayMusic(SoundRecord* sound, float volume) override;
    void StopMusic() override;
    void SetMusicPaused(bool paused) override;
    void SetMusicVolume(float volume) override;
    void ReservedOperation(int32_t) override {}
    void BeginFrame() override { Log("BeginFrame"); }
    void EndFrame() override { Log("EndFrame"); }

private:
    int32_t Start(SoundRecord* sound, float volume, float pan, float pitch, bool loop);
    void Log(const std::string& text) {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        calls.push_back(text);
    }
    struct Sample {
        bool live;
    };
    std::recursive_mutex mutex_;
    std::deque<Sample> samples_;
    std::map<std::string, float> files_;
    bool initialize_result_ = true;
    int32_t next_id_ = 100;
};
