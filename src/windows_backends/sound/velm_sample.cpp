/*
 * Turns WAV and Ogg Vorbis bytes into samples and deals out their 16-bit PCM to channels. A loader
 * leaves either PCM or the still compressed Ogg bytes in the sample, and the sample's kind then
 * decides which reader VELM_ReadSample calls. Position, loop flag and decoder live in the channel,
 * and the streaming callbacks look up the channel's current sample at each call. The play list
 * reader relies on this: it swaps an entry into the channel, lets the PCM or Ogg reader work, and
 * puts the list back.
 */
#include "windows_backends/sound/velm_sample.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/report.h"
#include "windows_backends/sound/velm_lock.h"

namespace {

// The cast keeps a top byte of 0x80 or more out of an int's sign bit. Bytes 44 AC 00 00 give
// 44100.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void ClearSample(VELM_Sample* sample) {
    std::free(sample->data);
    sample->data = nullptr;
    sample->data_size = 0;
    sample->decoded_size = 0;
    sample->channels = 0;
    sample->bits = 0;
    sample->rate = 0;
}

// Answers bytes rather than items, which matches fread only for a size of 1, the size vorbisfile
// passes. The 64-bit product cannot wrap where size_t has 32 bits.
size_t MemoryRead(void* destination, size_t size, size_t count, VelmMemoryFile* file) {
    if (size == 0 || count == 0 || file->position >= file->size || file->position < 0) return 0;
    uint64_t wanted = static_cast<uint64_t>(size) * count;
    uint64_t left = static_cast<uint64_t>(file->size - file->position);
    uint64_t n = wanted < left ? wanted : left;
    std::memcpy(destination, file->data + file->position, static_cast<size_t>(n));
    file->position += static_cast<int64_t>(n);
    return static_cast<size_t>(n);
}

// Offsets that leave the file are refused: the position stays inside [0, size].
int MemorySeek(VelmMemoryFile* file, ogg_int64_t offset, int origin) {
    int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? file->position : file->size;
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return -1;
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base < INT64_MIN - offset)) return -1;
    int64_t target = base + offset;
    if (target < 0 || target > file->size) return -1;
    file->position = target;
    return 0;
}

size_t LoadRead(void* destination, size_t size, size_t count, void* source) {
    return MemoryRead(destination, size, count, static_cast<VelmMemoryFile*>(source));
}
int LoadSeek(void* source, ogg_int64_t offset, int origin) {
    return MemorySeek(static_cast<VelmMemoryFile*>(source), offset, origin);
}
long LoadTell(void* source) { return static_cast<long>(static_cast<VelmMemoryFile*>(source)->position); }
// ov_clear calls the close callback, but the bytes belong to the loader or the sample, so nothing
// is released here.
int NoClose(void*) { return 0; }

// Builds a temporary view, so a callback that moves its position has to copy it back to the
// channel. Without data the size is 0 and reads answer 0.
VelmMemoryFile ChannelFile(const VELM_Channel* channel) {
    const VELM_Sample* s = channel->sample;
    return VelmMemoryFile{s ? s->data : nullptr, s && s->data ? s->data_size : 0, channel->stream_position};
}
size_t ChannelRead(void* destination, size_t size, size_t count, void* source) {
    VELM_Channel* channel = static_cast<VELM_Channel*>(source);
    VelmMemoryFile file = ChannelFile(channel);
    size_t n = MemoryRead(destination, size, count, &file);
    channel->stream_position = static_cast<int32_t>(file.position);
    return n;
}
int ChannelSeek(void* source, ogg_int64_t offset, int origin) {
    VELM_Channel* channel = static_cast<VELM_Channel*>(source);
    VelmMemoryFile file = ChannelFile(channel);
    if (MemorySeek(&file, offset, origin) != 0) return -1;
    channel->stream_position = static_cast<int32_t>(file.position);
    return 0;
}
long ChannelTell(void* source) { return static_cast<VELM_Channel*>(source)->stream_position; }

}  // namespace

