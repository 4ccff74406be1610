// 9-ball: the diamond rack and the verdicts on hand-built shot reports, the
// whole result and the state after the shot compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

#include "game/rules/nine_ball_rules.h"
#include "rules_test_util.h"

namespace velk {
namespace {

// Covers the 9-ball rules: slot positions and seeded racks, a table of single shots, a foul count
// kept over many turns, the lookup answers, and copying or restoring a game. The shot tests turn a
// Shot into a ShotReport, hand it to apply_shot, and compare the returned ShotResult or the fields
// left on the rules object. Start holds what a case sets before its shot, After what must be found
// later. rack_order matches positions by exact equality and leaves -1 in a slot no ball matches,
// so a rack must use the very values rack_slots gives.
std::vector<int> rack_order(const std::map<int, Vec2>& rack) {
    // Ball id per slot, so racks compare as permutations.
    const auto slots = NineBallRules::rack_slots();
    std::vector<int> order(slots.size(), -1);
    for (const auto& [id, pos] : rack)
        for (size_t s = 0; s < slots.size(); ++s)
            if (pos == slots[s]) order[s] = id;
    return order;
}

// The rows hold 1, 2, 3, 2 and 1 balls, so slots 0, 4 and 8 lie on the long axis at y 0. Rows are
// 0.0655581 apart, which is 0.0757 times half the square root of 3: slot 4, two rows back, sits at
// 0.635 + 2 * 0.0655581 = 0.7661162.
TEST(NineBall, RackSlots) {
    const auto slots = NineBallRules::rack_slots();
    EXPECT_DOUBLE_EQ(slots[0].x, 0.635);
    EXPECT_DOUBLE_EQ(slots[0].y, 0.0);
    EXPECT_NEAR(slots[4].x, 0.7661162, 1e-7);
    EXPECT_DOUBLE_EQ(slots[4].y, 0.0);
    EXPECT_NEAR(slots[8].x, 0.8972325, 1e-7);
    EXPECT_DOUBLE_EQ(slots[8].y, 0.0);
    EXPECT_NEAR(slots[1].x, 0.635 + 0.0655581, 1e-7);
    EXPECT_NEAR(slots[1].y, -0.0757 / 2, 1e-12);
    EXPECT_NEAR(slots[3].y, -0.0757, 1e-12);
    EXPECT_NEAR(slots[5].y, 0.0757, 1e-12);
}

TEST(NineBall, RackFromSeed) {
    NineBallRules r;
    const auto a = r.initial_rack(1234);
    ASSERT_EQ(a.size(), 9u);
    // Asked again of the same object and then of a new one: the rack must depend on the seed
    // alone, not on earlier calls.
    EXPECT_EQ(a, r.initial_rack(1234));
    EXPECT_EQ(a, NineBallRules().initial_rack(1234));
    // Pinned: the shuffle runs on the game's own generator, the same everywhere.
    EXPECT_EQ(rack_order(a), (std::vector<int>{1, 8, 2, 5, 9, 3, 7, 4, 6}));

    std::set<std::vector<int>> seen;
    const int64_t seeds[] = {0, 1, -1, 2, 99, 1234, int64_t{1} << 40, -987654321987654321};
    for (int64_t seed : seeds) {
        SCOPED_TRACE(seed);
        const std::vector<int> order = rack_order(r.initial_rack(seed));
        EXPECT_EQ(order[0], 1);
        EXPECT_EQ(order[NineBallRules::RACK_CENTER_SLOT], 9);
        // Sorting a copy proves a full permutation: a ball placed twice, or a slot left at -1 by
        // rack_order, would break the match.
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        seen.insert(order);
    }
    // All eight seeds must give different racks. A seed cut to 32 bits would fail here, since 1 <<
    // 40 would then meet 0.
    EXPECT_EQ(seen.size(), std::size(seeds));
    // The extreme seeds wrap in unsigned arithmetic; the generator seed keeps
    // 47 bits, so they meet the racks of -1 and 0.
    EXPECT_EQ(r.initial_rack(std::numeric_limits<int64_t>::max()), r.initial_rack(-1));
    EXPECT_EQ(r.initial_rack(std::numeric_limits<int64_t>::min()), r.initial_rack(0));
    // The set already holds the racks of 0, 1 and 2, so 47 new seeds can bring it from 8 to 55.
    // The bound leaves room for five chance repeats: with the 1 and the 9 fixed, just 7! = 5040
    // racks exist.
    for (int64_t seed = 0; seed < 50; ++seed) seen.insert(rack_order(r.initial_rack(seed)));
    EXPECT_GE(seen.size(), 50u);
}

// The option defaults repeat those of NineBallRules, which the Queries test pins, so a row names
// just what differs. Designated initializers need the fields in declaration order.
struct Start {
    Phase phase = Phase::PLAYING;
    std::vector<int> down;
    std::array<int, 2> fouls_in_row{0, 0};
    bool three_fouls_lose = false;
    bool illegal_break_ball_in_hand = true;
    bool break_scratch_kitchen_only = false;
};

// winner and reason default to a running game, so rows that play on leave them out. down is in
// ascending order: pots {9, 4} are expected as {4, 9}.
struct After {
    Phase phase;
    int current_player;
    bool ball_in_hand;
    bool behind_head;
    std::vector<int> down;
    std::array<int, 2> fouls_in_row;
    int winner = -1;
    std::string reason;
    bool operator==(const After&) const = default;
};

// Used by googletest on a mismatch. The flags print as a pair: bih 10 is ball in hand anywhere, 11
// behind the head string.
std::ostream& operator<<(std::ostream& os, const After& a) {
    os << "phase " << int(a.phase) << " player " << a.current_player << " bih " << a.ball_in_hand
       << a.behind_head << " fouls " << a.fouls_in_row[0] << a.fouls_in_row[1] << " winner " << a.winner
       << " '" << a.reason << "' down";
    for (int id : a.down) os << ' ' << id;
    return os;
}

// The defaults describe a shot that touched nothing, with -1 for no first contact. Id 0 in the
// lists is the cue ball, so pots = {0} is a scratch.
struct Shot {
    int first = -1;
    std::vector<int> pots;
    std::vector<int> cushions;
    std::vector<int> off;

