// The called-pocket aid per call level, with clicks through the mouse
// back-end under the top-down camera, and its markers' fades.
#include <gtest/gtest.h>

#include "game/call/pocket_call.h"
#include "game/game_constants.h"
#include "game/rules/eight_ball_rules.h"
#include "match/match_scene.h"

namespace velk {
namespace {

namespace GC = game_constants;
using test::MatchTest;

// Every test starts from a new scene with the aid wired to the host, table view, shot input and
// controller. The host owns the aid through add_child, so call is a borrowed pointer that stays
// good as long as the scene does. host->call is set as well, so the rest of the scene can reach
// the aid.
class PocketCallTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        make_controller();
        call = host->add_child(std::make_unique<PocketCall>());
        call->setup(host, view, si, ctl);
        host->call = call;
        // The cast gives null unless the controller runs 8-ball rules, and a fatal failure in
        // SetUp keeps the test body from running with a null pointer. The pointer is borrowed from
        // ctl->rules, so it would dangle after a change of game mode.
        eight = dynamic_cast<EightBallRules*>(ctl->rules.get());
        ASSERT_TRUE(eight);
        // Writing the phase straight into the rules puts the match in play without a break stroke.
        eight->phase = Phase::PLAYING;
    }
    // Player 0 on solids with every solid down: the 8's pocket is due.
    void solids_cleared() {
        eight->groups = {Group::SOLIDS, Group::STRIPES};
        for (int id = 1; id <= 7; ++id) {
            // The rules and the simulation keep separate records of which balls are down, so both
            // are updated here. Changing one alone would leave the group cleared for one side and
            // still on the table for the other.
            eight->down.insert(id);
            view->sim->get_ball(id)->pocket(-1, 0.0);
        }
    }
    void level(int n) { eight->call_level = n; }
    void mouse_click(Vec2 table_point) {
        MouseButtonEvent e;
        e.button = MouseButton::LEFT;
        e.pressed = true;
        e.position = screen_of(table_point);
        // Press and release are two events at the same position, sent through the tree so that the
        // click takes the real input path rather than calling pick directly.
        tree.push_input(e);
        e.pressed = false;
        tree.push_input(e);
    }
    // A release at half power; true when it struck.
    bool release() {
        si->power = 0.5;
        // No drag is made: the power is set by hand and the release called directly. A refused
        // release leaves the view out of STRIKING, which is how the result is told. Power goes
        // back to zero so that a refused stroke leaves nothing for the next one.
        si->_release();
        const bool struck = view->state == TableView::State::STRIKING;
        si->power = 0.0;
        return struck;
    }
    // A point beside a pocket's mouth centre, `out` metres beyond half the mouth, toward the table.
    Vec2 beside(const PocketCall::Pocket& p, double out) const {
        // The vector runs from the pocket to the table's centre at the origin and is scaled to
        // half + out. With half = 0.06 and out = 0.02 the point lies 0.08 m from the pocket's
        // centre. A pocket at the origin would divide by zero.
        const Vec2 in = Vec2{0.0, 0.0} - p.c;
        return p.c + in * ((p.half + out) / in.length());
    }

    PocketCall* call = nullptr;
    EightBallRules* eight = nullptr;
};

TEST_F(PocketCallTest, LevelZeroIsIdle) {
    level(0);
    solids_cleared();
    // The 8 is due here, just as in the level 1 test, so only the level explains why nothing is
    // asked for and the stroke goes through.
    EXPECT_EQ(call->kind(), "none");
    EXPECT_FALSE(call->blocks_shot());
    EXPECT_FALSE(call->interactive());
    EXPECT_TRUE(call->candidates().empty());
    EXPECT_TRUE(release());
}

