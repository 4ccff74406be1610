// The application root headless: scripted sequences of actions with the
// state, the history and the presence activity after each step, the loader
// paths of the hand-off, the result delay, back requests, pausing, dialogs,
// quitting and the overlay's places.
#include "game/flow/app_flow.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <unistd.h>

#include "app_flow/flow_fixture.h"
#include "engine/core/error_log.h"
#include "engine/core/switches.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/label.h"
#include "game/app_settings.h"
#include "game/audio/music_manager.h"
#include "game/audio/sound_manager.h"
#include "game/flow/confirm_dialog.h"
#include "game/flow/flow_button.h"
#include "game/flow/loading_screen.h"
#include "game/flow/main_menu.h"
#include "game/flow/mode_setup.h"
#include "game/flow/pause_menu.h"
#include "game/flow/quit_fade.h"
#include "game/flow/result_screen.h"
#include "game/flow/settings_screen.h"
#include "game/flow/splash_screen.h"
#include "game/flow/ui_kit.h"
#include "game/input/shot_input.h"
#include "game/match/intro_animation.h"
#include "engine/net/codec.h"
#include "game/ui/text_format.h"
#include "game/ui/translation_service.h"
#include "online/match_client.h"
#include "online/online_client.h"
#include "online/presence_client.h"
#include "engine/ui/line_edit.h"

namespace velk {
namespace {

using S = AppFlow::State;

// The winner is also the shooter here, so the default is player 0 winning on their own shot. No
// pocketed ball is listed, because the tests that use this need the end of the game and not the
// score.
ShotResult game_over(int winner = 0) {
    ShotResult r;
    r.game_over = true;
    r.winner = winner;
    r.shooter = winner;
    r.reason = "REASON_EIGHT_POCKETED";
    return r;
}

// One step of a script: what is done, then the state, the new tail of the
// history and the presence activity expected after it.
struct Step {
    // Printed with a failed check, since all the checks of a script share the same source lines.
    const char* what;
    std::function<void(test::FlowScene&)> act;
    // A plain int, like the root's own state, which is -1 before the start and so lies outside the
    // named states.
    int state;
    // Holds just what this step appended, not the whole history. An empty list therefore also
    // checks that the step made no transition at all.
    std::vector<int> history_tail;
    const char* activity;
};

// Runs the steps in order on one scene, so each step starts from where the one before it left the
// root. The checks are EXPECTs: a failing step is reported with its label and the script goes on,
// so one wrong transition can make later steps fail too.
void run_script(test::FlowScene& f, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        size_t before = f.root->history.size();
        s.act(f);
        EXPECT_EQ(f.root->state, s.state) << s.what << ": " << f.root->state_name();
        // The min keeps the start iterator inside the vector. Should an action shorten the
        // history, begin() + before would lie past the end, which is undefined; clamped, the tail
        // is simply empty.
        std::vector<int> tail(f.root->history.begin() + long(std::min(before, f.root->history.size())),
                              f.root->history.end());
        EXPECT_EQ(tail, s.history_tail) << s.what;
        EXPECT_EQ(f.root->activity(), s.activity) << s.what;
    }
}

TEST(AppFlow, WithoutAutostartItWaitsInNoState) {
    test::FlowScene f({.autostart = false});
    EXPECT_EQ(f.root->state, -1);
    EXPECT_EQ(f.root->state_name(), "NONE");
    EXPECT_EQ(f.root->screen(), nullptr);
    EXPECT_TRUE(f.root->history.empty());
    EXPECT_FALSE(f.root->handle_back());
    // Start-up made its parts in order; the music runs while paused.
    std::vector<std::string> names;
    for (Node* n : f.root->children()) names.push_back(n->name());
    EXPECT_EQ(names, (std::vector<std::string>{"OnlineClient", "GameHolder", "OverlayLayer", "ScreenLayer", "EffectsLayer", "UISound",
                                               "MusicManager", "NavLayer"}));
    // The holder stops with the paused tree while the music keeps running, which is why the two
    // process modes are checked side by side.
    EXPECT_EQ(f.root->game_holder()->process_mode(), ProcessMode::PAUSABLE);
    EXPECT_EQ(f.root->music()->effective_process_mode(), ProcessMode::ALWAYS);
    // With automatic acceptance off, a close request of the window does not end the tree by
    // itself; it has to pass through the root's exit path.
    EXPECT_FALSE(f.tree.auto_accept_quit());
    EXPECT_TRUE(UIKit::has_sound_hook());
    f.root->start();
    EXPECT_EQ(f.root->state, S::SPLASH);
}

// Walks from the splash through the menu and its sub-screens. The unknown action must leave both
// state and history as they were, and the activity stays "menu" on all of these screens.
TEST(AppFlow, MenusAndSubscreensBySteps) {
    test::FlowScene f({.autostart = false});
    run_script(f, {
        {"start", [](auto& f) { f.root->start(); }, S::SPLASH, {S::SPLASH}, "menu"},
        {"splash finished", [](auto& f) { dynamic_cast<SplashScreen*>(f.root->screen())->finish(); }, S::MENU,
         {S::MENU}, "menu"},
        {"single", [](auto& f) { f.main_menu()->btn_single->activate(); }, S::SETUP, {S::SETUP}, "menu"},
        {"back from set-up", [](auto& f) { f.root->handle_back(); }, S::MENU, {S::MENU}, "menu"},
        {"settings", [](auto& f) { f.root->on_action("settings", {}); }, S::SETTINGS, {S::SETTINGS}, "menu"},
        {"back from settings", [](auto& f) { f.root->on_action("back", {}); }, S::MENU, {S::MENU}, "menu"},
        {"an unknown action", [](auto& f) { f.root->on_action("dance", {}); }, S::MENU, {}, "menu"},
        {"two", [](auto& f) { f.root->on_action("two", {}); }, S::SETUP, {S::SETUP}, "menu"},
    });
    // The seven entries are the joined tails of the steps above; the unknown action added none.
    EXPECT_EQ(f.root->history, (std::vector<int>{S::SPLASH, S::MENU, S::SETUP, S::MENU, S::SETTINGS, S::MENU, S::SETUP}));
    auto* setup = dynamic_cast<ModeSetup*>(f.root->screen());
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->mode, MatchConfig::Mode::TWO);
    EXPECT_FALSE(f.root->has_background()) << "the set-up screen frees the menu background";
}

