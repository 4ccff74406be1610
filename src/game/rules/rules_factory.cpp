/*
 * Maps mode names to new rulesets, and answers which names are known, which are carom and under
 * which key a name is translated.
 */
#include "game/rules/rules_factory.h"

#include "game/game_constants.h"
#include "game/rules/carom_rules.h"
#include "game/rules/eight_ball_rules.h"
#include "game/rules/nine_ball_rules.h"
#include "game/rules/snooker_rules.h"

namespace velk::RulesFactory {

std::unique_ptr<Ruleset> create(std::string_view mode) {
    // Each game's ruleset is made here by its mode name.
    if (mode == GC::GAME_MODE_9BALL) return std::make_unique<NineBallRules>();
    if (mode == GC::GAME_MODE_SNOOKER) return std::make_unique<SnookerRules>();
    if (is_carom(mode)) {
        auto carom = std::make_unique<CaromRules>();
        // Both carom modes share one class and differ only in this flag.
        carom->three_cushion = mode == GC::GAME_MODE_CAROM3;
        return carom;
    }
    // Unknown names end here as well, so a caller that must reject them has to ask is_valid first.
    return std::make_unique<EightBallRules>();
}

bool is_valid(std::string_view mode) {
    return mode == GC::GAME_MODE_8BALL || mode == GC::GAME_MODE_9BALL || mode == GC::GAME_MODE_SNOOKER ||
           is_carom(mode);
}

bool is_carom(std::string_view mode) { return mode == GC::GAME_MODE_CAROM || mode == GC::GAME_MODE_CAROM3; }

std::string mode_text_key(std::string_view mode) {
    std::string key = "UI_MODE_";
    // Only ASCII a to z change, independent of locale: "9ball" gives "UI_MODE_9BALL".
    for (char c : mode) key += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return key;
}

}  // namespace velk::RulesFactory
