// The mouse-and-keyboard and touch back-ends, driven by synthetic events
// through the tree, under a camera from straight above.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "free_play_scene.h"
#include "game/game_constants.h"

namespace velk {
namespace {

namespace GC = game_constants;
using test::FreePlayTest;

constexpr double DEG = std::numbers::pi / 180.0;

Vec2 polar(double r, double a) { return {r * std::cos(a), r * std::sin(a)}; }

class MouseTest : public FreePlayTest {
protected:
    // Right button down 0.3 m ahead of the cue ball along the aim, then back by `pull` metres.
    void pull_back(double pull, MouseButton b = MouseButton::RIGHT) {
        Vec2 ahead = cue() + Vec2{0.3, 0.0};
        motion(screen_of(ahead));
        button(b, true, screen_of(ahead));
        motion(screen_of(ahead - Vec2{pull, 0.0}));
    }
};

TEST_F(MouseTest, PullBackAndReleaseShootsAtThePulledPower) {
    pull_back(0.45);
    EXPECT_TRUE(si->locked);
    EXPECT_NEAR(si->aim_angle, 0.0, 1e-5);
    EXPECT_NEAR(si->power, 0.5, 1e-4);
    button(MouseButton::RIGHT, false, screen_of(cue()));
    frames(0.1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].v0, 3.0, 1e-3);
    EXPECT_NEAR(fired[0].dir.x, 1.0, 1e-9);
    EXPECT_FALSE(si->rmb_down);
}

TEST_F(MouseTest, PushingForwardGivesNoPowerAndALeftClickCancels) {
    pull_back(-0.2);  // pushed forward past the press point
    EXPECT_EQ(si->power, 0.0);
    motion(screen_of(cue() + Vec2{0.3 - 0.45, 0.0}));
    EXPECT_NEAR(si->power, 0.5, 1e-4);
    button(MouseButton::LEFT, true, screen_of(cue()));  // cancel mid-pull
    EXPECT_EQ(si->power, 0.0);
    EXPECT_TRUE(si->_cancelled);
    double aim = si->aim_angle;
    motion(screen_of(cue() + Vec2{0.0, 0.4}));  // neither aims nor pulls
    EXPECT_EQ(si->aim_angle, aim);
    EXPECT_EQ(si->power, 0.0);
    button(MouseButton::LEFT, false, screen_of(cue()));
    button(MouseButton::RIGHT, false, screen_of(cue()));
    frames(0.2);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(si->_cancelled);
}

TEST_F(MouseTest, KeysNudgePowerAndTurnTheAim) {
    pull_back(0.45);
    key(Key::PAGE_UP);
    EXPECT_NEAR(si->power, 0.51, 1e-4);
    EXPECT_NEAR(si->power_nudge, 0.01, 1e-12);
    motion(screen_of(cue() + Vec2{0.3 - 0.45, 0.0}));  // the nudge rides on later motion
    EXPECT_NEAR(si->power, 0.51, 1e-4);
    key(Key::PAGE_DOWN);
    key(Key::PAGE_DOWN);
    EXPECT_NEAR(si->power, 0.49, 1e-4);
    key(Key::ESCAPE);  // cancels the pull
    EXPECT_FALSE(si->locked);
    button(MouseButton::RIGHT, false, screen_of(cue()));
    EXPECT_TRUE(fired.empty());

    struct Case {
        Key k;
        bool shift;
        double turn_deg;
    };
    const Case cases[] = {{Key::LEFT, false, 0.1}, {Key::RIGHT, false, -0.1}, {Key::LEFT, true, 1.0},
                          {Key::RIGHT, true, -1.0}};
    for (const Case& c : cases) {
        double before = si->aim_angle;
        key(c.k, c.shift);
        EXPECT_NEAR((si->aim_angle - before) / DEG, c.turn_deg, 1e-9);
    }
}

TEST_F(MouseTest, WheelStepsElevationWhileTheButtonIsHeldElseZooms) {
    wheel(+1);
    wheel(-1);
    EXPECT_EQ(host->wheel, (std::vector<int>{1, -1}));
    EXPECT_EQ(si->elevation_deg, 0.0);
    pull_back(0.1);
    wheel(+1);
    EXPECT_DOUBLE_EQ(si->elevation_deg, 2.5);
    wheel(+1);
    wheel(-1);
    EXPECT_DOUBLE_EQ(si->elevation_deg, 2.5);
    EXPECT_EQ(host->wheel.size(), 2u);
    button(MouseButton::RIGHT, false, screen_of(cue()));
    frames(0.1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].elevation, 2.5 * DEG, 1e-12);