// The loader is held at each file, so the test decides how far the load has come. This makes the
// half-way progress and the change from loading screen to game repeatable instead of a matter of
// thread timing.
TEST(AppFlow, AStartWhileLoadingShowsProgressThenTheGame) {
    test::FlowScene f({.hold_loader = true});
    f.skip_splash();
    f.root->open_setup(MatchConfig::Mode::SINGLE);
    // The scene is already being loaded while the player is still choosing on the set-up screen,
    // before any match is started.
    ASSERT_TRUE(f.root->scene_requested());
    // Once the first read has reached the gate, the load is certain to be under way and
    // unfinished, so the start below must take the loading path.
    ASSERT_TRUE(f.wait_arrived(1));
    f.root->on_action("start", MatchConfig::single(2, "9ball"));
    EXPECT_EQ(f.root->state, S::LOADING);
    EXPECT_TRUE(f.root->loading_shown);
    EXPECT_EQ(f.root->activity(), "playing");
    EXPECT_EQ(AppSettings::get_text(AppSettings::GAME_MODE), "9ball");
    f.release_one();  // one of the two files read
    // The second file arriving at the gate shows that the first is done. The progress then rests
    // at 1 of 2, which is the 0.5 checked below, until the next release.
    ASSERT_TRUE(f.wait_arrived(2));
    f.frames(2);
    auto* ls = dynamic_cast<LoadingScreen*>(f.root->screen());
    ASSERT_NE(ls, nullptr);
    EXPECT_DOUBLE_EQ(ls->progress(), 0.5);
    // The condition fails only if back is handled and the state has also left LOADING. A back that
    // is reported as handled but changes nothing still passes.
    EXPECT_FALSE(f.root->handle_back() && f.root->state != S::LOADING) << "back does nothing while loading";
    f.release_one();
    ASSERT_TRUE(f.frames_until([&] { return f.root->state == S::GAME; }));
    EXPECT_EQ(f.root->screen(), nullptr);
    ASSERT_NE(f.game(), nullptr);
    EXPECT_EQ(f.game()->configs.back(), MatchConfig::single(2, "9ball"));
    EXPECT_EQ(f.game()->user_settings, 1);
    EXPECT_TRUE(f.root->hamburger()->is_visible());
    EXPECT_TRUE(IntroAnimation::logo_shown) << "the opening animation must not show the logo card again";

    // A second match: the held scene, no loader, no loading screen.
    f.root->return_to_menu();
    // Taken before the second start, so that an equal count afterwards proves that no file went
    // through the loader again.
    int files_read = f.arrived_count();
    f.root->open_setup(MatchConfig::Mode::SINGLE);
    f.root->on_action("start", MatchConfig::single(0));
    // Checked without running a frame: with the scene held, the start reaches the game inside the
    // action itself.
    EXPECT_EQ(f.root->state, S::GAME);
    EXPECT_FALSE(f.root->loading_shown);
    EXPECT_EQ(f.arrived_count(), files_read);
    EXPECT_EQ(f.root->history.back(), S::GAME);
}

