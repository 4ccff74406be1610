// Carom and three-cushion: points from the cue ball's contact sequence, balls
// off the table, the target score and timeouts.
#include <gtest/gtest.h>

#include "game/rules/carom_rules.h"
#include "game/rules/rules_factory.h"
#include "rules_test_util.h"

namespace velk {
namespace {

// A contact sequence written as text: "c" a cushion, a digit the ball hit.
ShotReport sequence(std::string_view seq) {
    ShotReport r;
    // Events are stamped 0.1 apart in text order, so "c 1 c" gives times 0.1, 0.2 and 0.3, up to
    // rounding.
    double t = 0.1;
    for (char ch : seq) {
        // Spaces only make the text easier to read. They are skipped before the time step, so they
        // add no event and leave no gap in time.
        if (ch == ' ') continue;
        if (ch == 'c') {
            // Cushion contacts all carry the same id 2, so the rules see one cushion hit again and
            // again. A ball with id 2 differs from them only by the event kind.
            r.cue_events.push_back({t, CueEventKind::CUSHION, 2});
        } else {
            // Any character other than a space or "c" lands here and is read as one decimal digit,
            // so ids above 9 can't be written: '3' - '0' is 3.
            const int id = ch - '0';
            r.cue_events.push_back({t, CueEventKind::BALL, id});
            // Only the first ball sets this, since the field is no longer negative afterwards: "c
            // 3 c 1" gives 3. A text without a digit leaves the default.
            if (r.first_contact < 0) r.first_contact = id;
        }
        t += 0.1;
    }
    return r;
}

TEST(Carom, Verdicts) {
    struct Case {
        const char* name;
        bool three_cushion;
        std::string_view seq;
        std::vector<int> off;
        // Copied into the report's pocketed list. Together with the balls off the table it decides
        // what has to be put back.
        std::vector<int> pots;
        ShotResult expected;
        int player_after;
    };
    // Fields not named here keep their defaults and are still compared, so a stray foul or respot
    // in the verdict fails the case.
    const ShotResult point{.points = 1, .continues = true, .message_id = "MSG_CAROM_POINT"};
    const ShotResult miss{.next_player = 1, .message_id = "MSG_TURN_PASSES"};
    // In three-cushion the cushions count up to the contact with the second ball. "c 1 c c 3" has
    // one before ball 1 and two before ball 3, which makes three and scores. "1 c c 3" has two,
    // and "1 3 c c c" has none in time. In the last case the balls off the table come first in the
    // respot list and the pocketed ones follow without repeats: {0, 3} and {3, 1} give {0, 3, 1}.
    const Case cases[] = {
        {"free: 1 then 3, no cushion", false, "1 3", {}, {}, point, 0},
        {"free: 3 then 1 after cushions", false, "c 3 c 1", {}, {}, point, 0},
        {"free: only one ball", false, "c 1 c c", {}, {}, miss, 1},
        {"free: the same ball twice", false, "1 c 1", {}, {}, miss, 1},
        {"free: nothing touched", false, "", {}, {}, miss, 1},
        {"three cushions, then both balls", true, "c c c 1 3", {}, {}, point, 0},
        {"c, 1, c, c, 3 scores", true, "c 1 c c 3", {}, {}, point, 0},
        {"the same cushion three times counts", true, "c c c 3 1", {}, {}, point, 0},
        {"1, c, c, 3 does not", true, "1 c c 3", {}, {}, miss, 1},
        {"both balls before the cushions does not", true, "1 3 c c c", {}, {}, miss, 1},
        {"contacts with other ids are ignored", true, "c 1 c 2 c 3", {}, {}, point, 0},
        {"a ball off the table voids the point",
         false,
         "1 3",
         {3},
         {},
         {.legal = false,
          .fouls = {"FOUL_BALL_OFF_TABLE"},
          .next_player = 1,
          .respot = {3},
          .message_id = "MSG_TURN_PASSES"},
         1},
        {"each ball goes back once",
         true,
         "c c c 1 3",
         {0, 3},
         {3, 1},
         {.legal = false,
          .fouls = {"FOUL_BALL_OFF_TABLE"},
          .next_player = 1,
          .respot = {0, 3, 1},
          .message_id = "MSG_TURN_PASSES"},
         1},
    };
    // Shared by the whole loop: when a miss follows a point, a leftover points = 1 would break the
    // comparison.
    ShotResult refilled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CaromRules r;
        r.three_cushion = c.three_cushion;
        r.new_game(0);
        ShotReport rep = sequence(c.seq);
        rep.balls_off_table = c.off;
        rep.pocketed = c.pots;
        // The same verdict into one record refilled by every case: nothing of an
        // earlier verdict stays in it.
        r.clone()->apply_shot_into(rep, refilled);
        EXPECT_EQ(refilled, c.expected) << "refilled";
        // The clone took the first shot, so r is still in its opening state and must reach the
        // same verdict.
        EXPECT_EQ(r.apply_shot(rep), c.expected);
        EXPECT_EQ(r.current_player, c.player_after);
        // Player 0 shoots from 0 : 0, so the total equals the points of this shot, and a foul
        // gives the opponent nothing.
        EXPECT_EQ(r.scores, (std::array{c.expected.points, 0}));
        EXPECT_EQ(r.phase, Phase::PLAYING);
        // Holds even when the cue ball left the table, because ball 0 is then respotted.
        EXPECT_FALSE(r.ball_in_hand);
        // Pocketed balls return to the table, so none may be recorded as down.
        EXPECT_TRUE(r.down.empty());
    }
}

TEST(Carom, TargetScoreEndsTheGame) {
    CaromRules r;
    r.target_score = 3;
    r.new_game(1);
    EXPECT_EQ(r.target_score, 3);  // kept by a new game
    // Set after new_game, which resets the scores to zero. Player 1 needs one more point to reach
    // 3.
    r.scores = {1, 2};
    const ShotResult won = r.apply_shot(sequence("1 3"));
    // The winning shot still reads as a scoring one: the shooter stays next player and continues
    // is true, beside the game-over fields.
    EXPECT_EQ(won, (ShotResult{.points = 1,
                               .shooter = 1,
                               .next_player = 1,
                               .continues = true,
                               .game_over = true,
                               .winner = 1,
                               .reason = "REASON_CAROM_TARGET",
                               .message_id = "MSG_CAROM_POINT"}));
    EXPECT_EQ(r.phase, Phase::GAME_OVER);
    EXPECT_EQ(r.winner, 1);
    EXPECT_EQ(r.game_over_reason, "REASON_CAROM_TARGET");
    EXPECT_EQ(r.scores, (std::array{1, 3}));
    // A further scoring sequence returns the stored reason and leaves the score at 1 : 3.
    const ShotResult late = r.apply_shot(sequence("1 3"));
    EXPECT_EQ(late.message_id, "MSG_GAME_ALREADY_OVER");
    EXPECT_EQ(late.reason, "REASON_CAROM_TARGET");
    EXPECT_EQ(r.scores, (std::array{1, 3}));

    r.new_game(0);
    EXPECT_EQ(r.scores, (std::array{0, 0}));
    EXPECT_EQ(r.phase, Phase::PLAYING);
    // The tenth point of the default target.
    CaromRules ten;
    ten.new_game(0);
    // Both players stand at 9, so only the shooter's own tenth point can end the game.
    ten.scores = {9, 9};
    EXPECT_TRUE(ten.apply_shot(sequence("3 1")).game_over);
    EXPECT_EQ(ten.winner, 0);
}

TEST(Carom, TimeoutNeverAFoul) {
    CaromRules r;
    r.new_game(0);
    EXPECT_EQ(r.apply_timeout(true), (ShotResult{.next_player = 1, .message_id = "MSG_TIMEOUT_PASS"}));
    EXPECT_EQ(r.current_player, 1);
    EXPECT_FALSE(r.ball_in_hand);
    EXPECT_EQ(r.phase, Phase::PLAYING);
}

TEST(Carom, Queries) {
    auto free = RulesFactory::create("carom");
    auto three = RulesFactory::create("carom3");
    // These assertions stop the test on a wrong type, which the static casts below depend on.
    ASSERT_NE(dynamic_cast<CaromRules*>(free.get()), nullptr);
    ASSERT_NE(dynamic_cast<CaromRules*>(three.get()), nullptr);
    EXPECT_FALSE(static_cast<CaromRules&>(*free).three_cushion);
    EXPECT_TRUE(static_cast<CaromRules&>(*three).three_cushion);
    EXPECT_EQ(free->game_mode(), "carom");
    EXPECT_EQ(three->game_mode(), "carom3");
    three->new_game(0);
    EXPECT_EQ(three->game_mode(), "carom3");
    EXPECT_EQ(three->clone()->game_mode(), "carom3");
    EXPECT_EQ(three->ball_ids(), (std::vector<int>{1, 3}));
    EXPECT_EQ(three->legal_first_contacts(1), (std::vector<int>{1, 3}));
    EXPECT_EQ(three->initial_rack(5),
              (std::map<int, Vec2>{{0, {-0.635, -0.18}}, {1, {-0.635, 0.18}}, {3, {0.635, 0.0}}}));
    // The seed has no influence on the opening position.
    EXPECT_EQ(three->initial_rack(5), three->initial_rack(77));
    auto& c = static_cast<CaromRules&>(*three);
    c.scores = {4, 6};
    EXPECT_EQ(c.target_description(1).to_json(),
              nlohmann::json({{"kind", "carom"}, {"group", 0}, {"score", 6}, {"target", 10}}));

    const nlohmann::json rec = c.fields();
    for (const char* key : {"three_cushion", "scores", "target_score"}) EXPECT_TRUE(rec.contains(key)) << key;
    CaromRules back;
    std::string err;
    // The error text is printed if restoring fails, and the test stops before it reads fields that
    // were not filled.
    ASSERT_TRUE(back.restore_fields(rec, &err)) << err;
    EXPECT_TRUE(back.three_cushion);
    EXPECT_EQ(back.scores, (std::array{4, 6}));
}

TEST(RulesFactory, EveryMode) {
    for (const char* mode : {"8ball", "9ball", "snooker", "carom", "carom3"}) {
        auto r = RulesFactory::create(mode);
        EXPECT_EQ(r->game_mode(), mode);
        EXPECT_EQ(r->clone()->game_mode(), mode);
    }
}

}  // namespace
}  // namespace velk
