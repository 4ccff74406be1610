// The match set-up record and the match statistics.
#include <gtest/gtest.h>

#include "game/flow/match_config.h"
#include "game/flow/match_stats.h"

namespace velk {
namespace {

// Plays the translator for display_name. Two keys give Turkish text and other keys come back
// unchanged, so an untranslated key would show up in a result. The "%d" is handed back unfilled:
// putting the number in is left to display_name.
std::string fake_translate(std::string_view key) {
    if (key == "UI_COMPUTER") return "Bilgisayar";
    if (key == "UI_PLAYER_%d") return "Oyuncu %d";
    return std::string(key);
}

TEST(MatchConfig, Makers) {
    MatchConfig d;
    EXPECT_EQ(d.mode, MatchConfig::Mode::SINGLE);
    EXPECT_EQ(d.difficulty, 1);
    EXPECT_EQ(d.game_mode, "8ball");
    EXPECT_EQ(d.names, (std::array<std::string, 2>{"", ""}));

    // Difficulty is held within 0 to 2: 5 becomes 2 and -1 becomes 0. two_players applies the same
    // limits, so its 9 further down also becomes 2.
    EXPECT_EQ(MatchConfig::single(5).difficulty, 2);
    EXPECT_EQ(MatchConfig::single(-1).difficulty, 0);
    MatchConfig s = MatchConfig::single(0, "snooker");
    EXPECT_TRUE(s.is_single());
    EXPECT_EQ(s.game_mode, "snooker");
    // In a single match slot 1 is the computer and slot 0 the person; in a match of two, slot 1 is
    // a person as well.
    EXPECT_TRUE(s.is_computer(1));
    EXPECT_FALSE(s.is_computer(0));

    // Names are trimmed when the record is made. An empty name stays empty here, and display_name
    // fills it in later.
    MatchConfig t = MatchConfig::two_players("  Ann ", "");
    EXPECT_EQ(t.mode, MatchConfig::Mode::TWO);
    EXPECT_FALSE(t.is_computer(1));
    EXPECT_EQ(t.names, (std::array<std::string, 2>{"Ann", ""}));
    EXPECT_EQ(t.difficulty, 1);
    EXPECT_EQ(t.game_mode, "8ball");
    EXPECT_EQ(MatchConfig::two_players("a", "b", 9, "carom3").difficulty, 2);
    // Any mode text is kept; the match controller falls back itself.
    EXPECT_EQ(MatchConfig::two_players("a", "b", 0, "bowls").game_mode, "bowls");

    // The copy owns its names, so writing to it must leave the source as it was.
    MatchConfig copy = t.duplicate_config();
    copy.names[0] = "Bob";
    EXPECT_EQ(t.names[0], "Ann");
}

TEST(MatchConfig, NameCut) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // Outer white space goes first, then the name is cut to 14 code points, not bytes. The order
    // shows in the last row: its cut ends on a space, which is kept. That row also shows that
    // combining vowel signs count as characters of their own.
    const Case cases[] = {
        {"  Ann ", "Ann"},
        {"\t\nBo\r\n", "Bo"},
        {"", ""},
        {"   ", ""},
        {"Alexandra Smithson", "Alexandra Smit"},  // 14 characters
        {"Abcdefghijklmn", "Abcdefghijklmn"},
        // Two-byte letters: 14 of them, not 7.
        {"ÇğüşöıÇğüşöıÇğüş", "ÇğüşöıÇğüşöıÇğ"},
        // Four-byte emoji after 13 letters: kept whole.
        {"Abcdefghijklm\xF0\x9F\x8E\xB1xyz", "Abcdefghijklm\xF0\x9F\x8E\xB1"},
        {"Abcdefghijklmn\xF0\x9F\x8E\xB1", "Abcdefghijklmn"},
        {"नमस्ते दुनिया के लोगो", "नमस्ते दुनिया "},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchConfig::clean_name(c.in), c.out) << c.in;
    // The maker applies the same rule to both names.
    EXPECT_EQ(MatchConfig::two_players(" ÇğüşöıÇğüşöıÇğüş", "Abcdefghijklmn\xF0\x9F\x8E\xB1 ").names,
              (std::array<std::string, 2>{"ÇğüşöıÇğüşöıÇğ", "Abcdefghijklmn"}));
}

TEST(MatchConfig, DisplayName) {
    MatchConfig t = MatchConfig::two_players("  Ann ", "");
    // A name that was typed in wins over the translated fallbacks.
    EXPECT_EQ(t.display_name(0, fake_translate), "Ann");
    // The number shown is the slot plus one, so slot 1 reads "Oyuncu 2".
    EXPECT_EQ(t.display_name(1, fake_translate), "Oyuncu 2");
    MatchConfig s = MatchConfig::single(1);
    EXPECT_EQ(s.display_name(0, fake_translate), "Oyuncu 1");
    EXPECT_EQ(s.display_name(1, fake_translate), "Bilgisayar");
    // Even the computer's slot gives way to a stored name; "Bilgisayar" appears just while that
    // name is empty.
    s.names[1] = "Deep Cue";
    EXPECT_EQ(s.display_name(1, fake_translate), "Deep Cue");
    // With no translator the key itself serves as the pattern, and its "%d" is still filled: slot
    // 0 gives "UI_PLAYER_1".
    EXPECT_EQ(s.display_name(0, nullptr), "UI_PLAYER_1");
}

TEST(MatchStats, RecordResults) {
    struct Case {
        const char* name;
        std::vector<ShotResult> results;
        // Indexed by player slot; run is the current run after the last result. The rows below
        // give their numbers in this order.
        std::array<int, 2> pocketed, shots, longest_run, run;
    };
    // Ball 8 is in both lists. A respotted ball is taken off the count, so the shot adds to shots
    // but not to pocketed or to the run.
    const ShotResult eight_respotted{
        .continues = true, .respot = {8}, .scored = {8}, .message_id = "MSG_EIGHT_RESPOTTED"};
    // This result ends the game and still counts in full: two balls, one shot, a run of 2.
    const ShotResult nine_break{
        .continues = true, .scored = {1, 9}, .game_over = true, .winner = 0, .message_id = "MSG_WIN"};
    const ShotResult two_solids{.continues = true, .scored = {2, 4}, .message_id = "MSG_CONTINUE"};
    // Does not continue the turn, yet its ball extends the run from 2 to 3 and the run stays open.
    // Potting a ball without a foul keeps a run alive, not the continues flag.
    const ShotResult opp_only{.next_player = 1, .scored = {11}, .message_id = "MSG_TURN_PASSES"};
    const ShotResult foul_pot{
        .legal = false, .fouls = {"FOUL_SCRATCH"}, .next_player = 1, .scored = {3}, .message_id = "MSG_FOUL"};
    const ShotResult miss{.next_player = 1, .message_id = "MSG_TURN_PASSES"};
    const ShotResult p1_pot{
        .shooter = 1, .next_player = 1, .continues = true, .scored = {12}, .message_id = "MSG_CONTINUE"};
    // The 5 penalty points go to the other slot's pocketed total but not to that slot's run.
    const ShotResult sn_foul{.penalty_points = 5,
                             .legal = false,
                             .fouls = {"FOUL_SN"},
                             .next_player = 1,
                             .message_id = "MSG_SN_FOUL"};
    // Where a result carries points they are counted instead of balls: one ball worth 7 adds 7 to
    // the total and to the run.
    const ShotResult sn_points{.points = 7, .continues = true, .scored = {21}, .message_id = "MSG_SN_POINT"};
    // Differs from miss in its message_id alone, yet miss counts as a shot and this does not.
    // Renaming the message would therefore change the statistics.
    const ShotResult timeout_pass{.next_player = 1, .message_id = "MSG_TIMEOUT_PASS"};
    const ShotResult timeout_foul{
        .legal = false, .fouls = {"FOUL_TIMEOUT"}, .next_player = 1, .message_id = "MSG_TIMEOUT_FOUL"};
    const ShotResult forfeit{.shooter = 0,
                             .game_over = true,
                             .winner = 1,
                             .reason = "REASON_TIMEOUT_FORFEIT",
                             .message_id = "MSG_TIMEOUT_FORFEIT"};
    // Ball 5 must not be counted. The game_over flag can't be what rules it out, since nine_break
    // sets it too and is counted.
    const ShotResult already{
        .scored = {5}, .game_over = true, .winner = 1, .message_id = "MSG_GAME_ALREADY_OVER"};
    // Slot 2 lies outside the two-element arrays, so the whole result has to be dropped before
    // anything is indexed with it.
    ShotResult stranger = two_solids;
    stranger.shooter = 2;
    const Case cases[] = {
        {"a respotted 8 does not count", {eight_respotted}, {0, 0}, {1, 0}, {0, 0}, {0, 0}},
        {"a 9-ball break with the 1 and the 9", {nine_break}, {2, 0}, {1, 0}, {2, 0}, {2, 0}},
        {"a run over shots, the opponent's shots between",
         {two_solids, p1_pot, opp_only},
         {3, 1},
         {2, 1},
         {3, 1},
         {3, 1}},
        {"a foul counts its balls and ends the run", {two_solids, foul_pot}, {3, 0}, {2, 0}, {2, 0}, {0, 0}},
        {"a miss ends the run", {two_solids, miss, two_solids}, {4, 0}, {3, 0}, {2, 0}, {2, 0}},
        {"snooker foul: penalty to the opponent", {sn_points, sn_foul}, {7, 5}, {2, 0}, {7, 0}, {0, 0}},
        {"timeouts only end the run",
         {two_solids, timeout_pass, timeout_foul},
         {2, 0},
         {1, 0},
         {2, 0},
         {0, 0}},
        {"a forfeit counts no shot", {two_solids, forfeit}, {2, 0}, {1, 0}, {2, 0}, {0, 0}},
        {"a result after the end is ignored", {two_solids, already}, {2, 0}, {1, 0}, {2, 0}, {2, 0}},
        {"a shooter outside the slots is ignored", {stranger}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MatchStats s;
        // The order matters: a run builds on the results before it.
        for (const auto& r : c.results) s.record_result(r);
        EXPECT_EQ(s.pocketed, c.pocketed);
        EXPECT_EQ(s.shots, c.shots);
        EXPECT_EQ(s.longest_run, c.longest_run);
        EXPECT_EQ((std::array{s.current_run(0), s.current_run(1)}), c.run);
    }
}

TEST(MatchStats, TimeAndReset) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds are cut off, not rounded: 59.99 stays "0:59". Minutes run on past an hour, so 3601.5
    // gives "60:01".
    const Case cases[] = {{83.7, "1:23"}, {59.99, "0:59"}, {600, "10:00"}, {0, "0:00"}, {3601.5, "60:01"}};
    for (const auto& c : cases) EXPECT_EQ(MatchStats::format_time(c.seconds), c.text) << c.seconds;

    MatchStats s;
    s.add_time(1.5);
    s.add_time(2.25);
    EXPECT_DOUBLE_EQ(s.time_sec, 3.75);
    // Gives the counters something to lose, so that the zeros after reset mean something.
    s.record_result(ShotResult{.continues = true, .scored = {2}});
    s.reset();
    EXPECT_EQ(s.pocketed, (std::array{0, 0}));
    EXPECT_EQ(s.shots, (std::array{0, 0}));
    EXPECT_EQ(s.longest_run, (std::array{0, 0}));
    EXPECT_EQ(s.current_run(0), 0);
    EXPECT_EQ(s.time_sec, 0.0);
}

}  // namespace
}  // namespace velk
