/*
 * Builds the settings of one match and decides which name each slot shows. Both factories pass
 * their input through the same helpers, so a difficulty outside the range from easy to hard is
 * pulled to the nearer end rather than refused. Player names are cleaned once, when the two-player
 * record is made, and display_name later reads them as stored.
 */
#include "game/flow/match_config.h"

#include <algorithm>

#include "game/ui/text_format.h"

namespace velk {

namespace {

int clamp_difficulty(int d) { return std::clamp(d, GC::DIFFICULTY_EASY, GC::DIFFICULTY_HARD); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// UTF-8 bytes of the form 10xxxxxx follow a lead byte and start no character of their own.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string MatchConfig::clean_name(std::string_view name) {
    while (!name.empty() && is_space(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
    // Keep the first PLAYER_NAME_MAX code points: cut before the lead byte of
    // the next one.
    int count = 0;
    size_t end = 0;
    for (; end < name.size(); ++end) {
        // Only lead bytes count, so a two-byte letter such as "é" uses one place of the limit, not
        // two.
        if (is_continuation(name[end])) continue;
        if (count == GC::PLAYER_NAME_MAX) break;
        ++count;
    }
    return std::string(name.substr(0, end));
}

std::string MatchConfig::display_name(int slot, const Translate& translate) const {
    auto tr = [&translate](std::string_view key) { return translate ? translate(key) : std::string(key); };
    // A stored name wins even over the computer label; a slot other than 0 or 1 never indexes the
    // array.
    if (slot >= 0 && slot < 2 && !names[size_t(slot)].empty()) return names[size_t(slot)];
    if (is_computer(slot)) return tr("UI_COMPUTER");
    return TextFormat::fill_args(tr("UI_PLAYER_%d"), slot + 1);
}

MatchConfig MatchConfig::single(int difficulty, std::string_view game_mode) {
    MatchConfig c;
    c.mode = Mode::SINGLE;
    c.difficulty = clamp_difficulty(difficulty);
    c.game_mode = std::string(game_mode);
    return c;
}

MatchConfig MatchConfig::two_players(std::string_view name1, std::string_view name2, int difficulty,
                                     std::string_view game_mode) {
    MatchConfig c;
    c.mode = Mode::TWO;
    c.difficulty = clamp_difficulty(difficulty);
    c.game_mode = std::string(game_mode);
    c.names = {clean_name(name1), clean_name(name2)};
    return c;
}

}  // namespace velk
