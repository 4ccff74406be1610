// The computer's turn driver in the real scene, on a counting clock so its
// decisions do not depend on the machine's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/error_log.h"
#include "game/ai/ai_player.h"
#include "game/call/pocket_call.h"
#include "game/flow/match_config.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/rules/ruleset.h"
#include "game/table/table_view.h"
#include "game_scene/scene_fixture.h"

namespace velk {
namespace {

constexpr double DEG = M_PI / 180.0;

TEST(FakeTargets, PickWithinTheBandApartAndNeverTheTarget) {
    Rng rng(7);
    FakeTargets::Balls balls;
    for (int i = 1; i <= 12; ++i) balls.push_back({i, {0.1 * i - 0.6, 0.05 * ((i * 7) % 11) - 0.25}});
    const Vec2 cue{-0.9, 0.0};
    const std::vector<Vec2> pockets{{-1.27, 0.635}, {0, 0.66}, {1.27, 0.635}, {-1.27, -0.635}, {0, -0.66}, {1.27, -0.635}};
    for (int n : {1, 2, 3}) {
        for (double real : {0.0, 0.3, -0.2}) {
            const auto a = FakeTargets::pick(cue, real, balls, 5, {}, pockets, n, rng);
            EXPECT_LE(int(a.size()), n);
            const Vec2 t = balls[4].second;
            const double target_angle = std::atan2(t.y - cue.y, t.x - cue.x);
            for (size_t i = 0; i < a.size(); ++i) {
                const double off = std::abs(AIPlayer::wrap(a[i] - real));
                EXPECT_GE(off, 8 * DEG - 1e-12);
                EXPECT_LE(off, 45 * DEG + 1e-12);
                EXPECT_GT(std::abs(AIPlayer::wrap(a[i] - target_angle)), 1e-9);
                for (size_t j = 0; j < i; ++j) EXPECT_GE(std::abs(AIPlayer::wrap(a[i] - a[j])), 4 * DEG - 1e-12);
                EXPECT_FALSE(FakeTargets::shaft_overlaps(cue, a[i], balls));
            }
        }
    }
    const Vec2 h = AIPlayer::hover_at(0.0);
    EXPECT_NEAR(h.x, 0.21198, 1e-5);
    EXPECT_NEAR(h.y, 0.42663, 1e-5);
}

class AIPlayerTest : public test::SceneTest {
protected:
    void start(int difficulty, const char* mode = "8ball") {
        ASSERT_TRUE(make());
        root->apply_match_config(MatchConfig::single(difficulty, mode));
        ai = root->parts.ai;
        ai->clock_us = [this] { return clock += tick; };
        ctl = root->parts.match_ctl;
        ASSERT_TRUE(ctl && ctl->enabled());
    }
    // Hands the turn to the computer with the table as it is.
    void give_turn() {
        ctl->rules->current_player = ai->slot;
        ctl->rules->phase = Phase::PLAYING;
        root->input->set_ai_turn(false);
    }
    // Frames until the driver reaches a state; seconds spent.
    double until(AIPlayer::S s, double limit = 10.0) {
        double t = 0;
        while (ai->state != s && t < limit) {
            tree.step(1.0 / 60.0);
            t += 1.0 / 60.0;
        }
        return t;
    }
    AIPlayer* ai = nullptr;
    MatchController* ctl = nullptr;
    int64_t clock = 0, tick = 5;
};

TEST_F(AIPlayerTest, ThinksWithinItsRangeAndHoldsThenPulls) {
    start(1);
    give_turn();
    until(AIPlayer::S::THINKING, 1.0);
    ASSERT_EQ(ai->state, AIPlayer::S::THINKING);
    const double thought = until(AIPlayer::S::PLACING, 0.0) + until(AIPlayer::S::AIMING);
    (void)thought;
    const double h = ai->decision.hard;
    const double mid = 1.2 + (2.5 - 1.2) * h;
    EXPECT_GE(ai->last_think_seconds, std::max(1.2, mid * 0.92) - 1.0 / 60.0);
    EXPECT_LE(ai->last_think_seconds, std::min(2.5, mid * 1.08) + 1.0 / 60.0);
    until(AIPlayer::S::HOLD);
    const double hold = until(AIPlayer::S::PULL);
    EXPECT_NEAR(hold, 0.25, 1.5 / 60.0);
    EXPECT_TRUE(root->input->locked);
    // F8 in the pull: the turn is dropped and the input is the human's again.
    key(Key::F8);
    EXPECT_FALSE(ai->enabled);
    EXPECT_EQ(ai->state, AIPlayer::S::IDLE);
    EXPECT_FALSE(root->input->ai_locked);
    EXPECT_FALSE(root->input->locked);
    key(Key::F9);
    EXPECT_EQ(ai->difficulty, 2);
    key(Key::F9);
    EXPECT_EQ(ai->difficulty, 0);
}

TEST_F(AIPlayerTest, SlowPlanningIsForcedAtTheCap) {
    start(2);
    tick = 3000;  // every unit of work looks slower than a frame's budget
    give_turn();
    until(AIPlayer::S::THINKING, 1.0);
    until(AIPlayer::S::AIMING, 8.0);
    EXPECT_LE(ai->last_think_seconds, 4.0 + 2.0 / 60.0);
    EXPECT_GE(ai->frames_thinking, 2);
}

TEST_F(AIPlayerTest, PullsForHalfASecondAndShoots) {
    start(0);
    give_turn();
    until(AIPlayer::S::PULL, 12.0);
    ASSERT_EQ(ai->state, AIPlayer::S::PULL);
    const double pull = until(AIPlayer::S::WAIT, 2.0);
    EXPECT_NEAR(pull, 0.5, 1.5 / 60.0);
    EXPECT_EQ(ai->shot_counter, 1);
    frames(0.1);
    EXPECT_NE(root->view->state, TableView::State::AIMING);  // the shot was fired
}

TEST_F(AIPlayerTest, SameSeedSamePlan) {
    start(1);
    std::vector<double> angles;
    for (int run = 0; run < 2; ++run) {
        ai->cancel();
        ai->match_seed = 99;
        ai->shot_counter = 0;
        give_turn();
        until(AIPlayer::S::AIMING, 8.0);
        angles.push_back(ai->aim_final());
        angles.push_back(ai->theatre_total);
    }
    EXPECT_DOUBLE_EQ(angles[0], angles[2]);
    EXPECT_DOUBLE_EQ(angles[1], angles[3]);
}

// Pretend aiming by level: at most three, two and two pretend aims, each
// held 0.3..0.45 s within 8..45 degrees of the real aim, then the real aim
// held 0.15 s; every segment gets the same move.
TEST_F(AIPlayerTest, PretendAimsPerLevel) {
    for (const auto& [difficulty, most] : {std::pair{0, 3}, std::pair{1, 2}, std::pair{2, 2}}) {
        SCOPED_TRACE(difficulty);
        TearDown();
        SetUp();
        start(difficulty);
        give_turn();
        until(AIPlayer::S::AIMING, 8.0);
        ASSERT_EQ(ai->state, AIPlayer::S::AIMING);
        ASSERT_TRUE(ai->theatre_active);
        const std::vector<AIPlayer::Segment>& plan = ai->theatre_plan;
        ASSERT_EQ(int(plan.size()), ai->theatre_fakes + 1);
        EXPECT_GE(ai->theatre_fakes, 1);  // the opening table has pockets and balls enough in the band
        EXPECT_LE(ai->theatre_fakes, most);
        double total = 0.0;
        for (size_t i = 0; i < plan.size(); ++i) {
            total += plan[i].move + plan[i].hold;
            EXPECT_DOUBLE_EQ(plan[i].move, plan[0].move);
            EXPECT_GE(plan[i].move, 0.2);
            if (i + 1 == plan.size()) break;
            EXPECT_FALSE(plan[i].real);
            EXPECT_GE(plan[i].hold, 0.3);
            EXPECT_LE(plan[i].hold, 0.45);
            const double off = std::abs(AIPlayer::wrap(plan[i].angle - ai->aim_final()));
            EXPECT_GE(off, 8 * DEG - 1e-9);
            EXPECT_LE(off, 45 * DEG + 1e-9);
        }
        EXPECT_TRUE(plan.back().real);
        EXPECT_DOUBLE_EQ(plan.back().hold, 0.15);
        EXPECT_DOUBLE_EQ(plan.back().angle, ai->aim_final());
        EXPECT_NEAR(ai->theatre_total, total, 1e-9);
    }
}

// In 9-ball the cue settles instead: one or two small corrections on either
// side of the real aim, no tremor, the whole approach 0.4..0.7 s.
TEST_F(AIPlayerTest, NineBallSettlesOntoTheAim) {
    start(1, "9ball");
    give_turn();
    until(AIPlayer::S::AIMING, 8.0);
    ASSERT_EQ(ai->state, AIPlayer::S::AIMING);
    EXPECT_TRUE(ai->nine_direct);
    EXPECT_EQ(ai->theatre_fakes, 0);
    const std::vector<AIPlayer::Segment>& plan = ai->theatre_plan;
    ASSERT_TRUE(plan.size() == 2 || plan.size() == 3) << plan.size();
    const double a1 = ai->aim_final();
    const double first = AIPlayer::wrap(plan[0].angle - a1);
    EXPECT_GE(std::abs(first), 1 * DEG - 1e-9);
    EXPECT_LE(std::abs(first), 2 * DEG + 1e-9);
    if (plan.size() == 3) {
        const double second = AIPlayer::wrap(plan[1].angle - a1);
        EXPECT_LT(first * second, 0.0);  // back across the aim
        EXPECT_GE(std::abs(second), 0.3 * DEG - 1e-9);
        EXPECT_LE(std::abs(second), 0.8 * DEG + 1e-9);
    }
    const std::vector<double> weights =
        plan.size() == 2 ? std::vector<double>{0.7, 0.3} : std::vector<double>{0.55, 0.25, 0.2};
    double holds = 0.0;
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_FALSE(plan[i].jit);
        EXPECT_DOUBLE_EQ(plan[i].hold, i + 1 == plan.size() ? 0.08 : 0.03);
        holds += plan[i].hold;
    }
    const double budget = ai->nine_settle - holds;
    for (size_t i = 0; i < plan.size(); ++i) EXPECT_NEAR(plan[i].move, budget * weights[i], 1e-9);
    EXPECT_TRUE(plan.back().real);
    EXPECT_DOUBLE_EQ(plan.back().angle, a1);
    EXPECT_NEAR(ai->theatre_total, ai->nine_settle, 1e-9);
    EXPECT_GE(ai->nine_settle, 0.4 - 1e-9);
    EXPECT_LE(ai->nine_settle, 0.7 + 1e-9);
}

// At the pool breaks the cue ball slides from the head spot to the planned
// spot along the eased path in 0.6 s, then the aim starts.
TEST_F(AIPlayerTest, PoolBreakSlidesTheCueBallToItsSpot) {
    for (const char* mode : {"8ball", "9ball"}) {
        SCOPED_TRACE(mode);
        TearDown();
        SetUp();
        start(1, mode);
        const Vec2 from = root->view->sim->get_ball(0)->pos();
        ASSERT_EQ(ctl->rules->phase, Phase::BREAK);
        ctl->rules->current_player = ai->slot;  // the computer breaks
        root->input->set_ai_turn(false);
        until(AIPlayer::S::PLACING, 8.0);
        ASSERT_EQ(ai->state, AIPlayer::S::PLACING);
        ASSERT_TRUE(ai->break_slide);
        const Vec2 to = ai->decision.cue_pos;
        ASSERT_GT((to - from).length(), 0.01);
        for (int i = 0; i < 18; ++i) tree.step(1.0 / 60.0);  // half way in time, half way on the eased path
        EXPECT_NEAR((root->view->sim->get_ball(0)->pos() - (from + to) * 0.5).length(), 0.0, 1e-6);
        EXPECT_NEAR(until(AIPlayer::S::AIMING, 2.0), 0.3, 1.5 / 60.0);
        EXPECT_FALSE(ai->break_slide);
        EXPECT_NEAR((root->view->sim->get_ball(0)->pos() - to).length(), 0.0, 1e-9);
    }
}

// Thinking over a called shot, the computer hovers over two of the aid's own
// choices, 0.32 s apart, and no more.
TEST_F(AIPlayerTest, CallHoversTwiceWhileThinking) {
    start(1);
    give_turn();
    ctl->rules->call_level = 2;  // a call before every shot
    auto* call = dynamic_cast<PocketCall*>(root->pocket_call());
    ASSERT_TRUE(call);
    until(AIPlayer::S::THINKING, 1.0);
    ASSERT_EQ(ai->state, AIPlayer::S::THINKING);
    const bool ball_call = call->kind() == "ball";
    const std::vector<std::string> pockets = call->pocket_names();
    const std::vector<int> balls = call->candidates();
    std::vector<double> hovers;
    double t = 0.0;
    while (ai->state == AIPlayer::S::THINKING && t < 5.0) {
        tree.step(1.0 / 60.0);
        t += 1.0 / 60.0;
        if (ball_call ? call->bot_ball < 0 : call->bot_hover.empty()) continue;
        if (ai->state != AIPlayer::S::THINKING) break;  // the call itself, not a hover
        hovers.push_back(t);
        if (ball_call)
            EXPECT_NE(std::find(balls.begin(), balls.end(), call->bot_ball), balls.end());
        else
            EXPECT_NE(std::find(pockets.begin(), pockets.end(), call->bot_hover), pockets.end());
        call->bot_hover.clear();  // so that a repeat of the same choice shows
        call->bot_ball = -1;
    }
    EXPECT_GT(t, 0.7);  // thought long enough for a third
    ASSERT_EQ(hovers.size(), 2u);
    EXPECT_NEAR(hovers[0], 0.32, 1.5 / 60.0);
    EXPECT_NEAR(hovers[1] - hovers[0], 0.32, 1.5 / 60.0);
}

TEST_F(AIPlayerTest, BallInHandThinksCarriesAndDrops) {
    struct Case {
        int difficulty;
        bool theatre_off;
        double think, place;
    };
    for (const Case c : {Case{0, false, 1.5, 1.3}, Case{1, false, 1.1, 1.3}, Case{2, false, 0.8, 1.3},
                         Case{1, true, 1.1, 0.75}}) {
        SCOPED_TRACE(c.difficulty);
        TearDown();
        SetUp();
        if (c.theatre_off) set_switch("ai_theatre_off");
        start(c.difficulty);
        // The human times out with a foul: the computer has the cue ball in hand.
        ctl->rules->current_player = 0;
        ctl->rules->phase = Phase::PLAYING;
        ctl->apply_timeout(true);
        ASSERT_EQ(root->view->state, TableView::State::PLACING);
        until(AIPlayer::S::THINKING, 1.0);
        ASSERT_EQ(ai->state, AIPlayer::S::THINKING);
        EXPECT_EQ(ai->bih_turn, !c.theatre_off);
        const double think = until(AIPlayer::S::PLACING, 6.0);
        if (!c.theatre_off) {
            EXPECT_NEAR(think, c.think, 1.5 / 60.0);
        }
        EXPECT_EQ(ai->hand_phase, c.theatre_off ? 0 : 1);
        const double place = until(AIPlayer::S::AIMING, 4.0);
        EXPECT_NEAR(place, c.place, 1.5 / 60.0);
        EXPECT_FALSE(ctl->ai_hand_active);
    }
}

TEST_F(AIPlayerTest, RefusedReleaseIsPlannedAgainThenPassed) {
    start(1);
    give_turn();
    ctl->rules->call_level = 2;  // a call before every shot
    auto* call = dynamic_cast<PocketCall*>(root->pocket_call());
    ASSERT_TRUE(call);
    int refuse = 1;
    ai->shot_started.connect([&](const Decision&) {
        if (refuse-- > 0) call->clear();  // the call is gone when the cue goes through
    });
    int fired = 0;
    root->view->shot_fired.connect([&](const ShotRecord&) { ++fired; });
    for (int i = 0; i < 60 * 20 && fired == 0; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(fired, 1);  // refused once, planned again, then fired
    EXPECT_TRUE(ErrorLog::contains("release refused"));
    // Refused every time: after three the turn passes.
    frames(0.1);
    for (int i = 0; i < 60 * 30 && !(root->view->is_aiming() && ctl->rules->current_player == ai->slot); ++i)
        tree.step(1.0 / 60.0);
    if (ctl->rules->phase == Phase::GAME_OVER) GTEST_SKIP() << "the shot ended the game";
    give_turn();
    ctl->rules->call_level = 2;
    refuse = 1000;
    int results = 0;
    ctl->result_applied.connect([&](const ShotResult&) { ++results; });
    for (int i = 0; i < 60 * 40 && results == 0; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(ctl->rules->current_player, 1 - ai->slot);
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace velk

namespace velk {
namespace {

// Whole games through the real scene: every object ball is on the table or
// down after each shot, never both, and every game reaches its end.
class SceneGames : public test::SceneTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SceneGames, ComputerAgainstComputerToTheEnd) {
    ASSERT_TRUE(make());
    root->apply_match_config(MatchConfig::single(2, GetParam()));
    auto ai0 = std::make_unique<AIPlayer>();
    ai0->slot = 0;
    ai0->set_name("AIPlayer0");
    AIPlayer* second = root->add_child(std::move(ai0));
    second->_clearance = root->parts.ai->_clearance;
    second->setup(root, root->view, root->input, root->spin, root->parts.match_ctl, root->parts.chalk_ctl);
    second->set_difficulty(2);
    second->set_enabled(true);
    // A counting clock: the games do not depend on the machine's speed.
    int64_t clock = 0;
    for (AIPlayer* ai : {root->parts.ai, second}) ai->clock_us = [&clock] { return clock += 5; };
    MatchController* ctl = root->parts.match_ctl;
    int results = 0;
    ctl->result_applied.connect([&](const ShotResult&) {
        ++results;
        if (ctl->rules->phase == Phase::GAME_OVER) return;  // the deciding ball may stay off the list
        for (int id : ctl->rules->ball_ids()) {
            if (id == 0 || ctl->game_mode.rfind("carom", 0) == 0) continue;
            const SimBall* b = root->view->sim->get_ball(id);
            const bool on_table = b && b->state != SimBall::POCKETED;
            const bool decider = ctl->game_mode == "snooker" && id == 21;
            if (!decider) {
                EXPECT_NE(on_table, ctl->rules->down.contains(id)) << GetParam() << " ball " << id;
            }
        }
    });
    const int limit = 60 * 60 * 60;
    int frames = 0;
    while (ctl->rules->phase != Phase::GAME_OVER && frames < limit) {
        tree.step(1.0 / 60.0);
        ++frames;
    }
    EXPECT_EQ(ctl->rules->phase, Phase::GAME_OVER) << GetParam() << " after " << results << " shots";
    EXPECT_GT(results, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, SceneGames, ::testing::Values("8ball", "9ball", "snooker", "carom", "carom3"));

}  // namespace
}  // namespace velk
