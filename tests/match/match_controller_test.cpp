// The match controller on the live table: the turn cycle of all five games,
// ball in hand, the break drag, re-spots, timeouts and forfeits.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/game_constants.h"
#include "game/rules/ball_placement.h"
#include "game/rules/rules_factory.h"
#include "game/rules/shot_report_builder.h"
#include "game/rules/snooker_rules.h"
#include "game/snooker_geometry.h"
#include "engine/ui/label.h"
#include "match/match_scene.h"

namespace velk {
namespace {

namespace GC = game_constants;
using test::MatchTest;
using State = TableView::State;
using Tap = MatchController::Tap;

constexpr double PI = std::numbers::pi;

// The ball nearest a point among the balls on the table.
int nearest_ball(const TableSim& sim, Vec2 p) {
    int best = -1;
    double best_d = 1e9;
    for (const SimBall& b : sim.balls)
        if (b.id != 0 && b.state != SimBall::POCKETED && (b.pos() - p).length() < best_d) {
            best = b.id;
            best_d = (b.pos() - p).length();
        }
    return best;
}

TEST_F(MatchTest, FiveGamesOneTurnEach) {
    // The report the controller judges is rebuilt here from the same logs.
    LogSnapshot snap;
    // The snapshot is taken as the shot is fired, so the report built at the settle covers this
    // shot and not what the logs already held.
    view->shot_fired.connect([&](const ShotRecord&) { snap = Builder::snapshot(*view->sim); });
    std::vector<ShotReport> reports;
    make_controller();
    // Connected after make_controller, so this slot runs behind the controller's own. That places
    // "settled_end" last in the order checked below.
    view->shot_settled.connect([&] {
        reports.push_back(Builder::build(*view->sim, snap, false));
        order.push_back("settled_end");
    });

    struct Case {
        std::string mode;
        State start;
        Vec2 cue;  // NAN x: not checked
        double aim;
        int aim_ball;
    };
    const Vec2 head = Snooker::HEAD;
    // An aim_ball of -1 skips the direction check. In the carom rows ball 1 lies straight up the y
    // axis from the cue ball, hence an aim of PI / 2. Snooker opens with a placement, so its cue
    // and aim are not compared.
    const std::vector<Case> cases = {
        {"8ball", State::AIMING, {-0.635, 0.0}, 0.0, -1},
        {"9ball", State::AIMING, {-0.635, 0.0}, 0.0, 1},
        {"snooker", State::PLACING, {NAN, 0.0}, NAN, -1},
        {"carom", State::AIMING, {-0.635, -0.18}, PI / 2, 1},
        {"carom3", State::AIMING, {-0.635, -0.18}, PI / 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The setup of the controller has already started the 8-ball game, so new_games is 1 here
        // and the base is 0. The other modes count from the value just before their switch.
        const int games_before = c.mode == "8ball" ? 0 : new_games;
        if (c.mode != "8ball") {
            clock.advance_seconds(1.0);
            // The same formula as the controller's: wall clock milliseconds XOR monotonic
            // microseconds, cut to the low 31 bits so the seed is not negative. The manual clock
            // stands still between this line and the switch, so both read the same time.
            const int64_t expect_seed =
                int64_t((uint64_t(clock.unix_msec()) ^ clock.monotonic_usec()) & 0x7FFFFFFFull);
            ctl->set_game_mode(c.mode);
            EXPECT_EQ(ctl->match_seed, expect_seed);
        } else {
            EXPECT_EQ(ctl->match_seed, 1) << "the first game keeps the view's first build";
            EXPECT_EQ(ctl->debug_text(), "P1 to play  [OPEN]   P1:OPEN  P2:OPEN   BREAK");
            EXPECT_EQ(ctl->rules->phase, Phase::BREAK);
        }
        EXPECT_EQ(new_games, games_before + 1);
        EXPECT_EQ(ctl->game_mode, c.mode);
        EXPECT_EQ(view->state, c.start);
        if (c.start == State::PLACING) {
            EXPECT_TRUE(ctl->placing);
            EXPECT_NEAR(ctl->ghost.x, -1.682757, 1e-6);
            EXPECT_NEAR(ctl->ghost.y, -0.144133, 1e-6);
            EXPECT_NEAR(head.x, -1.682757, 1e-6);
            EXPECT_TRUE(view->hide_cue_ball);
            // The placement has to be confirmed before a strike; the ghost's opening spot is used
            // as it is.
            ASSERT_TRUE(ctl->confirm_placement());
            EXPECT_EQ(view->state, State::AIMING);
        } else {
            EXPECT_FALSE(ctl->rules->ball_in_hand);
            EXPECT_FALSE(ctl->placing);
            EXPECT_NEAR(ball(0).x, c.cue.x, 1e-6);
            EXPECT_NEAR(ball(0).y, c.cue.y, 1e-6);
            EXPECT_NEAR(si->aim_angle, c.aim, 1e-9);
            if (c.aim_ball > 0) {
                const Vec2 d = ball(c.aim_ball) - ball(0);
                EXPECT_NEAR(std::atan2(d.y, d.x), si->aim_angle, 1e-9);
            }
        }
        // Nine-ball plays with balls 1 to 9, so the remaining six of the fifteen must count as
        // pocketed from the start.
        if (c.mode == "9ball")
            for (int id = 10; id <= 15; ++id) EXPECT_TRUE(pocketed(id)) << id;

        // Results pile up over the five games, so the checks compare with the count before this
        // shot, while order and reports start empty for each game.
        const size_t before = results.size();
        order.clear();
        reports.clear();
        // Phase and apex are read before the strike, because judging the shot moves the phase on
        // and the balls leave the rack.
        const bool is_break = ctl->rules->phase == Phase::BREAK;
        const int apex = nearest_ball(*view->sim, GC::FOOT_SPOT);
        strike(c.mode == "8ball" ? Vec2{1.0, 0.0} : si->aim_dir_sim(), 5.4);
        ASSERT_EQ(results.size(), before + 1);
        EXPECT_EQ(order, (std::vector<std::string>{"settled", "result", "settled_end"}))
            << "the verdict runs inside shot_settled";
        ASSERT_EQ(reports.size(), 1u);
        if (c.mode == "8ball") {
            EXPECT_TRUE(is_break);
            EXPECT_EQ(reports[0].first_contact, apex);
        }
        // The log is not cleared between games, so it holds one verdict line per shot so far. The
        // prefix fits in each game because the first player, index 0, is logged as 1.
        const std::vector<std::string> kural = lines("KURAL: oyuncu 1 hamle -> yasal=");
        EXPECT_EQ(kural.size(), before + 1);
        if (RulesFactory::is_carom(c.mode)) EXPECT_EQ(view->carom_player, ctl->rules->current_player);
        EXPECT_NE(view->state, State::SHOOTING);
    }
}

TEST_F(MatchTest, SeedComesFromTheClock) {
    make_controller();
    ctl->set_game_mode("9ball");
    // Worked from the fixture's clock: 1700000000123 ms has low 31 bits 0x4FE5687B, 5000000 us is
    // 0x4C4B40, and their XOR is 0x4FA9233B, which is 1336484667.
    EXPECT_EQ(ctl->match_seed, 1336484667);
}

// Each test here starts with the opening shot already struck, settled and judged, so the phase and
// the ball positions are those the break left behind.
class EightBallTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        make_controller();
        strike({1.0, 0.0}, 5.4);  // the break
    }
    // A shot that sends the cue ball straight into the foot-right corner.
    void scratch() {
        ASSERT_EQ(view->state, State::AIMING);
        const Vec2 from{1.0, -0.4};
        view->revive_ball(0, from);
        // Confirms that no object ball overlaps the chosen start, since the break may have left
        // one there.
        ASSERT_TRUE(Placement::is_valid(from, view->layout, ctl_others(), false));
        const Vec2 corner{1.27, -0.635};
        // The vector to the corner is (0.27, -0.235), about 0.358 long. Dividing by that length
        // gives the unit direction (0.754, -0.657), so 2.0 remains the actual speed.
        strike((corner - from) * (1.0 / (corner - from).length()), 2.0);
    }
    // Centres of the object balls still on the table, in the form Placement takes its obstacles.
    // The cue ball is left out because it is the ball being placed.
    std::vector<Vec2> ctl_others() const {
        std::vector<Vec2> out;
        for (const SimBall& b : view->sim->balls)
            if (b.id != 0 && b.state != SimBall::POCKETED) out.push_back(b.pos());
        return out;
    }
    // A placement behind the head string, as a break foul gives one.
    void restricted_placement() {
        // No shot is judged here, so the ball in hand flags are written by hand to both the result
        // and the ruleset before the result is applied.
        ShotResult r;
        r.shooter = 0;
        r.next_player = 1;
        r.legal = false;
        r.ball_in_hand = true;
        r.ball_in_hand_behind_head_string = true;
        ctl->rules->ball_in_hand = true;
        ctl->rules->ball_in_hand_behind_head_string = true;
        ASSERT_TRUE(ctl->_apply_result(r));
        ASSERT_TRUE(ctl->placing);
        ASSERT_TRUE(ctl->restricted());
    }
};

TEST_F(EightBallTest, ScratchGivesBallInHandAndAConfirmPlacesIt) {
    scratch();
    ASSERT_TRUE(results.back().ball_in_hand);
    EXPECT_EQ(view->state, State::PLACING);
    EXPECT_TRUE(view->hide_cue_ball);
    for (int i = 0; i < 60; ++i) tree.step(FRAME);  // its fall into the pocket ends
    EXPECT_FALSE(view->get_ball_node(0)->is_visible());
    EXPECT_NEAR(ctl->ghost.x, GC::HEAD_SPOT.x, 1e-9);
    EXPECT_NEAR(ctl->ghost.y, GC::HEAD_SPOT.y, 1e-9);
    // One more frame lets the controller update the ghost's nodes. The overlay stays hidden
    // because it marks an invalid spot.
    tree.step(FRAME);
    EXPECT_TRUE(ctl->ghost_node()->is_visible());
    EXPECT_FALSE(ctl->ghost_overlay_node()->is_visible());

    ctl->set_ghost_pos({0.2, 0.3});
    ASSERT_TRUE(ctl->placing_valid) << "(0.2, 0.3) is free after this break";
    EXPECT_TRUE(ctl->confirm_placement());
    // The first confirm ended the placement, so a second one returns false and the confirmation
    // count stays at 1.
    EXPECT_FALSE(ctl->confirm_placement()) << "nothing left to confirm";
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(sound_played("ball_place"));
    EXPECT_NEAR(ball(0).x, 0.2, 1e-12);
    EXPECT_NEAR(ball(0).y, 0.3, 1e-12);
    EXPECT_EQ(view->state, State::AIMING);
    EXPECT_FALSE(view->hide_cue_ball);
    EXPECT_FALSE(ctl->rules->ball_in_hand);
    EXPECT_FALSE(ctl->ghost_node()->is_visible());
}

TEST_F(EightBallTest, RestrictedPlacementKeysAndTaps) {
    restricted_placement();
    EXPECT_EQ(ctl->tap_confirm(), Tap::TOUCH_FIRST) << "a tap before the ghost was touched";
    EXPECT_TRUE(ctl->placing);
    ctl->set_ghost_pos({0.5, 0.2});
    // The asked x of 0.5 lies beyond the head string, so the ghost is held at the line instead of
    // the move being refused.
    EXPECT_LE(ctl->ghost.x, GC::HEAD_SPOT.x + 1e-12);
    ctl->set_ghost_pos({-0.9, 0.2});
    struct Case {
        Key k;
        bool shift;
        Vec2 move;
    };
    // An arrow key moves the ghost by 0.005, or by 0.001 with Shift. Left and right change x, and
    // up is positive y.
    for (const Case& c : std::vector<Case>{{Key::LEFT, false, {-0.005, 0}},
                                           {Key::RIGHT, false, {0.005, 0}},
                                           {Key::UP, false, {0, 0.005}},
                                           {Key::DOWN, true, {0, -0.001}},
                                           {Key::LEFT, true, {-0.001, 0}}}) {
        // Measured from the ghost's position just before the key, so the cases do not depend on
        // one another's moves.
        const Vec2 before = ctl->ghost;
        key(c.k, c.shift);
        EXPECT_NEAR(ctl->ghost.x - before.x, c.move.x, 1e-12);
        EXPECT_NEAR(ctl->ghost.y - before.y, c.move.y, 1e-12);
    }
    EXPECT_TRUE(ctl->ball_touched);
    // One step right from -0.64 comes to about -0.635. The ghost may rest on the head string but
    // not pass it, and 1e-12 leaves room for rounding.
    ctl->set_ghost_pos({-0.64, 0.0});
    key(Key::RIGHT);
    EXPECT_LE(ctl->ghost.x, GC::HEAD_SPOT.x + 1e-12) << "the kitchen holds the ghost";
    key(Key::ENTER);
    EXPECT_FALSE(ctl->placing);
    EXPECT_EQ(confirmations, 1);
}

TEST_F(EightBallTest, MouseMovesAndClickConfirms) {
    restricted_placement();
    tree.push_input(MouseMotionEvent{screen_of({-0.9, 0.3})});
    EXPECT_NEAR(ctl->ghost.x, -0.9, 2e-3);
    EXPECT_NEAR(ctl->ghost.y, 0.3, 2e-3);
    // No motion event leads up to this click. The cue ball still ends at the clicked point and not
    // at the earlier ghost position, so a click moves the ghost and confirms in one go.
    click(screen_of({-1.0, -0.2}));
    EXPECT_FALSE(ctl->placing);
    EXPECT_NEAR(ball(0).x, -1.0, 2e-3);
    EXPECT_NEAR(ball(0).y, -0.2, 2e-3);
}

TEST_F(EightBallTest, BadSpotsChangeNothing) {
    restricted_placement();
    // The placement may already have posted notices, so the checks count from here.
    const int before_notices = int(host->panel.notices.size());
    struct Case {
        std::string what;
        std::function<void()> put;
    };
    const Vec2 other = ball(nearest_ball(*view->sim, {-0.9, 0.0}));
    view->revive_ball(5, {-0.9, 0.1});
    for (const Case& c : std::vector<Case>{
             {"on a ball", [&] { ctl->set_ghost_pos({-0.9, 0.1}); }},
             {"written off the bed", [&] { ctl->ghost = {3.0, 2.0}; }},
         }) {
        SCOPED_TRACE(c.what);
        c.put();
        // The frame makes the controller judge the spot again, which a bare write to the ghost
        // does not do, and brings up the overlay.
        tree.step(FRAME);
        EXPECT_FALSE(ctl->placing_valid);
        EXPECT_TRUE(ctl->ghost_overlay_node()->is_visible()) << "red";
        // Without this the tap could answer TOUCH_FIRST and the spot would not be tested.
        ctl->ball_touched = true;
        EXPECT_EQ(ctl->tap_confirm(), Tap::INVALID);
        key(Key::ENTER);
        EXPECT_FALSE(ctl->confirm_placement());
        EXPECT_TRUE(ctl->placing);
        EXPECT_TRUE(view->hide_cue_ball);
        EXPECT_TRUE(ctl->rules->ball_in_hand);
    }
    (void)other;
    // Two cases with three refused attempts each add two notices, not six.
    ASSERT_EQ(int(host->panel.notices.size()), before_notices + 2);
    EXPECT_EQ(host->panel.notices.back().key, "MSG_PLACE_INVALID");
    EXPECT_EQ(host->panel.notices.back().kind, "info");
    EXPECT_EQ(confirmations, 0);
    // A null player means the sound was not started, so a refused placement is silent.
    EXPECT_EQ(UiSounds::player_of("ball_place"), nullptr);
    // A click on the ball is the same as a tap.
    click(screen_of({-0.9, 0.1}));
    EXPECT_EQ(int(host->panel.notices.size()), before_notices + 3);
    EXPECT_TRUE(ctl->placing);
}

TEST_F(EightBallTest, TimeoutWhilePlacingPlacesFirst) {
    scratch();
    ASSERT_TRUE(ctl->placing);
    const int shooter = ctl->rules->current_player;
    // The timeout first confirms the ghost where it stands, on the free head spot, which is why
    // one confirmation is counted. Then the turn passes to the other player, 1 - shooter.
    ShotResult r = ctl->apply_timeout(false);
    EXPECT_FALSE(ctl->placing);
    EXPECT_EQ(confirmations, 1);
    EXPECT_FALSE(view->hide_cue_ball);
    EXPECT_FALSE(pocketed(0));
    EXPECT_EQ(r.next_player, 1 - shooter);
    EXPECT_EQ(view->state, State::AIMING);
    // What apply_timeout returns is also what result_applied sent out.
    EXPECT_EQ(results.back(), r);
}

TEST_F(EightBallTest, TimeoutWithNoPlaceLeftEndsThePlacement) {
    scratch();
    // A restricted placement whose fallback search finds no room: the ghost
    // is off the bed and balls sit on every step from the head spot back.
    ctl->rules->ball_in_hand_behind_head_string = true;
    ctl->ghost = {5.0, 5.0};
    const double step = 2 * C::R + Placement::CLEARANCE;
    // Ball 1 goes on the head spot (k = 0) and ball 8 seven steps behind it (k = 7). The step is
    // one ball diameter plus the clearance, the closest spacing that still keeps two balls apart.
    for (int k = 0; k < 8; ++k) view->revive_ball(k + 1, {GC::HEAD_SPOT.x - step * k, 0.0});
    ShotResult r = ctl->apply_timeout(false);
    EXPECT_FALSE(ctl->placing);
    EXPECT_FALSE(view->hide_cue_ball) << "the cue ball shows where the placement put it";
    // No valid spot was found, so the placement closes without the confirmation signal and the
    // turn still moves on to aiming.
    EXPECT_EQ(confirmations, 0);
    EXPECT_FALSE(r.ball_in_hand);
    EXPECT_EQ(view->state, State::AIMING);
    EXPECT_TRUE(view->get_ball_node(0)->is_visible());
}

TEST_F(EightBallTest, ForfeitEndsTheGame) {
    scratch();
    ErrorLog::clear();
    // A forfeit during a placement also drops the placement: the ghost state ends and the cue ball
    // is no longer hidden.
    ShotResult r = ctl->forfeit(ctl->rules->current_player);
    EXPECT_TRUE(r.game_over);
    EXPECT_EQ(view->state, State::GAME_OVER);
    EXPECT_FALSE(ctl->placing);
    EXPECT_FALSE(view->hide_cue_ball);
    // A report that arrives after the end is answered with a message and leaves the state at
    // GAME_OVER.
    ShotResult later = ctl->apply_report(ShotReport{});
    EXPECT_EQ(later.message_id, "MSG_GAME_ALREADY_OVER");
    EXPECT_EQ(view->state, State::GAME_OVER);
}

TEST_F(MatchTest, ForfeitLine) {
    make_controller();
    ErrorLog::clear();
    ShotResult r = ctl->forfeit(0);
    EXPECT_EQ(view->state, State::GAME_OVER);
    EXPECT_EQ(r.winner, 1);
    // The log counts players from one: index 0 forfeits and is written as 1, and winner index 1 as
    // 2. The forfeit is logged as legal with an empty foul list, and the turn stays with the
    // loser.
    EXPECT_EQ(lines("KURAL"), std::vector<std::string>{"KURAL: oyuncu 1 hamle -> yasal=true faul=[] sira=1 elde=false "
                                                       "mesaj=MSG_TIMEOUT_FORFEIT OYUN BITTI kazanan=2 "
                                                       "REASON_TIMEOUT_FORFEIT"});
    EXPECT_NE(ctl->debug_text().find("GAME OVER  winner: P2  (REASON_TIMEOUT_FORFEIT)   [R: new game]"),
              std::string::npos);
}

TEST_F(MatchTest, GameKindSwitches) {
    make_controller();
    ctl->set_game_mode("bogus");
    EXPECT_EQ(ctl->game_mode, "8ball");
    EXPECT_FALSE(view->snooker_mode);
    EXPECT_FALSE(view->carom_mode);
    // Kept as a raw pointer to compare identity: a restart in the same mode must reuse the ruleset
    // object, not make an equal one.
    const Ruleset* rules = ctl->rules.get();
    const int64_t seed = ctl->match_seed;
    // The seed is taken from the clock, so time has to pass for the restart to get a different
    // one.
    clock.advance_seconds(2.5);
    // The second argument asks for a new game even when the mode stays the same. With false, a
    // rebuild happens just when the mode changes.
    ctl->set_game_mode("8ball", true);
    EXPECT_EQ(ctl->rules.get(), rules) << "the same kind keeps its ruleset";
    EXPECT_NE(ctl->match_seed, seed);
    const int games = new_games;
    ctl->set_game_mode("8ball", false);
    EXPECT_EQ(new_games, games) << "no change, no rebuild";
    ctl->set_game_mode("snooker", false);
    EXPECT_EQ(new_games, games + 1) << "a changed kind rebuilds anyway";
    EXPECT_TRUE(view->snooker_mode);
    EXPECT_TRUE(view->layout.placement_d);
    EXPECT_EQ(host->table_swaps.back(), "snooker");
}

TEST_F(MatchTest, OnlineSkipRuleLeavesTheShotUnjudged) {
    make_controller();
    // With these two flags set the shot still runs and the view returns to aiming, but no result
    // is applied and the ruleset stays in its break phase.
    ctl->online_remote = true;
    si->ai_locked = true;
    strike({1.0, 0.0}, 5.4);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(view->state, State::AIMING);
    EXPECT_EQ(ctl->rules->phase, Phase::BREAK);
}

TEST_F(MatchTest, RulesDisabledLeavesEverythingInert) {
    // Set before the controller is made, since its setup then starts no game and creates neither
    // the debug label nor the ghost. The fixture's TearDown clears the switch again.
    Switches::set("rules_disabled");
    make_controller();
    EXPECT_FALSE(ctl->enabled());
    EXPECT_FALSE(view->rules_controlled);
    EXPECT_EQ(new_games, 0);
    EXPECT_EQ(ctl->tap_confirm(), Tap::NONE);
    EXPECT_FALSE(ctl->break_drag_possible());
    // Both calls must do nothing: the empty results list further down covers them as well as the
    // shot.
    ctl->forfeit(0);
    ctl->apply_timeout(true);
    strike({1.0, 0.0}, 5.4);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(view->state, State::AIMING);
    EXPECT_EQ(hud->get_node_or_null("RulesDebugLabel"), nullptr);
    EXPECT_EQ(host->get_node_or_null("BallInHandGhost"), nullptr);
}

TEST_F(MatchTest, PeerResultsOutOfRangeAreRefused) {
    make_controller();
    struct Case {
        std::string what;
        std::function<void(ShotResult&)> spoil;
    };
    // Each case spoils one field of an otherwise plain result: players are 0 or 1, and 40 is no
    // ball on the table.
    for (const Case& c : std::vector<Case>{{"shooter", [](ShotResult& r) { r.shooter = 2; }},
                                           {"next", [](ShotResult& r) { r.next_player = -1; }},
                                           {"winner", [](ShotResult& r) { r.winner = 7; }},
                                           {"respot", [](ShotResult& r) { r.respot = {40}; }}}) {
        SCOPED_TRACE(c.what);
        ShotResult r;
        // Had the result been accepted, ball in hand would have opened a placement, so the AIMING
        // state below shows that nothing was applied.
        r.ball_in_hand = true;
        c.spoil(r);
        ErrorLog::clear();
        EXPECT_FALSE(ctl->_apply_result(r));
        EXPECT_EQ(ErrorLog::count(LogLevel::ERROR), 1u);
        EXPECT_TRUE(results.empty());
        EXPECT_FALSE(ctl->last_result);
        EXPECT_EQ(view->state, State::AIMING);
    }
}

TEST_F(MatchTest, BreakDrag) {
    make_controller();
    ASSERT_TRUE(ctl->break_drag_possible());
    ctl->begin_break_drag();
    // The point lies in front of the head string, so x is held at -0.635 while y follows the drag.
    ctl->break_drag_to_sim({-0.2, 0.1});
    EXPECT_NEAR(ball(0).x, -0.635, 1e-12);
    EXPECT_NEAR(ball(0).y, 0.1, 1e-12);
    ctl->break_drag_to_sim({NAN, 0.0});
    EXPECT_NEAR(ball(0).y, 0.1, 1e-12) << "a non-finite point is ignored";
    ctl->end_break_drag();
    // Into a ball: the drag stops where the cue ball would touch it.
    view->revive_ball(5, {-0.9, 0.1});
    ctl->begin_break_drag();
    const Vec2 cur = ball(0), target{-0.92, 0.1};  // on the ball
    ctl->break_drag_to_sim(target);
    const Vec2 got = ball(0);
    EXPECT_TRUE(Placement::is_valid(got, view->layout, std::vector<Vec2>{ball(5)}, true));
    const double seg = (target - cur).length();
    // The segment runs from (-0.635, 0.1) to (-0.92, 0.1) and is 0.285 long, so this point is
    // about 0.0003 past the place where the drag stopped. It must already overlap ball 5, which
    // proves the stop is that close to contact.
    const Vec2 further = cur + (target - cur) * ((got - cur).length() / seg + 1.0 / 1024.0);
    EXPECT_FALSE(Placement::is_valid(further, view->layout, std::vector<Vec2>{ball(5)}, true))
        << "within 1/1024 of the segment of the ball";
    ctl->end_break_drag();
    // None after the break, in snooker or carom.
    strike({1.0, 0.0}, 5.4);
    EXPECT_FALSE(ctl->break_drag_possible());
    for (const char* mode : {"snooker", "carom"}) {
        ctl->set_game_mode(mode);
        // Snooker opens with a placement. Ending it first means the refusal comes from the game
        // mode and not from an open placement.
        if (ctl->placing) ctl->confirm_placement();
        EXPECT_FALSE(ctl->break_drag_possible()) << mode;
    }
}

TEST_F(EightBallTest, EightOffTheBreakGoesToTheFootSpotSearch) {
    // Brought back first so the ball is on the table whatever the break did to it, then pocketed
    // directly in the sim without a shot.
    view->revive_ball(8, {0.0, 0.0});
    view->sim->get_ball(8)->pocket(-1, 0.0);
    std::vector<Vec2> others = ctl_others();
    if (!pocketed(0)) others.push_back(ball(0));
    // Worked out before the result is applied, because afterwards ball 8 would itself block the
    // spot. The search starts at the foot spot and runs along positive x.
    const Vec2 expect = Placement::free_spot(GC::FOOT_SPOT, {1.0, 0.0}, view->layout, others);
    ShotResult r;
    r.respot = {8};
    r.next_player = ctl->rules->current_player;
    ASSERT_TRUE(ctl->_apply_result(r));
    EXPECT_FALSE(pocketed(8));
    EXPECT_NEAR(ball(8).x, expect.x, 1e-12);
    EXPECT_NEAR(ball(8).y, expect.y, 1e-12);
}

TEST_F(MatchTest, SnookerRespotsBlackFirst) {
    make_controller();
    ctl->set_game_mode("snooker");
    ASSERT_TRUE(ctl->confirm_placement());
    const Vec2 yellow = *Snooker::spot(16), black = *Snooker::spot(21), pink = *Snooker::spot(20);
    view->sim->get_ball(16)->pocket(-1, 0.0);
    view->sim->get_ball(21)->pocket(-1, 0.0);
    view->revive_ball(20, {0.3, 0.5});  // the pink off its spot
    view->revive_ball(1, yellow);       // a red on the yellow's spot
    ShotResult r;
    // The yellow is listed first on purpose. With its own spot taken it goes to the highest free
    // one, which would be the black's if the black were not put back before it. With the black
    // home and the pink away, the pink's spot is left.
    r.respot = {16, 21};
    ASSERT_TRUE(ctl->_apply_result(r));
    EXPECT_NEAR((ball(21) - black).length(), 0.0, 1e-12);
    EXPECT_NEAR((ball(16) - pink).length(), 0.0, 1e-12);
}

TEST_F(MatchTest, ApplauseForTheMatchBallOnly) {
    make_controller();
    ctl->set_game_mode("9ball");
    // The signal is emitted by hand, so no shot is needed and the phase stays where the test puts
    // it.
    view->drops.drop_started.emit(9, "Corner_TL", 1.0);
    EXPECT_EQ(UiSounds::player_of("applause"), nullptr) << "not on the break";
    ctl->rules->phase = Phase::PLAYING;
    view->drops.drop_started.emit(8, "Corner_TL", 1.0);
    EXPECT_EQ(UiSounds::player_of("applause"), nullptr) << "the 8 is no match ball in 9-ball";
    view->drops.drop_started.emit(9, "Corner_TL", 1.0);
    EXPECT_TRUE(sound_played("applause"));
}

// Stands in for the aiming guide: it counts the path computations and reports a hit on whichever
// ball the test names.
struct FakeGuide : GameHost::AimGuide {
    int computes = 0;
    int ball = -1;
    void compute_path() override { ++computes; }
    std::optional<AimEvent> last_path() const override {
        AimEvent e;
        e.kind = "ball";
        e.ball_id = ball;
        return e;
    }
};

TEST_F(MatchTest, SnookerColourIsNominatedByAim) {
    FakeGuide guide;
    host->guide = &guide;
    make_controller();
    ctl->set_game_mode("snooker");
    auto* sn = dynamic_cast<SnookerRules*>(ctl->rules.get());
    ASSERT_TRUE(sn);
    sn->color_turn = true;  // a red went down: a colour is due
    // The placement is still open, so this nomination must be ignored. The same call counts once
    // the cue ball is down.
    ctl->nominate_aimed_snooker(19);
    EXPECT_NE(sn->selected_color, 19) << "not while placing";
    ASSERT_TRUE(ctl->confirm_placement());
    ctl->nominate_aimed_snooker(19);
    EXPECT_EQ(sn->selected_color, 19);
    EXPECT_EQ(host->panel.targets, 1);
    ctl->nominate_aimed_snooker(19);
    // The panel is refreshed on a change of colour, not on a repeat of the same one.
    EXPECT_EQ(host->panel.targets, 1) << "unchanged";
    // At the strike the guide's first ball is the nomination.
    guide.ball = 18;
    // Struck through the view and not with strike(), which would run the shot to its end. Six
    // frames, 0.1 s, are enough for the cue to reach the ball, so the nomination is seen before
    // the verdict.
    view->strike_cue(si->aim_dir_scene(), 2.0, {0.0, 0.0});
    for (int i = 0; i < 6; ++i) tree.step(FRAME);
    EXPECT_EQ(guide.computes, 1);
    EXPECT_EQ(sn->selected_color, 18);
    run_shot();
    ASSERT_EQ(results.size(), 1u);
}

TEST_F(MatchTest, DebugLabelFollowsTheGame) {
    make_controller();
    Label* label = ctl->debug_label();
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->is_visible());
    ctl->toggle_debug_label();
    EXPECT_TRUE(label->is_visible());
    ctl->set_game_mode("9ball");
    EXPECT_EQ(label->text(), "P1 to play  [9ball]   next ball: 1   BREAK");
    ShotResult r;
    r.shooter = 0;
    r.next_player = 1;
    r.message_id = "MSG_FOUL";
    r.fouls = {"FOUL_SCRATCH", "FOUL_NO_CONTACT"};
    r.ball_in_hand = true;
    // The label's first line is built from the ruleset and its second from the applied result, so
    // both are set to agree: index 1 is shown as P2 to play, and shooter 0 as P1.
    ctl->rules->current_player = 1;
    ctl->rules->ball_in_hand = true;
    ctl->rules->ball_in_hand_behind_head_string = false;
    ctl->rules->phase = Phase::PLAYING;
    ASSERT_TRUE(ctl->_apply_result(r));
    EXPECT_EQ(label->text(), "P2 to play  [9ball]   next ball: 1   Foul - ball in hand\n"
                             "last: P1 MSG_FOUL FOUL_SCRATCH,FOUL_NO_CONTACT");
}

}  // namespace
}  // namespace velk
