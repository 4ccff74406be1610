// Safe-area insets, the top panel's geometry and fitting content.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/flow/ui_kit.h"
#include "game/ui/ui_layout.h"

namespace velk {
namespace {

using UILayout::Box;
using UILayout::Insets;

// Compares part by part with a small tolerance, since the sizes are products of fractions; the
// name tells which box failed.
void expect_box(const Box& got, const Box& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-6) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6) << what;
    EXPECT_NEAR(got.w, want.w, 1e-6) << what;
    EXPECT_NEAR(got.h, want.h, 1e-6) << what;
}

TEST(UILayout, PanelGeometryOfTheWorkedViews) {
    // The height is 0.082 of the view: 1080 gives 88.56. The rest must add up across the panel:
    // two cards of 619.92, the centre of 376.32 and two gaps of 9.6 make 1635.36.
    auto g = UILayout::compute({1920, 1080});
    EXPECT_NEAR(g.ph, 88.56, 1e-9);
    EXPECT_EQ(g.unit, g.ph);
    expect_box(g.panel, {142.32, 4.32, 1635.36, 88.56}, "panel");
    EXPECT_NEAR(g.card_l.w, 619.92, 1e-9);
    expect_box(g.card_l, {142.32, 4.32, 619.92, 88.56}, "card_l");
    expect_box(g.center, {771.84, 4.32, 376.32, 88.56}, "center");
    expect_box(g.card_r, {771.84 + 376.32 + 9.6, 4.32, 619.92, 88.56}, "card_r");
    expect_box(g.ring, {925.4616, 14.0616, 69.0768, 69.0768}, "ring");
    expect_box(g.tab, {387.624, 92.88, 1144.752, 44.28}, "tab");
    expect_box(g.strip, {142.32, 140.4, 1635.36, 8.856}, "strip");
    EXPECT_FALSE(g.textbox);
    EXPECT_FALSE(g.list);

    // The third argument widens the centre to ten units, 885.6, and adds the text box and list.
    // The centre then starts at 960 - 442.8 = 517.2, and the box's 194.832 puts the ring at
    // 712.032.
    auto n = UILayout::compute({1920, 1080}, {}, true);
    EXPECT_NEAR(n.center.w, 885.6, 1e-9);
    EXPECT_NEAR(n.card_l.w, 488.4, 1e-9);
    // Stops the test here if either is absent, because both are dereferenced below.
    ASSERT_TRUE(n.textbox && n.list);
    EXPECT_NEAR(n.textbox->w, 194.832, 1e-9);
    EXPECT_NEAR(n.ring.x, 712.032, 1e-9);
    expect_box(*n.list, {805.9056, 9.6336, 577.4112, 77.9328}, "list");

    struct Ph {
        glm::dvec2 vp;
        double ph;
    };
    // The height is held between 44 and 120: 360 would give 29.52 and 3000 would give 246, while
    // 720 gives 59.04 unclamped.
    for (Ph k : {Ph{{640, 360}, 44.0}, Ph{{1000, 3000}, 120.0}, Ph{{1280, 720}, 59.04}})
        EXPECT_NEAR(UILayout::compute(k.vp).ph, k.ph, 1e-9) << k.vp.y;

    // The insets move the panel but do not shrink it: 0.082 of the full 1200 is 98.4, and the top
    // is 40 + 4.8.
    auto p = UILayout::compute({540, 1200}, Insets{0, 40, 0, 30});
    EXPECT_NEAR(p.ph, 98.4, 1e-9);
    expect_box(p.panel, {6, 44.8, 528, 98.4}, "phone panel");
    expect_box(p.ring, {231.624, 55.624, 76.752, 76.752}, "phone ring");
    EXPECT_NEAR(p.strip.y, 196, 1e-9);
}

TEST(UILayout, SafeInsets) {
    // The screen is 1080 by 2400 with a usable area 2260 high from y = 80, which leaves 60 at the
    // bottom. A view 540 wide halves both, giving insets of 40 and 30.
    UILayout::Display phone{true, 1080, 2400, 0, 80, 1080, 2260};
    struct Case {
        const char* name;
        UILayout::Display display;
        std::optional<Insets> override;
        Insets want;
    };
    Case cases[] = {
        {"phone, view 540 wide", phone, std::nullopt, {0, 40, 0, 30}},
        {"desktop", {false, 1920, 1080, 0, 80, 1920, 900}, std::nullopt, {}},
        {"phone without a screen size", {true, 0, 0, 0, 0, 0, 0}, std::nullopt, {}},
        {"override on a phone", phone, Insets{1, 2, 3, 4}, {1, 2, 3, 4}},
        {"override on the desktop", {}, Insets{5, 6, 7, 8}, {5, 6, 7, 8}},
    };
    for (const Case& k : cases) EXPECT_EQ(UILayout::safe_insets({540, 1200}, k.override, k.display), k.want) << k.name;
    // This machine is a desktop.
    EXPECT_EQ(UILayout::safe_insets({800, 600}), Insets{});
    // Insets run left, top, right, bottom: 800 - 10 - 30 = 760 and 600 - 20 - 40 = 540.
    EXPECT_EQ(UIKit::safe_area({800, 600}, Insets{10, 20, 30, 40}), Rect2(10, 20, 760, 540));
}

TEST(UIKit, FitScalesAndCentresContentIntoAnArea) {
    SceneTree tree;
    Gui gui(tree, {2000, 2000});
    auto* c = tree.root()->make_child<Control>("Content");
    c->set_custom_minimum_size({500, 400});
    c->set_size({900, 900});  // shrinks back to its minimum
    // A stale scale and size show that fit() sets both afresh; the cases also reuse this one
    // control, so nothing may build up between them.
    c->set_scale({3, 3});
    struct Case {
        Rect2 area;
        double max_scale;
        double scale;
        glm::vec2 pos;
    };
    // The scale is 0.96 of the tighter ratio, capped by the maximum. In the last case 400 / 500 *
    // 0.96 = 0.768, so the content is 384 wide and starts at (400 - 384) / 2 = 8. In the first,
    // 1.92 is cut to 1.25.
    Case cases[] = {{Rect2(0, 0, 1000, 1000), 1.25, 1.25, {187.5, 250}},
                    {Rect2(100, 50, 1000, 1000), 1.25, 1.25, {287.5, 300}},
                    {Rect2(0, 0, 400, 400), 1.5, 0.768, {8, 46.4f}}};
    for (const Case& k : cases) {
        double s = UIKit::fit(*c, k.area, k.max_scale);
        EXPECT_NEAR(s, k.scale, 1e-6);
        EXPECT_NEAR(c->scale().x, k.scale, 1e-6);
        EXPECT_EQ(c->size(), glm::vec2(500, 400));
        EXPECT_NEAR(c->position().x, k.pos.x, 1e-3);
        EXPECT_NEAR(c->position().y, k.pos.y, 1e-3);
    }
}

}  // namespace
}  // namespace velk
