// The power and elevation gauges, read from their recorded drawing.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "game/hud/elevation_bar.h"
#include "game/hud/power_bar.h"
#include "game/input/shot_input.h"

namespace velk {
namespace {

// For a RECT command closed means an outline, so the filled ones are those with closed false.
std::vector<CanvasCommand> rects(const Canvas& c, bool filled) {
    std::vector<CanvasCommand> out;
    for (const CanvasCommand& k : c.commands())
        if (k.op == CanvasOp::RECT && k.closed != filled) out.push_back(k);
    return out;
}

// The tree owns the input and both gauges; the pointers here only borrow them. The input is added
// first and is never handed to the gauges, which have to find it themselves.
class GaugesTest : public ::testing::Test {
protected:
    void SetUp() override {
        input = tree.root()->add_child(std::make_unique<ShotInput>());
        auto* hud = tree.root()->make_child<Control>("HUD");
        elev = hud->add_child(std::make_unique<ElevationBar>());
        power = hud->add_child(std::make_unique<PowerBar>());
        elev->set_size({14.04f, 105.84f});
        power->set_size({566.35f, 23.76f});
    }
    // What the rail search would have found at the current aim.
    void rail(double min_deg, bool limited) {
        // Refreshed before the two writes, so that its own results cannot replace the values the
        // test wants.
        input->refresh_clearance();
        input->min_elevation_deg = min_deg;
        input->rail_limited = limited;
    }
    SceneTree tree;
    ShotInput* input = nullptr;
    ElevationBar* elev = nullptr;
    PowerBar* power = nullptr;
};

TEST_F(GaugesTest, RailMinimumFillsItsShareWithAHatchedZone) {
    ASSERT_EQ(elev->input, input);
    rail(12.0, false);
    // Below the rail's minimum of 12. A fill drawn from this value would be 5/30 of 105.84, or
    // 17.64, instead of the expected 42.336.
    input->elevation_deg = 5.0;
    elev->update();
    const Canvas& c = elev->recorded();
    // Background, fill, zone; the fill and the zone both reach 12/30 of the height.
    std::vector<float> heights;
    // The limit of 105 leaves out the full-height background of 105.84.
    for (const CanvasCommand& k : c.commands())
        if (k.op == CanvasOp::RECT && k.rect.size.y < 105.0f) heights.push_back(k.rect.size.y);
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_NEAR(heights[0], 42.336f, 0.01f);
    EXPECT_NEAR(heights[1], 42.336f, 0.01f);
    int lines = 0;
    for (const CanvasCommand& k : c.commands())
        if (k.op == CanvasOp::POLYLINE) ++lines;
    EXPECT_GE(lines, 4);  // hatching and the white top line
    // The warning triangle is the polygon, and it belongs to the limited state alone.
    for (const CanvasCommand& k : c.commands()) EXPECT_NE(k.op, CanvasOp::POLYGON);
}

TEST_F(GaugesTest, RailLimitedShowsTheRedOutlineAndTheWarning) {
    rail(30.0, true);
    elev->update();
    const Canvas& c = elev->recorded();
    bool red_outline = false, triangle = false;
    for (const CanvasCommand& k : c.commands()) {
        // Colour and width are matched together to tell the outline from the bar's other lines.
        if (k.op == CanvasOp::POLYLINE && k.color.r == 1.0f && k.color.g == 0.25f && k.width == 2.0f) red_outline = true;
        if (k.op == CanvasOp::POLYGON) {
            triangle = true;
            EXPECT_LT(k.points[0].y, 0.0f);  // above the bar
        }
    }
    EXPECT_TRUE(red_outline);
    EXPECT_TRUE(triangle);
}

TEST_F(GaugesTest, EqualValuesDoNotRedraw) {
    rail(0.0, false);
    input->elevation_deg = 8.0;
    elev->update();
    // Asking for the recording carries out a pending redraw, so the counter has to be read after
    // it. Later updates are each followed by recorded() for the same reason.
    elev->recorded();
    const int draws = elev->draws;
    input->power = 0.7;  // nothing shown changed
    elev->update();
    elev->recorded();
    elev->update();
    elev->recorded();
    EXPECT_EQ(elev->draws, draws);
    // The counter-check: a value that is shown does cause a redraw, and exactly one.
    input->elevation_deg = 9.0;
    elev->update();
    elev->recorded();
    EXPECT_EQ(elev->draws, draws + 1);
}

TEST_F(GaugesTest, PowerBarShowsOnlyDuringADesktopPull) {
    power->update();
    EXPECT_FALSE(power->is_visible());
    // The locked aim is what brings the bar up.
    input->locked = true;
    input->power = 0.5;
    power->update();
    EXPECT_TRUE(power->is_visible());
    const auto fills = rects(power->recorded(), true);
    // The track comes first and the fill second; at half power the fill is 283.175 wide.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_NEAR(fills[1].rect.size.x, 566.35f * 0.5f, 0.01f);
    EXPECT_NEAR(fills[1].color.r, 0.575f, 1e-6);
    // The pull is still locked at half power, so the mode alone must hide the bar.
    input->mode = ShotInput::Mode::TOUCH;
    power->update();
    EXPECT_FALSE(power->is_visible());
}

}  // namespace
}  // namespace velk
