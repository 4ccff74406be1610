#pragma once

// Scripted clients and an in-process server on 127.0.0.1 for the server's
// conformance tests. The server runs on its own thread with a ManualClock;
// tests move time through `advance`, which runs on the server's thread.

#include "engine/core/clock.h"
#include "server/net/server.h"

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace velk::server::testing {

using json = nlohmann::json;

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

ServerConfig test_config(const std::string& data_dir);

class TestServer {
public:
    // `tweak` changes the test settings; `data_dir` reuses a folder (restarts).
    explicit TestServer(const std::function<void(ServerConfig&)>& tweak = {}, std::string data_dir = {});
    ~TestServer();
    unsigned short port() const { return _server->port(); }
    Server& server() { return *_server; }
    const std::string& data_dir() const { return _data_dir; }
    ManualClock& clock() { return _clock; }
    const ServerConfig& config() const { return _server->config(); }
    // Moves the clock on the server's thread and runs its timers.
    void advance(double seconds);
    // Runs on the server's thread.
    void call(const std::function<void()>& fn) { _server->call(fn); }

private:
    TempDir _dir;
    std::string _data_dir;
    ManualClock _clock;
    std::unique_ptr<Server> _server;
    std::thread _thread;
};

struct HttpResult {
    int status = 0;
    json body;  // null when the body was not JSON
    std::string raw;
    std::map<std::string, std::string> headers;  // lower-case names
};

// One HTTP/1.1 connection; reconnects when the server closed it.
class HttpClient {
public:
    explicit HttpClient(unsigned short port, std::string server_key = {});
    HttpResult request(const std::string& method, const std::string& target, const std::string& body = {},
                       const std::string& authorization = {});
    HttpResult get(const std::string& target, const std::string& token) { return request("GET", target, {}, "Bearer " + token); }
    HttpResult post(const std::string& target, const json& body, const std::string& token) {
        return request("POST", target, body.dump(), "Bearer " + token);
    }
    HttpResult basic(const std::string& target, const json& body) { return request("POST", target, body.dump(), _basic); }
    const std::string& basic_header() const { return _basic; }

private:
    unsigned short _port;
    std::string _basic;
    boost::asio::io_context _io;
    std::optional<boost::beast::tcp_stream> _stream;
    boost::beast::flat_buffer _buf;
};

// One realtime socket.
class WsClient {
public:
    WsClient() = default;
    // Connects with the token; returns the HTTP status of a refused upgrade, or 101.
    int connect(unsigned short port, const std::string& token, bool status = true);
    void send(const json& envelope);
    void send_raw(const std::string& text);
    void send_binary(const std::string& bytes);
    // The next envelope within the time, or nothing.
    std::optional<json> recv(std::chrono::milliseconds within = std::chrono::milliseconds(2000));
    // The next envelope holding `kind` (others before it are skipped).
    std::optional<json> recv_kind(const std::string& kind,
                                  std::chrono::milliseconds within = std::chrono::milliseconds(2000));
    // True when no envelope arrives for a moment.
    bool quiet(std::chrono::milliseconds during = std::chrono::milliseconds(150));
    // Sends a request with a cid and waits for the reply carrying it.
    json request(json envelope);
    // Sends a match message (the payload as Base64 JSON).
    void match_send(const std::string& match_id, int op, const json& payload, std::optional<std::string> cid = {});
    // The next match_data, its payload decoded into "payload".
    std::optional<json> recv_match(std::chrono::milliseconds within = std::chrono::milliseconds(2000));
    bool is_open() const { return _ws && _ws->is_open(); }
    // The close code of a closed socket, 0 when it is still open.
    int close_code() const { return _close_code; }
    void close();

private:
    boost::asio::io_context _io;
    std::optional<boost::beast::websocket::stream<boost::beast::tcp_stream>> _ws;
    boost::beast::flat_buffer _buf;
    bool _reading = false, _done = false;
    boost::beast::error_code _ec;
    int _close_code = 0;
    int _cid = 0;
};

// An account made through the REST API.
struct User {
    std::string id, name, email, password, token, refresh;
};

User register_user(HttpClient& http, const std::string& name, const std::string& password = "secret-password-1");
void befriend(HttpClient& http, const User& a, const User& b);
// Runs the invitation function (unwrapped form).
HttpResult invite(HttpClient& http, const User& who, const json& args);

std::string b64(const json& payload);

}  // namespace velk::server::testing
