// Snooker: verdicts on hand-built shot reports (the whole result and the
// frame state after the shot), nomination, timeouts, and the rack file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/rules/snooker_rack.h"
#include "game/rules/snooker_rules.h"
#include "game/snooker_geometry.h"
#include "physics/error_log.h"
#include "rules_test_util.h"

namespace velk {
namespace {

// Judges snooker shots from hand-built reports and checks how racks are loaded from JSON. For a
// verdict, a Frame is written into the rules, a Shot becomes a report, and both the returned
// result and the state left behind are compared whole. Further tests drive one rules object
// through timeouts, nominations, clones and saved fields. The rack tests go from parsing text,
// through reading files, to the rack used in play, which falls back to the spots when its file is
// broken. The rack path and the error sink outlive a single test, so whoever changes them puts
// them back.
const std::string RACK_FIXTURE = std::string(VELK_FIXTURES) + "/rules/snooker_rack.json";

// Lists the reds that are down when only the given ones are left: {9} gives 14 ids, and an empty
// list gives all 15, in rising order.
std::vector<int> reds_but(std::initializer_list<int> left) {
    std::vector<int> down;
    for (int id = 1; id <= 15; ++id)
        if (std::find(left.begin(), left.end(), id) == left.end()) down.push_back(id);
    return down;
}

// Takes its list by value, so the shared constants stay as they are. The new ids go at the end
// unsorted; callers add higher ids, which keeps the lists rising for the exact comparison in
// After.
std::vector<int> with(std::vector<int> ids, std::initializer_list<int> more) {
    ids.insert(ids.end(), more.begin(), more.end());
    return ids;
}

// Must stay above BLACK_ONLY, which copies it: objects at namespace scope in one file are
// initialised from top to bottom.
const std::vector<int> ALL_REDS = reds_but({});
// Only the black left on the table.
const std::vector<int> BLACK_ONLY = with(ALL_REDS, {16, 17, 18, 19, 20});

// The state before the shot. The defaults describe an opening frame, so a case names only what
// differs. Designated initialisers must follow the order of these members.
struct Frame {
    int player = 0;
    std::vector<int> down;
    bool color_turn = false;
    int selected_color = 21;
    // The colour due once the reds are gone and no free colour is owed. It moves from 16 to 21,
    // and stands at 22 after the black is potted for good.
    int clearance = 16;
    std::array<int, 2> scores{0, 0};
    std::array<int, 2> breaks{0, 0};
    bool black_decider = false;
};

// The state after the shot. The rows fill it by position, so a member added or moved here shifts
// the values in every row and in after_of.
struct After {
    Phase phase;
    int current_player;
    bool ball_in_hand;
    std::vector<int> down;
    bool color_turn;
    int clearance;
    std::array<int, 2> scores;
    std::array<int, 2> breaks;
    // Keeps the highest break of each player when a foul clears the running one: a foul on the
    // blue leaves breaks {0, 0} but best {1, 0}.
    std::array<int, 2> best_breaks;
    // The defaults from here on let a row stop after best_breaks when there is neither a decider
    // nor a winner.
    bool black_decider = false;
    int winner = -1;
    std::string reason;
    // Compares every member, but a new one tests nothing until after_of copies it from the rules.
    bool operator==(const After&) const = default;
};

// GoogleTest prints both states through this operator when a comparison fails; without it the
// message would show raw bytes.
std::ostream& operator<<(std::ostream& os, const After& a) {
    os << "phase " << int(a.phase) << " player " << a.current_player << " bih " << a.ball_in_hand
       << " colour " << a.color_turn << " clearance " << a.clearance << " scores " << a.scores[0] << "-"
       << a.scores[1] << " breaks " << a.breaks[0] << "," << a.breaks[1] << " best " << a.best_breaks[0]
       << "," << a.best_breaks[1] << " decider " << a.black_decider << " winner " << a.winner << " '"
       << a.reason << "' down";
    for (int id : a.down) os << ' ' << id;
    return os;
}

After after_of(const SnookerRules& r) {
    return {r.phase,  r.current_player, r.ball_in_hand, r.down.ids(),    r.color_turn, r.clearance,
            r.scores, r.breaks,         r.best_breaks,  r.black_decider, r.winner,     r.game_over_reason};
}

// Calls new_game first, because that resets what is not written here, such as the phase and the
// winner. The Timeouts test reuses one object after a finished frame and depends on this. The pots
// are only inserted, so they too need the empty set that new_game leaves.
void set_up(SnookerRules& r, const Frame& f) {
    r.new_game(f.player);
    // A new game starts with the ball in hand; it is cleared so that a hand seen after the shot
    // comes from the shot itself.
    r.ball_in_hand = false;
    for (int id : f.down) r.down.insert(id);
    r.color_turn = f.color_turn;
    r.selected_color = f.selected_color;
    r.clearance = f.clearance;
    r.scores = f.scores;
    r.breaks = f.breaks;
    // The best break may not lag behind the running one, so it starts equal to it.
    r.best_breaks = f.breaks;
    r.black_decider = f.black_decider;
}

// A shot: the cue ball's ball contacts in time order (the first is the
// first contact), pots, balls off the table.
struct Shot {
    std::vector<std::pair<double, int>> hits;
    std::vector<int> pots;
    std::vector<int> off;

