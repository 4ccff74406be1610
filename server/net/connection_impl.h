/*
 * Carries one accepted socket from its first HTTP request to its end, over plain TCP or TLS alike.
 * HttpConnection loops through read, API call and answer, and on a valid upgrade moves its stream
 * into a WsConnection. That one registers with the hub, feeds it the incoming frames and queues
 * outgoing text behind a single running write. Each pending operation holds a shared pointer to
 * its connection, so the object lives as long as it has work. The handlers take no locks and count
 * on the server's single io thread.
 */
#pragma once

// The connection templates, instantiated once per stream kind.

#include "server/net/connection.h"
#include "server/net/server.h"

#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <ctime>
#include <array>
#include <deque>
#include <memory>

namespace velk::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace detail {

// Limits a whole request read, including the idle wait before it on a kept-alive connection, and
// separately the writing of an answer.
constexpr auto k_read_timeout = std::chrono::seconds(30);

// Whole seconds only, in UTC: 86400500 ms gives "Fri, 02 Jan 1970 00:00:00 GMT".
inline std::string http_date(int64_t unix_ms) {
    const std::time_t t = static_cast<std::time_t>(unix_ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

inline std::string remote_of(const tcp::socket& s) {
    beast::error_code ec;
    const auto ep = s.remote_endpoint(ec);
    return ec ? std::string("?") : ep.address().to_string();
}

template <class Stream>
tcp::socket& socket_of(Stream& s) {
    return beast::get_lowest_layer(s).socket();
}

// ---------------------------------------------------------------- realtime

template <class Stream>
class WsConnection : public RealtimeConnection, public std::enable_shared_from_this<WsConnection<Stream>> {
public:
    WsConnection(Server& server, Stream&& stream, TokenClaims who, bool status)
        : _server(server), _ws(std::move(stream)), _who(std::move(who)), _status(status) {}

    void start(http::request<http::string_body> req) {
        // The WebSocket layer brings its own timeouts, and a deadline still armed on the TCP
        // stream below would cut the connection in spite of them.
        beast::get_lowest_layer(_ws).expires_never();
        _ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        _ws.read_message_max(k_max_frame);
        _ws.text(true);
        _ws.async_accept(req, [self = this->shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
    }

    // Queues one message and starts a write only when none is running. The message in flight stays
    // at the front of the queue, so a size of 1 after the push means the writer was idle;
    // otherwise on_write() gets to it in turn.
    void send_text(std::string text) override {
        if (_closing) return;
        if (_queue.size() >= k_max_queued_frames || _queued_bytes + text.size() > k_max_queued_bytes) {
            _server.log("realtime: closing a session that does not read");
            _closing = true;
            beast::error_code ec;
            // Only the socket is closed here. The read then fails and finish() tells the hub, so
            // the hub's maps do not change while it is looping over sessions to send.
            socket_of(_ws).shutdown(tcp::socket::shutdown_both, ec);
            socket_of(_ws).close(ec);
            return;
        }
        _queued_bytes += text.size();
        _queue.push_back(std::move(text));
        if (_queue.size() == 1) write_next();
    }

private:
    void on_accept(beast::error_code ec) {
        if (ec) return;
        // The hub holds a shared pointer from here until disconnect(). The session id must be set
        // before the first read, since on_read() passes it on.
        _session = _server.hub().connect(this->shared_from_this(), _who.uid, _who.usn, _status);
        _server.log("realtime: user " + _who.uid + " connected");
        read_next();
    }

    void read_next() {
        _ws.async_read(_buf, [self = this->shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        if (ec) {
            finish(ec);
            return;
        }
        // A view into _buf, so the bytes may be consumed only after the hub has returned.
        const auto data = _buf.data();
        const std::string_view text(static_cast<const char*>(data.data()), data.size());
        _server.hub().receive(_session, text);
        _buf.consume(_buf.size());
        read_next();
    }

    void write_next() {
        // The write refers to the string in place; a deque does not move its front element when
        // others are pushed at the back.
        _ws.async_write(asio::buffer(_queue.front()),
                        [self = this->shared_from_this()](beast::error_code ec, size_t) { self->on_write(ec); });
    }

    void on_write(beast::error_code ec) {
        if (ec) {
            _closing = true;
            _queue.clear();
            _queued_bytes = 0;
            return;
        }
        _queued_bytes -= _queue.front().size();
        _queue.pop_front();
        if (!_queue.empty() && !_closing) write_next();
    }

    void finish(beast::error_code ec) {
        _closing = true;
        if (_session.empty()) return;
        // Taken out before the hub is told, so a second call finds it empty and disconnects
        // nothing.
        const std::string session = std::move(_session);
        _session.clear();
        _server.log("realtime: user " + _who.uid + " disconnected" +
                    (ec == websocket::error::message_too_big ? " (frame too large)" : ""));
        _server.hub().disconnect(session);
    }

    Server& _server;
    websocket::stream<Stream> _ws;
    TokenClaims _who;
    bool _status;
    beast::flat_buffer _buf;
    std::deque<std::string> _queue;
    size_t _queued_bytes = 0;
    bool _closing = false;
    std::string _session;
};

// -------------------------------------------------------------------- HTTP

template <class Stream>
class HttpConnection : public std::enable_shared_from_this<HttpConnection<Stream>> {
public:
    HttpConnection(Server& server, Stream&& stream, std::string remote)
        : _server(server), _stream(std::move(stream)), _remote(std::move(remote)) {}

    void start() { read_next(); }

private:
    void read_next() {
        // A parser serves one message only, so each request gets a new one; _buf stays, as it may
        // already hold the start of the next request.
        _parser.emplace();
        _parser->body_limit(k_max_body);
        _parser->header_limit(static_cast<std::uint32_t>(k_max_header));
        beast::get_lowest_layer(_stream).expires_after(k_read_timeout);
        http::async_read(_stream, _buf, *_parser,
                         [self = this->shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        // The peer left or stayed idle too long, so there is nobody to answer.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
            ec == asio::error::connection_reset || ec == asio::error::eof) {
            close();
            return;
        }
        // Part of the body is still unread, so the connection cannot carry another request and
        // closes after the answer.
        if (ec == http::error::body_limit) {
            respond(error_response(413, grpc::invalid_argument, "the body is larger than 64 KiB"), 11, false);
            return;
        }
        if (ec == http::error::header_limit) {
            respond(error_response(431, grpc::invalid_argument, "the request headers are too large"), 11, false);
            return;
        }
        if (ec) {
            respond(error_response(400, grpc::invalid_argument, "malformed HTTP request"), 11, false);
            return;
        }
        http::request<http::string_body> req = _parser->release();
        const unsigned version = req.version();
        const bool keep = req.keep_alive();

        HttpRequest r;
        split_target(std::string_view(req.target().data(), req.target().size()), r);
        if (websocket::is_upgrade(req)) {
            upgrade(std::move(req), r);
            return;
        }
        r.method = std::string(req.method_string());
        r.authorization = std::string(req[http::field::authorization]);
        r.body = std::move(req.body());
        r.remote_address = _remote;
        const std::string line = r.method + " " + r.path;  // never the query: it may hold secrets
        // The answer may come later. No new read starts until it is written, so answers keep the
        // order of the requests; version and keep are captured by value because req is gone by
        // then.
        _server.api().handle(r, [self = this->shared_from_this(), version, keep, line](HttpResponse res) {
            self->_server.log("http " + line + " " + std::to_string(res.status));
            self->respond(std::move(res), version, keep);
        });
    }

    // Checks path, format and token while the stream still speaks HTTP, so a refusal is an
    // ordinary answer with a status code.
    void upgrade(http::request<http::string_body> req, const HttpRequest& r) {
        const unsigned version = req.version();
        if (r.path != "/ws") {
            respond(error_response(404, grpc::not_found, "not found"), version, false);
            return;
        }
        std::string token, status = "false", format = "json";
        for (const auto& [k, v] : r.query) {
            if (k == "token") token = v;
            else if (k == "status") status = v;
            else if (k == "format") format = v;
        }
        if (format != "json") {
            respond(error_response(400, grpc::invalid_argument, "only the JSON format is served"), version, false);
            return;
        }
        auto who = _server.api().session_of(token);
        if (!who) {
            _server.log("http GET /ws 401");
            respond(error_response(401, grpc::unauthenticated, "auth token invalid"), version, false);
            return;
        }
        beast::get_lowest_layer(_stream).expires_never();
        // The stream is moved out here, so this object must not read, write or close after it; it
        // ends with the handler that called it.
        auto ws = std::make_shared<WsConnection<Stream>>(_server, std::move(_stream), std::move(*who),
                                                         status == "true");
        ws->start(std::move(req));
    }

    void respond(HttpResponse res, unsigned version, bool keep) {
        auto msg = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(res.status), version);
        msg->set(http::field::server, "velk_server");
        msg->set(http::field::content_type, "application/json");
        msg->set(http::field::date, http_date(_server.clock().unix_msec()));
        msg->keep_alive(keep);
        msg->body() = std::move(res.body);
        // Sets Content-Length from the body, so it has to follow the body.
        msg->prepare_payload();
        beast::get_lowest_layer(_stream).expires_after(k_read_timeout);
        http::async_write(_stream, *msg, [self = this->shared_from_this(), msg, keep](beast::error_code ec, size_t) {
            if (ec || !keep) {
                self->close();
                return;
            }
            self->read_next();
        });
    }

    // Half-closes and reads what the peer still sends for a moment, so a
    // refused upload sees its answer instead of a reset.
    void close() {
        beast::error_code ec;
        socket_of(_stream).shutdown(tcp::socket::shutdown_send, ec);
        if (ec) {
            socket_of(_stream).close(ec);
            return;
        }
        // One deadline for the whole drain: drain() does not renew it, so a peer that keeps
        // sending is cut off after two seconds.
        beast::get_lowest_layer(_stream).expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain() {
        // Reads below TLS too, since the bytes are thrown away undecoded.
        beast::get_lowest_layer(_stream).async_read_some(asio::buffer(_scratch), [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec) {
                socket_of(self->_stream).close(ec);
                return;
            }
            self->drain();
        });
    }

    Server& _server;
    Stream _stream;
    std::string _remote;
    beast::flat_buffer _buf;
    std::optional<http::request_parser<http::string_body>> _parser;
    std::array<char, 4096> _scratch{};
};

}  // namespace detail
}  // namespace velk::server
