// The Velvet Mixer: plays samples on DirectSound secondary buffers, one buffer per channel,
// keeping each playing buffer filled half a buffer at a time from a feeder thread. It mixes
// nothing itself. A plain set of functions over one static state, published as the function
// table VELM_Interface; only SoundImpVELM calls it.
//
// Rules:
// - Channel ids are non-zero; -1 names every channel in SetPitch, SetVolume, SetPan,
//   SetPaused and Stop. A finished channel has no id, so its id answers as unknown.
// - One recursive lock guards every channel field, every buffer call, each refill with its
//   reader, and the opening and closing of decoders. A channel is finished (id and sample
//   cleared) inside the lock, so the feeder never reads a freed sample or a closed decoder.
// - The feeder's flags are atomics; the feeder is stopped and joined before the buffers go.
// - Diagnostics go to a trace hook that writes nothing; failures show only as results.
#pragma once

#include <cstdint>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

struct VELM_Sample;

enum VelmSampleKind { VELM_KIND_NONE = 0, VELM_KIND_PCM = 1, VELM_KIND_OGG_STREAM = 2, VELM_KIND_PLAY_LIST = 3 };
enum { VELM_MAX_CHANNELS = 256, VELM_MAX_PLAY_LIST = 64, VELM_STEREO_CHANNELS = 24 };
enum { VELM_LOAD_STREAM = 1, VELM_LOAD_EMPTY = 8 };

struct VELM_Sample {
    char* name;
    int32_t play_count;
    int32_t kind;
    int32_t load_flags;
    int32_t channels;
    int32_t bits;
    int32_t rate;  // per channel; 0 for a play list
    uint8_t* data;
    int32_t data_size;
    int32_t decoded_size;
    VELM_Sample* entries[VELM_MAX_PLAY_LIST];
    int32_t entry_count;
};

class VelmBuffer;

struct VELM_Channel {
    int32_t id;  // 0 while free
    int32_t format;  // 1 mono, 2 stereo
    VelmBuffer* buffer;
    int32_t buffer_bytes;
    int32_t next_half;
    int32_t last_play_cursor;
    uint8_t started;
    VELM_Sample* sample;
    int32_t loop;
    int32_t paused;
    float volume;
    float pan;
    float pitch;
    float fade_speed;  // per second; 0 without a fade
    float fade_target;
    int32_t bytes_left;  // -1 while looping
    int64_t bytes_played;
    int32_t stream_position;
    uint8_t decoder_open;
    OggVorbis_File decoder;
    VELM_Sample* current_entry;
    int32_t entry_index;
};

struct VELM_Interface {
    int32_t version;  // 1
    bool (*Init)(int rate, int channels, void* window, int flags);
    void (*Shutdown)();
    void (*SetWindow)(void* window);
    void (*Reserved)();
    void (*SetMasterVolume)(float volume);
    float (*GetMasterVolume)();
    VELM_Sample* (*LoadSample)(const char* path, int flags);
    void (*FreeSample)(VELM_Sample* sample);
    int32_t (*Play)(VELM_Sample* sample, float volume, float pan, float pitch, int flags);
    void (*SetPitch)(int32_t id, float pitch);
    void (*SetVolume)(int32_t id, float volume);
    void (*SetPan)(int32_t id, float pan);
    void (*SetLooping)(int32_t id, bool loop);
    void (*SetPaused)(int32_t id, bool paused);
    float (*GetPitch)(int32_t id);
    float (*GetVolume)(int32_t id);
    float (*GetPan)(int32_t id);
    int (*GetLooping)(int32_t id);
    int (*GetPaused)(int32_t id);
    VELM_Sample* (*GetSample)(int32_t id);
    int (*GetState)(int32_t id);
    void (*Transition)(int32_t id, VELM_Sample* play_list, int start_entry, int flags);
    void (*Stop)(int32_t id);
    void (*Fade)(int32_t id, float target_volume, float seconds);
    void (*Update)();
    void (*SetActive)(bool active);
};

bool VELM_Init(int rate, int channels, void* window, int flags);
void VELM_Shutdown();
void VELM_SetWindow(void* window);
void VELM_SetMasterVolume(float volume);
float VELM_GetMasterVolume();
VELM_Sample* VELM_LoadSample(const char* path, int flags);
void VELM_FreeSample(VELM_Sample* sample);
int32_t VELM_Play(VELM_Sample* sample, float volume, float pan, float pitch, int flags);
void VELM_SetPitch(int32_t id, float pitch);
void VELM_SetVolume(int32_t id, float volume);
void VELM_SetPan(int32_t id, float pan);
void VELM_SetLooping(int32_t id, bool loop);
void VELM_SetPaused(int32_t id, bool paused);
float VELM_GetPitch(int32_t id);
float VELM_GetVolume(int32_t id);
float VELM_GetPan(int32_t id);
int VELM_GetLooping(int32_t id);
int VELM_GetPaused(int32_t id);
VELM_Sample* VELM_GetSample(int32_t id);
int VELM_GetState(int32_t id);
void VELM_Transition(int32_t id, VELM_Sample* play_list, int start_entry, int flags);
void VELM_Stop(int32_t id);
void VELM_Fade(int32_t id, float target_volume, float seconds);
void VELM_Update();
void VELM_SetActive(bool active);

// Fills the table: version 1 and the functions above in slot order.
void VELM_FillInterface(VELM_Interface* table);

// Control maths (hundredths of a decibel, DirectSound pan units, hertz).
int32_t VELM_BufferVolume(float volume, float master_volume);      // the logarithmic curve
int32_t VELM_FadeBufferVolume(float volume, float master_volume);  // the curve during fades
int32_t VELM_BufferPan(float pan);
uint32_t VELM_BufferFrequency(int32_t rate, float pitch);          // clamped to 100..100000
// "name: message" for a failed DirectSound call.
void VELM_FormatError(char* out, int size, const char* call, int32_t code);

// Bytes a channel plays before it stops: data size, decoded size, -1 for a play list.
int32_t VELM_SampleLength(const VELM_Sample* sample);
// For tests and diagnostics: the number of voices playing, and a channel slot (read it only
// while nothing else plays).
int VELM_GetVoicesPlaying();
const VELM_Channel* VELM_GetChannelSlot(int slot);
// Finishes every channel that plays the sample (VELM_FreeSample, under the lock).
void VELM_StopChannelsOfSample(const VELM_Sample* sample);
// The trace hook: writes nothing.
void VELM_Trace(const char* format, ...);
