// One second of the mix a busy table makes: 16 pitched, panned voices and
// three looping rolling voices behind low-pass filters whose cutoffs move.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/mixer.h"
#include "engine/core/scene_tree.h"

namespace velk {
namespace {

// Repeatable noise: the same seed gives the same samples, all within -0.3 to 0.3. Two seconds make
// 96000 samples.
std::shared_ptr<const AudioClip> noise_clip(double seconds, uint32_t seed) {
    auto c = std::make_shared<AudioClip>();
    c->rate = 48000;
    c->samples.resize(static_cast<size_t>(seconds * 48000));
    for (float& s : c->samples) {
        // Unsigned overflow wraps modulo 2^32, which this generator relies on. Read as signed,
        // 2^30 becomes 0.5 * 0.3 = 0.15.
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0 * 0.3);
    }
    return c;
}

void BM_MixSecond(benchmark::State& state) {
    // Declared first so that it is destroyed last: the device and the players in the tree all
    // refer to it.
    Mixer mixer;
    SceneTree tree;
    NullAudioDevice device(mixer);
    const int sfx = mixer.add_bus("SFX");
    (void)sfx;
    std::vector<AudioPlayer*> voices;
    std::vector<LowPassEffect*> filters;
    for (int i = 0; i < 16; ++i) {
        const std::string bus = "SFXVoice" + std::to_string(i);
        const int b = mixer.add_bus(bus);
        mixer.set_bus_send(b, "SFX");
        // Spreads the voices evenly about the centre, from -7.5 / 8 = -0.9375 for the first to
        // 0.9375 for the last.
        static_cast<PannerEffect*>(mixer.add_bus_effect(b, std::make_unique<PannerEffect>((i - 7.5) / 8.0)));
        auto p = std::make_unique<AudioPlayer>("v" + std::to_string(i), &mixer);
        p->set_clip(noise_clip(2.0, 17u + i));
        p->set_bus(bus);
        // At pitch 1.9, the highest here, a two-second clip lasts little over one second; looping
        // keeps the voice count constant however many iterations run.
        p->set_loop(true);
        p->set_pitch_scale(0.7 + 0.08 * i);
        p->set_volume_db(-12.0);
        voices.push_back(tree.root()->add_child(std::move(p)));
    }
    for (int k = 0; k < 3; ++k) {
        const std::string bus = "RollVoice" + std::to_string(k);
        const int b = mixer.add_bus(bus);
        mixer.set_bus_send(b, "SFX");
        // The mixer takes ownership of the filter; the plain pointer is kept only to move the
        // cutoff during the run.
        filters.push_back(static_cast<LowPassEffect*>(mixer.add_bus_effect(b, std::make_unique<LowPassEffect>(500))));
        auto p = std::make_unique<AudioPlayer>("r" + std::to_string(k), &mixer);
        p->set_clip(noise_clip(3.0, 99u + k));
        p->set_bus(bus);
        p->set_loop(true);
        p->set_pitch_scale(0.95 + 0.05 * k);
        p->set_volume_db(-30.0);
        voices.push_back(tree.root()->add_child(std::move(p)));
    }
    for (AudioPlayer* v : voices) v->play();
    std::vector<float> out(Mixer::BLOCK * 2);
    // Kept outside the timed loop, so the sweep carries on from one iteration to the next.
    double phase = 0.0;
    for (auto _ : state) {
        // 48 000 frames in blocks, the cutoffs moving every block as the rolling layer moves them.
        for (int left = 48000; left > 0; left -= Mixer::BLOCK) {
            phase += 0.01;
            // Each cutoff swings between 500 and 2400 Hz, the three set one radian apart so they
            // differ within a block.
            for (int k = 0; k < 3; ++k) filters[static_cast<size_t>(k)]->set_cutoff_hz(1450 + 950 * std::sin(phase + k));
            // The last block is cut to the frames that remain when 48000 is no multiple of the
            // block size.
            device.render(out.data(), std::min(left, Mixer::BLOCK));
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frames"] = 48000;
}
BENCHMARK(BM_MixSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velk
