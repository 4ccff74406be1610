// Replays a corpus of bad input on the live server: every case gets a clear
// error (a JSON error body, an error envelope or a protocol close), and the
// next client is served. The corpus files are also the fuzzers' seeds.

#include "harness.h"

#include <boost/asio/connect.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace velk::server::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The path is compiled in through a macro. The tests below read its http and envelope subfolders.
const fs::path k_corpus = fs::path(VELK_SERVER_CORPUS);

// Binary mode keeps the corpus bytes as they are, line ends included. A file that can't be opened
// reads as an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// deep(3) gives "[[[]]]": the JSON is well formed, so only its depth can be the reason for a
// refusal.
std::string deep(size_t n) { return std::string(n, '[') + std::string(n, ']'); }

// Each test gets its own server and account. The server is declared before the HTTP client because
// the client's initializer asks it for the port, and it is destroyed after the client.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override { user = register_user(http, "Bad_1"); }
    // Uses new connections, not the fixture's client, so it shows that the server still accepts
    // and answers others after the bad input. Call it last in a test.
    void next_client_is_served() {
        HttpClient fresh(server.port());
        EXPECT_EQ(fresh.request("GET", "/healthcheck").status, 200);
        WsClient ws;
        ASSERT_EQ(ws.connect(server.port(), user.token), 101);
        EXPECT_TRUE(ws.request({{"ping", json::object()}}).contains("pong"));
    }
    // Only 400 to 499 passes: a 500 would mean that the input broke a handler and was not
    // recognised as bad. The body must be an object before value() is called, since value() throws
    // on other JSON types.
    void expect_clear_http_error(const HttpResult& r) {
        EXPECT_GE(r.status, 400);
        EXPECT_LT(r.status, 500) << r.raw;
        ASSERT_TRUE(r.body.is_object()) << r.raw;
        EXPECT_FALSE(r.body.value("message", "").empty()) << r.raw;
    }
    // Sends one frame; a clear error is an error envelope or a protocol close.
    // `torn` allows the socket to be gone before the close frame is read: the
    // server closes while the client is still writing a frame it refused.
    void expect_clear_ws_error(const std::string& frame, bool binary = false, bool torn = false) {
        // A new socket for each frame, because the server may close the one that carried the bad
        // input.
        WsClient ws;
        ASSERT_EQ(ws.connect(server.port(), user.token), 101);
        if (binary) ws.send_binary(frame);
        else ws.send_raw(frame);
        const auto reply = ws.recv();
        if (reply) {
            EXPECT_TRUE(reply->contains("error")) << reply->dump();
            EXPECT_FALSE((*reply)["error"].value("message", "").empty());
        } else {
            // 1007 is the protocol's code for invalid payload data and 1009 for a message too big.
            // A close code of 0 means that recv ran out of time with the socket still open, which
            // fails even when torn; -1, an end without a close code, passes only when torn.
            EXPECT_TRUE(ws.close_code() == 1007 || ws.close_code() == 1009 || (torn && ws.close_code() != 0))
                << "close " << ws.close_code();
        }
    }

    TestServer server;
    HttpClient http{server.port()};
    User user;
};

TEST_F(BadInput, HttpCorpus) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(k_corpus / "http")) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = read_file(entry.path());
        // A corpus file is a request line, a newline, then the body. For "POST /v2/account\n{", nl
        // is 16 and sp is 4, giving the method POST, the target /v2/account and the body "{".
        // Without a newline the whole text is the request line and the body is empty.
        const size_t nl = text.find('\n');
        const std::string line = text.substr(0, nl);
        const std::string body = nl == std::string::npos ? "" : text.substr(nl + 1);
        const size_t sp = line.find(' ');
        const std::string method = line.substr(0, sp), target = line.substr(sp + 1);
        // These routes get the server key and the others the user's token; with the wrong
        // credentials a request could be refused before its body is looked at.
        const bool basic = target.find("/authenticate/") != std::string::npos || target.find("/session/refresh") != std::string::npos;
        expect_clear_http_error(http.request(method, target, body, basic ? http.basic_header() : "Bearer " + user.token));
        ++n;
    }
    // Guards against a corpus folder that is empty or cut down, with which the loop would pass
    // having tested little.
    EXPECT_GE(n, 8u);
    next_client_is_served();
}

TEST_F(BadInput, HttpMadeCases) {
    const std::string login = "/v2/account/authenticate/email?create=false";
    struct Case {
        const char* what;
        std::string method, target, body;
        bool basic;
    };
    // The wrapped payload is a JSON string holding the nested text, the quotes added by dump();
    // the unwrap cases send their JSON as the body itself.
    const std::vector<Case> cases = {
        {"1 MiB body", "POST", login, std::string(1 << 20, '{'), true},
        {"arrays 10 000 deep", "POST", login, deep(10000), true},
        {"deep inside an object", "PUT", "/v2/account", "{\"display_name\":" + deep(10000) + "}", false},
        {"deep wrapped payload", "POST", "/v2/rpc/velk_invitation", json(deep(5000)).dump(), false},
        {"deep unwrapped payload", "POST", "/v2/rpc/velk_invitation?unwrap", deep(10000), false},
        {"number for the action", "POST", "/v2/rpc/velk_invitation?unwrap", R"({"action":7})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_clear_http_error(http.request(c.method, c.target, c.body, c.basic ? http.basic_header() : "Bearer " + user.token));
    }
    // Not HTTP at all, and a header block beyond the limit.
    for (const std::string raw : {std::string("GARBAGE\r\n\r\n"), "GET / HTTP/1.1\r\nX: " + std::string(20000, 'x') + "\r\n\r\n"}) {
        // Written to a bare socket because HttpClient can only build well-formed requests.
        boost::asio::io_context io;
        boost::beast::tcp_stream s(io);
        s.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server.port()));
        boost::asio::write(s, boost::asio::buffer(raw));
        boost::beast::flat_buffer buf;
        boost::beast::http::response<boost::beast::http::string_body> res;
        boost::beast::error_code ec;
        boost::beast::http::read(s, buf, res, ec);
        // The server has to answer with a whole HTTP response even here; just dropping the
        // connection fails the test.
        ASSERT_FALSE(ec) << ec.message();
        EXPECT_GE(res.result_int(), 400u);
        EXPECT_TRUE(json::parse(res.body(), nullptr, false).is_object()) << res.body();
    }
    next_client_is_served();
}

TEST_F(BadInput, EnvelopeCorpus) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(k_corpus / "envelope")) {
        SCOPED_TRACE(entry.path().filename().string());
        expect_clear_ws_error(read_file(entry.path()));
        ++n;
    }
    EXPECT_GE(n, 8u);
    {
        SCOPED_TRACE("1 MiB frame");
        // The frame is valid JSON of 1,048,594 bytes (16 before the filler, 2 after), so size
        // alone is wrong with it.
        expect_clear_ws_error(R"({"ping":{},"x":")" + std::string(1 << 20, 'x') + "\"}", false, true);
    }
    {
        SCOPED_TRACE("arrays 10 000 deep");
        expect_clear_ws_error(R"({"cid":"d","status_update":)" + deep(10000) + "}");
    }
    {
        SCOPED_TRACE("cut UTF-8 in a binary frame");
        // The bytes e2 82 begin a three-byte character whose last byte is missing. WebSocket
        // requires valid UTF-8 in text messages but not in binary ones, so this gets past the
        // protocol's own check.
        expect_clear_ws_error("{\"cid\":\"u\",\"status_update\":{\"status\":\"\xe2\x82\"}}", true);
    }
    next_client_is_served();
}

}  // namespace
}  // namespace velk::server::testing
