/*
 * These tests pin the small process-wide services of the engine core: switches, command-line
 * arguments, the clock, paths and the error log, plus the helpers that classify input events. The
 * services are reached through static or free functions, so what one test sets is still there for
 * the next. For that reason tests start by clearing old state or end by handing back the default,
 * such as a null clock or an empty path. The input tests build plain event values and touch none
 * of that shared state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/error_log.h"
#include "engine/core/input_event.h"
#include "engine/core/paths.h"
#include "engine/core/switches.h"

namespace velk {
namespace {

// Leaves echo and the modifiers at their defaults; a test that needs a repeat or a shifted key
// sets them on the returned copy.
KeyEvent press(Key k) {
    KeyEvent e;
    e.keycode = e.physical_keycode = k;
    e.pressed = true;
    return e;
}

TEST(Switches, NamedProcessWideFlags) {
    Switches::clear();
    EXPECT_FALSE(Switches::has("rules_disabled"));
    Switches::set("rules_disabled");
    Switches::set("flow_no_autostart");
    // Setting a name twice must not list it twice, and names() comes back sorted, not in the order
    // of the calls.
    Switches::set("rules_disabled");
    EXPECT_TRUE(Switches::has("rules_disabled"));
    EXPECT_EQ(Switches::names(), (std::vector<std::string>{"flow_no_autostart", "rules_disabled"}));
    Switches::unset("rules_disabled");
    EXPECT_FALSE(Switches::has("rules_disabled"));
    Switches::clear();
    EXPECT_TRUE(Switches::names().empty());
}

TEST(CommandLine, UserArgumentsAfterTheSeparator) {
    const char* with_sep[] = {"velk", "--verbose", "--", "--emulate-touch"};
    CommandLine::set(4, with_sep);
    EXPECT_TRUE(CommandLine::has_user_arg(CommandLine::EMULATE_TOUCH));
    EXPECT_FALSE(CommandLine::has_user_arg("--verbose"));
    const char* plain[] = {"velk", "--emulate-touch"};
    CommandLine::set(2, plain);
    EXPECT_TRUE(CommandLine::has_user_arg("--emulate-touch"));
    // The array still holds the flag, but a count of 1 ends the arguments before it, and the
    // earlier match must be forgotten.
    CommandLine::set(1, plain);
    EXPECT_FALSE(CommandLine::has_user_arg("--emulate-touch"));
}

TEST(Clock, ManualClockIsInstalledAndRemoved) {
    ManualClock clock(500, 1'700'000'000'000);
    set_clock(&clock);
    // 0.0015 s is 1500 us, so 500 becomes 2000 us. The unix time moves by 1.5 ms and shows only
    // the whole 1.
    clock.advance_seconds(0.0015);
    EXPECT_EQ(monotonic_usec(), 2000u);
    EXPECT_EQ(monotonic_msec(), 2u);
    EXPECT_EQ(unix_msec(), 1'700'000'000'001);
    // Sub-microsecond rests add up instead of being lost.
    for (int i = 0; i < 4; ++i) clock.advance_seconds(0.25e-6);
    EXPECT_EQ(monotonic_usec(), 2001u);
    // The clock is a local of this test, so the global pointer to it has to be dropped before it
    // goes out of scope.
    set_clock(nullptr);
    EXPECT_GT(unix_msec(), 1'700'000'000'000);  // the system clock again
}

TEST(Paths, UserDataFolderAndResourceRoot) {
    const auto tmp = std::filesystem::temp_directory_path() / "velk_paths_test";
    std::filesystem::remove_all(tmp);
    Paths::set_user_data_dir(tmp / "user");
    EXPECT_EQ(Paths::user_file("settings.cfg"), tmp / "user" / "settings.cfg");
    // The whole tree was removed at the start, so the folder can exist only because the calls
    // above created it.
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "user"));
    // An empty path lifts the override; otherwise the environment lookups below would never be
    // reached.
    Paths::set_user_data_dir({});

    setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
    EXPECT_EQ(Paths::user_data_dir(), tmp / "xdg" / "velk");
    unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(Paths::user_data_dir(), std::filesystem::path(home) / ".local/share/velk");
    }

    // With the variable gone and no override set, the root falls back to the compile-time macro of
    // the same name.
    unsetenv("VELK_RES_ROOT");
    EXPECT_EQ(Paths::res_root(), std::filesystem::path(VELK_RES_ROOT));
    Paths::set_res_root(tmp / "res");
    EXPECT_EQ(Paths::res("layouts/table_layout.json"), tmp / "res" / "layouts" / "table_layout.json");
    Paths::set_res_root({});
    std::filesystem::remove_all(tmp);
}

TEST(ErrorLog, KeepsLinesForTests) {
    ErrorLog::clear();
    ErrorLog::set_echo(false);
    ErrorLog::print("GERI: durum=MENU islendi=true");
    ErrorLog::error("strike hatasi: no cue ball");
    ErrorLog::set_echo(true);
    // With a level the search is limited to that level; without one, as in the next check, an
    // error line is found too.
    EXPECT_TRUE(ErrorLog::contains(LogLevel::INFO, "GERI: durum=MENU"));
    EXPECT_TRUE(ErrorLog::contains("strike hatasi"));
    EXPECT_FALSE(ErrorLog::contains(LogLevel::INFO, "strike hatasi"));
    EXPECT_EQ(ErrorLog::count(LogLevel::ERROR), 1u);
    ASSERT_EQ(ErrorLog::entries().size(), 2u);
    EXPECT_EQ(ErrorLog::entries()[0].text, "GERI: durum=MENU islendi=true");
    // Runs past the limit by five, so the size check proves that the log stops growing at
    // MAX_KEPT.
    for (size_t i = 0; i < ErrorLog::MAX_KEPT + 5; ++i) {
        ErrorLog::set_echo(false);
        ErrorLog::print("line");
    }
    ErrorLog::set_echo(true);
    EXPECT_EQ(ErrorLog::entries().size(), ErrorLog::MAX_KEPT);
    ErrorLog::clear();
}

TEST(InputEvent, PressesAndInterfaceActions) {
    KeyEvent enter = press(Key::ENTER);
    KeyEvent repeat = enter;
    repeat.echo = true;
    KeyEvent shift_tab = press(Key::TAB);
    shift_tab.mods.shift = true;
    EXPECT_TRUE(is_key_press(enter, Key::ENTER));
    // A held key's repeat is no fresh key press, yet the next check wants it to trigger an action.
    EXPECT_FALSE(is_key_press(repeat));
    EXPECT_TRUE(is_action_pressed(repeat, "ui_accept"));
    EXPECT_TRUE(is_action(shift_tab, "ui_focus_prev"));
    EXPECT_FALSE(is_action(shift_tab, "ui_focus_next"));
    EXPECT_TRUE(is_action_pressed(ActionEvent{"ui_cancel", true}, "ui_cancel"));
    EXPECT_FALSE(is_action_pressed(ActionEvent{"ui_cancel", false}, "ui_cancel"));
    MouseButtonEvent left;
    left.button = MouseButton::LEFT;
    left.pressed = true;
    EXPECT_TRUE(is_mouse_press(left));
    EXPECT_FALSE(is_mouse_press(left, MouseButton::RIGHT));
    EXPECT_EQ(button_bit(MouseButton::LEFT) | button_bit(MouseButton::RIGHT), 3u);
}

}  // namespace
}  // namespace velk