// The file is missing during the background load and appears before the start, so that load has
// failed while a fresh one can succeed. The game can then only come from the second, blocking
// attempt.
TEST(AppFlow, AFailedBackgroundLoadFallsBackToTheBlockingLoad) {
    test::FlowScene f({.missing_file = true});
    f.skip_splash();
    // The failure has to be final before the file is created. Otherwise the background load might
    // still find it and succeed, and the fallback would go untested.
    ASSERT_TRUE(f.frames_until([&] {
        return ResourceLoader::load_threaded_get_status(std::string(AppFlow::GAME_SCENE)) ==
               ResourceLoader::Status::FAILED;
    }));
    f.create_missing_file();
    f.root->open_setup(MatchConfig::Mode::SINGLE);
    f.root->on_action("start", MatchConfig::single(1));
    // The loading screen comes up first even on the fallback path; the game follows one frame
    // later.
    EXPECT_EQ(f.root->state, S::LOADING);
    f.frames(1);
    EXPECT_EQ(f.root->state, S::GAME);
    EXPECT_NE(f.game(), nullptr);
}

// The same missing file, but never created, so the fallback fails as well. The root must not stay
// stuck on the loading screen: it logs the error and ends in the menu with no game held.
TEST(AppFlow, NoGameSceneAtAllLogsAndReturnsToTheMenu) {
    test::FlowScene f({.missing_file = true});
    f.skip_splash();
    f.root->open_setup(MatchConfig::Mode::SINGLE);
    f.root->on_action("start", MatchConfig::single(1));
    ASSERT_TRUE(f.frames_until([&] { return f.root->state != S::LOADING; }));
    EXPECT_EQ(f.root->state, S::MENU);
    EXPECT_EQ(f.root->game(), nullptr);
    EXPECT_TRUE(ErrorLog::contains("the game scene could not be loaded"));
}

// Follows the delay between a game over and the result screen: it counts unpaused time, and a
// restart or a quit cancels it.
TEST(AppFlow, TheResultScreenWaitsForUnpausedTime) {
    test::FlowScene f;
    f.enter_game();
    // The statistics count every result; a game over shows the screen after 1.4 s of play.
    ShotResult shot;
    shot.shooter = 0;
    shot.scored = {3};
    f.game()->result_applied.emit(shot);
    EXPECT_EQ(f.root->stats.shots[0], 1);
    f.game()->result_applied.emit(game_over());
    f.advance(1.3);
    EXPECT_EQ(f.root->state, S::GAME);
    // Paused for two seconds: the delay holds.
    f.root->pause_game();
    f.advance(2.0);
    EXPECT_EQ(f.root->state, S::PAUSED);
    f.root->resume_game();
    // Unpaused time is now 1.3 + 0.05 = 1.35 s, still short of 1.4. The next 0.1 s makes 1.45 and
    // brings the screen. Had the two paused seconds counted, the result would already be showing
    // here.
    f.advance(0.05);
    EXPECT_EQ(f.root->state, S::GAME);
    f.advance(0.1);
    EXPECT_EQ(f.root->state, S::RESULT);
    EXPECT_TRUE(f.tree.is_paused());
    EXPECT_FALSE(f.root->hamburger()->is_visible());
    EXPECT_NE(dynamic_cast<ResultScreen*>(f.root->screen()), nullptr);
    // Again: the same game restarts.
    f.root->on_action("again", {});
    EXPECT_EQ(f.root->state, S::GAME);
    EXPECT_EQ(f.game()->restarts, 1);
    // Playing again also clears the statistics, so the shot counted at the top of the test is
    // gone.
    EXPECT_EQ(f.root->stats.shots[0], 0);

    // A restart or quitting during the delay: no result screen.
    for (const char* leave : {"restart", "quit"}) {
        // Either way out may leave the root outside the game, so a new game is entered only when
        // needed.
        if (f.root->state != S::GAME) f.enter_game();
        f.game()->result_applied.emit(game_over());
        f.advance(0.5);
        if (std::string(leave) == "restart") {
            f.root->pause_game();
            f.root->on_action("restart", {});
        } else {
            f.root->pause_game();
            f.root->on_action("quit", {});
            // Quitting a match asks first; the match is left once the dialog is answered with yes.
            f.root->modal()->answered.emit(true);
            EXPECT_EQ(f.root->state, S::MENU);
        }
        // 0.5 s before leaving and 2.0 s after make 2.5 s, well past the 1.4 s delay, so a
        // countdown that outlived the match would show itself here.
        f.advance(2.0);
        EXPECT_NE(f.root->state, S::RESULT) << leave;
    }
}

