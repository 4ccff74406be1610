// The pocket drop on hand-made pocket entries: timing, fall, pull, fade, roll-on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/primitives.h"
#include "game/game_constants.h"
#include "game/table/pocket_drop.h"
#include "physics/table_sim.h"

namespace velk::test {
namespace {

// A minimal table for PocketDrop: a simulation, one node and one blob per ball, and a single
// pocket. The drops work on raw pointers to the nodes and to orient, so orient gets its full size
// before setup and a rig must stay where it was built. Because drops is declared after them, it is
// destroyed first.
struct DropRig {
    TableSim sim;
    std::vector<std::unique_ptr<MeshInstance3D>> nodes, blobs;
    std::vector<BallOrientation> orient;
    PocketDrop drops;
    const Vec2 centre{1.30, 0.66};

    explicit DropRig(int count = 3) {
        orient.resize(std::size_t(count));
        std::vector<GeometryInstance3D*> n, b;
        for (int i = 0; i < count; ++i) {
            nodes.push_back(std::make_unique<MeshInstance3D>());
            blobs.push_back(std::make_unique<MeshInstance3D>());
            n.push_back(nodes.back().get());
            b.push_back(blobs.back().get());
            sim.add_ball_xy(i, 0.1 * i, 0.0);
        }
        drops.setup(n, b, &orient, {centre});
    }
    // Ball id drops at (1.2, 0.6) moving along +x at speed.
    void pocket(int id, double speed, double entry_t = 0.0) {
        SimBall* ball = sim.get_ball(id);
        ball->px = 1.2;
        ball->py = 0.6;
        ball->vx = speed;
        ball->vy = 0.0;
        ball->pocket(0, entry_t);
        // poll() learns of a drop from this log, so changing the ball alone would start nothing.
        // The name is what drop_started passes on.
        sim.pocketed.push_back({id, entry_t, "corner"});
    }
};

TEST(PocketDropTest, FallTimingAndShape) {
    DropRig rig;
    EXPECT_NEAR(rig.drops.duration, 0.303134, 1e-6);
    int started = -1, finished_at = 0, updates = 0;
    std::string pocket_name;
    rig.drops.drop_started.connect([&](int id, std::string name, double) {
        started = id;
        pocket_name = name;
    });
    rig.drops.drop_finished.connect([&](int id) {
        EXPECT_EQ(id, 1);
        finished_at = updates;
    });
    rig.pocket(1, 0.0);
    rig.drops.poll(rig.sim);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(pocket_name, "corner");
    EXPECT_FALSE(rig.blobs[1]->is_visible());  // the shadow hides at the start
    EXPECT_EQ(rig.drops.active_count(), 1);
    rig.drops.poll(rig.sim);  // old entries are never replayed
    EXPECT_EQ(rig.drops.active_count(), 1);
    // The limit of 100 keeps a drop that never finishes from hanging the test; the check on
    // finished_at then fails with 0.
    while (finished_at == 0 && updates < 100) {
        ++updates;
        rig.drops.update(1.0 / 60.0);
    }
    // 0.303134 s * 60 = 18.2 frames, so the 19th update is the first to pass the end.
    EXPECT_EQ(finished_at, 19);
    EXPECT_FALSE(rig.nodes[1]->is_visible());
    // The node is used again when the ball returns, so the fade must not stay on it.
    EXPECT_EQ(rig.nodes[1]->transparency, 0.0f);
    EXPECT_EQ(rig.drops.active_count(), 0);
}

TEST(PocketDropTest, HeightPullSizeAndTransparency) {
    const double S = game_constants::BALL_VISUAL_SCALE;
    DropRig rig;
    rig.pocket(1, 0.0);  // at rest: no roll-on
    rig.drops.poll(rig.sim);
    rig.drops.update(0.15);
    const glm::vec3 p = rig.nodes[1]->position();
    EXPECT_NEAR(p.y, 0.004085, 1e-6);
    const double pull = 0.344573;
    EXPECT_NEAR(p.x, 1.2 + (rig.centre.x - 1.2) * pull, 1e-6);
    EXPECT_NEAR(-p.z, 0.6 + (rig.centre.y - 0.6) * pull, 1e-6);
    EXPECT_EQ(rig.nodes[1]->transparency, 0.0f);  // no fade before 75 %
    // Now at 0.28 s, or 92 % of the duration, which is well into the fade. Dividing by S below
    // leaves only the shrinking.
    rig.drops.update(0.13);
    EXPECT_NEAR(glm::length(rig.nodes[1]->transform().basis[0]) / S, 0.883399, 1e-5);
    EXPECT_NEAR(rig.nodes[1]->transparency, 0.416844, 1e-6);
    rig.drops.cancel(1);
    EXPECT_FALSE(rig.drops.is_active(1));
    EXPECT_EQ(rig.nodes[1]->transparency, 0.0f);
}

TEST(PocketDropTest, RollOnGrowsWithEntrySpeedUpToTheCap) {
    // Four times the speed, 2.0 against 0.5, gives only 0.05 against 0.03, because the cap takes
    // hold.
    for (auto [speed, roll] : {std::pair{2.0, 0.05}, {0.5, 0.03}, {0.0, 0.0}}) {
        SCOPED_TRACE(speed);
        DropRig rig;
        rig.pocket(2, speed);
        rig.drops.poll(rig.sim);
        EXPECT_NEAR(rig.drops.balls()[2].roll, roll, 1e-12);
    }
}

TEST(PocketDropTest, RestartsAndStartsAdvancedInALongStep) {
    DropRig rig;
    rig.sim.time = 0.2;
    rig.pocket(0, 1.0, 0.19);  // pocketed 0.01 s before the step ended
    rig.pocket(2, 1.0, 0.0);   // long ago: at most 0.05 s ahead
    rig.drops.poll(rig.sim);
    // The head start is the simulation time minus the entry time: 0.2 - 0.19 = 0.01. Ball 2 would
    // get 0.2 and is held to 0.05.
    EXPECT_NEAR(rig.drops.balls()[0].t, 0.01, 1e-12);
    EXPECT_NEAR(rig.drops.balls()[2].t, 0.05, 1e-12);
    rig.sim.pocketed.push_back({0, 0.2, "corner"});  // a second entry restarts without counting twice
    rig.drops.poll(rig.sim);
    EXPECT_EQ(rig.drops.active_count(), 2);
    EXPECT_EQ(rig.drops.balls()[0].t, 0.0);
    rig.sim.pocketed.clear();  // a new, shorter log
    // Three entries had been read by now. reset() must also forget that position, or the two
    // entries added next would count as already seen.
    rig.drops.reset();
    EXPECT_EQ(rig.drops.active_count(), 0);
    rig.sim.pocketed.push_back({1, 0.2, ""});
    rig.sim.pocketed.push_back({7, 0.2, ""});  // no such node: skipped
    rig.drops.poll(rig.sim);
    EXPECT_EQ(rig.drops.active_count(), 1);
}

}  // namespace
}  // namespace velk::test
