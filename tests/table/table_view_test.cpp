// The table view on the generated models: strikes, the frame step, racks,
// the ball and shadow nodes, re-spotting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/error_log.h"
#include "game/coords.h"
#include "game/game_constants.h"
#include "game/rules/ball_placement.h"
#include "table/table_scene.h"

namespace velk::test {
namespace {

namespace GC = game_constants;

// Drives a TableView through its own calls and checks that the simulation, the shot records, the
// scene nodes and the log agree with one another. A test strikes the cue ball or sets a state by
// hand, advances time, then reads the result back from view->sim and the ball nodes.
// view->step_frame advances the view alone by an exact frame, while tree.step runs the whole
// scene. Several tests reuse one view for many cases, so they call reset_game between cases; modes
// such as carom or snooker are set before that reset.
class TableViewTest : public TableSceneTest {
protected:
    // The base class must load the models before the view is added. A failed ASSERT in SetUp makes
    // GoogleTest skip the test body, which is why the tests use view->sim without checking it.
    void SetUp() override {
        TableSceneTest::SetUp();
        add_view();
        ASSERT_TRUE(view->is_set_up());
        ASSERT_TRUE(view->sim);
    }
    // Frames of dt until the balls rest and the view aims again.
    void run_to_rest(double dt = 1.0 / 60.0, int max_frames = 6000) {
        // The cap turns a shot that never settles into a failure instead of a hang: 6000 frames of
        // 1/60 s are 100 s of play. The ASSERT leaves only this helper, so the calling test still
        // runs on after it.
        for (int i = 0; i < max_frames && view->state != TableView::State::AIMING; ++i) tree.step(dt);
        ASSERT_EQ(view->state, TableView::State::AIMING);
    }
    // For shots that may end in PLACING, which run_to_rest would report as a failure. It asserts
    // nothing, so the caller has to check the state it ends in.
    void run_to_rest_or_placing() {
        for (int i = 0; i < 6000 && (view->state == TableView::State::SHOOTING || view->state == TableView::State::STRIKING); ++i)
            tree.step(1.0 / 60.0);
    }
    std::string last_line() const {
        auto e = ErrorLog::entries();
        return e.empty() ? std::string() : e.back().text;
    }
};

TEST_F(TableViewTest, StrikeGoesThroughStrikingAndIsRecordedOnce) {
    std::vector<std::string> order;
    // Both signals append to one list, so their order relative to each other can be checked as
    // well as their number.
    view->state_changed.connect([&](int s) { order.push_back("state " + std::to_string(s)); });
    view->shot_fired.connect([&](const ShotRecord& r) {
        order.push_back("shot");
        EXPECT_EQ(&r, &view->shots.back());  // the very record kept
    });
    // The collision check at the end of this test depends on logging being on without the test
    // asking for it.
    EXPECT_TRUE(view->sim->log_collisions);

    view->strike_cue({1, 0, 0}, 3.0, {0, 0});
    EXPECT_EQ(view->state, TableView::State::STRIKING);
    EXPECT_EQ(view->strike_progress, 0.0);
    // A second stroke while one is pending is dropped, with a line naming the state.
    view->strike_cue({0, 0, 1}, 5.0, {0, 0});
    EXPECT_TRUE(ErrorLog::contains("strike_cue ignored: state STRIKING"));

    // Half the progress after 0.03 s means the stroke lasts 0.06 s. The next 0.031 s brings the
    // total to 0.061 s, just past the end.
    view->step_frame(0.03);
    EXPECT_EQ(view->state, TableView::State::STRIKING);
    EXPECT_NEAR(view->strike_progress, 0.5, 1e-9);
    view->step_frame(0.031);
    EXPECT_EQ(view->state, TableView::State::SHOOTING);
    ASSERT_EQ(view->shots.size(), 1u);
    // The state is already SHOOTING when shot_fired runs, so a handler sees the new state. The
    // exact list also shows that the dropped stroke emitted nothing.
    EXPECT_EQ((std::vector<std::string>{"state 1", "state 2", "shot"}), order);
    const ShotRecord& r = view->shots[0];
    // The dropped stroke would have given y = -1 and 5 m/s, so these values show that the first
    // stroke was the one kept.
    EXPECT_NEAR(r.dir.x, 1.0, 1e-12);
    EXPECT_NEAR(r.dir.y, 0.0, 1e-12);
    EXPECT_EQ(r.v0, 3.0);
    EXPECT_FALSE(r.meta.has_value());
    EXPECT_TRUE(ErrorLog::contains(
        "SHOT #1 dir=(1.00000, 0.00000) v0=3.000 m/s offset=(0.0000, 0.0000) elevation=0.0 derece sim_t="));
    run_to_rest();
    EXPECT_GT(view->sim->collision_log.size(), 0u);  // the break reached the rack and was logged
}

TEST_F(TableViewTest, RejectedStrikeTakesNoNumber) {
    int fired = 0;
    view->shot_fired.connect([&](const ShotRecord&) { ++fired; });
    // The played radius is 0.05715 / 2 * 1.3240595, about 0.0378 m. The limit is therefore near
    // 0.0227 m, and 0.03 lies past it.
    view->strike_cue({1, 0, 0}, 3.0, {0.03, 0});  // beyond 0.6 R
    // One frame of 0.1 s outlasts the 0.06 s stroke, so the strike is resolved within this call.
    view->step_frame(0.1);
    EXPECT_EQ(view->state, TableView::State::AIMING);
    EXPECT_TRUE(view->shots.empty());
    EXPECT_EQ(fired, 0);
    ASSERT_TRUE(ErrorLog::contains("strike hatasi: "));
    EXPECT_NE(last_line(), "strike hatasi: ");  // the simulation's text follows
    EXPECT_EQ(view->sim->get_ball(0)->pos(), view->start_positions()[0]);

    ChalkMeta meta;
    meta.chalk_level = 0.5;
    view->strike_cue({0, 0, -1}, 1.0, {0, 0}, 0.1, -1, meta);
    EXPECT_NEAR(view->strike_visual_elevation, 0.1, 1e-12);  // -1: the physics elevation
    view->step_frame(0.1);
    ASSERT_EQ(view->shots.size(), 1u);
    EXPECT_NEAR(view->shots[0].dir.y, 1.0, 1e-12);  // scene -z is table +y
    ASSERT_TRUE(view->shots[0].meta);
    EXPECT_EQ(view->shots[0].meta->chalk_level, 0.5);
    // This is the second stroke of the test but still number 1, because the rejected one used no
    // number.
    EXPECT_TRUE(ErrorLog::contains("SHOT #1 dir=(0.00000, 1.00000) v0=1.000"));
    run_to_rest();
    view->reset_game();
    EXPECT_TRUE(view->shots.empty());
    // The earlier shot also logged "SHOT #1", so without clearing, the check below would pass on
    // the old line.
    ErrorLog::clear();
    view->strike_cue({1, 0, 0}, 2.0, {0, 0});
    view->step_frame(0.1);
    EXPECT_TRUE(ErrorLog::contains("SHOT #1 "));  // numbers restart with the game
}

TEST_F(TableViewTest, FrameStepClampsAndSubdividesSimulatedTime) {
    struct Case {
        double frame, scale, sim_time;
        int steps;
    };
    // The frame is clamped to 0.05 s first and scaled afterwards. In the last case 0.2 becomes
    // 0.05 and then 0.025; scaling first would give 0.1, clamped to 0.05. In the second, 0.05 *
    // 2.5 = 0.125 s is split into three steps, as a limit of 0.05 s per step requires.
    for (const Case c : {Case{0.2, 1.0, 0.05, 1}, Case{0.05, 2.5, 0.125, 3}, Case{0.01, 1.0, 0.01, 1},
                         Case{0.2, 0.5, 0.025, 1}}) {
        SCOPED_TRACE(c.frame);
        // The simulated time is compared as an absolute value, so every case needs the clock back
        // at zero.
        view->reset_game();
        view->time_scale = c.scale;
        view->step_frame(c.frame);
        EXPECT_NEAR(view->sim->time, c.sim_time, 1e-12);
        EXPECT_EQ(view->last_frame_steps, c.steps);
    }
    // One long frame in STRIKING strikes (raw frame time) and simulates the strike at once.
    view->reset_game();
    // The last case left the scale at 0.5, which would halve the 0.05 s expected below.
    view->time_scale = 1.0;
    view->strike_cue({1, 0, 0}, 3.0, {0, 0});
    // The stroke counts the full 0.1 s and ends; a clamped 0.05 s would fall short of its 0.06 s.
    // The simulation that follows in the same call still receives the clamped 0.05 s.
    view->step_frame(0.1);
    EXPECT_EQ(view->state, TableView::State::SHOOTING);
    EXPECT_NEAR(view->sim->time, 0.05, 1e-12);
    // At 3 m/s the ball covers at most about 0.15 m in 0.05 s, so 0.05 m proves movement and
    // leaves room for friction.
    EXPECT_GT(view->sim->get_ball(0)->px, view->start_positions()[0].x + 0.05);
    // Nothing moves or counts down while animating.
    view->reset_game();
    view->strike_cue({1, 0, 0}, 3.0, {0, 0});
    view->animating = true;
    view->step_frame(0.1);
    EXPECT_EQ(view->state, TableView::State::STRIKING);
    EXPECT_EQ(view->sim->time, 0.0);
}

TEST_F(TableViewTest, RacksAndStartPositions) {
    const double S = GC::BALL_VISUAL_SCALE;
    EXPECT_NEAR(S, 1.3240595, 1e-7);
    const auto& start = view->start_positions();
    ASSERT_EQ(start.size(), 16u);
    EXPECT_NEAR(start[0].x, GC::HEAD_SPOT.x, 1e-6);
    EXPECT_NEAR(start[1].x, GC::FOOT_SPOT.x, 1e-6);  // the apex stays on the foot spot
    EXPECT_NEAR(start[1].y, 0.0, 1e-6);
    // Touching model balls (0.05715 m apart) start touching at the played size.
    EXPECT_NEAR(2 * GC::BALL_MODEL_RADIUS * S, 2 * C::R, 1e-9);
    // Balls 1 and 9 are a row apart in the model's rack (0.0495 along, 0.0286 across).
    const double model_d = std::hypot(0.0495, 0.0286);
    // The model distance is about 0.0572 m, and times S it is 0.0757 m, one played ball diameter.
    // The rack thus grows away from its fixed apex by the same factor as the balls.
    EXPECT_NEAR(std::hypot(start[9].x - start[1].x, start[9].y - start[1].y), model_d * S, 2e-4);

    auto* diamond = game->get_node<Node3D>("Racks/Rack_Diamond");
    ASSERT_TRUE(diamond);
    EXPECT_NEAR(diamond->position().x, 0.766082, 1e-6);
    EXPECT_FALSE(diamond->is_visible());
    // A rotation keeps the length of a basis column, so that length is the node's scale.
    EXPECT_NEAR(glm::length(diamond->transform().basis[0]), S, 1e-5);
    EXPECT_EQ(view->get_rack(), game->get_node<Node3D>("Racks/Rack_Triangle"));

    struct Case {
        const char* name;
        TableView::Rack rack;
        bool carom;
        std::vector<int> pocketed;
    };
    TableView::Rack nine;
    // The shift of 0.01 makes each position differ from the start position, so a view that ignored
    // the rack source would fail the exact comparison below.
    for (int i = 1; i <= 9; ++i) nine[i] = start[std::size_t(i)] + Vec2{0.01, 0.0};
    const std::vector<Case> cases = {
        {"eight-ball", {}, false, {}},
        {"nine-ball", nine, false, {10, 11, 12, 13, 14, 15}},
        {"carom", {{0, {-0.3, 0.2}}, {1, {-0.3, 0.0}}, {3, {0.6, 0.0}}}, true, {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->carom_mode = c.carom;
        // The lambda holds a reference into cases, which outlives the loop. The source left
        // installed by the last case therefore still has a rack to read until it is cleared
        // further down.
        view->rack_source = [&] { return c.rack; };
        view->reset_game();
        // The flag follows from a rack being supplied, not from nine-ball as such, so the carom
        // case expects it too.
        EXPECT_EQ(view->diamond_rack, !c.rack.empty());
        for (int i = 0; i < 16; ++i) {
            const SimBall* b = view->sim->get_ball(i);
            ASSERT_TRUE(b);
            const bool pocketed = std::find(c.pocketed.begin(), c.pocketed.end(), i) != c.pocketed.end();
            EXPECT_EQ(b->state == SimBall::POCKETED, pocketed) << i;
            EXPECT_EQ(view->get_ball_node(i)->is_visible(), !pocketed) << i;
            Vec2 want = start[std::size_t(i)];
            // Balls the rack doesn't list are expected on their start positions. Outside carom
            // that holds for ball 0 even if a rack were to list it.
            if (c.rack.count(i) && (i != 0 || c.carom)) want = c.rack.at(i);
            if (!pocketed) {
                EXPECT_EQ(b->pos(), want) << i;
            }
        }
    }
    EXPECT_EQ(view->get_rack(), nullptr);  // none in carom

    // Carom: the mover's ball is always ball 0.
    const Vec2 p0 = view->sim->get_ball(0)->pos(), p1 = view->sim->get_ball(1)->pos();
    view->set_carom_player(0);  // the current player: nothing
    EXPECT_EQ(view->sim->get_ball(0)->pos(), p0);
    view->set_carom_player(1);
    EXPECT_EQ(view->sim->get_ball(0)->pos(), p1);
    EXPECT_EQ(view->sim->get_ball(1)->pos(), p0);
    auto colour = [&](int id) {
        auto m = std::dynamic_pointer_cast<StandardMaterial>(view->get_ball_node(id)->material_override);
        // A ball without its own material yields -1 in each channel, which no real colour can
        // equal.
        return m ? glm::ivec3(glm::round(glm::vec3(m->albedo) * 255.0f)) : glm::ivec3(-1);
    };
    EXPECT_EQ(colour(0), glm::ivec3(0xff, 0xd5, 0x24));
    EXPECT_EQ(colour(1), glm::ivec3(0xff, 0xf8, 0xe8));
    EXPECT_EQ(colour(3), glm::ivec3(0xd5, 0x1e, 0x28));
    view->carom_mode = false;
    view->rack_source = nullptr;
    view->reset_game();
    view->set_carom_player(1);  // outside carom: nothing
    EXPECT_EQ(view->carom_player, 0);
    EXPECT_EQ(view->get_ball_node(1)->material_override, nullptr);
}

TEST_F(TableViewTest, SnookerSetIsMadeOnceAndSwitchesBack) {
    view->configure_snooker(true);
    view->configure_snooker(true);
    int sets = 0;
    // Matching the start of the name also counts a second set that was added under a name with a
    // suffix.
    for (Node* c : game->children()) sets += c->name().rfind("SnookerBalls", 0) == 0;
    EXPECT_EQ(sets, 1);
    view->reset_game();
    EXPECT_EQ(view->ball_count(), 22);
    EXPECT_EQ(view->sim->balls.size(), 22u);
    EXPECT_FALSE(game->get_node<Node3D>("Balls")->is_visible());
    ASSERT_TRUE(view->get_blob_node(21));
    // Snooker nodes carry their scale in the mesh: the node basis is the bare turn.
    EXPECT_NEAR(glm::length(view->get_ball_node(5)->transform().basis[0]), 1.0, 1e-6);
    // Start positions are the scaled nodes' own places.
    const Vec2 s5 = view->start_positions()[5];
    EXPECT_NEAR(view->sim->get_ball(5)->px, s5.x, 1e-6);
    view->configure_snooker(false);
    view->reset_game();
    EXPECT_EQ(view->ball_count(), 16);
    EXPECT_TRUE(game->get_node<Node3D>("Balls")->is_visible());
    // Switching back hides the set and leaves it in the tree, so the lookup still finds it.
    EXPECT_FALSE(game->get_node<Node3D>("SnookerBalls")->is_visible());
    EXPECT_EQ(view->get_blob_node(16), nullptr);
}

TEST_F(TableViewTest, NodesFollowTheSimulation) {
    const double S = GC::BALL_VISUAL_SCALE;
    // The sideways part of the direction gives the cue ball a y that changes, so a wrong sign
    // between table y and scene z would show up.
    view->strike_cue({1, 0, 0.2}, 4.0, {0.0, 0.01});
    // 20 frames are 0.33 s; the stroke takes the first 0.06 s, leaving about 0.27 s of motion.
    for (int i = 0; i < 20; ++i) tree.step(1.0 / 60.0);
    for (int id : {0, 1, 5}) {
        const SimBall* b = view->sim->get_ball(id);
        if (b->state == SimBall::POCKETED) continue;
        auto* node = view->get_ball_node(id);
        // Unlike the snooker set, these nodes carry the played scale themselves, so it is
        // multiplied into the expected turn.
        const glm::dmat3 want = view->orientations()[std::size_t(id)].basis * S;
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) EXPECT_NEAR(node->transform().basis[c][r], want[c][r], 1e-5);
        EXPECT_NEAR(node->position().x, b->px, 1e-6);
        EXPECT_NEAR(node->position().y, C::R, 1e-6);
        EXPECT_NEAR(node->position().z, -b->py, 1e-6);
        auto* blob = view->get_blob_node(id);
        EXPECT_NEAR(blob->position().y, GC::BLOB_HEIGHT, 1e-6);
        EXPECT_FALSE(blob->casts_shadow());
    }
    EXPECT_NE(view->orientations()[0].basis, glm::dmat3(1.0));  // the cue ball turned
    view->hide_cue_ball = true;
    // The flags are plain fields; syncing by hand applies them without moving the simulation on.
    view->sync_nodes();
    EXPECT_FALSE(view->get_ball_node(0)->is_visible());
    EXPECT_FALSE(view->get_blob_node(0)->is_visible());
    view->blob_shadows = false;
    view->hide_cue_ball = false;
    view->sync_nodes();
    EXPECT_FALSE(view->get_blob_node(1)->is_visible());
    EXPECT_TRUE(view->get_ball_node(0)->is_visible());
}

TEST_F(TableViewTest, BallOrientationTurnsByOmega) {
    BallOrientation o;
    // 10 rad/s for 0.1 s. A right-handed turn about +y takes the x axis to (cos 1, 0, -sin 1), and
    // the minus sign fixes the direction.
    o.advance({0, 10, 0}, 0.1);  // 1 rad about the scene's up
    const glm::dvec3 x = o.basis * glm::dvec3(1, 0, 0);
    EXPECT_NEAR(x.x, std::cos(1.0), 1e-12);
    EXPECT_NEAR(x.z, -std::sin(1.0), 1e-12);
    BallOrientation still;
    // The turn would be 5e-15 rad. The basis must stay exactly the identity, so the comparison has
    // no tolerance.
    still.advance({0, 1e-14, 0}, 0.5);
    EXPECT_EQ(still.basis, glm::dmat3(1.0));
    // Each step turns about 0.1 rad. After 10000 of them, rounding must not have stretched or
    // skewed the basis.
    for (int i = 0; i < 10000; ++i) o.advance({3, 7, -2}, 0.013);
    EXPECT_NEAR(glm::determinant(o.basis), 1.0, 1e-9);
    EXPECT_NEAR(glm::dot(o.basis[0], o.basis[1]), 0.0, 1e-12);
}

TEST_F(TableViewTest, FreePlayRespotsAPocketedCueBall) {
    struct Case {
        const char* name;
        std::vector<Vec2> blockers;
        Vec2 want;
    };
    for (const Case& c : {Case{"head spot", {}, GC::HEAD_SPOT}, Case{"taken", {GC::HEAD_SPOT}, {-0.535, 0.0}}}) {
        SCOPED_TRACE(c.name);
        view->reset_game();
        // Blockers start at ball 2, so the cue ball and ball 1 are left alone.
        for (std::size_t k = 0; k < c.blockers.size(); ++k) view->revive_ball(int(k) + 2, c.blockers[k]);
        // Sink the cue ball straight into the corner pocket by hand, then finish the shot.
        view->sim->get_ball(0)->pocket(0, 0.0);
        // No stroke is made: with the cue ball pocketed and the others at rest, a single frame in
        // SHOOTING is enough to settle the shot.
        view->set_game_state(TableView::State::SHOOTING);
        view->step_frame(1.0 / 60.0);
        EXPECT_EQ(view->state, TableView::State::AIMING);
        const SimBall* cue = view->sim->get_ball(0);
        EXPECT_NE(cue->state, SimBall::POCKETED);
        EXPECT_NEAR(cue->px, c.want.x, 1e-9);
        EXPECT_NEAR(cue->py, c.want.y, 1e-9);
        // A ball back on the table must not keep the index of a pocket.
        EXPECT_EQ(cue->pocket_index, -1);
    }
    EXPECT_TRUE(ErrorLog::contains("beyaz top yeniden konuldu: (-0.535, 0.000)"));
}

TEST_F(TableViewTest, RespotNeverLeavesTheBed) {
    // The snooker set has enough balls to block every point of the line on
    // the bed: the first free step would be past the foot cushion.
    view->configure_snooker(true);
    view->reset_game();
    std::vector<Vec2> others;
    // The 21 balls stand 0.1 m apart and reach 2 m from the head spot. A ball fitting between two
    // of them would need a gap of two diameters, about 0.151 m, so no place between neighbours is
    // free.
    for (int k = 1; k < 22; ++k) {
        const Vec2 p{GC::HEAD_SPOT.x + 0.1 * (k - 1), 0.0};
        view->revive_ball(k, p);
        others.push_back(p);
    }
    view->sim->get_ball(0)->pocket(0, 0.0);
    view->set_game_state(TableView::State::SHOOTING);
    view->step_frame(1.0 / 60.0);
    const Vec2 p = view->sim->get_ball(0)->pos();
    // The test asks for a legal place on the bed and prescribes no particular point.
    EXPECT_TRUE(ball_placement::is_valid(p, view->layout, others, false)) << p.x << " " << p.y;
    EXPECT_TRUE(view->layout.in_bounds(p));
}

TEST_F(TableViewTest, SettledShotUnderRulesAndReviving) {
    view->rules_controlled = true;
    int settled = 0;
    // The handler changes the state while the signal is being emitted, and that choice must still
    // stand when the view has finished the frame.
    view->shot_settled.connect([&] {
        ++settled;
        view->set_game_state(TableView::State::PLACING);
    });
    view->strike_cue({1, 0, 0}, 2.0, {0, 0});
    run_to_rest_or_placing();
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(view->state, TableView::State::PLACING);
    view->revive_ball(5, {0.1, 0.2});
    const SimBall* b = view->sim->get_ball(5);
    EXPECT_EQ(b->state, SimBall::STATIONARY);
    EXPECT_EQ(b->pos(), (Vec2{0.1, 0.2}));
    // No frame is stepped after the revival, so reviving must move the node itself.
    EXPECT_NEAR(view->get_ball_node(5)->position().z, -0.2, 1e-6);
}

}  // namespace
}  // namespace velk::test