TEST_F(PocketCallTest, LevelOneTogglesThePocketOfTheEight) {
    level(1);
    solids_cleared();
    ASSERT_EQ(call->kind(), "pocket");
    ASSERT_TRUE(call->interactive());
    const PocketCall::Pocket& tl = *call->pocket("Corner_TL");
    EXPECT_FALSE(release()) << "nothing called";
    ASSERT_FALSE(host->panel.notices.empty());
    EXPECT_EQ(host->panel.notices.back().key, "MSG_CALL_POCKET");
    // The refused release starts the warning at its full time. No frame is stepped in between, so
    // the value can be compared exactly.
    EXPECT_DOUBLE_EQ(call->warn_left, GC::CALL_PULSE_TIME);
    // The picks lie 4 mm inside or outside the margin, so a small change in the pick radius shows
    // up here.
    mouse_click(beside(tl, GC::CALL_PICK_EXTRA_M - 0.004));
    EXPECT_EQ(call->called, "Corner_TL");
    EXPECT_FALSE(call->locked);
    EXPECT_EQ(UiSounds::player_of("ball_select"), nullptr) << "no sound at level 1";
    mouse_click(beside(tl, GC::CALL_PICK_EXTRA_M - 0.004));
    EXPECT_EQ(call->called, "") << "the same pocket again removes the call";
    mouse_click(beside(tl, GC::CALL_PICK_EXTRA_M + 0.004));
    EXPECT_EQ(call->called, "") << "beyond the mouse margin";
    // The touch margin is checked by calling the hit test directly with its touch flag set, since
    // mouse_click can only make mouse events.
    EXPECT_EQ(call->pocket_at_hit(Coords::vec_to_scene(beside(tl, GC::CALL_PICK_EXTRA_TOUCH_M - 0.004), C::R), true),
              "Corner_TL");
    mouse_click(beside(*call->pocket("Side_B"), 0.0));
    EXPECT_EQ(call->called, "Side_B");
    EXPECT_TRUE(release());
}

TEST_F(PocketCallTest, LevelTwoLocksAPickedBallAfterTheDelay) {
    level(2);
    ASSERT_EQ(call->kind(), "ball");
    const std::vector<int> cand = call->candidates();
    EXPECT_EQ(std::count(cand.begin(), cand.end(), 8), 0) << "the 8 is never a ball to call";
    // Fifteen object balls less the 8 leave 14.
    EXPECT_EQ(cand.size(), 14u);
    EXPECT_TRUE(call->pick_ball(3));
    EXPECT_TRUE(sound_played("ball_select"));
    EXPECT_FALSE(release()) << "a pending pick does not count";
    EXPECT_EQ(host->panel.notices.back().key, "MSG_CALL_BALL");
    // Five steps of 1 s count as only 5 x 0.05 = 0.25 s because of the cap, so a long frame cannot
    // lock a pick before the player has had time to change it.
    for (int i = 0; i < 5; ++i) call->step(1.0);  // each capped at 0.05 s
    EXPECT_FALSE(call->locked);
    EXPECT_TRUE(call->pick_ball(4)) << "a re-pick replaces the pick";
    // The re-pick starts the delay afresh; the 0.25 s already spent on ball 3 does not count
    // toward ball 4.
    EXPECT_DOUBLE_EQ(call->pending_left, GC::CALL_LOCK_DELAY_SEC);
    // A hundred steps of 0.05 s make 5 s and leave the pick pending; the next step locks it.
    for (int i = 0; i < 100; ++i) call->step(0.05);
    EXPECT_FALSE(call->locked);
    call->step(0.05);
    EXPECT_TRUE(call->locked);
    EXPECT_EQ(call->called_ball, 4);
    EXPECT_FALSE(call->pick_ball(5)) << "locked";
    EXPECT_FALSE(call->blocks_shot());
    EXPECT_TRUE(release());
}

TEST_F(PocketCallTest, BallPickRadii) {
    level(2);
    view->revive_ball(3, {0.3, 0.25});
    // The hit point is taken at the height of the ball's centre, so the offset below is the whole
    // distance from the ball.
    const glm::dvec3 c = Coords::vec_to_scene(Vec2{0.3, 0.25}, C::R);
    struct Case {
        double r;
        bool touch;
        int expect;
    };
    // The mouse radius is the touch radius plus a fixed extra. Each limit is tried 0.1 mm to
    // either side, along one axis, with -1 meaning that no ball was hit.
    const double touch_r = C::R * GC::CALL_BALL_TAP_MULT, mouse_r = touch_r + GC::CALL_BALL_TAP_EXTRA_M;
    for (const Case& k : std::vector<Case>{{touch_r - 1e-4, true, 3},
                                          {touch_r + 1e-4, true, -1},
                                          {mouse_r - 1e-4, false, 3},
                                          {mouse_r + 1e-4, false, -1}})
        EXPECT_EQ(call->ball_at_hit(c + glm::dvec3(0.0, 0.0, -k.r), k.touch), k.expect) << k.r << " " << k.touch;
}

