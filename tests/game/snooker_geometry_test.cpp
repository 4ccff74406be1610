/*
 * Pins the snooker table's measurements, spots and ball values to fixed figures, so that a change
 * to the scale or to the numbering of the balls shows up here.
 */
#include "game/snooker_geometry.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(SnookerGeometry, ScaledGeometry) {
    // The tolerance is half a unit in the sixth decimal, the precision of the written figures.
    EXPECT_NEAR(Snooker::SCALE, 1.441333, 5e-7);
    EXPECT_NEAR(Snooker::BAULK, -1.509797, 5e-7);
    EXPECT_NEAR(Snooker::D_RADIUS, 0.420869, 5e-7);
    EXPECT_NEAR(Snooker::HEAD.x, -1.682757, 5e-7);
    EXPECT_NEAR(Snooker::HEAD.y, -0.144133, 5e-7);
    EXPECT_NEAR(Snooker::FRAME_W, 5.562105, 5e-7);
    EXPECT_NEAR(Snooker::FRAME_H, 2.980677, 5e-7);
    EXPECT_NEAR(Snooker::FRAME_TOP, 0.057653, 5e-7);
}

TEST(SnookerGeometry, Spots) {
    const struct {
        int id;
        double x, y;
    } cases[] = {{16, -1.509797, -0.420869}, {17, -1.509797, 0.420869}, {18, -1.509797, 0.0}, {19, 0.0, 0.0},
                 {20, 1.286030, 0.0},        {21, 2.105067, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto s = Snooker::spot(c.id);
        ASSERT_TRUE(s.has_value());
        EXPECT_NEAR(s->x, c.x, 5e-7);
        EXPECT_NEAR(s->y, c.y, 5e-7);
    }
    // The ids just outside 16 to 21 have no spot.
    for (int id : {-1, 0, 1, 15, 22}) EXPECT_FALSE(Snooker::spot(id).has_value()) << id;
}

TEST(SnookerGeometry, BallValues) {
    // From 16 to 21 the value is the id less 14, so 16 gives 2; ids 0 and -1 give 4.
    const struct {
        int id, value;
    } cases[] = {{16, 2}, {17, 3}, {18, 4}, {19, 5}, {20, 6}, {21, 7},
                 {1, 1},  {5, 1},  {15, 1}, {0, 4},  {-1, 4}};
    for (const auto& c : cases) EXPECT_EQ(Snooker::value(c.id), c.value) << c.id;
}

}  // namespace
}  // namespace velk