    // While the computer is to move the wheel still zooms and nothing else arrives.
    run_until_aiming();
    si->set_ai_turn(true);
    button(MouseButton::RIGHT, true, screen_of(cue() + Vec2{0.3, 0.0}));
    EXPECT_FALSE(si->rmb_down);
    wheel(+1);
    EXPECT_EQ(host->wheel.size(), 3u);
}

TEST_F(MouseTest, MotionAimsAtThePointerAndAPressOutsideAimingOnlyMarksTheButton) {
    motion(screen_of(cue() + polar(0.5, 0.7)));
    EXPECT_NEAR(si->aim_angle, 0.7, 1e-4);
    view->set_game_state(TableView::State::PLACING);
    button(MouseButton::RIGHT, true, screen_of(cue() + Vec2{0.3, 0.0}));
    EXPECT_TRUE(si->rmb_down);
    EXPECT_FALSE(si->locked);
    view->set_game_state(TableView::State::AIMING);
    wheel(+1);  // the held button makes the wheel step the elevation
    EXPECT_DOUBLE_EQ(si->elevation_deg, 2.5);
}

TEST_F(MouseTest, LeftClickShootsOnlyWhereTheSettingAndTheInterfaceAllow) {
    pull_back(0.45, MouseButton::LEFT);
    EXPECT_TRUE(si->locked);
    button(MouseButton::LEFT, false, screen_of(cue()));
    frames(0.1);
    ASSERT_EQ(fired.size(), 1u);
    run_until_aiming();

    // Over the spin selector the press never reaches the table.
    button(MouseButton::LEFT, true, {950, 1000});
    EXPECT_FALSE(si->locked);
    button(MouseButton::LEFT, false, {950, 1000});

    AppSettings::set_value(AppSettings::LEFT_CLICK_SHOOTS, false);
    pull_back(0.45, MouseButton::LEFT);
    EXPECT_FALSE(si->locked);
    EXPECT_NEAR(std::cos(si->aim_angle), -1.0, 1e-6);  // the aim follows the pointer
    button(MouseButton::LEFT, false, screen_of(cue()));

    // A called-pocket click comes first.
    AppSettings::set_value(AppSettings::LEFT_CLICK_SHOOTS, true);
    test::TestCall call;
    call.takes_click = true;
    host->call = &call;
    button(MouseButton::LEFT, true, screen_of(cue() + Vec2{0.3, 0.0}));
    EXPECT_EQ(call.clicks, 1);
    EXPECT_FALSE(si->locked);
    host->call = nullptr;
}

// A left press on the cue ball while the match controller allows it drags the
// ball, keeping the grab offset, and never pulls.
TEST_F(MouseTest, BreakDragMovesTheCueBallWithTheGrabOffset) {
    test::TestMatch match;
    host->match = &match;
    Vec2 grab = cue() + Vec2{0.01, 0.0};
    button(MouseButton::LEFT, true, screen_of(grab));
    EXPECT_EQ(match.calls, (std::vector<std::string>{"begin_break_drag"}));
    EXPECT_FALSE(si->locked);
    motion(screen_of(grab + Vec2{0.0, 0.2}));
    ASSERT_EQ(match.drags.size(), 1u);
    Vec2 to = Coords::dir_to_sim(match.drags[0]);
    EXPECT_NEAR(to.x, cue().x, 1e-4);
    EXPECT_NEAR(to.y, cue().y + 0.2, 1e-4);
    button(MouseButton::LEFT, false, screen_of(grab + Vec2{0.0, 0.2}));
    EXPECT_EQ(match.calls.back(), "end_break_drag");
    // Far from the ball the left press pulls as usual.
    button(MouseButton::LEFT, true, screen_of(cue() + Vec2{0.3, 0.0}));
    EXPECT_TRUE(si->locked);
    host->match = nullptr;
}

