// The kit's menu screen in a real window under X (Xvfb when there is no
// display), driven by real X input through XTest.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/platform/realtime_loop.h"
#include "engine/platform/window.h"
#include "fixtures/ui/menu_screen.h"
#include "game/flow/ui_kit.h"
#include "platform/xvfb.h"

namespace velk {
namespace {

// Drives the kit's menu through a live window with real pointer and key events. SetUp opens the
// window or skips the test. X input arrives some time after it is sent, so after each input
// frames_until runs the loop until its effect shows, and shot reads back what was drawn. The test
// goes from the first button by Tab to the second and then to the text field, and the later stages
// build on the focus and geometry the earlier ones left.
class MenuWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        bool no_display = false;
        window = test::open_window({1280, 720}, &why, &no_display);
        // Only a missing display skips; a window that fails for another reason must fail the test,
        // so this comes before the assertion.
        if (no_display) GTEST_SKIP() << "no display for a window: " << why;
        ASSERT_TRUE(window) << why;
    }
    std::unique_ptr<Window> window;
};

// Runs frames until done() holds (at most about three seconds).
bool frames_until(RealtimeLoop& loop, const std::function<bool()>& done) {
    for (int i = 0; i < 300; ++i) {
        if (done()) return true;
        loop.iterate();
        SDL_Delay(10);
    }
    // One last look, since the final iterate() may have met the condition after the loop's own
    // check.
    return done();
}

Image shot(RealtimeLoop& loop) {
    std::string path = (std::filesystem::temp_directory_path() / "velk_menu_window.png").string();
    bool saved = false;
    // saved is a local captured by reference, and the one iterate() below is what serves the
    // request. A failed save leaves the returned image empty.
    loop.request_screenshot(path, [&](bool ok, const std::string&) { saved = ok; });
    loop.iterate();
    Image img;
    if (saved) image_io::load_png(path, img);
    return img;
}

// The limit on blue is what keeps white, (255, 255, 255), from counting as gold.
bool gold(glm::u8vec4 p) { return p.r > 200 && p.g > 150 && p.b < 110; }

TEST_F(MenuWindow, ClicksTabAndTypingReachTheScreen) {
    test::use_language("en");
    SceneTree tree;
    Gui gui(tree, glm::vec2(window->size()));
    Connection texts = UIKit::connect_interface(gui);
    RealtimeLoop loop(tree, *window);
    loop.set_interface(&gui);
    auto* menu = tree.root()->make_child<test::MenuScreen>("Menu");
    menu->set_bg_alpha(1.0);
    int pressed = 0;
    menu->buttons[0]->pressed.connect([&] { ++pressed; });
    std::vector<std::string> submitted;
    menu->field->text_submitted.connect([&](const std::string& t) { submitted.push_back(t); });
    // Frames run before any rectangle is read, because the screen gets its layout from a deferred
    // refit.
    for (int i = 0; i < 3; ++i) loop.iterate();

    // The window shows the screen: the backdrop, and a button's face.
    Image first = shot(loop);
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first.pixel(4, 4).r, 12);
    Rect2 b0 = menu->buttons[0]->get_global_rect();
    // 55% of the height lies below the gloss, which ends at about 30 on a button 66 high (45%),
    // and above the side, which shows from 62 down.
    glm::u8vec4 face = first.pixel(int(b0.end().x - 5), int(b0.pos.y + 0.55f * b0.size.y));
    EXPECT_GT(face.g, face.r + 60) << "no green button where the first one is";

    // A real click on the first button emits pressed once.
    glm::ivec2 at = window->position() + glm::ivec2(b0.pos + b0.size * 0.5f);
    ASSERT_TRUE(test::x_move_pointer(at.x, at.y)) << "the X server has no XTest";
    // x_click() takes no position and lands where the pointer is, so the hover must be settled
    // first.
    ASSERT_TRUE(frames_until(loop, [&] { return gui.hovered() == menu->buttons[0]; }))
        << "the pointer never reached the button";
    for (int i = 0; i < 4; ++i) {
        loop.iterate();
        SDL_Delay(15);
    }
    EXPECT_EQ(window->cursor(), CursorShape::POINTING_HAND);
    ASSERT_TRUE(test::x_click());
    EXPECT_TRUE(frames_until(loop, [&] { return pressed > 0; }));
    // Extra frames give a second, unwanted emission time to show up; checking at once would only
    // prove there was at least one.
    for (int i = 0; i < 10; ++i) loop.iterate();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(gui.focus_owner(), menu->buttons[0]);

    // Tab moves the focus ring to the next button.
    const char* tab[] = {"Tab"};
    ASSERT_TRUE(test::x_type_keys(tab, 1));
    EXPECT_TRUE(frames_until(loop, [&] { return gui.focus_owner() == menu->buttons[1]; }));
    Image ring = shot(loop);
    Rect2 b1 = menu->buttons[1]->get_global_rect();
    float s = menu->buttons[1]->get_global_transform().scale.x;
    // The ring lies 4 units outside the button and is 3 thick, so it covers -4 to -1 and its
    // middle is at -2.5. The button's scale turns that into window pixels.
    int rx = int(b1.pos.x - 2.5f * s), ry = int(b1.pos.y + b1.size.y / 2);
    EXPECT_TRUE(gold(ring.pixel(rx, ry))) << "no focus ring left of the second button";
    EXPECT_FALSE(gold(ring.pixel(int(b0.pos.x - 2.5f * s), int(b0.pos.y + b0.size.y / 2))))
        << "the first button kept its ring";

    // A click in the text field, typed keys fill it, Enter submits it.
    Rect2 fr = menu->field->get_global_rect();
    glm::ivec2 fat = window->position() + glm::ivec2(fr.pos + fr.size * 0.5f);
    ASSERT_TRUE(test::x_move_pointer(fat.x, fat.y));
    ASSERT_TRUE(frames_until(loop, [&] { return gui.hovered() == menu->field; }));
    ASSERT_TRUE(test::x_click());
    ASSERT_TRUE(frames_until(loop, [&] { return menu->field->has_focus(); }));
    EXPECT_TRUE(gui.text_input_active());
    EXPECT_TRUE(window->text_input());
    const char* keys[] = {"a", "d", "a", "space", "b"};
    ASSERT_TRUE(test::x_type_keys(keys, 5));
    EXPECT_TRUE(frames_until(loop, [&] { return menu->field->text() == "ada b"; })) << menu->field->text();
    const char* enter[] = {"Return"};
    ASSERT_TRUE(test::x_type_keys(enter, 1));
    EXPECT_TRUE(frames_until(loop, [&] { return !submitted.empty(); }));
    EXPECT_EQ(submitted, std::vector<std::string>{"ada b"});
    EXPECT_FALSE(window->text_input());
    texts.disconnect();
    // gui is a local whose address the loop was given, so the loop lets go of it before the locals
    // are destroyed.
    loop.set_interface(nullptr);
}

}  // namespace
}  // namespace velk
