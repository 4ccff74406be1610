// The turn clock and its countdown overlay on the real match controller,
// table view and rules, stepped at dt 1/60.
#include <gtest/gtest.h>

#include "game/game_constants.h"
#include "game/hud/panel_messages.h"
#include "game/hud/timer_hud.h"
#include "game/hud/turn_timer.h"
#include "game/hud/ui_text.h"
#include "game/ui/locale_manager.h"
#include "game/ui/text_format.h"
#include "game/ui/translation_service.h"
#include "match/match_scene.h"

namespace velk {
namespace {

// One flag answers both questions, so a test can start and end an intro without any animation
// behind it.
struct StillIntro : GameHost::Intro {
    bool playing = false;
    bool is_playing() const override { return playing; }
    bool is_busy() const override { return playing; }
};

// Returns direction, speed and offset unchanged, so strikes go exactly as the test asks, and
// counts the cancelled chalkings.
struct CountingChalk : GameHost::ChalkCtl {
    int cancels = 0;
    ShotAdjustment adjust_shot(Vec2 dir, double v0, Vec2 offset, double, double) override {
        ShotAdjustment a;
        a.dir = dir;
        a.v0 = v0;
        a.offset = offset;
        return a;
    }
    void cancel_chalking() override { ++cancels; }
};

class TimerTest : public test::MatchTest {
protected:
    void SetUp() override {
        test::MatchTest::SetUp();
        LocaleManager::load_translations();
        TranslationService::set_locale("en");
        host->the_intro = &intro;
        host->chalk = &chalk;
        make_controller();
        timer = host->add_child(std::make_unique<TurnTimer>());
        timer->setup(host, view, si, ctl, nullptr);
        overlay = hud->add_child(std::make_unique<TimerHUD>());
        // With the read-out off, the overlay's text is limited to the big digit and the forfeit
        // message, which keeps the command counts below predictable.
        overlay->show_readout = false;
        overlay->setup(timer, ctl);
        timer->countdown_tick.connect([this](int s) { ticks.push_back(s); });
        timer->timed_out.connect([this](int p, const std::string& k) { outs.push_back({p, k}); });
    }
    // Frames until the next time-out (at most `limit` seconds).
    void run_out(double limit = 40.0) {
        // Waits for one more time-out than there was on entry, so it can be called repeatedly in a
        // test. The default of 40 s leaves room for a full 30 s turn.
        const size_t before = outs.size();
        for (double t = 0; t < limit && outs.size() == before; t += FRAME) tree.step(FRAME);
        ASSERT_GT(outs.size(), before) << "no time-out";
    }
    // Cuts the turn from 30 s to 6 s, which still leaves room for the whole five-second countdown.
    void short_clock() {
        key(Key::F5);
        ASSERT_EQ(timer->limit, 6.0);
        ASSERT_EQ(timer->time_left, 6.0);
    }

    StillIntro intro;
    CountingChalk chalk;
    TurnTimer* timer = nullptr;
    TimerHUD* overlay = nullptr;
    std::vector<int> ticks;
    std::vector<std::pair<int, std::string>> outs;
};

TEST_F(TimerTest, FiveTicksThenTheBuzzerAndAPass) {
    ASSERT_TRUE(timer->enabled);
    EXPECT_EQ(timer->difficulty, GC::DIFFICULTY_MEDIUM);
    run_out();
    EXPECT_EQ(ticks, (std::vector<int>{5, 4, 3, 2, 1})) << "none at 0";
    EXPECT_TRUE(sound_played("tick"));
    EXPECT_TRUE(sound_played("buzzer"));
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0], (std::pair<int, std::string>{0, "pass"}));
    EXPECT_EQ(timer->timeouts[0], 1);
    // The time-out also breaks off any chalking, exactly once.
    EXPECT_EQ(chalk.cancels, 1);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back().message_id, "MSG_TIMEOUT_PASS");
    EXPECT_EQ(PanelMessages::for_result(results.back()).key, "MSG_TIMEOUT_PASS");
    EXPECT_EQ(ctl->rules->current_player, 1);
    // Exact equality works because run_out stops right after the step that timed out, before the
    // new clock has lost a frame.
    EXPECT_EQ(timer->time_left, 30.0) << "restarted for the next turn";
    // F5 switches to 6 s and back; F6 cycles the difficulty.
    key(Key::F5);
    EXPECT_EQ(timer->time_left, 6.0);
    key(Key::F5);
    EXPECT_EQ(timer->limit, 30.0);
    key(Key::F6);
    key(Key::F6);
    // The second press has to end on 0, so the cycle wraps round instead of stopping at the
    // hardest level.
    EXPECT_EQ(timer->difficulty, 0);
}

TEST_F(TimerTest, HardMakesTheTimeOutAFoul) {
    // The level alone decides here: the same first time-out that was a pass on medium becomes a
    // foul.
    timer->difficulty = GC::DIFFICULTY_HARD;
    short_clock();
    run_out();
    EXPECT_EQ(outs.back().second, "foul");
    ASSERT_FALSE(results.empty());
    EXPECT_TRUE(results.back().has_foul("FOUL_TIMEOUT"));
    EXPECT_EQ(PanelMessages::for_result(results.back()).key, "MSG_FOUL_TIMEOUT");
}