// Even with a zero delay the result must not replace the pause menu. It stays pending through the
// pause and appears on the first frame after resuming.
TEST(AppFlow, WithNoDelayAGameOverOutsideTheGameWaitsForIt) {
    test::FlowScene f({.result_delay = 0.0});
    f.enter_game();
    f.root->pause_game();
    f.game()->result_applied.emit(game_over(1));
    EXPECT_EQ(f.root->state, S::PAUSED);
    f.advance(0.5);
    f.root->resume_game();
    f.frames(1);
    EXPECT_EQ(f.root->state, S::RESULT);
    // In the game itself it shows at once.
    f.root->on_action("again", {});
    f.game()->result_applied.emit(game_over(1));
    // No frame runs between the signal and this check, so with no delay the screen is opened
    // inside the signal's handler.
    EXPECT_EQ(f.root->state, S::RESULT);
}

// A back request is dropped if it comes less than 150 ms after the last accepted one. The accepted
// ones are counted through the log lines they write.
TEST(AppFlow, BackRequestsWithin150MsActOnce) {
    test::FlowScene f;
    f.skip_splash();
    f.root->open_settings();
    f.root->on_action("back", {});
    // Drops what the steps above logged, so that the lines collected below come from the four
    // presses alone.
    ErrorLog::clear();
    // Presses at 0, 100, 200 and 300 ms: accepted at 0 and 200.
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        // The press at 100 ms is dropped but does not restart the window. The one at 200 ms is
        // measured from the accepted press at 0 and passes; the one at 300 ms is only 100 ms after
        // that and is dropped.
        if (i > 0) f.clock().advance_usec(100'000);
        f.root->back_request();
        states.push_back(f.root->state);
        // Back in the menu opens the exit dialog. Answering no closes it, so the next accepted
        // press meets the bare menu again instead of an open dialog.
        if (f.root->modal()) f.root->modal()->answered.emit(false);
    }
    std::vector<std::string> lines;
    for (const LogEntry& e : ErrorLog::entries())
        if (e.text.rfind("GERI:", 0) == 0) lines.push_back(e.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"GERI: durum=MENU islendi=true", "GERI: durum=MENU islendi=true"}));
    // One press that comes both as a window request and as the tree's signal acts once.
    f.clock().advance_usec(500'000);
    ErrorLog::clear();
    f.root->open_settings();
    f.tree.push_input(WindowEvent{WindowRequest::GO_BACK});
    EXPECT_EQ(f.root->state, S::MENU);
    EXPECT_EQ(ErrorLog::count(LogLevel::INFO), 1u);
    // The press was made in the settings, yet the line names MENU: the state is logged after the
    // request has been handled.
    EXPECT_TRUE(ErrorLog::contains("GERI: durum=MENU islendi=true"));
}

// Escape gives way to whatever the game is busy with. The conditions are set directly on the game
// and its input, one at a time, so each is shown to hold back the pause by itself.
TEST(AppFlow, EscapeDuringAPullIsLeftToTheGame) {
    test::FlowScene f;
    f.enter_game();
    ShotInput* si = f.game()->input;
    si->locked = true;
    f.key(Key::ESCAPE);
    EXPECT_EQ(f.root->state, S::GAME) << "Escape during a pull must reach the game";
    si->locked = false;
    si->rmb_down = true;
    f.key(Key::ESCAPE);
    EXPECT_EQ(f.root->state, S::GAME);
    si->rmb_down = false;
    f.game()->intro = true;
    f.key(Key::ESCAPE);
    EXPECT_EQ(f.root->state, S::GAME) << "Escape during the opening animation does nothing";
    f.game()->intro = false;
    // The phone spin panel is closed first; the next back pauses.
    f.game()->spin_open = true;
    f.key(Key::ESCAPE);
    EXPECT_EQ(f.root->state, S::GAME);
    EXPECT_FALSE(f.game()->spin_open);
    f.key(Key::ESCAPE);
    EXPECT_EQ(f.root->state, S::PAUSED);
    EXPECT_TRUE(f.tree.is_paused());
    f.key(Key::ESCAPE);
    EXPECT_EQ(f.root->state, S::GAME);
    EXPECT_FALSE(f.tree.is_paused());
}

