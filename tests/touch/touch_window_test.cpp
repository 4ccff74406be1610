// A touch shot in a real window under X (Xvfb when there is no display),
// with SDL finger events: the spin panel's dial and slider, the coarse aim
// strip and the pull-down power bar of the touch HUD in a phone match.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "engine/platform/realtime_loop.h"
#include "engine/platform/window.h"
#include "engine/scene/light_3d.h"
#include "game/touch/fine_aim_strip.h"
#include "game/touch/spin_panel.h"
#include "game/touch/touch_power_bar.h"
#include "phone_scene.h"
#include "physics/physics_constants.h"
#include "platform/xvfb.h"

namespace velk {
namespace {

constexpr double DEG = std::numbers::pi / 180.0;

// Adds up the frame times of the frames in which a condition holds.
struct HoldClock : Node {
    std::function<bool()> holds;
    double seconds = 0.0;
    void _process(double delta) override {
        if (holds && holds()) seconds += delta;
    }
};

class TouchWindowTest : public test::SettingsTest {
protected:
    // Half a 2400 x 1080 phone each way: the software renderer's frame time grows with the pixels.
    static constexpr glm::ivec2 VIEW{1200, 540};
    static constexpr UILayout::Insets INSETS{48, 0, 0, 24};

    void SetUp() override {
        test::SettingsTest::SetUp();
        std::string why;
        if (!test::DisplayForTests::ensure(&why)) GTEST_SKIP() << "no display for a window: " << why;
        WindowOptions o;
        o.size = VIEW;
        o.vsync = false;
        o.resizable = false;
        window = Window::create(o, &why);
        ASSERT_TRUE(window) << why;
        loop = std::make_unique<RealtimeLoop>(tree, *window);
        loop->set_main_view(&main_view);
        gui = std::make_unique<Gui>(tree, glm::vec2(window->size()));
        loop->set_interface(gui.get());
        std::string error;
        ASSERT_TRUE(parts.build(tree, VIEW, INSETS, true, &error)) << error;
        parts.host->make_child<DirectionalLight3D>("Sun")->look_at({-0.3f, -1.0f, -0.2f});
        parts.haptics->vibrate_hook = [this](int ms) { vibrations.push_back(ms); };
        parts.view->shot_fired.connect([this](const ShotRecord& r) { fired.push_back(r); });
        for (int i = 0; i < 5; ++i) loop->iterate();  // the window is mapped and shown
    }

    void settle(int frames = 2) {
        for (int i = 0; i < frames; ++i) {
            loop->iterate();
            SDL_Delay(5);
        }
    }
    void finger(Uint32 type, SDL_FingerID id, glm::vec2 px) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = px.x / float(window->size().x);
        e.tfinger.y = px.y / float(window->size().y);
        e.tfinger.timestamp = SDL_GetTicks();
        SDL_PushEvent(&e);
        settle();
    }
    static glm::vec2 centre(const Rect2& r) { return r.pos + r.size * 0.5f; }

    SceneTree tree;
    Viewport main_view{"Main"};
    std::unique_ptr<Window> window;
    std::unique_ptr<RealtimeLoop> loop;
    std::unique_ptr<Gui> gui;
    test::PhoneParts parts;
    std::vector<int> vibrations;
    std::vector<ShotRecord> fired;
};

TEST_F(TouchWindowTest, SpinPanelAimStripAndPowerBarMakeTheStroke) {
    TouchHUD* th = parts.touch_hud;
    ShotInput* si = parts.si;
    ASSERT_TRUE(si->is_touch_mode());
    ASSERT_TRUE(parts.view->is_aiming());

    // 1. A tap on the spin button opens the panel.
    glm::vec2 sb = centre(parts.spin->get_global_rect());
    finger(SDL_FINGERDOWN, 7, sb);
    finger(SDL_FINGERUP, 7, sb);
    ASSERT_TRUE(th->panel->is_open);
    const SpinPanel::Layout L = *th->panel->layout;

    // 2. The dial 0.3 of its radius above the centre, then the slider at 41 %.
    Rect2 d = th->panel->dial->get_global_rect();
    glm::vec2 dial_at = centre(d) - glm::vec2(0.0f, 0.3f * d.size.y / 2.0f);
    finger(SDL_FINGERDOWN, 8, dial_at);
    finger(SDL_FINGERUP, 8, dial_at);
    const double pixel = C::R / (d.size.y / 2.0);
    EXPECT_NEAR(parts.spin->get_spin_offset().y, 0.3 * C::R, 2 * pixel);
    EXPECT_NEAR(parts.spin->get_spin_offset().x, 0.0, 2 * pixel);
    glm::vec2 slide{L.track.pos.x + 0.41f * L.track.size.x, L.track.pos.y + 3.0f};
    finger(SDL_FINGERDOWN, 9, slide);
    finger(SDL_FINGERUP, 9, slide);
    EXPECT_DOUBLE_EQ(si->elevation_deg, 12.5);
    // 3. Closed by its button.
    finger(SDL_FINGERDOWN, 7, centre(L.close));
    finger(SDL_FINGERUP, 7, centre(L.close));
    ASSERT_FALSE(th->panel->is_open);

    // 4. The coarse strip held up for about half a second turns the aim counter-clockwise at
    // 36 degrees per second of frame time.
    auto* clock = tree.root()->add_child(std::make_unique<HoldClock>());
    clock->holds = [th] { return th->coarse->held() && std::abs(th->coarse->deflection) > FineAimStrip::DEAD_ZONE; };
    const double start = si->aim_angle;
    glm::vec2 strip = centre(th->coarse->get_global_rect());
    finger(SDL_FINGERDOWN, 10, strip);
    finger(SDL_FINGERMOTION, 10, strip - glm::vec2(0.0f, 30.0f));
    const Uint32 t0 = SDL_GetTicks();
    while (SDL_GetTicks() - t0 < 500) settle(1);
    finger(SDL_FINGERUP, 10, strip - glm::vec2(0.0f, 30.0f));
    const double turned = (si->aim_angle - start) / DEG;
    EXPECT_GT(clock->seconds, 0.4);
    EXPECT_NEAR(turned, 36.0 * clock->seconds, 1e-6);
    const double aim = si->aim_angle;

    // 5. The power bar pulled to 75 % and lifted: one stroke at that power, along the turned aim,
    // with the dial's offset and the slider's elevation.
    Rect2 pb = th->power->get_global_rect();
    glm::vec2 top{pb.pos.x + pb.size.x / 2, pb.pos.y + float(th->power->handle_d()) / 2};
    glm::vec2 down = top + glm::vec2(0.0f, float(0.75 * th->power->track_len()));
    finger(SDL_FINGERDOWN, 11, top);
    ASSERT_TRUE(si->locked);
    finger(SDL_FINGERMOTION, 11, down);
    const double x = th->power->x;
    EXPECT_NEAR(x, 0.75, 0.01);
    finger(SDL_FINGERUP, 11, down);
    for (int i = 0; i < 40 && fired.empty(); ++i) settle(1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].v0, 6.0 * ShotInput::pull_shape(x), 1e-9);
    EXPECT_NEAR(fired[0].v0, 5.0089, 0.06);
    EXPECT_NEAR(std::atan2(fired[0].dir.y, fired[0].dir.x), aim, 1e-9);
    EXPECT_NEAR(fired[0].offset.y, 0.3 * C::R, 2 * pixel);
    EXPECT_NEAR(fired[0].elevation, 12.5 * DEG, 1e-9);
    EXPECT_EQ(vibrations.front(), 18);
}

}  // namespace
}  // namespace velk
