#pragma once
// The cue stroke: parameter check with fixed texts, and the cue ball's motion
// after the impulse.
#include <numbers>
#include <string>

#include "physics/motion.h"
#include "physics/vec2.h"

namespace velk::CueStrike {

inline constexpr double MAX_ELEVATION = std::numbers::pi / 6.0;  // 30 degrees

// Empty when the stroke is valid, else the first failing check's text.
// direction: unit vector in simulation axes; v0: cue speed, m/s;
// offset: tip contact point on the ball's face, m (x right of the aim, y up);
// elevation: radians above the horizontal.
std::string validate(Vec2 direction, double v0, Vec2 offset, double elevation);

Motion compute(Vec2 direction, double v0, Vec2 offset, double elevation = 0.0);

}  // namespace velk::CueStrike
