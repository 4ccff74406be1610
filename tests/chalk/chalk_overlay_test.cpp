// The chalking card: its timing from the description, its layout, the skip
// press and the fade out; the rounded mask reaches the 2D batch.
#include <gtest/gtest.h>

#include "engine/core/error_log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"
#include "engine/ui/particles_2d.h"
#include "game/chalk/chalk_overlay.h"

namespace velk {
namespace {

// Stands for the table and the controls beneath the card.
struct Beneath : Node {
    int presses = 0;
    // Runs only for input that nothing else has taken, so a press counted here has passed through
    // the card.
    void _unhandled_input(const InputEvent& ev) override {
        if (is_mouse_press(ev)) ++presses;
    }
};

class ChalkOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChalkOverlay::use_meta(ChalkAnimMeta{16.0, 24, 5, 5, 256, 256, 5, 17});
        gui = std::make_unique<Gui>(tree, glm::vec2(1920, 1080));
        hud = tree.root()->make_child<Control>("HUD");
        hud->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        hud->apply_anchors();
        hud->mouse_filter = MouseFilter::IGNORE;  // as the game scene's HUD: presses pass
        overlay = hud->add_child(std::make_unique<ChalkOverlay>());
        // Only counts the signal; the card is not closed here, so each test decides when to call
        // end().
        overlay->skipped.connect([this] { ++skips; });
        beneath = tree.root()->add_child(std::make_unique<Beneath>());
        beneath->set_process_unhandled_input(true);
        tree.step(0.0);
    }
    // The description is shared by all cards, so it is put back for the tests that follow.
    void TearDown() override { ChalkOverlay::use_meta(ChalkAnimMeta{}); }
    // Sends a press and its release. handled is worked out between the two: if the count beneath
    // did not move, something above took the press.
    void press(glm::vec2 at) {
        MouseButtonEvent e;
        e.button = MouseButton::LEFT;
        e.pressed = true;
        e.position = {at.x, at.y};
        const int before = beneath->presses;
        tree.push_input(e);
        handled = beneath->presses == before;
        e.pressed = false;
        tree.push_input(e);
    }
    void frames(double seconds) {
        // The small slack keeps rounding in the running sum from adding a step: 0.3 s is meant to
        // be 18 steps, not 19.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) tree.step(1.0 / 60.0);
    }

    SceneTree tree;
    std::unique_ptr<Gui> gui;
    Control* hud = nullptr;
    ChalkOverlay* overlay = nullptr;
    Beneath* beneath = nullptr;
    int skips = 0;
    bool handled = false;
};

TEST_F(ChalkOverlayTest, TimingComesFromTheDescription) {
    EXPECT_DOUBLE_EQ(ChalkOverlay::total_duration(), 1.5);
    EXPECT_DOUBLE_EQ(ChalkOverlay::rub_start_time(), 0.3125);
    // The rub's last frame counts in full, so it ends where frame 18 begins: 18 / 16 = 1.125 s.
    EXPECT_DOUBLE_EQ(ChalkOverlay::rub_end_time(), 1.125);
    EXPECT_EQ(ChalkOverlay::frame_at(0.0), 0);
    // Times past either end are held to the first or last frame, here 23 of 24.
    EXPECT_EQ(ChalkOverlay::frame_at(10.0), 23);
    EXPECT_EQ(ChalkOverlay::frame_at(-1.0), 0);
    EXPECT_TRUE(ChalkOverlay::is_rub_frame(5));
    EXPECT_FALSE(ChalkOverlay::is_rub_frame(18));
    ChalkOverlay::use_meta(ChalkOverlay::parse_meta(R"({"fps": 8, "frame_count": 16})"));
    EXPECT_DOUBLE_EQ(ChalkOverlay::total_duration(), 2.0);
    EXPECT_EQ(ChalkOverlay::meta().rub_last, 15);  // the default rub ends with the shorter animation
}

// One bad value is enough to get the whole default description back, with a log line that names
// the field. The rub range is refused when it runs backwards, 9 to 3, or passes the last frame, as
// 40 does with 24 frames.
TEST_F(ChalkOverlayTest, BadDescriptionValuesTakeTheirDefaults) {
    struct Case {
        const char* text;
        const char* logged;
    };
    const ChalkAnimMeta def;
    for (const Case c : {Case{R"({"fps": 0})", "\"fps\""}, Case{R"({"fps": "fast"})", "\"fps\""},
                         Case{R"({"columns": 0})", "\"columns\""}, Case{R"({"frame_count": -3})", "\"frame_count\""},
                         Case{R"({"frame_size": [400]})", "\"frame_size\""},
                         Case{R"({"phases": {"rub": {"first_frame": 9, "last_frame": 3}}})", "phases.rub"},
                         Case{R"({"phases": {"rub": {"first_frame": 2, "last_frame": 40}}})", "phases.rub"},
                         Case{"[1, 2]", "not a JSON object"}, Case{"{oops", "not a JSON object"}}) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so that a line from an earlier one cannot satisfy the check.
        ErrorLog::clear();
        EXPECT_EQ(ChalkOverlay::parse_meta(c.text), def);
        EXPECT_TRUE(ErrorLog::contains(c.logged));
    }
    ErrorLog::clear();
    EXPECT_EQ(ChalkOverlay::parse_meta(""), def);  // no file: the defaults, quietly
    EXPECT_EQ(ErrorLog::count(LogLevel::WARNING), 0u);
}