// A seek callback that succeeds lets vorbisfile treat the source as seekable, which ov_pcm_total
// and ov_pcm_seek depend on.
const ov_callbacks kVelmMemoryCallbacks = {LoadRead, LoadSeek, NoClose, LoadTell};
const ov_callbacks kVelmChannelCallbacks = {ChannelRead, ChannelSeek, NoClose, ChannelTell};

int VelmMemorySource::Read(void* destination, int bytes) {
    if (bytes <= 0 || position_ >= size_) return 0;
    int n = bytes < size_ - position_ ? bytes : size_ - position_;
    std::memcpy(destination, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

// Accepts one fixed layout, "fmt " at offset 12 and "data" at 36, so a file with a further chunk
// ahead of its data is refused. The header buffer starts zeroed, so a short read fails the checks
// instead of comparing stray bytes.
bool LoadSampleWAV(VELM_Sample* sample, VelmSource* file, const char* name) {
    sample->kind = VELM_KIND_PCM;
    uint8_t h[VELM_WAV_HEADER_BYTES] = {};
    int got = file->Read(h, VELM_WAV_HEADER_BYTES);
    if (got < 0) got = 0;
    const char* path = name ? name : "";
    auto fail = [&]() {
        ClearSample(sample);
        return false;
    };
    if (std::memcmp(h, "RIFF", 4) != 0) {
        BXI_Popup(BX_LOG_WARNING, "Bad format VELM LoadSampleWAV '%s': Header '%c%c%c%c' is not RIFF as expected.", path,
                  h[0], h[1], h[2], h[3]);
        return fail();
    }
    if (std::memcmp(h + 36, "data", 4) != 0 && std::memcmp(h + 36, "DATA", 4) != 0) {
        BXI_Popup(BX_LOG_WARNING,
                  "Bad format VELM LoadSampleWAV '%s': DATA value '%c%c%c%c' is not 'DATA' or 'data' as expected.",
                  path, h[36], h[37], h[38], h[39]);
        return fail();
    }
    if (std::memcmp(h + 12, "fmt ", 4) != 0) {
        BXI_Popup(BX_LOG_WARNING, "Bad format VELM LoadSampleWAV '%s': Format '%c%c%c%c' is not 'fmt ' as expected.",
                  path, h[12], h[13], h[14], h[15]);
        return fail();
    }
    int bits = Le16(h + 34);
    if (bits != 16) {
        BXI_Popup(BX_LOG_WARNING, "Bad format VELM LoadSampleWAV '%s': Bits per sample %d is not 16 as expected.", path,
                  bits);
        return fail();
    }
    int channels = Le16(h + 22);
    // A file cut after 40 to 43 bytes passes the tag checks, as only the data size is incomplete;
    // the byte count catches it.
    if (channels == 0 || got < VELM_WAV_HEADER_BYTES) {
        // Nothing to divide the rate by, or the header itself is cut short.
        BXI_Popup(BX_LOG_WARNING, "Bad format VELM LoadSampleWAV '%s': Header is damaged.", path);
        return fail();
    }
    sample->bits = bits;
    sample->channels = channels;
    // Derived from the byte rate at offset 28, not the rate field at 24: 176400 / 2 bytes / 2
    // channels = 44100. The checks above have made both divisors nonzero.
    sample->rate = static_cast<int32_t>(Le32(h + 28) / static_cast<uint32_t>(bits / 8) / static_cast<uint32_t>(channels));
    // The data chunk's size is cut to what follows the header in the file: a cut file plays
    // what it holds, and says so.
    const uint32_t claimed = Le32(h + 40);
    uint64_t size = claimed;
    int64_t available = static_cast<int64_t>(file->Size()) - VELM_WAV_HEADER_BYTES;
    if (available < 0) available = 0;
    if (size > static_cast<uint64_t>(available)) {
        size = static_cast<uint64_t>(available);
        BXI_Popup(BX_LOG_WARNING,
                  "Bad format VELM LoadSampleWAV '%s': Data chunk of %u bytes, but the file ends after %u; only those "
                  "are played.",
                  path, claimed, static_cast<uint32_t>(size));
    }
    sample->data = size ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size))) : nullptr;
    if (size && !sample->data) return fail();
    int read = size ? file->Read(sample->data, static_cast<int>(size)) : 0;
    sample->data_size = read > 0 ? read : 0;
    return true;
}

