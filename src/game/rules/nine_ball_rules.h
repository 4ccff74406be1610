#pragma once
// 9-ball: the lowest ball on the table is hit first, a legal pot of the 9
// wins, a break rule, the 9 re-spotted after a foul, an optional three-fouls
// rule, and a diamond rack with the 1 at the apex and the 9 in the centre.
#include <array>
#include <cstdint>

#include "game/rules/ruleset.h"

namespace velk {

class NineBallRules : public Ruleset {
public:
    static constexpr int BALL_COUNT = 9;
    static constexpr std::array<int, 5> RACK_ROWS{1, 2, 3, 2, 1};
    static constexpr int RACK_CENTER_SLOT = 4;

    static constexpr std::string_view REASON_NINE_POCKETED = "REASON_NINE_POCKETED";
    static constexpr std::string_view REASON_NINE_THREE_FOULS = "REASON_NINE_THREE_FOULS";
    static constexpr std::string_view MSG_NINE_RESPOTTED = "MSG_NINE_RESPOTTED";

    // Options, from the shared constants; kept by new_game, copied by clone.
    bool break_requires_4_cushions;
    bool illegal_break_ball_in_hand;
    bool break_scratch_kitchen_only;
    bool three_fouls_lose;
    // Consecutive fouls per player (timeouts do not count).
    std::array<int, 2> fouls_in_row{0, 0};

    NineBallRules();

    std::string game_mode() const override { return "9ball"; }
    std::vector<int> ball_ids() const override;
    std::map<int, Vec2> initial_rack(int64_t seed) const override;
    void apply_shot_into(const ShotReport& report, ShotResult& out) override;
    std::vector<int> legal_first_contacts(int player) const override;
    BallSet legal_first_set(int player) const override;
    TargetDescription target_description(int player) const override;

    // The lowest of 1 ... 9 still on the table; -1 when none.
    int lowest_ball() const;
    // The nine diamond positions: slot 0 the apex on the foot spot, slot 4
    // the centre of the widest row.
    static std::array<Vec2, 9> rack_slots();

    void _on_new_game(int breaker) override;
    void _copy_extra(Ruleset& copy) const override;

protected:
    std::unique_ptr<Ruleset> _make_blank() const override { return std::make_unique<NineBallRules>(); }
    void _describe_fields(FieldTable& table) override;
};

}  // namespace velk
