// Notices: the result table, message formatting, the strip's timeline,
// fitting and drawing, and where a notice stands.
#include <gtest/gtest.h>

#include "game/hud/message_strip.h"
#include "game/hud/notice_layout.h"
#include "game/hud/panel_messages.h"
#include "game/rules/rules_factory.h"
#include "game/rules/ruleset.h"
#include "game/rules/shot_result.h"
#include "game/ui/po_catalogue.h"
#include "hud/hud_fixture.h"

namespace velk {
namespace {

using test::HudTest;
using NoticesTest = HudTest;
using Args = std::vector<FormatArg>;

// Follows a notice from verdict to screen. PanelMessages turns a shot result into a key, arguments
// and a kind, and format() fills the translated text; MessageStrip then fades, fits and draws it,
// and NoticeLayout says where it stands. The tests take these stages one by one, so each can fail
// alone. Layout numbers are worked out from a fixed-width font or from plain fractions of the
// view, which means that changing a proportion in the code changes the expected values here. This
// helper and the next keep the argument lists short.
FormatArg n(int v) { return FormatArg(std::int64_t(v)); }
// A text that begins with "tr:" is a key which format() translates; without the prefix it goes in
// as it stands.
FormatArg s(const char* v) { return FormatArg(std::string(v)); }

// Rows are tried in order and the first match wins, so several cases meet more than one condition.
// The lost game is also an illegal shot yet reads as a win, the time-out on the break beats the
// break foul, and the break foul beats the respotted nine.
TEST_F(NoticesTest, ResultRowsInTheirOrder) {
    struct Case {
        const char* what;
        // Changes a fresh result into the case at hand; fields it leaves alone keep their
        // defaults.
        std::function<void(ShotResult&)> make;
        const char* key;
        // Players count from 0 in a result but from 1 in a notice: shooter 0 appears as n(1), next
        // player 1 as n(2).
        Args args;
        const char* kind;
    };
    // shooter 0 and next player 1 unless a case says otherwise.
    const Case cases[] = {
        {"forfeit", [](ShotResult& r) { r.game_over = true; r.reason = "REASON_TIMEOUT_FORFEIT"; r.winner = 1; },
         "MSG_TIMEOUT_FORFEIT", {n(1), n(2)}, "win"},
        {"game over", [](ShotResult& r) { r.game_over = true; r.reason = "REASON_EIGHT_POCKETED"; r.winner = 0; r.legal = false; },
         "MSG_WIN_REASON", {n(1), s("tr:REASON_EIGHT_POCKETED")}, "win"},
        {"snooker foul", [](ShotResult& r) { r.message_id = "MSG_SN_FOUL"; r.penalty_points = 5; r.legal = false; },
         "MSG_SN_FOUL", {n(5), n(2)}, "foul"},
        {"snooker point", [](ShotResult& r) { r.message_id = "MSG_SN_POINT"; r.points = 7; },
         "MSG_SN_POINT", {n(1), n(7)}, "info"},
        {"decider", [](ShotResult& r) { r.message_id = "MSG_SN_DECIDER"; }, "MSG_SN_DECIDER", {}, "info"},
        {"timeout foul on the break", [](ShotResult& r) { r.legal = false; r.fouls = {"FOUL_TIMEOUT"}; r.ball_in_hand_behind_head_string = true; },
         "MSG_FOUL_TIMEOUT", {n(2)}, "foul"},
        {"break foul", [](ShotResult& r) { r.legal = false; r.fouls = {"FOUL_SCRATCH"}; r.ball_in_hand_behind_head_string = true; r.respot = {9}; },
         "MSG_BREAK_FOUL", {n(2)}, "foul"},
        {"nine respotted", [](ShotResult& r) { r.legal = false; r.fouls = {"FOUL_SCRATCH"}; r.respot = {9}; r.ball_in_hand = true; },
         "MSG_NINE_RESPOTTED", {n(2)}, "foul"},
        {"first keyed foul", [](ShotResult& r) { r.legal = false; r.fouls = {"FOUL_UNKNOWN", "FOUL_NO_CUSHION", "FOUL_SCRATCH"}; },
         "MSG_FOUL_NO_CUSHION", {n(2)}, "foul"},
        {"generic foul", [](ShotResult& r) { r.legal = false; r.fouls = {"FOUL_UNKNOWN"}; }, "MSG_FOUL_GENERIC", {n(2)}, "foul"},
        {"carom point", [](ShotResult& r) { r.message_id = "MSG_CAROM_POINT"; r.next_player = 0; }, "MSG_CAROM_POINT", {n(1)}, "info"},
        {"timeout pass", [](ShotResult& r) { r.message_id = "MSG_TIMEOUT_PASS"; }, "MSG_TIMEOUT_PASS", {n(2)}, "info"},
        {"groups", [](ShotResult& r) { r.message_id = "MSG_GROUPS_ASSIGNED"; r.shooter_group = 7; },
         "MSG_GROUPS_ASSIGNED", {n(1), s("tr:GROUP_STRIPES")}, "info"},
        {"eight respotted", [](ShotResult& r) { r.message_id = "MSG_EIGHT_RESPOTTED"; }, "MSG_EIGHT_RESPOTTED", {n(2)}, "info"},
        {"wrong pocket", [](ShotResult& r) { r.message_id = "MSG_CALL_WRONG_POCKET"; }, "MSG_CALL_WRONG_POCKET", {n(2)}, "info"},
        {"continue", [](ShotResult& r) { r.message_id = "MSG_CONTINUE"; r.next_player = 0; }, "MSG_CONTINUE", {n(1)}, "info"},
        {"anything else", [](ShotResult& r) { r.message_id = "MSG_TURN_PASSES"; }, "MSG_YOUR_TURN", {n(2)}, "info"},
    };
    for (const Case& c : cases) {
        ShotResult r;
        r.shooter = 0;
        r.next_player = 1;
        // Runs after the two players are set, so a case can override them: the carom point makes
        // player 0 go on, and the notice names player 1.
        c.make(r);
        const NoticeMessage m = PanelMessages::for_result(r);
        EXPECT_EQ(m.key, c.key) << c.what;
        EXPECT_EQ(m.args, c.args) << c.what;
        EXPECT_EQ(m.kind, c.kind) << c.what;
        EXPECT_FALSE(m.low) << c.what;
    }
    // The new-game notice is the one here that asks for the low position, and it carries no
    // arguments although a player is passed in.
    const NoticeMessage start = PanelMessages::for_new_game(1);
    EXPECT_EQ(start.key, "MSG_NEW_GAME");
    EXPECT_TRUE(start.low);
    EXPECT_TRUE(start.args.empty());
}

TEST_F(NoticesTest, RealRulesVerdicts) {
    // A time-out on the 8-ball break, hard: the foul row wins over the break-foul row.
    auto eight = RulesFactory::create("8ball");
    // Each verdict but the last starts from a new game, since a time-out or a forfeit changes the
    // state of the rules object.
    eight->new_game(0);
    EXPECT_EQ(PanelMessages::for_result(eight->apply_timeout(true)).key, "MSG_FOUL_TIMEOUT");
    eight->new_game(0);
    EXPECT_EQ(PanelMessages::for_result(eight->apply_timeout(false)).key, "MSG_TIMEOUT_PASS");
    // A forfeit by the first player, and a result of a game already over repeats the end.
    eight->new_game(0);
    const NoticeMessage f = PanelMessages::for_result(eight->forfeit(0));
    EXPECT_EQ(f.key, "MSG_TIMEOUT_FORFEIT");
    // Player 0 forfeits, so the arguments are the loser as 1 and the winner as 2.
    EXPECT_EQ(f.args, (Args{n(1), n(2)}));
    // No new game comes before this call: the forfeit has ended the game, so the time-out returns
    // that ending and not a pass.
    EXPECT_EQ(PanelMessages::for_result(eight->apply_timeout(false)).key, "MSG_TIMEOUT_FORFEIT");
}

TEST_F(NoticesTest, FormatCountsPlaceholdersAndTranslatesArguments) {
    // A doubled percent sign is a literal one and takes no argument, so only the %d counts.
    EXPECT_EQ(PanelMessages::placeholder_count("%d%%"), 1);
    EXPECT_EQ(PanelMessages::placeholder_count("%d and %s"), 2);
    EXPECT_EQ(PanelMessages::placeholder_count("100%%"), 0);
    // A small catalogue made for this test, so that the formatting cases don't hang on the wording
    // of the shipped texts.
    TranslationService::add_catalogue("xx", PoCatalogue::parse("msgid \"T2\"\nmsgstr \"A %d B %d\"\n"
                                                              "msgid \"P\"\nmsgstr \"%d%%\"\n"
                                                              "msgid \"NONE\"\nmsgstr \"plain 100%%\"\n"
                                                              "msgid \"T1\"\nmsgstr \"%s!\"\n"
                                                              "msgid \"GROUP_SOLIDS\"\nmsgstr \"Volle\"\n"));
    TranslationService::set_locale("xx");
    const Args three{n(1), n(2), n(3)};
    // Three arguments for two placeholders: the third is dropped.
    EXPECT_EQ(PanelMessages::format("T2", three), "A 1 B 2");
    EXPECT_EQ(PanelMessages::format("T2", Args{n(4)}), "A 4 B %d") << "a missing argument stays visible";
    // Filling also turns %% into a single percent sign, and the surplus 2 is dropped. The unfilled
    // texts below keep both signs.
    EXPECT_EQ(PanelMessages::format("P", Args{n(40), n(2)}), "40%");
    EXPECT_EQ(PanelMessages::format("NONE", three), "plain 100%%") << "no placeholder: unfilled";
    EXPECT_EQ(PanelMessages::format("T2"), "A %d B %d") << "no arguments: unfilled";
    EXPECT_EQ(PanelMessages::format("T1", Args{s("tr:GROUP_SOLIDS")}), "Volle!");
    EXPECT_EQ(PanelMessages::format("T1", Args{s("GROUP_SOLIDS")}), "GROUP_SOLIDS!");
    // Back to English, because the last check reads a shipped text.
    TranslationService::set_locale("en");
    EXPECT_EQ(PanelMessages::format("MSG_GROUPS_ASSIGNED", Args{n(2), s("tr:GROUP_SOLIDS")}), "Player 2 takes Solids");
}

TEST_F(NoticesTest, TimelineFadesInHoldsAndGoes) {
    MessageStrip strip;
    strip.show_text("Hello");
    EXPECT_EQ(strip.alpha, 0.0);
    EXPECT_TRUE(strip.is_processing());
    struct Step {
        double to;
        double alpha;
    };
    // The points lie on both fades and the hold between them. 0.075 s is half of a 0.15 s fade in;
    // the fade out runs from 3.6 s to 4.2 s, so 3.9 s is its middle.
    for (const Step st : {Step{0.075, 0.5}, Step{2.0, 1.0}, Step{3.6, 1.0}, Step{3.9, 0.5}}) {
        // Advances by the distance from the strip's own age, so the table can give absolute times.
        strip.advance(st.to - strip.age());
        EXPECT_NEAR(strip.alpha, st.alpha, 1e-9) << st.to;
    }
    strip.advance(4.2 - strip.age());
    EXPECT_TRUE(strip.text.empty());
    EXPECT_EQ(strip.alpha, 0.0);
    EXPECT_FALSE(strip.is_processing());

    // A new notice over a half faded one starts again from nothing and holds its full time.
    strip.show_text("One", MessageStrip::Kind::FOUL);
    // Leaves the first notice at half opacity, in the middle of its fade out.
    strip.advance(3.9);
    strip.show_text("Two", MessageStrip::Kind::WIN);
    EXPECT_EQ(strip.alpha, 0.0);
    EXPECT_EQ(strip.kind, MessageStrip::Kind::WIN);
    // Shows that the clock was set back: had the age run on from 3.9 s, 3.5 s more would be 7.4 s,
    // long past the end.
    strip.advance(3.5);
    EXPECT_EQ(strip.alpha, 1.0);
    EXPECT_EQ(strip.text, "Two");
    strip.clear();
    EXPECT_TRUE(strip.text_rect().size == glm::vec2(0.0f));
    EXPECT_FALSE(strip.is_processing());
}

TEST_F(NoticesTest, FitShrinksThenWraps) {
    auto font = test::mono_font();
    // Width of one letter at size 1. In a fixed-width font any text's width is then its length
    // times this times the size.
    const double em = font->width("A", 1.0);
    // Builds the shortest run of A that is at least the given width at size 30. For 1100 pixels,
    // 1100 / 18.06 is 60.9, so 61 letters and about 1102 pixels.
    auto text_of = [&](double px_at_30) { return std::string(size_t(std::ceil(px_at_30 / (em * 30))), 'A'); };
    const std::string t1100 = text_of(1100);
    const auto a = MessageStrip::fit(*font, t1100, 1000, 30);
    // 61 letters need about 1028 pixels at size 28 but 992 at 27, so 27 is the largest whole size
    // within 1000.
    EXPECT_EQ(a.fs, 27);
    EXPECT_FALSE(a.wrapped);
    EXPECT_EQ(a.lines, 1);
    // Wrapping needs spaces: words of ten letters.
    std::string words;
    while (font->width(words, 30) < 2000) words += "AAAAAAAAA ";
    // The loop stops at twelve words, about 2168 pixels at size 30. At 24, which is 80 % of 30,
    // they still take 1734, too wide for one line, so the text wraps into two.
    const auto b = MessageStrip::fit(*font, words, 1000, 30);
    EXPECT_EQ(b.fs, 24) << "the 80 % floor";
    EXPECT_TRUE(b.wrapped);
    EXPECT_EQ(b.lines, 2);
    EXPECT_LE(b.size.x, 1000.0f);
    const auto c = MessageStrip::fit(*font, "short", 1000, 30);
    EXPECT_EQ(c.fs, 30);
    EXPECT_NEAR(c.size.x, font->width("short", 30), 1e-3);
    // Past three lines the block stops with an ellipsis.
    std::string many;
    while (font->width(many, 24) < 5000) many += "AAAAAAAAA ";
    const auto d = MessageStrip::fit(*font, many, 1000, 30);
    EXPECT_EQ(d.lines, 3);
    Canvas cv;
    MessageStrip::draw_plain(cv, font, many, Rect2(0, 0, 1000, 60), 30, Color(1, 1, 1), 1.0);
    const auto all = texts(cv);
    ASSERT_EQ(all.size(), 12u) << "four layers of three lines";
    // The last command is the last line of the topmost layer, which is where the cut shows.
    EXPECT_TRUE(all.back().ends_with("\u2026"));
}

TEST_F(NoticesTest, DrawPlainLayersAndPlacement) {
    auto font = test::mono_font();
    Canvas cv;
    const Rect2 r(100, 200, 1000, 50);
    MessageStrip::draw_plain(cv, font, "Foul!", r, 30, Color(1.0f, 0.52f, 0.4f), 0.5);
    ASSERT_EQ(cv.commands().size(), 4u);
    const auto& k = cv.commands();
    const TextSize m = font->measure("Foul!", 30);
    // Outline width: 0.17 of size 30 is 5.1, cut to 5; the lower limit of 3 only matters for small
    // text.
    const float ol = float(std::max(3, int(0.17 * 30)));
    // Where the text starts: half the spare width in from the left edge at 100, and 0.3 of the
    // text height below the box's middle at 225.
    const glm::vec2 pen(100 + (1000 - float(m.width)) / 2, 225 + 0.3f * float(m.height));
    // Commands are in painting order, so k[3] is the plain fill on top, k[2] the outline, and k[1]
    // and k[0] the two shadows beneath. The notice's opacity of 0.5 scales each layer's own.
    EXPECT_NEAR(k[3].center.x, pen.x, 1e-3);
    EXPECT_NEAR(k[3].center.y, pen.y, 1e-3);
    EXPECT_NEAR(k[3].color.a, 0.5, 1e-6);
    EXPECT_EQ(k[3].outline_size, 0.0f);
    EXPECT_EQ(k[2].outline_size, ol);
    EXPECT_NEAR(k[2].outline_color.a, 0.5, 1e-6);
    EXPECT_NEAR(k[2].outline_color.b, 0.1, 1e-6);
    EXPECT_EQ(k[1].outline_size, ol);
    EXPECT_NEAR(k[1].center.x - pen.x, 0.6 * 0.04 * 30, 1e-3);
    EXPECT_NEAR(k[1].outline_color.a, 0.35 * 0.5, 1e-6);
    // The lowest shadow is the widest: 1.7 times 5 is 8.5, rounded down to 8. It hangs 2.4 pixels
    // lower than the text.
    EXPECT_EQ(k[0].outline_size, std::floor(1.7f * ol));
    EXPECT_NEAR(k[0].center.y - pen.y, 0.08 * 30, 1e-3);
    EXPECT_NEAR(k[0].outline_color.a, 0.22 * 0.5, 1e-6);

    // The strip's own base size: from the placement, else from its height; nothing when faint or narrow.
    MessageStrip strip;
    strip.set_size({1000, 50});
    strip.show_text("Hi");
    strip.font = font;
    // One second in, the strip is in its hold at full opacity; straight after show_text() it would
    // be at 0 and draw nothing.
    strip.advance(1.0);
    Canvas a;
    strip.draw_into(a);
    EXPECT_EQ(a.commands().back().font_size, 31.0f) << "0.62 of 50";
    // A size given by the placement takes over from the height, and its fraction is cut: 25.92
    // draws at 25.
    strip.font_px = 25.92;
    Canvas b;
    strip.draw_into(b);
    EXPECT_EQ(b.commands().back().font_size, 25.0f);
    EXPECT_GT(strip.text_rect().size.x, 0.0f);
    strip.set_size({7, 50});
    Canvas c;
    strip.draw_into(c);
    EXPECT_TRUE(c.empty());
}

TEST_F(NoticesTest, PlacementInTheTableArea) {
    // Desktop 1920x1080: the table area between 3 % margins and 14 % bands.
    const Rect2 desk(57.6f, 151.2f, 1804.8f, 777.6f);
    const auto p = NoticeLayout::compute({1920, 1080}, desk, false);
    // 2.4 % of the 1080 high view, and the plate is 1.75 times that. The width is 94 % of the
    // table area, centred, so x is 57.6 + 54.14.
    EXPECT_NEAR(p.font, 25.92, 1e-9);
    EXPECT_NEAR(p.plate_h, 45.36, 1e-9);
    EXPECT_NEAR(p.rect.pos.x, 111.74, 0.01);
    // The plate's centre lies 27 % down the table area: 151.2 + 209.95 = 361.15, less half the
    // plate's 45.36.
    EXPECT_NEAR(p.rect.pos.y, 338.47, 0.01);
    EXPECT_NEAR(p.rect.size.x, 1696.51, 0.01);
    EXPECT_NEAR(p.rect.size.y, 45.36, 0.01);
    const auto low = NoticeLayout::compute({1920, 1080}, desk, false, true);
    // The low position puts the centre at 90 % of the area: 151.2 + 699.84.
    EXPECT_NEAR(low.rect.pos.y + low.rect.size.y / 2, 851.04, 0.01);
    // Phone 2400x1080 in touch mode.
    const auto t = NoticeLayout::compute({2400, 1080}, Rect2(324, 67.44f, 1752, 945.12f), true);
    // Touch mode uses a larger font, 3.4 % of the view's height; the other proportions are the
    // same as on the desktop.
    EXPECT_NEAR(t.font, 36.72, 1e-9);
    EXPECT_NEAR(t.rect.pos.x, 376.56, 0.01);
    EXPECT_NEAR(t.rect.pos.y, 290.49, 0.01);
    EXPECT_NEAR(t.rect.size.x, 1646.88, 0.01);
    EXPECT_NEAR(t.rect.size.y, 64.26, 0.01);
    // A tiny view still gets a readable font, and the view caps the width.
    const auto tiny = NoticeLayout::compute({300, 200}, Rect2(0, 0, 1000, 100), false);
    // 2.4 % of 200 would be 4.8, so the lower limit of 13 applies. The width is capped at 94 % of
    // the 300 wide view, as 94 % of the area would be 940.
    EXPECT_EQ(tiny.font, 13.0);
    EXPECT_NEAR(tiny.rect.size.x, 282.0, 1e-3);
}

}  // namespace
}  // namespace velk
