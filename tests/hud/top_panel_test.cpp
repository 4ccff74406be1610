// The top panel on the real match controller, rules and pocketed tray: the
// desktop and phone geometry, what it shows in each game, its notices and
// its keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/label.h"
#include "game/hud/ball_icon.h"
#include "game/hud/message_strip.h"
#include "game/hud/player_card.h"
#include "game/hud/snooker_selector.h"
#include "game/hud/timer_ring.h"
#include "game/hud/top_panel.h"
#include "game/hud/turn_timer.h"
#include "game/match/pocketed_tray.h"
#include "game/rules/eight_ball_rules.h"
#include "game/rules/snooker_rules.h"
#include "game/ui/locale_manager.h"
#include "game/ui/translation_service.h"
#include "match/match_scene.h"

namespace velk {
namespace {

::testing::AssertionResult near_rect(const Rect2& r, float x, float y, float w, float h, float tol = 0.01f) {
    // The comparison is strict and per component; on failure the real rectangle is printed, so new
    // expected values can be read off the log.
    if (std::fabs(r.pos.x - x) < tol && std::fabs(r.pos.y - y) < tol && std::fabs(r.size.x - w) < tol &&
        std::fabs(r.size.y - h) < tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.pos.x << " " << r.pos.y << " " << r.size.x << " " << r.size.y;
}
// Variadic so that the four numbers and an optional tolerance pass through, and a failure message
// can still be streamed after it.
#define EXPECT_RECT(rect, ...) EXPECT_TRUE(near_rect(rect, __VA_ARGS__))

// Wires the panel to a real controller, timer and tray, so tests act on those and read the outcome
// from the panel's cards, ring, strip and list.
class PanelTest : public test::MatchTest {
protected:
    void SetUp() override {
        test::MatchTest::SetUp();
        LocaleManager::load_translations();
        TranslationService::set_locale("en");
        // This is a static value shared by all icons, so it is reset here and again in TearDown; a
        // size set by one test would otherwise change the icons of the next.
        BallIcon::table_px() = 0.0;
        gui->set_view_size({1920, 1080});
        make_controller();
        tray = host->add_child(std::make_unique<PocketedTray>());
        tray->setup(view, ctl);
        // The tray only has to pass on its balls; its own drawing is not wanted here.
        tray->draw_enabled = false;
        timer = host->add_child(std::make_unique<TurnTimer>());
        timer->setup(host, view, si, ctl, nullptr);
        panel = hud->add_child(std::make_unique<TopPanel>());
        panel->bind(ctl, timer, tray);
        // Gives the panel the falling balls directly, which lets the 9-ball list react before the
        // shot's result arrives.
        panel->bind_drops(&view->drops);
    }
    void TearDown() override {
        BallIcon::table_px() = 0.0;
        TranslationService::set_locale("en");
        test::MatchTest::TearDown();
    }
    // Sends a hand-made result through the controller, as a played shot would, and returns the
    // last one recorded. The reference points into the results vector and holds only until another
    // result is added.
    const ShotResult& apply(const ShotResult& r) {
        auto applied = ctl->_apply_result(r);
        EXPECT_TRUE(applied.has_value());
        return results.back();
    }

    PocketedTray* tray = nullptr;
    TurnTimer* timer = nullptr;
    TopPanel* panel = nullptr;
};

TEST_F(PanelTest, DesktopGeometry) {
    // The table ball's diameter in pixels, which caps the size of the list's icons below.
    BallIcon::table_px() = 37.9;
    panel->set_notice_area(Rect2(57.6f, 151.2f, 1804.8f, 777.6f), false);
    ASSERT_TRUE(panel->layout);
    const auto& L = *panel->layout;
    EXPECT_NEAR(L.ph, 88.56, 0.01);
    EXPECT_RECT(L.panel.rect(), 142.32f, 4.32f, 1635.36f, 88.56f);
    // The cards mirror each other about the screen's middle: the first starts at the panel's left
    // edge, 142.32, and the second ends at its right edge, 1157.76 + 619.92 = 1777.68.
    EXPECT_RECT(panel->cards[0]->rect(), 142.32f, 4.32f, 619.92f, 88.56f);
    EXPECT_RECT(panel->cards[1]->rect(), 1157.76f, 4.32f, 619.92f, 88.56f);
    EXPECT_RECT(panel->ring->rect(), 925.46f, 14.06f, 69.08f, 69.08f);
    // The tab hangs directly below the panel, at 4.32 + 88.56 = 92.88.
    EXPECT_RECT(L.tab.rect(), 387.62f, 92.88f, 1144.75f, 44.28f);
    // The low place is centred at 90 % of the notice area's height: 151.2 + 0.9 x 777.6 = 851.04,
    // less half the strip's 45.36.
    EXPECT_RECT(panel->strip->rect(), 111.74f, 851.04f - 22.68f, 1696.51f, 45.36f) << "the start notice stands low";
    panel->show_message("MSG_PLACE_INVALID");
    // Other notices are centred at 27 %: 151.2 + 0.27 x 777.6 = 361.15, less 22.68 gives 338.47.
    // The width is 94 % of the area, 0.94 x 1804.8 = 1696.51.
    EXPECT_RECT(panel->strip->rect(), 111.74f, 338.47f, 1696.51f, 45.36f);
    EXPECT_NEAR(panel->strip->font_px, 25.92, 1e-9);
    EXPECT_TRUE(panel->cards[1]->mirrored);
    EXPECT_FALSE(panel->cards[0]->compact_profile);

    // 9-ball: the centre block widens and holds the list.
    ctl->set_game_mode("9ball");
    ASSERT_TRUE(panel->list_mode);
    ASSERT_TRUE(panel->layout->list);
    // The wider block stays centred on the screen: 517.2 + 885.6 / 2 = 960.
    EXPECT_NEAR(panel->layout->center.x, 517.2, 0.01);
    EXPECT_NEAR(panel->layout->center.w, 885.6, 0.01);
    EXPECT_RECT(panel->layout->list->rect(), 805.91f, 9.63f, 577.41f, 77.93f);
    const auto icons = panel->list_icons();
    ASSERT_EQ(icons.size(), 9u);
    EXPECT_EQ(icons[0].id, 1);
    // The table ball's radius is 18.95, and the ball on turn is drawn 1.5 times as large, 28.43.
    EXPECT_NEAR(icons[0].r, 37.9 / 2 * 1.5, 1e-3) << "the marker, capped by the table ball";
    EXPECT_NEAR(icons[1].r, 37.9 / 2, 1e-3);
}

TEST_F(PanelTest, PhoneGeometry) {
    gui->set_view_size({2400, 1080});
    // The scene root's insets, as the phone controls read them.
    host->insets = UILayout::Insets{96, 0, 0, 48};
    panel->set_notice_area(Rect2(324, 67.44f, 1752, 945.12f), true);
    EXPECT_TRUE(panel->cards[0]->compact_profile);
    // The left card fills the column between the inset and the table with a margin of 19.44 on
    // both sides: from 96 + 19.44 = 115.44 to 324 - 19.44 = 304.56, so 189.12 wide.
    EXPECT_RECT(panel->cards[0]->rect(), 115.44f, 19.44f, 189.12f, 120.0f);
    EXPECT_RECT(panel->cards[1]->rect(), 2095.44f, 19.44f, 209.12f, 120.0f);
    // On the phone the ring sits on the active player's card, centred across it: 115.44 + 189.12 /
    // 2 = 210.
    EXPECT_RECT(panel->ring->rect(), 210.0f - 24.0f, 51.84f - 24.0f, 48.0f, 48.0f);
    panel->show_message("MSG_PLACE_INVALID");
    // The same 27 % rule as on the desktop: 67.44 + 0.27 x 945.12 = 322.62, less half of 64.26.
    EXPECT_RECT(panel->strip->rect(), 376.56f, 290.49f, 1646.88f, 64.26f);
    EXPECT_NEAR(panel->strip->font_px, 36.72, 1e-9);
    // With the groups assigned each compact card has a row of the balls still to pot,
    // fitted into its column: right of the table r = (324 - 2 m) / (2.2 x 7) = 18.51; on the
    // left the row starts at the inset like the card, so it has 96 px less.
    auto* eight = dynamic_cast<EightBallRules*>(ctl->rules.get());
    // The cast succeeds only while the controller runs 8-ball, which this test relies on as the
    // starting mode.
    ASSERT_NE(eight, nullptr);
    eight->groups = {Group::SOLIDS, Group::STRIPES};
    ASSERT_EQ(panel->mobile_ball_ids(0).size(), 7u);
    Canvas rows;
    panel->draw_into(rows);
    // The left radius comes to 189.12 / 15.4 = 12.28 and the right one to 285.12 / 15.4 = 18.51.
    const float r_left = (324 - 96 - 2 * 19.44f) / (2.2f * 7), r_right = (324 - 2 * 19.44f) / (2.2f * 7);
    EXPECT_NEAR(r_right, 18.51, 0.01);
    std::vector<glm::vec2> left, right;
    for (const auto& k : rows.commands())
        if (k.op == CanvasOp::DISC) {
            // The radius alone tells the two rows apart, so they must differ by more than the
            // tolerance and no other disc may share either size.
            if (std::fabs(k.radius - r_left) < 0.01f) left.push_back(k.center);
            if (std::fabs(k.radius - r_right) < 0.01f) right.push_back(k.center);
        }
    ASSERT_EQ(left.size(), 7u);
    ASSERT_EQ(right.size(), 7u);
    EXPECT_NEAR(left[0].x, 96 + 19.44 + r_left, 0.01) << "from the left inset + m, like the card";
    // The row starts one margin below the card.
    EXPECT_NEAR(left[0].y, 19.44 + 120 + 19.44 + r_left, 0.01);
    EXPECT_LE(left[6].x + r_left, 324.0f) << "the row stays beside the table";
    EXPECT_NEAR(right[0].x, 324 + 1752 + 19.44 + r_right, 0.01);
    // The turn passes: the ring moves onto the other card.
    panel->set_active_player(1);
    EXPECT_NEAR(panel->ring->rect().pos.x + 24.0f, 2095.44f + 209.12f / 2, 0.01f);
    // The local player of an online match is always on the left.
    panel->local_player = 1;
    // local_player is a plain field, so the layout has to be asked for again. Cards are indexed by
    // player, not by side: now cards[1] takes the left place.
    panel->relayout();
    EXPECT_RECT(panel->cards[1]->rect(), 115.44f, 19.44f, 189.12f, 120.0f);
    EXPECT_NEAR(panel->cards[0]->rect().pos.x, 2095.44f, 0.01f);
}

TEST_F(PanelTest, EightBallPotsMoveFromTheTabToTheCards) {
    ASSERT_FALSE(panel->list_mode);
    // While no group is assigned, potted balls belong to nobody and keep the order in which they
    // fell.
    tray->add_ball(3);
    tray->add_ball(11);
    EXPECT_EQ(panel->neutral_balls, (std::vector<int>{3, 11}));
    EXPECT_TRUE(panel->cards[0]->balls.empty());
    // The shot that assigns the groups: player 0 solids.
    auto* eight = dynamic_cast<EightBallRules*>(ctl->rules.get());
    ASSERT_NE(eight, nullptr);
    // The rules are brought by hand to the state the result describes: groups, phase and the balls
    // that are down. The panel's rows of remaining balls follow from it, which is why 3 is missing
    // from player 0's row at the end.
    eight->groups = {Group::SOLIDS, Group::STRIPES};
    eight->phase = Phase::PLAYING;
    eight->down.insert(3);
    eight->down.insert(11);
    ShotResult r;
    r.shooter = 0;
    r.next_player = 0;
    r.continues = true;
    r.groups_assigned = true;
    r.shooter_group = 1;
    r.message_id = "MSG_GROUPS_ASSIGNED";
    apply(r);
    // Assigning the groups shares out the balls potted earlier: 3 is a solid and goes to player 0,
    // 11 a stripe and goes to player 1.
    EXPECT_EQ(panel->cards[0]->balls, (std::vector<int>{3}));
    EXPECT_EQ(panel->cards[1]->balls, (std::vector<int>{11}));
    EXPECT_GE(panel->cards[0]->pop_age(3), 0.0) << "pops in";
    EXPECT_TRUE(panel->neutral_balls.empty());
    EXPECT_EQ(panel->cards[0]->group, 1);
    // Players are counted from one in the text, so shooter 0 appears as 1.
    EXPECT_EQ(panel->strip->text, TranslationService::tr_fill("MSG_GROUPS_ASSIGNED",
                                                              std::vector<FormatArg>{std::int64_t(1), std::string("Solids")}));
    // Touch mode rows: the balls each player still has to pot.
    EXPECT_EQ(panel->mobile_ball_ids(0), (std::vector<int>{1, 2, 4, 5, 6, 7}));
}

TEST_F(PanelTest, NineBallMarkerMovesOnTheDrop) {
    ctl->set_game_mode("9ball");
    EXPECT_EQ(panel->list_marker(), 1);
    // Emits the signal of a falling ball without playing a shot, which shows that the marker
    // depends on the drop alone.
    view->drops.drop_started.emit(1, "corner", 1.0);
    EXPECT_EQ(panel->list_marker(), 2) << "before the result";
    // 15 frames are a quarter of a second, enough for ball 1 to fade out fully and ball 2 to grow
    // to marker size.
    for (int i = 0; i < 15; ++i) tree.step(FRAME);
    const auto& e = panel->list_entries();
    EXPECT_EQ(e.at(1).vis, 0.0);
    EXPECT_EQ(e.at(2).big, 1.0);
    // A respotted 9 fades back in at the result.
    view->drops.drop_started.emit(9, "corner", 1.0);
    for (int i = 0; i < 15; ++i) tree.step(FRAME);
    EXPECT_EQ(panel->list_entries().at(9).vis, 0.0);
    // Only ball 1 goes into the down set; the 9 comes back to the table and so stays out of it.
    ctl->rules->down.insert(1);
    ctl->rules->current_player = 1;
    ctl->rules->ball_in_hand = true;
    ShotResult r;
    r.legal = false;
    r.fouls = {"FOUL_SCRATCH"};
    r.respot = {9};
    r.ball_in_hand = true;
    r.next_player = 1;
    apply(r);
    // The result carries a scratch as well, but the respotted 9 takes the strip, addressed to
    // player 1 counted from one, hence the 2.
    EXPECT_EQ(panel->strip->text, TranslationService::tr_fill("MSG_NINE_RESPOTTED", std::vector<FormatArg>{std::int64_t(2)}));
    EXPECT_FALSE(sound_played("foul")) << "no foul sound for the respot notice";
    tree.step(FRAME);
    // After a single frame the fade must be under way but not finished, which rules out a sudden
    // jump to full visibility.
    EXPECT_GT(panel->list_entries().at(9).vis, 0.0);
    EXPECT_LT(panel->list_entries().at(9).vis, 1.0);
    EXPECT_EQ(panel->ball_in_hand_player(), 1);
}

TEST_F(PanelTest, SnookerAndCarom) {
    auto* label = hud->add_child(std::make_unique<SnookerSelector>());
    label->setup(host, ctl);
    ctl->set_game_mode("snooker");
    tree.step(FRAME);
    EXPECT_TRUE(label->label()->is_visible());
    // The first target is a red, worth 1.
    EXPECT_EQ(label->text(), TextFormat::fill_args(TranslationService::tr("SN_TARGET_VALUE"), TranslationService::tr("SN_RED"), 1));
    const Rect2 lr = label->label()->rect();
    // Only position and width are compared here, with the height replaced by 30, because the label
    // may be slightly taller; the next check bounds the real height.
    EXPECT_RECT(Rect2(lr.pos, {lr.size.x, 30.0f}), 288.0f, 105.84f, 1344.0f, 30.0f);
    EXPECT_LE(lr.size.y, 31.0f) << "30 px, or the label's own least height";
    EXPECT_EQ(label->label()->font_size(), 27.0f);
    // In snooker a potted ball appears neither in the tab nor on a card, since the cards show
    // scores instead.
    tray->add_ball(4);
    EXPECT_TRUE(panel->neutral_balls.empty());
    EXPECT_TRUE(panel->cards[0]->balls.empty());
    EXPECT_EQ(panel->cards[0]->snooker_score, 0);
    EXPECT_TRUE(panel->cards[0]->lowest_mode);
    EXPECT_EQ(panel->strip->text, TranslationService::tr("MSG_SN_START"));
    EXPECT_TRUE(panel->low_flag());
    // The final black.
    auto* sn = dynamic_cast<SnookerRules*>(ctl->rules.get());
    ASSERT_NE(sn, nullptr);
    // With balls 1 to 20 down only 21 is left, the black, worth 7.
    for (int id = 1; id <= 20; ++id) sn->down.insert(id);
    sn->color_turn = false;
    sn->clearance = 21;
    tree.step(FRAME);
    EXPECT_EQ(label->text(), TextFormat::fill_args(TranslationService::tr("SN_TARGET_VALUE"), TranslationService::tr("SN_BLACK"), 7));

    // Leaving snooker has to hide the target label, while the cards change to carom points out of
    // a target of 10.
    ctl->set_game_mode("carom");
    tree.step(FRAME);
    EXPECT_FALSE(label->label()->is_visible());
    EXPECT_EQ(panel->cards[1]->carom_score, 0);
    EXPECT_EQ(panel->cards[1]->carom_target, 10);
    Canvas cv;
    panel->cards[1]->draw_into(cv);
    // The score line is looked for among the drawn text, since the fields alone would not prove
    // that it is shown.
    bool line = false;
    for (const auto& k : cv.commands()) line |= k.op == CanvasOp::TEXT && k.text == "0 / 10";
    EXPECT_TRUE(line);
    EXPECT_EQ(panel->strip->text, TranslationService::tr("MSG_CAROM_START"));
}

TEST_F(PanelTest, NoticesSoundsAndKeys) {
    panel->set_notice_area(Rect2(57.6f, 151.2f, 1804.8f, 777.6f), false);
    EXPECT_TRUE(panel->low_flag()) << "the start notice stands low";
    EXPECT_NEAR(panel->strip->rect().pos.y + panel->strip->rect().size.y / 2, 851.04, 0.01);
    // The rules and the result are both set by hand and must describe the same scratch: player 1
    // has ball in hand behind the head string.
    ctl->rules->current_player = 1;
    ctl->rules->ball_in_hand = true;
    ctl->rules->ball_in_hand_behind_head_string = true;
    ShotResult r;
    r.legal = false;
    r.fouls = {"FOUL_SCRATCH"};
    r.ball_in_hand = true;
    r.ball_in_hand_behind_head_string = true;
    r.next_player = 1;
    apply(r);
    EXPECT_EQ(panel->strip->kind, MessageStrip::Kind::FOUL);
    EXPECT_TRUE(sound_played("foul")) << "the break foul";
    // The first result ends the low place, so the strip moves up from a centre of 851.04 to a top
    // edge of 338.47.
    EXPECT_FALSE(panel->low_flag());
    EXPECT_NEAR(panel->strip->rect().pos.y, 338.47, 0.01);
    EXPECT_EQ(panel->active_player(), 1);
    EXPECT_EQ(panel->ball_in_hand_player(), 1);
    EXPECT_TRUE(panel->cards[1]->ball_in_hand);
    ASSERT_TRUE(ctl->auto_place());
    // -1 means that no player has ball in hand.
    EXPECT_EQ(panel->ball_in_hand_player(), -1) << "the placement takes the pill away";

    // The channel of the other parts, "tr:" arguments translated.
    panel->show_message("MSG_CALL_BALL_CHOSE", {"tr:BALL_5"});
    // The expected text is filled with the ball's translated name, so a "tr:" argument passed on
    // as it stands would fail.
    EXPECT_EQ(panel->strip->text, TranslationService::tr_fill("MSG_CALL_BALL_CHOSE",
                                                              std::vector<FormatArg>{TranslationService::tr("BALL_5")}));
    panel->clear_strip();
    EXPECT_TRUE(panel->strip->text.empty());

    // F3 shows the rules label; F7 wraps through the languages without saving.
    key(Key::F3);
    EXPECT_TRUE(ctl->debug_label_visible());
    const auto langs = LocaleManager::supported();
    ASSERT_GT(langs.size(), 1u);
    // Starting from the last language makes a single F7 press test the wrap. The false keeps this
    // call from saving, so the settings text read next is a fair baseline.
    LocaleManager::set_language(langs.back(), false);
    const std::string before = settings_text();
    key(Key::F7);
    EXPECT_EQ(LocaleManager::current(), langs.front());
    EXPECT_EQ(settings_text(), before) << "nothing saved";
    EXPECT_EQ(panel->mode_text(), TranslationService::tr("UI_MODE_8BALL"));
}

TEST_F(PanelTest, RingFollowsTheTimer) {
    timer->time_left = 4.2;
    // The panel may copy the time before or after the timer moves within a frame, so the ring is
    // allowed to lag by one frame.
    tree.step(FRAME);
    tree.step(FRAME);
    EXPECT_NEAR(panel->ring->time_left, timer->time_left, FRAME + 1e-9) << "at most a frame behind";
    EXPECT_LT(panel->ring->time_left, 4.2);
    EXPECT_TRUE(panel->ring->running);
    // The level is written straight to the timer, and the panel has to pick it up on its next step
    // without being told.
    timer->difficulty = 2;
    tree.step(FRAME);
    EXPECT_EQ(panel->difficulty, 2);
    EXPECT_EQ(panel->difficulty_text(), TranslationService::tr("DIFF_HARD"));
    // A disabled timer (online) leaves the ring to set_time_left.
    timer->enabled = false;
    // These values must survive the following step unchanged; a panel that still copied from the
    // disabled timer would overwrite the 12.0.
    panel->set_time_left(12.0, 30.0, false);
    tree.step(FRAME);
    EXPECT_EQ(panel->ring->time_left, 12.0);
    EXPECT_FALSE(panel->ring->running);
}

}  // namespace
}  // namespace velk
