#pragma once
// One stroke the computer considers: made by the planner's generators,
// scored by a trial simulation, perturbed into the executed decision.
#include <optional>
#include <string>
#include <string_view>

#include "physics/vec2.h"

namespace velk {

enum class CandidateKind { POT, SAFE, BANK, SAFE_CUSHION, COMBO, CAROM, BREAK, FALLBACK };

// "pot", "safe", "bank", "safe_cushion", "combo", "carom", "break", "fallback".
std::string_view kind_name(CandidateKind kind);

struct ShotCandidate {
    CandidateKind kind = CandidateKind::POT;
    Vec2 dir;            // unit, simulation axes
    double v0 = 0.0;     // cue speed, m/s
    Vec2 offset;         // tip offset, m, already limited
    Vec2 cue;            // where the cue ball stands for this stroke
    int target = -1;     // first ball aimed at
    std::string pocket;  // pocket name of a pot, bank or combination; "" otherwise
    double q = 0.0;      // geometric quality for ranking
    // Absent for breaks and the fallback.
    std::optional<double> cut;    // degrees
    std::optional<double> d1;     // m, cue ball to contact
    std::optional<double> d2;     // m, object ball to pocket
    std::optional<double> win;    // radians, pocket window half-angle
    std::optional<Vec2> end_cue;  // where the cue ball stopped in the trial
};

}  // namespace velk
