/*
 * Builds a small playable table in memory and lets a test act as the player. SetUp assembles the
 * node tree and keeps raw pointers into it. The input helpers wrap a mouse, key, wheel or touch
 * action in an event and push it into the tree, and the frame helpers move time on, since nothing
 * advances between steps. Shots come back through the view's shot_fired signal into a list the
 * test reads. The controller doubles start out absent; a test hangs its own on the host, sets
 * their fields to choose the answers, and reads their counters or call lists afterwards.
 */
#pragma once
// A free-play scene for the shot input: a game root that is a small GameHost
// (its called-pocket aid, chalk controller and match controller are test
// doubles the tests switch on), the generated balls beside a TableView, the
// shot input, the spin selector in HUD, and a camera from straight above
// on a 1920 x 1080 main view. Events are pushed through the tree as the
// window would.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/coords.h"
#include "game/game_host.h"
#include "game/input/mouse_keyboard_source.h"
#include "game/input/shot_input.h"
#include "game/input/touch_source.h"
#include "game/table/table_view.h"
#include "game/ui/spin_selector.h"
#include "settings/settings_fixture.h"

namespace velk::test {

// Answers come straight from the fields, so a test scripts the aid by assignment. With the
// defaults it blocks no shot and takes no click, and ball_at_screen reports -1 whatever the fields
// say.
struct TestCall : GameHost::PocketCall {
    bool blocks = false, is_interactive = false;
    std::string the_kind = "pocket", the_hover, pocket_under;
    int warns = 0, clicks = 0, downs = 0, ups = 0;
    bool takes_click = false;
    bool blocks_shot() const override { return blocks; }
    void warn() override { ++warns; }
    bool interactive() const override { return is_interactive; }
    std::string kind() const override { return the_kind; }
    std::string hover() const override { return the_hover; }
    std::string pocket_at_screen(Vec2f, bool) const override { return pocket_under; }
    int ball_at_screen(Vec2f, bool) const override { return -1; }
    void touch_down(Vec2f) override { ++downs; }
    void touch_up() override { ++ups; }
    // Counts the attempt before answering, so clicks also rises for clicks the aid turned down.
    bool try_click(Vec2f, bool) override {
        ++clicks;
        return takes_click;
    }
};

struct TestChalk : GameHost::ChalkCtl {
    bool miscue = false;
    ShotAdjustment adjust_shot(Vec2 dir, double v0, Vec2 offset, double, double) override {
        ShotAdjustment a;
        a.miscue = miscue;
        a.dir = miscue ? Vec2{0.0, 1.0} : dir;
        a.v0 = miscue ? v0 * 0.5 : v0;
        a.offset = miscue ? Vec2{0.0, 0.0} : offset;
        a.meta.miscue = miscue;
        return a;
    }
};

// Records what the back-ends ask of the match controller.
struct TestMatch : GameHost::MatchCtl {
    bool is_enabled = true, break_drag = true, on_ghost = false;
    Vec2 ghost;
    // Holds method names in the order they were called. break_drag_to is the exception: its points
    // go to drags, so their order relative to these names is not kept.
    std::vector<std::string> calls;
    std::vector<glm::dvec3> drags;
    bool enabled() const override { return is_enabled; }
    Vec2 ghost_pos() const override { return ghost; }
    void set_ghost_pos(Vec2 p) override {
        ghost = p;
        calls.push_back("set_ghost_pos");
    }
    bool point_on_ball_or_hand(Vec2f) const override { return on_ghost; }
    void begin_hand_drag() override { calls.push_back("begin_hand_drag"); }
    void end_hand_drag() override { calls.push_back("end_hand_drag"); }
    // The hit arrives as a 3D scene point and is stored as a 2D table position, the same axes
    // set_ghost_pos uses.
    void place_ghost_at_hit(const glm::dvec3& p) override {
        ghost = Coords::dir_to_sim(p);
        calls.push_back("place_ghost_at_hit");
    }
    Tap tap_confirm() override {
        calls.push_back("tap_confirm");
        return Tap::CONFIRMED;
    }
    bool break_drag_possible() const override { return break_drag; }
    void begin_break_drag() override { calls.push_back("begin_break_drag"); }
    void end_break_drag() override { calls.push_back("end_break_drag"); }
    void break_drag_to(const glm::dvec3& p) override { drags.push_back(p); }
    void break_drag_to_sim(Vec2) override { calls.push_back("break_drag_to_sim"); }
};

// The three controller pointers are borrowed and null means the game has no such controller. The
// host lives as long as the fixture's tree, so a test that attaches a local double sets the
// pointer back to null before that double goes out of scope.
struct TestHost : Node3D, GameHost {
    TestCall* call = nullptr;
    TestMatch* match = nullptr;
    TestChalk* chalk = nullptr;
    bool zoom_offered = true;
    std::vector<int> wheel;
    double zoom_value = 1.0;
    std::vector<double> pinches;
    PocketCall* pocket_call() override { return call; }
    ChalkCtl* chalk_ctl() override { return chalk; }
    MatchCtl* match_ctl() override { return match; }
    bool zoom_wheel(int dir, Vec2f) override {
        // A refused notch returns before it is recorded, so wheel lists only the notches the host
        // took.
        if (!zoom_offered) return false;
        wheel.push_back(dir);
        return true;
    }
    std::optional<double> zoom() const override { return zoom_value; }
    // Records the requested zoom without applying it: zoom() keeps returning zoom_value, so a
    // second pinch starts from the same zoom unless the test changes that field.
    bool camera_pinch(double z, const glm::dvec3&, Vec2f, bool) override {
        pinches.push_back(z);
        return true;
    }
};

class FreePlayTest : public SettingsTest {
protected:
    static constexpr glm::ivec2 VIEW{1920, 1080};

