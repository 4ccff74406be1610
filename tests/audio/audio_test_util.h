#pragma once
// Signals and measurements for the audio tests.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace velk::test {

inline std::shared_ptr<const AudioClip> sine_clip(double freq, double seconds, double amp = 0.5, int rate = 48000) {
    auto c = std::make_shared<AudioClip>();
    c->channels = 1;
    c->rate = rate;
    const int n = static_cast<int>(seconds * rate);
    for (int i = 0; i < n; ++i)
        c->samples.push_back(static_cast<float>(amp * std::sin(2 * std::numbers::pi * freq * i / rate)));
    return c;
}

inline std::shared_ptr<const AudioClip> dc_clip(double value, double seconds, int rate = 48000) {
    auto c = std::make_shared<AudioClip>();
    c->channels = 1;
    c->rate = rate;
    c->samples.assign(static_cast<size_t>(seconds * rate), static_cast<float>(value));
    return c;
}

// One channel (0 left, 1 right) of interleaved stereo, frames [from, to).
inline std::vector<float> channel(const std::vector<float>& st, int ch, size_t from = 0, size_t to = SIZE_MAX) {
    std::vector<float> out;
    const size_t frames = st.size() / 2;
    for (size_t i = from; i < std::min(to, frames); ++i) out.push_back(st[2 * i + static_cast<size_t>(ch)]);
    return out;
}

inline double rms(const std::vector<float>& x) {
    double s = 0;
    for (float v : x) s += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(s / x.size());
}

inline double peak(const std::vector<float>& x) {
    double p = 0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

inline double db(double ratio) { return 20.0 * std::log10(ratio); }

// Amplitude of the component at freq (Goertzel over the whole buffer).
inline double tone_amplitude(const std::vector<float>& x, double freq, double rate = 48000) {
    const double w = 2 * std::numbers::pi * freq / rate;
    double re = 0, im = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        re += x[i] * std::cos(w * i);
        im -= x[i] * std::sin(w * i);
    }
    return x.empty() ? 0.0 : 2.0 * std::hypot(re, im) / x.size();
}

}  // namespace velk::test

namespace velk::test {

// Energy of each 256-frame block of interleaved stereo.
inline std::vector<double> block_energy(const std::vector<float>& st) {
    std::vector<double> e(st.size() / 512, 0.0);
    for (size_t i = 0; i < e.size() * 512; ++i) e[i / 512] += static_cast<double>(st[i]) * st[i];
    return e;
}

// Blocks where a new sound begins: the energy rises fourfold (6 dB) over the
// loudest of the eight blocks before and is above -50 dBFS.
inline std::vector<size_t> onsets(const std::vector<double>& energy) {
    const double floor = std::pow(10.0, -50.0 / 10.0) * 512;
    std::vector<size_t> out;
    for (size_t k = 0; k < energy.size(); ++k) {
        double before = 0.0;
        for (size_t j = k >= 8 ? k - 8 : 0; j < k; ++j) before = std::max(before, energy[j]);
        if (energy[k] > floor && energy[k] > 4.0 * before) out.push_back(k);
    }
    return out;
}

}  // namespace velk::test
