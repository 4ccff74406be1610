// Snooker table geometry and ball values. The snooker model is made for a
// 0.02625 m ball; the whole table is scaled so the game's ball radius fits.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "physics/physics_constants.h"
#include "physics/vec2.h"

namespace velk::Snooker {

inline constexpr double SCALE = C::R / 0.02625;
inline constexpr double BAULK = -1.0475 * SCALE;
inline constexpr double D_RADIUS = 0.292 * SCALE;
inline constexpr Vec2 HEAD{BAULK - 0.12 * SCALE, -0.1 * SCALE};
inline constexpr double FRAME_W = 3.859 * SCALE;
inline constexpr double FRAME_H = 2.068 * SCALE;
inline constexpr double FRAME_TOP = 0.04 * SCALE;

// Colours yellow, green, brown, blue, pink, black and their name keys.
inline constexpr std::array<int, 6> COLORS{16, 17, 18, 19, 20, 21};
inline constexpr std::array<std::string_view, 6> NAMES{"SN_YELLOW", "SN_GREEN", "SN_BROWN",
                                                       "SN_BLUE",   "SN_PINK",  "SN_BLACK"};

// Points of a potted ball: 2 to 7 for the colours, 1 for a red, and 4 (the
// least foul penalty) for the cue ball or no ball.
int value(int id);

// The colour's spot on the scaled table; none for an id that is no colour.
std::optional<Vec2> spot(int id);

}  // namespace velk::Snooker
