#pragma once
// Where a ball may be put on the table: the cue ball in hand, the break drag,
// the computer's placements and respotted balls. Stateless operations over
// the table layout and the other balls' positions (the ball being placed is
// left out of them). Two areas: anywhere on the bed, and behind the head
// string, which on a layout with a D means inside the D.
#include <span>
#include <string_view>

#include "physics/table_layout.h"
#include "physics/vec2.h"

namespace velk {

namespace ball_placement {

inline constexpr double CLEARANCE = 0.0005;  // extra gap to another ball
inline constexpr double CLAMP_STEP = 0.004;
inline constexpr double CLAMP_MAX_R = 0.4;
inline constexpr int CLAMP_DIRS = 32;
inline constexpr int FREE_SPOT_STEPS = 60;

// Reasons, in the order they are tested; empty: the position is valid.
inline constexpr std::string_view OUTSIDE = "outside";
inline constexpr std::string_view POCKET = "pocket";
inline constexpr std::string_view CUSHION = "cushion";
inline constexpr std::string_view BALL = "ball";
inline constexpr std::string_view SNOOKER_D = "snooker_d";
inline constexpr std::string_view HEAD_STRING = "head_string";

std::string_view invalid_reason(Vec2 pos, const TableLayout& layout, std::span<const Vec2> others,
                                bool behind_head);
bool is_valid(Vec2 pos, const TableLayout& layout, std::span<const Vec2> others, bool behind_head);
// The nearest allowed point to a requested one, other balls ignored.
Vec2 clamp_to_area(Vec2 pos, const TableLayout& layout, bool behind_head);
// The first valid point anywhere on the bed stepping 2R + CLEARANCE from
// start along dir, then against it; start itself when there is none.
Vec2 free_spot(Vec2 start, Vec2 dir, const TableLayout& layout, std::span<const Vec2> others);

}  // namespace ball_placement

namespace Placement = ball_placement;

}  // namespace velk
