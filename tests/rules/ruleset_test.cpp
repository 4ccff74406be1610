// The ruleset base: timeouts, forfeits, new games, clones, by-name fields and
// the factory. 8-ball uses the base's timeout and forfeit unchanged.
#include <gtest/gtest.h>

#include "game/rules/eight_ball_rules.h"
#include "rules_test_util.h"

namespace velk {
namespace {

// Checks what the ruleset base gives a game, mostly through EightBallRules: timeouts, forfeits,
// new games, clones, and JSON records of game state and shot results. Tests reach a position by
// calling new_game and then writing fields directly, act on it, and compare. State gathers the
// common fields for this and state_of reads them off a ruleset; balls down and groups are compared
// separately. The record tests use fields or to_fields as snapshots, and a refused record must
// leave its target as it was.
struct State {
    Phase phase;
    int current_player;
    bool ball_in_hand;
    bool behind_head;
    int winner;
    std::string reason;
    bool operator==(const State&) const = default;
};

State state_of(const Ruleset& r) {
    return {r.phase,  r.current_player,  r.ball_in_hand, r.ball_in_hand_behind_head_string,
            r.winner, r.game_over_reason};
}

// Used by googletest on a mismatch. The phase prints as the number the records use: 1 is PLAYING,
// 2 is GAME_OVER.
std::ostream& operator<<(std::ostream& os, const State& s) {
    return os << "phase " << int(s.phase) << " player " << s.current_player << " bih " << s.ball_in_hand
              << s.behind_head << " winner " << s.winner << " '" << s.reason << "'";
}

// A game that player 1 won by potting the 8, with player 0 to move.
void finished_game(EightBallRules& r) {
    // Must come first, as it resets the fields written below. It also gives ball in hand behind
    // the head string, which the last two lines take back.
    r.new_game(0);
    r.phase = Phase::GAME_OVER;
    r.winner = 1;
    r.game_over_reason = EightBallRules::REASON_EIGHT_POCKETED;
    r.ball_in_hand = false;
    r.ball_in_hand_behind_head_string = false;
}

TEST(Ruleset, TimeoutsAndForfeits) {
    struct Case {
        const char* name;
        void (*setup)(EightBallRules&);
        std::function<ShotResult(EightBallRules&)> act;
        ShotResult expected;
        State after;
    };
    // Player 0 has the stripes and player 1 the solids, hence shooter_group 2 in the timeout rows
    // and 1 where player 1 forfeits.
    auto playing = [](EightBallRules& r) {
        r.new_game(0);
        r.phase = Phase::PLAYING;
        r.groups = {Group::STRIPES, Group::SOLIDS};
        r.ball_in_hand = false;
        r.ball_in_hand_behind_head_string = false;
    };
    auto on_break = [](EightBallRules& r) { r.new_game(0); };
    const std::string over = std::string(EightBallRules::REASON_EIGHT_POCKETED);
    // Once the break is over, a timeout foul gives ball in hand anywhere and a pass gives none.
    // Before that, both hand it over behind the head string, because the phase stays BREAK and the
    // next player still has to break. A forfeit reports the loser as shooter, so forfeit(1) makes
    // 0 the winner, and current_player does not move.
    const Case cases[] = {
        {"pass during the break",
         on_break,
         [](EightBallRules& r) { return r.apply_timeout(false); },
         {.shooter = 0,
          .next_player = 1,
          .ball_in_hand = true,
          .ball_in_hand_behind_head_string = true,
          .message_id = "MSG_TIMEOUT_PASS"},
         {Phase::BREAK, 1, true, true, -1, ""}},
        {"foul during the break",
         on_break,
         [](EightBallRules& r) { return r.apply_timeout(true); },
         {.legal = false,
          .fouls = {"FOUL_TIMEOUT"},
          .shooter = 0,
          .next_player = 1,
          .ball_in_hand = true,
          .ball_in_hand_behind_head_string = true,
          .message_id = "MSG_TIMEOUT_FOUL"},
         {Phase::BREAK, 1, true, true, -1, ""}},
        {"foul while playing",
         playing,
         [](EightBallRules& r) { return r.apply_timeout(true); },
         {.legal = false,
          .fouls = {"FOUL_TIMEOUT"},
          .shooter = 0,
          .next_player = 1,
          .ball_in_hand = true,
          .shooter_group = 2,
          .message_id = "MSG_TIMEOUT_FOUL"},
         {Phase::PLAYING, 1, true, false, -1, ""}},
        {"pass while playing",
         playing,
         [](EightBallRules& r) { return r.apply_timeout(false); },
         {.shooter = 0, .next_player = 1, .shooter_group = 2, .message_id = "MSG_TIMEOUT_PASS"},
         {Phase::PLAYING, 1, false, false, -1, ""}},
        {"timeout after the end",
         finished_game,
         [](EightBallRules& r) { return r.apply_timeout(true); },
         {.shooter = 0,
          .next_player = 0,
          .game_over = true,
          .winner = 1,
          .reason = over,
          .message_id = "MSG_GAME_ALREADY_OVER"},
         {Phase::GAME_OVER, 0, false, false, 1, over}},
        {"shot after the end",
         finished_game,
         [](EightBallRules& r) {
             ShotReport rep;
             rep.first_contact = 3;
             // The 3 must not join the balls down after the end; the comparison with {4} below
             // would show it.
             rep.pocketed = {3};
             return r.apply_shot(rep);
         },
         {.shooter = 0,
          .next_player = 0,
          .game_over = true,
          .winner = 1,
          .reason = over,
          .message_id = "MSG_GAME_ALREADY_OVER"},
         {Phase::GAME_OVER, 0, false, false, 1, over}},
        {"forfeit",
         playing,
         [](EightBallRules& r) { return r.forfeit(1); },
         {.shooter = 1,
          .next_player = 1,
          .shooter_group = 1,
          .game_over = true,
          .winner = 0,
          .reason = "REASON_TIMEOUT_FORFEIT",
          .message_id = "MSG_TIMEOUT_FORFEIT"},
         {Phase::GAME_OVER, 0, false, false, 0, "REASON_TIMEOUT_FORFEIT"}},
        {"forfeit during the break clears ball in hand",
         on_break,
         [](EightBallRules& r) { return r.forfeit(0); },
         {.shooter = 0,
          .next_player = 0,
          .game_over = true,
          .winner = 1,
          .reason = "REASON_TIMEOUT_FORFEIT",
          .message_id = "MSG_TIMEOUT_FORFEIT"},
         {Phase::GAME_OVER, 0, false, false, 1, "REASON_TIMEOUT_FORFEIT"}},
        // A forfeit arriving after the end must not turn the winner round.
        {"forfeit after the end",
         finished_game,
         [](EightBallRules& r) { return r.forfeit(1); },
         {.shooter = 1,
          .next_player = 1,
          .game_over = true,
          .winner = 1,
          .reason = over,
          .message_id = "MSG_GAME_ALREADY_OVER"},
         {Phase::GAME_OVER, 0, false, false, 1, over}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EightBallRules r;
        c.setup(r);
        // Placed after setup, because new_game clears the balls down. The action must neither
        // remove this ball nor add another.
        r.down.insert(4);
        auto groups = r.groups;
        EXPECT_EQ(c.act(r), c.expected);
        EXPECT_EQ(state_of(r), c.after);
        EXPECT_EQ(r.down, BallSet({4}));
        EXPECT_EQ(r.groups, groups);
    }
}

// A bare Ruleset judges nothing: its result has just the two player fields filled in, and the turn
// and the phase stay put. Starting with player 1 shows that current_player is really read.
TEST(Ruleset, BaseAnswers) {
    Ruleset base;
    base.new_game(1);
    EXPECT_EQ(base.game_mode(), "");
    EXPECT_TRUE(base.ball_ids().empty());
    EXPECT_TRUE(base.initial_rack(1234).empty());
    EXPECT_EQ(base.target_description(0).to_json(), nlohmann::json({{"kind", "none"}}));
    EXPECT_EQ(base.scoring_class(5, 0), 1);
    EXPECT_EQ(base.call_kind(0), "none");
    EXPECT_TRUE(base.table_open());
    ShotReport rep;
    rep.first_contact = 2;
    ShotResult fresh{.shooter = 1, .next_player = 1};
    EXPECT_EQ(base.apply_shot(rep), fresh);
    EXPECT_EQ(base.phase, Phase::BREAK);
    EXPECT_EQ(base.current_player, 1);
}

// call_level must outlive the reset. The other fields are given values a new game does not have,
// so one left uncleared shows.
TEST(Ruleset, NewGameKeepsCallLevel) {
    EightBallRules r;
    r.call_level = 2;
    r.phase = Phase::GAME_OVER;
    r.winner = 0;
    r.game_over_reason = "REASON_EIGHT_POCKETED";
    r.down = {1, 2, 9};
    r.groups = {Group::SOLIDS, Group::STRIPES};
    r.ball_in_hand = false;
    r.new_game(1);
    EXPECT_EQ(state_of(r), (State{Phase::BREAK, 1, true, true, -1, ""}));
    EXPECT_EQ(r.call_level, 2);
    EXPECT_TRUE(r.down.empty());
    EXPECT_EQ(r.groups, (std::array{Group::OPEN, Group::OPEN}));
    EXPECT_TRUE(r.is_break_shot());
}

TEST(Ruleset, CloneIsDeep) {
    EightBallRules live;
    live.new_game(0);
    live.phase = Phase::PLAYING;
    live.call_level = 1;
    live.down = {12};
    const nlohmann::json before = live.fields();

    std::unique_ptr<Ruleset> trial = live.clone();
    // A clone cut down to a plain Ruleset would lose the groups and the call level, and would
    // judge by the base's empty rules.
    ASSERT_NE(dynamic_cast<EightBallRules*>(trial.get()), nullptr);
    EXPECT_EQ(trial->fields(), before);

    ShotReport rep;  // pots two solids: groups are assigned on the clone only
    rep.first_contact = 2;
    rep.pocketed = {2, 4};
    ShotResult res = trial->apply_shot(rep);
    EXPECT_TRUE(res.groups_assigned);
    // The 12 came over from the live game and the 2 and 4 fell on the clone alone.
    EXPECT_EQ(trial->down, BallSet({2, 4, 12}));
    EXPECT_EQ(live.fields(), before);
    EXPECT_EQ(live.groups, (std::array{Group::OPEN, Group::OPEN}));

    rep.pocketed = {8};  // the 8 early: the clone's game ends, the live one runs on
    trial->apply_shot(rep);
    EXPECT_EQ(trial->phase, Phase::GAME_OVER);
    EXPECT_EQ(live.phase, Phase::PLAYING);
}

TEST(Ruleset, FieldsRoundTrip) {
    EightBallRules a;
    a.new_game(1);
    a.phase = Phase::PLAYING;
    a.current_player = 0;
    a.ball_in_hand = false;
    a.call_level = 2;
    a.groups = {Group::STRIPES, Group::SOLIDS};
    a.down = {3, 9, 14};
    const nlohmann::json rec = a.fields();
    // Pins the keys and the number codes: PLAYING is 1, SOLIDS 1, STRIPES 2. The head string flag
    // is still true because new_game set it and the test cleared ball_in_hand alone.
    EXPECT_EQ(rec, nlohmann::json::parse(R"({"phase":1,"current_player":0,"ball_in_hand":false,
        "ball_in_hand_behind_head_string":true,"winner":-1,"game_over_reason":"","call_level":2,
        "groups":[2,1],"is_break_shot":false,"down":[3,9,14]})"));

    EightBallRules b;
    std::string err;
    ASSERT_TRUE(b.restore_fields(rec, &err)) << err;
    EXPECT_EQ(b.fields(), rec);
    EXPECT_EQ(b.groups, a.groups);
    EXPECT_EQ(b.down, a.down);

    // Numbers arrive as reals from the peer; extra keys are not fields.
    nlohmann::json reals = rec;
    reals["phase"] = 1.0;
    reals["down"] = {3.0, 9.0, 14.0};
    reals["groups"] = {2.0, 1.0};
    // is_break_shot is written to the record but not read back, so c still reports false in phase
    // PLAYING.
    reals["is_break_shot"] = true;
    reals["something_else"] = "x";
    EightBallRules c;
    ASSERT_TRUE(c.restore_fields(reals, &err)) << err;
    // nlohmann's comparison holds 1 and 1.0 equal, so this proves the values and not the stored
    // number type.
    EXPECT_EQ(c.fields(), rec);
}

TEST(Ruleset, BadRecordRefusedWhole) {
    EightBallRules good;
    good.new_game(0);
    good.phase = Phase::PLAYING;
    good.groups = {Group::SOLIDS, Group::STRIPES};
    good.down = {1};
    const nlohmann::json base = good.fields();

    struct Case {
        const char* key;
        nlohmann::json value;  // null: the key is removed
    };
    // Groups must be both open or one of each: {1, 1} gives both players the same one, {0, 2}
    // leaves one player open. Whole reals pass as integers, so 0.5 fails for its fraction, and 1
    // does not pass as a boolean. Balls down may not include 0 or 16, nor repeat.
    const Case cases[] = {
        {"phase", 3},
        {"phase", -1},
        {"current_player", 2},
        {"current_player", 0.5},
        {"ball_in_hand", 1},
        {"winner", 2},
        {"winner", 0},  // a running game has no winner
        {"call_level", 3},
        {"game_over_reason", 7},
        {"groups", {1, 1}},
        {"groups", {0, 2}},
        {"groups", {1, 2, 0}},
        {"groups", {3, 0}},
        {"down", {16}},
        {"down", {0}},
        {"down", {5, 5}},
        {"down", "5"},
        {"current_player", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        nlohmann::json rec = base;
        // Put the other fields at new values, so that a partial read would show.
        rec["current_player"] = 1;
        rec["down"] = {2, 3};
        rec["call_level"] = 1;
        // Done last, so that the bad value or the missing key wins; an earlier erase of
        // current_player would be undone by the assignment above.
        if (c.value.is_null())
            rec.erase(c.key);
        else
            rec[c.key] = c.value;
        // Brought to the same position as good, so its fields equal base before the call and must
        // still do so after it.
        EightBallRules r;
        r.new_game(0);
        r.phase = Phase::PLAYING;
        r.groups = {Group::SOLIDS, Group::STRIPES};
        r.down = {1};
        std::string err;
        EXPECT_FALSE(r.restore_fields(rec, &err));
        EXPECT_NE(err, "");
        EXPECT_EQ(r.fields(), base);
    }
    EightBallRules r;
    EXPECT_FALSE(r.restore_fields(nlohmann::json::array(), nullptr));

    nlohmann::json over = base;  // a finished game must name its winner
    // Phase 2 with the winner still at -1 is refused; naming player 1 makes the same record valid.
    over["phase"] = 2;
    EXPECT_FALSE(r.restore_fields(over, nullptr));
    over["winner"] = 1;
    EXPECT_TRUE(r.restore_fields(over, nullptr));
}

TEST(ShotResultFields, RoundTripAndRefusal) {
    // Names all 20 fields, most of them away from their defaults, so that one lost on the way
    // shows up.
    ShotResult full{.penalty_points = 5,
                    .points = 3,
                    .legal = false,
                    .fouls = {"FOUL_SCRATCH", "FOUL_NO_CUSHION"},
                    .shooter = 1,
                    .next_player = 0,
                    .continues = false,
                    .ball_in_hand = true,
                    .ball_in_hand_behind_head_string = true,
                    .respot = {8},
                    .groups_assigned = true,
                    .shooter_group = 2,
                    .scored = {8, 11},
                    .game_over = true,
                    .winner = 0,
                    .reason = "REASON_EIGHT_FOUL",
                    .message_id = "MSG_LOSS",
                    .call_required = true,
                    .called_ball = 8,
                    .call_status = "wrong_pocket"};
    nlohmann::json rec = full.to_fields();
    EXPECT_EQ(rec.size(), 20u);
    ShotResult back;
    std::string err;
    ASSERT_TRUE(back.restore_fields(rec, &err)) << err;
    EXPECT_EQ(back, full);

    // Each value goes alone into an otherwise good record. The cue ball, 0, cannot be scored, and
    // call_status accepts just certain words.
    const std::pair<const char*, nlohmann::json> bad[] = {
        {"shooter", 2},      {"next_player", -1}, {"winner", 3},   {"shooter_group", 3},
        {"called_ball", 22}, {"respot", {-1}},    {"scored", {0}}, {"call_status", "maybe"},
        {"fouls", {1}},      {"legal", "yes"},    {"points", -1},  {"penalty_points", 1.5},
    };
    for (const auto& [key, value] : bad) {
        SCOPED_TRACE(key);
        nlohmann::json r = rec;
        r[key] = value;
        // Starts at the defaults, which differ from rec in many fields, so a partial read would
        // show.
        ShotResult kept;
        EXPECT_FALSE(kept.restore_fields(r, &err));
        EXPECT_EQ(kept, ShotResult{});
    }
}

}  // namespace
}  // namespace velk
