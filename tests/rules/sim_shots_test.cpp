// Real shots simulated on a one-pocket fixture table, reported by the
// builder and judged by the 8-ball rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/rules/eight_ball_rules.h"
#include "game/rules/shot_report_builder.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"
#include "rules_test_util.h"

namespace velk {
namespace {

using K = CueEventKind;

// A box of cushions with one corner pocket, "Corner_TR", whose mouth centre
// (1.23, 0.595) lies on the line y = x - 0.635.
TableLayout corner_table() {
    TableLayout t;
    EXPECT_TRUE(t.load_json(std::string(VELK_FIXTURES) + "/physics/corner_pocket.json"));
    return t;
}

const Vec2 TO_POCKET{std::sqrt(0.5), std::sqrt(0.5)};

// Strikes the cue ball and runs the simulation until every ball rests.
void play(TableSim& sim, Vec2 dir, double speed, double tip_y) {
    ASSERT_EQ(sim.strike(0, dir, speed, {0, tip_y * C::R}), SimError::OK) << sim.last_error;
    for (int i = 0; i < 3000 && sim.balls_moving(); ++i) sim.advance(0.01);
    ASSERT_FALSE(sim.balls_moving());
}

// The report with its cue-event times checked for order and then cleared, so
// that the rest compares exactly.
ShotReport without_times(ShotReport r) {
    for (size_t i = 0; i < r.cue_events.size(); ++i) {
        EXPECT_GT(r.cue_events[i].t, 0.0);
        if (i > 0) EXPECT_LE(r.cue_events[i - 1].t, r.cue_events[i].t);
        r.cue_events[i].t = 0.0;
    }
    return r;
}

// Mid-game: player 0 on solids, nothing down yet.
void mid_game(EightBallRules& rules) {
    rules.new_game(0);
    rules.phase = Phase::PLAYING;
    rules.groups = {Group::SOLIDS, Group::STRIPES};
    rules.ball_in_hand = false;
    rules.ball_in_hand_behind_head_string = false;
}

TEST(SimulatedShots, ReportAndVerdict) {
    const TableLayout table = corner_table();
    struct Case {
        const char* name;
        Vec2 cue;
        Vec2 dir;
        double speed;
        double tip_y;  // in ball radii; below 0 is draw
        ShotReport report;
        ShotResult result;
        std::vector<int> down;
    };
    // The object ball 3 sits on the line to the pocket, 0.57 m from its mouth;
    // the 12 stands far away at the head end.
    const Vec2 on_line{0.53, -0.105};
    const Case cases[] = {
        {"straight pot with draw: the cue ball stays up",
         on_line,
         TO_POCKET,
         1.5,
         -0.3,
         {.cue_events = {{0, K::BALL, 3}},
          .first_contact = 3,
          .pocketed = {3},
          .pocket_names = {{3, "Corner_TR"}}},
         {.continues = true, .shooter_group = 1, .scored = {3}, .message_id = "MSG_CONTINUE"},
         {3}},
        {"follow shot: the cue ball goes in after the 3",
         on_line,
         TO_POCKET,
         2.5,
         0.4,
         {.cue_events = {{0, K::BALL, 3}},
          .first_contact = 3,
          .pocketed = {3, 0},
          .pocket_names = {{3, "Corner_TR"}, {0, "Corner_TR"}}},
         {.legal = false,
          .fouls = {"FOUL_SCRATCH"},
          .next_player = 1,
          .ball_in_hand = true,
          .shooter_group = 1,
          .scored = {3},
          .message_id = "MSG_FOUL"},
         {3}},
        {"no contact: two cushions, no ball",
         {-0.5, -0.3},
         Vec2{0.3, 1.0} * (1 / std::hypot(0.3, 1.0)),
         1.0,
         0.0,
         {.cue_events = {{0, K::CUSHION, 4}, {0, K::CUSHION, 0}}},
         {.legal = false,
          .fouls = {"FOUL_NO_CONTACT"},
          .next_player = 1,
          .ball_in_hand = true,
          .shooter_group = 1,
          .message_id = "MSG_FOUL"},
         {}},
        {"soft contact: nothing reaches a cushion",
         on_line,
         TO_POCKET,
         0.4,
         0.0,
         {.cue_events = {{0, K::BALL, 3}}, .first_contact = 3},
         {.legal = false,
          .fouls = {"FOUL_NO_CUSHION"},
          .next_player = 1,
          .ball_in_hand = true,
          .shooter_group = 1,
          .message_id = "MSG_FOUL"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableSim sim;
        sim.table = &table;
        sim.log_collisions = true;
        sim.add_ball(0, c.cue);
        sim.add_ball_xy(3, 0.93, 0.295);
        sim.add_ball_xy(12, -0.9, 0.4);
        EightBallRules rules;
        mid_game(rules);

        const LogSnapshot snap = Builder::snapshot(sim);
        play(sim, c.dir, c.speed, c.tip_y);
        const ShotReport report = Builder::build(sim, snap, rules.is_break_shot());
        EXPECT_EQ(without_times(report), c.report);
        EXPECT_EQ(rules.apply_shot(report), c.result);
        EXPECT_EQ(rules.down.ids(), c.down);
        EXPECT_EQ(rules.current_player, c.result.next_player);
        EXPECT_EQ(rules.ball_in_hand, c.result.ball_in_hand);
    }
}

// Two shots on one simulation: the second report reads only its own entries,
// and the verdicts chain through the ruleset's state.
TEST(SimulatedShots, SecondShotReadsOnlyItsOwnEntries) {
    const TableLayout table = corner_table();
    TableSim sim;
    sim.table = &table;
    sim.log_collisions = true;
    sim.add_ball_xy(0, 0.53, -0.105);
    sim.add_ball_xy(3, 0.93, 0.295);
    EightBallRules rules;
    mid_game(rules);

    // Player 0 rolls the 3 softly up the line: no cushion, a foul.
    LogSnapshot snap = Builder::snapshot(sim);
    play(sim, TO_POCKET, 0.4, 0.0);
    ShotResult first = rules.apply_shot(Builder::build(sim, snap, false));
    ASSERT_EQ(first.fouls, std::vector<std::string>{"FOUL_NO_CUSHION"});
    ASSERT_EQ(rules.current_player, 1);

    // Player 1, on stripes, pots the solid 3 from where the balls stopped:
    // a wrong first contact; the 3 is down all the same.
    snap = Builder::snapshot(sim);
    EXPECT_EQ(snap.coll, 1u);
    play(sim, TO_POCKET, 1.0, -0.3);
    const ShotReport report = Builder::build(sim, snap, false);
    EXPECT_EQ(without_times(report), (ShotReport{.cue_events = {{0, K::BALL, 3}},
                                                 .first_contact = 3,
                                                 .pocketed = {3},
                                                 .pocket_names = {{3, "Corner_TR"}}}));
    EXPECT_GT(report.cue_events[0].t, sim.collision_log[0].t);
    const ShotResult second = rules.apply_shot(report);
    EXPECT_EQ(second, (ShotResult{.legal = false,
                                  .fouls = {"FOUL_WRONG_FIRST_CONTACT"},
                                  .shooter = 1,
                                  .next_player = 0,
                                  .ball_in_hand = true,
                                  .shooter_group = 2,
                                  .scored = {3},
                                  .message_id = "MSG_FOUL"}));
    EXPECT_EQ(rules.down.ids(), std::vector<int>{3});
    EXPECT_EQ(rules.current_player, 0);
}

}  // namespace
}  // namespace velk
