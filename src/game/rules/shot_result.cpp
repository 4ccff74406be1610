/*
 * Fills, empties and serialises the verdict of a shot. Foul texts circulate between two lists:
 * reset() parks them as spares and add_foul takes them back, which keeps their storage alive
 * across refills. One field table serves both directions of the JSON form, so a field listed there
 * is written and read under the same name and limits.
 */
#include "game/rules/shot_result.h"

#include <algorithm>
#include <climits>

namespace velk {

bool ShotResult::has_foul(std::string_view key) const {
    return std::find(fouls.begin(), fouls.end(), key) != fouls.end();
}

void ShotResult::add_foul(std::string_view key) {
    if (has_foul(key)) return;
    // Texts of earlier fills come back; a new one gets room for any foul key,
    // so a refilled record settles without allocating.
    constexpr std::size_t KEY_ROOM = 32;
    // A spare leaves its list as soon as its storage is taken, so no text is held by both lists.
    std::vector<std::string>& spare = _spare_fouls.items;
    std::string text;
    if (!spare.empty()) {
        text = std::move(spare.back());
        spare.pop_back();
    }
    text.reserve(KEY_ROOM);
    text.assign(key);
    fouls.push_back(std::move(text));
}

void ShotResult::reset() {
    // Must come before fouls.clear(), which would destroy the strings along with their storage.
    for (std::string& f : fouls) _spare_fouls.items.push_back(std::move(f));
    fouls.clear();
    respot.clear();
    scored.clear();
    reason.clear();
    message_id.clear();
    call_status.clear();
    penalty_points = 0;
    points = 0;
    legal = true;
    shooter = 0;
    next_player = 0;
    continues = false;
    ball_in_hand = false;
    ball_in_hand_behind_head_string = false;
    groups_assigned = false;
    shooter_group = 0;
    game_over = false;
    winner = -1;
    call_required = false;
    called_ball = -1;
}

void ShotResult::describe_fields(FieldTable& t) {
    // The limits are what restore_fields checks against; winner admits -1 because that is its
    // value while nobody has won.
    t.integer("penalty_points", penalty_points, 0, INT_MAX)
        .integer("points", points, 0, INT_MAX)
        .flag("legal", legal)
        .text_list("fouls", fouls)
        .integer("shooter", shooter, 0, 1)
        .integer("next_player", next_player, 0, 1)
        .flag("continues", continues)
        .flag("ball_in_hand", ball_in_hand)
        .flag("ball_in_hand_behind_head_string", ball_in_hand_behind_head_string)
        .int_list("respot", respot, 0, BALL_ID_MAX)
        .flag("groups_assigned", groups_assigned)
        .integer("shooter_group", shooter_group, 0, 2)
        .int_list("scored", scored, 1, BALL_ID_MAX)
        .flag("game_over", game_over)
        .integer("winner", winner, -1, 1)
        .text("reason", reason)
        .text("message_id", message_id)
        .flag("call_required", call_required)
        .integer("called_ball", called_ball, -1, BALL_ID_MAX)
        .text_of("call_status", call_status, {"", "ok", "wrong_pocket", "missed"});
}

nlohmann::json ShotResult::to_fields() const {
    // describe_fields is not const, so this const method describes a copy.
    ShotResult copy = *this;
    FieldTable t;
    copy.describe_fields(t);
    return t.write();
}

bool ShotResult::restore_fields(const nlohmann::json& record, std::string* error) {
    ShotResult scratch;
    FieldTable t;
    scratch.describe_fields(t);
    // A failed read may leave scratch half filled; this result is only assigned past this check.
    if (!t.read(record, error)) return false;
    *this = std::move(scratch);
    return true;
}

}  // namespace velk