// A dialog pauses the tree without changing the state, and closing it brings back the pause
// condition from before: running if it was opened during play, still paused if it was opened from
// the pause menu.
TEST(AppFlow, DialogsOverTheGameAndThePauseMenu) {
    test::FlowScene f;
    f.enter_game();
    // The exit icon during play: the dialog over a paused game; "no" plays on.
    f.root->exit_icon()->activate();
    ASSERT_NE(f.root->modal(), nullptr);
    EXPECT_EQ(f.root->confirm_kind, "exit");
    // The tree is paused while the state remains GAME, so the state alone does not tell whether
    // play is running.
    EXPECT_TRUE(f.tree.is_paused());
    EXPECT_TRUE(f.root->exit_icon()->disabled());
    f.root->pause_game();
    EXPECT_EQ(f.root->state, S::GAME) << "no pause under a dialog";
    f.root->modal()->answered.emit(false);
    EXPECT_EQ(f.root->modal(), nullptr);
    EXPECT_EQ(f.root->state, S::GAME);
    EXPECT_FALSE(f.tree.is_paused());
    EXPECT_FALSE(f.root->exit_icon()->disabled());

    // Pause, "quit": "no" leaves the game paused under the pause menu; "yes" ends in the menu.
    f.root->hamburger()->activate();
    EXPECT_EQ(f.root->state, S::PAUSED);
    f.root->on_action("quit", {});
    ASSERT_NE(f.root->modal(), nullptr);
    EXPECT_EQ(f.root->confirm_kind, "quit_match");
    f.root->handle_back();  // back answers no
    EXPECT_EQ(f.root->modal(), nullptr);
    EXPECT_EQ(f.root->state, S::PAUSED);
    EXPECT_TRUE(f.tree.is_paused());
    f.root->on_action("quit", {});
    f.root->modal()->answered.emit(true);
    EXPECT_EQ(f.root->state, S::MENU);
    // Leaving the match has to lift the pause too, or the menu would come up in a stopped tree.
    EXPECT_FALSE(f.tree.is_paused());
    EXPECT_EQ(f.root->game(), nullptr);
    EXPECT_FALSE(f.root->hamburger()->is_visible());
}

// The settings are reached from two places. Opened from the pause menu, they go back to it with
// the game still paused, and the activity stays "playing" where the same screen opened from the
// main menu gives "menu".
TEST(AppFlow, SettingsFromThePauseMenuReturnToIt) {
    test::FlowScene f;
    f.enter_game();
    f.root->pause_game();
    f.root->on_action("settings", {});
    EXPECT_EQ(f.root->state, S::SETTINGS);
    EXPECT_EQ(f.root->activity(), "playing");
    EXPECT_DOUBLE_EQ(dynamic_cast<SettingsScreen*>(f.root->screen())->bg_alpha(), 0.8);
    f.root->on_action("back", {});
    EXPECT_EQ(f.root->state, S::PAUSED);
    EXPECT_TRUE(f.tree.is_paused());
    EXPECT_NE(dynamic_cast<PauseMenu*>(f.root->screen()), nullptr);
    EXPECT_EQ(f.root->activity(), "playing");
}

