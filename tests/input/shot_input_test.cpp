// The shot input's aiming state and release on the free-play scene.
#include <gtest/gtest.h>

#include <numbers>

#include "engine/core/error_log.h"
#include "engine/core/switches.h"
#include "free_play_scene.h"
#include "game/game_constants.h"

namespace velk {
namespace {

namespace GC = game_constants;
using test::FreePlayTest;
using test::TestCall;
using test::TestChalk;

constexpr double DEG = std::numbers::pi / 180.0;

TEST(ShotInputCurve, PullShapeHoldsTheEndsAndEasesBetween) {
    struct Case {
        double x, power;
    };
    const Case cases[] = {{-1.0, 0.0}, {0.04, 0.0},       {0.25, 0.165192}, {0.5, 0.5},
                          {0.75, 0.834808}, {0.96, 1.0}, {2.0, 1.0}};
    for (const Case& c : cases) EXPECT_NEAR(ShotInput::pull_shape(c.x), c.power, 1e-6) << c.x;
    double last = 0.0;
    for (int i = 0; i <= 1000; ++i) {
        double p = ShotInput::pull_shape(i / 1000.0);
        EXPECT_GE(p, last - 1e-12) << i;
        last = p;
    }
    EXPECT_NEAR(ShotInput::power_from_pull(0.45), 0.5, 1e-12);
}

TEST_F(FreePlayTest, ElevationSnapsToSteps) {
    struct Case {
        double deg, stored;
    };
    const Case cases[] = {{3.7, 2.5}, {28.8, 30.0}, {-5.0, 0.0}, {1.25, 2.5}, {1.2, 0.0}, {45.0, 30.0}};
    int changes = 0;
    si->elevation_changed.connect([&] { ++changes; });
    for (const Case& c : cases) {
        si->elevation_deg = 17.5;
        si->cmd_set_elevation(c.deg);
        EXPECT_DOUBLE_EQ(si->elevation_deg, c.stored) << c.deg;
    }
    EXPECT_EQ(changes, 6);
    si->cmd_set_elevation(30.0);  // the same value: no announcement
    EXPECT_EQ(changes, 6);
    // Not while aiming is refused.
    si->chalk_locked = true;
    si->cmd_set_elevation(10.0);
    EXPECT_DOUBLE_EQ(si->elevation_deg, 30.0);
}

// A clearance minimum raises what is shown and struck; steps start from the shown value.
TEST_F(FreePlayTest, ClearanceMinimumRaisesTheElevationAndSteps) {
    si->refresh_clearance();  // the key of the present aim
    si->min_elevation_deg = 12.3;
    si->elevation_deg = 0.0;
    EXPECT_DOUBLE_EQ(si->cue_elevation_deg(), 12.3);
    EXPECT_DOUBLE_EQ(si->physics_elevation_deg(), 12.3);
    si->step_elevation(+1);
    EXPECT_DOUBLE_EQ(si->elevation_deg, 12.5);
    si->min_elevation_deg = 0.0;
    si->elevation_deg = 10.0;
    si->step_elevation(-1);
    EXPECT_DOUBLE_EQ(si->elevation_deg, 7.5);
    // A step down below the minimum lowers the choice while the shown value stays.
    si->min_elevation_deg = 12.3;
    si->elevation_deg = 12.5;
    si->step_elevation(-1);
    EXPECT_DOUBLE_EQ(si->elevation_deg, 10.0);
    EXPECT_DOUBLE_EQ(si->cue_elevation_deg(), 12.3);
}

// The search runs once per key (cue ball, aim, spin): with the same key a
// changed model is not asked again; a new aim asks it.
TEST_F(FreePlayTest, ClearanceSearchRunsOncePerKey) {
    si->aim_angle = 0.0;  // the butt over the head rail
    tree.step(1.0 / 60.0);
    const double first = si->min_elevation_deg;
    EXPECT_GT(first, 0.0);
    EXPECT_LT(first, 10.0);
    EXPECT_FALSE(si->rail_limited);
    // A model whose rails stand a metre high: nothing clears.
    CueClearance tall = si->_clear;
    tall.rail_top = tall.cushion_top = tall.plate_top = 1.0;
    si->_clear = tall;
    for (int i = 0; i < 5; ++i) tree.step(1.0 / 60.0);
    EXPECT_DOUBLE_EQ(si->min_elevation_deg, first);  // same key: no new search
    si->aim_angle = std::numbers::pi / 2;  // a new key
    tree.step(1.0 / 60.0);
    EXPECT_TRUE(si->rail_limited);
    EXPECT_DOUBLE_EQ(si->cue_elevation_deg(), 30.0);
    // Spin is part of the key too.
    si->_clear = CueClearance::load_default();
    spin->set_spin_offset({0.0, 0.005});
    tree.step(1.0 / 60.0);
    EXPECT_FALSE(si->rail_limited);
}

TEST_F(FreePlayTest, ReleaseFiresAtPowerAndSetsTheGap) {
    // Below the least power: nothing, and the pull is over.
    si->locked = true;
    si->power = 0.019;
    si->_release();
    EXPECT_FALSE(si->locked);
    EXPECT_EQ(si->power, 0.0);
    frames(0.2);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(view->is_aiming());

    si->aim_angle = 0.0;
    spin->set_spin_offset({0.01, -0.005});
    si->cmd_set_elevation(5.0);
    si->locked = true;
    si->power = 0.5;
    si->_release();
    EXPECT_EQ(view->state, TableView::State::STRIKING);
    EXPECT_NEAR(view->strike_start_gap, 0.14, 1e-12);
    // Spin and the chosen elevation are back at zero for the next shot; the aim stays.
    EXPECT_EQ(spin->get_spin_offset(), (Vec2{0.0, 0.0}));
    EXPECT_EQ(si->elevation_deg, 0.0);
    frames(0.1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].v0, 3.0, 1e-12);
    EXPECT_NEAR(fired[0].dir.x, 1.0, 1e-12);
    EXPECT_NEAR(fired[0].offset.x, 0.01, 1e-12);
    EXPECT_NEAR(fired[0].offset.y, -0.005, 1e-12);
    EXPECT_NEAR(fired[0].elevation, 5.0 * DEG, 1e-12);
    EXPECT_FALSE(fired[0].meta.has_value());  // no chalk controller
}

// An offset beyond 0.6 R (the spin panel does not clamp, the computer may
// overshoot) is brought onto the limit circle: the stroke is not lost.
TEST_F(FreePlayTest, OversizedOffsetIsClampedBeforeTheStroke) {
    TestChalk chalk;
    host->chalk = &chalk;
    spin->set_spin_offset({0.03, 0.0});
    si->power = 0.5;
    si->_release();
    frames(0.1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].offset.x, GC::SPIN_LIMIT * C::R, 1e-12);
    EXPECT_FALSE(ErrorLog::contains("strike hatasi"));
    ASSERT_TRUE(fired[0].meta.has_value());
    host->chalk = nullptr;
}

