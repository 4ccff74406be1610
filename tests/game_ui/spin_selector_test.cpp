#include "game/ui/spin_selector.h"

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/game_constants.h"
#include "game/ui/ball_face.h"
#include "game/ui/ui_theme.h"
#include "physics/physics_constants.h"

namespace velk {
namespace {

namespace GC = game_constants;

struct Gate : SpinSelector::Gate {
    bool open = true;
    double power = 0.0, elevation = 0.0;
    bool accepts_aim() const override { return open; }
    double gate_power() const override { return power; }
    double cue_elevation_deg() override { return elevation; }
};

class SpinSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui = std::make_unique<Gui>(tree, glm::vec2(1920, 1080));
        spin = tree.root()->add_child(std::make_unique<SpinSelector>());
        spin->set_rect(Rect2(100, 100, 100, 100));  // r = 50, centre (50, 50) locally
        spin->offset_changed.connect([this](Vec2 o) { told.push_back(o); });
        spin->tapped.connect([this] { ++taps; });
    }
    void press(glm::vec2 local, bool dbl = false, bool pressed = true) {
        MouseButtonEvent e;
        e.button = MouseButton::LEFT;
        e.pressed = pressed;
        e.double_click = dbl;
        e.position = {local.x, local.y};
        spin->_gui_input(e);
    }
    void touch(glm::vec2 local, bool pressed, bool dbl = false, bool canceled = false, int index = 0) {
        TouchEvent e;
        e.index = index;
        e.position = {local.x, local.y};
        e.pressed = pressed;
        e.double_tap = dbl;
        e.canceled = canceled;
        spin->_gui_input(e);
    }
    void drag(glm::vec2 local, int index = 0) {
        TouchDragEvent e;
        e.index = index;
        e.position = {local.x, local.y};
        spin->_gui_input(e);
    }
    int count(CanvasOp op) {
        int n = 0;
        for (auto& c : spin->recorded().commands()) n += c.op == op;
        return n;
    }

    SceneTree tree;
    std::unique_ptr<Gui> gui;
    SpinSelector* spin = nullptr;
    std::vector<Vec2> told;
    int taps = 0;
};

TEST_F(SpinSelectorTest, DraggingSetsTheOffsetWithinTheLimit) {
    struct Case {
        glm::vec2 at;
        Vec2 offset;
    };
    const double lim = GC::SPIN_LIMIT * C::R;
    const Case cases[] = {
        {{150, 50}, {lim, 0.0}},                // 2 r to the right: on the limit circle
        {{50, 35}, {0.0, 0.3 * C::R}},          // 0.3 r above: top spin
        {{50, 80}, {0.0, -0.6 * C::R}},         // 0.6 r below: draw at the limit
        {{20, 50}, {-0.6 * C::R, 0.0}},
        {{-1000, -1000}, {-lim * std::sqrt(0.5), lim * std::sqrt(0.5)}},
    };
    for (const Case& c : cases) {
        press(c.at);
        Vec2 o = spin->get_spin_offset();
        EXPECT_NEAR(o.x, c.offset.x, 1e-9) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(o.y, c.offset.y, 1e-9) << c.at.x << "," << c.at.y;
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), o);
        press(c.at, false, false);
    }
    EXPECT_NEAR(lim, 0.022701, 1e-6);
    // Motion while dragging moves it; after the release it does not.
    press({50, 50});
    MouseMotionEvent m;
    m.position = {60, 50};
    spin->_gui_input(m);
    EXPECT_NEAR(spin->get_spin_offset().x, 0.2 * C::R, 1e-9);
    press({60, 50}, false, false);
    m.position = {70, 50};
    spin->_gui_input(m);
    EXPECT_NEAR(spin->get_spin_offset().x, 0.2 * C::R, 1e-9);
    // A double click centres.
    press({70, 70}, true);
    EXPECT_EQ(spin->get_spin_offset(), (Vec2{0.0, 0.0}));
    EXPECT_EQ(told.back(), (Vec2{0.0, 0.0}));
    EXPECT_FALSE(spin->is_dragging());
    // Set from outside: no limit applied.
    spin->set_spin_offset({0.03, -0.01});
    EXPECT_EQ(spin->get_spin_offset(), (Vec2{0.03, -0.01}));
    EXPECT_NEAR(spin->norm.y, 0.01 / C::R, 1e-12);
}

