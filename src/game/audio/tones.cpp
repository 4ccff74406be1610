/*
 * Synthesises short tones as 16-bit samples: ui picks a recipe of notes, render sums them in
 * floating point, and to_pcm converts each sample at the end. miscue mixes its own noise and sine
 * but shares to_pcm.
 */
#include "game/audio/tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/random/rng.h"

namespace velk::Tones {

// NaN and infinities become 0, since converting them to an integer would be undefined.
int16_t to_pcm(double v) {
    const double c = std::clamp(std::isfinite(v) ? v : 0.0, -1.0, 1.0);
    return static_cast<int16_t>(std::trunc(c * 32767.0));
}

std::vector<int16_t> render(const std::vector<Note>& notes, double total) {
    const int n = static_cast<int>(UI_RATE * total);
    std::vector<double> buf(static_cast<size_t>(std::max(n, 0)), 0.0);
    for (const Note& note : notes) {
        const int i0 = static_cast<int>(UI_RATE * note.start);
        const int count = static_cast<int>(UI_RATE * note.duration);
        // The decay reaches e^-5, under 1% of the start, at the note's end; the 0.01 floor
        // prevents division by zero.
        const double k = 5.0 / std::max(note.duration, 0.01);
        double phase = 0.0;
        for (int i = 0; i < count && i0 + i < n; ++i) {
            const double t = static_cast<double>(i) / UI_RATE;
            const double f = note.freq * (1.0 + (note.sweep - 1.0) * std::clamp(t / note.duration, 0.0, 1.0));
            // Phase is accumulated because the frequency glides; computing it as f times t would
            // bend the sweep.
            phase += 2.0 * std::numbers::pi * f / UI_RATE;
            // Ramps of 40 samples at the start and 60 at the end avoid clicks.
            const double env = std::exp(-k * t) * std::min(1.0, i / 40.0) * std::min(1.0, (count - i) / 60.0);
            buf[static_cast<size_t>(i0 + i)] += (std::sin(phase) + 0.3 * std::sin(2.0 * phase)) * env * note.amplitude * 0.75;
        }
    }
    std::vector<int16_t> out(buf.size());
    std::transform(buf.begin(), buf.end(), out.begin(), to_pcm);
    return out;
}

std::vector<int16_t> miscue() {
    const int n = static_cast<int>(UI_RATE * 0.14);
    // A fixed seed and one draw per sample keep the noise identical between runs.
    Rng rng(MISCUE_SEED);
    std::vector<int16_t> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / UI_RATE;
        const double r = rng.range(-1.0, 1.0);
        const double v = (0.6 * r + 0.5 * std::sin(2.0 * std::numbers::pi * 1100.0 * t)) * std::exp(-38.0 * t);
        out[static_cast<size_t>(i)] = to_pcm(v * 0.85);
    }
    return out;
}

bool is_ui_kind(std::string_view kind) { return kind == "click" || kind == "back" || kind == "confirm"; }

std::vector<int16_t> ui(std::string_view kind) {
    if (kind == "click") return render({{1250, 0, 0.05, 0.5, 1.4}}, 0.06);
    // The second note starts 5 ms before the first ends, so the two overlap without a gap.
    if (kind == "back") return render({{820, 0, 0.05, 0.45, 0.8}, {560, 0.045, 0.08, 0.45, 0.8}}, 0.14);
    if (kind == "confirm") return render({{660, 0, 0.07, 0.45, 1.0}, {990, 0.06, 0.12, 0.5, 1.0}}, 0.2);
    return {};
}

}  // namespace velk::Tones