    // Fills only contacts, pots and balls off the table. The rest keeps its defaults, so no
    // cushion is ever reported, and a red hit with nothing potted still has to pass as legal.
    ShotReport report() const {
        ShotReport r;
        for (const auto& [t, id] : hits) r.cue_events.push_back({t, CueEventKind::BALL, id});
        // Takes the front entry without sorting. With no hits the field keeps its default, which
        // the rules must judge as no contact.
        if (!hits.empty()) r.first_contact = hits.front().second;
        r.pocketed = pots;
        r.balls_off_table = off;
        return r;
    }
};

// One contact at 0.5 and any pots. The pots need not match the ball hit: hit(21, {0}) is a black
// struck first with the cue ball going in.
Shot hit(int id, std::vector<int> pots = {}) { return {{{0.5, id}}, std::move(pots), {}}; }

TEST(Snooker, Verdicts) {
    struct Case {
        const char* name;
        Frame frame;
        Shot shot;
        // Fields left out of a row keep the defaults of ShotResult and are compared as well, so a
        // row also states what must not happen.
        ShotResult expected;
        After after;
    };
    // Two rows from this frame bracket what counts as the same instant. The black 5e-11 after the
    // red is struck together with it and costs 7; at 2e-10 it comes later and the shot is legal.
    const Frame opening{};
    // The break of 1 stands for the red potted before, but the scores stay 0-0. That is why
    // potting the blue gives a score of 5 and a break of 6.
    const Frame on_blue{.color_turn = true, .selected_color = 19, .breaks = {1, 0}};
    // The smallest penalty. A colour is worth its id minus 14, and a foul costs the highest value
    // among the ball on and the balls at fault, but at least 4: the yellow (16) is worth 2 and
    // costs 4, the pink (20) costs 6.
    const ShotResult foul4{.penalty_points = 4,
                           .legal = false,
                           .fouls = {"FOUL_SN"},
                           .next_player = 1,
                           .message_id = "MSG_SN_FOUL"};
    // The rows on the last black turn on the score after the 7 points. 50 + 7 against 40 ends the
    // frame. 40 + 7 against 47 is level, so the black comes back, the turn goes to the other
    // player with the ball in hand, and the clearance stays at 21. A foul at 50-45 gives the
    // opponent 52 and the frame. A miss that hits the black first scores nothing and play goes on.
    const Case cases[] = {
        {"a red potted scores 1 and puts a colour on",
         opening,
         hit(3, {3}),
         {.points = 1, .continues = true, .scored = {3}, .message_id = "MSG_SN_POINT"},
         {Phase::PLAYING, 0, false, {3}, true, 16, {1, 0}, {1, 0}, {1, 0}}},
        {"two reds in one shot score 2",
         opening,
         hit(3, {3, 7}),
         {.points = 2, .continues = true, .scored = {3, 7}, .message_id = "MSG_SN_POINT"},
         {Phase::PLAYING, 0, false, {3, 7}, true, 16, {2, 0}, {2, 0}, {2, 0}}},
        {"a red hit and nothing potted passes the turn",
         opening,
         hit(3),
         {.next_player = 1, .message_id = "MSG_TURN_PASSES"},
         {Phase::PLAYING, 1, false, {}, false, 16, {0, 0}, {0, 0}, {0, 0}}},
        {"a colour first while on a red: max(4, its value)",
         opening,
         hit(19),
         {.penalty_points = 5,
          .legal = false,
          .fouls = {"FOUL_SN"},
          .next_player = 1,
          .message_id = "MSG_SN_FOUL"},
         {Phase::PLAYING, 1, false, {}, false, 16, {0, 5}, {0, 0}, {0, 0}}},
        {"the yellow first while on a red costs the least penalty",
         opening,
         hit(16),
         foul4,
         {Phase::PLAYING, 1, false, {}, false, 16, {0, 4}, {0, 0}, {0, 0}}},
        {"a red and the black at the same instant: foul of 7",
         opening,
         {{{0.5, 4}, {0.5 + 5e-11, 21}}},
         {.penalty_points = 7,
          .legal = false,
          .fouls = {"FOUL_SN"},
          .next_player = 1,
          .message_id = "MSG_SN_FOUL"},
         {Phase::PLAYING, 1, false, {}, false, 16, {0, 7}, {0, 0}, {0, 0}}},
        {"the black just after the red is no foul",
         opening,
         {{{0.5, 4}, {0.5 + 2e-10, 21}}},
         {.next_player = 1, .message_id = "MSG_TURN_PASSES"},
         {Phase::PLAYING, 1, false, {}, false, 16, {0, 0}, {0, 0}, {0, 0}}},
        {"in-off while on a red: 4 and the cue ball in hand in the D",
         opening,
         hit(2, {2, 0}),
         {.penalty_points = 4,
          .legal = false,
          .fouls = {"FOUL_SN"},
          .next_player = 1,
          .ball_in_hand = true,
          .ball_in_hand_behind_head_string = true,
          .message_id = "MSG_SN_FOUL"},
         {Phase::PLAYING, 1, true, {2}, false, 16, {0, 4}, {0, 0}, {0, 0}}},
        {"no contact at all",
         opening,
         {},
         foul4,
         {Phase::PLAYING, 1, false, {}, false, 16, {0, 4}, {0, 0}, {0, 0}}},
        {"the nominated colour potted is re-spotted, back on the reds",
         on_blue,
         hit(19, {19}),
         {.points = 5, .continues = true, .respot = {19}, .scored = {19}, .message_id = "MSG_SN_POINT"},
         {Phase::PLAYING, 0, false, {}, false, 16, {5, 0}, {6, 0}, {6, 0}}},
        {"the nominated colour and a red potted: foul, the red stays down",
         on_blue,
         hit(19, {19, 5}),
         {.penalty_points = 5,
          .legal = false,
          .fouls = {"FOUL_SN"},
          .next_player = 1,
          .respot = {19},
          .message_id = "MSG_SN_FOUL"},
         {Phase::PLAYING, 1, false, {5}, false, 16, {0, 5}, {0, 0}, {1, 0}}},
        {"a red first while on the blue costs 5",
         on_blue,
         hit(8),
         {.penalty_points = 5,
          .legal = false,
          .fouls = {"FOUL_SN"},
          .next_player = 1,
          .message_id = "MSG_SN_FOUL"},
         {Phase::PLAYING, 1, false, {}, false, 16, {0, 5}, {0, 0}, {1, 0}}},
        {"the pink potted on the blue: the higher value counts",
         on_blue,
         hit(20, {20}),
         {.penalty_points = 6,
          .legal = false,
          .fouls = {"FOUL_SN"},
          .next_player = 1,
          .respot = {20},
          .message_id = "MSG_SN_FOUL"},
         {Phase::PLAYING, 1, false, {}, false, 16, {0, 6}, {0, 0}, {1, 0}}},
        {"a colour off the table is re-spotted once",
         on_blue,
         {{{0.5, 19}}, {19}, {19, 17}},
         {.penalty_points = 5,
          .legal = false,
          .fouls = {"FOUL_SN"},
          .next_player = 1,
          .respot = {19, 17},
          .message_id = "MSG_SN_FOUL"},
         {Phase::PLAYING, 1, false, {}, false, 16, {0, 5}, {0, 0}, {1, 0}}},
        {"the last red potted puts a colour on",
         {.down = reds_but({9})},
         hit(9, {9}),
         {.points = 1, .continues = true, .scored = {9}, .message_id = "MSG_SN_POINT"},
         {Phase::PLAYING, 0, false, ALL_REDS, true, 16, {1, 0}, {1, 0}, {1, 0}}},
        {"the colour after the last red is re-spotted; the clearance begins",
         {.down = ALL_REDS, .color_turn = true, .selected_color = 21, .breaks = {1, 0}},
         hit(21, {21}),
         {.points = 7, .continues = true, .respot = {21}, .scored = {21}, .message_id = "MSG_SN_POINT"},
         {Phase::PLAYING, 0, false, ALL_REDS, false, 16, {7, 0}, {8, 0}, {8, 0}}},
        {"clearance: the yellow potted stays down",
         {.down = ALL_REDS},
         hit(16, {16}),
         {.points = 2, .continues = true, .scored = {16}, .message_id = "MSG_SN_POINT"},
         {Phase::PLAYING, 0, false, with(ALL_REDS, {16}), false, 17, {2, 0}, {2, 0}, {2, 0}}},
        {"clearance: a colour out of order is a foul and comes back",
         {.down = with(ALL_REDS, {16}), .clearance = 17},
         hit(19, {19}),
         {.penalty_points = 5,
          .legal = false,
          .fouls = {"FOUL_SN"},
          .next_player = 1,
          .respot = {19},
          .message_id = "MSG_SN_FOUL"},
         {Phase::PLAYING, 1, false, with(ALL_REDS, {16}), false, 17, {0, 5}, {0, 0}, {0, 0}}},
        {"the last black with the shooter ahead ends the frame",
         {.down = BLACK_ONLY, .clearance = 21, .scores = {50, 40}, .breaks = {10, 0}},
         hit(21, {21}),
         {.points = 7,
          .continues = true,
          .scored = {21},
          .game_over = true,
          .winner = 0,
          .reason = "REASON_SN_SCORE",
          .message_id = "MSG_SN_POINT"},
         {Phase::GAME_OVER,
          0,
          false,
          with(BLACK_ONLY, {21}),
          false,
          22,
          {57, 40},
          {17, 0},
          {17, 0},
          false,
          0,
          "REASON_SN_SCORE"}},
        {"the last black that levels the scores starts the decider",
         {.down = BLACK_ONLY, .clearance = 21, .scores = {40, 47}, .breaks = {7, 0}},
         hit(21, {21}),
         {.points = 7,
          .next_player = 1,
          .ball_in_hand = true,
          .ball_in_hand_behind_head_string = true,
          .respot = {21},
          .scored = {21},
          .message_id = "MSG_SN_DECIDER"},
         {Phase::PLAYING, 1, true, BLACK_ONLY, false, 21, {47, 47}, {14, 0}, {14, 0}, true}},
        {"a foul on the last black hands the frame to the opponent",
         {.down = BLACK_ONLY, .clearance = 21, .scores = {50, 45}},
         {},
         {.penalty_points = 7,
          .legal = false,
          .fouls = {"FOUL_SN"},
          .game_over = true,
          .winner = 1,
          .reason = "REASON_SN_SCORE",
          .message_id = "MSG_SN_FOUL"},
         {Phase::GAME_OVER,
          0,
          false,
          BLACK_ONLY,
          false,
          21,
          {50, 52},
          {0, 0},
          {0, 0},
          false,
          1,
          "REASON_SN_SCORE"}},
        {"the last black missed safely: the frame goes on",
         {.down = BLACK_ONLY, .clearance = 21, .scores = {50, 45}},
         {{{0.5, 21}}},
         {.next_player = 1, .message_id = "MSG_TURN_PASSES"},
         {Phase::PLAYING, 1, false, BLACK_ONLY, false, 21, {50, 45}, {0, 0}, {0, 0}}},
        {"decider: a legal black wins",
         {.player = 1, .down = BLACK_ONLY, .clearance = 21, .scores = {47, 47}, .black_decider = true},
         hit(21, {21}),
         {.points = 7,
          .shooter = 1,
          .next_player = 1,
          .continues = true,
          .scored = {21},
          .game_over = true,
          .winner = 1,
          .reason = "REASON_SN_SCORE",
          .message_id = "MSG_SN_POINT"},
         {Phase::GAME_OVER,
          1,
          false,
          with(BLACK_ONLY, {21}),
          false,
          22,
          {47, 54},
          {0, 7},
          {0, 7},
          true,
          1,
          "REASON_SN_SCORE"}},
        {"decider: an in-off loses",
         {.player = 1, .down = BLACK_ONLY, .clearance = 21, .scores = {47, 47}, .black_decider = true},
         hit(21, {0}),
         {.penalty_points = 7,
          .legal = false,
          .fouls = {"FOUL_SN"},
          .shooter = 1,
          .next_player = 1,
          .ball_in_hand = true,
          .ball_in_hand_behind_head_string = true,
          .game_over = true,
          .winner = 0,
          .reason = "REASON_SN_SCORE",
          .message_id = "MSG_SN_FOUL"},
         {Phase::GAME_OVER,
          1,
          false,
          BLACK_ONLY,
          false,
          21,
          {54, 47},
          {0, 0},
          {0, 0},
          true,
          0,
          "REASON_SN_SCORE"}},
    };
    // Declared outside the loop so that leftovers of one row, such as a winner or a respot list,
    // would show up in the next.
    ShotResult refilled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SnookerRules r;
        // Every row gets its own rules object, so no row depends on the ones before it.
        set_up(r, c.frame);
        // The same verdict into one record refilled by every case: nothing of an
        // earlier verdict stays in it.
        r.clone()->apply_shot_into(c.shot.report(), refilled);
        // That verdict was given by a clone, so r is still in the starting frame for the line
        // below. Judging on r itself would apply the shot twice.
        EXPECT_EQ(refilled, c.expected) << "refilled";
        EXPECT_EQ(r.apply_shot(c.shot.report()), c.expected);
        // Valid only after apply_shot has run on r: the state is read from the object, not from
        // the result.
        EXPECT_EQ(after_of(r), c.after);
    }
}

TEST(Snooker, Timeouts) {
    SnookerRules r;
    set_up(r, {.color_turn = true, .selected_color = 20, .breaks = {1, 0}});
    r.ball_in_hand = true;  // the shooter's hand after an in-off lapses: no hand for the opponent
    // The pink was on, so the timeout costs max(4, 6) = 6. The result gives the opponent no ball
    // in hand.
    EXPECT_EQ(r.apply_timeout(false), (ShotResult{.penalty_points = 6,
                                                  .legal = false,
                                                  .fouls = {"FOUL_SN"},
                                                  .next_player = 1,
                                                  .message_id = "MSG_SN_FOUL"}));
    // The colour turn lapses and the break is cleared, while the best break of 1 stays.
    EXPECT_EQ(after_of(r), (After{Phase::PLAYING, 1, false, {}, false, 16, {0, 6}, {0, 0}, {1, 0}}));

    // Only the black left: the penalty of 7 ends the frame, or levels it.
    set_up(r, {.down = BLACK_ONLY, .clearance = 21, .scores = {30, 20}});
    // 20 + 7 = 27 is still below 30, so the player who ran out of time wins the frame. Unlike a
    // foul shot on the last black, this result names the opponent as next player even though the
    // frame is over.
    ShotResult end = r.apply_timeout(true);
    EXPECT_EQ(end, (ShotResult{.penalty_points = 7,
                               .legal = false,
                               .fouls = {"FOUL_SN"},
                               .next_player = 1,
                               .game_over = true,
                               .winner = 0,
                               .reason = "REASON_SN_SCORE",
                               .message_id = "MSG_SN_FOUL"}));
    EXPECT_EQ(r.phase, Phase::GAME_OVER);
    // A timeout after the end must change nothing. If the penalty were applied again, the score
    // below would be 30-34.
    const ShotResult late = r.apply_timeout(true);
    EXPECT_EQ(late.message_id, "MSG_GAME_ALREADY_OVER");
    EXPECT_EQ(late.next_player, 1);
    EXPECT_EQ(r.scores, (std::array{30, 27}));

    // 23 + 7 levels the scores at 30, so this timeout leads to the decider instead of ending the
    // frame.
    set_up(r, {.down = BLACK_ONLY, .clearance = 21, .scores = {30, 23}});
    const ShotResult decider = r.apply_timeout(true);
    EXPECT_EQ(decider.message_id, "MSG_SN_DECIDER");
    // The black is listed for re-spotting although it was never potted: the decider starts with it
    // on its spot.
    EXPECT_EQ(decider.respot, (std::vector<int>{21}));
    EXPECT_TRUE(decider.ball_in_hand);
    EXPECT_TRUE(r.black_decider);
    EXPECT_EQ(r.current_player, 1);
    EXPECT_EQ(r.legal_first_contacts(1), (std::vector<int>{21}));
}

TEST(Snooker, NominationAndBallOn) {
    SnookerRules r;
    r.new_game(0);
    EXPECT_EQ(r.phase, Phase::PLAYING);
    EXPECT_TRUE(r.ball_in_hand);
    EXPECT_TRUE(r.ball_in_hand_behind_head_string);
    EXPECT_EQ(r.reds_left(), 15);
    EXPECT_EQ(r.legal_first_contacts(0), ALL_REDS);
    EXPECT_FALSE(r.needs_color());
    // A refused nomination must leave the earlier choice alone, as the next check shows.
    EXPECT_FALSE(r.nominate_color(19));  // no colour is on
    EXPECT_EQ(r.selected_color, 21);

    // Potting a red is what puts a colour on; the nominations below are refused without it.
    r.apply_shot(hit(1, {1}).report());
    ASSERT_TRUE(r.needs_color());
    EXPECT_EQ(r.legal_first_contacts(0), (std::vector<int>{21}));  // the last nomination stands
    // The cue ball, two reds and ids on either side of the colours. 15 and 22 are the nearest ids
    // outside the valid range of 16 to 21.
    for (int bad : {0, 5, 15, 22, -1}) EXPECT_FALSE(r.nominate_color(bad)) << bad;
    // Put down by hand, so that the refusal below comes from the ball being down and not from its
    // id.
    r.down.insert(17);
    EXPECT_FALSE(r.nominate_color(17));  // a colour that is down
    EXPECT_TRUE(r.nominate_color(18));
    EXPECT_EQ(r.selected_color, 18);
    // Asked for player 1 while player 0 is at the table: the ball on belongs to the frame, so both
    // get the same answer.
    EXPECT_EQ(r.legal_first_contacts(1), (std::vector<int>{18}));
    // The colour turn and the nominated 18 are still in place, so these checks show that the
    // decider overrides both.
    r.black_decider = true;
    EXPECT_FALSE(r.needs_color());
    EXPECT_FALSE(r.nominate_color(19));
    EXPECT_EQ(r.legal_first_contacts(0), (std::vector<int>{21}));

    // Must be cleared before the clearance is checked, or the answer would still be the black.
    r.black_decider = false;
    r.color_turn = false;
    // Brings the 17 back as well as the red, so only the fifteen reds are down once the loop has
    // run.
    r.down = {};
    for (int id : ALL_REDS) r.down.insert(id);
    // The yellow and the green are not down here, yet the 18 is on: with the reds gone, the ball
    // on is read from this field and not worked out from the balls left.
    r.clearance = 18;
    EXPECT_EQ(r.legal_first_contacts(0), (std::vector<int>{18}));
    r.scores = {12, 30};
    r.breaks = {0, 9};
    r.current_player = 0;
    // Each player's own score and break, the ball on of the player to move.
    EXPECT_EQ(
        r.target_description(1).to_json(),
        nlohmann::json({{"kind", "snooker"}, {"group", 0}, {"score", 30}, {"break", 9}, {"target", 18}}));
    EXPECT_EQ(r.target_description(0).to_json()["score"], 12);
    // The pink gives 20 - 14 = 6 and any red gives 1.
    EXPECT_EQ(r.scoring_class(20, 1), 6);
    EXPECT_EQ(r.scoring_class(3, 0), 1);
    EXPECT_EQ(r.game_mode(), "snooker");
    // Fifteen reds and six colours; the cue ball is not among them.
    EXPECT_EQ(r.ball_ids().size(), 21u);
}

TEST(Snooker, CloneAndFields) {
    SnookerRules live;
    live.new_game(0);
    live.apply_shot(hit(1, {1}).report());
    live.nominate_color(19);
    // Taken after a pot and a nomination, so the copies below have more than default values to
    // carry over.
    const nlohmann::json before = live.fields();
    for (const char* key :
         {"scores", "breaks", "best_breaks", "color_turn", "selected_color", "clearance", "black_decider"})
        EXPECT_TRUE(before.contains(key)) << key;

    // A clone has to be independent, so that a shot can be tried on it while the live frame stays
    // as it was.
    std::unique_ptr<Ruleset> trial = live.clone();
    EXPECT_EQ(trial->fields(), before);
    trial->apply_shot(hit(19, {19}).report());
    // 1 for the red, carried over from the live frame, and 5 for the blue. The cast is needed
    // because clone returns the base type.
    EXPECT_EQ(static_cast<SnookerRules&>(*trial).scores, (std::array{6, 0}));
    EXPECT_EQ(live.fields(), before);

    // Never given a new game, so restore_fields has to supply the whole state by itself.
    SnookerRules back;
    std::string err;
    ASSERT_TRUE(back.restore_fields(trial->fields(), &err)) << err;
    EXPECT_EQ(back.fields(), trial->fields());
    nlohmann::json bad = before;
    // The highest red, one below the first colour. Restoring must check the range and not just the
    // type.
    bad["selected_color"] = 15;
    EXPECT_FALSE(back.restore_fields(bad, &err));
}

// --- the rack file ---

class TempDir {
public:
    // Create it only inside a running test: current_test_info() returns null elsewhere. The test's
    // name keeps the directories of different tests apart.
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("velk_snooker_rack_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path_);
    }
    // Removes the directory with everything in it, so paths handed out by write are dead once the
    // object goes.
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Writing to a name already in use replaces the text, which lets a test mend a broken file in
    // place.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string file = (path_ / name).string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(file) << text;
        return file;
    }
    // Only joins the names and creates nothing, which makes it the way to name a missing file.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Counts the texts written to the error log while it lives.
class ErrorCount {
public:
    ErrorCount() {
        // The sink holds a pointer to this object, so the object must stay where it is while
        // installed. The text arrives as a view and is copied into a string, since the view may
        // not outlive the call.
        previous_ = set_error_sink([this](std::string_view text) { texts.emplace_back(text); });
    }
    // Puts the earlier sink back. Without this, the next error would be written into a destroyed
    // object.
    ~ErrorCount() { set_error_sink(previous_); }
    std::vector<std::string> texts;

private:
    ErrorSink previous_;
};

TEST(SnookerRack, FileOnTheSpots) {
    const SnookerRackFile file = SnookerRack::read(RACK_FIXTURE);
    ASSERT_TRUE(file.ok()) << file.error;
    // The cue ball, fifteen reds and six colours.
    ASSERT_EQ(file.balls.size(), 22u);
    for (int id : Snooker::COLORS) {
        EXPECT_NEAR(file.balls.at(id).x, Snooker::spot(id)->x, 1e-9) << id;
        EXPECT_NEAR(file.balls.at(id).y, Snooker::spot(id)->y, 1e-9) << id;
    }
    EXPECT_NEAR(file.balls.at(0).x, Snooker::HEAD.x, 1e-9);
    EXPECT_NEAR(file.balls.at(0).y, Snooker::HEAD.y, 1e-9);
    // Written in the model's units: scaled to the game's ball on reading.
    EXPECT_NEAR(file.balls.at(1).x, 0.94477 * Snooker::SCALE, 1e-12);

    // The rack built from the spots is the same rack.
    const std::map<int, Vec2> spots = SnookerRack::on_spots();
    ASSERT_EQ(spots.size(), 22u);
    for (const auto& [id, p] : spots) {
        EXPECT_NEAR(p.x, file.balls.at(id).x, 1e-6) << id;
        EXPECT_NEAR(p.y, file.balls.at(id).y, 1e-6) << id;
    }
    // No two balls overlap.
    for (auto a = spots.begin(); a != spots.end(); ++a)
        for (auto b = std::next(a); b != spots.end(); ++b)
            EXPECT_GT((a->second - b->second).length(), 2 * C::R) << a->first << " " << b->first;

    // The ruleset racks from the file in use, seed ignored.
    const std::string saved = SnookerRack::path();
    SnookerRack::set_path(RACK_FIXTURE);
    SnookerRules rules;
    // The two seeds must give equal racks, since snooker has nothing to shuffle.
    EXPECT_EQ(rules.initial_rack(1), file.balls);
    EXPECT_EQ(rules.initial_rack(1234), file.balls);
    SnookerRack::set_path(saved);
}

TEST(SnookerRack, BrokenFilesAreRefused) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"rack\": {\"1\": [0.1, 0.2]", "not valid JSON"},
        {"[]", "no \"rack\" object"},
        {"{\"balls\": {}}", "no \"rack\" object"},
        {"{\"rack\": [[0, 0]]}", "no \"rack\" object"},
        {"{\"rack\": {\"22\": [0, 0]}}", "\"22\" is not a ball id"},
        {"{\"rack\": {\"-1\": [0, 0]}}", "\"-1\" is not a ball id"},
        {"{\"rack\": {\"red\": [0, 0]}}", "\"red\" is not a ball id"},
        {"{\"rack\": {\" 1\": [0, 0]}}", "\" 1\" is not a ball id"},
        {"{\"rack\": {\"1\": [0]}}", "ball 1: the position is not [x, y]"},
        {"{\"rack\": {\"1\": [0, \"y\"]}}", "ball 1: the position is not [x, y]"},
        {"{\"rack\": {\"1\": {\"x\": 0, \"y\": 0}}}", "ball 1: the position is not [x, y]"},
        {"{\"rack\": {\"0\": [0, 0]}}", "the rack holds no object ball"},
        {"{\"rack\": {}}", "the rack holds no object ball"},
    };
    // Messages are compared in full, so a change of wording has to be made here too. parse gives
    // the bare reason; read puts the path in front.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SnookerRackFile got = SnookerRack::parse(c.text);
        EXPECT_EQ(got.error, c.error);
        // A refused file yields no balls at all, even if some entries before the fault were good.
        EXPECT_TRUE(got.balls.empty());
    }
    // 0 and 21 are the two ends of the accepted range, whose neighbours -1 and 22 are refused
    // above. A single object ball is enough for a rack.
    const SnookerRackFile partial = SnookerRack::parse(R"({"rack": {"0": [-1, 0], "21": [1.4605, 0]}})");
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ(partial.balls.size(), 2u);  // the other balls start out of play

    TempDir dir;
    const std::string missing = dir.file("missing.json");
    EXPECT_EQ(SnookerRack::read(missing).error, missing + " could not be opened");
    const std::string broken = dir.write("broken.json", "{\"rack\": 5}");
    EXPECT_EQ(SnookerRack::read(broken).error, broken + ": no \"rack\" object");
}

