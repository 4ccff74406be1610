/*
 * Runs a server inside the test process and drives it over real loopback sockets. TestServer
 * builds it on a temporary folder and a manual clock, then gives it a thread; tests pass its port
 * to the clients. HttpClient makes blocking requests over a kept connection. WsClient handles
 * incoming envelopes only while recv runs, and its other receiving methods are built on recv. The
 * account helpers work through HttpClient and return the tokens that later requests and sockets
 * present.
 */
#include "harness.h"

#include "server/auth/crypto.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace velk::server::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and that
    // string then holds the real path.
    std::string tmpl = (std::filesystem::temp_directory_path() / "velk-server-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    _path = tmpl;
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

ServerConfig test_config(const std::string& data_dir) {
    ServerConfig c;
    c.bind = "127.0.0.1";
    // Port 0 lets the system pick a free port, so servers can run side by side; the real one is
    // read through TestServer::port().
    c.port = 0;
    c.data_dir = data_dir;
    c.server_key = default_server_key();
    c.password_iterations = 100000;
    return c;
}

// Without a data_dir the data goes below the temporary folder and is removed with it; a folder
// passed in is left in place, which is what a restart test needs. _dir has to be declared before
// _data_dir, whose initializer uses its path.
TestServer::TestServer(const std::function<void(ServerConfig&)>& tweak, std::string data_dir)
    : _data_dir(data_dir.empty() ? _dir.path() + "/data" : std::move(data_dir)), _clock(1000000, 1798700000000) {
    ServerConfig config = test_config(_data_dir);
    // Runs after the defaults are set, so a test can override each of them, and before the server
    // is built from them.
    if (tweak) tweak(config);
    _server = std::make_unique<Server>(config, _clock);
    _server->listen();
    _thread = std::thread([this] { _server->run(); });
}

TestServer::~TestServer() {
    // The order matters: run() has to return before join can, and the server may be destroyed only
    // once its thread has stopped using it. Destroying a thread that was not joined would end the
    // process.
    _server->stop();
    _thread.join();
    _server.reset();
}

void TestServer::advance(double seconds) {
    _server->call([&] {
        // The clock moves first, so that tick sees the new time.
        _clock.advance_seconds(seconds);
        _server->tick();
    });
}

HttpClient::HttpClient(unsigned short port, std::string server_key) : _port(port) {
    if (server_key.empty()) server_key = default_server_key();
    _basic = "Basic " + base64_encode(server_key + ":");
}

HttpResult HttpClient::request(const std::string& method, const std::string& target, const std::string& body,
                               const std::string& authorization) {
    // A kept connection may have been closed by the server since the last request, which shows up
    // only on write or read. The first failure drops it and sends the same request on a new one;
    // the second throws.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!_stream) {
            _stream.emplace(_io);
            _stream->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), _port));
        }
        http::request<http::string_body> req{http::string_to_verb(method), target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "application/json");
        if (!authorization.empty()) req.set(http::field::authorization, authorization);
        req.body() = body;
        req.prepare_payload();
        beast::error_code ec;
        http::write(*_stream, req, ec);
        http::response_parser<http::string_body> parser;
        // Beast limits a response body to 8 MiB by default; this allows 16.
        parser.body_limit(16 * 1024 * 1024);
        if (!ec) http::read(*_stream, _buf, parser, ec);
        if (ec) {
            // The buffer goes with the stream: bytes left from the old connection would be read as
            // the start of the next response.
            _stream.reset();
            _buf.clear();
            if (attempt == 0) continue;
            throw std::runtime_error("HTTP request failed: " + ec.message());
        }
        auto res = parser.release();
        HttpResult r;
        r.status = static_cast<int>(res.result_int());
        r.raw = res.body();
        // Names are lowered so that tests can look them up in one spelling. If a field is
        // repeated, the last value stays.
        for (const auto& f : res) {
            std::string name(f.name_string());
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            r.headers[name] = std::string(f.value());
        }
        // With exceptions off, text that isn't JSON gives a discarded value, which becomes null
        // here; raw still holds the text.
        r.body = json::parse(r.raw, nullptr, false);
        if (r.body.is_discarded()) r.body = nullptr;
        if (!res.keep_alive()) {
            _stream.reset();
            _buf.clear();
        }
        return r;
    }
    return {};
}

