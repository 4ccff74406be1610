// Pictures of the phone controls (EGL on Mesa's software renderer), saved
// under test-output/touch/ in the build tree, with probes of their colours.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/image.h"
#include "game/touch/fine_aim_strip.h"
#include "game/touch/touch_layout.h"
#include "game/touch/touch_power_bar.h"
#include "game/ui/ui_theme.h"
#include "input/free_play_scene.h"
#include "render/gl_fixture.h"

namespace velk {
namespace {

// Creates the folder on demand; one that already exists is not an error, so each picture can call
// this.
std::string output(const std::string& name) {
    auto dir = std::filesystem::path(VELK_TEST_OUTPUT) / "touch";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Compares red, green and blue separately with the colour scaled to 0..255 and rounded; alpha is
// ignored. A channel of 0.5 becomes 128, so a tolerance of 3 accepts 125 to 131.
bool near(glm::u8vec4 p, Color c, int tol) {
    auto ch = [](float v) { return int(std::lround(v * 255.0f)); };
    return std::abs(int(p.r) - ch(c.r)) <= tol && std::abs(int(p.g) - ch(c.g)) <= tol &&
           std::abs(int(p.b) - ch(c.b)) <= tol;
}

class TouchPictures : public test::FreePlayTest {
protected:
    void SetUp() override {
        // The skip returns from SetUp and keeps the test body from running, so render() can
        // dereference the backend without a check.
        if (!test::HeadlessGl::get().backend)
            GTEST_SKIP() << "no headless GL context: " << test::HeadlessGl::get().error;
        FreePlayTest::SetUp();
        gui->set_view_size({2400, 1080});
        // The fixed probe pixels below hold for this screen and these insets only: the power box
        // starts at (211.4, 345.6) and is 64 wide, which puts the resting handle's centre near
        // (243, 378).
        rects = TouchLayout::compute({2400, 1080}, {96, 0, 0, 48});
        auto* hud = host->get_node<Control>("HUD");
        bar = hud->add_child(std::make_unique<TouchPowerBar>());
        coarse = hud->add_child(std::make_unique<FineAimStrip>("NormalAimBar", 12.0));
        fine = hud->add_child(std::make_unique<FineAimStrip>("FineAimStrip", 1.0));
        bar->set_rect(rects.power.rect());
        coarse->set_rect(rects.coarse.rect());
        fine->set_rect(rects.fine.rect());
        bar->input = coarse->input = fine->input = si;
        spin->hide();
        si->set_mode(ShotInput::Mode::TOUCH);
        tree.step(1.0 / 60.0);
    }
    Image render(const std::string& name) {
        tree.step(1.0 / 60.0);
        CanvasBatch batch;
        gui->draw(batch);
        ViewTarget t;
        t.id = 7300;
        t.size = {2400, 1080};
        CanvasTargetOptions o;
        o.clear = true;
        o.clear_color = {0.05f, 0.2f, 0.1f, 1.0f};
        GlBackend& gl = *test::HeadlessGl::get().backend;
        gl.render_canvas(batch, t, o);
        Image img;
        // The id must be the one rendered to above. EXPECT is used because the ASSERT macros
        // cannot return from a function that yields a value.
        EXPECT_TRUE(gl.read_view(t.id, img));
        std::string err;
        EXPECT_TRUE(image_io::save_png(output(name), img, &err)) << err;
        return img;
    }
    TouchRects rects;
    // The HUD node owns the three controls; these are plain pointers into the tree.
    TouchPowerBar* bar = nullptr;
    FineAimStrip* coarse = nullptr;
    FineAimStrip* fine = nullptr;
};

TEST_F(TouchPictures, IdlePulledAndCancelling) {
    const Color gold(UITheme::GOLD);
    Image idle = render("controls_idle.png");
    EXPECT_TRUE(near(idle.pixel(243, 358), gold, 3));   // the resting handle
    EXPECT_TRUE(near(idle.pixel(2229, 427), gold, 3));  // the coarse strip's handle
    // Half way down: the handle left its place and the fill runs from the top.
    Vec2f top{float(rects.power.x + 32), float(rects.power.y + 32)};
    // Finger 0 stays on the bar and finger 1 on the strip through both of the next pictures.
    touch(0, top, true);
    drag(0, {top.x, top.y + float(0.5 * bar->track_len())});
    Vec2f cs{float(rects.coarse.x + 32), float(rects.coarse.y + 135)};
    touch(1, cs, true);
    drag(1, {cs.x, cs.y - 60.0f});
    Image pulled = render("controls_pulled.png");
    EXPECT_FALSE(near(pulled.pixel(243, 358), gold, 3));
    const double p = si->power;
    // Red rises and green falls with the power: 0 gives (0.2, 0.85, 0.15) and 1 gives (0.95, 0.25,
    // 0.15).
    const Color fill(0.2f + 0.75f * float(p), 0.85f - 0.6f * float(p), 0.15f);
    EXPECT_TRUE(near(pulled.pixel(243, 420), fill, 10));
    const glm::vec2 hc = glm::vec2(bar->get_global_position()) + glm::vec2(bar->handle_center());
    // The same 20 pixels above the handle's centre as the idle probe, now at its pulled place.
    EXPECT_TRUE(near(pulled.pixel(int(hc.x), int(hc.y) - 20), gold, 3));
    // The coarse handle moved up by the deflection.
    EXPECT_TRUE(near(pulled.pixel(2229, int(427 - 60)), gold, 3));
    // Back into the top 6 %: grey handle with a cross.
    drag(0, {top.x, top.y + 10.0f});
    Image cancelling = render("controls_cancel.png");
    // Only x is taken from the pulled handle's centre, since the drag is vertical; y follows the
    // finger, 10 below the top.
    EXPECT_TRUE(near(cancelling.pixel(int(hc.x) - 18, int(top.y) + 10), Color(0.55f, 0.55f, 0.6f), 12));
    touch(0, top, false);
    touch(1, cs, false);
}

}  // namespace
}  // namespace velk
