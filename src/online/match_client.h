#pragma once
// Invitations and the match room: calls the invitation function, learns of
// invitations from the server's notifications, polls the own pending one,
// joins the room once accepted and carries the room's match messages. The
// match information starts the game; rematch messages become events for the
// application; every other message goes to the online match synchronisation.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace velk {

class OnlineClient;

// Op codes of the room's messages (wire values).
namespace op {
inline constexpr int READY = 2;
inline constexpr int MATCH_INFO = 3;
inline constexpr int SHOT = 4;
inline constexpr int CUE_PLACE = 5;
inline constexpr int STATE = 6;
inline constexpr int LOADED = 7;
inline constexpr int LOADED_ACK = 8;
inline constexpr int OPPONENT_LEFT = 9;
inline constexpr int AIM = 10;
inline constexpr int TIMEOUT = 11;
inline constexpr int FORFEIT = 12;
inline constexpr int REMATCH_REQUEST = 20;
inline constexpr int REMATCH_ANSWER = 21;
inline constexpr int REMATCH_ACCEPTED = 22;
}  // namespace op

class MatchClient : public Node {
public:
    using Done = std::function<void(bool)>;
    static constexpr double POLL_S = 3.0;

    MatchClient();

    OnlineClient* client = nullptr;
    nlohmann::json invitation = nlohmann::json::object();
    nlohmann::json incoming = nlohmann::json::object();
    std::string room;
    bool joined = false;
    bool started = false;
    bool busy = false;
    std::string error_key;
    std::string lobby_notice;
    nlohmann::json rematch = nlohmann::json::object();
    bool rematch_sending = false;
    double _poll = 0.0;
    std::string _joining;

    Signal<> changed;
    Signal<const nlohmann::json&> start_game;
    Signal<int, const nlohmann::json&, const std::string&> game_data;
    Signal<const std::string&, const nlohmann::json&> rematch_event;

    // "send" (target: a friend's user id), "accept", "reject", "get", "cancel".
    void command(const std::string& action, const std::string& target = {}, Done done = {});
    void send(int code, const nlohmann::json& data);
    void leave();
    void reset();
    bool request_rematch();
    void answer_rematch(bool accept);

    // Handles one envelope of the presence socket.
    void _on_envelope(const nlohmann::json& envelope);
    void _handle_record(const nlohmann::json& record);

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    std::string _own_id() const;
    void _on_socket_changed();

    bool _was_signed_in = false;
};

}  // namespace velk