TEST_F(SpinSelectorTest, TouchesFollowTheGate) {
    Gate gate;
    spin->touch_gate = &gate;
    touch({50, 35}, true);
    EXPECT_NEAR(spin->get_spin_offset().y, 0.3 * C::R, 1e-9);
    touch({60, 50}, true, false, false, 1);  // a second finger is not tracked
    EXPECT_NEAR(spin->get_spin_offset().x, 0.0, 1e-12);
    drag({60, 50});
    EXPECT_NEAR(spin->get_spin_offset().x, 0.2 * C::R, 1e-9);
    touch({60, 50}, false);
    touch({60, 50}, true, true);  // a double tap centres
    EXPECT_EQ(spin->get_spin_offset(), (Vec2{0.0, 0.0}));
    touch({60, 50}, false);
    // A closed gate swallows touches and drags, and a double tap does not centre.
    spin->set_spin_offset({0.01, 0.0});
    gate.open = false;
    touch({80, 80}, true);
    drag({20, 20});
    touch({20, 20}, false);
    touch({20, 20}, true, true);
    EXPECT_EQ(spin->get_spin_offset(), (Vec2{0.01, 0.0}));
}

TEST_F(SpinSelectorTest, ButtonFormTaps) {
    Gate gate;
    spin->touch_gate = &gate;
    spin->set_button_mode(true);
    struct Case {
        const char* name;
        std::vector<glm::vec2> drags;
        glm::vec2 lift;
        bool canceled;
        bool tap;
    };
    const Case cases[] = {
        {"in and out", {}, {50, 50}, false, true},
        {"slides out and back", {{150, 50}, {40, 40}}, {40, 40}, false, true},
        {"released outside", {{150, 50}}, {150, 50}, false, false},
        {"cancelled", {}, {50, 50}, true, false},
    };
    for (const Case& c : cases) {
        int before = taps;
        touch({50, 50}, true);
        for (auto d : c.drags) drag(d);
        touch(c.lift, false, false, c.canceled);
        EXPECT_EQ(taps - before, c.tap ? 1 : 0) << c.name;
    }
    int before = taps;
    press({50, 50});
    press({50, 50}, false, false);
    EXPECT_EQ(taps, before);  // mouse clicks do nothing in this form
    EXPECT_EQ(spin->get_spin_offset(), (Vec2{0.0, 0.0}));
}

TEST_F(SpinSelectorTest, ElevationColoursSafeRatioAndWarning) {
    struct Case {
        double deg;
        Color want;
    };
    const Color blue(0.35f, 0.72f, 0.98f);
    const Case cases[] = {{19.9, blue},
                          {20.0, Color(UITheme::WARN)},
                          {29.98, Color(UITheme::WARN)},
                          {29.99, Color(UITheme::DANGER)},
                          {30.0, Color(UITheme::DANGER)}};
    for (const Case& c : cases) EXPECT_EQ(SpinSelector::elevation_color(c.deg), c.want) << c.deg;

    (void)spin->recorded();
    spin->set_safe_ratio(1.0004);
    EXPECT_EQ(spin->safe_ratio, 1.0);
    EXPECT_FALSE(spin->is_redraw_queued());
    spin->set_safe_ratio(0.4);
    EXPECT_TRUE(spin->is_redraw_queued());
    spin->set_spin_offset({0.4 * C::R, 0.0});
    EXPECT_FALSE(spin->is_in_warning());
    spin->set_spin_offset({0.41 * C::R, 0.0});
    EXPECT_TRUE(spin->is_in_warning());
}

