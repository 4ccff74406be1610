#pragma once
// Snooker: scores, reds and colours, the ball on, the nominated colour,
// fouls with penalty points, the colours cleared in order, breaks, and a
// re-spotted black when the frame ends level.
#include <array>

#include "game/rules/ruleset.h"

namespace velk {

class SnookerRules : public Ruleset {
public:
    static constexpr std::string_view FOUL_SN = "FOUL_SN";
    static constexpr std::string_view MSG_SN_FOUL = "MSG_SN_FOUL";
    static constexpr std::string_view MSG_SN_POINT = "MSG_SN_POINT";
    static constexpr std::string_view MSG_SN_DECIDER = "MSG_SN_DECIDER";
    static constexpr std::string_view REASON_SN_SCORE = "REASON_SN_SCORE";

    std::array<int, 2> scores{0, 0};
    std::array<int, 2> breaks{0, 0};       // points of the player's current visit
    std::array<int, 2> best_breaks{0, 0};  // highest break of the frame
    bool color_turn = false;               // a red went down: the shooter is on a colour
    int selected_color = 21;               // the nominated colour, kept until the next nomination
    int clearance = 16;                    // next colour to clear once no red is left; 22 after the black
    bool black_decider = false;            // the frame is in the re-spotted black

    std::string game_mode() const override { return "snooker"; }
    std::vector<int> ball_ids() const override;
    // The rack of the asset description; the seed is not used.
    std::map<int, Vec2> initial_rack(int64_t seed) const override;
    void apply_shot_into(const ShotReport& report, ShotResult& out) override;
    std::vector<int> legal_first_contacts(int player) const override;
    BallSet legal_first_set(int player) const override;
    TargetDescription target_description(int player) const override;
    int scoring_class(int ball, int player) const override;
    // Always a foul, whatever is passed.
    ShotResult apply_timeout(bool foul) override;

    int reds_left() const;
    bool needs_color() const;
    // Nominates a colour that is on the table while a colour is due.
    bool nominate_color(int id);

    void _on_new_game(int breaker) override;
    void _copy_extra(Ruleset& copy) const override;

protected:
    std::unique_ptr<Ruleset> _make_blank() const override { return std::make_unique<SnookerRules>(); }
    void _describe_fields(FieldTable& table) override;

private:
    // After the last black was potted or fouled: the winner, or the decider.
    void _finish_frame(ShotResult& result, int shooter);
};

}  // namespace velk