    void SetUp() override {
        SettingsTest::SetUp();
        main_view = Viewport::create_main(tree, VIEW);
        gui = std::make_unique<Gui>(tree, glm::vec2(VIEW));
        auto root = std::make_unique<TestHost>();
        root->set_name("Game");
        host = root.get();
        // The whole scene is put together before it enters the tree, as a scene file is.
        std::string error;
        auto balls = model_scene::load_instance(Paths::res("models/billiard_balls.glb").string(), &error);
        ASSERT_TRUE(balls) << error;
        balls->set_name("Balls");
        host->add_child(std::move(balls));
        view = host->add_child(std::make_unique<TableView>());
        si = host->add_child(std::make_unique<ShotInput>());
        auto* hud = host->make_child<Control>("HUD");
        spin = hud->add_child(std::make_unique<SpinSelector>());
        // The dial's centre is at pixel (950, 1000) with a radius of 50, which tests need when
        // they press on it.
        spin->set_rect(Rect2(900, 950, 100, 100));
        camera = host->make_child<Camera3D>("Camera");
        camera->fov = 35.0f;
        camera->set_position({0.0f, 3.0f, 0.0f});
        // The view direction is straight down, so the usual +y up vector would be parallel to it
        // and give no orientation. With -z as up, scene -z points to the top of the screen.
        camera->look_at({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        tree.root()->add_child(std::move(root));
        camera->make_current();
        view->shot_fired.connect([this](const ShotRecord& r) { fired.push_back(r); });
        // A frame of zero length lets the new nodes run once before the test body without any game
        // time passing.
        tree.step(0.0);
    }

    // Screen point of a table point on the ball-centre plane.
    Vec2f screen_of(Vec2 table_point) const {
        // The height C::R matters because the camera has perspective: away from the picture's
        // centre, the same table point on the cloth falls on a different pixel than at ball-centre
        // height.
        glm::vec2 p = camera->unproject_position(glm::vec3(Coords::vec_to_scene(table_point, C::R)));
        return {p.x, p.y};
    }
    Vec2 cue() const { return si->cue_ball_pos(); }
    // Pixels per metre on the ball-centre plane near the cue ball.
    double px_per_m() const {
        // Measures a 0.1 m step along table x and divides by it, so points 50 pixels apart mean
        // 500 pixels per metre.
        Vec2f a = screen_of(cue()), b = screen_of(cue() + Vec2{0.1, 0.0});
        return std::hypot(b.x - a.x, b.y - a.y) / 0.1;
    }

    void push(const InputEvent& ev) { tree.push_input(ev); }
    // The double-click flag is whatever the caller passes; no timing between presses is worked out
    // here.
    void button(MouseButton b, bool pressed, Vec2f at, bool dbl = false) {
        MouseButtonEvent e;
        e.button = b;
        e.pressed = pressed;
        e.position = at;
        e.double_click = dbl;
        push(e);
    }
    void motion(Vec2f at) {
        MouseMotionEvent e;
        e.position = at;
        push(e);
    }
    // Sends the press only, with no matching release, and gives the logical and the physical code
    // the same key.
    void key(Key k, bool shift = false) {
        KeyEvent e;
        e.keycode = e.physical_keycode = k;
        e.pressed = true;
        e.mods.shift = shift;
        push(e);
    }
    // The default point near the top left corner keeps the wheel away from the spin selector.
    void wheel(int notch, Vec2f at = {100, 100}) {
        MouseWheelEvent e;
        e.position = at;
        e.delta = {0.0f, float(notch)};
        push(e);
    }
    void touch(int index, Vec2f at, bool pressed, bool canceled = false) {
        TouchEvent e;
        e.index = index;
        e.position = at;
        e.pressed = pressed;
        e.canceled = canceled;
        push(e);
    }
    void drag(int index, Vec2f at) {
        TouchDragEvent e;
        e.index = index;
        e.position = at;
        push(e);
    }
    // Frames of 1/60 s until the view is aiming again (at most `limit` seconds).
    void run_until_aiming(double limit = 30.0) {
        for (double t = 0.0; t < limit; t += 1.0 / 60.0) {
            // Steps before it checks, so one frame runs even when the view is already aiming.
            // Reaching the limit is silent, so the caller has to check is_aiming() itself.
            tree.step(1.0 / 60.0);
            if (view->is_aiming()) return;
        }
    }
    void frames(double seconds) {
        // The small tolerance stops rounding in the summed time from adding a frame: 0.1 s runs
        // exactly six.
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) tree.step(1.0 / 60.0);
    }

    // Declared before the viewport and the Gui because members are destroyed in reverse order, and
    // both were built on this tree. The node pointers below are not owned; the nodes belong to the
    // tree.
    SceneTree tree;
    std::unique_ptr<Viewport> main_view;
    std::unique_ptr<Gui> gui;
    TestHost* host = nullptr;
    TableView* view = nullptr;
    ShotInput* si = nullptr;
    SpinSelector* spin = nullptr;
    Camera3D* camera = nullptr;
    // Filled when the cue strikes, not at the release: after a release the view is still STRIKING,
    // so step some frames before reading it.
    std::vector<ShotRecord> fired;
};

}  // namespace velk::test
