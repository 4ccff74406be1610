// 8-ball verdicts on hand-built shot reports: the whole result and the state
// after the shot.
#include <gtest/gtest.h>

#include "game/rules/eight_ball_rules.h"
#include "rules_test_util.h"

namespace velk {
namespace {

using G = Group;

// Position before the shot, laid over a fresh game. A case names only what differs from an open
// table in play with no ball down and no calls.
struct Start {
    Phase phase = Phase::PLAYING;
    // Indexed by player: {SOLIDS, STRIPES} gives player 0, who shoots in every verdict case, the
    // solids.
    std::array<Group, 2> groups{G::OPEN, G::OPEN};
    std::vector<int> down;
    // At 0 no call is judged. At 1 only the pocket of the 8 is called, once the group is cleared.
    // At 2 a ball is called on each shot after the break, and the pocket when the 8 is next.
    int call_level = 0;
};

// The state the rules object must hold after the shot, kept apart from the returned verdict so
// that a correct result with a wrong state change still fails. The cases and the check fill it by
// position, so the order of the members matters.
struct After {
    Phase phase;
    int current_player;
    bool ball_in_hand;
    bool behind_head;
    // Listed in ascending order, the way the rules return their ids, not in the order the balls
    // fell: a shot that scores {12, 2} leaves {2, 12} here.
    std::vector<int> down;
    std::array<Group, 2> groups;
    // Stays -1 while the game runs, so cases that end in play can leave out the winner and the
    // reason.
    int winner = -1;
    std::string reason;
    // Compares every member, so one added later is checked without further work here.
    bool operator==(const After&) const = default;
};

// GoogleTest uses this operator to print both sides when a comparison fails. The two ball-in-hand
// flags are written without a space between them: "bih 10" means in hand but not restricted to
// behind the head string.
std::ostream& operator<<(std::ostream& os, const After& a) {
    os << "phase " << int(a.phase) << " player " << a.current_player << " bih " << a.ball_in_hand
       << a.behind_head << " groups " << int(a.groups[0]) << int(a.groups[1]) << " winner " << a.winner
       << " '" << a.reason << "' down";
    for (int id : a.down) os << ' ' << id;
    return os;
}

// A shot report: first contact, pocketed balls with their pockets, the balls
// that touched a cushion after the first contact, the balls off the table.
struct Shot {
    // -1 stands for a shot that touched no ball, which the rules report as FOUL_NO_CONTACT.
    int first = -1;
    // The cue ball is entered here as ball 0, which is how a case describes a scratch.
    std::vector<std::pair<int, std::string>> pots;
    std::vector<int> cushions;
    std::vector<int> off;
    // Only cases that test calls fill these two. With an empty pocket and ball -1 nothing has been
    // called.
    std::string called_pocket;
    int called_ball = -1;

