/*
 * Builds sound files as byte strings, with the WAV header's claims set apart from the real
 * content. Tone makes interleaved samples, which ToBytes turns into a WAV payload and EncodeOgg
 * takes directly.
 */
#include "windows_backends/sound/sound_fixtures.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <vorbis/vorbisenc.h>

namespace {
// Low byte first, as RIFF needs: 0x1234 is stored as 34 12. The string must already reach past the
// written bytes.
void Put16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}
}  // namespace

std::string MakeWav(const WavFields& f, const std::string& payload) {
    std::string h(44, '\0');
    // Four bytes are copied for each tag, so riff, fmt and data_id must hold at least four
    // characters.
    std::memcpy(&h[0], f.riff.data(), 4);
    // This size follows the real payload, while the one at offset 40 is the caller's claim, so a
    // test can make the two disagree.
    Put32(h, 4, static_cast<uint32_t>(36 + payload.size()));
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], f.fmt.data(), 4);
    Put32(h, 16, 16);
    Put16(h, 20, 1);
    Put16(h, 22, static_cast<uint32_t>(f.channels));
    Put32(h, 24, static_cast<uint32_t>(f.rate));
    // With the default fields this is 44100 * 2 * 16 / 8 = 176400.
    Put32(h, 28, f.bytes_per_second ? f.bytes_per_second : static_cast<uint32_t>(f.rate * f.channels * f.bits / 8));
    Put16(h, 32, static_cast<uint32_t>(f.channels * f.bits / 8));
    Put16(h, 34, static_cast<uint32_t>(f.bits));
    std::memcpy(&h[36], f.data_id.data(), 4);
    Put32(h, 40, f.data_size);
    return h + payload;
}

std::string MakeWav(const WavFields& f) {
    std::string payload(f.data_size, '\0');
    // A ramp in steps of 7, repeating after 256 bytes, so the payload is not silence.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    return MakeWav(f, payload);
}

std::vector<int16_t> Tone(int frames, int channels, int rate, double hertz, double amplitude) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        // The amplitude must stay within 32767 for the rounded value to fit a 16-bit sample.
        int16_t v = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * 3.14159265358979323846 * hertz * i / rate)));
        for (int c = 0; c < channels; ++c) out[static_cast<size_t>(i) * channels + c] = v;
    }
    return out;
}

std::string ToBytes(const std::vector<int16_t>& samples) {
    std::string out(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        out[2 * i] = static_cast<char>(samples[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>((samples[i] >> 8) & 0xFF);
    }
    return out;
}

std::string EncodeOgg(const std::vector<int16_t>& pcm, int channels, int rate) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, channels, rate, 0.4f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 12345);
    std::string out;
    auto flush_pages = [&](bool force) {
        ogg_page og;
        // Pageout gives a page only once enough data has gathered; flush forces out whatever is
        // waiting.
        while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.append(reinterpret_cast<char*>(og.header), static_cast<size_t>(og.header_len));
            out.append(reinterpret_cast<char*>(og.body), static_cast<size_t>(og.body_len));
        }
    };
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    // Vorbis in Ogg needs the audio to begin on a fresh page after the three header packets.
    flush_pages(true);

    const int frames = static_cast<int>(pcm.size() / channels);
    const int chunk = 1024;
    // Runs one pass beyond the last samples: with 22050 frames, done = 21504 gives n = 546, then
    // done = 22528 gives n = -478, and that pass ends the stream.
    for (int done = 0;; done += chunk) {
        int n = frames - done < chunk ? frames - done : chunk;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = pcm[static_cast<size_t>(done + i) * channels + c] / 32768.0f;
        }
        // A count of zero tells libvorbis that the input has ended. It then lets go of the blocks
        // it held back, so the loop may break only after they are drained below.
        vorbis_analysis_wrote(&vd, n > 0 ? n : 0);
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flush_pages(false);
            }
        }
        if (n <= 0) break;
    }
    flush_pages(true);
    // The block and the analysis state are cleared before the vorbis_info they were set up from.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
