#pragma once
// A sound resident in memory as float samples: decoded once from Ogg Vorbis
// (any rate, mono or stereo) or made from 16-bit PCM at run time. Immutable,
// shared by the players that play it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velk {

struct AudioClip {
    int channels = 1;  // 1 or 2, interleaved
    int rate = 48000;  // frames per second
    std::vector<float> samples;

    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    double length() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }
    float sample(int64_t frame, int channel) const { return samples[static_cast<size_t>(frame * channels + channel)]; }

    // Decodes a whole Ogg Vorbis file; nullptr with the reason in error for a
    // missing, empty, damaged or silent-length file or one of more than two channels.
    static std::shared_ptr<const AudioClip> load_ogg(const std::string& path, std::string& error);
    // Mono signed 16-bit samples at the given rate (full scale is 32768).
    static std::shared_ptr<const AudioClip> from_pcm16(const std::vector<int16_t>& pcm, int rate);
};

}  // namespace velk
