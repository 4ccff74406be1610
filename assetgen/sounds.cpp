/*
 * Synthesises the game's sound clips from decaying sines, glided tones and filtered noise, and
 * writes them as Ogg files. Small building blocks (mode, contact, rumble, note and the filters)
 * add into sample buffers, and one maker per sound combines them. recipes() ties a path, length,
 * channel count and peak level to its maker and is the one table behind the public functions.
 * generate_sounds() runs each recipe, encodes it, decodes the result and corrects the level if the
 * encoder has shifted the peak. Makers draw noise from an Rng with a fixed seed, so adding or
 * reordering draws changes what follows in that clip.
 */
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>

#include "assetgen.h"
#include "engine/audio/audio_clip.h"
#include "game/random/rng.h"
#include "ogg_writer.h"

namespace velk::assetgen {

namespace {

constexpr int RATE = 48000;
constexpr double PI = std::numbers::pi;
constexpr float QUALITY = 0.5f;
constexpr int SERIAL_BASE = 0x56454c00;  // one fixed serial per file, counted from here

// Peak levels in decibels below full scale, turned into amplitude by 10^(dB / 20): -6 gives about
// 0.50 and -14 about 0.20.
constexpr double TABLE_PEAK = -6.0, UI_PEAK = -3.0, APPLAUSE_PEAK = -14.0, MUSIC_PEAK = -4.0;

using Mono = std::vector<double>;

// Both sides must have the same length: the loops below take the count from l and index r with it.
struct Stereo {
    Mono l, r;
};

// Rounded, not truncated, so a product a hair under a whole number does not lose a sample; 0.06 s
// is 2880 samples.
Mono make(double seconds) { return Mono(static_cast<size_t>(std::lround(seconds * RATE)), 0.0); }

// A damped sine starting at `start`.
void mode(Mono& b, double start, double freq, double amp, double tau, double phase = 0.0) {
    // A negative start counts as 0, and a start past the end adds nothing.
    const size_t i0 = static_cast<size_t>(std::max(0.0, start) * RATE);
    for (size_t i = i0; i < b.size(); ++i) {
        const double t = static_cast<double>(i - i0) / RATE;
        const double env = amp * std::exp(-t / tau);
        // The envelope only falls, so nothing audible follows once it is this low. With amp 1 and
        // tau 0.012 s that is after about 0.17 s.
        if (env < 1e-6) break;
        b[i] += env * std::sin(2 * PI * freq * t + phase);
    }
}

// A one-pole low-pass run in place.
void low_pass(Mono& b, double cutoff) {
    // The share of the gap to the input closed per sample: a 600 Hz cutoff gives about 0.076.
    // Callers run the filter twice where they need a steeper slope.
    const double a = 1.0 - std::exp(-2 * PI * cutoff / RATE);
    double y = 0.0;
    for (double& x : b) x = y += a * (x - y);
}

// Keeps what the low-pass removes. It has to filter a copy, because low_pass overwrites its input.
void high_pass(Mono& b, double cutoff) {
    Mono lp = b;
    low_pass(lp, cutoff);
    for (size_t i = 0; i < b.size(); ++i) b[i] -= lp[i];
}

// A Hertz contact: a half-sine force pulse of the given length driving the
// ball's damped modes near 3.2, 5.1, 7.4 and 9.8 kHz.
void contact(Mono& b, double start, double pulse, double amp, Rng& rng) {
    static constexpr double FREQ[4] = {3200, 5100, 7400, 9800};
    static constexpr double WEIGHT[4] = {1.0, 0.7, 0.45, 0.3};
    // At least two steps, so even a very short pulse has a shape; 0.0003 s gives 14.
    const int np = std::max(2, static_cast<int>(pulse * RATE));
    for (int m = 0; m < 4; ++m) {
        // Up to 3 percent of detuning per mode keeps repeated contacts from sounding identical.
        // Each contact takes four draws from the caller's generator.
        const double f = FREQ[m] * (1.0 + rng.range(-0.03, 0.03));
        // A short pulse excites the high modes more.
        const double excite = std::fabs(std::cos(PI * f * pulse)) * 0.6 + 0.4 / (1.0 + f * pulse);
        // Higher modes die sooner: 12, 7.5, 5.5 and 4.3 ms.
        const double tau = 0.012 / (1.0 + m * 0.6);
        for (int k = 0; k < np; ++k) {
            // Sampled at the middle of each step and divided by np, so the pulse's sum stays near
            // 2/pi whatever its length; only its spread in time changes.
            const double force = std::sin(PI * (k + 0.5) / np) / np;
            // Every pulse sample starts its own decaying sine, and their sum is the mode's
            // response to the whole push.
            mode(b, start + static_cast<double>(k) / RATE, f, amp * WEIGHT[m] * excite * force * 4.0, tau);
        }
    }
}

void normalise(Mono& b, double peak_db) {
    double peak = 0.0;
    for (double x : b) peak = std::max(peak, std::fabs(x));
    // A silent clip has no peak to scale from and is left as it is.
    if (peak <= 0.0) return;
    const double g = std::pow(10.0, peak_db / 20.0) / peak;
    for (double& x : b) x *= g;
}

void normalise(Stereo& s, double peak_db) {
    double peak = 0.0;
    // One peak over both sides gives one gain, so the balance between left and right is kept.
    for (size_t i = 0; i < s.l.size(); ++i) peak = std::max({peak, std::fabs(s.l[i]), std::fabs(s.r[i])});
    if (peak <= 0.0) return;
    const double g = std::pow(10.0, peak_db / 20.0) / peak;
    for (size_t i = 0; i < s.l.size(); ++i) {
        s.l[i] *= g;
        s.r[i] *= g;
    }
}

// Fades the last few milliseconds so no clip ends on a step.
void tail_fade(Mono& b, double seconds = 0.004) {
    // Counted from the end: i = 0 is the last sample and becomes exactly 0. A clip shorter than
    // the fade is faded over its whole length.
    const size_t n = std::min(b.size(), static_cast<size_t>(seconds * RATE));
    for (size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= static_cast<double>(i) / n;
}

// The pulse length sets the character: the recipes go from 0.0006 s for the soft hit down to
// 0.00015 s for a hard one, which sounds brighter.
Mono ball_ball(double seconds, double pulse, uint64_t seed) {
    Rng rng(seed);
    Mono b = make(seconds);
    contact(b, 0.0005, pulse, 1.0, rng);
    tail_fade(b);
    return b;
}

Mono cushion(double seconds, uint64_t seed) {
    Rng rng(seed);
    Mono b = make(seconds);
    mode(b, 0.0, 140.0, 1.0, 0.03);
    mode(b, 0.0, 230.0, 0.35, 0.015);
    // The noise has its own buffer so that the two low-pass runs dull only the noise and leave the
    // tones above untouched.
    Mono n = make(seconds);
    for (size_t i = 0; i < n.size(); ++i) n[i] = rng.range(-1, 1) * std::exp(-static_cast<double>(i) / RATE / 0.02);
    low_pass(n, 600.0);
    low_pass(n, 600.0);
    for (size_t i = 0; i < b.size(); ++i) b[i] += 0.8 * n[i];
    tail_fade(b);
    return b;
}

Mono rack(double seconds, uint64_t seed) {
    Rng rng(seed);
    Mono b = make(seconds);
    mode(b, 0.0, 420.0 + rng.range(-30, 30), 1.0, 0.02);
    mode(b, 0.0, 780.0 + rng.range(-40, 40), 0.6, 0.012);
    mode(b, 0.0, 1350.0, 0.3, 0.008);
    // Five faint contacts at random times from 0.01 to 0.13 s: the balls settling after the knock
    // of the frame.
    for (int k = 0; k < 5; ++k) contact(b, 0.01 + rng.range(0.0, 0.12), 0.0004, 0.3 * rng.range(0.4, 1.0), rng);
    tail_fade(b);
    return b;
}

// A low rumble of rolling balls that fades over tau; it carries the rattles
// and clouds, so they ring within one sound instead of standing out.
void rumble(Mono& b, double start, double amp, double tau, double cutoff, Rng& rng) {
    Mono n(b.size(), 0.0);
    for (size_t i = static_cast<size_t>(start * RATE); i < n.size(); ++i) {
        const double t = static_cast<double>(i) / RATE - start;
        // The noise rises over 5 ms so that it does not begin with a click, then decays with tau.
        n[i] = rng.range(-1, 1) * amp * std::exp(-t / tau) * std::min(1.0, t / 0.005);
    }
    low_pass(n, cutoff);
    low_pass(n, cutoff);
    for (size_t i = 0; i < b.size(); ++i) b[i] += n[i];
}

Mono pocket_drop(double seconds, int clicks, uint64_t seed) {
    Rng rng(seed);
    Mono b = make(seconds);
    // The leather thud: a low tone gliding from 200 Hz down to 80 Hz.
    double phase = 0.0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double f = 80.0 + 120.0 * std::exp(-t / 0.03);
        // The phase is summed step by step because the pitch moves; sin(2 * PI * f * t) with a
        // changing f would bend the glide wrongly.
        phase += 2 * PI * f / RATE;
        b[i] += std::sin(phase) * std::exp(-t / 0.07) * std::min(1.0, t / 0.002);
    }
    rumble(b, 0.0, 1.2, seconds * 0.5, 700.0, rng);
    // The rattle: clicks at intervals shrinking by 0.7, each softer.
    double at = 0.06, gap = 0.07 * seconds / 0.35, amp = 0.12;
    // The first gap scales with the clip's length. For 0.35 s the clicks fall at 0.06, 0.13, 0.179
    // and 0.213 s; none starts in the last 20 ms, even if `clicks` is not reached.
    for (int k = 0; k < clicks && at < seconds - 0.02; ++k) {
        contact(b, at, 0.0003, amp, rng);
        at += gap;
        gap *= 0.7;
        amp *= 0.75;
    }
    tail_fade(b);
    return b;
}

Mono cue_strike(double seconds, double strength, uint64_t seed) {
    Rng rng(seed);
    Mono b = make(seconds);
    // strength runs from 0 to 1: the contact shortens from 1 ms to 0.4 ms and its amplitude
    // doubles from 0.6 to 1.2, so harder strikes are brighter as well. Final loudness is still set
    // by normalise().
    contact(b, 0.0005, 0.001 - 0.0006 * strength, 0.6 + 0.6 * strength, rng);
    // The shaft ring, higher and brighter with strength.
    const double ring = 600.0 + 600.0 * strength;
    mode(b, 0.0005, ring, 0.5, 0.015 + 0.01 * strength);
    mode(b, 0.0005, ring * 2.7, 0.15 * strength, 0.006);
    // The tip's push: a single half-sine bump of 1 ms, without any ringing.
    Mono tip = make(seconds);
    const int n = static_cast<int>(0.001 * RATE);
    for (int i = 0; i < n && i < static_cast<int>(tip.size()); ++i) tip[static_cast<size_t>(i)] = std::sin(PI * i / n) * 0.8;
    for (size_t i = 0; i < b.size(); ++i) b[i] += tip[i];
    tail_fade(b);
    return b;
}

Mono chalk(double seconds, int strokes, uint64_t seed) {
    Rng rng(seed);
    Mono b = make(seconds);
    // Each stroke fills the first 80 percent of its slot and leaves a pause. Three strokes in 0.35
    // s give about 93 ms of sound and 23 ms of rest. strokes must not be 0.
    const double len = seconds / strokes;
    for (int s = 0; s < strokes; ++s) {
        const double start = s * len;
        for (size_t i = static_cast<size_t>(start * RATE); i < b.size() && i < static_cast<size_t>((start + len * 0.8) * RATE); ++i) {
            const double t = static_cast<double>(i) / RATE - start;
            const double env = std::sin(PI * t / (len * 0.8));
            // Grains: the noise comes in short random bursts.
            const double grain = rng.next_double() < 0.35 ? 1.0 : 0.25;
            b[i] += rng.range(-1, 1) * env * grain;
        }
    }
    // Two runs of each filter leave mainly the band between 1.5 and 6 kHz, the dry scrape.
    high_pass(b, 1500.0);
    high_pass(b, 1500.0);
    low_pass(b, 6000.0);
    low_pass(b, 6000.0);
    tail_fade(b);
    return b;
}

Mono break_shot(double seconds, double strength, uint64_t seed) {
    Rng rng(seed);
    Mono b = make(seconds);
    contact(b, 0.0005, 0.0003, 1.0, rng);
    mode(b, 0.0005, 900.0, 0.4, 0.02);
    // Unlike the clicks, this runs without gaps from the first sample, which binds the separate
    // contacts into one sound.
    rumble(b, 0.0, 0.8 + 0.6 * strength, seconds * 0.3, 1500.0, rng);
    // A cloud of clicks, thinning out and fading faster than it thins.
    const int clicks = static_cast<int>(150 + 250 * strength);
    for (int k = 0; k < clicks; ++k) {
        // Squaring the draw crowds the clicks towards the start: a draw of 0.5 lands at a quarter
        // of the range, about 0.215 s in a 1.2 s clip.
        const double t = 0.005 + seconds * 0.7 * std::pow(rng.next_double(), 2.0);
        const double amp = (0.05 + 0.1 * strength) * std::exp(-t / (seconds * 0.12)) * rng.range(0.5, 1.0);
        contact(b, t, rng.range(0.00015, 0.0004), amp, rng);
    }
    tail_fade(b);
    return b;
}

// Brown noise low-passed at 400 Hz with a slow swell; the end is faded into
// the start so the loop has no seam.
Mono rolling(double seconds, uint64_t seed) {
    Rng rng(seed);
    const double fold = 0.25;
    // The extra quarter second continues the noise past the loop's end and is used up by the fold
    // below.
    Mono b = make(seconds + fold);
    double brown = 0.0;
    for (double& x : b) {
        // The factor 0.995 pulls the running sum back towards 0; a plain sum of noise would wander
        // without limit.
        brown = brown * 0.995 + rng.range(-1, 1) * 0.1;
        x = brown;
    }
    low_pass(b, 400.0);
    low_pass(b, 400.0);
    high_pass(b, 40.0);
    const size_t n = static_cast<size_t>(std::lround(seconds * RATE));
    const size_t f = b.size() - n;
    for (size_t i = 0; i < f; ++i) {
        const double w = static_cast<double>(i) / f;
        // At i = 0 the result is b[n], the sample that followed b[n - 1] before the cut, so the
        // jump back to the start is smooth. Square-root weights keep the power level, as their
        // squares add up to 1.
        b[i] = b[i] * std::sqrt(w) + b[n + i] * std::sqrt(1.0 - w);
    }
    // Cut only after the fold has read the extra samples. No tail_fade here: a fade to zero would
    // be heard at every turn of the loop.
    b.resize(n);
    // Two swells over the loop, a whole number of cycles.
    for (size_t i = 0; i < n; ++i) b[i] *= 0.75 + 0.25 * std::sin(2 * PI * 2.0 * static_cast<double>(i) / n);
    return b;
}

// A tone with a few harmonics, a short attack and a decay over its length.
void note(Mono& b, double start, double seconds, double freq, double amp, double glide = 1.0, double bright = 0.3) {
    // glide is the ratio of final to starting pitch, reached in a straight line: 660 Hz with 0.92
    // ends near 607 Hz. bright sets the second harmonic, and half of it the third.
    const size_t i0 = static_cast<size_t>(start * RATE);
    const size_t n = static_cast<size_t>(seconds * RATE);
    double phase = 0.0;
    for (size_t i = 0; i < n && i0 + i < b.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double f = freq * (1.0 + (glide - 1.0) * t / seconds);
        phase += 2 * PI * f / RATE;
        // 5 ms rise, 10 ms release and a decay to about 8 percent over the note's length, so short
        // and long notes have the same shape.
        const double env = std::min(1.0, t / 0.005) * std::min(1.0, (seconds - t) / 0.01) * std::exp(-2.5 * t / seconds);
        // The harmonics are taken from multiples of the one phase, so they stay in tune with the
        // fundamental during a glide.
        b[i0 + i] += amp * env * (std::sin(phase) + bright * std::sin(2 * phase) + bright * 0.5 * std::sin(3 * phase));
    }
}

Mono timer_tick() {
    Mono b = make(0.03);
    mode(b, 0.0, 2000.0, 1.0, 0.004);
    mode(b, 0.0, 3100.0, 0.4, 0.002);
    tail_fade(b);
    return b;
}

Mono buzzer() {
    Mono b = make(0.8);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        // A sawtooth from -1 to 1, 110 times a second, starting at 0. The low-pass afterwards
        // softens its jumps.
        const double saw = 2.0 * (t * 110.0 - std::floor(t * 110.0 + 0.5));
        // The last 50 ms ramp down to nothing here, so this clip needs no tail_fade.
        b[i] = saw * std::min(1.0, t / 0.01) * std::min(1.0, (0.8 - t) / 0.05);
    }
    low_pass(b, 3000.0);
    return b;
}

Mono fanfare() {
    Mono b = make(2.5);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    // Four rising notes 0.15 s apart; the top one is held. The two notes added at 0.6 s turn it
    // into a chord and end exactly at 2.5 s.
    for (int k = 0; k < 4; ++k) note(b, 0.15 * k, k == 3 ? 1.9 : 0.7, notes[k], 0.5, 1.0, 0.5);
    note(b, 0.6, 1.9, 659.25, 0.25, 1.0, 0.4);
    note(b, 0.6, 1.9, 783.99, 0.25, 1.0, 0.4);
    tail_fade(b, 0.05);
    return b;
}

Mono defeat() {
    Mono b = make(1.5);
    const double notes[] = {392.0, 329.63, 277.18, 233.08};  // falling minor thirds
    // The last note starts at 0.9 s and lasts 0.6 s, just filling the clip; the glide of 0.99 lets
    // each note sag slightly.
    for (int k = 0; k < 4; ++k) note(b, 0.3 * k, k == 3 ? 0.6 : 0.4, notes[k], 0.5, 0.99, 0.4);
    tail_fade(b, 0.05);
    return b;
}

Mono white_ball_foul() {
    Mono b = make(0.4);
    note(b, 0.0, 0.18, 660.0, 0.5, 0.92);
    note(b, 0.2, 0.2, 440.0, 0.5, 0.92);
    tail_fade(b);
    return b;
}

Mono rising_pair() {
    Mono b = make(0.2);
    note(b, 0.0, 0.09, 880.0, 0.5);
    // Starts as the first note ends and runs to the end of the clip, a fifth higher.
    note(b, 0.09, 0.11, 1318.5, 0.5);
    tail_fade(b);
    return b;
}

Mono blip() {
    Mono b = make(0.1);
    note(b, 0.0, 0.1, 1200.0, 0.6, 1.15, 0.2);
    tail_fade(b);
    return b;
}

Mono ball_place() {
    Rng rng(0xba11);
    Mono b = make(0.15);
    mode(b, 0.0, 95.0, 1.0, 0.03);
    // A short burst of dulled noise over the low tone makes the touch on the cloth, built in the
    // same way as cushion().
    Mono n = make(0.15);
    for (size_t i = 0; i < n.size(); ++i) n[i] = rng.range(-1, 1) * std::exp(-static_cast<double>(i) / RATE / 0.01);
    low_pass(n, 1200.0);
    for (size_t i = 0; i < b.size(); ++i) b[i] += 0.7 * n[i];
    tail_fade(b);
    return b;
}

Mono ui_click() {
    Mono b = make(0.03);
    mode(b, 0.0, 1800.0, 1.0, 0.003);
    mode(b, 0.0, 4200.0, 0.3, 0.0015);
    tail_fade(b);
    return b;
}

// Thirty clappers, each at its own pace and place in the stereo field.
Stereo applause() {
    Rng rng(0xc1a9);
    Stereo s{make(3.0), make(3.0)};
    const double len = 3.0;
    for (int c = 0; c < 30; ++c) {
        const double pan = rng.range(-1, 1);
        // Equal-power panning: pan -1 is fully left and 0 gives 0.707 to each side. The squares
        // add up to 1, so no place sounds louder than another.
        const double gl = std::cos((pan + 1) * PI / 4), gr = std::sin((pan + 1) * PI / 4);
        const double rate = rng.range(3.0, 5.5);
        const double tone = rng.range(900.0, 2500.0);
        // Each gap varies by 15 percent about the clapper's own pace: at 4 claps a second it is
        // 0.21 to 0.29 s. Without that the claps would sound mechanical.
        for (double t = rng.range(0.0, 0.3); t < len - 0.05; t += (1.0 / rate) * rng.range(0.85, 1.15)) {
            // The crowd swells over 0.3 s and dies away over the last 1.2 s.
            const double crowd = std::min(1.0, t / 0.3) * std::min(1.0, (len - t) / 1.2);
            Mono clap(static_cast<size_t>(0.02 * RATE), 0.0);
            for (size_t i = 0; i < clap.size(); ++i)
                clap[i] = rng.range(-1, 1) * std::exp(-static_cast<double>(i) / RATE / 0.004);
            // Each clapper's noise is kept roughly between half and twice its tone, so the hands
            // sound different.
            high_pass(clap, tone * 0.5);
            low_pass(clap, tone * 2.0);
            const size_t i0 = static_cast<size_t>(t * RATE);
            for (size_t i = 0; i < clap.size() && i0 + i < s.l.size(); ++i) {
                s.l[i0 + i] += clap[i] * gl * crowd;
                s.r[i0 + i] += clap[i] * gr * crowd;
            }
        }
    }
    return s;
}

// 16 bars at 96 bpm over Am7 D7 Gmaj7 Cmaj7: bass, pad, an FM piano and
// brushes. The tail past bar 16 folds into the start, so the loop is seamless.
Stereo music() {
    constexpr double BEAT = 60.0 / 96.0;
    constexpr double BAR = 4 * BEAT;
    // 60 / 96 = 0.625 s a beat and 2.5 s a bar. The recipe for this clip states the 40 s
    // separately, so a change of tempo or bar count must be made there as well.
    constexpr double LEN = 16 * BAR;  // 40 s
    constexpr double TAIL = 2.0;
    Rng rng(0x6d75);
    Stereo s{make(LEN + TAIL), make(LEN + TAIL)};
    // Note 69 is 440 Hz and 12 steps double the frequency, so 57 is 220 Hz.
    auto hz = [](int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); };
    // Chord tones (MIDI) and roots.
    const int chords[4][4] = {{57, 60, 64, 67}, {50, 54, 57, 60}, {55, 59, 62, 66}, {48, 52, 55, 59}};
    // Each root is an octave below the lowest tone of the chord in the same column; the two tables
    // must stay in the same order.
    const int roots[4] = {45, 38, 43, 36};
    // Mixes a finished voice into both sides at its own gains. Samples past the buffer's end are
    // dropped, so a voice may ring at most TAIL seconds beyond the last bar.
    auto add = [&](double start, const Mono& m, double gl, double gr) {
        const size_t i0 = static_cast<size_t>(start * RATE);
        for (size_t i = 0; i < m.size() && i0 + i < s.l.size(); ++i) {
            s.l[i0 + i] += m[i] * gl;
            s.r[i0 + i] += m[i] * gr;
        }
    };
    for (int bar = 0; bar < 16; ++bar) {
        const int c = bar % 4;
        const double t0 = bar * BAR;
        // Bass on beats 1 and 3.
        for (int beat : {0, 2}) {
            Mono m = make(BEAT * 1.9);
            // Beat 3 plays the fifth, 7 semitones above the root.
            const double f = hz(roots[c] + (beat == 2 ? 7 : 0));
            double ph = 0.0;
            for (size_t i = 0; i < m.size(); ++i) {
                const double t = static_cast<double>(i) / RATE;
                ph += 2 * PI * f / RATE;
                m[i] = (std::sin(ph) + 0.25 * std::sin(2 * ph)) * std::exp(-t / 0.6) * std::min(1.0, t / 0.004) *
                       std::min(1.0, (BEAT * 1.9 - t) / 0.02);
            }
            add(t0 + beat * BEAT, m, 0.5, 0.5);
        }
        // Pad: the chord held over the bar, two detuned voices spread apart.
        for (int n = 0; n < 4; ++n) {
            const double f = hz(chords[c][n] + 12);
            // Held 0.4 s into the next bar, where its fade-out overlaps the next chord's fade-in
            // and hides the change.
            Mono a = make(BAR + 0.4), b = make(BAR + 0.4);
            // Random starting phases keep the voices from all beginning at zero together and
            // peaking at once.
            double pa = rng.range(0, 2 * PI), pb = rng.range(0, 2 * PI);
            for (size_t i = 0; i < a.size(); ++i) {
                const double t = static_cast<double>(i) / RATE;
                const double env = std::min(1.0, t / 0.5) * std::min(1.0, (BAR + 0.4 - t) / 0.6);
                // The voices lie 0.3 percent above and below the pitch, about 441.3 and 438.7 Hz
                // for 440, and drift slowly against each other.
                pa += 2 * PI * f * 1.003 / RATE;
                pb += 2 * PI * f * 0.997 / RATE;
                a[i] = 0.05 * env * (std::sin(pa) + 0.2 * std::sin(2 * pa));
                b[i] = 0.05 * env * (std::sin(pb) + 0.2 * std::sin(2 * pb));
            }
            low_pass(a, 1800.0);
            low_pass(b, 1800.0);
            add(t0, a, 0.8, 0.3);
            add(t0, b, 0.3, 0.8);
        }
        // FM piano: chord stabs on the "and" of 2 and on 4.
        for (double at : {1.5, 3.0}) {
            // Starts at 1: the lowest chord tone is left to the bass and the pad.
            for (int n = 1; n < 4; ++n) {
                const double f = hz(chords[c][n] + 12);
                Mono m = make(BEAT * 1.5);
                double pc = 0.0, pm = 0.0;
                for (size_t i = 0; i < m.size(); ++i) {
                    const double t = static_cast<double>(i) / RATE;
                    // The modulator runs at the carrier's own frequency, so the added partials are
                    // whole multiples of the note and sound in tune.
                    pm += 2 * PI * f / RATE;
                    pc += 2 * PI * f / RATE;
                    // The falling index makes the attack bright and lets the tone mellow towards a
                    // plain sine.
                    const double index = 1.8 * std::exp(-t / 0.15);
                    m[i] = 0.08 * std::sin(pc + index * std::sin(pm)) * std::exp(-t / 0.45) * std::min(1.0, t / 0.003) *
                           std::min(1.0, (BEAT * 1.5 - t) / 0.02);
                }
                // The lowest of the three notes leans left and the highest leans right.
                add(t0 + at * BEAT, m, n == 1 ? 0.7 : 0.5, n == 3 ? 0.7 : 0.5);
            }
        }
        // Brushes: a swish on every beat, louder on 2 and 4.
        for (int beat = 0; beat < 4; ++beat) {
            Mono m = make(BEAT * 0.8);
            for (size_t i = 0; i < m.size(); ++i) {
                const double t = static_cast<double>(i) / RATE;
                m[i] = rng.range(-1, 1) * std::min(1.0, t / 0.02) * std::exp(-t / 0.12);
            }
            high_pass(m, 3000.0);
            low_pass(m, 9000.0);
            const double g = (beat % 2 == 1 ? 0.12 : 0.06);
            add(t0 + beat * BEAT, m, g * 0.7, g);
        }
    }
    // The notes ringing past the last bar are added onto the opening, where they would sound if
    // the piece went round again. A plain sum suffices because they decay by themselves; rolling()
    // needs a crossfade since its noise never stops.
    const size_t n = static_cast<size_t>(std::lround(LEN * RATE));
    for (size_t i = n; i < s.l.size(); ++i) {
        s.l[i - n] += s.l[i];
        s.r[i - n] += s.r[i];
    }
    s.l.resize(n);
    s.r.resize(n);
    return s;
}

