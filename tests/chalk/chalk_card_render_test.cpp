// The chalking card drawn by the GL 2D pass: the dimmed screen, the card with
// its rounded corners and a frame of the generated sprite sheet.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/chalk/chalk_overlay.h"
#include "render/gl_fixture.h"

namespace velk {
namespace {

using ChalkCardRender = test::GlTest;

TEST_F(ChalkCardRender, CardShowsAFrameOverTheDimmedScreen) {
    ChalkOverlay::use_meta(ChalkOverlay::parse_meta(R"({"fps": 16, "frame_count": 24, "columns": 5, "rows": 5,
        "frame_size": [256, 256], "phases": {"rub": {"first_frame": 5, "last_frame": 17}}})"));
    SceneTree tree;
    Gui gui(tree, {960, 540});
    auto* hud = tree.root()->make_child<Control>("HUD");
    hud->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    hud->apply_anchors();
    hud->mouse_filter = MouseFilter::IGNORE;
    auto* overlay = hud->add_child(std::make_unique<ChalkOverlay>());
    ASSERT_TRUE(overlay->sheet()) << "the generated sprite sheet";
    overlay->begin();
    for (int i = 0; i < 36; ++i) {
        tree.step(1.0 / 60.0);
        overlay->set_time(overlay->age());
    }
    CanvasBatch batch;
    gui.draw(batch);
    ViewTarget t;
    t.id = 9101;
    t.size = {960, 540};
    CanvasTargetOptions o;
    o.clear = true;
    o.clear_color = {0.2f, 0.55f, 0.3f, 1.0f};  // stands for the cloth
    gl().render_canvas(batch, t, o);
    Image img;
    ASSERT_TRUE(gl().read_view(9101, img));
    std::filesystem::create_directories(VELK_TEST_OUTPUT "/chalk");
    image_io::save_png(VELK_TEST_OUTPUT "/chalk/chalk_card.png", img);
    const Rect2 r = overlay->frame_rect();
    // Outside the card the cloth is dimmed toward the night blue.
    const glm::u8vec4 out = img.pixel(20, 20);
    EXPECT_LT(out.g, 0.55 * 255 * 0.6);
    // The card's own corner is cut round: the dim shows there, not the card's navy.
    const glm::u8vec4 corner = img.pixel(int(r.pos.x) + 1, int(r.pos.y) + 1);
    const glm::u8vec4 inside_edge = img.pixel(int(r.pos.x + r.size.x / 2), int(r.pos.y) + 3);
    EXPECT_NE(corner, inside_edge);
    // Something of the drawn hand or the chalk is on the card (not only the gradient).
    int warm = 0;
    for (int y = int(r.pos.y); y < int(r.pos.y + r.size.y); y += 3)
        for (int x = int(r.pos.x); x < int(r.pos.x + r.size.x); x += 3) {
            const glm::u8vec4 p = img.pixel(x, y);
            if (p.r > 150 && p.r > p.b + 40) ++warm;
        }
    EXPECT_GT(warm, 50);
    ChalkOverlay::use_meta(ChalkAnimMeta{});
}

}  // namespace
}  // namespace velk
