// The phone layout: every rectangle of the controls and the table area for
// both hands, with safe-area insets, on a table rail and on tiny screens.
#include <gtest/gtest.h>

#include "engine/platform/device.h"
#include "game/touch/touch_layout.h"

namespace velk {
namespace {

void expect_box(const Box& b, Box want, const char* what, double tol = 0.006) {
    EXPECT_NEAR(b.x, want.x, tol) << what;
    EXPECT_NEAR(b.y, want.y, tol) << what;
    EXPECT_NEAR(b.w, want.w, tol) << what;
    EXPECT_NEAR(b.h, want.h, tol) << what;
}

TEST(TouchLayout, RightAndLeftHandedOnATwoThousandByThousandScreen) {
    TouchRects r = TouchLayout::compute({2000, 1000});
    EXPECT_EQ(r.u, 64.0);
    EXPECT_EQ(r.m, 18.0);
    EXPECT_EQ(r.side_w, 270.0);
    EXPECT_EQ(r.band_h, 18.0);
    EXPECT_FALSE(r.left_handed);
    expect_box(r.avail, {270, 18, 1460, 964}, "avail");
    expect_box(r.power, {161, 320, 64, 570}, "power");
    expect_box(r.coarse, {1791, 270, 64, 250}, "coarse");
    expect_box(r.fine, {1791, 565, 64, 250}, "fine");
    expect_box(r.pause, {1918, 306, 64, 64}, "pause");
    expect_box(r.cam, {1918, 388, 64, 64}, "cam");
    expect_box(r.reset, {1918, 470, 64, 64}, "reset");
    expect_box(r.chalk, {603, 918, 64, 64}, "chalk");
    expect_box(r.spin, {1333, 918, 64, 64}, "spin");

    TouchRects l = TouchLayout::compute({2000, 1000}, {}, true);
    EXPECT_TRUE(l.left_handed);
    expect_box(l.avail, r.avail, "avail left");
    expect_box(l.power, {1775, 320, 64, 570}, "power left");
    for (const Box* b : {&l.coarse, &l.fine}) EXPECT_DOUBLE_EQ(b->x, 127.0);
    for (const Box* b : {&l.pause, &l.cam, &l.reset}) EXPECT_DOUBLE_EQ(b->x, 18.0);
    expect_box(l.chalk, {1333, 918, 64, 64}, "chalk left");
    expect_box(l.spin, {603, 918, 64, 64}, "spin left");

    // Looked up by name in the layout's order.
    ASSERT_EQ(TouchLayout::CONTROL_NAMES.front(), "power");
    EXPECT_EQ(r.control("spin"), &r.spin);
    EXPECT_EQ(r.control("avail"), nullptr);
}

TEST(TouchLayout, PhoneWithACutoutAndAHomeBar) {
    TouchRects r = TouchLayout::compute({2400, 1080}, {96, 0, 0, 48});
    EXPECT_EQ(r.u, 64.0);
    EXPECT_NEAR(r.m, 19.44, 1e-9);
    EXPECT_NEAR(r.side_w, 324.0, 1e-9);
    EXPECT_NEAR(r.band_h, 67.44, 1e-9);
    expect_box(r.avail, {324, 67.44, 1752, 945.12}, "avail");
    expect_box(r.power, {211.4, 345.6, 64, 615.6}, "power");
    expect_box(r.coarse, {2184.52, 291.6, 64, 270}, "coarse");
    expect_box(r.fine, {2184.52, 610.2, 64, 270}, "fine");
    for (const Box* b : {&r.pause, &r.cam, &r.reset}) EXPECT_NEAR(b->x, 2316.56, 1e-9);
    // The bottom row keeps clear of the home bar.
    EXPECT_NEAR(r.chalk.y + r.chalk.h, 1080 - 48 - r.m, 1e-9);
    // The larger side inset widens both columns once it outgrows 13.5 % of the width.
    TouchRects wide = TouchLayout::compute({2000, 1000}, {0, 0, 160, 0});
    EXPECT_NEAR(wide.side_w, 2 * 64 + 3 * 18 + 160.0, 1e-9);
    EXPECT_NEAR(wide.avail.x + wide.avail.w / 2, 1000.0, 1e-9);
    EXPECT_NEAR(wide.pause.x, 2000 - 160 - 18 - 64.0, 1e-9);
}

TEST(TouchLayout, TheRailSquaresFollowTheTableForEitherHand) {
    const Box table{339.54, 67.44, 1720.91, 945.12};
    Box chalk = TouchLayout::rail_chalk(table, 1080), spin = TouchLayout::rail_spin(table, 1080);
    expect_box(chalk, {789.4, 956.93, 64, 64}, "chalk", 0.01);
    expect_box(spin, {1546.6, 956.93, 64, 64}, "spin", 0.01);
    // 0.067 H is the side within 48..64.
    EXPECT_NEAR(TouchLayout::rail_chalk(table, 800).w, 53.6, 1e-9);
    EXPECT_NEAR(TouchLayout::rail_chalk(table, 400).w, 48.0, 1e-9);
}

TEST(TouchLayout, ATinyScreenKeepsATableAreaOfAtLeastAPixel) {
    struct Case {
        glm::dvec2 screen;
        double avail_w, avail_h;
    } cases[] = {
        {{240, 200}, 1.0, 180.0},  // the columns (2u + 3m = 126 each) fill the width
        {{200, 100}, 1.0, 80.0},
        {{100, 10}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        TouchRects r = TouchLayout::compute(c.screen);
        EXPECT_EQ(r.u, TouchLayout::MIN_TARGET);
        EXPECT_GE(r.m, 10.0);
        EXPECT_GE(r.avail.w, 1.0);
        EXPECT_GE(r.avail.h, 1.0);
        EXPECT_NEAR(r.avail.w, std::max(c.screen.x - 2 * r.side_w, 1.0), 1e-9);
        EXPECT_NEAR(r.avail.h, c.avail_h, 1e-9) << c.screen.x;
    }
}

// The device's vibration: nothing for a duration that is not positive, and
// without a rumble device (this machine's case) a plain false, no error.
TEST(DeviceVibration, RefusesWhatItCannotPlay) {
    EXPECT_FALSE(device::vibrate(0));
    EXPECT_FALSE(device::vibrate(-5));
    bool played = device::vibrate(18);
    EXPECT_EQ(device::vibrate(18), played);  // the device is looked for once
}

}  // namespace
}  // namespace velk