// The compressed bytes go into one block: a streamed sample keeps it, while a decoded one and the
// failure paths free it. Once the decoder is open, ov_clear comes before the free, because the
// decoder reads from that block.
bool LoadSampleOgg(VELM_Sample* sample, VelmSource* file, int file_size) {
    const char* path = sample->name ? sample->name : "";
    // The sound layer only says that the sound did not load: the cause is told here.
    auto refuse = [&](const char* why) {
        BXI_Popup(BX_LOG_WARNING, "Bad format VELM LoadSampleOgg '%s': %s", path, why);
        return false;
    };
    if (file_size <= 0) return refuse("The file is empty.");
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(file_size)));
    if (!bytes) return refuse("Out of memory for the file.");
    int got = file->Read(bytes, file_size);
    if (got <= 0) {
        std::free(bytes);
        return refuse("The file could not be read.");
    }
    VelmMemoryFile memory{bytes, got, 0};
    OggVorbis_File vf;
    if (ov_test_callbacks(&memory, &vf, nullptr, 0, kVelmMemoryCallbacks) != 0) {
        std::free(bytes);
        return refuse("Not an Ogg Vorbis file.");
    }
    if (ov_test_open(&vf) != 0) {
        ov_clear(&vf);
        std::free(bytes);
        return refuse("The Ogg Vorbis stream is damaged.");
    }
    vorbis_info* info = ov_info(&vf, -1);
    ogg_int64_t frames = ov_pcm_total(&vf, -1);
    int64_t decoded = info && frames >= 0 ? static_cast<int64_t>(frames) * info->channels * 2 : -1;
    if (!info || decoded < 0 || decoded > INT32_MAX) {
        ov_clear(&vf);
        std::free(bytes);
        return refuse("The stream's length is unknown or too large.");
    }
    sample->channels = info->channels;
    sample->rate = static_cast<int32_t>(info->rate);
    sample->bits = 16;
    const int32_t total = static_cast<int32_t>(decoded);
    // The size limit counts only when no load flag is set; other flags without the stream bit
    // force a full decode. With no flags, one second of 44100 Hz stereo (176400 bytes) is decoded
    // and two seconds (352800) are streamed.
    if ((sample->load_flags & VELM_LOAD_STREAM) || (total > VELM_DECODE_LIMIT && sample->load_flags == 0)) {
        sample->kind = VELM_KIND_OGG_STREAM;
        sample->data = bytes;
        // For a stream, data_size counts compressed bytes and decoded_size the PCM they yield.
        // This decoder can go, since a channel opens its own.
        sample->data_size = got;
        sample->decoded_size = total;
        ov_clear(&vf);
        return true;
    }
    sample->kind = VELM_KIND_PCM;
    // Zeroed, so that a decode that stops early leaves silence behind it.
    sample->data = static_cast<uint8_t*>(std::calloc(total ? static_cast<size_t>(total) : 1, 1));
    // At least one byte is requested even for an empty stream, so null means that memory ran out.
    if (!sample->data) {
        ov_clear(&vf);
        std::free(bytes);
        ClearSample(sample);
        return false;
    }
    sample->data_size = total;
    int filled = 0, errors = 0, section = 0;
    while (filled < total) {
        long n = ov_read(&vf, reinterpret_cast<char*>(sample->data) + filled, total - filled, 0, 2, 1, &section);
        if (n > 0) {
            filled += static_cast<int>(n);
            errors = 0;
        } else if (n == 0) {
            break;
        } else if (++errors > VELM_MAX_READ_ERRORS) {
            // Negative results, such as a gap in the data, are skipped; a good read resets the
            // count, so only 34 in a row end the decode.
            break;
        }
    }
    ov_clear(&vf);
    std::free(bytes);
    return true;
}