TEST(AppFlow, ExitsPerPlatform) {
    struct Case {
        const char* platform;
        bool quit_enabled;
        int start_state;  // where the exit is asked
        // Whether the exit is confirmed first. On the splash it is not: the request goes straight
        // on to the fade.
        bool dialog;
        // Whether a yes starts the fade to the end of the program. Android ends at once without
        // it, and with quitting turned off neither happens.
        bool fade;
        bool quits_at_once;
    };
    for (const Case& c : {Case{"", true, S::MENU, true, true, false}, Case{"", true, S::SPLASH, false, true, false},
                          Case{"android", true, S::MENU, true, false, true}, Case{"ios", true, S::MENU, false, false, false},
                          Case{"", false, S::MENU, true, false, false}}) {
        SCOPED_TRACE(std::string(c.platform) + (c.quit_enabled ? "" : " quit off") + " in " +
                     std::string(AppFlow::STATE_NAMES[size_t(c.start_state)]));
        test::FlowScene f({.platform = c.platform, .quit_enabled = c.quit_enabled});
        if (c.start_state == S::MENU) f.skip_splash();
        int quits = 0;
        f.root->quit_requested.connect([&] { ++quits; });
        f.root->request_exit();
        EXPECT_EQ(f.root->modal() != nullptr, c.dialog);
        if (f.root->modal()) f.root->modal()->answered.emit(true);
        // The signal comes once wherever an exit is offered, even with quitting turned off. That
        // case shows that the signal and the real end of the tree are separate.
        EXPECT_EQ(quits, c.platform == std::string("ios") ? 0 : 1);
        EXPECT_EQ(f.tree.is_quit_requested(), c.quits_at_once);
        EXPECT_EQ(f.root->fade() != nullptr, c.fade);
        if (c.fade) {
            f.root->request_exit();  // a second request during the fade is ignored
            EXPECT_EQ(quits, 1);
            // The fade ends between the two checks: at 0.5 s it is more than three quarters opaque
            // and the tree still runs, at 0.5 + 0.15 = 0.65 s the quit has been requested.
            f.advance(0.5);
            EXPECT_FALSE(f.tree.is_quit_requested());
            EXPECT_GT(dynamic_cast<QuitFade*>(f.root->fade())->opacity(), 0.75);
            f.advance(0.15);
            EXPECT_TRUE(f.tree.is_quit_requested());
            EXPECT_EQ(f.tree.exit_code(), 0);
        }
        if (!c.quit_enabled) {
            // Leaves more time than a fade would need, so a late quit would be noticed; the root
            // just stays in the menu.
            f.advance(1.0);
            EXPECT_FALSE(f.tree.is_quit_requested());
            EXPECT_EQ(f.root->state, S::MENU);
        }
        // The window's close request: the same exit path where exits exist.
        if (std::string(c.platform) == "ios") {
            // Here both the window's close request and the exit icon must do nothing: no dialog
            // and no quit.
            f.tree.push_input(WindowEvent{WindowRequest::CLOSE});
            EXPECT_EQ(f.root->modal(), nullptr);
            EXPECT_FALSE(f.tree.is_quit_requested());
            f.root->exit_icon()->activate();
            EXPECT_EQ(f.root->modal(), nullptr);
        }
    }
}

TEST(AppFlow, OverlayPlacesAt1280x720) {
    test::FlowScene f;
    Rect2 e = f.root->exit_icon()->get_global_rect();
    EXPECT_NEAR(e.size.x, 50.4f, 1e-3);
    EXPECT_NEAR(e.size.y, 50.4f, 1e-3);
    // Right-aligned with a margin of 12: 1280 - 12 - 50.4 = 1217.6.
    EXPECT_NEAR(e.pos.x, 1217.6f, 1e-3);
    EXPECT_NEAR(e.pos.y, 12.0f, 1e-3);
    Rect2 m = f.root->hamburger()->get_global_rect();
    EXPECT_NEAR(m.size.x, 54.0f, 1e-3);
    EXPECT_NEAR(m.pos.x, 38.4f, 1e-3);
    EXPECT_NEAR(m.pos.y, 642.6f, 1e-3);
    // Insets move the exit icon in; in touch mode the button takes the game's rectangle.
    f.root->insets_override = UILayout::Insets{10, 20, 30, 40};
    // The override is a plain field, so the overlay is laid out again by hand to take it in.
    f.root->layout_overlay();
    e = f.root->exit_icon()->get_global_rect();
    EXPECT_NEAR(e.pos.x, 1280 - 30 - 50.4f - 12, 1e-3);
    // The top inset of 20 plus the margin of 12. The x above uses the 30, so the third inset is
    // the one on the right.
    EXPECT_NEAR(e.pos.y, 32.0f, 1e-3);
    f.root->insets_override.reset();
    f.enter_game();
    f.game()->touch_rect = Rect2(100, 200, 64, 64);
    // Between giving the game a new rectangle and the check below only this setting changes; the
    // button must be in its new place without a layout call from the test.
    AppSettings::set_value(AppSettings::LEFT_HANDED, AppSettings::Value(true));
    EXPECT_EQ(f.root->hamburger()->get_global_rect(), Rect2(100, 200, 64, 64));
    // The frame-rate label follows its setting.
    EXPECT_FALSE(f.root->fps_label()->is_visible());
    AppSettings::set_value(AppSettings::SHOW_FPS, AppSettings::Value(true));
    EXPECT_TRUE(f.root->fps_label()->is_visible());
    f.advance(0.3);
    // rfind with position 0 tests for a prefix; the number after it depends on timing and is left
    // open.
    EXPECT_EQ(f.root->fps_label()->text().rfind("FPS ", 0), 0u) << f.root->fps_label()->text();
}

