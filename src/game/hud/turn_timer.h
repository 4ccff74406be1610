#pragma once
// The turn clock: 30 seconds for every turn of a human player, a tick in each
// of the last five seconds, and a time-out when it runs out: the turn passes,
// or on the hard difficulty the time-out is a foul; a player's second
// time-out without a shot of theirs in between forfeits the game. It also
// holds the match difficulty that the chalk model and the display read.
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace velk {

class GameHost;
class MatchController;
class ShotInput;
class SoundManager;
class TableView;

class TurnTimer : public Node {
public:
    TurnTimer();

    bool enabled = true;
    double limit = 30.0;
    double time_left = 30.0;
    int difficulty = 1;
    std::array<std::int32_t, 2> timeouts{0, 0};
    std::string last_kind;  // "pass", "foul" or "forfeit"

    Signal<int> countdown_tick;               // seconds left, 5 down to 1
    Signal<int, const std::string&> timed_out;  // player, kind

    // Keeps the parts; the clock is enabled only with an enabled match
    // controller, and only then follows its results and new games and the
    // view's shots.
    void setup(GameHost* game, TableView* view, ShotInput* input, MatchController* ctl, SoundManager* sound);
    void set_human(int player, bool human);
    bool is_human(int player) const;
    void reset_turn();
    bool is_running() const;
    void step(double dt);
    bool focus_lost() const { return _focus_lost; }

protected:
    void _process(double delta) override;
    void _unhandled_input(const InputEvent& event) override;
    void _window_request(WindowRequest request) override;

private:
    void time_out();

    GameHost* _game = nullptr;
    TableView* _view = nullptr;
    ShotInput* _input = nullptr;
    MatchController* _ctl = nullptr;
    SoundManager* _sound = nullptr;
    std::array<std::uint8_t, 2> _human{1, 1};
    int _last_second = 99;
    bool _focus_lost = false;
};

}  // namespace velk
