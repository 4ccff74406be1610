// Free play in a real 1920 x 1080 window under X (Xvfb when there is no
// display), driven by real X input through XTest: spin, aim, pull, nudge,
// release, the shot to rest, then the touch gestures with the emulated touch.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/error_log.h"
#include "engine/core/switches.h"
#include "engine/platform/realtime_loop.h"
#include "engine/platform/window.h"
#include "engine/scene/light_3d.h"
#include "engine/ui/gui.h"
#include "free_play_scene.h"
#include "game/game_constants.h"
#include "platform/xvfb.h"

namespace velk {
namespace {

namespace GC = game_constants;

double wrap(double a) { return std::remainder(a, 2.0 * std::numbers::pi); }

class FreePlayWindowTest : public test::SettingsTest {
protected:
    static constexpr int W = 960, H = 540;

    void SetUp() override {
        test::SettingsTest::SetUp();
        std::string why;
        if (!test::DisplayForTests::ensure(&why)) GTEST_SKIP() << "no display for a window: " << why;
        WindowOptions o;
        // Half the screen each way: the software renderer's frame time grows
        // with the pixels, and the input does not depend on the size.
        o.size = {W, H};
        o.vsync = false;
        o.resizable = false;
        window = Window::create(o, &why);
        ASSERT_TRUE(window) << why;
        loop = std::make_unique<RealtimeLoop>(tree, *window);
        loop->set_main_view(&main_view);
        gui = std::make_unique<Gui>(tree, glm::vec2(window->size()));
        loop->set_interface(gui.get());

        auto root = std::make_unique<test::TestHost>();
        root->set_name("Game");
        host = root.get();
        for (auto [file, name] : {std::pair{"billiard_table.glb", "Table"}, std::pair{"billiard_balls.glb", "Balls"},
                                  std::pair{"racks.glb", "Racks"}}) {
            std::string error;
            auto m = model_scene::load_instance(Paths::res(std::string("models/") + file).string(), &error);
            ASSERT_TRUE(m) << error;
            m->set_name(name);
            host->add_child(std::move(m));
        }
        view = host->add_child(std::make_unique<TableView>());
        si = host->add_child(std::make_unique<ShotInput>());
        auto* hud = host->make_child<Control>("HUD");
        spin = hud->add_child(std::make_unique<SpinSelector>());
        // The desktop dial in the bottom band, as large as the band allows.
        float side = float(std::clamp(H * GC::BOTTOM_BAND * GC::SPIN_SELECTOR_OF_BAND, GC::SPIN_SELECTOR_MIN,
                                      GC::SPIN_SELECTOR_MAX));
        spin->set_rect(Rect2(W - float(GC::SIDE_MARGIN) * W - side, H - float(GC::BOTTOM_BAND) * H / 2 - side / 2,
                             side, side));
        // From straight above, the table's frame inside the bands between the panels.
        camera = host->make_child<Camera3D>("Camera");
        camera->fov = float(GC::CAMERA_FOV);
        double visible = GC::TABLE_FRAME_H / (1.0 - GC::TOP_BAND - GC::BOTTOM_BAND);
        double h = visible / 2.0 / std::tan(GC::CAMERA_FOV / 2.0 * std::numbers::pi / 180.0);
        camera->set_position({0.0f, float(h + GC::FRAME_TOP_Y), 0.0f});
        camera->look_at({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        auto* sun = host->make_child<DirectionalLight3D>("Sun");
        sun->look_at({-0.3f, -1.0f, -0.2f});
        tree.root()->add_child(std::move(root));
        camera->make_current();
        view->shot_fired.connect([this](const ShotRecord& r) { fired.push_back(r); });
        ErrorLog::clear();
        for (int i = 0; i < 5; ++i) loop->iterate();  // the window is mapped and shown
    }
    void TearDown() override {
        CommandLine::set_user_args({});
        test::SettingsTest::TearDown();
    }

    // Window pixel of a table point on the ball-centre plane, rounded to a whole pixel.
    glm::ivec2 pixel_of(Vec2 p) const {
        glm::vec2 s = camera->unproject_position(glm::vec3(Coords::vec_to_scene(p, C::R)));
        return {int(std::lround(s.x)), int(std::lround(s.y))};
    }
    // Where the camera ray through a window pixel meets the ball-centre plane, in table axes.
    Vec2 table_at(glm::ivec2 px) const {
        auto hit = si->mouse_hit({float(px.x), float(px.y)});
        return hit ? Coords::dir_to_sim(*hit) : Vec2{};
    }
    void settle(int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            loop->iterate();
            SDL_Delay(5);
        }
    }
    // Moves the real pointer and waits until the window has seen it there.
    void move_to(glm::ivec2 px) {
        glm::ivec2 at = window->position() + px;
        ASSERT_TRUE(test::x_move_pointer(at.x, at.y)) << "the X server has no XTest";
        settle();
    }
    void iterate_until(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < int(seconds * 200) && !done(); ++i) {
            loop->iterate();
            SDL_Delay(5);
        }
    }
    void push_finger(Uint32 type, SDL_FingerID id, glm::ivec2 px) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = float(px.x) / float(window->size().x);
        e.tfinger.y = float(px.y) / float(window->size().y);
        e.tfinger.timestamp = SDL_GetTicks();
        SDL_PushEvent(&e);
        settle(2);
    }

