#pragma once
// 8-ball: solids (1-7) and stripes (9-15), the open table, the break, the 8
// and called shots at three levels. The default ruleset and the only one
// played online.
#include <array>

#include "game/rules/ruleset.h"

namespace velk {

enum class Group : int { OPEN = 0, SOLIDS = 1, STRIPES = 2 };

class EightBallRules : public Ruleset {
public:
    // Fixed switches of the game (not settings).
    static constexpr bool CALL_POCKET_FOR_8 = false;
    static constexpr bool RESPOT_8_ON_BREAK = true;
    static constexpr bool BREAK_SCRATCH_KITCHEN_ONLY = true;
    static constexpr bool OPEN_TABLE_CONTINUES_ON_MIXED = true;

    static constexpr std::string_view REASON_EIGHT_POCKETED = "REASON_EIGHT_POCKETED";
    static constexpr std::string_view REASON_EIGHT_EARLY = "REASON_EIGHT_EARLY";
    static constexpr std::string_view REASON_EIGHT_AND_SCRATCH = "REASON_EIGHT_AND_SCRATCH";
    static constexpr std::string_view REASON_EIGHT_FOUL = "REASON_EIGHT_FOUL";
    static constexpr std::string_view REASON_EIGHT_OFF_TABLE = "REASON_EIGHT_OFF_TABLE";
    static constexpr std::string_view REASON_EIGHT_WRONG_POCKET = "REASON_EIGHT_WRONG_POCKET";
    static constexpr std::string_view MSG_GROUPS_ASSIGNED = "MSG_GROUPS_ASSIGNED";
    static constexpr std::string_view MSG_EIGHT_RESPOTTED = "MSG_EIGHT_RESPOTTED";

    // Player 0's and player 1's groups: both open, or one solids and one stripes.
    std::array<Group, 2> groups{Group::OPEN, Group::OPEN};

    std::string game_mode() const override { return "8ball"; }
    std::vector<int> ball_ids() const override;
    void apply_shot_into(const ShotReport& report, ShotResult& out) override;
    std::vector<int> legal_first_contacts(int player) const override;
    BallSet legal_first_set(int player) const override;
    TargetDescription target_description(int player) const override;
    int scoring_class(int ball, int player) const override;
    bool call_required(int player) const override;
    std::string_view call_kind(int player) const override;
    int group_of(int player) const override { return static_cast<int>(groups[size_t(player & 1)]); }
    bool table_open() const override { return groups[0] == Group::OPEN; }

    static std::vector<int> group_ids(Group group);
    static Group group_of_ball(int id);
    static Group other_group(Group group);

    std::vector<int> balls_remaining(int player) const;
    bool group_cleared(int player) const;
    // The ball a call is judged on: the 8 once the group is cleared, else the
    // first contact at level 2, else none (-1).
    int called_ball_for(int player, int first_contact) const;

    void _on_new_game(int breaker) override;
    void _copy_extra(Ruleset& copy) const override;

protected:
    std::unique_ptr<Ruleset> _make_blank() const override { return std::make_unique<EightBallRules>(); }
    void _describe_fields(FieldTable& table) override;
    std::string _check_fields() const override;
};

}  // namespace velk