std::vector<float> interleave(const Mono& m) { return std::vector<float>(m.begin(), m.end()); }

std::vector<float> interleave(const Stereo& s) {
    std::vector<float> out(s.l.size() * 2);
    for (size_t i = 0; i < s.l.size(); ++i) {
        out[2 * i] = static_cast<float>(s.l[i]);
        out[2 * i + 1] = static_cast<float>(s.r[i]);
    }
    return out;
}

using Maker = std::function<Mono()>;

// file describes what make returns, and nothing checks one against the other: the length given
// here must match the length the maker produces.
struct Recipe {
    SoundFile file;
    std::function<std::vector<float>()> make;
};

// Built once, on the first call. Order matters: generate_sounds() counts stream serials along it,
// so a recipe inserted in the middle changes the serial of each file after it.
const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> list = [] {
        std::vector<Recipe> r;
        auto mono = [&r](std::string path, double seconds, double peak, Maker m) {
            // The maker and the peak are captured by value because the stored function outlives
            // this helper's arguments.
            r.push_back({{std::move(path), seconds, 1, peak}, [m, peak] {
                             Mono b = m();
                             normalise(b, peak);
                             return interleave(b);
                         }});
        };
        auto stereo = [&r](std::string path, double seconds, double peak, std::function<Stereo()> m) {
            r.push_back({{std::move(path), seconds, 2, peak}, [m, peak] {
                             Stereo s = m();
                             normalise(s, peak);
                             return interleave(s);
                         }});
        };
        const std::string t = "sounds/";
        // The length appears twice in a row, once for the description and once for the maker; keep
        // both the same.
        mono(t + "ball_ball/ball_ball_soft_01.ogg", 0.06, TABLE_PEAK, [] { return ball_ball(0.06, 0.0006, 11); });
        mono(t + "ball_ball/ball_ball_medium_01.ogg", 0.07, TABLE_PEAK, [] { return ball_ball(0.07, 0.00045, 12); });
        mono(t + "ball_ball/ball_ball_normal_01.ogg", 0.08, TABLE_PEAK, [] { return ball_ball(0.08, 0.0003, 13); });
        mono(t + "ball_ball/ball_ball_01.ogg", 0.10, TABLE_PEAK, [] { return ball_ball(0.10, 0.00015, 14); });
        mono(t + "ball_ball/ball_ball_02.ogg", 0.10, TABLE_PEAK, [] { return ball_ball(0.10, 0.00017, 15); });
        mono(t + "ball_ball/ball_ball_03.ogg", 0.10, TABLE_PEAK, [] { return ball_ball(0.10, 0.0002, 16); });
        mono(t + "cushion/cushion_only_01.ogg", 0.15, TABLE_PEAK, [] { return cushion(0.15, 21); });
        mono(t + "pocket_drop/pocket_drop_pool_01.ogg", 0.35, TABLE_PEAK, [] { return pocket_drop(0.35, 4, 31); });
        mono(t + "pocket_drop/pocket_drop_pool_02.ogg", 0.45, TABLE_PEAK, [] { return pocket_drop(0.45, 5, 32); });
        mono(t + "pocket_drop/pocket_drop_pool_03.ogg", 0.6, TABLE_PEAK, [] { return pocket_drop(0.6, 7, 33); });
        mono(t + "cue_strike/cue_strike_soft_01.ogg", 0.05, TABLE_PEAK, [] { return cue_strike(0.05, 0.1, 41); });
        mono(t + "cue_strike/cue_strike_medium_01.ogg", 0.06, TABLE_PEAK, [] { return cue_strike(0.06, 0.4, 42); });
        mono(t + "cue_strike/cue_strike_medium_02.ogg", 0.06, TABLE_PEAK, [] { return cue_strike(0.06, 0.5, 43); });
        mono(t + "cue_strike/cue_strike_hard_01.ogg", 0.08, TABLE_PEAK, [] { return cue_strike(0.08, 0.75, 44); });
        mono(t + "cue_strike/cue_strike_very_hard_01.ogg", 0.10, TABLE_PEAK, [] { return cue_strike(0.10, 1.0, 45); });
        mono(t + "chalk/chalk_chalk_01.ogg", 0.35, TABLE_PEAK, [] { return chalk(0.35, 3, 51); });
        mono(t + "chalk/chalk_chalk_02.ogg", 0.45, TABLE_PEAK, [] { return chalk(0.45, 4, 52); });
        mono(t + "chalk/chalk_chalk_03.ogg", 0.55, TABLE_PEAK, [] { return chalk(0.55, 5, 53); });
        mono(t + "break/break_full_01.ogg", 1.2, TABLE_PEAK, [] { return break_shot(1.2, 1.0, 61); });
        mono(t + "break/break_full_02.ogg", 1.4, TABLE_PEAK, [] { return break_shot(1.4, 1.0, 62); });
        mono(t + "break/break_soft_01.ogg", 0.5, TABLE_PEAK, [] { return break_shot(0.5, 0.3, 63); });
        mono(t + "break/break_soft_02.ogg", 0.6, TABLE_PEAK, [] { return break_shot(0.6, 0.4, 64); });
        mono(t + "break/break_soft_03.ogg", 0.7, TABLE_PEAK, [] { return break_shot(0.7, 0.5, 65); });
        mono(t + "break/break_soft_04.ogg", 0.8, TABLE_PEAK, [] { return break_shot(0.8, 0.6, 66); });
        mono(t + "rack/rack_rack_01.ogg", 0.2, TABLE_PEAK, [] { return rack(0.2, 71); });
        mono(t + "rack/rack_rack_02.ogg", 0.2, TABLE_PEAK, [] { return rack(0.2, 72); });
        mono(t + "rolling/rolling_01.ogg", 2.5, TABLE_PEAK, [] { return rolling(2.5, 81); });
        mono(t + "rolling/rolling_02.ogg", 3.0, TABLE_PEAK, [] { return rolling(3.0, 82); });
        mono(t + "rolling/rolling_03.ogg", 3.5, TABLE_PEAK, [] { return rolling(3.5, 83); });
        mono(t + "ui/white_ball_foul.ogg", 0.4, UI_PEAK, white_ball_foul);
        mono(t + "ui/timer_tick.ogg", 0.03, UI_PEAK, timer_tick);
        mono(t + "ui/time_up_buzzer.ogg", 0.8, UI_PEAK, buzzer);
        mono(t + "ui/victory_fanfare.ogg", 2.5, UI_PEAK, fanfare);
        mono(t + "ui/defeat_sting.ogg", 1.5, UI_PEAK, defeat);
        mono(t + "ui/pocket_select_confirm.ogg", 0.2, UI_PEAK, rising_pair);
        mono(t + "ui/ball_select.ogg", 0.1, UI_PEAK, blip);
        mono(t + "ui/ball_place.ogg", 0.15, UI_PEAK, ball_place);
        stereo(t + "ui/audience_applause.ogg", 3.0, APPLAUSE_PEAK, applause);
        mono(t + "ui/ui_click.ogg", 0.03, UI_PEAK, ui_click);
        stereo("music/menu_music_midnight_break_loop.ogg", 40.0, MUSIC_PEAK, music);
        return r;
    }();
    return list;
}

}  // namespace

