#include "game/ui/ui_theme.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

namespace T = UITheme;

TEST(UITheme, RoundedBoxTakesWholePixels) {
    T::BoxStyle box = T::rounded_box(T::NAVY_DARK, 12.7, T::GOLD, 0.4);
    EXPECT_EQ(box.corner_radius, 12);
    EXPECT_EQ(box.border_width, 1);
    EXPECT_DOUBLE_EQ(box.border.g, T::GOLD.g);
    EXPECT_TRUE(box.anti_aliased);
    EXPECT_EQ(box.content_margin, 0);

    T::BoxStyle plain = T::rounded_box(T::CREAM, 8.0);
    EXPECT_EQ(plain.border_width, 0);
    EXPECT_DOUBLE_EQ(plain.border.a, 0.0);
    EXPECT_EQ(T::rounded_box(T::CREAM, 8.0, T::GOLD, 0.0).border_width, 0);
    EXPECT_EQ(T::rounded_box(T::CREAM, 8.0, T::GOLD, 2.9).border_width, 2);
}

TEST(UITheme, PanelBackgroundIsNavyDarkAtAlpha088) {
    EXPECT_DOUBLE_EQ(T::PANEL_BG.r, T::NAVY_DARK.r);
    EXPECT_DOUBLE_EQ(T::PANEL_BG.g, T::NAVY_DARK.g);
    EXPECT_DOUBLE_EQ(T::PANEL_BG.b, T::NAVY_DARK.b);
    EXPECT_DOUBLE_EQ(T::PANEL_BG.a, 0.88);
    T::Color c = T::with_alpha(T::NAVY_LIGHT, 0.7);
    EXPECT_DOUBLE_EQ(c.b, 0.44);
    EXPECT_DOUBLE_EQ(c.a, 0.7);
}

}  // namespace
}  // namespace velk
