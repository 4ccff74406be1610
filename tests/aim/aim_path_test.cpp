// The probe on the pool layout: first events, the lines after a contact.
#include <gtest/gtest.h>

#include "game/aim/aim_path.h"
#include "physics/table_layout.h"

namespace velk {
namespace {

// Checks the aiming probe against geometry worked out by hand on the default pool layout, with no
// scene or view. gtest builds a new fixture for each test, so no test inherits a probe already
// used by another. Positions are ball centres in table coordinates.
class AimPathTest : public ::testing::Test {
protected:
    const TableLayout pool = TableLayout::load_default();
    AimPath probe;
};

TEST_F(AimPathTest, FullBallHitStopsAtTheGhostWithNoCueLine) {
    const AimPath::Others others{{1, {0.635, 0.0}}};
    const AimEvent ev = probe.first_event(pool, {-0.635, 0}, {1, 0}, others);
    EXPECT_EQ(ev.kind, "ball");
    EXPECT_EQ(ev.ball_id, 1);
    EXPECT_NEAR(ev.pos.x, 0.635 - 2 * C::R, 1e-6);
    EXPECT_NEAR(ev.pos.y, 0.0, 1e-9);
    // The centres start 1.27 apart and touch when 2R apart, so the cue ball travels 1.27 - 2R.
    EXPECT_NEAR(ev.dist, 1.27 - 2 * C::R, 1e-6);
    const PostContact post = probe.post_contact_lines(pool, ev.pos, {1, 0}, 1, {0.635, 0}, others, 0.18, 0.12);
    ASSERT_TRUE(post.target);
    EXPECT_FALSE(post.cue);
    // The line begins at the ball's far edge, R beyond its centre, and not at the centre.
    EXPECT_NEAR(post.target->first.x, 0.635 + C::R, 1e-9);
    EXPECT_NEAR((post.target->second - post.target->first).length(), 0.18, 1e-6);
}

TEST_F(AimPathTest, FirstEventsOfEachKind) {
    struct Case {
        const char* name;
        Vec2 start, dir;
        AimPath::Others others;
        const char* kind;
    };
    // Directions need not be unit length. In the cut, the path has risen 0.7 * 0.03 = 0.021 at the
    // ball's x, so it passes about 0.029 from the centre: off-centre, but still a hit.
    const Case cases[] = {
        {"empty table along the length", {0, 0}, {1, 0}, {}, "cushion"},
        {"into the corner pocket", {0.5, 0.2}, {pool.nose_x - 0.5, pool.nose_y - 0.2}, {}, "pocket"},
        {"a cut on a ball", {-0.5, 0}, {1, 0.03}, {{3, {0.2, 0.05}}}, "ball"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AimEvent ev = probe.first_event(pool, c.start, c.dir, c.others);
        EXPECT_EQ(ev.kind, c.kind);
        EXPECT_LE(ev.dist, AimPath::DEFAULT_MAX_DIST);
    }
    const AimEvent cushion = probe.first_event(pool, {0, 0}, {1, 0}, {});
    EXPECT_NEAR(cushion.normal.x, -1.0, 1e-6);  // the end cushion faces back along -x
    const AimEvent pocket = probe.first_event(pool, {0.5, 0.2}, {pool.nose_x - 0.5, pool.nose_y - 0.2}, {});
    EXPECT_FALSE(pocket.pocket.empty());
    EXPECT_EQ(AimPath::reach_for(pool), 4.0);
}

TEST_F(AimPathTest, ProbeRunsTwoSimulationsAndReusesThem) {
    const int before = probe.sims_run;
    probe.first_event(pool, {0, 0}, {1, 0}, {});
    EXPECT_EQ(probe.sims_run - before, 2);
    const AimEvent a = probe.first_event(pool, {0, 0}, {0.3, 1}, {{2, {0.1, 0.4}}});
    const AimEvent b = probe.first_event(pool, {0, 0}, {0.3, 1}, {{2, {0.1, 0.4}}});
    EXPECT_EQ(a.kind, b.kind);
    // Exact equality on purpose: state left in the probe by the first call would show here.
    EXPECT_EQ(a.pos, b.pos);
}

TEST_F(AimPathTest, ReflectTurnsAboutTheNormal) {
    // (1, -1) flipped about (0, 1) is (1, 1); the result comes back at unit length, hence the
    // square roots of 0.5.
    const Vec2 r = AimPath::reflect({1, -1}, {0, 1});
    EXPECT_NEAR(r.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(r.y, std::sqrt(0.5), 1e-12);
}

TEST_F(AimPathTest, SecondaryLinesStopAtTheCushion) {
    // An object ball near the side cushion: its line ends where its centre would meet it.
    const double y = pool.nose_y - C::R - 0.05;
    const Vec2 target{0.3, y};
    const Vec2 ghost = target - Vec2{0, 2 * C::R};
    // The centre has only 0.05 of travel left, less than the 0.18 asked for, so the cushion sets
    // the line's end.
    const PostContact post = probe.post_contact_lines(pool, ghost, {0, 1}, 4, target, {}, 0.18, 0.12);
    ASSERT_TRUE(post.target);
    EXPECT_NEAR(post.target->second.y, pool.nose_y - C::R, 0.002);
    // Closer than R to the cushion: no line at all.
    const Vec2 tight{0.3, pool.nose_y - C::R - 0.00001};
    EXPECT_FALSE(probe.post_contact_lines(pool, tight - Vec2{0, 2 * C::R}, {0, 1}, 4, tight, {}, 0.18, 0.12).target);
}

}  // namespace
}  // namespace velk
