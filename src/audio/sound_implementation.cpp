/*
 * Supplies the default behaviour of the sound interface, a silent implementation that accepts
 * calls, and the global pointer to the implementation in use. The audio layer fetches that pointer
 * and calls through it; the pointer is not owned here, so replacing it neither shuts down nor
 * deletes the previous object.
 */
#include "audio/sound_implementation.h"

#include <atomic>

#include "base/report.h"

namespace {

constexpr int kRetiredAnswer = 555;

// Read by the audio layer on any thread, replaced by start-up, re-initialisation and
// shutdown on the main thread.
std::atomic<SoundImplementation*> g_current{nullptr};

// Common answer of the retired overloads that also warn; their arguments are ignored.
int Retired() {
    BXI_Popup(BX_LOG_WARNING, "Calling deprecated Sound Imp method!");
    return kRetiredAnswer;
}

}  // namespace

SoundImplementation::~SoundImplementation() = default;

bool SoundImplementation::OnWindowChanged(BraxoState*, BX_VideoParameters*) { return true; }

// Default for implementations without a combined call: the channel starts first and is switched to
// looping afterwards. One that must loop from the very first sample can override this.
int32_t SoundImplementation::PlayWithLooping(SoundRecord* sound, float volume, float pan, float pitch, bool loop) {
    int32_t channel = Play(sound, volume, pan, pitch);
    if (loop) SetLooping(channel, true);
    return channel;
}

int SoundImplementation::DeprecatedMethod(int32_t, int32_t, int32_t) { return Retired(); }
int SoundImplementation::DeprecatedMethod(int32_t) { return kRetiredAnswer; }
int SoundImplementation::DeprecatedMethod(int32_t, int32_t) { return Retired(); }
int SoundImplementation::DeprecatedMethod() { return Retired(); }
int SoundImplementation::DeprecatedMethod(float, int32_t) { return Retired(); }
int SoundImplementation::DeprecatedMethod(float) { return Retired(); }
int SoundImplementation::DeprecatedMethod(float, float, float) { return Retired(); }
int SoundImplementation::DeprecatedMethod(float, float) { return Retired(); }

// A static local, so the object is built once, on first use, even if several threads ask together.
SoundImplementationNull* SoundImplementationNull::GetInstance() {
    static SoundImplementationNull instance;
    return &instance;
}

const char* SoundImplementationNull::GetName() { return "SoundImp Null"; }
bool SoundImplementationNull::Initialize(BraxoState*, BX_VideoParameters*) { return true; }
bool SoundImplementationNull::OnWindowChanged(BraxoState*, BX_VideoParameters*) { return true; }
void SoundImplementationNull::Shutdown() {}
// Reports success but leaves the record untouched; BXI_StartSoundChannel refuses a record whose
// mixer_sample is null.
bool SoundImplementationNull::LoadSound(SoundRecord*, const char*) { return true; }
void SoundImplementationNull::FreeSound(SoundRecord*) {}
void SoundImplementationNull::SetMasterVolume(float) {}
// 0 is the "no channel" id, and the other calls here ignore whatever id they get.
int32_t SoundImplementationNull::Play(SoundRecord*, float, float, float) { return 0; }
void SoundImplementationNull::Stop(int32_t) {}
void SoundImplementationNull::SetPan(int32_t, float) {}
void SoundImplementationNull::SetVolume(int32_t, float) {}
void SoundImplementationNull::SetPaused(int32_t, bool) {}
void SoundImplementationNull::SetLooping(int32_t, bool) {}
void SoundImplementationNull::SetPitch(int32_t, float) {}
// Since nothing ever plays, a started channel is freed by the first collection that reaches its
// query, near the end of the sound's duration.
bool SoundImplementationNull::IsPlaying(int32_t) { return false; }
void SoundImplementationNull::PlayMusic(SoundRecord*, float) {}
void SoundImplementationNull::StopMusic() {}
void SoundImplementationNull::SetMusicPaused(bool) {}
void SoundImplementationNull::SetMusicVolume(float) {}
void SoundImplementationNull::ReservedOperation(int32_t) {}
void SoundImplementationNull::BeginFrame() {}
void SoundImplementationNull::EndFrame() {}
bool SoundImplementationNull::ReservedQuery() { return true; }
void SoundImplementationNull::ReservedSetting(int32_t) {}

// The acquire load pairs with the release store below: a thread that sees the new pointer also
// sees the object's construction finished before it was installed.
SoundImplementation* BXI_GetSoundImplementation() { return g_current.load(std::memory_order_acquire); }

// Null is accepted and means none installed; the channel code then falls back to the null
// implementation.
void BXI_SetSoundImplementation(SoundImplementation* implementation) {
    g_current.store(implementation, std::memory_order_release);
}
