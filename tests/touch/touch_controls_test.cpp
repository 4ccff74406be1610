// The power bar and the aim strips on the real shot input of a free-play
// table, driven by synthetic touches through the tree at the phone layout
// (2400 x 1080 with a camera cut-out and a home bar).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/game_constants.h"
#include "game/flow/ui_kit.h"
#include "game/touch/fine_aim_strip.h"
#include "game/touch/touch_button.h"
#include "game/touch/touch_layout.h"
#include "game/touch/touch_power_bar.h"
#include "input/free_play_scene.h"

namespace velk {
namespace {

namespace GC = game_constants;
constexpr double DEG = std::numbers::pi / 180.0;

class TouchControlsTest : public test::FreePlayTest {
protected:
    void SetUp() override {
        FreePlayTest::SetUp();
        gui->set_view_size({2400, 1080});
        rects = TouchLayout::compute({2400, 1080}, {96, 0, 0, 48});
        auto* hud = host->get_node<Control>("HUD");
        bar = hud->add_child(std::make_unique<TouchPowerBar>());
        coarse = hud->add_child(std::make_unique<FineAimStrip>("NormalAimBar", 12.0));
        fine = hud->add_child(std::make_unique<FineAimStrip>("FineAimStrip", 1.0));
        bar->set_rect(rects.power.rect());
        coarse->set_rect(rects.coarse.rect());
        fine->set_rect(rects.fine.rect());
        bar->input = coarse->input = fine->input = si;
        si->set_mode(ShotInput::Mode::TOUCH);
        tree.step(1.0 / 60.0);
    }
    // A point on the bar at a fraction of its travel below the resting handle.
    Vec2f on_bar(double frac) const {
        const Box& p = rects.power;
        return {float(p.x + p.w / 2), float(p.y + bar->handle_d() / 2 + frac * bar->track_len())};
    }
    Vec2f strip_centre(const FineAimStrip* s) const {
        Rect2 r = s->get_global_rect();
        return {r.pos.x + r.size.x / 2, r.pos.y + r.size.y / 2};
    }
    // Press the handle at rest, drag to a fraction of the travel, lift there.
    void pull_to(double frac, bool canceled = false) {
        touch(0, on_bar(0.0), true);
        drag(0, on_bar(frac));
        touch(0, on_bar(frac), false, canceled);
    }