TEST_F(TimerTest, SecondTimeOutAfterTheOpponentsShotForfeits) {
    short_clock();
    run_out();  // player 0 passes; player 1 gets ball in hand behind the head string
    ASSERT_EQ(ctl->rules->current_player, 1);
    // Ball in hand has to be placed before player 1 can strike.
    ASSERT_TRUE(ctl->auto_place());
    strike({-1.0, 0.0}, 0.6);  // player 1 touches nothing: the turn comes back
    ASSERT_EQ(ctl->rules->current_player, 0);
    EXPECT_EQ(timer->timeouts[0], 1) << "the opponent's shot keeps the count";
    EXPECT_TRUE(overlay->forfeit_body().empty());
    // The miss may leave player 0 with ball in hand, in which case the ball is placed before the
    // clock is run out again.
    if (ctl->placing) ASSERT_TRUE(ctl->auto_place());
    run_out();
    EXPECT_EQ(outs.back(), (std::pair<int, std::string>{0, "forfeit"}));
    ASSERT_TRUE(results.back().game_over);
    EXPECT_EQ(results.back().reason, "REASON_TIMEOUT_FORFEIT");
    EXPECT_EQ(overlay->forfeit_body(), TextFormat::fill_args(TranslationService::tr("TIMER_FORFEIT_BODY"), 1, 2));
    EXPECT_FALSE(timer->is_running()) << "the game is over";
    // Draws into a recording canvas to prove that the message is really shown, not just stored.
    Canvas shown;
    overlay->set_size({1280, 720});
    overlay->draw_into(shown);
    EXPECT_NE(std::find_if(shown.commands().begin(), shown.commands().end(),
                           [&](const CanvasCommand& k) { return k.op == CanvasOp::TEXT && k.text == overlay->forfeit_body(); }),
              shown.commands().end());
    // Choosing a mode starts a new game, which has to clear the message, both counts and the last
    // kind.
    ctl->set_game_mode("8ball");
    EXPECT_TRUE(overlay->forfeit_body().empty()) << "until the next game";
    EXPECT_EQ(timer->timeouts, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_TRUE(timer->last_kind.empty());
}

// Counterpart of the forfeit test: the same two time-outs by player 0, but with a shot of his own
// between them, so the second is a pass again.
TEST_F(TimerTest, OwnShotInBetweenStartsTheCountAgain) {
    short_clock();
    run_out();
    ASSERT_TRUE(ctl->auto_place());
    strike({-1.0, 0.0}, 0.6);
    if (ctl->placing) ASSERT_TRUE(ctl->auto_place());
    ASSERT_EQ(ctl->rules->current_player, 0);
    strike({-1.0, 0.0}, 0.6);  // player 0 shoots now
    EXPECT_EQ(timer->timeouts[0], 0);
    if (ctl->placing) ASSERT_TRUE(ctl->auto_place());
    // Player 0's shot may hand the turn to player 1; another touchless strike brings it back.
    if (ctl->rules->current_player == 1) strike({-1.0, 0.0}, 0.6);
    if (ctl->placing) ASSERT_TRUE(ctl->auto_place());
    ASSERT_EQ(ctl->rules->current_player, 0);
    run_out();
    EXPECT_EQ(outs.back().second, "pass");
}

TEST_F(TimerTest, FrozenWhenItIsNotAHumansTurnToAim) {
    // Runs 30 frames, half a second, and expects neither the clock nor the tick list to change.
    // The comparison is exact since a frozen clock subtracts nothing.
    auto frozen_for = [&](const char* what) {
        const double t = timer->time_left;
        const size_t n = ticks.size();
        for (int i = 0; i < 30; ++i) tree.step(FRAME);
        EXPECT_EQ(timer->time_left, t) << what;
        EXPECT_EQ(ticks.size(), n) << what;
    };
    // From 5.5 s, half a second of running would bring the clock down to about 5.0, where the
    // countdown begins, so a leak would show up clearly.
    timer->time_left = 5.5;
    intro.playing = true;
    frozen_for("intro");
    intro.playing = false;
    tree.set_paused(true);
    EXPECT_FALSE(timer->is_running());
    frozen_for("paused");
    tree.set_paused(false);
    WindowEvent out;
    out.request = WindowRequest::FOCUS_OUT;
    // Focus goes through the input queue like a real window event, and the matching FOCUS_IN must
    // follow before the next condition can be tested alone.
    tree.push_input(out);
    frozen_for("focus lost");
    WindowEvent in;
    in.request = WindowRequest::FOCUS_IN;
    tree.push_input(in);
    timer->set_human(0, false);
    frozen_for("the computer's turn");
    timer->set_human(0, true);
    tree.step(FRAME);
    EXPECT_LT(timer->time_left, 5.5) << "runs again";

    // While a shot rolls the clock holds; the result starts the next turn afresh.
    view->strike_cue(Coords::dir_to_scene({1.0, 0.0}), 3.0, {0.0, 0.0});
    tree.step(FRAME);
    // Read after one step, once the shot is under way, so only the frames of rolling are compared.
    const double during = timer->time_left;
    tree.step(FRAME);
    EXPECT_EQ(timer->time_left, during);
    run_shot();
    // The new turn's clock may already have run for a frame or two when run_shot returns.
    EXPECT_NEAR(timer->time_left, 30.0, 2 * FRAME);
}

// A scratch hands the opponent the cue ball while the cue ball still falls
// into the pocket: the new turn's clock waits for the fall to end.
TEST_F(TimerTest, HoldsWhileAPocketDropRuns) {
    strike({1.0, 0.0}, 5.4);  // the break
    ASSERT_EQ(view->state, TableView::State::AIMING);
    // The difference is (0.27, -0.235) with length 0.358, so the unit direction aimed at the
    // pocket is about (0.754, -0.657).
    const Vec2 from{1.0, -0.4}, corner{1.27, -0.635};
    view->revive_ball(0, from);
    view->strike_cue(Coords::dir_to_scene((corner - from) * (1.0 / (corner - from).length())), 2.0, {0.0, 0.0});
    run_shot();
    ASSERT_TRUE(results.back().ball_in_hand) << "a scratch";
    ASSERT_EQ(view->state, TableView::State::PLACING);
    // Guards the premise: if the ball had already vanished, the checks below would prove nothing.
    ASSERT_GT(view->drops.active_count(), 0) << "the cue ball is still falling";
    EXPECT_FALSE(timer->is_running());
    const double start = timer->time_left;
    EXPECT_EQ(start, timer->limit);
    int held = 0;
    // 120 frames are two seconds, a cap that keeps a fall that never ends from hanging the test.
    while (view->drops.active_count() > 0 && held < 120) {
        tree.step(FRAME);
        // Drops are counted again after the step, because the clock may start in the very frame in
        // which the fall ends.
        if (view->drops.active_count() > 0) EXPECT_EQ(timer->time_left, start) << "frame " << held;
        ++held;
    }
    // A second pass means the drop was still active after the first step, so the equality above
    // was checked at least once.
    EXPECT_GT(held, 1);
    EXPECT_LT(held, 120) << "the fall ends";
    tree.step(FRAME);
    EXPECT_TRUE(timer->is_running());
    EXPECT_LT(timer->time_left, start) << "the placement's clock runs once the ball is gone";
}

TEST_F(TimerTest, BigDigitOpacityAndOverlay) {
    // The values fit half a sine over each second, 0.5 sin(pi f) with f the fraction left: 4.5
    // gives 0.5 and 4.75 gives 0.5 x 0.7071 = 0.3536. Whole seconds give 0.
    EXPECT_EQ(TimerHUD::big_alpha(5.0), 0.0);
    EXPECT_NEAR(TimerHUD::big_alpha(4.5), 0.5, 1e-12);
    EXPECT_NEAR(TimerHUD::big_alpha(4.75), 0.3536, 1e-4);
    EXPECT_EQ(TimerHUD::big_alpha(0.0), 0.0);
    EXPECT_EQ(TimerHUD::big_alpha(7.0), 0.0);
    // Halfway through a second the digit is at its peak opacity of 0.5, and 3.5 is rounded up to
    // "4".
    timer->time_left = 3.5;
    overlay->set_size({1280, 720});
    Canvas cv;
    overlay->draw_into(cv);
    std::vector<const CanvasCommand*> big;
    for (const auto& k : cv.commands())
        if (k.op == CanvasOp::TEXT) big.push_back(&k);
    ASSERT_EQ(big.size(), 2u) << "outline then fill, no read-out";
    EXPECT_EQ(big[0]->text, "4");
    EXPECT_EQ(big[0]->font_size, 220.0f);
    EXPECT_EQ(big[0]->outline_size, 12.0f);
    // The outline's own 0.8 is multiplied by the digit's 0.5, giving 0.4.
    EXPECT_NEAR(big[0]->outline_color.a, 0.8 * 0.5, 1e-6);
    // Green grows as the digit falls: for 4 it is 0.45 + 0.5 x 0.2 = 0.55.
    EXPECT_NEAR(big[1]->color.g, 0.45 + 0.5 * (1 - 4 / 5.0), 1e-6);
    overlay->show_readout = true;
    Canvas ro;
    overlay->draw_into(ro);
    // This counts all commands, not just text: two for the digit and two for the read-out.
    EXPECT_EQ(ro.commands().size(), 4u) << "seconds and difficulty";
    // Switched off (online): nothing at all.
    timer->enabled = false;
    Canvas off;
    overlay->draw_into(off);
    EXPECT_TRUE(off.empty());
}

}  // namespace
}  // namespace velk