class TouchTest : public FreePlayTest {
protected:
    void SetUp() override {
        FreePlayTest::SetUp();
        si->set_mode(ShotInput::Mode::TOUCH);
    }
    // A finger pressed at radius r from the cue ball, then swept by `sweep` rad around it.
    void sweep_round(double r, double sweep, bool lift = true) {
        touch(0, screen_of(cue() + polar(r, 0.0)), true);
        drag(0, screen_of(cue() + polar(r, sweep)));
        if (lift) touch(0, screen_of(cue() + polar(r, sweep)), false);
    }
    TouchSource& src() { return *si->touch_src; }
};

TEST_F(TouchTest, DeadZoneThenTheWholeSweepAtTheGainOfTheRadius) {
    // 7 px keeps the aim, 9 px applies the whole sweep since the press.
    double r = 0.3;
    double per_px = 1.0 / (px_per_m() * r);  // radians per pixel of arc at r
    struct Case {
        double px;
        bool turns;
    };
    for (const Case& c : {Case{7.0, false}, Case{9.0, true}}) {
        si->aim_angle = 0.0;
        double sweep = c.px * per_px;
        sweep_round(r, sweep);
        EXPECT_NEAR(si->aim_angle, c.turns ? sweep : 0.0, 2e-3 * sweep) << c.px;
    }
    // Close to the ball the aim turns slower.
    struct Gain {
        double r, sweep, gain;
    };
    for (const Gain& g : {Gain{0.11, 0.3, 0.5}, Gain{0.01, 2.0, 0.12}, Gain{0.4, 0.2, 1.0}}) {
        si->aim_angle = 0.0;
        sweep_round(g.r, g.sweep);
        EXPECT_NEAR(si->aim_angle, g.sweep * g.gain, 0.01 * g.sweep * g.gain) << g.r;
    }
    frames(0.2);
    EXPECT_TRUE(fired.empty());  // lifting never shoots
    EXPECT_TRUE(view->is_aiming());
}

TEST_F(TouchTest, SecondFingerRestoresTheAimAndPinches) {
    si->aim_angle = 0.0;
    sweep_round(0.3, 0.4, false);
    EXPECT_NEAR(si->aim_angle, 0.4, 1e-3);
    Vec2f a = screen_of(cue() + polar(0.3, 0.4));
    Vec2f b{a.x + 100.0f, a.y};
    touch(1, b, true);
    EXPECT_EQ(src().gesture, TouchSource::G::PINCH);
    EXPECT_NEAR(si->aim_angle, 0.0, 1e-12);
    host->zoom_value = 1.2;  // the zoom at the start is already taken
    drag(1, {b.x + 100.0f, b.y});
    ASSERT_EQ(host->pinches.size(), 1u);
    EXPECT_NEAR(host->pinches[0], 2.0, 1e-6);
    // Lifting one leaves the other without effect until it is lifted too.
    touch(1, {b.x + 100.0f, b.y}, false);
    EXPECT_TRUE(src()._blocked);
    drag(0, screen_of(cue() + polar(0.3, 1.0)));
    EXPECT_NEAR(si->aim_angle, 0.0, 1e-12);
    touch(2, b, true);  // a new second finger while blocked starts no pinch
    EXPECT_NE(src().gesture, TouchSource::G::PINCH);
    touch(2, b, false);
    touch(0, a, false);
    EXPECT_FALSE(src()._blocked);
    EXPECT_EQ(src().gesture, TouchSource::G::IDLE);

    // A second finger while the power bar pulls starts no pinch; the pull fires.
    ASSERT_TRUE(si->cmd_begin_pull());
    touch(0, a, true);
    touch(1, b, true);
    EXPECT_NE(src().gesture, TouchSource::G::PINCH);
    si->cmd_set_power(ShotInput::pull_shape(0.5));
    si->cmd_end_pull(true);
    frames(0.1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].v0, 3.0, 1e-9);
}