int WsClient::connect(unsigned short port, const std::string& token, bool status) {
    _ws.emplace(_io);
    beast::get_lowest_layer(*_ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    std::string escaped;
    // Percent-encodes the token for the query: "+" becomes "%2B". The unsigned type keeps bytes
    // above 127 valid for isalnum and at two hex digits, which with the percent sign and the final
    // zero fill buf.
    for (const unsigned char c : token) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') escaped += static_cast<char>(c);
        else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            escaped += buf;
        }
    }
    websocket::response_type res;
    beast::error_code ec;
    _ws->handshake(res, "127.0.0.1:" + std::to_string(port),
                   "/ws?format=json&status=" + std::string(status ? "true" : "false") + "&token=" + escaped, ec);
    if (ec) {
        _ws.reset();
        // The handshake does not keep a refusal's status; ask again by hand.
        beast::tcp_stream raw(_io);
        raw.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        http::request<http::empty_body> req{http::verb::get,
                                            "/ws?format=json&status=true&token=" + escaped, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::upgrade, "websocket");
        req.set(http::field::connection, "Upgrade");
        req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
        req.set(http::field::sec_websocket_version, "13");
        http::write(raw, req, ec);
        http::response<http::string_body> reply;
        beast::flat_buffer buf;
        if (!ec) http::read(raw, buf, reply, ec);
        // -1 means that no HTTP answer came back at all, as opposed to a refusal with a status.
        return ec ? -1 : static_cast<int>(reply.result_int());
    }
    _ws->text(true);
    return 101;
}

void WsClient::send(const json& envelope) { send_raw(envelope.dump()); }

void WsClient::send_raw(const std::string& text) {
    // Write errors are not reported here; a socket the server has closed shows itself in the next
    // recv.
    beast::error_code ec;
    _ws->write(asio::buffer(text), ec);
}

void WsClient::send_binary(const std::string& bytes) {
    beast::error_code ec;
    _ws->binary(true);
    _ws->write(asio::buffer(bytes), ec);
    // Back to text, the mode that connect set and that send relies on.
    _ws->text(true);
}

std::optional<json> WsClient::recv(std::chrono::milliseconds within) {
    if (!_ws) return std::nullopt;
    // Starts a read only if none is pending. When recv runs out of time its read stays active, and
    // the next call picks up the same one, so an envelope that arrives in between is not lost.
    if (!_reading) {
        _reading = true;
        _done = false;
        _ws->async_read(_buf, [this](beast::error_code ec, size_t) {
            _ec = ec;
            _done = true;
        });
    }
    // An io_context that ran out of work stays stopped, and would return at once without running
    // the handler unless restarted.
    _io.restart();
    const auto until = std::chrono::steady_clock::now() + within;
    while (!_done && std::chrono::steady_clock::now() < until) _io.run_one_until(until);
    if (!_done) return std::nullopt;
    _reading = false;
    if (_ec) {
        // The reason is empty when the connection ended without a close code; -1 sets that apart
        // from 0, the value while no read has failed.
        _close_code = _ws->reason().code ? static_cast<int>(_ws->reason().code) : -1;
        return std::nullopt;
    }
    const auto d = _buf.data();
    std::string text(static_cast<const char*>(d.data()), d.size());
    // Beast appends to the buffer, so a message left in it would become the start of the next one.
    _buf.consume(_buf.size());
    return json::parse(text, nullptr, false);
}

