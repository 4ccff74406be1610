/*
 * Runs a WebSocket connection as a Session on the shared event loop: resolve, connect, TLS for
 * wss, upgrade, then a read loop beside a queue of outgoing frames. The client object is a thin
 * front that passes calls to its current Session, while the Session calls back through its owner
 * pointer. Handlers keep the Session alive, so it can outlast the client, and each ending goes
 * through fail(), which reports the close once.
 */
#include "engine/net/websocket_client.h"

#include <chrono>
#include <deque>
#include <optional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "engine/net/net_impl.h"
#include "engine/net/url.h"

namespace velk::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// One connection attempt and the connection that follows from it. It is not reused: connect()
// makes another Session each time. It must be owned by a shared_ptr before start().
struct WebSocketClient::Session : std::enable_shared_from_this<WebSocketClient::Session> {
    Session(NetContext& ctx, WebSocketClient* owner) : io(ctx.impl().io), tls(ctx.impl().tls), owner(owner),
                                                       resolver(io), timer(io) {}

    asio::io_context& io;
    asio::ssl::context& tls;
    WebSocketClient* owner;  // null once the client is gone: no callback then
    State state = State::CONNECTING;
    Url url;
    Headers headers;
    tcp::resolver resolver;
    asio::steady_timer timer;
    // start() creates one of these two according to the scheme; on_stream() and lowest() rely on
    // one being there.
    std::optional<websocket::stream<beast::tcp_stream>> plain;
    std::optional<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> secure;
    beast::flat_buffer buffer;
    // The front frame stays here until its write completes, because the write refers to its bytes.
    // Appending to a deque does not move the elements already in it.
    std::deque<std::string> queue;
    // Bytes in the queue, including the frame being written.
    std::size_t queued = 0;
    // The stream allows one write at a time; this flag makes later frames wait their turn.
    bool writing = false;
    bool closed_reported = false;
    int sent_code = 0;  // the code of our own close frame, once sent

    template <class F>
    void on_stream(F&& f) {
        if (secure) f(*secure);
        else f(*plain);
    }

    // The secure stream has a TLS layer between WebSocket and TCP, the plain one does not.
    beast::tcp_stream& lowest() {
        return secure ? beast::get_lowest_layer(*secure) : plain->next_layer();
    }