// Hands out the descriptions in recipe order without synthesising anything.
const std::vector<SoundFile>& sound_files() {
    static const std::vector<SoundFile> files = [] {
        std::vector<SoundFile> f;
        for (const Recipe& r : recipes()) f.push_back(r.file);
        return f;
    }();
    return files;
}

// Matches by path alone and ignores the other fields; an unknown path gives an empty vector. The
// samples are normalised but have not been through the encoder, and each call computes them
// afresh.
std::vector<float> synthesise(const SoundFile& file) {
    for (const Recipe& r : recipes())
        if (r.file.path == file.path) return r.make();
    return {};
}

// Stops at the first failure with the reason in error; files written before that stay on disk.
bool generate_sounds(const std::string& out, std::string& error) {
    int serial = SERIAL_BASE;
    for (const Recipe& r : recipes()) {
        const std::filesystem::path path = std::filesystem::path(out) / r.file.path;
        if (!make_folder(path.parent_path().string(), error)) return false;
        std::vector<float> samples = r.make();
        if (!write_ogg(path.string(), samples, r.file.channels, RATE, serial, QUALITY, error)) return false;
        // The encoder smooths sharp peaks (noise bursts most): one pass of
        // correction brings the decoded peak back to the level asked for.
        std::string why;
        auto decoded = AudioClip::load_ogg(path.string(), why);
        if (!decoded) {
            error = path.string() + ": " + why;
            return false;
        }
        double peak = 0.0;
        for (float v : decoded->samples) peak = std::max(peak, static_cast<double>(std::fabs(v)));
        // Asked for -6 and decoded at -7, off is +1 and the gain below is 1.122. The floor of 1e-9
        // keeps the logarithm finite for a silent clip.
        const double off = r.file.peak_db - 20.0 * std::log10(std::max(peak, 1e-9));
        // Within a quarter of a decibel the first encoding is kept.
        if (std::fabs(off) > 0.25) {
            const float g = static_cast<float>(std::pow(10.0, off / 20.0));
            // Scales the original samples, not the decoded ones, so encoding losses do not add up.
            // Raising the level can pass full scale, hence the clamp.
            for (float& v : samples) v = std::clamp(v * g, -1.0f, 1.0f);
            // Replaces the file under the same serial; the level is not measured again.
            if (!write_ogg(path.string(), samples, r.file.channels, RATE, serial, QUALITY, error)) return false;
        }
        ++serial;
    }
    return true;
}

}  // namespace velk::assetgen