// Returns less than n when a sample that does not loop has ended; the silence behind it is not
// counted. With 10 bytes, position 8 and n = 6, a looping channel copies 2, wraps, copies 4 and
// stands at 4; without looping it returns 2.
int VELM_ReadPCM(int n, VELM_Channel* channel, uint8_t* destination) {
    const VELM_Sample* s = channel->sample;
    int size = s && s->data ? s->data_size : 0;
    int written = 0;
    while (written < n) {
        if (channel->stream_position < 0 || channel->stream_position > size) channel->stream_position = size;
        int left = size - channel->stream_position;
        if (left <= 0) {
            if (channel->loop && size > 0) {
                channel->stream_position = 0;
                continue;
            }
            std::memset(destination + written, 0, static_cast<size_t>(n - written));
            return written;
        }
        int chunk = n - written < left ? n - written : left;
        std::memcpy(destination + written, s->data + channel->stream_position, static_cast<size_t>(chunk));
        channel->stream_position += chunk;
        written += chunk;
    }
    return n;
}

// Starts at position 0, where the Ogg headers are. VELM_ReadOggStream calls this with the mixer
// lock already held, so the lock has to admit the same thread twice. The decoder keeps the
// channel's address for its callbacks, so an open channel must not move.
bool VELM_OpenStream(VELM_Channel* channel) {
    channel->stream_position = 0;
    VELM_Lock();
    channel->decoder_open = 1;
    bool ok = ov_test_callbacks(channel, &channel->decoder, nullptr, 0, kVelmChannelCallbacks) == 0;
    if (ok && ov_test_open(&channel->decoder) != 0) {
        ov_clear(&channel->decoder);
        ok = false;
    }
    if (!ok) {
        channel->decoder_open = 0;
        std::memset(&channel->decoder, 0, sizeof channel->decoder);
    }
    VELM_Unlock();
    return ok;
}

void VELM_CloseStream(VELM_Channel* channel) {
    VELM_Lock();
    if (channel->decoder_open) ov_clear(&channel->decoder);
    channel->decoder_open = 0;
    std::memset(&channel->decoder, 0, sizeof channel->decoder);
    channel->stream_position = 0;
    VELM_Unlock();
}

// Opens the decoder on first use; after a failed opening the next call tries again.
int VELM_ReadOggStream(int n, VELM_Channel* channel, uint8_t* destination) {
    if (!channel->decoder_open && !VELM_OpenStream(channel)) {
        std::memset(destination, 0, static_cast<size_t>(n));
        return 0;
    }
    int written = 0, errors = 0, section = 0;
    bool rewound_without_data = false;
    while (written < n) {
        long got = ov_read(&channel->decoder, reinterpret_cast<char*>(destination) + written, n - written, 0, 2, 1,
                           &section);
        if (got > 0) {
            written += static_cast<int>(got);
            errors = 0;
            rewound_without_data = false;
            continue;
        }
        if (got == 0) {
            // A stream that yields nothing even from its start would loop for ever.
            if (channel->loop && !rewound_without_data && ov_pcm_seek(&channel->decoder, 0) == 0) {
                // Real data clears this mark, so a short stream can wrap several times within one
                // request.
                rewound_without_data = true;
                continue;
            }
            break;
        }
        if (++errors > VELM_MAX_READ_ERRORS) break;
    }
    if (written < n) std::memset(destination + written, 0, static_cast<size_t>(n - written));
    return written;
}