    // The caller supplies the break flag, so the table can pass on what the rules object says
    // about the coming shot. Each potted id needs a pocket name, the cue ball's included.
    ShotReport report(bool is_break) const {
        ShotReport r;
        r.is_break = is_break;
        r.first_contact = first;
        r.pocketed = pots;
        for (int id : pots) r.pocket_names[id] = "Corner_TR";
        r.cushion_ids_after_contact = cushions;
        r.balls_off_table = off;
        return r;
    }
};

// Whole structs are compared, so an extra foul or a stray flag fails just as a missing one does.
// Fields a row leaves out are expected at their defaults.
TEST(NineBall, Verdicts) {
    struct Case {
        const char* name;
        Start start;
        Shot shot;
        ShotResult expected;
        After after;
    };
    const Start brk{.phase = Phase::BREAK};
    const Start play{};
    // On the break, potting {0, 3} is a scratch alone, because the 3 makes up for the missing
    // cushions; potting {0} adds FOUL_ILLEGAL_BREAK, because the cue ball counts neither as a pot
    // nor as a cushioned ball. Two fouls in one shot still raise the count by one. When a shot is
    // a foul, a 9 that fell goes into respot and stays out of down, while other object balls
    // remain down.
    const Case cases[] = {
        {"break: the 1 first, four object balls cushioned, nothing down",
         brk,
         {.first = 1, .cushions = {0, 2, 3, 4, 5}},
         {.next_player = 1, .message_id = "MSG_TURN_PASSES"},
         {Phase::PLAYING, 1, false, false, {}, {0, 0}}},
        {"break: three object balls and the cue ball cushioned",
         brk,
         {.first = 1, .cushions = {0, 2, 3, 4}},
         {.legal = false,
          .fouls = {"FOUL_ILLEGAL_BREAK"},
          .next_player = 1,
          .ball_in_hand = true,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, false, {}, {1, 0}}},
        {"illegal break without ball in hand anywhere: behind the head string",
         {.phase = Phase::BREAK, .illegal_break_ball_in_hand = false},
         {.first = 1, .cushions = {2, 3, 4}},
         {.legal = false,
          .fouls = {"FOUL_ILLEGAL_BREAK"},
          .next_player = 1,
          .ball_in_hand = true,
          .ball_in_hand_behind_head_string = true,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, true, {}, {1, 0}}},
        {"break that pockets a ball needs no cushions",
         brk,
         {.first = 1, .pots = {6}},
         {.continues = true, .scored = {6}, .message_id = "MSG_CONTINUE"},
         {Phase::PLAYING, 0, false, false, {6}, {0, 0}}},
        {"the 9 on the break wins",
         brk,
         {.first = 1, .pots = {9, 4}},
         {.scored = {9, 4},
          .game_over = true,
          .winner = 0,
          .reason = "REASON_NINE_POCKETED",
          .message_id = "MSG_WIN"},
         {Phase::GAME_OVER, 0, false, false, {4, 9}, {0, 0}, 0, "REASON_NINE_POCKETED"}},
        {"break scratch: ball in hand anywhere by default",
         brk,
         {.first = 1, .pots = {0, 3}},
         {.legal = false,
          .fouls = {"FOUL_SCRATCH"},
          .next_player = 1,
          .ball_in_hand = true,
          .scored = {3},
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, false, {3}, {1, 0}}},
        {"break scratch with the kitchen option",
         {.phase = Phase::BREAK, .break_scratch_kitchen_only = true},
         {.first = 1, .pots = {0}},
         {.legal = false,
          .fouls = {"FOUL_SCRATCH", "FOUL_ILLEGAL_BREAK"},
          .next_player = 1,
          .ball_in_hand = true,
          .ball_in_hand_behind_head_string = true,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, true, {}, {1, 0}}},
        {"the 9 after a wrong first contact is re-spotted",
         play,
         {.first = 9, .pots = {9}},
         {.legal = false,
          .fouls = {"FOUL_WRONG_FIRST_CONTACT"},
          .next_player = 1,
          .ball_in_hand = true,
          .respot = {9},
          .scored = {9},
          .message_id = "MSG_NINE_RESPOTTED"},
         {Phase::PLAYING, 1, true, false, {}, {1, 0}}},
        {"combination: the lowest first, the 9 falls",
         {.down = {1, 2}},
         {.first = 3, .pots = {5, 9}},
         {.scored = {5, 9},
          .game_over = true,
          .winner = 0,
          .reason = "REASON_NINE_POCKETED",
          .message_id = "MSG_WIN"},
         {Phase::GAME_OVER, 0, false, false, {1, 2, 5, 9}, {0, 0}, 0, "REASON_NINE_POCKETED"}},
        {"no contact",
         play,
         {.cushions = {}},
         {.legal = false,
          .fouls = {"FOUL_NO_CONTACT"},
          .next_player = 1,
          .ball_in_hand = true,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, false, {}, {1, 0}}},
        {"no cushion after a right contact",
         play,
         {.first = 1},
         {.legal = false,
          .fouls = {"FOUL_NO_CUSHION"},
          .next_player = 1,
          .ball_in_hand = true,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, false, {}, {1, 0}}},
        {"a legal safety passes the turn",
         play,
         {.first = 1, .cushions = {1}},
         {.next_player = 1, .message_id = "MSG_TURN_PASSES"},
         {Phase::PLAYING, 1, false, false, {}, {0, 0}}},
        {"an object ball off the table is down for good; the 9 off is re-spotted",
         play,
         {.first = 1, .pots = {2}, .off = {4, 9, 0}},
         {.legal = false,
          .fouls = {"FOUL_SCRATCH", "FOUL_BALL_OFF_TABLE"},
          .next_player = 1,
          .ball_in_hand = true,
          .respot = {9},
          .scored = {2},
          .message_id = "MSG_NINE_RESPOTTED"},
         {Phase::PLAYING, 1, true, false, {2, 4}, {1, 0}}},
        {"third foul in a row loses, even with the 9 down",
         {.fouls_in_row = {2, 1}, .three_fouls_lose = true},
         {.first = 5, .pots = {9}},
         {.legal = false,
          .fouls = {"FOUL_WRONG_FIRST_CONTACT"},
          .respot = {9},
          .scored = {9},
          .game_over = true,
          .winner = 1,
          .reason = "REASON_NINE_THREE_FOULS",
          .message_id = "MSG_LOSS"},
         {Phase::GAME_OVER, 0, false, false, {}, {3, 1}, 1, "REASON_NINE_THREE_FOULS"}},
        {"third foul without the option only counts",
         {.fouls_in_row = {2, 0}},
         {.first = 1, .pots = {0}, .cushions = {1}},
         {.legal = false,
          .fouls = {"FOUL_SCRATCH"},
          .next_player = 1,
          .ball_in_hand = true,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, false, {}, {3, 0}}},
        {"a legal shot resets the shooter's count only",
         {.fouls_in_row = {2, 2}, .three_fouls_lose = true},
         {.first = 1, .pots = {1}},
         {.continues = true, .scored = {1}, .message_id = "MSG_CONTINUE"},
         {Phase::PLAYING, 0, false, false, {1}, {0, 2}}},
    };
    ShotResult refilled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NineBallRules r;
        r.three_fouls_lose = c.start.three_fouls_lose;
        r.illegal_break_ball_in_hand = c.start.illegal_break_ball_in_hand;
        r.break_scratch_kitchen_only = c.start.break_scratch_kitchen_only;
        // new_game keeps the options set above but starts a fresh break, so the case's phase,
        // balls and counts must be written after it.
        r.new_game(0);
        r.phase = c.start.phase;
        r.ball_in_hand = r.ball_in_hand_behind_head_string = c.start.phase == Phase::BREAK;
        for (int id : c.start.down) r.down.insert(id);
        // Indexed by player, and player 0 shoots in each row. From {2, 1} a foul gives {3, 1},
        // which loses only with three_fouls_lose on; from {2, 2} a legal shot gives {0, 2}.
        r.fouls_in_row = c.start.fouls_in_row;
        // The same verdict into one record refilled by every case: nothing of an
        // earlier verdict stays in it.
        r.clone()->apply_shot_into(c.shot.report(r.is_break_shot()), refilled);
        EXPECT_EQ(refilled, c.expected) << "refilled";
        // The clone took the first run, so r still stands at the start state and is_break_shot
        // answers as before.
        EXPECT_EQ(r.apply_shot(c.shot.report(r.is_break_shot())), c.expected);
        After got{r.phase,      r.current_player, r.ball_in_hand, r.ball_in_hand_behind_head_string,
                  r.down.ids(), r.fouls_in_row,   r.winner,       r.game_over_reason};
        EXPECT_EQ(got, c.after);
    }
}

// A row of fouls is counted over a player's own turns, so the opponent's shots in between do not
// break it.
TEST(NineBall, ThreeFoulsAcrossTurnsAndTimeouts) {
    NineBallRules r;
    r.three_fouls_lose = true;
    r.new_game(0);
    // Both reports can be reused throughout: no shot here pots an object ball, so the 1 remains
    // the right first contact.
    const ShotReport scratch = Shot{.first = 1, .pots = {0}}.report(false);
    const ShotReport safety = Shot{.first = 1, .cushions = {1}}.report(false);
    r.apply_shot(Shot{.first = 1, .cushions = {2, 3, 4, 5}}.report(true));  // legal break, turn to 1
    r.apply_shot(safety);                                                   // 1 legal, turn to 0
    r.apply_shot(scratch);                                                  // 0: one
    r.apply_shot(scratch);                                                  // 1: one
    r.apply_timeout(true);                                                  // 0 times out: not counted
    // The timeout passes the turn but leaves the counts alone. Had it counted, player 0 would
    // stand at two here and lose two shots later, before player 1 does.
    EXPECT_EQ(r.fouls_in_row, (std::array{1, 1}));
    r.apply_shot(scratch);  // 1: two
    r.apply_shot(scratch);  // 0: two
    const ShotResult third = r.apply_shot(scratch);
    EXPECT_TRUE(third.game_over);
    EXPECT_EQ(third.winner, 0);
    EXPECT_EQ(third.reason, "REASON_NINE_THREE_FOULS");
    EXPECT_EQ(r.apply_shot(safety).message_id, "MSG_GAME_ALREADY_OVER");
    EXPECT_EQ(r.phase, Phase::GAME_OVER);
}

TEST(NineBall, Queries) {
    NineBallRules r;
    // The Verdicts table relies on these defaults. Start has no field for
    // break_requires_4_cushions, so each break there is judged with it on.
    EXPECT_TRUE(r.break_requires_4_cushions);
    EXPECT_TRUE(r.illegal_break_ball_in_hand);
    EXPECT_FALSE(r.break_scratch_kitchen_only);
    EXPECT_FALSE(r.three_fouls_lose);
    r.three_fouls_lose = true;
    r.new_game(1);
    EXPECT_TRUE(r.three_fouls_lose);  // options survive a new game
    EXPECT_EQ(r.game_mode(), "9ball");
    EXPECT_EQ(r.ball_ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(r.legal_first_contacts(0), (std::vector<int>{1}));
    r.down = {1, 2, 4};
    EXPECT_EQ(r.lowest_ball(), 3);
    EXPECT_EQ(r.legal_first_contacts(1), (std::vector<int>{3}));
    EXPECT_EQ(r.target_description(0).to_json(), nlohmann::json({{"kind", "lowest"}, {"ball", 3}}));
    EXPECT_EQ(r.scoring_class(9, 0), 1);
    r.down = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // With no ball left, -1 stands for none. legal_first_contacts must give an empty list and not
    // one holding -1, while target_description passes the -1 on.
    EXPECT_EQ(r.lowest_ball(), -1);
    EXPECT_TRUE(r.legal_first_contacts(0).empty());
    EXPECT_EQ(r.target_description(0).to_json(), nlohmann::json({{"kind", "lowest"}, {"ball", -1}}));
}

// Options and foul counts must travel by clone and by record alike. Two options are moved off
// their defaults first, since a copy that dropped them would otherwise look right.
TEST(NineBall, CloneAndFieldsCarryOptions) {
    NineBallRules live;
    live.three_fouls_lose = true;
    live.illegal_break_ball_in_hand = false;
    live.new_game(0);
    live.apply_shot(Shot{.first = 1, .pots = {0}}.report(true));  // break scratch: a foul
    const nlohmann::json rec = live.fields();
    for (const char* key : {"break_requires_4_cushions", "illegal_break_ball_in_hand",
                            "break_scratch_kitchen_only", "three_fouls_lose", "fouls_in_row"})
        EXPECT_TRUE(rec.contains(key)) << key;

    std::unique_ptr<Ruleset> trial = live.clone();
    auto& copy = static_cast<NineBallRules&>(*trial);
    EXPECT_TRUE(copy.three_fouls_lose);
    EXPECT_FALSE(copy.illegal_break_ball_in_hand);
    EXPECT_EQ(copy.fouls_in_row, (std::array{1, 0}));
    // The break foul passed the turn, so this scratch is player 1's and takes the clone to {1, 1}.
    trial->apply_shot(Shot{.first = 1, .pots = {0}}.report(false));
    EXPECT_EQ(live.fields(), rec);  // judging the clone leaves the live game as it was

    NineBallRules back;
    std::string err;
    ASSERT_TRUE(back.restore_fields(trial->fields(), &err)) << err;
    EXPECT_EQ(back.fields(), trial->fields());
    EXPECT_EQ(back.fouls_in_row, (std::array{1, 1}));
    nlohmann::json bad = rec;
    // A negative count refuses the record, and back must keep the {1, 1} it had from the clone.
    bad["fouls_in_row"] = {1, -1};
    EXPECT_FALSE(back.restore_fields(bad, &err));
    EXPECT_EQ(back.fouls_in_row, (std::array{1, 1}));
}

}  // namespace
}  // namespace velk