TEST_F(TouchTest, CancelledTouchPutsTheAimBackAndPocketTapsClick) {
    si->aim_angle = 0.0;
    touch(0, screen_of(cue() + polar(0.3, 0.0)), true);
    drag(0, screen_of(cue() + polar(0.3, 0.5)));
    touch(0, screen_of(cue() + polar(0.3, 0.5)), false, true);
    EXPECT_NEAR(si->aim_angle, 0.0, 1e-12);

    test::TestCall call;
    call.is_interactive = true;
    call.pocket_under = "tr";
    host->call = &call;
    Vec2f p = screen_of(cue() + polar(0.5, 0.0));
    touch(0, p, true);
    EXPECT_EQ(src().gesture, TouchSource::G::POCKET);
    drag(0, {p.x + 5.0f, p.y});
    touch(0, {p.x + 5.0f, p.y}, false);
    EXPECT_EQ(call.clicks, 1);
    // One that moves 8 px becomes an aim drag and clicks nothing.
    touch(0, p, true);
    drag(0, {p.x, p.y + 12.0f});
    EXPECT_EQ(src().gesture, TouchSource::G::AIM);
    touch(0, {p.x, p.y + 12.0f}, false);
    EXPECT_EQ(call.clicks, 1);
    host->call = nullptr;

    // While disabled, touches are not recorded, and their lift is not taken.
    si->set_enabled(false);
    touch(0, p, true);
    si->set_enabled(true);
    EXPECT_FALSE(src().handle(TouchEvent{0, p, false, false}));
}

// Ball in hand: a tap elsewhere confirms the placement, one on the ghost (or
// a tap that moves 8 px) drags it; a second finger puts it back.
TEST_F(TouchTest, PlacingTapsAndDrags) {
    test::TestMatch match;
    host->match = &match;
    view->set_game_state(TableView::State::PLACING);
    Vec2f p = screen_of(cue() + Vec2{0.4, 0.1});
    touch(0, p, true);
    EXPECT_EQ(src().gesture, TouchSource::G::TAP);
    touch(0, p, false);
    EXPECT_EQ(match.calls, (std::vector<std::string>{"tap_confirm"}));

    match.calls.clear();
    touch(0, p, true);
    drag(0, {p.x + 9.0f, p.y});
    EXPECT_EQ(src().gesture, TouchSource::G::PLACE);
    touch(0, {p.x + 9.0f, p.y}, false);
    EXPECT_EQ(match.calls, (std::vector<std::string>{"begin_hand_drag", "place_ghost_at_hit", "end_hand_drag"}));

    // On the ghost: the drag starts at once; the ghost sits above the finger.
    match.calls.clear();
    match.on_ghost = true;
    match.ghost = {0.1, 0.1};
    touch(0, p, true);
    EXPECT_EQ(src().gesture, TouchSource::G::PLACE);
    EXPECT_GT(match.ghost.y, Coords::dir_to_sim(*si->mouse_hit(p)).y);  // lifted up the screen: +table y here
    touch(1, {p.x + 200.0f, p.y}, true);  // a second finger: the ghost goes back
    EXPECT_EQ(match.ghost, (Vec2{0.1, 0.1}));
    EXPECT_EQ(match.calls, (std::vector<std::string>{"begin_hand_drag", "place_ghost_at_hit", "set_ghost_pos",
                                                     "end_hand_drag"}));
    touch(1, {p.x + 200.0f, p.y}, false);
    touch(0, p, false);
    EXPECT_EQ(match.calls.size(), 4u);  // the tap of a pinch confirms nothing
    host->match = nullptr;
}

// A press on the cue ball drags it for the break; cancel_gesture puts it back.
TEST_F(TouchTest, BreakDragAndItsCancel) {
    test::TestMatch match;
    host->match = &match;
    touch(0, screen_of(cue()), true);
    EXPECT_EQ(src().gesture, TouchSource::G::BALL);
    drag(0, screen_of(cue() + Vec2{0.0, 0.1}));
    EXPECT_EQ(match.drags.size(), 1u);
    EXPECT_TRUE(si->cancel_current_aim());
    EXPECT_EQ(match.calls,
              (std::vector<std::string>{"begin_break_drag", "break_drag_to_sim", "end_break_drag"}));
    EXPECT_EQ(src().gesture, TouchSource::G::IDLE);
    touch(0, screen_of(cue() + Vec2{0.0, 0.1}), false);
    EXPECT_FALSE(si->cancel_current_aim());
    host->match = nullptr;
}

}  // namespace
}  // namespace velk
