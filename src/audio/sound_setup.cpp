/*
 * Decides whether the engine's sound calls go to one back end object, kept here between set-ups,
 * or to the null implementation. Start-up and restart share the same steps, but restart first
 * shuts down what is current and afterwards refills the sound table. Release deletes the object,
 * so a later set-up needs the factory again.
 */
#include "audio/sound_setup.h"

#include "audio/sound_channels.h"
#include "audio/sound_records.h"
#include "base/report.h"
#include "core/engine_state.h"

namespace {

SoundImplementation* g_back_end = nullptr;

// Shared by start-up and the re-enabling of sound; `success_line` differs between the two.
bool StartBackEnd(BraxoState* state, BX_VideoParameters* startup_video, BXSoundBackEndFactory create_back_end,
                  const char* success_line) {
    BXI_Print(BX_LOG_SYSTEM, "Loading Sound Implementation...");
    // An object whose Initialize failed stays here, so the next set-up tries it again without
    // calling the factory.
    if (!g_back_end && create_back_end) g_back_end = create_back_end();
    if (g_back_end) {
        BXI_SetSoundImplementation(g_back_end);
        BXI_ClearSoundChannels();
        if (g_back_end->Initialize(state, startup_video)) {
            BXI_Print(BX_LOG_SYSTEM, "%s", success_line);
            g_back_end->SetMasterVolume(BXI_GetMasterVolume());
            return true;
        }
    }
    BXI_Print(BX_LOG_WARNING, "No Sound Implementation available.");
    BXI_SetSoundImplementation(SoundImplementationNull::GetInstance());
    BXI_ClearSoundChannels();
    return false;
}

}  // namespace

bool BXI_InitializeSoundImplementation(BraxoState* state, BX_VideoParameters* startup_video,
                                       BXSoundBackEndFactory create_back_end) {
    if (state && state->program && state->program->video.no_sound) {
        BXI_Print(BX_LOG_SYSTEM, "Sounds disabled. Null Sound Implementation in use.");
        BXI_SetSoundImplementation(SoundImplementationNull::GetInstance());
        return false;
    }
    return StartBackEnd(state, startup_video, create_back_end, "Sound Implementation initialized.");
}

bool BXI_RestartSoundImplementation(BraxoState* state, BX_VideoParameters* startup_video,
                                    BXSoundBackEndFactory create_back_end) {
    if (SoundImplementation* current = BXI_GetSoundImplementation()) current->Shutdown();
    bool running = StartBackEnd(state, startup_video, create_back_end, "SoundImplementation initialized.");
    int used = 0;
    SoundRecord* sounds = BXI_GetSoundRecords(&used);
    for (int i = 0; i < used; ++i) {
        SoundRecord& sound = sounds[i];
        // Cache modes outlive the restart and tell which records held data: 4 & 4 is 4 and loads,
        // 2 & 4 is 0 and is skipped. "!NONE" carries mode 4 without a load, hence the name test.
        if (!sound.name || !(sound.cache_mode & CACHE_GPU_MEMORY) || sound.name[0] == '!') continue;
        // Called directly because BXI_SetSoundCacheMode returns early when the mode is unchanged.
        if (!BXI_LoadSoundFile(&sound)) BXI_Print(BX_LOG_WARNING, "Unable to reload sound '%s'", sound.name);
    }
    return running;
}

void BXI_ReleaseSoundImplementation() {
    BXI_Print(BX_LOG_INFO, "Releasing Sound Implementation.");
    if (SoundImplementation* current = BXI_GetSoundImplementation()) current->Shutdown();
    // Replaced before the delete, so the current implementation is not left pointing at a deleted
    // object.
    BXI_SetSoundImplementation(SoundImplementationNull::GetInstance());
    delete g_back_end;
    g_back_end = nullptr;
}

SoundImplementation* BXI_GetSoundBackEnd() { return g_back_end; }
