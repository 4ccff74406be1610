#pragma once
// The rolling layer of the table sound engine: up to three looped noise
// voices whose level, pitch and brightness follow the fastest moving balls.
// The layer ships switched off, but its update is the only writer of the
// engine's speed table, which the pocket sound reads.
#include <array>
#include <cstddef>

#include "game/random/rng.h"

namespace velk {

class AudioPlayer;
class LowPassEffect;
class Node;
class TableSim;

class RollingSound {
public:
    static constexpr int ROLL_VOICES = 3;
    static constexpr double ROLL_MASTER_GAIN_DB = -32.0;
    static constexpr double ROLL_DB_MIN = -8.0, ROLL_DB_MAX = 4.0;
    static constexpr double ROLL_MIN_SPEED = 0.06, ROLL_FULL_SPEED = 2.5;
    static constexpr double ROLL_FADE_IN_SEC = 0.08, ROLL_FADE_OUT_SEC = 0.25;
    static constexpr double ROLL_LP_MIN = 500.0, ROLL_LP_MAX = 2400.0;
    static constexpr double ROLL_PITCH_MIN = 0.9, ROLL_PITCH_MAX = 1.12;
    static constexpr double ROLL_SUM_SHARE = 0.4;
    static constexpr double SILENT_DB = -80.0;
    static constexpr double STOP_BELOW_DB = -60.0;
    static constexpr int SPEED_SLOTS = 22;

    // The process-wide switch, shared by every engine instance; off as shipped.
    static inline bool ROLL_SOUND_ENABLED = false;

    static double u(double v);
    // Voice speeds from the moving speeds, fastest first.
    static std::array<double, ROLL_VOICES> voice_speeds(std::array<double, SPEED_SLOTS> moving, int count);
    static double target_db(double v, bool enabled);

    // Makes the three voices under `owner` (buses "RollVoice%d" sending to
    // "SFX", a low-pass first on each) when there are none.
    void make_voices(Node& owner);
    // Stops the voices at once and forgets them; the buses stay.
    void remove_voices();
    void stop_all();
    bool has_voices() const { return _players[0] != nullptr; }

    // Writes every ball's speed into the table (0 when pocketed or absent);
    // with voices, moves their levels and sets volume, rate and cutoff.
    void update(const TableSim& sim, bool enabled, double delta, std::array<double, SPEED_SLOTS>& speeds, Rng& rng);

    int playing() const;
    AudioPlayer* player(int k) const { return _players[static_cast<size_t>(k)]; }
    LowPassEffect* filter(int k) const { return _filters[static_cast<size_t>(k)]; }
    double level_db(int k) const { return _level[static_cast<size_t>(k)]; }
    double speed(int k) const { return _speed[static_cast<size_t>(k)]; }

private:
    std::array<AudioPlayer*, ROLL_VOICES> _players{};
    std::array<LowPassEffect*, ROLL_VOICES> _filters{};
    std::array<double, ROLL_VOICES> _level{SILENT_DB, SILENT_DB, SILENT_DB};
    std::array<double, ROLL_VOICES> _speed{};
};

}  // namespace velk