// Joins entries without a gap: when one ends short, the next overwrites its silent tail, as
// writing goes on at `written`. Meanwhile the channel poses as a plain channel of that entry;
// current_entry and entry_index carry the place over to the next call.
int VELM_ReadPlayList(int n, VELM_Channel* channel, uint8_t* destination) {
    VELM_Sample* list = channel->sample;
    if (!list) return 0;
    if (!channel->current_entry) {
        int i = channel->entry_index;
        channel->current_entry = i >= 0 && i < list->entry_count ? list->entries[i] : nullptr;
        if (!channel->current_entry) return 0;
    }
    channel->sample = channel->current_entry;
    // With looping on, an entry would wrap on itself, never come up short, and the list would not
    // advance.
    channel->loop = 0;
    int written = 0, empty_reads = 0;
    while (written < n) {
        VELM_Sample* entry = channel->current_entry;
        int asked = n - written;
        int got = entry->kind == VELM_KIND_PCM          ? VELM_ReadPCM(asked, channel, destination + written)
                  : entry->kind == VELM_KIND_OGG_STREAM ? VELM_ReadOggStream(asked, channel, destination + written)
                                                        : 0;
        written += got;
        // Counted over the whole call, so that a list with nothing to play cannot spin for ever.
        // An entry that ended exactly with the previous request costs one empty read, as its end
        // is only noticed now.
        if (got == 0 && ++empty_reads >= 4) break;
        if (got < asked) {
            // The entry has ended: the next one of the list takes over.
            VELM_CloseStream(channel);
            channel->entry_index = list->entry_count > 0 ? (channel->entry_index + 1) % list->entry_count : 0;
            if (VELM_Sample* next = list->entries[channel->entry_index]) channel->current_entry = next;
            // The sample has to change before the stream opens, since the streaming callbacks read
            // through channel->sample.
            channel->sample = channel->current_entry;
            if (channel->current_entry->kind == VELM_KIND_OGG_STREAM) VELM_OpenStream(channel);
        }
    }
    // With the list back in place, VELM_ReadSample picks this reader again. Loop ends up 1
    // whatever it was before.
    channel->sample = list;
    channel->loop = 1;
    return written;
}

int VELM_ReadSample(int n, VELM_Channel* channel, uint8_t* destination) {
    const VELM_Sample* s = channel->sample;
    switch (s ? s->kind : VELM_KIND_NONE) {
        case VELM_KIND_PCM: return VELM_ReadPCM(n, channel, destination);
        case VELM_KIND_OGG_STREAM: return VELM_ReadOggStream(n, channel, destination);
        case VELM_KIND_PLAY_LIST: return VELM_ReadPlayList(n, channel, destination);
        // The silence counts as n bytes written, so the caller sees no end here.
        default: std::memset(destination, 0, static_cast<size_t>(n)); return n;
    }
}

void VELM_DestroySample(VELM_Sample* sample) {
    if (!sample) return;
    std::free(sample->data);
    std::free(sample->name);
    std::free(sample);
}

// The path handed to `line` sits in a buffer that the next line overwrites, so the callback must
// copy what it keeps.
void VELM_ParsePlayList(const char* text, int size, void (*line)(void* context, const char* path), void* context) {
    char buffer[512];
    int position = 0;
    // For "a.ogg", a line end and "b", 2 of 7 bytes are left after the first path, so "b" is not
    // read.
    while (size - position > 4) {
        while (position < size && (text[position] == '\n' || text[position] == '\r')) ++position;
        int start = position;
        while (position < size && text[position] != '\n' && text[position] != '\r') ++position;
        int length = position - start;
        if (length == 0 || length > 511) continue;
        if (text[start] == ' ' || text[start] == '\t') continue;
        std::memcpy(buffer, text + start, static_cast<size_t>(length));
        buffer[length] = '\0';
        if (std::memchr(buffer, '\0', static_cast<size_t>(length))) continue;  // not a path
        line(context, buffer);
    }
}
