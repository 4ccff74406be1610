#pragma once
// What the application root asks of a game scene: the match set-up, the
// user's settings, restarts, the back request, the pieces its pause and
// overlay rules look at, and the match controller's two signals. The game
// scene's root implements it; the root never reaches further into the game.
#include <glm/vec2.hpp>
#include <optional>
#include <string>

#include "engine/core/signal.h"
#include "engine/ui/style.h"
#include "game/flow/match_config.h"
#include "game/rules/shot_result.h"
#include "game/ui/ui_layout.h"

namespace velk {

class ShotInput;

class FlowGame {
public:
    virtual ~FlowGame() = default;

    // Set by the root before the scene enters the tree.
    std::optional<UILayout::Insets> flow_insets;  // in place of the measured safe area
    std::string online_cloth_theme;               // an online match's cloth; empty offline

    virtual void apply_match_config(const MatchConfig& config) = 0;
    virtual void apply_user_settings() = 0;
    // A new game on the same table, with the opening animation.
    virtual void restart() = 0;
    // Closes the phone spin panel or cancels the aim in progress; true when it did.
    virtual bool consume_back() = 0;
    virtual ShotInput* flow_shot_input() = 0;
    // The opening animation exists and plays.
    virtual bool intro_playing() const = 0;
    // The ruleset is in its game-over phase.
    virtual bool match_over() const = 0;
    // Where the in-game menu button goes in touch mode (the phone controls'
    // "pause" rectangle); none while the phone controls are not in use.
    virtual std::optional<Rect2> touch_pause_rect(glm::dvec2 view_size) = 0;
    // The match controller's signals; null while there is no controller.
    virtual Signal<const ShotResult&>* result_applied_signal() = 0;
    virtual Signal<>* new_game_started_signal() = 0;
};

}  // namespace velk
