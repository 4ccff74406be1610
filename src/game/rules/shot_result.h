#pragma once
// The rules' verdict on one shot, timeout or forfeit. The owner applies it to
// the table; a judge of many trial shots refills one record (reset()).
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/rules/field_table.h"
#include "game/rules/kept_storage.h"

namespace velk {

struct ShotResult {
    int penalty_points = 0;  // given to the opponent for a foul (snooker)
    int points = 0;          // scored by the shooter (snooker values, carom 1)
    bool legal = true;
    std::vector<std::string> fouls;  // foul keys in the order found
    int shooter = 0;
    int next_player = 0;
    bool continues = false;
    bool ball_in_hand = false;
    bool ball_in_hand_behind_head_string = false;
    std::vector<int> respot;  // balls to put back; the owner finds their spots
    bool groups_assigned = false;
    int shooter_group = 0;
    std::vector<int> scored;  // object balls credited to the shot
    bool game_over = false;
    int winner = -1;
    std::string reason;
    std::string message_id;
    bool call_required = false;
    int called_ball = -1;
    std::string call_status;  // "", "ok", "wrong_pocket" or "missed"

    bool has_foul(std::string_view key) const;
    void add_foul(std::string_view key);  // once per key
    // Back to a fresh record; its lists and texts keep their storage, so a
    // warm record is refilled without allocating.
    void reset();

    // Every field by name, as the online state carries it.
    void describe_fields(FieldTable& table);
    nlohmann::json to_fields() const;
    // Takes every field from the record when all are present and in range;
    // otherwise returns false with the error and leaves this result as it was.
    bool restore_fields(const nlohmann::json& record, std::string* error = nullptr);

    bool operator==(const ShotResult&) const = default;

    KeptStorage<std::vector<std::string>> _spare_fouls;  // foul texts of earlier fills, for add_foul
};

}  // namespace velk
