// Velvet Mixer samples: loading 16-bit PCM WAV files, Ogg Vorbis files (decoded at load time
// or streamed from the file kept in memory) and play lists, and the readers with which a
// channel's refill fills half a buffer.
//
// Rules:
// - Every size and offset read from a file is checked against the bytes that are there: a
//   WAV with 0 channels or a truncated header fails, a data size beyond the file is cut to
//   what the file holds, and seeks outside an in-memory file are refused.
// - Readers run under the mixer lock (velm.h); each answers the bytes it wrote.
#pragma once

#include <cstdint>

#include "windows_backends/sound/velm.h"

// Bytes from a file or from memory.
class VelmSource {
public:
    virtual ~VelmSource() = default;
    virtual int Read(void* destination, int bytes) = 0;  // bytes read, 0 at the end
    virtual int Size() const = 0;
};

class VelmMemorySource : public VelmSource {
public:
    VelmMemorySource(const void* data, int size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    int Read(void* destination, int bytes) override;
    int Size() const override { return size_; }

private:
    const uint8_t* data_;
    int size_;
    int position_ = 0;
};

enum { VELM_WAV_HEADER_BYTES = 44, VELM_DECODE_LIMIT = 256000, VELM_MAX_READ_ERRORS = 33 };

// The two loaders. `name` is the path for the warning texts. False leaves the sample cleared.
bool LoadSampleWAV(VELM_Sample* sample, VelmSource* file, const char* name);
bool LoadSampleOgg(VELM_Sample* sample, VelmSource* file, int file_size);

// The channel readers: n bytes into destination.
int VELM_ReadPCM(int n, VELM_Channel* channel, uint8_t* destination);
int VELM_ReadOggStream(int n, VELM_Channel* channel, uint8_t* destination);
int VELM_ReadPlayList(int n, VELM_Channel* channel, uint8_t* destination);
// Reads with the reader of the channel's sample kind; silence for none.
int VELM_ReadSample(int n, VELM_Channel* channel, uint8_t* destination);
bool VELM_OpenStream(VELM_Channel* channel);
void VELM_CloseStream(VELM_Channel* channel);

// vorbisfile callbacks over memory: a VelmMemoryFile for loading, a VELM_Channel (its
// sample's data at its stream position) for streaming.
struct VelmMemoryFile {
    const uint8_t* data;
    int64_t size;
    int64_t position;
};
extern const ov_callbacks kVelmMemoryCallbacks;
extern const ov_callbacks kVelmChannelCallbacks;

// Frees a sample's data, name and record (nothing else; see VELM_FreeSample).
void VELM_DestroySample(VELM_Sample* sample);

// Play lists: one path per line; empty lines and lines that begin with a blank or a tab are
// skipped; lines end at '\n' or '\r'; reading stops when 4 bytes or fewer are left. Calls
// `line` for each path line in order; lines longer than 511 characters are skipped.
void VELM_ParsePlayList(const char* text, int size, void (*line)(void* context, const char* path), void* context);
// Reads the .mpl file at the path into a play list of streamed samples (all of one format);
// null when the file cannot be opened.
VELM_Sample* VELM_LoadPlayList(const char* path);
