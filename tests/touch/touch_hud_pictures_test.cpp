// Pictures of the phone HUD in a phone match (EGL on Mesa's software
// renderer), saved under test-output/touch/: the controls at rest, the spin
// panel open with a rail minimum, and both in Arabic.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/image.h"
#include "game/touch/spin_panel.h"
#include "game/touch/touch_button.h"
#include "game/ui/locale_manager.h"
#include "game/ui/ui_theme.h"
#include "phone_scene.h"
#include "render/gl_fixture.h"

namespace velk {
namespace {

std::string output(const std::string& name) {
    auto dir = std::filesystem::path(VELK_TEST_OUTPUT) / "touch";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

bool near(glm::u8vec4 p, Color c, int tol) {
    auto ch = [](float v) { return int(std::lround(v * 255.0f)); };
    return std::abs(int(p.r) - ch(c.r)) <= tol && std::abs(int(p.g) - ch(c.g)) <= tol &&
           std::abs(int(p.b) - ch(c.b)) <= tol;
}

class PhoneHudPictures : public test::PhoneSceneTest {
protected:
    void SetUp() override {
        if (!test::HeadlessGl::get().backend)
            GTEST_SKIP() << "no headless GL context: " << test::HeadlessGl::get().error;
        PhoneSceneTest::SetUp();
    }
    Image render(const std::string& name) {
        tree.step(1.0 / 60.0);
        CanvasBatch batch;
        gui->draw(batch);
        ViewTarget t;
        t.id = 7310;
        t.size = VIEW;
        CanvasTargetOptions o;
        o.clear = true;
        o.clear_color = {0.05f, 0.2f, 0.1f, 1.0f};
        GlBackend& gl = *test::HeadlessGl::get().backend;
        gl.render_canvas(batch, t, o);
        Image img;
        EXPECT_TRUE(gl.read_view(t.id, img));
        std::string err;
        EXPECT_TRUE(image_io::save_png(output(name), img, &err)) << err;
        return img;
    }
};

TEST_F(PhoneHudPictures, ControlsAndTheSpinPanel) {
    const Color gold(UITheme::GOLD);
    Image hud = render("phone_hud.png");
    EXPECT_TRUE(near(hud.pixel(243, 358), gold, 3));   // the power handle
    EXPECT_TRUE(near(hud.pixel(2229, 427), gold, 3));  // the coarse strip's handle
    // The camera button: its navy face inside the accent border.
    Rect2 cam = touch_hud->cam_btn->get_global_rect();
    glm::u8vec4 face = hud.pixel(int(cam.pos.x + 8), int(cam.pos.y + cam.size.y / 2));
    EXPECT_LT(int(face.r), 60);

    // The cue ball near the foot cushion, aimed away from it: the cue must rise over the rail.
    view->revive_ball(0, {-1.27 + 0.05, 0.1});
    si->aim_angle = 0.0;
    spin->set_spin_offset({0.2 * 0.037835, 0.25 * 0.037835});
    tree.step(1.0 / 60.0);
    EXPECT_GT(si->min_elevation_deg, 0.5);
    ASSERT_TRUE(touch_hud->panel->open());
    Image open = render("phone_spin_panel.png");
    const SpinPanel::Layout& L = *touch_hud->panel->layout;
    // The card's gold border and its navy face; the screen dimmed around it.
    glm::u8vec4 border = open.pixel(int(L.panel.pos.x + L.panel.size.x / 2), int(L.panel.pos.y + 2));
    EXPECT_GT(int(border.r), 170);
    EXPECT_GT(int(border.g), 130);
    EXPECT_LT(int(border.b), 100);
    EXPECT_TRUE(near(open.pixel(int(L.panel.pos.x + 40), int(L.panel.end().y - 12)),
                     Color(UITheme::PANEL_BG).with_alpha(1.0f), 6));
    EXPECT_NEAR(int(open.pixel(40, 40).g), int(std::lround(0.2 * 255 * 0.45)), 2);
    // The minimum's grey zone on the track and the handle at the minimum.
    const float mx = touch_hud->panel->track_x_of(si->min_elevation_deg);
    EXPECT_TRUE(near(open.pixel(int(L.track.pos.x + 3), int(L.track.pos.y - 4)), Color(0.45f, 0.45f, 0.5f), 40));
    EXPECT_TRUE(near(open.pixel(int(mx), int(L.track.pos.y + 3 - 0.25f * L.slider.size.y)), gold, 6));

    // The same in Arabic: the texts change, the drawing does not.
    use_language("ar");
    touch_hud->panel->queue_redraw();
    Image arabic = render("phone_spin_panel_ar.png");
    auto differs = [&](const Rect2& r) {
        long sum = 0;
        for (int y = int(r.pos.y); y < int(r.end().y); ++y)
            for (int x = int(r.pos.x); x < int(r.end().x); ++x)
                sum += std::abs(int(open.pixel(x, y).r) - int(arabic.pixel(x, y).r));
        return sum;
    };
    EXPECT_GT(differs(L.title), 1000);
    EXPECT_EQ(differs(L.side), 0);
    use_language("en");
}

}  // namespace
}  // namespace velk
