// The interface kit: pieces, letter spacing, the sound hook, the icons.
#include <gtest/gtest.h>

#include "engine/text/font.h"
#include "game/flow/ui_kit.h"
#include "game/ui/ui_theme.h"

namespace velk {
namespace {

TEST(UIKit, LabelsCardsAndSpacers) {
    struct Case {
        int fs;
        float outline;
    };
    // The expected outlines fit a whole seventh of the font size, but at least 2: 36 / 7 gives 5,
    // 49 / 7 gives 7, while 7 / 7 = 1 is raised to 2.
    for (Case k : {Case{20, 2}, Case{36, 5}, Case{7, 2}, Case{49, 7}}) {
        auto l = UIKit::label("MENU_SINGLE", k.fs);
        EXPECT_FLOAT_EQ(l->outline_size(), k.outline) << k.fs;
        EXPECT_EQ(l->mouse_filter, MouseFilter::IGNORE);
        EXPECT_FALSE(l->autowrap());
        EXPECT_EQ(l->align(), TextAlign::CENTER);
        EXPECT_EQ(l->valign(), VAlign::CENTER);
        EXPECT_FLOAT_EQ(l->outline_color().a, 0.9f);
    }
    // The last argument turns the outline off, whatever the font size would give.
    EXPECT_FLOAT_EQ(UIKit::label("X", 20, UITheme::GOLD, TextAlign::LEFT, false)->outline_size(), 0.0f);
    auto w = UIKit::wrapped("CONFIRM_EXIT_MSG", 18, 300);
    EXPECT_TRUE(w->autowrap());
    EXPECT_FLOAT_EQ(w->outline_size(), 0.0f);
    EXPECT_EQ(w->custom_minimum_size().x, 300.0f);

    auto c = UIKit::card();
    EXPECT_EQ(c->style().corner_radius, 18);
    EXPECT_EQ(c->style().border_width, 2);
    EXPECT_EQ(c->style().content_margin, 16);
    EXPECT_FLOAT_EQ(c->style().fill.a, 0.8f);
    EXPECT_FLOAT_EQ(c->style().border.a, 0.7f);
    // The height comes first: spacer(12, 30) is 30 wide and 12 high.
    auto s = UIKit::spacer(12, 30);
    EXPECT_EQ(s->get_combined_minimum_size(), glm::vec2(30, 12));
    EXPECT_EQ(s->mouse_filter, MouseFilter::IGNORE);
}

TEST(UIKit, SpacedWidthAndFontFitting) {
    const Font& f = *UITheme::stack();
    EXPECT_NEAR(UIKit::spaced_width(f, "W", 30, 8), f.width("W", 30), 1e-9);
    // The gap is counted once less than the letters, so an empty text has minus one gap and a
    // width of -8.
    EXPECT_NEAR(UIKit::spaced_width(f, "", 30, 8), -8.0, 1e-9);
    EXPECT_NEAR(UIKit::spaced_width(f, "AB", 30, 8), f.width("A", 30) + f.width("B", 30) + 8, 1e-9);
    // Letter by letter: every character its own text, centred on the middle.
    Canvas canvas;
    UIKit::draw_spaced(canvas, UITheme::stack(), 500, 100, "AB", 30, 8, Color());
    ASSERT_EQ(canvas.commands().size(), 2u);
    EXPECT_EQ(canvas.commands()[1].text, "B");
    // For a text command center.x is the left edge of the letter, not its middle: the first one
    // sits half the spaced width left of 500.
    EXPECT_NEAR(canvas.commands()[0].center.x, 500 - UIKit::spaced_width(f, "AB", 30, 8) / 2, 1e-3);
    EXPECT_NEAR(canvas.commands()[1].center.x - canvas.commands()[0].center.x, f.width("A", 30) + 8, 1e-3);

    double w = f.width("SETTINGS", 26);
    EXPECT_EQ(UIKit::fitted_size(f, "SETTINGS", w + 1, 26), 26);
    // Text that is too wide is scaled by available over needed width and rounded down; half the
    // width brings 26 to about 13.
    EXPECT_EQ(UIKit::fitted_size(f, "SETTINGS", w / 2, 26), int(std::floor(26 * (w / 2) / w)));
    EXPECT_EQ(UIKit::fitted_size(f, "SETTINGS", 1, 26), 9);  // never below 9
    // An empty text is 0 wide, so it fits even into no space and keeps its size.
    EXPECT_EQ(UIKit::fitted_size(f, "", 0, 26), 26);
}

TEST(UIKit, SoundHookKeepsItsInstaller) {
    std::vector<std::string> heard;
    UIKit::play("click");  // silent, no hook
    // Only the addresses of these two ints are used, as the identity of whoever installs a hook;
    // their values play no part.
    int root = 0, other = 0;
    UIKit::set_sound_hook(&root, [&](std::string_view k) { heard.push_back("root " + std::string(k)); });
    UIKit::play("click");
    UIKit::clear_sound_hook(&other);  // not the installer: stays
    UIKit::play("back");
    // Installing over an existing hook replaces both the function and its owner, with no clear
    // needed in between.
    UIKit::set_sound_hook(&other, [&](std::string_view k) { heard.push_back("other " + std::string(k)); });
    UIKit::clear_sound_hook(&root);  // replaced meanwhile: stays
    UIKit::play("confirm");
    // The hook refers to the local list of heard sounds, so it must be gone before this test
    // returns.
    UIKit::clear_sound_hook(&other);
    UIKit::play("click");
    EXPECT_FALSE(UIKit::has_sound_hook());
    EXPECT_EQ(heard, (std::vector<std::string>{"root click", "root back", "other confirm"}));
}

TEST(UIKit, EveryGlyphDrawsInsideItsBoxAndUnknownOnesNothing) {
    const char* names[] = {"person", "people", "globe", "trophy", "gear", "door", "menu",
                           "play",   "retry",  "home",  "exit",   "back", "check", "lock"};
    for (const char* g : names) {
        Canvas c;
        UIKit::draw_glyph(c, g, {100, 100}, 50, Color(1, 0, 0));
        ASSERT_FALSE(c.empty()) << g;
        CanvasBatch b;
        // Batching turns the commands into vertices, so the bounds below cover the thickness of
        // the strokes and not just their end points.
        CanvasBatcher(b).add(c);
        for (const CanvasVertex& v : b.vertices) {
            // The given point is the middle of the glyph: half of 50 plus 4 for stroke overhang
            // allows 29 to either side.
            EXPECT_LE(std::abs(v.pos.x - 100), 0.5f * 50 + 4) << g;
            EXPECT_LE(std::abs(v.pos.y - 100), 0.5f * 50 + 4) << g;
        }
    }
    // Line widths follow max(2, 0.09 s); the lock's shackle is the upper half-circle.
    Canvas lock;
    UIKit::draw_glyph(lock, "lock", {0, 0}, 100, Color());
    // The arc is looked up as the last command, so the lock has to draw its shackle after
    // everything else.
    const CanvasCommand& arc = lock.commands().back();
    EXPECT_EQ(arc.op, CanvasOp::ARC);
    EXPECT_EQ(arc.segments, 12);
    EXPECT_FLOAT_EQ(arc.width, 9.0f);
    EXPECT_NEAR(arc.start_angle, 3.14159265, 1e-5);
    Canvas back;
    UIKit::draw_glyph(back, "back", {0, 0}, 10, Color());
    // At size 10 the 0.09 share is only 0.9, so the floor of 2 applies; the expected 2.8 is 1.4
    // times that floor.
    EXPECT_FLOAT_EQ(back.commands()[0].width, 2.8f);
    Canvas none;
    UIKit::draw_glyph(none, "dragon", {0, 0}, 10, Color());
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace velk