    TouchRects rects;
    TouchPowerBar* bar = nullptr;
    FineAimStrip* coarse = nullptr;
    FineAimStrip* fine = nullptr;
};

TEST_F(TouchControlsTest, ThePowerBarPullsFiresAndCancels) {
    EXPECT_NEAR(bar->track_len(), 551.6, 1e-4);
    EXPECT_EQ(bar->handle_d(), 64.0);

    // A press more than 1.6 handle diameters below the top starts nothing (but is consumed).
    const float top = float(rects.power.y);
    touch(0, {on_bar(0).x, top + 102.4f + 1.0f}, true);
    EXPECT_FALSE(si->locked);
    EXPECT_FALSE(bar->pulling());
    touch(0, {on_bar(0).x, top + 102.4f + 1.0f}, false);
    touch(0, {on_bar(0).x, top + 100.0f}, true);
    EXPECT_TRUE(si->locked);
    EXPECT_TRUE(si->aim_free_pulling);
    touch(0, {on_bar(0).x, top + 100.0f}, false);  // lifted at once: in the cancel zone
    EXPECT_FALSE(si->locked);

    struct Case {
        double frac;
        bool canceled;
        double power_while_held;
        bool shot;
        double v0;
    } cases[] = {
        {0.05, false, 0.0124, false, 0.0},  // the top 6 %: cancelled
        {0.065, false, 0.016357, false, 0.0},  // fires, but below the least power
        {0.5, true, 0.5, false, 0.0},       // the system took the touch away
        {1.0, false, 1.0, true, 6.0},
        {1.3, false, 1.0, true, 6.0},       // past the bottom adds nothing
    };
    for (const Case& c : cases) {
        fired.clear();
        touch(0, on_bar(0.0), true);
        ASSERT_TRUE(si->locked) << c.frac;
        drag(0, on_bar(c.frac));
        EXPECT_NEAR(bar->x, std::min(c.frac, 1.0), 1e-6) << c.frac;
        EXPECT_EQ(si->power, ShotInput::pull_shape(bar->x)) << c.frac;
        if (c.frac == 0.065) {
            EXPECT_NEAR(si->power, c.power_while_held, 1e-5);
        }
        EXPECT_EQ(bar->in_cancel_zone(), c.frac < GC::TOUCH_CANCEL_ZONE) << c.frac;
        touch(0, on_bar(c.frac), false, c.canceled);
        EXPECT_FALSE(si->locked) << c.frac;
        EXPECT_EQ(bar->x, 0.0);
        frames(0.1);
        ASSERT_EQ(fired.size(), c.shot ? 1u : 0u) << c.frac;
        if (c.shot) {
            EXPECT_NEAR(fired[0].v0, c.v0, 1e-9);
        }
        run_until_aiming();
        view->reset_game();
        tree.step(1.0 / 60.0);
    }
}

TEST_F(TouchControlsTest, ThePowerBarFollowsItsFingerOnlyAndLetsGoWhenThePullEndsElsewhere) {
    touch(0, on_bar(0.0), true);
    // A second finger on the bar is consumed and ignored.
    touch(1, on_bar(0.02), true);
    drag(1, on_bar(0.9));
    EXPECT_EQ(bar->x, 0.0);
    touch(1, on_bar(0.9), false);
    EXPECT_TRUE(si->locked);
    // The finger is followed off the bar, and nobody else hears it.
    drag(0, {900.0f, on_bar(0.5).y});
    EXPECT_NEAR(bar->x, 0.5, 1e-4);
    EXPECT_NEAR(si->power, ShotInput::pull_shape(bar->x), 1e-12);
    // The pull ends elsewhere (a time-out): the bar forgets it without a shot.
    si->abort_aim();
    tree.step(1.0 / 60.0);
    EXPECT_FALSE(bar->pulling());
    EXPECT_EQ(bar->x, 0.0);
    touch(0, on_bar(0.5), false);
    frames(0.1);
    EXPECT_TRUE(fired.empty());

    // During the computer's turn nothing starts and the bar is dimmed.
    si->set_ai_turn(true);
    touch(0, on_bar(0.0), true);
    EXPECT_FALSE(si->locked);
    EXPECT_EQ(bar->draw_alpha(), 0.4);
    touch(0, on_bar(0.0), false);
    si->locked = true;  // the computer's own pull shows at full opacity
    EXPECT_EQ(bar->draw_alpha(), 1.0);
}

TEST_F(TouchControlsTest, AimStripsTurnAtOneSteadySpeedBeyondTheDeadZone) {
    EXPECT_NEAR(coarse->travel(), 103.0, 1e-9);
    struct Case {
        FineAimStrip* strip;
        float dy;  // finger moved from the press, pixels (up is negative)
        double seconds;
        double turned_deg;
    } cases[] = {
        {coarse, -60.0f, 10.0, 360.0},   // up: counter-clockwise, a full turn in 10 s
        {coarse, 103.0f, 1.0, -36.0},    // the end of the travel: no faster
        {coarse, 400.0f, 1.0, -36.0},    // beyond it too
        {coarse, -8.24f, 2.0, 0.0},      // deflection 0.08: the dead zone
        {fine, -9.0f, 2.0, 6.0},         // 3 degrees per second
        {fine, 9.0f, 1.0, -3.0},
    };
    for (const Case& c : cases) {
        const double before = si->aim_angle;
        Vec2f at = strip_centre(c.strip);
        touch(2, at, true);
        drag(2, {at.x + 30.0f, at.y + c.dy});  // sideways drift does not matter
        frames(c.seconds);
        EXPECT_NEAR((si->aim_angle - before) / DEG, c.turned_deg, 1e-6) << c.strip->name() << " " << c.dy;
        touch(2, {at.x, at.y + c.dy}, false);
        EXPECT_EQ(c.strip->deflection, 0.0);
        const double after = si->aim_angle;
        frames(0.2);
        EXPECT_EQ(si->aim_angle, after);  // released: no more turning
    }
}

TEST_F(TouchControlsTest, AStripTurnsDuringAPullAndLetsGoWhenHiddenOrLocked) {
    Vec2f at = strip_centre(coarse);
    touch(1, on_bar(0.0), true);
    drag(1, on_bar(0.3));
    touch(2, at, true);
    drag(2, {at.x, at.y - 50.0f});
    const double before = si->aim_angle;
    frames(0.5);
    EXPECT_NEAR((si->aim_angle - before) / DEG, 18.0, 1e-6);
    EXPECT_TRUE(si->locked);
    coarse->hide();
    tree.step(1.0 / 60.0);
    EXPECT_FALSE(coarse->held());
    EXPECT_EQ(coarse->deflection, 0.0);
    coarse->show();
    touch(2, at, false);
    drag(1, on_bar(0.01));  // back into the cancel zone
    touch(1, on_bar(0.01), false);
    EXPECT_FALSE(si->locked);

    si->set_ai_turn(true);
    EXPECT_EQ(fine->draw_alpha(), 0.4);
    touch(3, strip_centre(fine), true);
    EXPECT_FALSE(fine->held());
    touch(3, strip_centre(fine), false);
    si->set_ai_turn(false);
    touch(3, strip_centre(fine), true);
    EXPECT_TRUE(fine->held());
    si->set_ai_turn(true);
    tree.step(1.0 / 60.0);
    EXPECT_FALSE(fine->held());
}

TEST_F(TouchControlsTest, ATouchShotTurnsTheAimAndFiresAtThePulledPower) {
    const double start = si->aim_angle;
    Vec2f at = strip_centre(coarse);
    touch(0, at, true);
    drag(0, {at.x, at.y - 40.0f});
    frames(0.5);
    touch(0, {at.x, at.y - 40.0f}, false);
    const double turned = si->aim_angle - start;
    EXPECT_NEAR(turned / DEG, 18.0, 1e-6);
    pull_to(0.75);
    frames(0.1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].v0, 6.0 * ShotInput::pull_shape(0.75), 1e-9);
    EXPECT_NEAR(fired[0].v0, 5.0089, 5e-4);
    EXPECT_NEAR(std::atan2(fired[0].dir.y, fired[0].dir.x), std::atan2(si->aim_dir_sim().y, si->aim_dir_sim().x), 1e-9);
    EXPECT_NEAR(std::remainder(std::atan2(fired[0].dir.y, fired[0].dir.x) - start - 18.0 * DEG, 2 * std::numbers::pi),
                0.0, 0.6 * DEG);
}

TEST_F(TouchControlsTest, AButtonFiresWhenItsFingerLiftsInside) {
    auto* btn = host->get_node<Control>("HUD")->add_child(std::make_unique<TouchButton>("ResetViewButton", "reset"));
    btn->set_rect(rects.reset.rect());
    int fires = 0;
    btn->pressed.connect([&] { ++fires; });
    std::vector<std::string> sounds;
    UIKit::set_sound_hook(this, [&](std::string_view k) { sounds.emplace_back(k); });
    const Rect2 r = btn->get_global_rect();
    const Vec2f in{r.pos.x + 20, r.pos.y + 20}, out{r.pos.x - 40, r.pos.y + 20};
    struct Case {
        const char* what;
        std::vector<std::pair<char, Vec2f>> steps;  // 'p' press, 'd' drag, 'l' lift, 'c' cancelled lift
        int fires;
    } cases[] = {
        {"tap", {{'p', in}, {'l', in}}, 1},
        {"lift outside", {{'p', in}, {'d', out}, {'l', out}}, 0},
        {"out and back in", {{'p', in}, {'d', out}, {'d', in}, {'l', in}}, 1},
        {"cancelled by the system", {{'p', in}, {'c', in}}, 0},
        {"pressed outside, lifted inside", {{'p', out}, {'l', in}}, 0},
    };
    for (const Case& c : cases) {
        fires = 0;
        for (auto [kind, at] : c.steps) {
            if (kind == 'p') touch(0, at, true);
            if (kind == 'd') drag(0, at);
            if (kind == 'l' || kind == 'c') touch(0, at, false, kind == 'c');
        }
        EXPECT_EQ(fires, c.fires) << c.what;
        EXPECT_FALSE(btn->is_down()) << c.what;
    }
    EXPECT_EQ(sounds, (std::vector<std::string>{"click", "click"}));
    // A second finger on a held button is ignored; its lift fires nothing.
    fires = 0;
    touch(0, in, true);
    touch(1, in, true);
    touch(1, in, false);
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(btn->finger(), 0);
    touch(0, in, false);
    EXPECT_EQ(fires, 1);
    // The mouse is not its business.
    button(MouseButton::LEFT, true, in);
    button(MouseButton::LEFT, false, in);
    EXPECT_EQ(fires, 1);
    // A new icon redraws; the same one does not.
    (void)btn->recorded();
    btn->set_icon("reset");
    EXPECT_FALSE(btn->is_redraw_queued());
    btn->set_icon("camera_tilt");
    EXPECT_TRUE(btn->is_redraw_queued());
    UIKit::clear_sound_hook(this);
}

}  // namespace
}  // namespace velk
