/*
 * Fixes the rules for box styles and panel colours and the way fonts are shared. Real-valued sizes
 * are checked after their conversion to pixels, and fonts are compared by pointer, which shows
 * that repeated calls hand out the same object and not an equal copy.
 */
#include "game/ui/ui_theme.h"

#include <gtest/gtest.h>

#include "engine/text/font.h"

namespace velk {
namespace {

namespace T = UITheme;

TEST(UITheme, RoundedBoxTakesWholePixels) {
    // The radius 12.7 is cut to 12, but the border of 0.4 is raised to 1, so a thin border does
    // not vanish. Further down, 0.0 gives no border and 2.9 is cut to 2.
    T::BoxStyle box = T::rounded_box(T::NAVY_DARK, 12.7, T::GOLD, 0.4);
    EXPECT_EQ(box.corner_radius, 12);
    EXPECT_EQ(box.border_width, 1);
    EXPECT_FLOAT_EQ(box.border.g, float(T::GOLD.g));
    EXPECT_TRUE(box.anti_aliased);
    EXPECT_EQ(box.content_margin, 0);

    T::BoxStyle plain = T::rounded_box(T::CREAM, 8.0);
    EXPECT_EQ(plain.border_width, 0);
    EXPECT_FLOAT_EQ(plain.border.a, 0.0f);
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

TEST(UITheme, FontStackIsOneSharedObjectAndTheBrandFontStandsAlone) {
    const auto stack = T::stack();
    ASSERT_TRUE(stack);
    EXPECT_EQ(T::stack().get(), stack.get());
    // The script of the text does not change the choice: even the empty text gets the shared
    // stack.
    for (std::string_view text : {"", "Play", "مرحبا", "हिन्दी", "Новая"}) EXPECT_EQ(T::pick(text).get(), stack.get());

    // Main face, the four fallbacks in order, then the platform's face.
    std::vector<std::string> names;
    for (const auto& face : stack->chain()) names.push_back(face->name());
    EXPECT_EQ(names, (std::vector<std::string>{"LilitaOne-Regular.ttf", "Baloo2.ttf", "NotoSans.ttf",
                                               "NotoSansArabic.ttf", "NotoSansDevanagari.ttf", "DejaVuSans.ttf"}));

    const auto brand = T::brand_font();
    ASSERT_TRUE(brand);
    EXPECT_EQ(T::brand_font().get(), brand.get());
    EXPECT_NE(brand.get(), stack.get());
    ASSERT_EQ(brand->chain().size(), 1u);  // no fallbacks
    EXPECT_EQ(brand->chain()[0].get(), stack->chain()[0].get());  // the face itself is loaded once
    // With no fallbacks in the chain, an Arabic letter finds no face, which is reported as -1.
    EXPECT_EQ(brand->face_for("ب"), -1);
}

}  // namespace
}  // namespace velk
