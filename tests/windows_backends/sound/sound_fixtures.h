// Sound files made in memory for the mixer tests: WAV headers with chosen fields, and Ogg
// Vorbis files encoded with libvorbisenc from PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavFields {
    int channels = 2;
    int rate = 44100;
    int bits = 16;
    uint32_t data_size = 0;          // the header's claim
    uint32_t bytes_per_second = 0;   // 0: rate x channels x bits / 8
    std::string data_id = "data";
    std::string riff = "RIFF";
    std::string fmt = "fmt ";
};
// A 44-byte header followed by `payload` (sized to the claim unless given).
std::string MakeWav(const WavFields& fields, const std::string& payload);
std::string MakeWav(const WavFields& fields);

// 16-bit PCM of a sine tone (interleaved, the same on every channel).
std::vector<int16_t> Tone(int frames, int channels, int rate, double hertz, double amplitude = 12000);
std::string ToBytes(const std::vector<int16_t>& samples);

// Ogg Vorbis of the PCM (quality 0.4); the file decodes to exactly that many frames.
std::string EncodeOgg(const std::vector<int16_t>& pcm, int channels, int rate);
