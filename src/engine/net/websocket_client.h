#pragma once
// A WebSocket client for JSON text frames over TCP or TLS, driven by
// NetContext::poll(). Its callbacks run from poll() and never after the
// client is destroyed. Outgoing frames wait in a bounded queue: past the
// bound send_text() refuses.
#include <functional>
#include <memory>
#include <string>

#include "engine/net/http_client.h"
#include "engine/net/net_context.h"

namespace velk::net {

class WebSocketClient {
public:
    enum class State { CLOSED, CONNECTING, OPEN, CLOSING };
    static constexpr std::size_t MAX_QUEUED_BYTES = 1u << 20;
    static constexpr std::size_t MAX_MESSAGE = 1u << 20;

    explicit WebSocketClient(NetContext& context = NetContext::shared());
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // ws:// or wss:// ; false (and nothing started) for another address or a
    // socket that is not CLOSED. The opening handshake and connection share
    // one deadline.
    bool connect(const std::string& url, const Headers& headers = {}, double timeout_s = 10.0);
    bool send_text(std::string text);
    // Starts the closing handshake; on_closed follows.
    void close(int code = 1000, const std::string& reason = "");

    State state() const;
    std::size_t queued_bytes() const;

    std::function<void()> on_open;
    std::function<void(const std::string&)> on_message;
    // code 0 when the connection failed or broke without a close frame; `reason`
    // says why in words.
    std::function<void(int code, const std::string& reason)> on_closed;

    struct Session;

private:
    NetContext& _context;
    std::shared_ptr<Session> _session;
};

}  // namespace velk::net
