#pragma once
// The match set-up chosen in the menus and handed to the game scene: against
// the computer or two players, the computer's difficulty, the game mode and
// the players' names.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "game/game_constants.h"

namespace velk {

struct MatchConfig {
    enum class Mode : int { SINGLE = 0, TWO = 1 };  // TWO: one device, also online

    // Translates a key; the records need no engine.
    using Translate = std::function<std::string(std::string_view key)>;

    Mode mode = Mode::SINGLE;
    int difficulty = GC::DIFFICULTY_MEDIUM;
    std::string game_mode{GC::GAME_MODE_DEFAULT};
    std::array<std::string, 2> names;  // empty: the default label

    bool is_single() const { return mode == Mode::SINGLE; }
    // The computer always plays in AI_SLOT.
    bool is_computer(int slot) const { return is_single() && slot == GC::AI_SLOT; }
    // The slot's name, else the translated computer or "Player N" label.
    std::string display_name(int slot, const Translate& translate) const;
    MatchConfig duplicate_config() const { return *this; }

    static MatchConfig single(int difficulty, std::string_view game_mode = GC::GAME_MODE_DEFAULT);
    // Names are trimmed of surrounding white space and cut to PLAYER_NAME_MAX
    // characters (code points, never inside a UTF-8 sequence).
    static MatchConfig two_players(std::string_view name1 = {}, std::string_view name2 = {},
                                   int difficulty = GC::DIFFICULTY_MEDIUM,
                                   std::string_view game_mode = GC::GAME_MODE_DEFAULT);

    // The player-name rule of two_players on its own.
    static std::string clean_name(std::string_view name);

    bool operator==(const MatchConfig&) const = default;
};

}  // namespace velk