// With nothing focused, a direction key has no starting point, so the first press just puts the
// focus on the default control and the second one moves it. An open dialog takes over as the place
// where the focus goes.
TEST(AppFlow, TheFirstNavigationKeyOnlyFocusesTheDefaultControl) {
    test::FlowScene f;
    f.skip_splash();
    MainMenu* menu = f.main_menu();
    ASSERT_NE(menu, nullptr);
    f.frames(2);  // laid out
    EXPECT_EQ(f.gui->focus_owner(), nullptr);
    f.key(Key::RIGHT);
    EXPECT_EQ(f.gui->focus_owner(), menu->btn_single);
    f.key(Key::RIGHT);
    EXPECT_EQ(f.gui->focus_owner(), menu->btn_online);
    // The dialog is the top while it is open: its default is No.
    f.root->request_exit();
    ConfirmDialog* d = f.root->modal();
    ASSERT_NE(d, nullptr);
    f.frames(2);
    f.key(Key::TAB);
    EXPECT_EQ(f.gui->focus_owner(), d->btn_no);
    f.key(Key::ENTER);
    EXPECT_EQ(f.root->modal(), nullptr) << "accept on No answers no";
    EXPECT_EQ(f.root->state, S::MENU);
}

// Takes a match from the name fields to the running game and checks how names are cleaned: blanks
// alone become an empty name, and 15 characters are cut to 14.
TEST(AppFlow, TwoPlayersOnOneDeviceFromTheTwoAction) {
    test::FlowScene f;
    f.skip_splash();
    f.root->on_action("two", {});
    auto* setup = dynamic_cast<ModeSetup*>(f.root->screen());
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(setup->mode, MatchConfig::Mode::TWO);
    // Has to come before the fields are used; the check below makes sure that both exist.
    setup->choose_mode();
    ASSERT_TRUE(setup->name_fields[0] && setup->name_fields[1]);
    setup->name_fields[0]->set_text("  ");
    setup->name_fields[1]->set_text("Abcdefghijklmno");  // 15 characters
    // The first card is difficulty 0, and activating it starts the match with the names typed
    // above.
    setup->cards[0]->activate();
    ASSERT_TRUE(f.frames_until([&] { return f.root->state == S::GAME; }));
    EXPECT_EQ(f.root->config.mode, MatchConfig::Mode::TWO);
    EXPECT_EQ(f.root->config.difficulty, 0);
    EXPECT_EQ(f.root->config.names[0], "");
    EXPECT_EQ(f.root->config.names[1], "Abcdefghijklmn");
    EXPECT_EQ(f.game()->configs.back(), f.root->config);
}

// Confirms joining room "r1", the same id that room_envelope uses, so the messages built there
// belong to the joined room.
nlohmann::json join_envelope() { return {{"cid", "velk_join"}, {"match", {{"match_id", "r1"}}}}; }

// A message of the room itself (no sender), as the socket hands it on.
nlohmann::json room_envelope(int code, const nlohmann::json& payload) {
    // The payload travels as JSON text in base64 inside the outer envelope, so the client's own
    // decoding is exercised as well.
    return {{"match_data", {{"match_id", "r1"}, {"op_code", code}, {"data", net::base64_encode(payload.dump())}}}};
}

// Puts the client into a joined room without a server. The invitation is set before the join,
// since it carries the host and the cloth for the match. "purple" is no known cloth, which the
// test uses to check the fallback to green.
void invite_and_join(MatchClient* m) {
    m->invitation = {{"id", "i1"}, {"host", "u1"}, {"guest", "u2"}, {"cloth_theme", "purple"}};
    m->_on_envelope(join_envelope());
}