    // The break flag comes from the caller, which asks the rules object, so the report can't
    // disagree with the phase the case starts in.
    ShotReport report(bool is_break) const {
        ShotReport r;
        r.is_break = is_break;
        r.first_contact = first;
        // Each pair is split in two: the id goes into the ordered list, which the scored balls
        // follow, and the pocket into a map looked up by id. {{7, "Side_T"}, {8, "Corner_TL"}}
        // gives the list 7, 8 and two map entries.
        for (const auto& [id, pocket] : pots) {
            r.pocketed.push_back(id);
            r.pocket_names[id] = pocket;
        }
        r.cushion_ids_after_contact = cushions;
        r.balls_off_table = off;
        r.called_pocket = called_pocket;
        r.called_ball = called_ball;
        return r;
    }
};

// With these down the player on solids has cleared the group and is on the 8. The ids are
// ascending because the list is also compared with the state after the shot.
const std::vector<int> SOLIDS_DOWN = {1, 2, 3, 4, 5, 6, 7};

TEST(EightBall, Verdicts) {
    struct Case {
        const char* name;
        Start start;
        Shot shot;
        // The full verdict. Members not named must have their default value, so a case also proves
        // that no extra foul, respot or call status appears.
        ShotResult expected;
        After after;
    };
    // On the break the 8 is respotted instead of deciding the game, and it isn't recorded as down.
    // It may be hit first, and no cushion contact is needed. Pocketed balls assign no groups, even
    // with 3 and 12 down. A scratch gives ball in hand behind the head string, while later fouls
    // give it without that limit. The 8 leaving the table still loses.
    const Start brk{.phase = Phase::BREAK};
    // Groups are assigned only if the pocketed balls point to one of them: 2 and 4 give solids,
    // while 2 and 10 leave the table open although the shooter continues. Hitting the 8 first is a
    // foul, and pocketing it loses.
    const Start open{};
    // After a legal contact something must fall or touch a cushion, otherwise it's a foul.
    // Pocketing only ball 11 is legal for the player on solids: it's scored and goes down, but the
    // turn passes.
    const Start solids{.groups = {G::SOLIDS, G::STRIPES}};
    // The 8 wins here only on a shot without a foul. Whether the group is cleared is judged from
    // the state before the shot: with 1 to 6 down, pocketing 7 and 8 together loses. Balls from a
    // shot that ends the game are not added to the down set, so neither 7 nor 8 appears in it
    // afterwards.
    const Start cleared{.groups = {G::SOLIDS, G::STRIPES}, .down = SOLIDS_DOWN};
    // At level 1 the shot names only a pocket, and the rules report 8 as the called ball. At level
    // 2 the turn continues only if the called ball falls. On an open table that ball also decides
    // the group: calling 12 gives stripes even when 2 falls too. Touching another ball before the
    // called one is a foul. The call status is judged apart from fouls, so it reads "ok" when the
    // called ball drops on a scratch.
    const Case cases[] = {
        {"break pots only the 8: respotted, breaker continues",
         brk,
         {.first = 1, .pots = {{8, "Corner_TR"}}},
         {.continues = true, .respot = {8}, .scored = {8}, .message_id = "MSG_EIGHT_RESPOTTED"},
         {Phase::PLAYING, 0, false, false, {}, {G::OPEN, G::OPEN}}},
        {"break pots the 8 and the cue ball",
         brk,
         {.first = 1, .pots = {{8, "Corner_TR"}, {0, "Side_T"}}},
         {.legal = false,
          .fouls = {"FOUL_SCRATCH"},
          .next_player = 1,
          .ball_in_hand = true,
          .ball_in_hand_behind_head_string = true,
          .respot = {8},
          .scored = {8},
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, true, {}, {G::OPEN, G::OPEN}}},
        {"break scratch alone",
         brk,
         {.first = 5, .pots = {{0, "Side_T"}}, .cushions = {5}},
         {.legal = false,
          .fouls = {"FOUL_SCRATCH"},
          .next_player = 1,
          .ball_in_hand = true,
          .ball_in_hand_behind_head_string = true,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, true, {}, {G::OPEN, G::OPEN}}},
        {"break may hit the 8 first; nothing pocketed, no cushion, still legal",
         brk,
         {.first = 8},
         {.next_player = 1, .message_id = "MSG_TURN_PASSES"},
         {Phase::PLAYING, 1, false, false, {}, {G::OPEN, G::OPEN}}},
        {"break pots a solid and a stripe: no groups, continues",
         brk,
         {.first = 1, .pots = {{3, "Corner_TR"}, {12, "Side_B"}}},
         {.continues = true, .scored = {3, 12}, .message_id = "MSG_CONTINUE"},
         {Phase::PLAYING, 0, false, false, {3, 12}, {G::OPEN, G::OPEN}}},
        {"the 8 off the table on the break loses",
         brk,
         {.first = 1, .off = {8}},
         {.legal = false,
          .fouls = {"FOUL_BALL_OFF_TABLE"},
          .game_over = true,
          .winner = 1,
          .reason = "REASON_EIGHT_OFF_TABLE",
          .message_id = "MSG_LOSS"},
         {Phase::GAME_OVER, 0, false, false, {}, {G::OPEN, G::OPEN}, 1, "REASON_EIGHT_OFF_TABLE"}},
        {"open table, 2 and 4: solids",
         open,
         {.first = 2, .pots = {{2, "Corner_TL"}, {4, "Side_T"}}},
         {.continues = true,
          .groups_assigned = true,
          .shooter_group = 1,
          .scored = {2, 4},
          .message_id = "MSG_GROUPS_ASSIGNED"},
         {Phase::PLAYING, 0, false, false, {2, 4}, {G::SOLIDS, G::STRIPES}}},
        {"open table, 2 and 10: stays open, continues",
         open,
         {.first = 2, .pots = {{2, "Corner_TL"}, {10, "Side_T"}}},
         {.continues = true, .scored = {2, 10}, .message_id = "MSG_CONTINUE"},
         {Phase::PLAYING, 0, false, false, {2, 10}, {G::OPEN, G::OPEN}}},
        {"open table, the 8 first",
         open,
         {.first = 8, .cushions = {8}},
         {.legal = false,
          .fouls = {"FOUL_WRONG_FIRST_CONTACT"},
          .next_player = 1,
          .ball_in_hand = true,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, false, {}, {G::OPEN, G::OPEN}}},
        {"legal contact, no pot, no cushion",
         solids,
         {.first = 3},
         {.legal = false,
          .fouls = {"FOUL_NO_CUSHION"},
          .next_player = 1,
          .ball_in_hand = true,
          .shooter_group = 1,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, false, {}, {G::SOLIDS, G::STRIPES}}},
        {"no contact",
         solids,
         {.first = -1, .cushions = {}},
         {.legal = false,
          .fouls = {"FOUL_NO_CONTACT"},
          .next_player = 1,
          .ball_in_hand = true,
          .shooter_group = 1,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, false, {}, {G::SOLIDS, G::STRIPES}}},
        {"only the opponent's balls: turn passes, they are down",
         solids,
         {.first = 3, .pots = {{11, "Corner_BL"}}, .cushions = {3}},
         {.next_player = 1, .shooter_group = 1, .scored = {11}, .message_id = "MSG_TURN_PASSES"},
         {Phase::PLAYING, 1, false, false, {11}, {G::SOLIDS, G::STRIPES}}},
        {"an object ball off the table: foul and down",
         open,
         {.first = 1, .cushions = {1, 3}, .off = {3}},
         {.legal = false,
          .fouls = {"FOUL_BALL_OFF_TABLE"},
          .next_player = 1,
          .ball_in_hand = true,
          .message_id = "MSG_FOUL"},
         {Phase::PLAYING, 1, true, false, {3}, {G::OPEN, G::OPEN}}},
        {"the 8 with the group cleared wins",
         cleared,
         {.first = 8, .pots = {{8, "Corner_TL"}}},
         {.shooter_group = 1,
          .scored = {8},
          .game_over = true,
          .winner = 0,
          .reason = "REASON_EIGHT_POCKETED",
          .message_id = "MSG_WIN"},
         {Phase::GAME_OVER,
          0,
          false,
          false,
          SOLIDS_DOWN,
          {G::SOLIDS, G::STRIPES},
          0,
          "REASON_EIGHT_POCKETED"}},
        {"the 8 with a scratch loses",
         cleared,
         {.first = 8, .pots = {{8, "Corner_TL"}, {0, "Side_B"}}},
         {.legal = false,
          .fouls = {"FOUL_SCRATCH"},
          .shooter_group = 1,
          .scored = {8},
          .game_over = true,
          .winner = 1,
          .reason = "REASON_EIGHT_AND_SCRATCH",
          .message_id = "MSG_LOSS"},
         {Phase::GAME_OVER,
          0,
          false,
          false,
          SOLIDS_DOWN,
          {G::SOLIDS, G::STRIPES},
          1,
          "REASON_EIGHT_AND_SCRATCH"}},
        {"the 8 on another foul loses",
         cleared,
         {.first = 12, .pots = {{8, "Corner_TL"}}},
         {.legal = false,
          .fouls = {"FOUL_WRONG_FIRST_CONTACT"},
          .shooter_group = 1,
          .scored = {8},
          .game_over = true,
          .winner = 1,
          .reason = "REASON_EIGHT_FOUL",
          .message_id = "MSG_LOSS"},
         {Phase::GAME_OVER, 0, false, false, SOLIDS_DOWN, {G::SOLIDS, G::STRIPES}, 1, "REASON_EIGHT_FOUL"}},
        {"the last solid and the 8 together lose",
         {.groups = {G::SOLIDS, G::STRIPES}, .down = {1, 2, 3, 4, 5, 6}},
         {.first = 7, .pots = {{7, "Side_T"}, {8, "Corner_TL"}}},
         {.shooter_group = 1,
          .scored = {7, 8},
          .game_over = true,
          .winner = 1,
          .reason = "REASON_EIGHT_EARLY",
          .message_id = "MSG_LOSS"},
         {Phase::GAME_OVER,
          0,
          false,
          false,
          {1, 2, 3, 4, 5, 6},
          {G::SOLIDS, G::STRIPES},
          1,
          "REASON_EIGHT_EARLY"}},
        {"the 8 on an open table loses",
         open,
         {.first = 3, .pots = {{8, "Corner_TL"}}},
         {.scored = {8},
          .game_over = true,
          .winner = 1,
          .reason = "REASON_EIGHT_EARLY",
          .message_id = "MSG_LOSS"},
         {Phase::GAME_OVER, 0, false, false, {}, {G::OPEN, G::OPEN}, 1, "REASON_EIGHT_EARLY"}},
        {"level 1: the 8 in another pocket than called",
         {.groups = {G::SOLIDS, G::STRIPES}, .down = SOLIDS_DOWN, .call_level = 1},
         {.first = 8, .pots = {{8, "Side_T"}}, .called_pocket = "Corner_TL"},
         {.shooter_group = 1,
          .scored = {8},
          .game_over = true,
          .winner = 1,
          .reason = "REASON_EIGHT_WRONG_POCKET",
          .message_id = "MSG_LOSS",
          .call_required = true,
          .called_ball = 8,
          .call_status = "wrong_pocket"},
         {Phase::GAME_OVER,
          0,
          false,
          false,
          SOLIDS_DOWN,
          {G::SOLIDS, G::STRIPES},
          1,
          "REASON_EIGHT_WRONG_POCKET"}},
        {"level 1: the 8 in the called pocket wins",
         {.groups = {G::SOLIDS, G::STRIPES}, .down = SOLIDS_DOWN, .call_level = 1},
         {.first = 8, .pots = {{8, "Side_T"}}, .called_pocket = "Side_T"},
         {.shooter_group = 1,
          .scored = {8},
          .game_over = true,
          .winner = 0,
          .reason = "REASON_EIGHT_POCKETED",
          .message_id = "MSG_WIN",
          .call_required = true,
          .called_ball = 8,
          .call_status = "ok"},
         {Phase::GAME_OVER,
          0,
          false,
          false,
          SOLIDS_DOWN,
          {G::SOLIDS, G::STRIPES},
          0,
          "REASON_EIGHT_POCKETED"}},
        {"level 0: the pocket of the 8 is not judged",
         cleared,
         {.first = 8, .pots = {{8, "Side_T"}}, .called_pocket = "Corner_TL"},
         {.shooter_group = 1,
          .scored = {8},
          .game_over = true,
          .winner = 0,
          .reason = "REASON_EIGHT_POCKETED",
          .message_id = "MSG_WIN"},
         {Phase::GAME_OVER,
          0,
          false,
          false,
          SOLIDS_DOWN,
          {G::SOLIDS, G::STRIPES},
          0,
          "REASON_EIGHT_POCKETED"}},
        {"level 2: the called ball missed, another solid falls",
         {.groups = {G::SOLIDS, G::STRIPES}, .call_level = 2},
         {.first = 3, .pots = {{5, "Corner_BR"}}, .called_ball = 3},
         {.next_player = 1,
          .shooter_group = 1,
          .scored = {5},
          .message_id = "MSG_TURN_PASSES",
          .call_required = true,
          .called_ball = 3,
          .call_status = "missed"},
         {Phase::PLAYING, 1, false, false, {5}, {G::SOLIDS, G::STRIPES}}},
        {"level 2: the called ball falls",
         {.groups = {G::SOLIDS, G::STRIPES}, .call_level = 2},
         {.first = 3, .pots = {{3, "Corner_BR"}}, .called_ball = 3},
         {.continues = true,
          .shooter_group = 1,
          .scored = {3},
          .message_id = "MSG_CONTINUE",
          .call_required = true,
          .called_ball = 3,
          .call_status = "ok"},
         {Phase::PLAYING, 0, false, false, {3}, {G::SOLIDS, G::STRIPES}}},
        {"level 2, open table: the called stripe and a solid give stripes",
         {.call_level = 2},
         {.first = 12, .pots = {{12, "Corner_BR"}, {2, "Side_B"}}, .called_ball = 12},
         {.continues = true,
          .groups_assigned = true,
          .shooter_group = 2,
          .scored = {12, 2},
          .message_id = "MSG_GROUPS_ASSIGNED",
          .call_required = true,
          .called_ball = 12,
          .call_status = "ok"},
         {Phase::PLAYING, 0, false, false, {2, 12}, {G::STRIPES, G::SOLIDS}}},
        {"level 2, open table: called ball missed, no groups",
         {.call_level = 2},
         {.first = 12, .pots = {{2, "Side_B"}}, .called_ball = 12},
         {.next_player = 1,
          .scored = {2},
          .message_id = "MSG_TURN_PASSES",
          .call_required = true,
          .called_ball = 12,
          .call_status = "missed"},
         {Phase::PLAYING, 1, false, false, {2}, {G::OPEN, G::OPEN}}},
        {"level 2: first contact other than the called ball",
         {.groups = {G::SOLIDS, G::STRIPES}, .call_level = 2},
         {.first = 4, .pots = {{3, "Side_B"}}, .called_ball = 3},
         {.legal = false,
          .fouls = {"FOUL_WRONG_FIRST_CONTACT"},
          .next_player = 1,
          .ball_in_hand = true,
          .shooter_group = 1,
          .scored = {3},
          .message_id = "MSG_FOUL",
          .call_required = true,
          .called_ball = 3,
          .call_status = "ok"},
         {Phase::PLAYING, 1, true, false, {3}, {G::SOLIDS, G::STRIPES}}},
        {"level 2: no ball called, never continues",
         {.groups = {G::SOLIDS, G::STRIPES}, .call_level = 2},
         {.first = 4, .pots = {{4, "Side_B"}}},
         {.next_player = 1,
          .shooter_group = 1,
          .scored = {4},
          .message_id = "MSG_TURN_PASSES",
          .call_required = true,
          .called_ball = -1,
          .call_status = "missed"},
         {Phase::PLAYING, 1, false, false, {4}, {G::SOLIDS, G::STRIPES}}},
        {"a foul with the called ball pocketed reports ok",
         {.groups = {G::SOLIDS, G::STRIPES}, .call_level = 2},
         {.first = 3, .pots = {{3, "Side_B"}, {0, "Corner_TL"}}, .called_ball = 3},
         {.legal = false,
          .fouls = {"FOUL_SCRATCH"},
          .next_player = 1,
          .ball_in_hand = true,
          .shooter_group = 1,
          .scored = {3},
          .message_id = "MSG_FOUL",
          .call_required = true,
          .called_ball = 3,
          .call_status = "ok"},
         {Phase::PLAYING, 1, true, false, {3}, {G::SOLIDS, G::STRIPES}}},
        {"no call on the break at level 2",
         {.phase = Phase::BREAK, .call_level = 2},
         {.first = 1, .pots = {{6, "Side_B"}}},
         {.continues = true, .scored = {6}, .message_id = "MSG_CONTINUE"},
         {Phase::PLAYING, 0, false, false, {6}, {G::OPEN, G::OPEN}}},
    };
    // Kept across the cases so that a long verdict, with fouls, reason and call fields, is
    // followed by short ones that must not inherit any of it.
    ShotResult refilled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EightBallRules r;
        // Must come before the assignments below, since starting a game would overwrite the
        // position they set up.
        r.new_game(0);
        r.phase = c.start.phase;
        // Both flags are set from the phase: a break starts with the cue ball in hand behind the
        // head string, other positions with neither. A shot without a foul has to clear them, as
        // the break cases check.
        r.ball_in_hand = r.ball_in_hand_behind_head_string = c.start.phase == Phase::BREAK;
        r.groups = c.start.groups;
        // Added one by one to the set that new_game left, which holds no ball at this point.
        for (int id : c.start.down) r.down.insert(id);
        r.call_level = c.start.call_level;
        // The same verdict into one record refilled by every case: nothing of an
        // earlier verdict stays in it.
        r.clone()->apply_shot_into(c.shot.report(r.is_break_shot()), refilled);
        EXPECT_EQ(refilled, c.expected) << "refilled";
        // The clone was judged first, so r has not changed yet and is_break_shot still answers for
        // the starting phase. The report is built before apply_shot runs and moves the phase on.
        EXPECT_EQ(r.apply_shot(c.shot.report(r.is_break_shot())), c.expected);
        // Collected in the member order of After. The ids are read out of the set as a list so
        // that they can be compared with the expected vector.
        After got{r.phase,      r.current_player, r.ball_in_hand, r.ball_in_hand_behind_head_string,
                  r.down.ids(), r.groups,         r.winner,       r.game_over_reason};
        EXPECT_EQ(got, c.after);
    }
}

TEST(EightBall, Queries) {
    EightBallRules r;
    r.new_game(0);
    // Balls 3 and 9 are down, one of each group, so both are absent from the lists of legal
    // contacts below.
    r.down = {3, 8 + 1};
    // The phase is still the one new_game left, the break, in which the 8 may be hit first.
    EXPECT_EQ(r.legal_first_contacts(0), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}));
    r.phase = Phase::PLAYING;
    // In play on an open table the 8 drops out of the list, and all other balls still up remain
    // legal for either player.
    EXPECT_EQ(r.legal_first_contacts(1), (std::vector<int>{1, 2, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15}));
    // While the table is open a ball of either group counts for the shooter with 1, and the 8 is
    // neutral with 0.
    EXPECT_EQ(r.scoring_class(12, 0), 1);
    EXPECT_EQ(r.scoring_class(8, 0), 0);
    EXPECT_TRUE(r.table_open());
    // Player 0 now has the stripes. With five of the tests' solids cases giving the opposite
    // order, this also shows that the group and not the player number decides.
    r.groups = {G::STRIPES, G::SOLIDS};
    EXPECT_EQ(r.legal_first_contacts(0), (std::vector<int>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(r.legal_first_contacts(1), (std::vector<int>{1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(r.scoring_class(12, 0), 1);
    // Once groups are set, the opponent's balls give -1. The same ball 12 still gives 1, now
    // because it belongs to player 0.
    EXPECT_EQ(r.scoring_class(2, 0), -1);
    EXPECT_EQ(r.target_description(1).to_json(), nlohmann::json({{"kind", "group"}, {"group", 1}}));
    // Ball 9 is already down, so adding 10 to 15 clears the stripes. Player 1 still has six solids
    // up.
    for (int id : {10, 11, 12, 13, 14, 15}) r.down.insert(id);
    EXPECT_TRUE(r.group_cleared(0));
    EXPECT_FALSE(r.group_cleared(1));
    EXPECT_EQ(r.legal_first_contacts(0), (std::vector<int>{8}));

    // Call levels: the kind of call each player owes.
    struct Call {
        int level;
        Phase phase;
        int player;
        bool required;
        std::string_view kind;
    };
    // At level 1 only player 0 owes a call, the pocket for the 8. At level 2 player 1 must name a
    // ball as well, while player 0 still names a pocket. The break asks for none, even at level 2.
    const Call calls[] = {
        {0, Phase::PLAYING, 0, false, "none"}, {1, Phase::PLAYING, 0, true, "pocket"},
        {1, Phase::PLAYING, 1, false, "none"}, {2, Phase::PLAYING, 0, true, "pocket"},
        {2, Phase::PLAYING, 1, true, "ball"},  {2, Phase::BREAK, 1, false, "none"},
    };
    for (const auto& c : calls) {
        // Only level and phase change from row to row; the groups and the balls down stay as they
        // are.
        r.call_level = c.level;
        r.phase = c.phase;
        // The level and the player are added to the message because the loop sets no trace for its
        // rows.
        EXPECT_EQ(r.call_required(c.player), c.required) << c.level << " " << c.player;
        EXPECT_EQ(r.call_kind(c.player), c.kind) << c.level << " " << c.player;
    }
    // The 8 and the cue ball belong to neither group and share the value of an unassigned one.
    // Ball 9 is the lowest stripe.
    EXPECT_EQ(EightBallRules::group_of_ball(8), G::OPEN);
    EXPECT_EQ(EightBallRules::group_of_ball(0), G::OPEN);
    EXPECT_EQ(EightBallRules::group_of_ball(9), G::STRIPES);
}

}  // namespace
}  // namespace velk
