#pragma once
// What a player must hit next, as the display and the computer read it.
#include <nlohmann/json.hpp>
#include <string>

namespace velk {

struct TargetDescription {
    std::string kind = "none";  // "none", "group", "lowest", "snooker", "carom"
    int group = 0;              // 8-ball: the player's group (0 open, 1 solids, 2 stripes)
    int ball = -1;              // 9-ball: the lowest ball on the table
    int score = 0;              // snooker, carom
    int break_points = 0;       // snooker: the player's current break (key "break")
    int target = 0;             // snooker: the ball on; carom: the target score

    // The dictionary of the kind, with only the keys that kind has.
    nlohmann::json to_json() const;

    bool operator==(const TargetDescription&) const = default;
};

}  // namespace velk