TEST(AppFlow, TheMatchClientsEventsFromRealEnvelopes) {
    // Not started yet, so the account can be put in place before the first screen.
    test::FlowScene f({.autostart = false});
    OnlineClient* c = f.root->online();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(f.root->child(0), c) << "the online client is the root's first child";
    MatchClient* m = c->matches;
    ASSERT_TRUE(m && c->presence);
    // The user id matches the invitation's host "u1", so this client plays as the host.
    c->account = {{"user", {{"id", "u1"}, {"username", "ann"}}}};
    f.root->start();

    // A match start on the splash: the room is left, nothing else changes.
    invite_and_join(m);
    ASSERT_TRUE(m->joined);
    m->_on_envelope(room_envelope(op::MATCH_INFO, {{"host_name", "Ann"}, {"guest_name", "Bob"}}));
    EXPECT_FALSE(m->joined);
    EXPECT_EQ(f.root->state, S::SPLASH);

    run_script(f, {
        {"splash skipped", [](auto& f) { f.root->finish_splash(); }, S::MENU, {S::MENU}, "menu"},
        {"online", [](auto& f) { f.root->on_action("online", {}); }, S::PROFILE, {S::PROFILE}, "available"},
        {"back", [](auto& f) { f.root->handle_back(); }, S::MENU, {S::MENU}, "menu"},
        {"online again", [](auto& f) { f.root->on_action("online", {}); }, S::PROFILE, {S::PROFILE}, "available"},
    });
    EXPECT_EQ(c->presence->activity, "available");

    // From the online screen the start message begins two-player 8-ball.
    invite_and_join(m);
    m->_on_envelope(room_envelope(op::MATCH_INFO, {{"host_name", "  Ann  "}, {"guest_name", "Bobbybobbybobby"}}));
    ASSERT_TRUE(f.frames_until([&] { return f.root->state == S::GAME; }));
    // Names from the network are cleaned too: the blanks around "Ann" are trimmed, and the 15
    // letters of the guest's name are cut to 14.
    EXPECT_EQ(f.root->config, MatchConfig::two_players("Ann", "Bobbybobbybobb", 0, "8ball"));
    EXPECT_EQ(f.game()->online_cloth_theme, "green") << "an unknown cloth reads green";
    EXPECT_EQ(c->presence->activity, "playing");
    // No restart in an online match.
    f.root->pause_game();
    EXPECT_FALSE(dynamic_cast<PauseMenu*>(f.root->screen())->btn_restart);
    // Called directly as well, because a missing button alone would not stop a restart asked for
    // in another way.
    f.root->restart_match();
    EXPECT_EQ(f.game()->restarts, 0);
    f.root->resume_game();

    // The game ends; the other player declines my rematch: the online screen with the notice.
    f.game()->result_applied.emit(game_over());
    // Just past the 1.4 s result delay.
    f.advance(1.5);
    ASSERT_EQ(f.root->state, S::RESULT);
    // The requester "u1" is this client's own account, so the message is the answer to its own
    // rematch request.
    m->_on_envelope(room_envelope(op::REMATCH_ANSWER, {{"state", "declined"}, {"requester", "u1"}, {"responder_name", "Bob"}}));
    // Stops the test before end() - 2 could point in front of the first entry.
    ASSERT_GE(f.root->history.size(), 2u);
    // The way back passes through the menu, so both entries are expected and not just the final
    // screen.
    EXPECT_EQ(std::vector<int>(f.root->history.end() - 2, f.root->history.end()), (std::vector<int>{S::MENU, S::PROFILE}));
    EXPECT_EQ(m->lobby_notice, TextFormat::fill_args(TranslationService::tr("RM_DECLINED"), "Bob"));
    // The expected text above is built with the same helper as the notice, so this separately
    // makes sure that the name was really filled in.
    EXPECT_NE(m->lobby_notice.find("Bob"), std::string::npos);
    EXPECT_FALSE(m->joined);
    EXPECT_EQ(f.root->game(), nullptr);
}

// Four stretches of one second pass: playing, paused, in the opening animation and after the end.
// Only the first may count, so the total is 1.0 and not 4.0; the tolerance allows for whole
// frames.
TEST(AppFlow, PlayTimeCountsOnlyTheRunningGame) {
    test::FlowScene f;
    f.enter_game();
    f.advance(1.0);
    f.root->pause_game();
    f.advance(1.0);
    f.root->resume_game();
    f.game()->intro = true;
    f.advance(1.0);
    f.game()->intro = false;
    f.game()->over = true;
    f.advance(1.0);
    EXPECT_NEAR(f.root->stats.time_sec, 1.0, 0.05);
}

}  // namespace
}  // namespace velk