// The dial's recording: shadow and ball pictures, the rim, the guides, the
// power ring, and the marker in red (orange in warning); the limit and safe
// circles only while dragging.
TEST_F(SpinSelectorTest, DialDrawsOnTheRecordedCanvas) {
    const auto& cmds = spin->recorded().commands();
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].op, CanvasOp::TEXTURE);
    EXPECT_EQ(cmds[0].texture, BallFace::shadow_texture());
    EXPECT_EQ(cmds[0].rect, Rect2(50 + 2.5f - 66, 50 + 7 - 66, 132, 132));
    EXPECT_FLOAT_EQ(cmds[0].color.a, 0.55f);
    EXPECT_EQ(cmds[1].texture, BallFace::ball_texture());
    EXPECT_EQ(cmds[1].rect, Rect2(0, 0, 100, 100));
    EXPECT_EQ(cmds[2].op, CanvasOp::ARC);  // the rim
    EXPECT_FLOAT_EQ(cmds[2].radius, 49.4f);
    // Guides (2 lines, 1 circle), the ring's track, no fill at power 0, eight marker strokes.
    EXPECT_EQ(count(CanvasOp::ARC), 1 + 1 + 1);
    int red = 0;
    for (auto& c : cmds)
        if (c.op == CanvasOp::POLYLINE && c.color == Color(0.9f, 0.055f, 0.055f)) ++red;
    EXPECT_EQ(red, 4);

    Gate gate;
    gate.power = 0.5;
    spin->touch_gate = &gate;
    tree.step(0.05);
    EXPECT_DOUBLE_EQ(spin->displayed_power, 0.5);
    EXPECT_EQ(count(CanvasOp::ARC), 4);  // the ring's fill joins
    // Dragging fades the guides in: limit and safe circles.
    spin->set_safe_ratio(0.3);
    touch({50, 50}, true);
    tree.step(0.06);
    EXPECT_NEAR(spin->guide_alpha, 0.5, 1e-9);
    EXPECT_EQ(count(CanvasOp::ARC), 6);
    spin->set_safe_ratio(0.595);  // no safe circle from 0.59 on
    EXPECT_EQ(count(CanvasOp::ARC), 5);
    // Out of the safe area the marker is orange.
    spin->set_safe_ratio(0.1);
    drag({70, 50});
    int orange = 0;
    for (auto& c : spin->recorded().commands())
        if (c.op == CanvasOp::POLYLINE && c.color == Color(1.0f, 0.6f, 0.05f)) ++orange;
    EXPECT_EQ(orange, 4);
}

// The button: the face a little faded (full while pressed), no limit
// circles, and the elevation badge in the elevation's colour with its degrees.
TEST_F(SpinSelectorTest, ButtonShowsTheElevationBadge) {
    Gate gate;
    gate.elevation = 22.6;
    spin->touch_gate = &gate;
    spin->set_button_mode(true);
    const auto& cmds = spin->recorded().commands();
    EXPECT_FLOAT_EQ(cmds[1].color.a, 0.94f);
    const CanvasCommand* box = nullptr;
    const CanvasCommand* text = nullptr;
    for (auto& c : cmds) {
        if (c.op == CanvasOp::BOX) box = &c;
        if (c.op == CanvasOp::TEXT) text = &c;
    }
    ASSERT_TRUE(box);
    // bw = 1.18 r, bh = 0.56 r in the bottom-right corner.
    EXPECT_NEAR(box->rect.pos.x, 41.0f, 1e-4);
    EXPECT_NEAR(box->rect.pos.y, 72.0f, 1e-4);
    EXPECT_NEAR(box->rect.size.x, 59.0f, 1e-4);
    EXPECT_NEAR(box->rect.size.y, 28.0f, 1e-4);
    EXPECT_EQ(box->box.border, Color(UITheme::WARN).with_alpha(0.95f));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "23\u00b0");
    EXPECT_FLOAT_EQ(text->font_size, 14.0f);
    EXPECT_EQ(text->color, Color(UITheme::CREAM));
    // A new elevation redraws the badge in the next frame.
    gate.elevation = 30.0;
    tree.step(0.016);
    EXPECT_TRUE(spin->is_redraw_queued());
    (void)spin->recorded();
    touch({50, 50}, true);
    EXPECT_FLOAT_EQ(spin->recorded().commands()[1].color.a, 1.0f);
}

TEST(BallFaceDraw, NothingBelowAPixelAndNoShadowWhenNotAsked) {
    Canvas c;
    BallFace::draw(c, {10, 10}, 0.9f);
    EXPECT_TRUE(c.empty());
    BallFace::draw(c, {10, 10}, 20.0f, false, 0.5f);
    ASSERT_EQ(c.commands().size(), 2u);
    EXPECT_EQ(c.commands()[0].texture, BallFace::ball_texture());
    EXPECT_FLOAT_EQ(c.commands()[0].color.a, 0.5f);
    EXPECT_FLOAT_EQ(c.commands()[1].color.a, 0.85f * 0.5f);
    EXPECT_FLOAT_EQ(c.commands()[1].width, 1.2f);
}

}  // namespace
}  // namespace velk
