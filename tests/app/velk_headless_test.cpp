// The whole game headless (null renderer and sound, 1/60 s a frame) with
// the real game scene: two players on one device from the root's "two", both
// played by the scripted desktop player through pointer events, to the
// result screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "app/desktop_player.h"
#include "app/velk_app.h"
#include "engine/core/paths.h"
#include "game/app_settings.h"
#include "engine/ui/line_edit.h"
#include "game/flow/flow_button.h"
#include "game/flow/mode_setup.h"
#include "game/flow/result_screen.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using S = AppFlow::State;

// Runs the real app without a window, in a throwaway user directory, and turns the scripted
// player's actions into the input events a mouse would give. Time moves only when a test calls
// frame(), so every wait is a count of frames.
class VelkHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("velk_headless_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The paths and the language are set before the app is created, so it starts on this
        // directory and not on the user's own settings.
        Paths::set_user_data_dir(dir);
        AppSettings::set_path((dir / "settings.cfg").string());
        AppSettings::set_value(AppSettings::LANGUAGE, AppSettings::Value(std::string("en")), false);
        AppOptions o;
        o.headless = true;
        app = VelkApp::create(o);
        ASSERT_TRUE(app);
    }
    void TearDown() override {
        // The app goes first, while its directory and paths still stand.
        app.reset();
        Paths::set_user_data_dir({});
        std::error_code ec;
        // With an error code, a failed removal does not throw out of the teardown.
        fs::remove_all(dir, ec);
    }
    // The condition is tested before each frame and once more after the last, so one that already
    // holds costs no frame and one met by the final frame still counts.
    bool frames_until(const std::function<bool()>& done, int max_frames) {
        for (int i = 0; i < max_frames && !done(); ++i) app->frame();
        return done();
    }
    void send(const test::PointerAction& a) {
        const Vec2f at{a.at.x, a.at.y};
        if (a.kind == test::PointerAction::MOVE) {
            MouseMotionEvent m;
            m.position = at;
            // Motion is relative to the last move sent, and the mask keeps the left button held
            // during the pull back, which makes it a drag.
            m.relative = {at.x - _pointer.x, at.y - _pointer.y};
            m.button_mask = _buttons;
            _pointer = at;
            app->headless()->push_input(m);
            return;
        }
        MouseButtonEvent b;
        b.position = at;
        b.button = MouseButton::LEFT;
        b.pressed = a.kind == test::PointerAction::PRESS;
        // Updated before it is copied into the event: a press already carries its own button, a
        // release carries none.
        _buttons = b.pressed ? 1u : 0u;
        b.button_mask = _buttons;
        app->headless()->push_input(b);
    }

    fs::path dir;
    std::unique_ptr<VelkApp> app;
    Vec2f _pointer{0.0f, 0.0f};
    uint32_t _buttons = 0;
};

TEST_F(VelkHeadless, TwoPlayersOnOneDevicePlayAMatchToItsEnd) {
    AppFlow& root = app->root();
    ASSERT_TRUE(frames_until([&] { return root.state == S::SPLASH; }, 10));
    root.finish_splash();
    ASSERT_TRUE(frames_until([&] { return root.state == S::MENU; }, 120));

    // "two": the set-up for two players; the names are trimmed and cut to 14.
    root.on_action("two", {});
    auto* setup = dynamic_cast<ModeSetup*>(root.screen());
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(setup->mode, MatchConfig::Mode::TWO);
    setup->browse(1);
    ASSERT_EQ(setup->game_mode, "9ball");
    setup->choose_mode();
    ASSERT_TRUE(setup->name_fields[0] && setup->name_fields[1]);
    setup->name_fields[0]->set_text("  ");
    setup->name_fields[1]->set_text("Abcdefghijklmno");
    setup->cards[0]->activate();
    ASSERT_TRUE(frames_until([&] { return root.state == S::GAME; }, 600)) << root.state_name();
    // The two blanks trim to an empty name, and the fifteen letters lose their final "o".
    EXPECT_EQ(root.config, MatchConfig::two_players("", "Abcdefghijklmn", 0, "9ball"));

    auto* game = dynamic_cast<GameTable*>(root.game());
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->parts.match_ctl, nullptr);
    // The scripted player does nothing during the intro, so it is waited out here with its own
    // limit.
    ASSERT_TRUE(frames_until([&] { return !game->intro_playing(); }, 600));

    // Both players take their turns at the desktop controls.
    test::DesktopPlayer player({1280.0f, 720.0f});
    int turns_seen = 0, last_player = -1;
    game->parts.match_ctl->result_applied.connect([&](const ShotResult&) {
        const int now = game->parts.match_ctl->rules->current_player;
        if (now != last_player) ++turns_seen;
        last_player = now;
    });
    const int limit = 60 * 60 * 20;  // twenty minutes of play
    // At most one pointer action goes in before each frame, so the game handles a move, a press
    // and a release in separate frames. The limit of 72000 frames only stops a match that never
    // ends.
    for (int i = 0; i < limit && root.state == S::GAME; ++i) {
        if (auto a = player.next(*game)) send(*a);
        app->frame();
    }
    ASSERT_EQ(root.state, S::RESULT) << root.state_name() << " after " << player.shots << " shots";
    // The table must still exist behind the result screen, as it is read from here on.
    EXPECT_TRUE(game->match_over());
    EXPECT_GT(player.shots, 1);
    EXPECT_GT(turns_seen, 0) << "both players had the table";
    auto* result = dynamic_cast<ResultScreen*>(root.screen());
    ASSERT_NE(result, nullptr);
    // The winner is a player index from 0, hence the + 1 when it is printed.
    const int winner = game->parts.match_ctl->last_result->winner;
    EXPECT_EQ(result->banner_key, "RESULT_PLAYER_WINS");
    // The player counts a stroke when it releases the button, so a release that fired no shot
    // would also break this equality.
    EXPECT_EQ(result->banner_arg, result->display_name(winner));
    // Every judged shot was one of the scripted strokes: the computer played none.
    EXPECT_EQ(root.stats.shots[0] + root.stats.shots[1], player.shots);
    std::cout << "[ game     ] " << player.shots << " shots, " << player.placements << " cue balls placed; player "
              << winner + 1 << " won (" << game->parts.match_ctl->last_result->reason << ")\n";
}

}  // namespace
}  // namespace velk