    SceneTree tree;
    Viewport main_view{"Main"};
    std::unique_ptr<Window> window;
    std::unique_ptr<RealtimeLoop> loop;
    std::unique_ptr<Gui> gui;
    test::TestHost* host = nullptr;
    TableView* view = nullptr;
    ShotInput* si = nullptr;
    SpinSelector* spin = nullptr;
    Camera3D* camera = nullptr;
    std::vector<ShotRecord> fired;
};

TEST_F(FreePlayWindowTest, AimPullNudgeReleaseThenTouchGestures) {
    ASSERT_TRUE(view->is_set_up());
    ASSERT_EQ(window->size(), glm::ivec2(W, H));
    // The pointer must arrive before clicks count; SDL drops a click that
    // comes within moments of the focus the pointer brings.
    move_to({200, 200});
    iterate_until([] { return false; }, 0.1);

    // 1. A press on the spin selector 0.3 r above its centre.
    Rect2 dial = spin->get_global_rect();
    float r = std::min(dial.size.x, dial.size.y) / 2.0f;
    glm::vec2 c = dial.pos + dial.size / 2.0f;
    move_to({int(std::lround(c.x)), int(std::lround(c.y - 0.3f * r))});
    ASSERT_TRUE(test::x_button(1, true));
    settle();
    ASSERT_TRUE(test::x_button(1, false));
    settle();
    const double pixel = C::R / r;  // a pixel's worth of offset
    Vec2 offset = spin->get_spin_offset();
    EXPECT_NEAR(offset.x, 0.0, pixel);
    EXPECT_NEAR(offset.y, 0.0113505, pixel);
    EXPECT_FALSE(si->locked);  // the press stopped at the dial

    // 2. The pointer on the line through the apex ball aims along the camera ray.
    Vec2 apex = Coords::dir_to_sim(view->get_ball_node(1)->global_position());
    glm::ivec2 at_apex = pixel_of(apex);
    move_to(at_apex);
    Vec2 d = table_at(at_apex) - si->cue_ball_pos();
    double ray_angle = std::atan2(d.y, d.x);
    EXPECT_NEAR(wrap(si->aim_angle - ray_angle) * 180.0 / std::numbers::pi, 0.0, 0.2);

    // 3. Right button down there, back along the aim by 0.45 m on the ball-centre plane, Page Up once.
    ASSERT_TRUE(test::x_button(3, true));
    settle();
    ASSERT_TRUE(si->locked);
    Vec2 press = table_at(at_apex);
    glm::ivec2 back = pixel_of(press - si->aim_dir_sim() * 0.45);
    move_to(back);
    double pulled = (press - table_at(back)).dot(si->aim_dir_sim());
    EXPECT_NEAR(pulled, 0.45, 0.004);
    ASSERT_TRUE(test::x_key("Prior", true));
    ASSERT_TRUE(test::x_key("Prior", false));
    settle();
    EXPECT_NEAR(si->power, 0.51, 0.006);
    EXPECT_NEAR(si->power, ShotInput::power_from_pull(pulled) + 0.01, 1e-6);
    const double aim = si->aim_angle;

    // 4. The release fires once, at 3.06 m/s, along the aim, with the dial's offset.
    ASSERT_TRUE(test::x_button(3, false));
    iterate_until([&] { return !fired.empty(); }, 2.0);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].v0, 3.06, 0.02);
    EXPECT_NEAR(fired[0].dir.x, std::cos(aim), 1e-9);
    EXPECT_NEAR(fired[0].dir.y, std::sin(aim), 1e-9);
    EXPECT_EQ(fired[0].offset, offset);
    EXPECT_TRUE(ErrorLog::contains("SHOT #1 dir=("));

    // 5. Frames until rest (the simulation sped up, so the test stays short): the balls met,
    // the view aims again, spin and elevation are back at zero.
    view->time_scale = 8.0;
    iterate_until([&] { return view->is_aiming(); }, 40.0);
    ASSERT_TRUE(view->is_aiming());
    EXPECT_FALSE(view->sim->collision_log.empty());
    EXPECT_EQ(spin->get_spin_offset(), (Vec2{0.0, 0.0}));
    EXPECT_EQ(si->elevation_deg, 0.0);
    EXPECT_EQ(fired.size(), 1u);

    // 6. With --emulate-touch the mode is touch; the emulated finger sweeps round the cue ball.
    CommandLine::set_user_args({"--emulate-touch"});
    si->set_mode(ShotInput::resolve_mode());
    ASSERT_TRUE(si->is_touch_mode());
    loop->touch_emulation().set_enabled(true);
    Vec2 cue = si->cue_ball_pos();
    si->aim_angle = 0.25;
    auto round_cue = [&](double a) { return pixel_of(cue + Vec2{0.3 * std::cos(a), 0.3 * std::sin(a)}); };
    // Keep the arc on the table: start on the side of the table's centre.
    double a0 = cue.x < 0 ? -0.3 : std::numbers::pi - 0.3;
    move_to(round_cue(a0));
    ASSERT_TRUE(test::x_button(1, true));
    settle();
    double start_aim = si->aim_angle;
    for (int i = 1; i <= 6; ++i) move_to(round_cue(a0 + 0.1 * i));
    Vec2 p0 = table_at(round_cue(a0)) - cue, p1 = table_at(round_cue(a0 + 0.6)) - cue;
    double sweep = std::atan2(p0.x * p1.y - p0.y * p1.x, p0.dot(p1));
    double gain = std::clamp(p0.length() / GC::TOUCH_AIM_MIN_RADIUS, GC::TOUCH_AIM_MIN_GAIN, 1.0);
    EXPECT_NEAR((si->aim_angle - start_aim) * 180.0 / std::numbers::pi, sweep * gain * 180.0 / std::numbers::pi, 0.5);
    ASSERT_TRUE(test::x_button(1, false));
    settle();
    EXPECT_TRUE(fired.size() == 1u);  // lifting never shoots

    // Two fingers pushed as SDL events: the first turns the aim, the second starts a pinch and restores it.
    start_aim = si->aim_angle;
    push_finger(SDL_FINGERDOWN, 101, round_cue(a0));
    for (int i = 1; i <= 4; ++i) push_finger(SDL_FINGERMOTION, 101, round_cue(a0 + 0.1 * i));
    EXPECT_GT(std::abs(si->aim_angle - start_aim), 0.2);
    push_finger(SDL_FINGERDOWN, 102, round_cue(a0) + glm::ivec2(0, 200));
    EXPECT_EQ(si->touch_src->gesture, TouchSource::G::PINCH);
    EXPECT_NEAR(si->aim_angle, start_aim, 1e-12);
    push_finger(SDL_FINGERMOTION, 102, round_cue(a0) + glm::ivec2(0, 300));
    EXPECT_FALSE(host->pinches.empty());
    push_finger(SDL_FINGERUP, 102, round_cue(a0) + glm::ivec2(0, 300));
    push_finger(SDL_FINGERUP, 101, round_cue(a0 + 0.4));
    EXPECT_EQ(si->touch_src->gesture, TouchSource::G::IDLE);

    // The touch controls' road: begin, power, fire.
    ASSERT_TRUE(si->cmd_begin_pull());
    si->cmd_set_power(ShotInput::pull_shape(0.5));
    si->cmd_end_pull(true);
    iterate_until([&] { return fired.size() == 2u; }, 2.0);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[1].v0, 3.0, 1e-9);
    iterate_until([&] { return view->is_aiming(); }, 40.0);
    EXPECT_TRUE(view->is_aiming());
    EXPECT_EQ(si->elevation_deg, 0.0);
}

}  // namespace
}  // namespace velk
