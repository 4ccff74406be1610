// Cue-ball placement on a small hand-built table: a box of four cushions,
// a side pocket whose mouth lies inside the nose line, a hole in the foot
// right corner and, for snooker, a D.
#include "game/rules/ball_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/game_constants.h"
#include "physics/physics_constants.h"

namespace velk {
namespace {

namespace P = ball_placement;

// n must be a unit normal that points to the bed, as it is not derived from a and b. The two ends
// must differ, since the direction is divided by the length.
Seg seg(Vec2 a, Vec2 b, Vec2 n) {
    Seg s;
    s.ax = a.x, s.ay = a.y, s.bx = b.x, s.by = b.y;
    s.length = (b - a).length();
    s.ux = (b.x - a.x) / s.length, s.uy = (b.y - a.y) / s.length;
    s.nx = n.x, s.ny = n.y;
    return s;
}

// The corners go counter-clockwise from the lower left, x and y in parallel lists. The lo and hi
// values are the bounds of the same outline and must change with it.
Hole square_hole(Vec2 c, double half) {
    Hole h;
    h.xs = {c.x - half, c.x + half, c.x + half, c.x - half};
    h.ys = {c.y - half, c.y - half, c.y + half, c.y + half};
    h.lo_x = c.x - half, h.hi_x = c.x + half, h.lo_y = c.y - half, h.hi_y = c.y + half;
    return h;
}

TableLayout box_table() {
    TableLayout t;
    t.nose_x = 1.27;
    t.nose_y = 0.635;
    t.segments = {seg({-1.27, -0.635}, {1.27, -0.635}, {0, 1}), seg({1.27, -0.635}, {1.27, 0.635}, {-1, 0}),
                  seg({1.27, 0.635}, {-1.27, 0.635}, {0, -1}), seg({-1.27, 0.635}, {-1.27, -0.635}, {1, 0})};
    Pocket side;
    side.name = "Side_T";
    // The mouth line lies at y = 0.60, 0.035 inside the nose line, and runs from x = -0.06 to
    // 0.06. Its direction, normal and length are written by hand and must agree with these ends.
    side.ax = -0.06, side.ay = 0.60, side.bx = 0.06, side.by = 0.60;
    side.ux = 1, side.uy = 0, side.nx = 0, side.ny = -1, side.length = 0.12;
    t.pockets = {side};
    // Covers x from 1.22 to 1.32 and y from 0.585 to 0.685, so a part of it reaches into the bed.
    t.holes = {square_hole({1.27, 0.635}, 0.05)};
    return t;
}

// The allowed half of the D is the one with x up to -0.8, away from the foot end.
TableLayout snooker_table() {
    TableLayout t = box_table();
    t.placement_d = true;
    t.d_center = {-0.8, 0.0};
    t.d_radius = 0.29;
    return t;
}

TEST(BallPlacement, InvalidReason) {
    const TableLayout pool = box_table();
    const TableLayout snooker = snooker_table();
    const double R = C::R;
    const double gap = 2 * R;
    struct Case {
        const char* name;
        // A reference, so the layouts above must outlive the table of cases.
        const TableLayout& layout;
        Vec2 pos;
        std::vector<Vec2> others;
        bool behind_head;
        // Empty means the position is valid.
        std::string_view reason;
    };
    // Pairs of cases bracket each tolerance: between 0.5e-6 and 2e-6 at a cushion, between 0.0004
    // and 0.0006 from ball to ball. For the arc, (-1.0, 0.2) is 0.283 from the D's centre and
    // inside the radius of 0.29, while (-1.05, 0.2) is 0.320 away. Cases that break two rules fix
    // which reason wins.
    const Case cases[] = {
        {"middle of the bed", pool, {0.2, -0.1}, {}, false, ""},
        {"past the end nose line", pool, {1.2701, 0}, {}, false, "outside"},
        {"past the side nose line", pool, {0, -0.6351}, {}, false, "outside"},
        {"over a hole", pool, {1.24, 0.6}, {}, false, "pocket"},
        {"beyond a pocket mouth", pool, {0.0, 0.61}, {}, false, "pocket"},
        {"beyond the mouth line but beside the mouth", pool, {0.1, 0.61}, {}, false, "cushion"},
        {"R - 0.5e-6 from a cushion", pool, {0.3, -0.635 + R - 0.5e-6}, {}, false, ""},
        {"R - 2e-6 from a cushion", pool, {0.3, -0.635 + R - 2e-6}, {}, false, "cushion"},
        {"balls 2R + 0.0004 apart", pool, {0.1 + gap + 0.0004, 0}, {{0.1, 0}}, false, "ball"},
        {"balls 2R + 0.0006 apart", pool, {0.1 + gap + 0.0006, 0}, {{0.1, 0}}, false, ""},
        {"on the head string", pool, {-0.635, 0.2}, {}, true, ""},
        {"just past the head string", pool, {-0.635 + 1e-9, 0.2}, {}, true, "head_string"},
        {"past the head string, anywhere allowed", pool, {0.5, 0.2}, {}, false, ""},
        {"a ball outranks the head string", pool, {0.0, 0.0}, {{0.05, 0}}, true, "ball"},
        {"D centre", snooker, {-0.8, 0}, {}, true, ""},
        {"inside the D", snooker, {-1.0, 0.2}, {}, true, ""},
        {"toward the top of the D", snooker, {-0.8 + 2e-6, 0}, {}, true, "snooker_d"},
        {"outside the D's arc", snooker, {-1.05, 0.2}, {}, true, "snooker_d"},
        {"the D is not the head string", snooker, {-0.7, 0}, {}, false, ""},
        {"a pocket outranks the D", snooker, {0.0, 0.61}, {}, true, "pocket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::invalid_reason(c.pos, c.layout, c.others, c.behind_head), c.reason);
        // is_valid has to agree with invalid_reason in each case.
        EXPECT_EQ(P::is_valid(c.pos, c.layout, c.others, c.behind_head), c.reason.empty());
    }
}

TEST(BallPlacement, ClampToArea) {
    const TableLayout pool = box_table();
    const TableLayout snooker = snooker_table();
    // The furthest a ball's centre can go with the ball just touching the cushions.
    const double lim_x = 1.27 - C::R, lim_y = 0.635 - C::R;
    struct Case {
        const char* name;
        const TableLayout& layout;
        Vec2 pos;
        bool behind_head;
        Vec2 expected;
    };
    TableLayout island = box_table();  // a hole where the head string crosses the long axis
    // Covers y from -0.01 to 0.01. The point (-0.5, 0.003) is first moved to x = -0.635, inside
    // the hole; 0.003 + 0.008 = 0.011 then lies just beyond its edge.
    island.holes.push_back(square_hole({-0.635, 0.0}, 0.01));
    // The D case fixes an order: x goes back to -0.8 first, then the offset (0, 0.3) is cut to
    // 0.29. Cutting to the radius first would end near y = 0.065.
    const Case cases[] = {
        {"a valid point stays", pool, {0.3, 0.2}, false, {0.3, 0.2}},
        {"far up the table onto the D's arc", snooker, {0.5, 0.3}, true, {-0.8, 0.29}},
        {"inside the D stays", snooker, {-0.9, -0.1}, true, {-0.9, -0.1}},
        {"up the table to the head string", pool, {0.3, 0.1}, true, {-0.635, 0.1}},
        {"off the corner into the box", pool, {-2.0, 0.9}, false, {-lim_x, lim_y}},
        // The clamped point lies in the hole: the nearest valid point of the
        // first ring that has one (r = 0.008), here straight across the axis.
        {"ring search around a hole", island, {-0.5, 0.003}, true, {-0.635, 0.011}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vec2 got = P::clamp_to_area(c.pos, c.layout, c.behind_head);
        EXPECT_NEAR(got.x, c.expected.x, 1e-12);
        EXPECT_NEAR(got.y, c.expected.y, 1e-12);
    }
}

TEST(BallPlacement, FreeSpot) {
    const TableLayout pool = box_table();
    const Vec2 foot = GC::FOOT_SPOT;
    const double step = 2 * C::R + P::CLEARANCE;
    // The expected positions below are written with this number, so a change to the radius or the
    // clearance shows up here first.
    EXPECT_NEAR(step, 0.07617, 1e-12);

    std::vector<Vec2> none;
    EXPECT_EQ(P::free_spot(foot, {1, 0}, pool, none), foot);

    std::vector<Vec2> covered = {foot};
    // The start is taken, so the answer is one step along the given direction: 0.71117.
    Vec2 next = P::free_spot(foot, {1, 0}, pool, covered);
    EXPECT_NEAR(next.x, 0.635 + 0.07617, 1e-12);
    EXPECT_EQ(next.y, 0.0);

    // Every point toward the foot cushion blocked: search toward the head.
    std::vector<Vec2> line;
    // Ball k stands 0.005 beyond the k-th step from the foot spot, so each of those points is
    // covered; the last ball is at 1.17319. One step back, 0.55883 is 0.08117 from the nearest
    // ball, more than a step, and so free.
    for (int k = 0; k < 8; ++k) line.push_back({0.64 + k * step, 0});
    Vec2 back = P::free_spot(foot, {1, 0}, pool, line);
    EXPECT_NEAR(back.x, 0.635 - 0.07617, 1e-12);

    // Nothing free on either side: the start.
    TableLayout walled = box_table();
    // The hole covers the whole table, so even the start is not valid. The result of free_spot can
    // therefore be a blocked point.
    walled.holes.push_back(square_hole({0, 0}, 5.0));
    EXPECT_EQ(P::free_spot(foot, {1, 0}, walled, none), foot);
}

}  // namespace
}  // namespace velk
