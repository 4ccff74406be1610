#pragma once
// Makes a ruleset from a mode name ("8ball", "9ball", "snooker", "carom",
// "carom3"); any other name gives 8-ball.
#include <memory>
#include <string>
#include <string_view>

#include "game/rules/ruleset.h"

namespace velk {

namespace RulesFactory {

// A new ruleset of the mode's kind in its default state; the owner calls
// new_game before the first shot.
std::unique_ptr<Ruleset> create(std::string_view mode);
bool is_valid(std::string_view mode);
bool is_carom(std::string_view mode);
// "UI_MODE_" and the mode in upper case: the translation key of its name.
std::string mode_text_key(std::string_view mode);

}  // namespace RulesFactory

}  // namespace velk
