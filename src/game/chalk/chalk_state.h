#pragma once
// How well the cue tip grips: per-player chalk levels, the safe tip offset
// they allow, the miscue that spoils a stroke beyond it, and the wear of
// every shot. A plain object: the chalk controller owns the match's copy,
// the computer opponent asks throw-away copies and seeds its draws with _mix.
#include <array>
#include <cstdint>

#include "physics/vec2.h"

namespace velk {

// Handed on with the strike into the shot record.
struct ChalkMeta {
    double chalk_level = 1.0;  // the shooter's level before this shot's wear
    double chalk_limit = 0.0;  // ball radii
    bool miscue = false;
    // Set only on a miscue.
    Vec2 requested_offset;
    double dir_error_deg = 0.0;
    double speed_loss = 0.0;
    double overshoot = 0.0;
    int64_t seed = 0;
    int64_t shot_index = 0;
};

// The verdict on one released stroke.
struct ShotAdjustment {
    bool miscue = false;
    Vec2 dir;                // unit, table axes
    double v0 = 0.0;         // cue speed, m/s
    Vec2 offset;             // tip offset, m
    double limit = 0.0;      // ball radii
    double overshoot = 0.0;  // ball radii
    ChalkMeta meta;
};

class ChalkState {
public:
    // Held in 32-bit precision on purpose: wear reads back as it would on
    // the stored level (1.0 - 0.06 == 0.9399999976).
    std::array<float, 2> levels{1.0f, 1.0f};
    int64_t match_seed = 1;
    int64_t shot_counter = 0;
    bool auto_chalk;

    ChalkState();

    void new_match(int64_t seed);
    double level(int player) const;
    void chalk(int player);

    // Safe offset in ball radii for a chalk level, elevation (radians) and difficulty.
    static double limit(double level, double elevation, int difficulty);
    double safe_ratio(int player, double elevation, int difficulty) const;
    // Chalk used by one shot with this tip offset (m) and power (0..1).
    static double wear_for(Vec2 offset, double power);

    // The miscue test; changes nothing.
    ShotAdjustment evaluate(int player, Vec2 direction, double speed, Vec2 offset, double elevation,
                            int difficulty) const;
    // Applies the wear of a fired shot and counts it.
    void commit(int player, Vec2 offset, double power, int difficulty);

    // Seed mixer on wrapping signed 64-bit arithmetic with arithmetic shifts.
    static int64_t _mix(int64_t a, int64_t b);

private:
    static int slot(int player) { return player == 1 ? 1 : 0; }
};

}  // namespace velk