TEST_F(PocketCallTest, TheComputersCall) {
    level(2);
    solids_cleared();
    ASSERT_EQ(call->kind(), "pocket");
    call->bot_begin();
    EXPECT_EQ(host->panel.notices.back().key, "MSG_CALL_BOT_CHOOSING");
    call->set_bot_hover("Side_T");
    EXPECT_EQ(call->bot_hover, "Side_T");
    // Unlike a player's pick of a ball, the computer's call locks at once, with no step needed,
    // and it also clears the hover.
    call->bot_call("Corner_TL");
    EXPECT_EQ(call->called, "Corner_TL");
    EXPECT_TRUE(call->locked);
    EXPECT_TRUE(call->bot_owned);
    EXPECT_EQ(call->bot_hover, "");
    EXPECT_EQ(host->panel.notices.back().key, "MSG_CALL_BOT_CHOSE");
    EXPECT_EQ(host->panel.notices.back().args, std::vector<std::string>{"tr:POCKET_Corner_TL"});
    call->pick("Side_B");
    EXPECT_EQ(call->called, "Corner_TL") << "human picks are refused";
    call->bot_call("");
    EXPECT_EQ(host->panel.strip_clears, 1);
    // The controller clears the call with every result.
    call->bot_call("Corner_BR");
    // A timeout brings a result without a stroke being played, and even the computer's locked call
    // must go with it.
    ctl->apply_timeout(false);
    EXPECT_EQ(call->called, "");
    EXPECT_FALSE(call->locked);
}

TEST_F(PocketCallTest, MarkersFade) {
    level(1);
    solids_cleared();
    // FRAME is a sixtieth of a second, so 18 frames make 0.3 s. All six pockets are then fully
    // shown, since none is called yet.
    for (int i = 0; i < 18; ++i) tree.step(FRAME);  // 0.3 s
    EXPECT_EQ(call->markers.last_drawn, 6);
    for (const auto& p : call->markers.pocket_marks()) EXPECT_DOUBLE_EQ(p.vis, 1.0) << p.name;
    call->pick("Corner_TL");
    for (int i = 0; i < 15; ++i) tree.step(FRAME);  // 0.25 s
    for (const auto& p : call->markers.pocket_marks()) EXPECT_NEAR(p.vis, p.name == "Corner_TL" ? 1.0 : 0.0, 1e-9) << p.name;
    EXPECT_EQ(call->markers.last_drawn, 1);
    // After 0.25 s the other five marks are gone but the beam is still rising, so the beam takes
    // longer than the marks. Frame 19, at about 0.317 s, finds it full.
    EXPECT_LT(call->markers.beam_on, 1.0);
    for (int i = 0; i < 4; ++i) tree.step(FRAME);  // past 0.3 s
    EXPECT_DOUBLE_EQ(call->markers.beam_on, 1.0);
    EXPECT_TRUE(call->markers.beam()->is_visible());
    // begin and end come from two separate calls, so pocket_marks() has to return a reference to
    // one list, not a copy.
    const auto& tl = *std::find_if(call->markers.pocket_marks().begin(), call->markers.pocket_marks().end(),
                                   [](const auto& p) { return p.name == "Corner_TL"; });
    EXPECT_DOUBLE_EQ(tl.mode, 1.0);
    // Level 2: the callable balls ring; a called one keeps its ring, the others fade.
    call->clear();
    level(2);
    eight->groups = {Group::OPEN, Group::OPEN};
    eight->down = {};
    // solids_cleared pocketed these balls, so they are put back on the table as well as taken out
    // of the rules' set. They stand in a row 0.1 m apart: ball 1 at x = -0.1, ball 7 at x = 0.5.
    for (int id = 1; id <= 7; ++id) view->revive_ball(id, {-0.2 + 0.1 * id, -0.3});
    for (int i = 0; i < 12; ++i) tree.step(FRAME);
    EXPECT_EQ(call->markers.ball_marks_drawn, 14);
    call->bot_call_ball(3);
    for (int i = 0; i < 14; ++i) tree.step(FRAME);
    EXPECT_EQ(call->markers.ball_marks_drawn, 1);
}

}  // namespace
}  // namespace velk
