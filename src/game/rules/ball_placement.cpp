/*
 * Decides where a ball may be put down and moves a wished point to an allowed one.
 * `invalid_reason` holds the rules, and both the clamp (outside the D) and the search along a line
 * test their candidates with it. The clamp passes no other balls, so its answer can still overlap
 * one and the caller has to check for that.
 */
#include "game/rules/ball_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/game_constants.h"
#include "physics/physics_constants.h"

namespace velk::ball_placement {

namespace {

constexpr double MIN_BALL_GAP = 2 * C::R + CLEARANCE;
constexpr double CUSHION_TOLERANCE = 1e-6;
constexpr double D_TOLERANCE = 1e-6;
// A ball exactly one gap away is clear; free_spot steps by that gap, and the
// rounding of the step must not make the next point overlap the last ball.
constexpr double BALL_GAP_ROUNDING = 1e-9;
constexpr double MIN_BALL_GAP_SQ = (MIN_BALL_GAP - BALL_GAP_ROUNDING) * (MIN_BALL_GAP - BALL_GAP_ROUNDING);

bool over_pocket(Vec2 pos, const TableLayout& layout) {
    for (const Hole& h : layout.holes)
        if (h.contains(pos)) return true;
    for (const Pocket& p : layout.pockets) {
        const Vec2 r = pos - Vec2{p.ax, p.ay};
        const double depth = -r.dot(Vec2{p.nx, p.ny});  // beyond the mouth, away from the table
        const double along = r.dot(Vec2{p.ux, p.uy});
        if (depth > 0 && along >= 0 && along <= p.length) return true;
    }
    return false;
}

}  // namespace

std::string_view invalid_reason(Vec2 pos, const TableLayout& layout, std::span<const Vec2> others,
                                bool behind_head) {
    // The first failing test names the reason: a point both over a pocket and too near a cushion
    // reports the pocket.
    if (std::fabs(pos.x) > layout.nose_x || std::fabs(pos.y) > layout.nose_y) return OUTSIDE;
    if (over_pocket(pos, layout)) return POCKET;
    // The tolerance lets a point clamped to exactly one radius from the cushion pass despite
    // rounding.
    if (layout.distance_to_cushions(pos) < C::R - CUSHION_TOLERANCE) return CUSHION;
    for (Vec2 o : others)
        if ((pos - o).length_squared() < MIN_BALL_GAP_SQ) return BALL;
    if (behind_head) {
        if (layout.placement_d) {
            if (pos.x > layout.d_center.x + D_TOLERANCE ||
                (pos - layout.d_center).length() > layout.d_radius + D_TOLERANCE)
                return SNOOKER_D;
        } else if (pos.x > GC::HEAD_SPOT.x) {
            return HEAD_STRING;
        }
    }
    return {};
}

bool is_valid(Vec2 pos, const TableLayout& layout, std::span<const Vec2> others, bool behind_head) {
    return invalid_reason(pos, layout, others, behind_head).empty();
}

Vec2 clamp_to_area(Vec2 pos, const TableLayout& layout, bool behind_head) {
    if (behind_head && layout.placement_d) {
        Vec2 d = pos - layout.d_center;
        // The flat side of the D is cut first, so the scaling cannot push the point back over it.
        // With radius 0.3, an offset of (0.2, 0.4) becomes (0, 0.4) and then (0, 0.3).
        d.x = std::min(d.x, 0.0);
        const double len = d.length();
        if (len > layout.d_radius) d = d * (layout.d_radius / len);
        return layout.d_center + d;
    }
    if (is_valid(pos, layout, {}, behind_head)) return pos;

    const double lim_x = layout.nose_x - C::R;
    const double lim_y = layout.nose_y - C::R;
    const double x_max = behind_head ? std::min(lim_x, GC::HEAD_SPOT.x) : lim_x;
    const Vec2 c{std::clamp(pos.x, -lim_x, x_max), std::clamp(pos.y, -lim_y, lim_y)};
    if (is_valid(c, layout, {}, behind_head)) return c;

    // Grows rings around the clamped point and stops at the first one with a valid candidate,
    // taking the candidate nearest to the wished `pos`, not to `c`.
    for (double r = CLAMP_STEP; r <= CLAMP_MAX_R; r += CLAMP_STEP) {
        bool found = false;
        Vec2 best{};
        double best_d2 = 0;
        for (int k = 0; k < CLAMP_DIRS; ++k) {
            const double a = 2 * std::numbers::pi * k / CLAMP_DIRS;
            const Vec2 p = c + Vec2{std::cos(a), std::sin(a)} * r;
            if (!is_valid(p, layout, {}, behind_head)) continue;
            const double d2 = (p - pos).length_squared();
            if (!found || d2 < best_d2) {
                found = true;
                best = p;
                best_d2 = d2;
            }
        }
        if (found) return best;
    }
    // No ring had a valid point, and `c` itself failed `is_valid` above, so a caller cannot take
    // the result as valid.
    return c;
}

// Tries `start` and points one ball gap apart along `dir`, then the same the other way; `dir`
// needs length 1 for that spacing. If every point tried is blocked, `start` comes back although it
// is blocked too.
Vec2 free_spot(Vec2 start, Vec2 dir, const TableLayout& layout, std::span<const Vec2> others) {
    for (double sign : {1.0, -1.0}) {
        Vec2 p = start;
        for (int i = 0; i < FREE_SPOT_STEPS; ++i) {
            if (is_valid(p, layout, others, false)) return p;
            p = p + dir * (sign * MIN_BALL_GAP);
        }
    }
    return start;
}

}  // namespace velk::ball_placement
