/*
 * Turns a player's target into JSON by picking the fields that belong to its kind; for "none", or
 * a kind without a branch, the object holds "kind" alone.
 */
#include "game/rules/target_description.h"

namespace velk {

nlohmann::json TargetDescription::to_json() const {
    nlohmann::json out = {{"kind", kind}};
    if (kind == "group") {
        out["group"] = group;
    } else if (kind == "lowest") {
        out["ball"] = ball;
    } else if (kind == "snooker") {
        out["group"] = group;
        out["score"] = score;
        out["break"] = break_points;
        out["target"] = target;
    } else if (kind == "carom") {
        out["group"] = group;
        out["score"] = score;
        out["target"] = target;
    }
    return out;
}

}  // namespace velk
