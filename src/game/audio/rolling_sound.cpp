/*
 * Turns ball speeds into the sound of a few looping voices. Each update first rewrites the
 * caller's speed table and gathers the moving balls; voice_speeds then reduces these to one speed
 * per voice. That speed sets the voice's target level through target_db, and its pitch and filter
 * cutoff through u. Levels persist between updates and glide toward their targets, and a player is
 * started or stopped as its level crosses STOP_BELOW_DB.
 */
#include "game/audio/rolling_sound.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "game/audio/audio_buses.h"
#include "game/audio/sound_library.h"
#include "physics/table_sim.h"

namespace velk {

// Maps speed to 0..1: 0.06 gives 0, 1.28 gives 0.5, and 2.5 or more gives 1.
double RollingSound::u(double v) {
    return std::clamp((v - ROLL_MIN_SPEED) / (ROLL_FULL_SPEED - ROLL_MIN_SPEED), 0.0, 1.0);
}

// Expects the first count entries filled. Voice 0 blends the fastest ball with the sum of the
// others: speeds 2, 1, 1 give sqrt(4·0.6 + 4·0.4) = 2, while a lone ball at 2 gives about 1.55.
// Later voices take the next fastest balls directly, or 0 when there is none.
std::array<double, RollingSound::ROLL_VOICES> RollingSound::voice_speeds(std::array<double, SPEED_SLOTS> moving,
                                                                         int count) {
    std::sort(moving.begin(), moving.begin() + count, std::greater<>());
    std::array<double, ROLL_VOICES> v{};
    if (count > 0) {
        double rest = 0.0;
        for (int i = 1; i < count; ++i) rest += moving[static_cast<size_t>(i)];
        const double top = moving[0];
        v[0] = std::sqrt(top * top * (1.0 - ROLL_SUM_SHARE) + rest * rest * ROLL_SUM_SHARE);
    }
    for (int k = 1; k < ROLL_VOICES; ++k)
        v[static_cast<size_t>(k)] = k < count && moving[static_cast<size_t>(k)] >= ROLL_MIN_SPEED ? moving[static_cast<size_t>(k)] : 0.0;
    return v;
}

double RollingSound::target_db(double v, bool enabled) {
    if (!enabled || v < ROLL_MIN_SPEED) return SILENT_DB;
    // Runs from -40 dB at the minimum speed to -28 dB at full speed.
    return ROLL_MASTER_GAIN_DB + ROLL_DB_MIN + (ROLL_DB_MAX - ROLL_DB_MIN) * u(v);
}

void RollingSound::make_voices(Node& owner) {
    if (!ROLL_SOUND_ENABLED || has_voices()) return;
    Mixer& mixer = AudioServer::mixer();
    const auto& clips = SoundLibrary::clips("rolling");
    for (int k = 0; k < ROLL_VOICES; ++k) {
        const std::string name = fmt::format("RollVoice{}", k);
        int bus = mixer.bus_index(name);
        LowPassEffect* filter = nullptr;
        if (bus < 0) {
            bus = mixer.add_bus(name);
            mixer.set_bus_send(bus, AudioBuses::SFX_BUS);
            filter = static_cast<LowPassEffect*>(mixer.add_bus_effect(bus, std::make_unique<LowPassEffect>(ROLL_LP_MIN), 0));
        } else {
            // Buses outlive remove_voices, so a later call finds the filter on the existing bus.
            // It stays null if the first effect is of another type, and update then skips the
            // cutoff.
            filter = dynamic_cast<LowPassEffect*>(mixer.bus_effect(bus, 0));
        }
        auto p = std::make_unique<AudioPlayer>(fmt::format("RollPlayer{}", k));
        p->set_bus(name);
        // A voice without a clip still gets its player, but update never starts it.
        if (static_cast<size_t>(k) < clips.size()) p->set_clip(clips[static_cast<size_t>(k)]);
        p->set_loop(true);
        p->set_volume_db(SILENT_DB);
        _players[static_cast<size_t>(k)] = owner.add_child(std::move(p));
        _filters[static_cast<size_t>(k)] = filter;
        _level[static_cast<size_t>(k)] = SILENT_DB;
        _speed[static_cast<size_t>(k)] = 0.0;
    }
}

void RollingSound::stop_all() {
    for (AudioPlayer* p : _players)
        if (p) p->stop();
}

void RollingSound::remove_voices() {
    for (int k = 0; k < ROLL_VOICES; ++k) {
        AudioPlayer* p = _players[static_cast<size_t>(k)];
        if (!p) continue;
        p->stop();
        p->set_clip(nullptr);
        if (p->parent()) p->parent()->remove_child(p);  // the returned node is freed here
        _players[static_cast<size_t>(k)] = nullptr;
        _filters[static_cast<size_t>(k)] = nullptr;
    }
}

int RollingSound::playing() const {
    int n = 0;
    for (AudioPlayer* p : _players) n += p && p->is_playing() ? 1 : 0;
    return n;
}

void RollingSound::update(const TableSim& sim, bool enabled, double delta, std::array<double, SPEED_SLOTS>& speeds,
                          Rng& rng) {
    // Filled before the switch is checked, so the speed table stays current even with the layer
    // off or without voices.
    std::array<double, SPEED_SLOTS> moving{};
    int count = 0;
    for (int id = 0; id < SPEED_SLOTS; ++id) {
        const SimBall* b = sim.get_ball(id);
        if (!b) {
            speeds[static_cast<size_t>(id)] = 0.0;
            continue;
        }
        const double v = b->state == SimBall::POCKETED ? 0.0 : std::hypot(b->vx, b->vy);
        speeds[static_cast<size_t>(id)] = v;
        if (b->is_translating() && v >= ROLL_MIN_SPEED) moving[static_cast<size_t>(count++)] = v;
    }
    if (!ROLL_SOUND_ENABLED || !has_voices()) return;

    _speed = voice_speeds(moving, count);
    for (int k = 0; k < ROLL_VOICES; ++k) {
        const double v = _speed[static_cast<size_t>(k)];
        const double target = target_db(v, enabled);
        double& level = _level[static_cast<size_t>(k)];
        // Rises at 80 / 0.08 = 1000 dB per second and falls at 80 / 0.25 = 320, clamped at the
        // target: a 0.01 s step moves at most 10 dB up or 3.2 dB down.
        if (level < target)
            level = std::min(target, level + (-SILENT_DB) / ROLL_FADE_IN_SEC * delta);
        else
            level = std::max(target, level - (-SILENT_DB) / ROLL_FADE_OUT_SEC * delta);
        AudioPlayer* p = _players[static_cast<size_t>(k)];
        if (level > STOP_BELOW_DB) {
            p->set_volume_db(level);
            p->set_pitch_scale(ROLL_PITCH_MIN + (ROLL_PITCH_MAX - ROLL_PITCH_MIN) * u(v));
            if (LowPassEffect* f = _filters[static_cast<size_t>(k)]) f->set_cutoff_hz(ROLL_LP_MIN + (ROLL_LP_MAX - ROLL_LP_MIN) * u(v));
            if (!p->is_playing() && p->clip()) {
                const double len = p->length();
                // Starts at a random point, leaving the last half second out where length allows:
                // a 4 s clip starts between 0 and 3.5 s. Clips of 0.5 s or less start at 0.
                p->play(len > 0.5 ? rng.range(0.0, std::max(len - 0.5, 0.1)) : 0.0);
            }
        } else if (p->is_playing()) {
            p->stop();
        }
    }
}

}  // namespace velk