    // Needs url to be set already, and headers before the upgrade reads them.
    void start(double timeout_s) {
        if (url.secure()) {
            secure.emplace(io, tls);
            SSL_set_tlsext_host_name(secure->next_layer().native_handle(), url.host.c_str());
            secure->next_layer().set_verify_callback(asio::ssl::host_name_verification(url.host));
        } else {
            plain.emplace(io);
        }
        // A longer incoming message makes the read fail, which ends the session.
        on_stream([](auto& s) { s.read_message_max(MAX_MESSAGE); });
        timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::max(0.001, timeout_s))));
        // Covers everything up to the finished upgrade. The state is tested as well because the
        // timer may already have expired, with its handler waiting, when the upgrade cancels it.
        timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec && self->state == State::CONNECTING) self->fail("timed out");
        });
        resolver.async_resolve(url.host, url.port, [self = shared_from_this()](beast::error_code ec,
                                                                               tcp::resolver::results_type r) {
            if (ec) return self->fail("cannot resolve " + self->url.host + ": " + ec.message());
            self->lowest().async_connect(r, [self](beast::error_code ec2, const tcp::endpoint&) {
                if (ec2) return self->fail("cannot connect: " + ec2.message());
                if (self->secure) {
                    self->secure->next_layer().async_handshake(asio::ssl::stream_base::client,
                                                               [self](beast::error_code ec3) {
                                                                   if (ec3) return self->fail("TLS: " + ec3.message());
                                                                   self->upgrade();
                                                               });
                } else {
                    self->upgrade();
                }
            });
        });
    }

    void upgrade() {
        const bool default_port = url.port == (url.secure() ? "443" : "80");
        const std::string host = default_port ? url.host : url.host + ":" + url.port;
        on_stream([&](auto& s) {
            // The library calls this while it builds the upgrade request, so the headers are
            // captured by copy. As set() replaces, a caller's own User-Agent wins.
            s.set_option(websocket::stream_base::decorator([h = headers](websocket::request_type& req) {
                req.set(beast::http::field::user_agent, "velk");
                for (const auto& [k, v] : h) req.set(k, v);
            }));
            s.text(true);
            s.async_handshake(host, url.target, [self = shared_from_this()](beast::error_code ec) {
                if (ec) return self->fail("handshake: " + ec.message());
                self->timer.cancel();
                // Set before on_open runs, so that send_text() called from that callback is
                // accepted.
                self->state = State::OPEN;
                // Keep-alive pings and a limit on a silent peer, the library's defaults for clients.
                self->on_stream([](auto& st) {
                    st.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
                });
                if (self->owner && self->owner->on_open) self->owner->on_open();
                // Reading starts even if on_open has called close(), because the closing handshake
                // needs the read loop to see the peer's answer.
                self->read();
                self->flush();
            });
        });
    }

    // Keeps one read outstanding. Reading also lets the library handle pings and close frames, so
    // the loop must go on even when no messages are expected.
    void read() {
        on_stream([&](auto& s) {
            s.async_read(buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return self->broken(ec);
                std::string text = beast::buffers_to_string(self->buffer.data());
                // Emptied before the next read, which would otherwise append its message to this
                // one.
                self->buffer.consume(self->buffer.size());
                if (self->owner && self->owner->on_message) self->owner->on_message(text);
                // The callback may have closed the connection. Reading continues while CLOSING, to
                // receive the peer's close frame, and stops once CLOSED.
                if (self->state == State::OPEN || self->state == State::CLOSING) self->read();
            });
        });
    }

    void flush() {
        // Does nothing while a write is running, since its handler calls flush() again. After
        // close() the state is no longer OPEN, so frames still waiting are not sent.
        if (writing || queue.empty() || state != State::OPEN) return;
        writing = true;
        on_stream([&](auto& s) {
            s.async_write(asio::buffer(queue.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
                // Cleared before the error check, so that fail() may then empty the whole queue.
                // On success the count drops by this frame: with frames of 3 and 2 bytes it goes
                // from 5 to 2.
                self->writing = false;
                if (ec) return self->broken(ec);
                // After a failure the queue holds only this frame and counts nothing.
                if (!self->closed_reported) self->queued -= self->queue.front().size();
                self->queue.pop_front();
                self->flush();
            });
        });
    }

    void close(int code, const std::string& reason) {
        // There is no WebSocket peer to say goodbye to yet, so the attempt ends at once and
        // on_closed runs inside this call with code 1000.
        if (state == State::CONNECTING) return fail("closed before it opened", 1000);
        if (state != State::OPEN) return;
        // Set first, so that no further text is accepted or written and a second close() has no
        // effect.
        state = State::CLOSING;
        sent_code = code;
        on_stream([&](auto& s) {
            s.async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason),
                          [self = shared_from_this()](beast::error_code ec) {
                              if (ec) return self->broken(ec);
                              // The read loop sees the peer's close frame and reports it.
                          });
        });
    }

    // Turns a failed read, write or close into a code and reason. A peer's close frame with 1001
    // reports 1001; a connection that drops while OPEN reports 0; one that drops after we sent
    // 1000 reports 1000.
    void broken(const beast::error_code& ec) {
        int code = 0;
        std::string reason = ec.message();
        if (ec == websocket::error::closed) {
            on_stream([&](auto& s) {
                code = s.reason().code;
                reason = std::string(s.reason().reason.c_str());
            });
        }
        // A closing handshake we started ends with our code when the peer's
        // answer carries none or the connection drops after our frame.
        if (code == 0 && state == State::CLOSING) code = sent_code;
        fail(reason, code);
    }

    void fail(const std::string& why, int code = 0) {
        // Closing the socket makes outstanding operations complete with an error, and their
        // handlers come back here; they must not report again.
        if (closed_reported) return;
        closed_reported = true;
        state = State::CLOSED;
        timer.cancel();
        resolver.cancel();
        beast::error_code ignored;
        if (plain || secure) lowest().socket().close(ignored);
        // A frame being written keeps its bytes until its write completes.
        if (writing) queue.erase(queue.begin() + 1, queue.end());
        else queue.clear();
        // The handler of a write still running skips its subtraction after this, so the unsigned
        // count cannot wrap below zero.
        queued = 0;
        // Called last, when the state is already CLOSED, so a connect() made from the callback is
        // not refused.
        if (owner && owner->on_closed) owner->on_closed(code, why);
    }
};

WebSocketClient::WebSocketClient(NetContext& context) : _context(context) {}

WebSocketClient::~WebSocketClient() {
    if (!_session) return;
    // Cleared before anything else, so that neither the posted fail() nor a late handler reaches
    // the destroyed client. The captured pointer keeps the Session alive until the loop has closed
    // its socket.
    _session->owner = nullptr;
    auto s = _session;
    asio::post(_context.impl().io, [s] { s->fail("client gone"); });
}

// False means that nothing was started and no callback will follow: a session is still active, or
// the address or a header is not acceptable. Later failures arrive through on_closed.
bool WebSocketClient::connect(const std::string& url, const Headers& headers, double timeout_s) {
    if (state() != State::CLOSED) return false;
    const auto u = parse_url(url);
    if (!u || (u->scheme != "ws" && u->scheme != "wss")) return false;
    for (const auto& [k, v] : headers)
        if (!valid_header(k, v)) return false;
    // Handlers of the previous session may still be waiting; without an owner they cannot call
    // into this client.
    if (_session) _session->owner = nullptr;
    _session = std::make_shared<Session>(_context, this);
    _session->url = *u;
    _session->headers = headers;
    _session->start(timeout_s);
    return true;
}

bool WebSocketClient::send_text(std::string text) {
    if (!_session || _session->state != State::OPEN) return false;
    // The limit includes the frame being written, and reaching it exactly is allowed. A refused
    // text leaves the connection and the queue as they were.
    if (_session->queued + text.size() > MAX_QUEUED_BYTES) return false;
    _session->queued += text.size();
    _session->queue.push_back(std::move(text));
    _session->flush();
    return true;
}

void WebSocketClient::close(int code, const std::string& reason) {
    if (_session) _session->close(code, reason);
}

// Before the first connect() there is no session, and this counts as CLOSED so that connect() may
// proceed.
WebSocketClient::State WebSocketClient::state() const { return _session ? _session->state : State::CLOSED; }

std::size_t WebSocketClient::queued_bytes() const { return _session ? _session->queued : 0; }

}  // namespace velk::net