TEST(SnookerRack, FaultReportedOnceNeverAPoolRack) {
    TempDir dir;
    // A path of its own matters here: for_play remembers its answer for a path, so a path used
    // elsewhere could already have one.
    const std::string path = dir.write("rack.json", "{ not json");
    // Installed before the first for_play call, because the fault is reported only then.
    ErrorCount errors;
    const std::map<int, Vec2>& first = SnookerRack::for_play(path);
    // ASSERT, because the next check indexes the first text.
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(errors.texts[0],
              "snooker rack: " + path + ": not valid JSON; the balls are set on their spots");
    // A full snooker rack, not an empty map (which would give the pool triangle).
    EXPECT_EQ(first, SnookerRack::on_spots());

    // Read once: mending the file later changes nothing, and nothing more is logged.
    dir.write("rack.json", R"({"rack": {"0": [0, 0], "1": [0.5, 0]}})");
    // Compares addresses, not contents: the same map must come back, so callers may hold on to the
    // reference.
    EXPECT_EQ(&SnookerRack::for_play(path), &first);
    EXPECT_EQ(errors.texts.size(), 1u);

    // A second path gets its own rack; the fallback kept for the broken file does not spread to
    // it.
    const std::map<int, Vec2>& good = SnookerRack::for_play(RACK_FIXTURE);
    EXPECT_EQ(good, SnookerRack::read(RACK_FIXTURE).balls);
    EXPECT_EQ(&SnookerRack::for_play(RACK_FIXTURE), &good);
    EXPECT_EQ(errors.texts.size(), 1u);
}

