#pragma once
// What the match's parts reach through the game scene's root, beyond the
// shot input's share (GameHost): the parts the root created, each of which
// may be absent (nullptr), and the few plain answers they need of the root
// and of the display parts. The root (GameTable) implements it; tests hand
// in a small root of their own.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/signal.h"
#include "game/game_host.h"

namespace velk {

class AIPlayer;
class ChalkController;
class CueView;
class MatchController;
class Ruleset;
struct ShotResult;
class ShotInput;
class SoundManager;
class SpinSelector;
class TableView;

class GameScene : public GameHost {
public:
    // The turn clock as the chalk controller reads it.
    struct TurnClock {
        bool enabled = false;
        bool running = false;
        double time_left = 0.0;
        int difficulty = 1;
    };

    // --- parts (null when absent) ---
    virtual TableView* table_view() = 0;
    virtual ShotInput* shot_input() = 0;
    virtual SpinSelector* spin_selector() { return nullptr; }
    virtual CueView* cue_view() { return nullptr; }
    virtual MatchController* match_controller() { return nullptr; }
    virtual SoundManager* sound() { return nullptr; }
    virtual ChalkController* chalk_controller() { return nullptr; }
    virtual AIPlayer* ai_player() { return nullptr; }

    // The enabled match controller's ruleset; null without one.
    virtual Ruleset* match_rules() { return nullptr; }
    // The enabled match controller's signals; null without one.
    virtual Signal<const ShotResult&>* result_applied_signal() { return nullptr; }
    virtual Signal<>* new_game_started_signal() { return nullptr; }
    // In snooker, the ball aimed at becomes the nominated colour.
    virtual void nominate_aimed_snooker(int ball) {}

    // --- answers ---
    // The opening animation plays (it owns the camera and the input then).
    virtual bool intro_active() const { return false; }
    // The opening animation plays or is about to.
    virtual bool intro_busy() const { return false; }
    // The turn clock, when there is one.
    virtual std::optional<TurnClock> turn_clock() const { return std::nullopt; }
    // Marks a player slot as human or not for the turn clock.
    virtual void set_player_human(int slot, bool human) {}
    // The match's single notice channel; nothing without a top panel.
    void show_message(std::string_view key, std::string_view kind = "info") {
        if (TopPanel* p = top_panel()) p->show_message(std::string(key), {}, std::string(kind));
    }
    // The chalk button shows the level and whether chalking may start or runs.
    virtual void set_chalk_button_state(double level, bool allowed, bool busy) {}
    // The top panel re-reads both players' targets.
    void refresh_targets() {
        if (TopPanel* p = top_panel()) p->_apply_targets();
    }
};

}  // namespace velk
