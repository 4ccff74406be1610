// The 2D pass on the GL backend (Mesa's software renderer through EGL).
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "render/gl_fixture.h"

namespace velk {
namespace {

using CanvasPass = test::GlTest;

ViewTarget target(std::uint64_t id, glm::ivec2 size) {
    ViewTarget t;
    t.id = id;
    t.size = size;
    return t;
}

TEST_F(CanvasPass, DrawsShapesBlendsAndClipsIntoAnOffscreenView) {
    Canvas c;
    c.draw_rect(Rect2(0, 0, 64, 64), Color(0.0f, 0.0f, 1.0f));     // blue ground
    c.draw_disc({16, 16}, 10, Color(1.0f, 0.0f, 0.0f, 0.5f));      // half red over blue
    c.set_blend(CanvasBlend::ADDITIVE);
    c.draw_rect(Rect2(40, 0, 20, 20), Color(0.0f, 1.0f, 0.0f));    // adds green
    c.set_blend(CanvasBlend::ALPHA);
    c.push_clip(Rect2(0, 40, 10, 24));
    c.draw_rect(Rect2(0, 40, 64, 24), Color(1, 1, 1));              // white, cut to 10 wide
    c.pop_clip();
    CanvasBatch batch;
    CanvasBatcher(batch).add(c);
    CanvasTargetOptions o;
    o.clear = true;
    o.clear_color = {0, 0, 0, 1};
    gl().render_canvas(batch, target(9001, {64, 64}), o);
    EXPECT_EQ(gl().last_canvas_draw_calls(), 3);
    Image img;
    ASSERT_TRUE(gl().read_view(9001, img));
    auto near = [](glm::u8vec4 p, glm::ivec4 want) {
        for (int i = 0; i < 4; ++i)
            if (std::abs(int(p[i]) - want[i]) > 3) return false;
        return true;
    };
    EXPECT_TRUE(near(img.pixel(16, 16), {128, 0, 127, 255}));
    EXPECT_TRUE(near(img.pixel(30, 30), {0, 0, 255, 255}));
    EXPECT_TRUE(near(img.pixel(50, 10), {0, 255, 255, 255}));
    EXPECT_TRUE(near(img.pixel(5, 50), {255, 255, 255, 255}));
    EXPECT_TRUE(near(img.pixel(20, 50), {0, 0, 255, 255}));
    // The disc's edge is feathered: a pixel on the rim is between the two.
    glm::u8vec4 rim = img.pixel(22, 23);  // 9.9 from the centre
    EXPECT_GT(rim.r, 10);
    EXPECT_LT(rim.r, 118);
}

TEST_F(CanvasPass, RoundedMaskCutsTheCornersSoftly) {
    Canvas c;
    c.push_rounded_mask(Rect2(8, 8, 48, 48), 12);
    c.draw_rect(Rect2(0, 0, 64, 64), Color(1, 1, 1));
    c.pop_rounded_mask();
    c.draw_rect(Rect2(0, 60, 4, 4), Color(1, 0, 0));  // after the pop: not masked
    CanvasBatch batch;
    CanvasBatcher(batch).add(c);
    CanvasTargetOptions o;
    o.clear = true;
    o.clear_color = {0, 0, 0, 1};
    gl().render_canvas(batch, target(9003, {64, 64}), o);
    Image img;
    ASSERT_TRUE(gl().read_view(9003, img));
    EXPECT_GT(img.pixel(32, 32).r, 250);  // inside
    EXPECT_GT(img.pixel(30, 9).r, 250);   // inside near a straight edge
    EXPECT_LT(img.pixel(9, 9).r, 5);      // outside the rounded corner
    EXPECT_LT(img.pixel(4, 32).r, 5);     // outside the rectangle
    const int rim = img.pixel(8, 32).r;   // on the edge: partly faded
    EXPECT_GT(rim, 20);
    EXPECT_LT(rim, 235);
    EXPECT_GT(img.pixel(1, 62).r, 250);
}

TEST_F(CanvasPass, OnTransparencyReadsBackAsStraightAlpha) {
    Canvas c;
    c.draw_rect(Rect2(0, 0, 32, 16), Color(1.0f, 0.5f, 0.25f, 0.5f));
    auto tex = Texture::from_image([] {
        Image i;
        i.create(2, 1, {255, 255, 255, 255});
        i.set_pixel(1, 0, {0, 0, 0, 0});
        return i;
    }());
    tex->set_filter(TextureFilter::NEAREST);
    // A tint above 1 brightens a grey texture; the clear half stays clear.
    c.draw_texture(Rect2(0, 16, 32, 16), tex, Color(0.5f, 2.0f, 1.0f, 1.0f));
    CanvasBatch batch;
    CanvasBatcher(batch).add(c);
    CanvasTargetOptions o;
    o.clear = true;
    gl().render_canvas(batch, target(9002, {32, 32}), o);
    Image img;
    ASSERT_TRUE(gl().read_view(9002, img));
    glm::u8vec4 p = img.pixel(8, 8);
    EXPECT_NEAR(p.r, 255, 3);
    EXPECT_NEAR(p.g, 128, 3);
    EXPECT_NEAR(p.b, 64, 3);
    EXPECT_NEAR(p.a, 128, 2);
    glm::u8vec4 t = img.pixel(4, 24);
    EXPECT_NEAR(t.r, 128, 3);
    EXPECT_EQ(t.g, 255);
    EXPECT_EQ(img.pixel(28, 24).a, 0);
}

TEST(ImageOps, CropCutsToTheImageAndLanczosKeepsFlatAreasAndEdges) {
    Image img;
    img.create(40, 20, {200, 100, 50, 255});
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) img.set_pixel(x, y, {0, 0, 0, 0});
    Image part = img.cropped(15, 5, 10, 100);
    EXPECT_EQ(part.width, 10);
    EXPECT_EQ(part.height, 15);
    EXPECT_EQ(part.pixel(0, 0), glm::u8vec4(200, 100, 50, 255));
    EXPECT_EQ(part.pixel(9, 0).a, 0);
    EXPECT_TRUE(img.cropped(50, 0, 5, 5).empty());

    for (glm::ivec2 size : {glm::ivec2(20, 10), glm::ivec2(80, 40), glm::ivec2(33, 7)}) {
        Image r = img.resized(size.x, size.y);
        ASSERT_EQ(r.width, size.x);
        ASSERT_EQ(r.height, size.y);
        // Flat opaque colour stays exact; transparent pixels lend no colour,
        // so the opaque side right at the edge keeps its colour.
        glm::u8vec4 left = r.pixel(size.x / 4, size.y / 2);
        EXPECT_EQ(left, glm::u8vec4(200, 100, 50, 255)) << size.x;
        EXPECT_EQ(r.pixel(size.x * 7 / 8, size.y / 2).a, 0) << size.x;
        glm::u8vec4 edge = r.pixel(size.x / 2 - 1, size.y / 2);
        EXPECT_NEAR(edge.r, 200, 2) << size.x;
        EXPECT_NEAR(edge.g, 100, 2) << size.x;
    }
    EXPECT_TRUE(img.resized(0, 5).empty());
}

}  // namespace
}  // namespace velk
