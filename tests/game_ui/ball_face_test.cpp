#include "game/ui/ball_face.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// The pictures' pixels where the ball's look is decided: the transparent
// corner, the clipped highlight near the middle, the shaded lower right, and
// the shadow's centre.
TEST(BallFace, PicturesHaveTheirShading) {
    Image ball = BallFace::make_ball_image();
    ASSERT_EQ(ball.width, 160);
    ASSERT_EQ(ball.height, 160);
    struct Case {
        int x, y;
        glm::u8vec4 want;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0}},
        {80, 80, {255, 255, 255, 255}},
        {128, 128, {186, 186, 188, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(ball.pixel(c.x, c.y), c.want) << c.x << "," << c.y;
    // The light is upper left: that side is brighter than the lower right.
    EXPECT_GT(ball.pixel(50, 50).r, ball.pixel(110, 110).r);
    // The rim is about a pixel wide: just inside the edge is opaque.
    EXPECT_EQ(ball.pixel(80, 1).a, 255);

    Image shadow = BallFace::make_shadow_image();
    ASSERT_EQ(shadow.width, 96);
    EXPECT_EQ(shadow.pixel(48, 48), (glm::u8vec4{0, 0, 0, 249}));
    EXPECT_EQ(shadow.pixel(0, 0).a, 0);

    // Made once and shared; the ball is mipmapped.
    EXPECT_EQ(BallFace::ball_texture().get(), BallFace::ball_texture().get());
    EXPECT_EQ(BallFace::ball_texture()->filter(), TextureFilter::LINEAR_MIPMAP);
    EXPECT_EQ(BallFace::shadow_texture()->width(), 96);
}

}  // namespace
}  // namespace velk
