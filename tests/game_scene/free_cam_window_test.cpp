// The free camera holds the real window's mouse while the right button is
// down, and gives it back on release, on leaving the free camera and when
// the match goes away.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/platform/realtime_loop.h"
#include "engine/platform/window.h"
#include "game/scene/free_cam.h"
#include "game_scene/scene_fixture.h"
#include "platform/xvfb.h"

namespace velk {
namespace {

class FreeCamWindowTest : public test::SceneTest {
protected:
    void SetUp() override {
        test::SceneTest::SetUp();
        std::string why;
        bool no_display = false;
        window = test::open_window({384, 216}, &why, &no_display);
        if (no_display) GTEST_SKIP() << "no display for a window: " << why;
        ASSERT_TRUE(window) << why;
        loop = std::make_unique<RealtimeLoop>(tree, *window);
    }
    void TearDown() override {
        loop.reset();
        window.reset();
        test::SceneTest::TearDown();
    }
    // Frames until the condition holds, at most about three seconds.
    bool iterate_until(const std::function<bool()>& done) {
        for (int i = 0; i < 300; ++i) {
            if (done()) return true;
            loop->iterate();
            SDL_Delay(10);
        }
        return done();
    }
    void settle() {
        for (int i = 0; i < 30; ++i) {
            loop->iterate();
            SDL_Delay(10);
        }
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<RealtimeLoop> loop;
};

TEST_F(FreeCamWindowTest, RightButtonHoldsTheMouse) {
    ASSERT_TRUE(make());
    for (int i = 0; i < 5; ++i) loop->iterate();  // the window is mapped
    const glm::ivec2 at = window->position() + glm::ivec2(120, 90);
    ASSERT_TRUE(test::x_move_pointer(at.x, at.y)) << "the X server has no XTest";
    settle();  // the pointer's focus
    key(Key::F2);
    ASSERT_TRUE(root->rig.free_mode);
    FreeCam* cam = root->free_cam;

    ASSERT_TRUE(test::x_button(3, true));
    EXPECT_TRUE(iterate_until([&] { return window->mouse_mode() == MouseMode::CAPTURED; }));
    EXPECT_TRUE(cam->captured);
    ASSERT_TRUE(test::x_button(3, false));
    EXPECT_TRUE(iterate_until([&] { return window->mouse_mode() == MouseMode::VISIBLE; }));
    EXPECT_FALSE(cam->captured);

    // Held, then the free camera is left with F2: the pointer comes back.
    ASSERT_TRUE(test::x_button(3, true));
    ASSERT_TRUE(iterate_until([&] { return window->mouse_mode() == MouseMode::CAPTURED; }));
    key(Key::F2);
    EXPECT_FALSE(root->rig.free_mode);
    EXPECT_EQ(window->mouse_mode(), MouseMode::VISIBLE);
    ASSERT_TRUE(test::x_button(3, false));

    // Outside the free camera the right button holds nothing.
    ASSERT_TRUE(test::x_button(3, true));
    settle();
    EXPECT_EQ(window->mouse_mode(), MouseMode::VISIBLE);
    ASSERT_TRUE(test::x_button(3, false));

    // Held when the match is freed.
    key(Key::F2);
    ASSERT_TRUE(test::x_button(3, true));
    ASSERT_TRUE(iterate_until([&] { return window->mouse_mode() == MouseMode::CAPTURED; }));
    root->queue_free();
    root = nullptr;
    loop->iterate();
    EXPECT_EQ(window->mouse_mode(), MouseMode::VISIBLE);
    ASSERT_TRUE(test::x_button(3, false));
}

}  // namespace
}  // namespace velk
