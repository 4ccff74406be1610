#pragma once
// The one realtime socket of the online client: keeps itself connected
// (connect deadline, heartbeat, reconnection), publishes the own activity,
// follows the mutual friends' presences and hands every envelope it receives
// to whoever listens (the match client). Runs while the game is paused.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/net/net_context.h"
#include "engine/net/websocket_client.h"

namespace velk {

class PresenceClient : public Node {
public:
    static constexpr double RETRY_S = 5.0;
    static constexpr double CONNECT_LIMIT_S = 10.0;
    static constexpr double HEARTBEAT_S = 15.0;

    explicit PresenceClient(net::NetContext& net = net::NetContext::shared());
    ~PresenceClient() override;

    std::string activity = "menu";
    bool connected = false;
    // user id -> session id -> status
    std::map<std::string, std::map<std::string, std::string>> sessions;
    std::vector<std::string> follow_ids;
    std::vector<std::string> _followed;
    std::string _url;
    std::string _token;
    double _retry = 0.0;
    double _elapsed = 0.0;
    double _heartbeat = 0.0;
    int _cid = 0;
    std::map<std::string, std::map<std::string, int>> _snapshots;
    std::map<std::string, int> _versions;

    Signal<> changed;
    Signal<const nlohmann::json&> envelope_received;

    void start(const std::string& endpoint, const std::string& token);
    void stop();
    void watch(const std::vector<std::string>& ids);
    void set_activity(const std::string& value);
    bool online(const std::string& id) const;
    std::string activity_key(const std::string& id) const;
    void _send(const nlohmann::json& envelope);

    // The socket address for an endpoint and token.
    static std::string socket_url(const std::string& endpoint, const std::string& token);
    // Connecting, open or closing: a socket exists.
    bool has_socket() const { return _socket != nullptr; }
    net::WebSocketClient* socket() const { return _socket.get(); }
    // Handles one received text as the frame loop does (tests, fuzzing).
    void _receive_text(const std::string& text);

protected:
    void _exit_tree() override;
    void _process(double delta) override;

private:
    void _connect();
    void _drop_socket();
    void _sync_follows();
    void _request_snapshot(const std::vector<std::string>& ids);
    void _receive(const nlohmann::json& envelope);
    void _join(const nlohmann::json& presence);
    void _leave(const nlohmann::json& presence);

    net::NetContext& _net;
    std::unique_ptr<net::WebSocketClient> _socket;
    bool _opened = false;
    std::vector<std::string> _inbox;
};

}  // namespace velk
