#pragma once
// The translation keys of the countdown overlay and the pocketed-balls tray,
// and the one lookup they go through.
#include <string>
#include <string_view>

namespace velk::UIText {

inline constexpr std::string_view TRAY_P1 = "UI_PLAYER_1";
inline constexpr std::string_view TRAY_P2 = "UI_PLAYER_2";
inline constexpr std::string_view TRAY_POCKETED = "UI_POCKETED";
inline constexpr std::string_view TRAY_EIGHT = "UI_EIGHT_BALL";
inline constexpr std::string_view TIMER_FORFEIT_TITLE = "TIMER_FORFEIT_TITLE";
// Two whole numbers: the forfeiting player's and the winner's, counted from 1.
inline constexpr std::string_view TIMER_FORFEIT_BODY = "TIMER_FORFEIT_BODY";
inline constexpr std::string_view DIFF_EASY = "DIFF_EASY";
inline constexpr std::string_view DIFF_MEDIUM = "DIFF_MEDIUM";
inline constexpr std::string_view DIFF_HARD = "DIFF_HARD";

// The key translated in the applied language (the key itself without a translation).
std::string t(std::string_view key);
// DIFF_EASY, DIFF_MEDIUM or DIFF_HARD for a difficulty clamped to 0..2.
std::string_view difficulty_key(int difficulty);

}  // namespace velk::UIText
