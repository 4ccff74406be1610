// The ball-in-hand hand on the real match controller: when it shows, its
// pose and pulse, the hint, and the computer's hand.
#include <gtest/gtest.h>

#include "engine/core/paths.h"
#include "engine/render/image.h"
#include "game/game_constants.h"
#include "game/hud/hand_geometry.h"
#include "game/hud/hand_overlay.h"
#include "game/ui/locale_manager.h"
#include "game/ui/translation_service.h"
#include "match/match_scene.h"

namespace velk {
namespace {

// Tests the hand overlay through what it records. The tests set the controller's state, step the
// tree once so that the overlay takes it up, and draw it into a canvas; this helper then finds the
// first textured command, whose picture, rectangle and opacity are compared with HandGeometry. The
// pointer it returns leads into the canvas's own recording, so the canvas must outlive it, and
// null means no picture was drawn. The last test needs no match and reads the picture files
// themselves.
const CanvasCommand* picture_of(const Canvas& cv) {
    for (const auto& k : cv.commands())
        if (k.op == CanvasOp::TEXTURE) return &k;
    return nullptr;
}

// Compares within a thousandth of a pixel, which absorbs float rounding. The checks aren't fatal,
// so one failure reports each side that is off.
void same_rect(const Rect2& a, const Rect2& b) {
    EXPECT_NEAR(a.pos.x, b.pos.x, 1e-3);
    EXPECT_NEAR(a.pos.y, b.pos.y, 1e-3);
    EXPECT_NEAR(a.size.x, b.size.x, 1e-3);
    EXPECT_NEAR(a.size.y, b.size.y, 1e-3);
}

class HandTest : public test::MatchTest {
protected:
    // The order matters: the controller must exist before the overlay is set up with it, and the
    // language is chosen first so that the hint can be compared with the English text.
    void SetUp() override {
        test::MatchTest::SetUp();
        LocaleManager::load_translations();
        TranslationService::set_locale("en");
        make_controller();
        // The node tree owns the overlay; this raw pointer is good as long as the overlay stays
        // under hud.
        hand = hud->add_child(std::make_unique<HandOverlay>());
        hand->setup(host, ctl, si);
    }
    HandOverlay* hand = nullptr;
};

TEST_F(HandTest, ShowsWhilePlacingWithPulseAndHint) {
    EXPECT_EQ(hand->name(), "HandOverlay");
    EXPECT_EQ(hand->mouse_filter, MouseFilter::IGNORE);
    tree.step(FRAME);
    EXPECT_FALSE(hand->is_visible()) << "no placement";
    // A scratch gives ball in hand anywhere.
    ShotResult r;
    r.legal = false;
    r.fouls = {"FOUL_SCRATCH"};
    r.ball_in_hand = true;
    r.next_player = 1;
    // No shot is played here. The phase is set by hand, and the made-up foul is then applied as if
    // it came from a running game.
    ctl->rules->phase = Phase::PLAYING;
    ASSERT_TRUE(ctl->_apply_result(r));
    ASSERT_TRUE(ctl->placing);
    tree.step(FRAME);
    ASSERT_TRUE(ctl->hand_visible());
    EXPECT_TRUE(hand->is_visible());
    EXPECT_TRUE(hand->hint_pulse);
    EXPECT_EQ(hand->pose, HandGeometry::Pose::OPEN);
    EXPECT_EQ(hand->hint_text(), TranslationService::tr("MSG_PLACE_HINT_MOUSE"));
    Canvas cv;
    hand->draw_into(cv);
    bool hint = false;
    // The comparison binds tighter than |=, so one text command anywhere in the recording is
    // enough.
    for (const auto& k : cv.commands()) hint |= k.op == CanvasOp::TEXT;
    EXPECT_TRUE(hint);
    glm::vec2 c;
    float rad = 0;
    // Fills the ball's screen centre and radius. Both are used again for the steady and the
    // grabbing hand, which works because this test doesn't move the ball in between.
    ASSERT_TRUE(hand->ghost_on_screen(c, rad));
    EXPECT_GT(rad, 5.0f);
    EXPECT_GT(HandGeometry::hand_rect(c, rad).size.x, 55.0f);

    // Pulsing: the small open picture in the square grown about the palm, at the pulse's opacity.
    const CanvasCommand* pic = picture_of(cv);
    ASSERT_NE(pic, nullptr) << "the generated hand pictures are in the resource root";
    // A size of 100 is below the 160 limit, so this asks for the 128 pixel picture.
    EXPECT_EQ(pic->texture, hand->picture(HandGeometry::Pose::OPEN, 100.0f));
    EXPECT_EQ(pic->texture->width(), 128);
    // The expected scale and opacity come from the overlay's own clock. No step lies between the
    // drawing and these checks, so both see the same moment of the pulse.
    same_rect(pic->rect, HandGeometry::hand_rect(c, rad, HandGeometry::Pose::OPEN,
                                                 HandGeometry::pulse_scale(hand->time_shown())));
    EXPECT_NEAR(pic->color.a, HandGeometry::pulse_alpha(hand->time_shown()), 1e-6);

    // Handled once, it stops pulsing; dragging grabs.
    ctl->ball_touched = true;
    tree.step(FRAME);
    EXPECT_FALSE(hand->hint_pulse);
    Canvas steady;
    hand->draw_into(steady);
    ASSERT_NE(picture_of(steady), nullptr);
    // Without a scale argument the rectangle is the resting one, and the opacity is back to
    // exactly 1.
    same_rect(picture_of(steady)->rect, HandGeometry::hand_rect(c, rad));
    EXPECT_EQ(picture_of(steady)->color.a, 1.0f);
    ctl->hand_dragging = true;
    tree.step(FRAME);
    EXPECT_EQ(hand->pose, HandGeometry::Pose::GRAB);
    Canvas grab;
    hand->draw_into(grab);
    ASSERT_NE(picture_of(grab), nullptr);
    EXPECT_EQ(picture_of(grab)->texture, hand->picture(HandGeometry::Pose::GRAB, 100.0f));
    // The pose is passed here too, since each pose has its own hotspot to lay on the palm point.
    same_rect(picture_of(grab)->rect, HandGeometry::hand_rect(c, rad, HandGeometry::Pose::GRAB));
    ctl->hand_dragging = false;
    // Touch mode changes the hint.
    si->mode_changed.emit(true);
    // auto_place() runs only if confirming the present spot returns false, so either way the
    // placement has ended before the next step.
    ASSERT_TRUE(ctl->confirm_placement() || ctl->auto_place());
    tree.step(FRAME);
    EXPECT_FALSE(hand->is_visible()) << "placed";
}

TEST_F(HandTest, TheComputersHandHasNoHint) {
    ShotResult r;
    r.legal = false;
    r.fouls = {"FOUL_SCRATCH"};
    r.ball_in_hand = true;
    r.next_player = 1;
    ctl->rules->phase = Phase::PLAYING;
    ASSERT_TRUE(ctl->_apply_result(r));
    // Set before the first step, so the overlay doesn't show a hand for the player during the
    // computer's placement.
    si->ai_locked = true;
    tree.step(FRAME);
    EXPECT_FALSE(hand->is_visible()) << "before the computer shows its hand";
    // The first flag shows the computer's hand, the second closes it: (true, false) is a visible
    // open hand, (true, true) further down gives the grabbing pose.
    ctl->set_ai_hand(true, false);
    ctl->ai_hand_hover = {1.0, -0.5};
    tree.step(FRAME);
    ASSERT_TRUE(hand->is_visible());
    EXPECT_FALSE(hand->hint_pulse);
    Canvas cv;
    hand->draw_into(cv);
    for (const auto& k : cv.commands()) EXPECT_NE(k.op, CanvasOp::TEXT) << "no hint";
    ctl->set_ai_hand(true, true);
    tree.step(FRAME);
    EXPECT_EQ(hand->pose, HandGeometry::Pose::GRAB);
}

// The generated pictures hold the palm on the hotspots the overlay places on
// the palm point, solid there, with clear corners; above 160 px the 512 px one.
TEST(HandPictures, PalmOnTheHotspotsAndTheBigPictureAbove160) {
    struct Case {
        const char* file;
        HandGeometry::Pose pose;
        int side;
    };
    for (const Case& k : {Case{"hand_open.png", HandGeometry::Pose::OPEN, 512},
                          Case{"hand_open_128.png", HandGeometry::Pose::OPEN, 128},
                          Case{"hand_grab.png", HandGeometry::Pose::GRAB, 512},
                          Case{"hand_grab_128.png", HandGeometry::Pose::GRAB, 128}}) {
        SCOPED_TRACE(k.file);
        Image img;
        ASSERT_TRUE(image_io::load_png(Paths::res(std::string(GC::HAND_DIR) + k.file).string(), img));
        ASSERT_EQ(img.width, k.side);
        ASSERT_EQ(img.height, k.side);
        const glm::dvec2 h = HandGeometry::hotspot(k.pose);
        // The hotspot is a fraction of the side, so one value serves both sizes: a fraction of 0.5
        // would be pixel 256 of 512 and pixel 64 of 128.
        EXPECT_EQ(img.pixel(int(h.x * k.side), int(h.y * k.side)).a, 255);
        EXPECT_EQ(img.pixel(0, 0).a, 0);
        EXPECT_EQ(img.pixel(k.side - 1, 0).a, 0);
        EXPECT_EQ(img.pixel(0, k.side - 1).a, 0);
    }
    HandOverlay o;
    // Choosing a picture needs none of the three objects, so null will do for this test.
    o.setup(nullptr, nullptr, nullptr);
    ASSERT_TRUE(o.picture(HandGeometry::Pose::OPEN, 161.0f));
    EXPECT_EQ(o.picture(HandGeometry::Pose::OPEN, 161.0f)->width(), 512);
    // 160 itself still takes the small picture; the big one starts above it, as 161 shows.
    EXPECT_EQ(o.picture(HandGeometry::Pose::GRAB, 160.0f)->width(), 128);
    EXPECT_EQ(o.picture(HandGeometry::Pose::GRAB, 200.0f)->width(), 512);
}

}  // namespace
}  // namespace velk
