// The touch HUD, the spin panel and the vibrations in a phone match: the
// real shot input, spin selector, match controller and turn timer, driven
// by synthetic touches through the tree.
#include <gtest/gtest.h>

#include <cmath>

#include "game/app_settings.h"
#include "game/flow/ui_kit.h"
#include "game/game_constants.h"
#include "game/touch/fine_aim_strip.h"
#include "game/touch/spin_panel.h"
#include "game/touch/touch_button.h"
#include "game/touch/touch_power_bar.h"
#include "phone_scene.h"
#include "physics/physics_constants.h"

namespace velk {
namespace {

namespace GC = game_constants;
using test::PhoneSceneTest;

void expect_rect(const Rect2& r, Rect2 want, const char* what, float tol = 0.01f) {
    EXPECT_NEAR(r.pos.x, want.pos.x, tol) << what;
    EXPECT_NEAR(r.pos.y, want.pos.y, tol) << what;
    EXPECT_NEAR(r.size.x, want.size.x, tol) << what;
    EXPECT_NEAR(r.size.y, want.size.y, tol) << what;
}

// ---- the HUD ---------------------------------------------------------------

TEST_F(PhoneSceneTest, TheHudBuildsItsControlsOnceAndLaysThemOut) {
    std::vector<std::string> names;
    for (int i = 0; i < touch_hud->child_count(); ++i) names.push_back(touch_hud->child(i)->name());
    EXPECT_EQ(names, (std::vector<std::string>{"TouchPowerBar", "FineAimStrip", "NormalAimBar", "CameraButton",
                                               "ResetViewButton", "SpinPanel"}));
    EXPECT_EQ(touch_hud->mouse_filter, MouseFilter::IGNORE);
    EXPECT_EQ(touch_hud->fine->sensitivity, 1.0);
    EXPECT_EQ(touch_hud->coarse->sensitivity, 12.0);
    expect_rect(touch_hud->power->get_global_rect(), {211.4f, 345.6f, 64, 615.6f}, "power");
    expect_rect(touch_hud->coarse->get_global_rect(), {2184.52f, 291.6f, 64, 270}, "coarse");
    expect_rect(touch_hud->fine->get_global_rect(), {2184.52f, 610.2f, 64, 270}, "fine");
    EXPECT_NEAR(touch_hud->cam_btn->get_global_rect().pos.x, 2316.56f, 0.01f);
    // Chalk and spin on the table's near rail, for either hand.
    expect_rect(chalk->get_global_rect(), {789.4f, 956.93f, 64, 64}, "chalk");
    expect_rect(spin->get_global_rect(), {1546.6f, 956.93f, 64, 64}, "spin");
    AppSettings::set_value(AppSettings::LEFT_HANDED, true);
    TouchRects l = touch_hud->apply_layout(glm::dvec2(VIEW), INSETS, table_rect());
    EXPECT_TRUE(touch_hud->left_handed);
    EXPECT_GT(l.power.x, 1200.0);
    expect_rect(chalk->get_global_rect(), {789.4f, 956.93f, 64, 64}, "chalk left");
    // Without a table the bottom row of the layout is used.
    TouchRects plain = touch_hud->apply_layout(glm::dvec2(VIEW), INSETS);
    expect_rect(spin->get_global_rect(), plain.spin.rect(), "spin without a table");
    // The panel takes the root's insets.
    ASSERT_TRUE(touch_hud->panel->insets_override);
    EXPECT_EQ(*touch_hud->panel->insets_override, INSETS);
}

TEST_F(PhoneSceneTest, SwitchingModesMovesTheDesktopBarsAndTheSpinWidget) {
    EXPECT_TRUE(touch_hud->is_visible());
    EXPECT_FALSE(elevation_bar->is_visible());
    EXPECT_FALSE(power_bar->is_visible());
    EXPECT_TRUE(spin->button_mode());
    EXPECT_EQ(spin->touch_gate, si);
    ASSERT_TRUE(touch_hud->panel->open());
    touch_hud->set_active(false);
    EXPECT_FALSE(touch_hud->is_visible());
    EXPECT_FALSE(touch_hud->panel->is_open);
    EXPECT_TRUE(elevation_bar->is_visible());
    EXPECT_FALSE(spin->button_mode());
    EXPECT_EQ(spin->touch_gate, nullptr);
}

TEST_F(PhoneSceneTest, TheButtonsReachTheRootAndFollowItsView) {
    EXPECT_EQ(touch_hud->cam_btn->icon(), "camera_tilt");  // the top view: shows where it goes
    EXPECT_FALSE(touch_hud->reset_btn->is_visible());
    tap(centre(touch_hud->cam_btn));
    EXPECT_EQ(host->toggles, 1);
    tree.step(1.0 / 60.0);
    EXPECT_EQ(touch_hud->cam_btn->icon(), "camera_top");
    host->modified = true;
    tree.step(1.0 / 60.0);
    ASSERT_TRUE(touch_hud->reset_btn->is_visible());
    tap(centre(touch_hud->reset_btn));
    EXPECT_EQ(host->resets, 1);
}

TEST_F(PhoneSceneTest, TheAimStripsVanishWhileTheLocalPlayerPlacesTheCueBall) {
    // A scratch: the cue ball straight into a corner pocket.
    Vec2 cue = si->cue_ball_pos();
    Vec2 pocket = view->_pocket_centers()[0];
    si->aim_angle = std::atan2(pocket.y - cue.y, pocket.x - cue.x);
    ASSERT_TRUE(si->cmd_begin_pull());
    si->cmd_set_power(0.5);
    si->cmd_end_pull(true);
    run_until_aiming();
    tree.step(1.0 / 60.0);
    ASSERT_TRUE(match->placing);
    ASSERT_EQ(view->state, TableView::State::PLACING);
    EXPECT_FALSE(touch_hud->fine->is_visible());
    EXPECT_FALSE(touch_hud->coarse->is_visible());
    // During the computer's ball in hand they stay.
    si->set_ai_turn(true);
    tree.step(1.0 / 60.0);
    EXPECT_TRUE(touch_hud->fine->is_visible());
    si->set_ai_turn(false);
    tree.step(1.0 / 60.0);
    EXPECT_FALSE(touch_hud->fine->is_visible());
    ASSERT_TRUE(match->auto_place());
    tree.step(1.0 / 60.0);
    EXPECT_TRUE(touch_hud->fine->is_visible());
    EXPECT_TRUE(touch_hud->coarse->is_visible());
}

// ---- the spin panel --------------------------------------------------------

TEST(SpinPanelLayout, TwoScreens) {
    SpinPanel::Layout a = SpinPanel::compute({2000, 1000});
    expect_rect(a.panel, {550.5f, 190, 899, 620}, "card");
    EXPECT_NEAR(a.pad, 27.9, 1e-9);
    EXPECT_NEAR(a.close.size.x, 74.4f, 1e-3f);
    EXPECT_NEAR(a.dial.size.x, 407.65f, 1e-3f);
    SpinPanel::Layout b = SpinPanel::compute({2400, 1080}, {96, 0, 0, 48});
    expect_rect(b.panel, {762.54f, 181.2f, 970.92f, 669.6f}, "phone card");
    EXPECT_NEAR(b.pad, 30.13, 0.005);
    EXPECT_NEAR(b.close.size.x, 80.35f, 0.005f);
    EXPECT_NEAR(b.dial.size.x, 440.26f, 0.005f);
    // Everything of the body lies inside the card.
    for (const Rect2* r : {&b.close, &b.title, &b.dial, &b.reset, &b.side, &b.elev_label, &b.slider, &b.track, &b.ends, &b.hint}) {
        EXPECT_GE(r->pos.x, b.panel.pos.x);
        EXPECT_LE(r->end().x, b.panel.end().x + 1e-3f);
        EXPECT_GE(r->pos.y, b.panel.pos.y);
        EXPECT_LE(r->end().y, b.panel.end().y + 1e-3f);
    }
}

class SpinPanelTest : public PhoneSceneTest {
protected:
    SpinPanel* panel() const { return touch_hud->panel; }
    Vec2f track_point(double frac) const {
        const Rect2& t = panel()->layout->track;
        return {t.pos.x + float(frac) * t.size.x, t.pos.y + 3.0f};
    }
};

TEST_F(SpinPanelTest, TheSpinButtonOpensItOnlyWhenItsRulesAllow) {
    int opened = 0, closed = 0;
    panel()->opened.connect([&] { ++opened; });
    panel()->closed.connect([&] { ++closed; });
    std::vector<std::string> sounds;
    UIKit::set_sound_hook(this, [&](std::string_view k) { sounds.emplace_back(k); });
    tap(centre(spin));
    ASSERT_TRUE(panel()->is_open);
    EXPECT_TRUE(panel()->is_visible());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(sounds, std::vector<std::string>{"click"});
    expect_rect(panel()->dial->get_global_rect(), panel()->layout->dial, "dial");
    EXPECT_TRUE(panel()->open());  // already open
    EXPECT_EQ(opened, 1);
    // A pull begins elsewhere: the shot input dismisses the panel.
    ASSERT_TRUE(si->cmd_begin_pull());
    EXPECT_FALSE(panel()->is_open);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(panel()->open());  // not while pulling
    si->cmd_end_pull(false);

    // The last five seconds of a running clock: no opening, and an open panel closes on the tick.
    ASSERT_TRUE(timer->is_running());
    timer->time_left = 5.2;
    ASSERT_TRUE(panel()->open());
    while (timer->time_left > 5.0) tree.step(1.0 / 60.0);
    EXPECT_FALSE(panel()->is_open);
    EXPECT_FALSE(panel()->open());
    tap(centre(spin));
    EXPECT_FALSE(panel()->is_open);
    timer->time_left = 20.0;
    // Not during the opening animation, not in mouse mode, not paused.
    host->the_intro.playing = true;
    EXPECT_FALSE(panel()->can_open());
    host->the_intro.playing = false;
    tree.set_paused(true);
    EXPECT_FALSE(panel()->can_open());
    tree.set_paused(false);
    EXPECT_TRUE(panel()->can_open());
    si->set_ai_turn(true);
    EXPECT_FALSE(panel()->can_open());
    si->set_ai_turn(false);
    UIKit::clear_sound_hook(this);
}

TEST_F(SpinPanelTest, TheSliderChoosesElevationsAboveTheRailMinimum) {
    ASSERT_TRUE(panel()->open());
    struct Case {
        double min_deg;
        double frac;
        double chosen;
    } cases[] = {
        {0.0, 0.41, 12.5},  // shown as 13
        {0.0, 1.0, 30.0},
        {0.0, 0.0, 0.0},
        {6.3, 0.0, 7.5},
        {6.3, 0.2, 7.5},
        {5.0, 0.0, 5.0},
    };
    for (const Case& c : cases) {
        si->min_elevation_deg = c.min_deg;
        touch(0, track_point(c.frac), true);
        EXPECT_EQ(panel()->press_target(), "slider");
        touch(0, track_point(c.frac), false);
        EXPECT_DOUBLE_EQ(si->elevation_deg, c.chosen) << c.min_deg << " " << c.frac;
        EXPECT_TRUE(panel()->is_open);
    }
    // A finger that started on the slider keeps driving it off the band.
    si->min_elevation_deg = 0.0;
    touch(0, track_point(0.1), true);
    drag(0, {track_point(0.5).x, 200.0f});
    EXPECT_DOUBLE_EQ(si->elevation_deg, 15.0);
    touch(0, {track_point(0.5).x, 200.0f}, false);
    EXPECT_TRUE(panel()->is_open);  // lifted on another target: nothing more happens
    // The value is drawn rounded half away from zero: 12.5 shows 13.
    touch(0, track_point(0.41), true);
    touch(0, track_point(0.41), false);
    Canvas c;
    panel()->draw_into(c);
    bool shown = false;
    for (const CanvasCommand& k : c.commands())
        if (k.op == CanvasOp::TEXT && k.text == "13\u00b0") shown = true;
    EXPECT_TRUE(shown);
}

TEST_F(SpinPanelTest, PressTargetsCloseResetAndTheDial) {
    ASSERT_TRUE(panel()->open());
    const SpinPanel::Layout L = *panel()->layout;
    const Vec2f card{L.panel.pos.x + 10, L.panel.end().y - 10};
    const Vec2f outside{20, 20};
    // Card background lifted outside: stays open. Outside lifted outside: closes.
    touch(0, card, true);
    EXPECT_EQ(panel()->press_target(), "panel");
    touch(0, outside, false);
    EXPECT_TRUE(panel()->is_open);
    tap(outside);
    EXPECT_FALSE(panel()->is_open);
    // Reset centres the strike point and keeps the elevation.
    ASSERT_TRUE(panel()->open());
    si->cmd_set_elevation(10.0);
    spin->set_spin_offset({0.01, -0.005});
    tap({L.reset.pos.x + 10, L.reset.pos.y + 10});
    EXPECT_EQ(spin->get_spin_offset().x, 0.0);
    EXPECT_EQ(spin->get_spin_offset().y, 0.0);
    EXPECT_EQ(si->elevation_deg, 10.0);
    // The dial takes its own touches and drives the scene's widget; the panel tracks none.
    Rect2 d = panel()->dial->get_global_rect();
    Vec2f top{d.pos.x + d.size.x / 2, d.pos.y + d.size.y * 0.35f};
    touch(0, top, true);
    EXPECT_EQ(panel()->finger(), -1);
    touch(0, top, false);
    EXPECT_NEAR(spin->norm.y, -0.3, 1e-4);
    EXPECT_NEAR(spin->get_spin_offset().y, 0.3 * C::R, 1e-6);
    // Changes made elsewhere show on the dial on the next frame.
    spin->set_spin_offset({0.0, -0.2 * C::R});
    tree.step(1.0 / 60.0);
    EXPECT_NEAR(panel()->dial->norm.y, 0.2, 1e-9);
    // A press on the close button that left it does nothing; a tap on it closes.
    Vec2f close{L.close.pos.x + 5, L.close.pos.y + 5};
    touch(0, close, true);
    drag(0, card);
    touch(0, card, false);
    EXPECT_TRUE(panel()->is_open);
    touch(0, close, true);
    touch(0, close, false, true);  // cancelled by the system
    EXPECT_TRUE(panel()->is_open);
    tap(close);
    EXPECT_FALSE(panel()->is_open);
}

TEST_F(SpinPanelTest, TheComputersTurnOrATimeOutClosesIt) {
    ASSERT_TRUE(panel()->open());
    si->set_ai_turn(true);
    EXPECT_FALSE(panel()->is_open);
    si->set_ai_turn(false);
    ASSERT_TRUE(panel()->open());
    si->abort_aim();
    EXPECT_FALSE(panel()->is_open);
    ASSERT_TRUE(panel()->open());
    si->enabled = false;  // the per-frame check
    tree.step(1.0 / 60.0);
    EXPECT_FALSE(panel()->is_open);
    si->enabled = true;
}

TEST_F(SpinPanelTest, ATouchShotCarriesTheDialsOffsetAndTheSlidersElevation) {
    tap(centre(spin));
    ASSERT_TRUE(panel()->is_open);
    Rect2 d = panel()->dial->get_global_rect();
    Vec2f low{d.pos.x + d.size.x * 0.6f, d.pos.y + d.size.y * 0.75f};  // right and below: side and draw
    tap(low);
    const Vec2 offset = spin->get_spin_offset();
    EXPECT_NEAR(offset.x, 0.2 * C::R, 1e-4 * C::R);
    EXPECT_NEAR(offset.y, -0.5 * C::R, 1e-4 * C::R);
    tap(track_point(0.5));
    EXPECT_EQ(si->elevation_deg, 15.0);
    tap({panel()->layout->close.pos.x + 4, panel()->layout->close.pos.y + 4});
    ASSERT_FALSE(panel()->is_open);
    // Up on the coarse strip for half a second, the bar to 75 % and lift.
    const double start = si->aim_angle;
    Vec2f strip = centre(touch_hud->coarse);
    touch(0, strip, true);
    drag(0, {strip.x, strip.y - 40});
    frames(0.5);
    touch(0, {strip.x, strip.y - 40}, false);
    Rect2 pb = touch_hud->power->get_global_rect();
    Vec2f top{pb.pos.x + 32, pb.pos.y + 32};
    Vec2f down{top.x, top.y + float(0.75 * touch_hud->power->track_len())};
    touch(1, top, true);
    drag(1, down);
    touch(1, down, false);
    frames(0.1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].v0, 5.0089, 5e-4);
    EXPECT_NEAR(std::atan2(fired[0].dir.y, fired[0].dir.x), start + 18.0 * 3.14159265358979 / 180.0, 1e-6);
    EXPECT_NEAR(fired[0].offset.x, offset.x, 1e-12);
    EXPECT_NEAR(fired[0].offset.y, offset.y, 1e-12);
    EXPECT_NEAR(fired[0].elevation, 15.0 * 3.14159265358979 / 180.0, 1e-9);
}

// ---- vibrations ------------------------------------------------------------

TEST_F(PhoneSceneTest, AFoulThatPotsThreeBallsInOneFrameVibratesStrikePocketFoul) {
    // A cue ball that touches nothing (a foul), and three balls sent into three pockets at once.
    si->aim_angle = 1.5707963;  // across the table, clear of the rack
    ASSERT_TRUE(si->cmd_begin_pull());
    si->cmd_set_power(0.05);
    si->cmd_end_pull(true);
    while (fired.empty()) tree.step(1.0 / 60.0);
    EXPECT_EQ(vibrations, std::vector<int>{GC::HAPTIC_STRIKE_MS});
    std::vector<Vec2> pockets = view->_pocket_centers();
    int sent = 0;
    for (int id = 1; id <= 15 && sent < 3; ++id) {
        SimBall& b = view->sim->balls[id];
        Vec2 p = pockets[std::size_t(sent == 0 ? 0 : sent == 1 ? 2 : 5)];
        Vec2 dir = (p - Vec2{0, 0}) / (p - Vec2{0, 0}).length();
        Vec2 at = p - dir * 0.03;
        b.px = at.x;
        b.py = at.y;
        b.set_motion(dir.x * 1.5, dir.y * 1.5, 0, 0, 0);
        ++sent;
    }
    view->sim->invalidate_cache();
    std::size_t before = view->sim->pocketed.size();
    tree.step(1.0 / 20.0);
    ASSERT_EQ(view->sim->pocketed.size(), before + 3);
    run_until_aiming();
    tree.step(1.0 / 60.0);
    ASSERT_TRUE(match->last_result);
    EXPECT_FALSE(match->last_result->fouls.empty());
    EXPECT_EQ(vibrations, (std::vector<int>{GC::HAPTIC_STRIKE_MS, GC::HAPTIC_POCKET_MS, GC::HAPTIC_FOUL_MS}));
}

TEST_F(PhoneSceneTest, NoVibrationInMouseModePausedOrSwitchedOff) {
    struct Case {
        const char* what;
        std::function<void()> set, unset;
    } cases[] = {
        {"mouse mode", [&] { si->set_mode(ShotInput::Mode::MOUSE); }, [&] { si->set_mode(ShotInput::Mode::TOUCH); }},
        {"paused", [&] { tree.set_paused(true); }, [&] { tree.set_paused(false); }},
        {"setting off", [&] { AppSettings::set_value(AppSettings::HAPTICS, false); },
         [&] { AppSettings::set_value(AppSettings::HAPTICS, true); }},
    };
    for (const Case& c : cases) {
        vibrations.clear();
        c.set();
        EXPECT_FALSE(haptics->vibrate(GC::HAPTIC_STRIKE_MS)) << c.what;
        view->shot_fired.emit(ShotRecord{});
        EXPECT_TRUE(vibrations.empty()) << c.what;
        c.unset();
        EXPECT_TRUE(haptics->vibrate(GC::HAPTIC_POCKET_MS)) << c.what;
        EXPECT_EQ(vibrations, std::vector<int>{GC::HAPTIC_POCKET_MS}) << c.what;
    }
    // A new rack starts the pocket cursor again without a vibration.
    vibrations.clear();
    view->reset_game();
    tree.step(1.0 / 60.0);
    EXPECT_EQ(haptics->pocket_cursor(), view->sim->pocketed.size());
    EXPECT_TRUE(vibrations.empty());
}

}  // namespace
}  // namespace velk