std::optional<json> WsClient::recv_kind(const std::string& kind, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
        // Each wait gets only the time still left, so skipped envelopes don't extend the deadline.
        // They are dropped and can't be received later.
        auto e = recv(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()));
        if (!e) return std::nullopt;
        if (e->contains(kind)) return e;
    }
    return std::nullopt;
}

// Also true when the socket has closed, since recv returns nothing then too. An envelope that does
// arrive is used up.
bool WsClient::quiet(std::chrono::milliseconds during) { return !recv(during).has_value(); }

json WsClient::request(json envelope) {
    // The counter gives each request on this client its own cid, so a late reply to an earlier one
    // is not mistaken for this one.
    const std::string cid = std::to_string(++_cid);
    envelope["cid"] = cid;
    send(envelope);
    // A loaded machine under the sanitizers can take seconds to work through
    // what was sent before this request, so wait longer than for one event.
    for (int i = 0; i < 50; ++i) {
        // Envelopes that arrive before the reply are thrown away, so a test that wants such an
        // event must receive it before calling request.
        auto e = recv(std::chrono::seconds(15));
        if (!e) break;
        if (e->value("cid", "") == cid) return *e;
    }
    ADD_FAILURE() << "no reply to " << envelope.dump();
    return json();
}

std::string b64(const json& payload) { return base64_encode(payload.dump()); }

void WsClient::match_send(const std::string& match_id, int op, const json& payload, std::optional<std::string> cid) {
    // The op code travels as a string, 4 as "4", and the payload as Base64 of its JSON text;
    // recv_match undoes both.
    json env = {{"match_data_send",
                 {{"match_id", match_id}, {"op_code", std::to_string(op)}, {"data", b64(payload)}, {"reliable", true}}}};
    if (cid) env["cid"] = *cid;
    send(env);
}

std::optional<json> WsClient::recv_match(std::chrono::milliseconds within) {
    auto e = recv_kind("match_data", within);
    if (!e) return std::nullopt;
    json m = (*e)["match_data"];
    const auto bytes = base64_decode(m.value("data", ""));
    // A payload that isn't valid Base64 becomes null, so the envelope still reaches the test.
    m["payload"] = bytes ? json::parse(*bytes, nullptr, false) : json();
    m["op"] = std::stoi(m.value("op_code", "0"));
    return m;
}

void WsClient::close() {
    if (!_ws) return;
    beast::error_code ec;
    _ws->close(websocket::close_code::normal, ec);
    // From here on recv returns nothing at once and is_open is false, until connect is called
    // again.
    _ws.reset();
}

User register_user(HttpClient& http, const std::string& name, const std::string& password) {
    User u;
    u.name = name;
    u.email = name + "@example.com";
    u.password = password;
    // The name goes into the query unescaped, so it must consist of characters that are valid in a
    // URL.
    const HttpResult r = http.basic("/v2/account/authenticate/email?create=true&username=" + name,
                                    json{{"email", u.email}, {"password", password}});
    if (r.status != 200) throw std::runtime_error("registration of " + name + " failed: " + r.raw);
    u.token = r.body["token"];
    u.refresh = r.body["refresh_token"];
    // The tokens come from the sign-in reply, but the user's id is read from the account itself.
    const HttpResult acc = http.get("/v2/account", u.token);
    u.id = acc.body["user"]["id"];
    return u;
}

void befriend(HttpClient& http, const User& a, const User& b) {
    // Each user adds the other, a first. The second request is sent only if the first succeeded,
    // and a failure of either throws.
    if (http.request("POST", "/v2/friend?ids=" + b.id, "{}", "Bearer " + a.token).status != 200 ||
        http.request("POST", "/v2/friend?ids=" + a.id, "{}", "Bearer " + b.token).status != 200)
        throw std::runtime_error("befriending failed");
}

// The status is not checked, so tests can also use this for invitations that should be refused.
HttpResult invite(HttpClient& http, const User& who, const json& args) {
    return http.post("/v2/rpc/velk_invitation?unwrap", args, who.token);
}

}  // namespace velk::server::testing
