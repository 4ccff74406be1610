// The ball-in-hand hand on the real match controller: when it shows, its
// pose and pulse, the hint, and the computer's hand.
#include <gtest/gtest.h>

#include "game/hud/hand_geometry.h"
#include "game/hud/hand_overlay.h"
#include "game/ui/locale_manager.h"
#include "game/ui/translation_service.h"
#include "match/match_scene.h"

namespace velk {
namespace {

class HandTest : public test::MatchTest {
protected:
    void SetUp() override {
        test::MatchTest::SetUp();
        LocaleManager::load_translations();
        TranslationService::set_locale("en");
        make_controller();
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
    for (const auto& k : cv.commands()) hint |= k.op == CanvasOp::TEXT;
    EXPECT_TRUE(hint);
    glm::vec2 c;
    float rad = 0;
    ASSERT_TRUE(hand->ghost_on_screen(c, rad));
    EXPECT_GT(rad, 5.0f);
    EXPECT_GT(HandGeometry::hand_rect(c, rad).size.x, 55.0f);

    // Handled once, it stops pulsing; dragging grabs.
    ctl->ball_touched = true;
    tree.step(FRAME);
    EXPECT_FALSE(hand->hint_pulse);
    ctl->hand_dragging = true;
    tree.step(FRAME);
    EXPECT_EQ(hand->pose, HandGeometry::Pose::GRAB);
    ctl->hand_dragging = false;
    // Touch mode changes the hint.
    si->mode_changed.emit(true);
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
    si->ai_locked = true;
    tree.step(FRAME);
    EXPECT_FALSE(hand->is_visible()) << "before the computer shows its hand";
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

}  // namespace
}  // namespace velk