// The game's own file, once the asset build has written it.
TEST(SnookerRack, ResourceFileRacksEveryBall) {
    const std::string path = SnookerRack::default_path();
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not generated in this build";
    const SnookerRackFile file = SnookerRack::read(path);
    ASSERT_TRUE(file.ok()) << file.error;
    // A file may legally leave balls out, so ok() alone does not prove that the rack is full.
    for (int id = 0; id <= 21; ++id) EXPECT_TRUE(file.balls.contains(id)) << id;
    for (int id : Snooker::COLORS) {
        ASSERT_TRUE(file.balls.contains(id));
        // Measures the distance in the plane and allows 1e-5, more than the 1e-9 per coordinate
        // given to the fixture.
        EXPECT_NEAR((file.balls.at(id) - *Snooker::spot(id)).length(), 0.0, 1e-5) << id;
    }
    for (auto a = file.balls.begin(); a != file.balls.end(); ++a)
        for (auto b = std::next(a); b != file.balls.end(); ++b)
            EXPECT_GT((a->second - b->second).length(), 2 * C::R) << a->first << " " << b->first;

    // The fallback also sets balls on their spots and could look much like the file's rack, so the
    // empty error list is what shows that the file itself was used.
    ErrorCount errors;
    EXPECT_EQ(SnookerRack::for_play(path), file.balls);
    EXPECT_TRUE(errors.texts.empty());
}

}  // namespace
}  // namespace velk
