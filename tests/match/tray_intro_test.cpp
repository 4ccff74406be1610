// The pocketed tray's rows and the opening rack animation.
#include <gtest/gtest.h>

#include <cmath>

#include "game/match/intro_animation.h"
#include "game/match/pocketed_tray.h"
#include "game/rules/eight_ball_rules.h"
#include "game/table/cue_view.h"
#include "match/match_scene.h"

namespace velk {
namespace {

using test::MatchTest;

// The tray hangs under the HUD, which owns it, and its changed signal is counted so that a test
// can tell how often the list was altered.
class TrayTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        make_controller();
        tray = hud->add_child(std::make_unique<PocketedTray>());
        tray->setup(view, ctl);
        tray->changed.connect([this] { ++changes; });
    }
    void drop(int id) {
        // The ball is pocketed in the simulation before the signal goes out, because the tray
        // passes over a finished drop whose ball is back on the table. Emitting by hand stands in
        // for the falling animation.
        view->sim->get_ball(id)->pocket(-1, 0.0);
        view->drops.drop_finished.emit(id);
    }
    PocketedTray* tray = nullptr;
    int changes = 0;
};

TEST_F(TrayTest, RowsByGame) {
    for (int id : {11, 8, 0, 3, 8}) drop(id);
    EXPECT_EQ(tray->ids, (std::vector<int>{11, 8, 3})) << "no cue ball, no duplicate";
    TrayRows open = tray->rows();
    EXPECT_TRUE(open.open);
    EXPECT_EQ(open.neutral, (std::vector<int>{11, 3})) << "drop order, without the 8";
    EXPECT_TRUE(open.eight);
    auto* eight = dynamic_cast<EightBallRules*>(ctl->rules.get());
    // rows() sorts the listed ids by the groups in force when it is called. The same list that was
    // open a moment ago now splits: 11 is a stripe and goes to player 1, 3 is a solid and goes to
    // player 2.
    eight->groups = {Group::STRIPES, Group::SOLIDS};
    TrayRows split = tray->rows();
    EXPECT_FALSE(split.open);
    EXPECT_EQ(split.p1, std::vector<int>{11});
    EXPECT_EQ(split.p2, std::vector<int>{3});
    // A ball re-spotted while it was falling never arrives; one listed leaves with the result.
    view->sim->get_ball(5)->pocket(-1, 0.0);
    view->revive_ball(5, {0.2, 0.2});
    view->drops.drop_finished.emit(5);
    EXPECT_EQ(tray->ids.size(), 3u);
    ShotResult r;
    // Applying a hand-made result tests the removal without a stroke: 11 leaves and the others
    // keep their order.
    r.respot = {11};
    ctl->_apply_result(r);
    EXPECT_EQ(tray->ids, (std::vector<int>{8, 3}));
    // The count is taken just before the reset, so that emptying the list must signal exactly one
    // change, not one for each ball.
    const int before = changes;
    view->reset_game();
    EXPECT_TRUE(tray->ids.empty());
    EXPECT_EQ(changes, before + 1);
}

TEST_F(TrayTest, NineBallListsAscending) {
    ctl->set_game_mode("9ball");
    // The 8 has no place of its own in this game, so it is sorted in with the others and the eight
    // flag stays false.
    for (int id : {7, 2, 8, 5}) drop(id);
    TrayRows r = tray->rows();
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.neutral, (std::vector<int>{2, 5, 7, 8}));
    EXPECT_FALSE(r.eight);
}

// A host whose camera rig offers the straight-down view at 3.4 m.
struct RigHost : test::MatchHost {
    // The view the intro should end on. The test fills it in before setup, and the rig hands it
    // out unchanged.
    Transform3D base;
    int applies = 0;
    std::vector<double> zooms;
    // Zoom requests are only recorded and accepted, so the test can check both the values and how
    // many were made.
    bool set_zoom(double z, double, bool) override {
        zooms.push_back(z);
        return true;
    }
    std::optional<Transform3D> base_camera_transform() const override { return base; }
    void apply_camera() override { ++applies; }
};

class IntroTest : public MatchTest {
protected:
    void SetUp() override {
        // The switch is set first so that it already holds when the animation is built; in manual
        // mode only step() moves the intro, not the tree's frames.
        Switches::set("intro_manual");
        MatchTest::SetUp();
        camera->set_name("GameCamera");
        make_controller();
        cue = host->add_child(std::make_unique<CueView>());
        intro = host->add_child(std::make_unique<IntroAnimation>());
        intro->setup(host, view, si, spin, cue);
        host->the_intro = intro;
        intro->finished.connect([this] { ++finishes; });
    }
    IntroAnimation* intro = nullptr;
    CueView* cue = nullptr;
    int finishes = 0;
};

TEST_F(IntroTest, DropHeight) {
    // Free fall: 0.6 - 9.81 x 0.2² / 2 = 0.6 - 0.1962 = 0.4038.
    EXPECT_NEAR(IntroAnimation::drop_height(0.2, 0.6), 0.4038, 5e-5);
    // From 0.6 m the ball lands after about 0.35 s and then hops; by 0.5 s it is at rest, and the
    // height is exactly zero rather than negative.
    EXPECT_DOUBLE_EQ(IntroAnimation::drop_height(0.5, 0.6), 0.0);
    EXPECT_DOUBLE_EQ(IntroAnimation::drop_height(0.0, 0.4), 0.4);
    const double tf = std::sqrt(2.0 * 0.6 / 9.81);
    EXPECT_NEAR(IntroAnimation::drop_height(tf + 0.075, 0.6), 0.02, 1e-12) << "the hop's peak";
}

