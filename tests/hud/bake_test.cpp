// The icon bake: on the GL backend (EGL, Mesa's software renderer) it makes
// the sixteen pictures from the generated ball model; without rendering it
// leaves the drawn icons.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/image.h"
#include "engine/scene/viewport.h"
#include "engine/ui/control.h"
#include "game/hud/ball_icon.h"
#include "game/hud/ball_icons.h"
#include "hud/hud_fixture.h"
#include "render/gl_fixture.h"

namespace velk {
namespace {

using BakeTest = test::HudTest;

// Runs the icon bake on a live scene tree, once without rendering, once freed halfway and once on
// a headless GL context. A bake starts with a call, hangs a view under the icons node and finishes
// over later tree steps, so the tests start it, step the tree and then look at busy(), the child
// count and the textures. Textures and the bake count are static, shared beyond one node: the
// fixture releases the textures around each test, and the count is compared with its earlier
// value. Edge bleeding is tested alone on small hand-made images.
struct Redraws : Control {
    // Being in the group is the whole link to the bake; the GPU test reads this control's redraw
    // flag to see that the group was told.
    Redraws() { add_to_group(BallIcons::GROUP); }
};

TEST_F(BakeTest, HeadlessKeepsTheDrawnIcons) {
    auto main = Viewport::create_main(tree, {640, 360});
    auto* icons = tree.root()->add_child(std::make_unique<BallIcons>());
    int baked = 0;
    icons->baked.connect([&] { ++baked; });
    const int before = BallIcons::bake_count();
    icons->bake();
    icons->bake();  // ignored while one runs
    EXPECT_TRUE(icons->busy());
    // Still one child after two calls: the second call added no second view.
    EXPECT_EQ(icons->child_count(), 1);
    for (int i = 0; i < 4; ++i) tree.step(1.0 / 60);
    EXPECT_FALSE(icons->busy());
    EXPECT_EQ(icons->child_count(), 0) << "the view is freed";
    EXPECT_FALSE(BallIcon::has_textures());
    EXPECT_EQ(BallIcons::bake_count(), before);
    EXPECT_EQ(baked, 0);
}

TEST_F(BakeTest, FreedDuringTheWait) {
    auto main = Viewport::create_main(tree, {640, 360});
    auto* icons = tree.root()->add_child(std::make_unique<BallIcons>());
    icons->bake();
    // One step leaves the bake under way, so the node is queued for freeing while its view still
    // exists.
    tree.step(1.0 / 60);
    icons->queue_free();
    for (int i = 0; i < 4; ++i) tree.step(1.0 / 60);
    EXPECT_EQ(tree.root()->child_count(), 0);
    EXPECT_FALSE(BallIcon::has_textures());
}

TEST_F(BakeTest, BleedGivesTheRimItsEdgeColour) {
    Image cell;
    cell.create(16, 16, {0, 0, 0, 0});
    // The opaque block covers 4 to 11 on both axes, so x = 2 is two pixels outside its left edge
    // and x = 0 is four, the last one that four pixels of bleeding can reach.
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) cell.set_pixel(x, y, {200, 40, 10, 255});
    BallIcons::bleed_edges(cell, 4);
    EXPECT_EQ(cell.pixel(2, 8), (glm::u8vec4{200, 40, 10, 0})) << "colour taken, still transparent";
    EXPECT_EQ(cell.pixel(0, 8), (glm::u8vec4{200, 40, 10, 0})) << "four pixels out";
    EXPECT_EQ(cell.pixel(8, 8).a, 255);
    Image far;
    far.create(16, 16, {0, 0, 0, 0});
    far.set_pixel(0, 0, {255, 255, 255, 255});
    BallIcons::bleed_edges(far, 4);
    EXPECT_EQ(far.pixel(10, 10), (glm::u8vec4{0, 0, 0, 0})) << "beyond four pixels nothing changes";
}

TEST_F(BakeTest, GpuBakeMakesSixteenPictures) {
    auto& gl = test::HeadlessGl::get();
    if (!gl.backend) GTEST_SKIP() << "no headless GL context: " << gl.error;
    auto main = Viewport::create_main(tree, {320, 180});
    auto* icons = tree.root()->add_child(std::make_unique<BallIcons>());
    auto* user = tree.root()->add_child(std::make_unique<Redraws>());
    const int before = BallIcons::bake_count();
    int baked = 0;
    icons->baked.connect([&] { ++baked; });
    icons->bake();
    // Rendering comes before the step, so the bake's view has been drawn when the step lets the
    // bake go on. The bound of four frames ends the loop even if the bake never finishes.
    for (int i = 0; i < 4 && icons->busy(); ++i) {
        main->render(*gl.backend);
        user->recorded();
        tree.step(1.0 / 60);
    }
    ASSERT_FALSE(icons->busy());
    // Fatal on failure, because the texture pointers are dereferenced below.
    ASSERT_TRUE(BallIcon::has_textures());
    EXPECT_EQ(BallIcons::bake_count(), before + 1);
    EXPECT_EQ(baked, 1);
    EXPECT_GE(BallIcons::bake_ms(), 0.0);
    EXPECT_TRUE(user->is_redraw_queued()) << "the group redraws";

    // Icon 1: a yellow disc on transparency; the corners stay clear.
    const Image& one = BallIcon::texture(1)->image();
    ASSERT_EQ(one.width, BallIcons::CELL);
    int yellow = 0, inside = 0;
    for (int y = 0; y < one.height; y += 4)
        for (int x = 0; x < one.width; x += 4) {
            // 127.5 lies midway between pixels 0 and 255. Samples more than 100 pixels from there
            // are left out, which keeps the disc's rim and the transparent surround out of the
            // count.
            const double dx = x - 127.5, dy = y - 127.5;
            if (dx * dx + dy * dy > 100.0 * 100.0) continue;
            ++inside;
            const auto p = one.pixel(x, y);
            if (p.a > 200 && p.r > 150 && p.g > 110 && p.b < 90) ++yellow;
        }
    EXPECT_GT(yellow, inside / 2) << yellow << " of " << inside;
    EXPECT_EQ(one.pixel(2, 2).a, 0);
    EXPECT_EQ(BallIcon::texture(1)->filter(), TextureFilter::LINEAR_MIPMAP_ANISOTROPIC);

    // A picture of the sixteen for people to look at.
    Image sheet;
    sheet.create(4 * 128, 4 * 128, {40, 90, 60, 255});
    for (int id = 0; id < 16; ++id) {
        const Image small = BallIcon::texture(id)->image().resized(128, 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const auto p = small.pixel(x, y);
                // Four pictures to a row: id 6 lands in column 2, row 1, so its corner is at (256,
                // 128).
                const auto b = sheet.pixel((id % 4) * 128 + x, (id / 4) * 128 + y);
                const float a = p.a / 255.0f;
                sheet.set_pixel((id % 4) * 128 + x, (id / 4) * 128 + y,
                                glm::u8vec4(glm::vec4(p) * a + glm::vec4(b) * (1 - a)));
            }
    }
    const auto dir = std::filesystem::path(VELK_TEST_OUTPUT) / "hud";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(image_io::save_png((dir / "baked_icons.png").string(), sheet));
}

}  // namespace
}  // namespace velk
