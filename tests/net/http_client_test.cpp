/*
 * Runs the HTTP and WebSocket clients against a local test server, in plain text and over TLS.
 * Starting an operation only sets it going: replies, failures and closes come through callbacks
 * while the NetContext is polled. Each test therefore starts something, polls until its callback
 * has stored a result, and then checks that result. The context is declared before the clients
 * that use it, so it outlives them. The callbacks write to the tests' local variables, which is
 * why a destroyed or cancelled client must stay silent.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "engine/net/http_client.h"
#include "engine/net/websocket_client.h"
#include "test_server.h"

namespace velk::net {
namespace {

using testing::Certificate;
using testing::TestServer;

// Polls like the frame loop until `done` or a generous wall-clock limit.
bool poll_until(NetContext& ctx, const std::function<bool()>& done, double seconds = 10.0) {
    // The steady clock keeps the limit right even if the system time is changed. The condition is
    // tested before the time, so a result that is already there counts even with no time left.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Zero means that nothing was ready to run; only then does the loop sleep, so that it
        // neither spins nor delays work already waiting.
        if (ctx.poll() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string url(const char* scheme, const char* host, unsigned short port, const char* target) {
    return std::string(scheme) + "://" + host + ":" + std::to_string(port) + target;
}

const Certificate& localhost_cert() {
    // Made once, on first use, and shared by all tests. The server and the trust anchor must hold
    // the very same certificate, or the trusted case would fail.
    static const Certificate cert = testing::make_self_signed("localhost");
    return cert;
}

TEST(HttpClient, ExchangesRequestsAndRepliesWithHeadersAndBodies) {
    TestServer server(TestServer::Mode::HTTP);
    NetContext ctx;
    HttpClient client(ctx);
    const struct { const char* method; const char* target; const char* body; int status; } cases[] = {
        {"GET", "/v2/account", "", 200},
        {"POST", "/v2/account/authenticate/email?create=true&username=ann", R"({"email":"a@b.c"})", 200},
        {"PUT", "/v2/account", "{}", 200},
        {"DELETE", "/status/404", "{}", 404},
        {"GET", "/status/500", "", 500},
    };
    for (const auto& c : cases) {
        std::optional<HttpResponse> got;
        client.request({c.method, url("http", "127.0.0.1", server.port(), c.target),
                        {{"Authorization", "Bearer abc"}, {"Content-Type", "application/json"}}, c.body},
                       [&](const HttpResponse& r) { got = r; });
        ASSERT_TRUE(poll_until(ctx, [&] { return got.has_value(); })) << c.target;
        // 404 and 500 are answers like any other: the status carries them and error stays empty.
        // Only an exchange that brought no answer sets error.
        EXPECT_EQ(got->status, c.status);
        EXPECT_EQ(got->error, "");
        // The server sends back the method, the target and the body, so one comparison shows that
        // all three arrived intact, query included.
        EXPECT_EQ(got->body, std::string(c.method) + " " + c.target + "\n" + c.body);
        // Header names are looked up without regard to case, and x-auth repeats the Authorization
        // header that the server received.
        EXPECT_EQ(got->header("x-auth"), "Bearer abc");
        EXPECT_EQ(got->header("DATE"), "Thu, 31 Dec 2026 08:00:00 GMT");
    }
    EXPECT_EQ(client.pending(), 0u);
}

TEST(HttpClient, FailuresCompleteOnceWithAReasonAndNoAnswer) {
    NetContext ctx;
    HttpClient client(ctx);
    TestServer silent(TestServer::Mode::SILENT);
    unsigned short closed_port = 0;
    {
        // A server is started only to learn a port number, then stopped at the end of the block,
        // so nothing listens there when the request is made.
        TestServer gone(TestServer::Mode::HTTP);
        closed_port = gone.port();
    }
    // Only the first case sets a time limit, 0.2 s, against a server that never answers. The last
    // three are wrong in themselves and must be refused with their own reason, not by timing out.
    const struct { HttpRequest req; const char* error; } cases[] = {
        {{"GET", url("http", "127.0.0.1", silent.port(), "/"), {}, "", 0.2}, "timed out"},
        {{"GET", url("http", "127.0.0.1", closed_port, "/"), {}, ""}, "cannot connect"},
        {{"GET", "ftp://127.0.0.1/", {}, ""}, "not an http(s) address"},
        {{"GET", url("http", "127.0.0.1", silent.port(), "/"), {{"X-A", "1\r\nX-B: 2"}}, ""}, "bad header"},
        {{"GE T", url("http", "127.0.0.1", silent.port(), "/"), {}, ""}, "bad method"},
    };
    for (const auto& c : cases) {
        int calls = 0;
        HttpResponse got;
        client.request(c.req, [&](const HttpResponse& r) {
            ++calls;
            got = r;
        });
        EXPECT_EQ(calls, 0);  // never from inside request()
        ASSERT_TRUE(poll_until(ctx, [&] { return calls > 0; })) << c.error;
        // The extra polls give a second callback the chance to show itself before the count is
        // checked.
        for (int i = 0; i < 20; ++i) ctx.poll();
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(got.answered());
        // rfind with position 0 can match only at the start, so this is a prefix test; the error
        // may go on with details that vary from system to system.
        EXPECT_EQ(got.error.rfind(c.error, 0), 0u) << got.error;
    }
}

TEST(HttpClient, AnExchangeDiesWithItsClient) {
    TestServer silent(TestServer::Mode::SILENT);
    NetContext ctx;
    bool called = false;
    {
        HttpClient client(ctx);
        client.request({"GET", url("http", "127.0.0.1", silent.port(), "/"), {}, "", 0.3},
                       [&](const HttpResponse&) { called = true; });
        // A few polls get the exchange under way, so that the client is destroyed with work still
        // open rather than before it began.
        for (int i = 0; i < 50; ++i) ctx.poll();
    }
    // The condition is never true, so this polls for the full 0.6 s, twice the request's limit of
    // 0.3 s. A timeout that was still armed would fire within that time.
    poll_until(ctx, [] { return false; }, 0.6);  // past the deadline
    EXPECT_FALSE(called);

    HttpClient client(ctx);
    client.request({"GET", url("http", "127.0.0.1", silent.port(), "/"), {}, "", 0.3},
                   [&](const HttpResponse&) { called = true; });
    // Here the client lives on, and the cancel itself must silence the callback: a cancelled
    // request is not reported as a failure.
    client.cancel_all();
    poll_until(ctx, [] { return false; }, 0.6);
    EXPECT_FALSE(called);
}

TEST(HttpClient, TlsTrustsOnlyKnownCertificatesForTheirOwnHost) {
    TestServer server(TestServer::Mode::HTTP, &localhost_cert());
    const struct { const char* host; bool anchor; bool ok; } cases[] = {
        {"localhost", false, false},  // self-signed: not in the system store
        {"localhost", true, true},
        {"127.0.0.1", true, false},   // trusted, but issued for another name
    };
    for (const auto& c : cases) {
        // Each case has its own context, because an anchor added for one would still be trusted in
        // the next.
        NetContext ctx;
        if (c.anchor) {
            ASSERT_TRUE(ctx.add_trust_anchor(localhost_cert().cert_pem));
        }
        HttpClient client(ctx);
        std::optional<HttpResponse> got;
        client.request({"GET", url("https", c.host, server.port(), "/healthcheck"), {}, ""},
                       [&](const HttpResponse& r) { got = r; });
        ASSERT_TRUE(poll_until(ctx, [&] { return got.has_value(); }));
        EXPECT_EQ(got->answered(), c.ok) << c.host << " " << got->error;
        if (c.ok) {
            EXPECT_EQ(got->body, "GET /healthcheck\n");
        } else {
            EXPECT_EQ(got->error.rfind("TLS", 0), 0u) << got->error;
        }
    }
}

// Records what a socket reports. The callbacks hold the spy's address, so it must stay where it is
// while the context is polled. closed is optional so that no close yet differs from a close with
// code 0.
struct WsSpy {
    int opened = 0;
    std::vector<std::string> messages;
    std::optional<std::pair<int, std::string>> closed;
    void attach(WebSocketClient& ws) {
        ws.on_open = [this] { ++opened; };
        ws.on_message = [this](const std::string& m) { messages.push_back(m); };
        ws.on_closed = [this](int code, const std::string& why) { closed = {code, why}; };
    }
};

TEST(WebSocketClient, OpensExchangesTextAndReportsTheClose) {
    for (bool tls : {false, true}) {
        TestServer server(TestServer::Mode::WEBSOCKET, tls ? &localhost_cert() : nullptr);
        NetContext ctx;
        ctx.add_trust_anchor(localhost_cert().cert_pem);
        WebSocketClient ws(ctx);
        WsSpy spy;
        spy.attach(ws);
        EXPECT_FALSE(ws.send_text("early"));  // not open yet
        ASSERT_TRUE(ws.connect(url(tls ? "wss" : "ws", "localhost", server.port(), "/ws?format=json&status=true"),
                               {{"X-Client", "velk"}}));
        EXPECT_EQ(ws.state(), WebSocketClient::State::CONNECTING);
        // The refused second call must leave the first connection alone, which goes on to open
        // below.
        EXPECT_FALSE(ws.connect(url("ws", "localhost", server.port(), "/")));  // one connection at a time
        ASSERT_TRUE(poll_until(ctx, [&] { return spy.opened == 1; }));
        EXPECT_EQ(ws.state(), WebSocketClient::State::OPEN);
        for (const char* m : {R"({"status_update":{"status":"menu"}})", "{}", "x"}) EXPECT_TRUE(ws.send_text(m));
        // The server echoes each text, and the checks by index show that the replies keep the
        // order in which they were sent.
        ASSERT_TRUE(poll_until(ctx, [&] { return spy.messages.size() == 3; }));
        EXPECT_EQ(spy.messages[0], R"({"status_update":{"status":"menu"}})");
        EXPECT_EQ(spy.messages[2], "x");

        // One byte over the limit is refused as a whole, and the connection stays usable: the next
        // text still goes out.
        EXPECT_FALSE(ws.send_text(std::string(WebSocketClient::MAX_QUEUED_BYTES + 1, 'a')));  // past the bound
        ASSERT_TRUE(ws.send_text("close"));  // the server closes with 4000
        ASSERT_TRUE(poll_until(ctx, [&] { return spy.closed.has_value(); }));
        EXPECT_EQ(spy.closed->first, 4000) << spy.closed->second;
        EXPECT_EQ(spy.closed->second, "bye");
        EXPECT_EQ(ws.state(), WebSocketClient::State::CLOSED);
    }
}

TEST(WebSocketClient, OurCloseAndFailuresEndInClosed) {
    TestServer server(TestServer::Mode::WEBSOCKET);
    NetContext ctx;
    {
        WebSocketClient ws(ctx);
        WsSpy spy;
        spy.attach(ws);
        ASSERT_TRUE(ws.connect(url("ws", "127.0.0.1", server.port(), "/ws")));
        ASSERT_TRUE(poll_until(ctx, [&] { return spy.opened == 1; }));
        ws.close(1000, "done");
        // close() only begins the closing; the state moves on and on_closed runs during later
        // polls.
        EXPECT_EQ(ws.state(), WebSocketClient::State::CLOSING);
        ASSERT_TRUE(poll_until(ctx, [&] { return spy.closed.has_value(); }));
        EXPECT_EQ(spy.closed->first, 1000) << spy.closed->second;
        // It can connect again after a close.
        ASSERT_TRUE(ws.connect(url("ws", "127.0.0.1", server.port(), "/ws")));
        // The spy counts both connections, so 2 stands for the second one opening.
        ASSERT_TRUE(poll_until(ctx, [&] { return spy.opened == 2; }));
    }
    TestServer silent(TestServer::Mode::SILENT);
    WebSocketClient ws(ctx);
    WsSpy spy;
    spy.attach(ws);
    // A wrong scheme or a line break in a header is refused on the spot with false. Neither leaves
    // the client busy, so the connect that follows is accepted.
    EXPECT_FALSE(ws.connect("http://127.0.0.1/ws"));
    EXPECT_FALSE(ws.connect(url("ws", "127.0.0.1", silent.port(), "/ws"), {{"Bad", "a\nb"}}));
    ASSERT_TRUE(ws.connect(url("ws", "127.0.0.1", silent.port(), "/ws"), {}, 0.2));
    ASSERT_TRUE(poll_until(ctx, [&] { return spy.closed.has_value(); }));
    // Code 0 marks an end without a close code from the other side. A connection that never opened
    // still reports through on_closed, so waiting for that one callback covers failure too.
    EXPECT_EQ(spy.closed->first, 0);
    EXPECT_EQ(spy.closed->second, "timed out");
    EXPECT_EQ(spy.opened, 0);
}

TEST(WebSocketClient, NoCallbackAfterTheClientIsGone) {
    TestServer server(TestServer::Mode::WEBSOCKET);
    NetContext ctx;
    // The spy stands outside the block so that it outlives the socket and could still record a
    // late callback.
    WsSpy spy;
    {
        WebSocketClient ws(ctx);
        spy.attach(ws);
        ASSERT_TRUE(ws.connect(url("ws", "127.0.0.1", server.port(), "/ws")));
        ASSERT_TRUE(poll_until(ctx, [&] { return spy.opened == 1; }));
        // Nothing polls after this before the client goes, so the echo could arrive only once it
        // is gone. These 9 bytes and three frames of a quarter of the limit stay below the queue's
        // bound, so none is refused for size.
        ws.send_text("late echo");
        // Frames still on their way out when the client goes: their bytes
        // must outlive the write that sends them.
        for (int i = 0; i < 3; ++i) ws.send_text(std::string(WebSocketClient::MAX_QUEUED_BYTES / 4, 'w'));
    }
    // Polling goes on for 0.3 s to give the echo time to come back. The destroyed client must not
    // report a close either.
    poll_until(ctx, [] { return false; }, 0.3);
    EXPECT_TRUE(spy.messages.empty());
    EXPECT_FALSE(spy.closed.has_value());
}

}  // namespace
}  // namespace velk::net