TEST_F(ChalkOverlayTest, CardIsCentredAndScalesIn) {
    overlay->begin();
    EXPECT_TRUE(overlay->is_open());
    // The side is 0.42 of the view height: 0.42 * 1080 = 453.6. Centred, that leaves 733.2 to the
    // left and 313.2 above.
    EXPECT_FLOAT_EQ(overlay->frame_side(), 453.6f);
    const Rect2 r = overlay->frame_rect();
    EXPECT_FLOAT_EQ(r.pos.x, (1920 - 453.6f) / 2);
    EXPECT_FLOAT_EQ(r.pos.y, (1080 - 453.6f) / 2);
    EXPECT_NEAR(overlay->card_alpha, 0.0, 1e-9);
    frames(0.3);
    EXPECT_NEAR(overlay->card_alpha, 1.0, 1e-9);
    EXPECT_NEAR(overlay->card_scale, 1.0, 1e-9);
    // A resize re-lays the card out on the next frame.
    gui->set_view_size({1280, 720});
    frames(1.0 / 60.0);
    EXPECT_NEAR(overlay->card()->size().x, 0.42 * 720, 0.01);
}

TEST_F(ChalkOverlayTest, DustRunsOnlyOnRubFramesBeforeTheEnd) {
    overlay->begin();
    // At 16 frames per second 0.2 s falls in frame 3, before the rub, and 0.32 s in frame 5, its
    // first frame.
    overlay->set_time(0.2);
    EXPECT_FALSE(overlay->dust_on);
    overlay->set_time(0.32);
    EXPECT_TRUE(overlay->dust_on);
    EXPECT_EQ(overlay->frame, 5);
    Particles2D* dust = overlay->card()->dust;
    frames(0.5);
    EXPECT_GT(dust->alive(), 0);
    EXPECT_LE(dust->alive(), dust->amount());
    // Past the card's 1.5 s, so the dust must be off although the card has not been ended.
    overlay->set_time(1.6);  // the last frame shown is a rub frame only by clamping
    EXPECT_FALSE(overlay->dust_on);
}

// A press during the grace is swallowed but does not skip, so the press that opened the card
// cannot close it by accident.
TEST_F(ChalkOverlayTest, PressSkipsOnlyAfterTheGrace) {
    overlay->begin();
    frames(0.2);
    press({100, 100});
    EXPECT_TRUE(handled);  // swallowed: nothing beneath hears it
    EXPECT_EQ(skips, 0);
    // 0.11 s takes 7 steps, so with the 12 before it the second press comes at 19 / 60 = 0.317 s.
    frames(0.11);
    press({100, 100});
    EXPECT_EQ(skips, 1);
}

// end() clears active at once, while the card stays open until its fade is over. The two must be
// told apart: input is released at the start of the fade, visibility only at its end.
TEST_F(ChalkOverlayTest, EndFadesOutAndHides) {
    overlay->begin();
    frames(0.5);
    overlay->end();
    EXPECT_FALSE(overlay->active);
    EXPECT_TRUE(overlay->is_open());
    press({100, 100});
    EXPECT_FALSE(handled);  // presses reach the table again
    frames(0.3);
    EXPECT_FALSE(overlay->is_visible());
    overlay->end();  // hidden: nothing to do
    EXPECT_FALSE(overlay->is_visible());
    overlay->begin();
    // A fade of zero length hides the card in the call itself, with no frame needed.
    overlay->end(0.0);
    EXPECT_FALSE(overlay->is_visible());
}

TEST_F(ChalkOverlayTest, CardIsDrawnThroughARoundedMask) {
    overlay->begin();
    // Lets the card finish scaling in, so that the mask can be compared with the full side of
    // 453.6.
    frames(0.3);
    CanvasBatch batch;
    gui->draw(batch);
    // The loop checks every masked draw but would pass with none, so this flag makes sure there
    // was at least one.
    bool masked = false;
    for (const CanvasDraw& d : batch.draws)
        if (d.masked) {
            masked = true;
            // The corner radius is 0.09 of the side: 0.09 * 453.6 = 40.82.
            EXPECT_NEAR(d.mask_radius, 0.09f * 453.6f, 0.01f);
            EXPECT_NEAR(d.mask.z, 453.6f, 0.01f);
        }
    EXPECT_TRUE(masked);
}

}  // namespace
}  // namespace velk