TEST_F(FreePlayTest, CalledPocketBlockWarnsOnceAndFiresNothing) {
    TestCall call;
    call.blocks = true;
    host->call = &call;
    si->power = 0.8;
    si->_release();
    frames(0.1);
    EXPECT_EQ(call.warns, 1);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(view->is_aiming());
    host->call = nullptr;
}

TEST_F(FreePlayTest, MiscueKeepsTheElevationAndTakesTheChalkStroke) {
    TestChalk chalk;
    chalk.miscue = true;
    host->chalk = &chalk;
    si->cmd_set_elevation(7.5);
    spin->set_spin_offset({0.02, 0.0});
    si->power = 1.0;
    si->_release();
    EXPECT_NEAR(view->strike_elevation, 7.5 * DEG, 1e-12);
    frames(0.1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].elevation, 7.5 * DEG, 1e-12);
    EXPECT_NEAR(fired[0].v0, 3.0, 1e-12);
    EXPECT_NEAR(fired[0].dir.y, 1.0, 1e-12);
    EXPECT_EQ(fired[0].offset, (Vec2{0.0, 0.0}));
    EXPECT_TRUE(fired[0].meta->miscue);
    host->chalk = nullptr;
}

TEST_F(FreePlayTest, LocksAndModes) {
    int dismissed = 0, mode_changes = 0;
    si->panel_dismiss.connect([&] { ++dismissed; });
    si->mode_changed.connect([&](bool) { ++mode_changes; });
    // A pull from the power bar keeps the aim free.
    EXPECT_TRUE(si->cmd_begin_pull());
    EXPECT_FALSE(si->cmd_begin_pull());
    EXPECT_TRUE(si->aim_adjustable());
    si->cmd_set_power(1.7);
    EXPECT_EQ(si->power, 1.0);
    si->cmd_end_pull(false);
    EXPECT_FALSE(si->locked);
    EXPECT_EQ(si->power, 0.0);
    EXPECT_EQ(dismissed, 1);

    si->set_mode(ShotInput::Mode::MOUSE);  // already the mode
    EXPECT_EQ(mode_changes, 0);
    si->set_mode(ShotInput::Mode::TOUCH);
    EXPECT_EQ(mode_changes, 1);
    EXPECT_TRUE(si->is_touch_mode());
    EXPECT_EQ(si->source, static_cast<InputSource*>(si->touch_src.get()));

    // The computer's turn: twice is once; the spin selector ignores the pointer meanwhile.
    si->set_ai_turn(true);
    si->set_ai_turn(true);
    EXPECT_FALSE(si->accepts_aim());
    EXPECT_EQ(spin->mouse_filter, MouseFilter::IGNORE);
    si->set_ai_turn(false);
    EXPECT_EQ(spin->mouse_filter, MouseFilter::STOP);
    EXPECT_TRUE(si->accepts_aim());

    // Leaving AIMING ends a pull.
    si->cmd_begin_pull();
    view->set_game_state(TableView::State::PLACING);
    EXPECT_FALSE(si->locked);
    EXPECT_FALSE(si->accepts_aim());
}

