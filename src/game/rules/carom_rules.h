#pragma once
// Carom on the pocketless table: a point when the cue ball touches both
// other balls; in three-cushion the cue ball must also have met cushions at
// least three times before the second ball. Ball 0 is always the shooter's
// cue ball, 1 the other player's and 3 the red.
#include <array>

#include "game/rules/ruleset.h"

namespace velk {

class CaromRules : public Ruleset {
public:
    static constexpr std::string_view MSG_CAROM_POINT = "MSG_CAROM_POINT";
    static constexpr std::string_view REASON_CAROM_TARGET = "REASON_CAROM_TARGET";

    bool three_cushion = false;  // set by the factory for "carom3"; kept by new_game
    std::array<int, 2> scores{0, 0};
    int target_score = 10;  // kept by new_game

    std::string game_mode() const override { return three_cushion ? "carom3" : "carom"; }
    std::vector<int> ball_ids() const override { return {1, 3}; }
    // Fixed; the seed is not used.
    std::map<int, Vec2> initial_rack(int64_t seed) const override;
    void apply_shot_into(const ShotReport& report, ShotResult& out) override;
    std::vector<int> legal_first_contacts(int player) const override { return {1, 3}; }
    TargetDescription target_description(int player) const override;
    // The turn passes without a foul, whatever is passed.
    ShotResult apply_timeout(bool foul) override { return Ruleset::apply_timeout(false); }

    void _on_new_game(int breaker) override;
    void _copy_extra(Ruleset& copy) const override;

protected:
    std::unique_ptr<Ruleset> _make_blank() const override { return std::make_unique<CaromRules>(); }
    void _describe_fields(FieldTable& table) override;
};

}  // namespace velk
