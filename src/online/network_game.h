#pragma once
// One half of a networked match on the local match scene. The player to move
// plays on their own table and is authoritative: the other side replays the
// stroke, then takes over the whole table, rules and result the shooter
// sends. The node runs the loaded handshake, locks the local input off turn,
// shows the opponent's aim and clock, and leaves time-outs and forfeits to
// the server. It keeps running while the game is paused.
#include <deque>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "physics/vec2.h"

namespace velk {

class AimHelper;
class GameScene;
class Label;
class MatchClient;
class MatchController;
class ShotInput;
class TableView;
class TopPanel;
class TurnTimer;
struct ShotRecord;
struct ShotResult;

class OnlineGame : public Node {
public:
    static constexpr double AIM_INTERVAL_S = 0.1;
    static constexpr float NOTICE_TOP_PX = 100.0f;

    OnlineGame();
    ~OnlineGame() override;

    // Set before the node enters the tree.
    Node* game = nullptr;            // the game scene's root
    MatchClient* matches = nullptr;  // the room's messages
    nlohmann::json info = nlohmann::json::object();  // the invitation: "host", "guest"

    int slot = 0;  // 0 for the invitation's host
    TableView* view = nullptr;
    MatchController* ctl = nullptr;
    ShotInput* input = nullptr;
    bool ready_local = false;
    bool ready_remote = false;
    bool applying = false;
    bool shooting_local = false;
    std::deque<std::pair<int, nlohmann::json>> _pending;
    double _preview_elapsed = 0.0;
    Vec2 _hand{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Label* notice = nullptr;
    bool timeout_ended = false;  // the server forfeited the game
    // Every message this side sent to the room (for whoever records the match).
    Signal<int, const nlohmann::json&> message_sent;

    // Before the root restarts the game for an accepted rematch.
    void reset_for_rematch();
    // Both sides loaded and no connection trouble: the table follows the turn.
    bool both_ready() const { return ready_local && ready_remote; }
    bool disconnected() const;
    bool input_locked() const;
    // One frame of the node (its `_process`).
    void step(double dt);
    // A message of the room (the match client's `game_data`).
    void on_game_data(int code, const nlohmann::json& payload, const std::string& sender);

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void apply(int code, const nlohmann::json& payload);
    void apply_state(const nlohmann::json& payload);
    void on_shot_fired(const ShotRecord& shot);
    void on_placement_confirmed();
    void on_result_applied(const ShotResult& result);
    void send(int code, const nlohmann::json& payload);
    void lock(bool on);
    void refresh_lock();
    bool my_turn() const;
    std::string own_id() const;
    std::string host_id() const;
    std::string guest_id() const;

    GameScene* _scene = nullptr;
    TurnTimer* _timer = nullptr;
    TopPanel* _panel = nullptr;
    AimHelper* _guide = nullptr;
};

}  // namespace velk