TEST_F(IntroTest, RunsInStepsAndFinishesOnce) {
    ASSERT_TRUE(intro->manual);
    intro->play();
    ASSERT_TRUE(intro->playing);
    // While it plays, the intro holds the table, the shot input and the cue. Each has to be given
    // back at the end, as the checks after the finish show.
    EXPECT_TRUE(view->animating);
    EXPECT_FALSE(si->enabled);
    EXPECT_TRUE(cue->intro_hidden);
    ASSERT_EQ(intro->drop_order().size(), 15u);
    EXPECT_NEAR(view->sim->get_ball(intro->drop_order()[0])->px, 0.635, 1e-3) << "the apex first";
    EXPECT_FALSE(ctl->break_drag_possible()) << "play is blocked";
    tree.step(1.0);
    EXPECT_DOUBLE_EQ(intro->elapsed(), 0.0) << "manual: only step advances";
    const int last = intro->drop_order().back();
    auto shown = [&](int id) { return view->get_ball_node(id)->is_visible(); };
    // Visibility is tested on both sides of the last ball's start: hidden at 1.02 s, shown at 1.04
    // s.
    intro->step(1.02);
    EXPECT_FALSE(shown(last));
    intro->step(0.02);
    EXPECT_TRUE(shown(last)) << "the last of 15 drops starts at 1.03 s";
    // The elapsed time is now 3.19 s, just short of the 3.2 s end; the next step takes it to 3.21
    // s.
    intro->step(3.2 - 1.04 - 0.01);
    EXPECT_EQ(finishes, 0);
    intro->step(0.02);
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(intro->playing);
    EXPECT_FALSE(view->animating);
    EXPECT_TRUE(si->enabled);
    EXPECT_FALSE(cue->intro_hidden);
    EXPECT_EQ(cue->extra_back, 0.0);
    // A step after the end must not emit finished again, or whatever waits on it would start
    // twice.
    intro->step(1.0);
    EXPECT_EQ(finishes, 1);
}

TEST_F(IntroTest, NineBallDropsNine) {
    ctl->set_game_mode("9ball");
    intro->play();
    ASSERT_EQ(intro->drop_order().size(), 9u);
    const int last = intro->drop_order().back();
    // The ninth ball starts at 0.76 s and the fifteenth, in the test above, at 1.03 s. Both fit
    // starts 0.045 s apart from 0.4 s on: 0.4 + 8 x 0.045 = 0.76 and 0.4 + 14 x 0.045 = 1.03.
    intro->step(0.75);
    EXPECT_FALSE(view->get_ball_node(last)->is_visible());
    intro->step(0.02);
    EXPECT_TRUE(view->get_ball_node(last)->is_visible()) << "0.76 s";
}

TEST_F(IntroTest, AnyPressSkipsAndSnookerEndsAtOnce) {
    for (int kind = 0; kind < 3; ++kind) {
        intro->play();
        // At 0.9 s the last of the 15 balls is still hidden, so the visibility check below proves
        // that a skip shows the balls not yet dropped. Each pass also shows that the intro can be
        // played again.
        intro->step(0.9);
        ASSERT_TRUE(intro->playing);
        const int before = finishes;
        if (kind == 0) key(Key::A);
        if (kind == 1) click({10, 10});
        if (kind == 2) {
            TouchEvent t;
            t.pressed = true;
            tree.push_input(t);
        }
        EXPECT_FALSE(intro->playing) << kind;
        EXPECT_EQ(finishes, before + 1);
        EXPECT_FALSE(view->animating);
        for (int id = 1; id <= 15; ++id) EXPECT_TRUE(view->get_ball_node(id)->is_visible()) << id;
    }
    // These modes have no drop to show: play() emits finished before it returns, so a caller
    // waiting for the signal still goes on.
    for (const char* mode : {"snooker", "carom"}) {
        ctl->set_game_mode(mode);
        const int before = finishes;
        intro->play();
        EXPECT_EQ(finishes, before + 1) << mode;
        EXPECT_FALSE(intro->playing);
    }
}

// This fixture sets the same switch but builds no intro, because the animation must be set up with
// the rig that the test makes.
class IntroRigTest : public MatchTest {
protected:
    void SetUp() override {
        Switches::set("intro_manual");
        MatchTest::SetUp();
    }
};

TEST_F(IntroRigTest, CameraStartsLowAndEndsOnThePlayView) {
    // A root with a camera rig: rebuild the scene's root as one.
    auto rig_root = std::make_unique<RigHost>();
    RigHost* rig = rig_root.get();
    rig->set_name("Rig");
    rig->base = Transform3D(glm::mat3(1.0f), {0.1f, 3.0f, 0.0f});
    tree.root()->add_child(std::move(rig_root));
    auto* cam = rig->make_child<Camera3D>("GameCamera");
    auto* intro = rig->add_child(std::make_unique<IntroAnimation>());
    // There is no cue view here; the intro has to run and be skipped with a null one.
    intro->setup(rig, view, si, spin, nullptr);
    intro->play();
    ASSERT_TRUE(intro->playing);
    EXPECT_NEAR(cam->position().x, 0.1, 1e-6);
    // The factors are 0.88 cos 25° and 0.88 sin 25°: the camera starts at 88% of the final
    // height's distance, tilted 25° from straight down. At 3 m that gives y = 2.393 and z = 1.116,
    // while x stays at 0.1.
    EXPECT_NEAR(cam->position().y, 0.797551 * 3.0, 1e-5);
    EXPECT_NEAR(cam->position().z, 0.371904 * 3.0, 1e-5);
    EXPECT_EQ(rig->zooms, std::vector<double>{1.0});
    intro->skip();
    EXPECT_NEAR(cam->position().y, 3.0, 1e-6);
    // The skip hands the camera back to the rig exactly once.
    EXPECT_EQ(rig->applies, 1);
}

}  // namespace
}  // namespace velk