TEST_F(FreePlayTest, ModePreferenceAndTouchEmulation) {
    EXPECT_EQ(ShotInput::resolve_mode(GC::INPUT_MOUSE), ShotInput::Mode::MOUSE);
    EXPECT_EQ(ShotInput::resolve_mode(GC::INPUT_TOUCH), ShotInput::Mode::TOUCH);
    EXPECT_EQ(ShotInput::resolve_mode(), ShotInput::Mode::MOUSE);
    Switches::set("emulate_touch");
    EXPECT_EQ(ShotInput::resolve_mode(), ShotInput::Mode::TOUCH);
    EXPECT_EQ(ShotInput::resolve_mode(GC::INPUT_MOUSE), ShotInput::Mode::MOUSE);
    Switches::unset("emulate_touch");
    CommandLine::set_user_args({"--emulate-touch"});
    EXPECT_EQ(ShotInput::resolve_mode(), ShotInput::Mode::TOUCH);
    CommandLine::set_user_args({});
    AppSettings::set_value(AppSettings::EMULATE_TOUCH, true);
    EXPECT_EQ(ShotInput::resolve_mode(), ShotInput::Mode::TOUCH);
}

TEST_F(FreePlayTest, AbortAimClearsSpinElevationAndPull) {
    spin->set_spin_offset({0.01, 0.01});
    si->cmd_set_elevation(10.0);
    si->cmd_begin_pull();
    si->abort_aim();
    EXPECT_FALSE(si->locked);
    EXPECT_EQ(si->elevation_deg, 0.0);
    EXPECT_EQ(spin->get_spin_offset(), (Vec2{0.0, 0.0}));
    // A release while the view is not aiming still resets spin and elevation;
    // the view says why it ignored the stroke.
    view->set_game_state(TableView::State::GAME_OVER);
    spin->set_spin_offset({0.01, 0.0});
    si->cmd_set_elevation(10.0);  // refused: not aiming
    si->elevation_deg = 10.0;
    si->power = 0.5;
    si->_release();
    EXPECT_EQ(spin->get_spin_offset(), (Vec2{0.0, 0.0}));
    EXPECT_EQ(si->elevation_deg, 0.0);
    EXPECT_EQ(view->state, TableView::State::GAME_OVER);
}

}  // namespace
}  // namespace velk
