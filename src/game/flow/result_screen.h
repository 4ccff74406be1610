#pragma once
// The result screen at the end of a match: the banner (who won), the
// reason, the two players with their avatars, the statistics side by side,
// and "again" / "menu". Online it also shows the rematch box.
#include <array>
#include <string>

#include "game/flow/flow_screen.h"
#include "game/flow/match_config.h"
#include "game/flow/match_stats.h"
#include "game/rules/shot_result.h"

namespace velk {

class FlowButton;
class Label;
class PanelContainer;
class VBoxContainer;
class HBoxContainer;

// The ribbon banner with the result's text, drawn by the program.
class Banner : public Control {
public:
    Banner();
    bool win = true;
    std::string text;  // already translated

    struct Colors {
        Color face, edge, text;
    };
    static Colors colors_for(bool win);
    // The text's size for the banner's size: 0.56 h, shrunk to w - 90, never below 12.
    int text_size() const;

protected:
    void _draw(Canvas& canvas) override;
};

class ResultScreen : public FlowScreen {
public:
    ResultScreen(const MatchConfig& config, const ShotResult& result, const MatchStats& stats);

    bool win_for_human = true;
    std::string banner_key;
    std::string banner_arg;
    std::string reason_text;

    std::string banner_text() const;
    std::string reason_key() const { return "RESULT_" + _result.reason; }
    // The first statistics row's label for the game.
    std::string points_key() const;
    std::string display_name(int slot) const;

    // The rematch box: an already translated message, answer buttons shown
    // when the player can answer, disabled while busy; "again" is disabled
    // from now on.
    void show_rematch(const std::string& message, bool can_answer, bool busy);

    Banner* banner = nullptr;
    Label* reason = nullptr;
    VBoxContainer* rematch_box = nullptr;
    Label* rematch_message = nullptr;
    FlowButton* btn_accept = nullptr;
    FlowButton* btn_reject = nullptr;
    FlowButton* btn_again = nullptr;
    FlowButton* btn_menu = nullptr;
    std::array<PanelContainer*, 2> cards{};
    std::array<Label*, 2> names{};
    // Values of the statistics grid: rows 0..2 per player, then the time.
    std::array<std::array<Label*, 2>, 3> values{};
    Label* time_value = nullptr;

protected:
    void _build() override;
    void _enter_tree() override;
    void _notification(ControlNote what) override;

private:
    void compute_texts();
    MatchConfig _config;
    ShotResult _result;
    MatchStats _stats;
    bool _sound_played = false;
};

}  // namespace velk
