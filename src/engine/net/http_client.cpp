/*
 * Turns each request into an Op that resolves, connects, shakes hands for https, writes and reads
 * as a chain of asynchronous steps on the context's event loop. The handlers hold the Op by shared
 * pointer, so it lives while work is outstanding; the client keeps weak pointers, just enough to
 * cancel and count. Success, errors, the deadline and cancellation all end in finish(), which
 * closes the socket and runs the callback at most once.
 */
#include "engine/net/http_client.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "engine/net/net_impl.h"
#include "engine/net/url.h"

namespace velk::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

bool ieq(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Accepts visible ASCII without HTTP's separator characters: "X-Id" passes, while "X Id", "X:Id"
// and an empty name do not.
bool is_token(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || std::string_view("()<>@,;:\\\"/[]?={}").find(c) != std::string_view::npos)
            return false;
    }
    return true;
}

}  // namespace

// With duplicate names the first entry wins.
std::string header_value(const Headers& headers, std::string_view name) {
    for (const auto& [k, v] : headers)
        if (ieq(k, name)) return v;
    return "";
}

// A line break in a value would end the header line and let the rest be read as another header. An
// empty value is allowed.
bool valid_header(std::string_view name, std::string_view value) {
    if (!is_token(name)) return false;
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// One exchange from start to callback. It must be owned by a shared_ptr before start() or cancel()
// runs, because both call shared_from_this().
struct HttpClient::Op : std::enable_shared_from_this<HttpClient::Op> {
    Op(NetContext& ctx, Url u, HttpRequest r, Done d)
        : io(ctx.impl().io), tls(ctx.impl().tls), url(std::move(u)), req(std::move(r)), done(std::move(d)),
          resolver(io), timer(io) {}

    // Borrowed from the NetContext, which must outlive the Op. It is declared before the resolver
    // and timer because they are constructed from it.
    asio::io_context& io;
    asio::ssl::context& tls;
    Url url;
    HttpRequest req;
    Done done;
    bool cancelled = false;
    bool finished = false;
    tcp::resolver resolver;
    asio::steady_timer timer;
    // After start() exactly one of the two streams exists. A request refused beforehand has
    // neither, which is why finish() tests them before it closes a socket.
    std::optional<beast::tcp_stream> plain;
    std::optional<beast::ssl_stream<beast::tcp_stream>> secure;
    http::request<http::string_body> message;
    beast::flat_buffer buffer;
    std::optional<http::response_parser<http::string_body>> parser;

    beast::tcp_stream& lowest() { return secure ? beast::get_lowest_layer(*secure) : *plain; }

    void start() {
        message.method_string(req.method);
        message.target(url.target);
        message.version(11);
        // The Host header names the port only when it is not the scheme's own: https on 443 sends
        // "example.org", on 8443 "example.org:8443".
        const bool default_port = url.port == (url.secure() ? "443" : "80");
        message.set(http::field::host, default_port ? url.host : url.host + ":" + url.port);
        message.set(http::field::user_agent, "velk");
        // set() replaces a field of the same name, so the caller can override the two defaults
        // above, and the last of several equal names remains.
        for (const auto& [k, v] : req.headers) message.set(k, v);
        // A POST or PUT without a body goes through here as well, so that it states a content
        // length of 0.
        if (!req.body.empty() || req.method == "POST" || req.method == "PUT") {
            message.body() = req.body;
            message.prepare_payload();
        }
        if (url.secure()) {
            secure.emplace(io, tls);
            // Server name indication, and the certificate must name this host.
            SSL_set_tlsext_host_name(secure->native_handle(), url.host.c_str());
            secure->set_verify_callback(asio::ssl::host_name_verification(url.host));
        } else {
            plain.emplace(io);
        }
        // Started before the name look-up and cancelled only in finish(), so one deadline covers
        // all steps. A zero or negative timeout becomes one millisecond.
        timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::max(0.001, req.timeout_s))));
        // Cancelling the timer also runs this handler, but with an error set, which is then
        // ignored.
        timer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->fail("timed out");
        });
        resolver.async_resolve(url.host, url.port,
                               [self = shared_from_this()](beast::error_code ec, tcp::resolver::results_type r) {
                                   if (ec) return self->fail("cannot resolve " + self->url.host + ": " + ec.message());
                                   self->connect(r);
                               });
    }

    void connect(const tcp::resolver::results_type& results) {
        lowest().async_connect(results, [self = shared_from_this()](beast::error_code ec, const tcp::endpoint&) {
            if (ec) return self->fail("cannot connect: " + ec.message());
            if (self->secure) {
                self->secure->async_handshake(asio::ssl::stream_base::client,
                                              [self](beast::error_code ec2) {
                                                  if (ec2) return self->fail("TLS: " + ec2.message());
                                                  self->write();
                                              });
            } else {
                self->write();
            }
        });
    }

    template <class F>
    void on_stream(F&& f) {
        if (secure) f(*secure);
        else f(*plain);
    }

    void write() {
        // The message is a member because the write refers to it until the handler runs; the same
        // holds for the buffer and parser in read().
        on_stream([&](auto& s) {
            http::async_write(s, message, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return self->fail("cannot send: " + ec.message());
                self->read();
            });
        });
    }

    void read() {
        parser.emplace();
        // A body above this limit makes the read fail, so the caller gets an error and not a
        // shortened body.
        parser->body_limit(MAX_BODY);
        on_stream([&](auto& s) {
            http::async_read(s, buffer, *parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return self->fail("no reply: " + ec.message());
                self->succeed();
            });
        });
    }

    void finish(HttpResponse&& r) {
        // Closing the socket makes outstanding steps complete with an error, and their handlers
        // call fail() again. This flag stops those later calls from reporting a second result.
        if (finished) return;
        finished = true;
        timer.cancel();
        resolver.cancel();
        beast::error_code ignored;
        if (plain || secure) lowest().socket().close(ignored);
        if (!cancelled && done) {
            // The callback is moved out first, so the Op no longer holds it while it runs.
            Done callback = std::move(done);
            callback(r);
        }
        // Also releases whatever the callback captured when a cancelled request never calls it.
        done = nullptr;
    }

    void fail(const std::string& why) {
        HttpResponse r;
        r.error = why;
        finish(std::move(r));
    }

    void succeed() {
        auto& res = parser->get();
        HttpResponse r;
        r.status = static_cast<int>(res.result_int());
        // The body is moved, not copied; the parser is not used for it again.
        r.body = std::move(res.body());
        for (const auto& field : res) r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        finish(std::move(r));
    }

    void cancel() {
        // The flag silences the callback at once, whereas the socket closes when the loop runs the
        // posted handler.
        cancelled = true;
        // Completes through the aborted handlers; the callback stays silent.
        asio::post(io, [self = shared_from_this()] { self->fail("cancelled"); });
    }
};

HttpClient::HttpClient(NetContext& context) : _context(context) {}

HttpClient::~HttpClient() { cancel_all(); }

void HttpClient::request(HttpRequest request, Done done) {
    // Finished Ops leave expired weak pointers behind; dropping them here keeps the list from
    // growing with each request.
    _ops.erase(std::remove_if(_ops.begin(), _ops.end(), [](const auto& w) { return w.expired(); }), _ops.end());
    std::string problem;
    const auto url = parse_url(request.url);
    // parse_url() also accepts ws and wss, so the scheme is checked again. Of several bad headers
    // the last one is named.
    if (!url || (url->scheme != "http" && url->scheme != "https")) problem = "not an http(s) address";
    else if (!is_token(request.method)) problem = "bad method";
    else
        for (const auto& [k, v] : request.headers)
            if (!valid_header(k, v)) problem = "bad header " + k;
    // An Op is made even for a refused request, with an empty Url if need be, so that its error
    // takes the same path as any other.
    auto op = std::make_shared<Op>(_context, url.value_or(Url{}), std::move(request), std::move(done));
    _ops.push_back(op);
    if (!problem.empty()) {
        // Posting keeps the callback from running inside request(). The captured pointer keeps the
        // Op alive until then, since the list holds only a weak one.
        asio::post(_context.impl().io, [op, problem] { op->fail(problem); });
        return;
    }
    op->start();
}

void HttpClient::cancel_all() {
    for (auto& w : _ops)
        if (auto op = w.lock()) op->cancel();
    _ops.clear();
}

std::size_t HttpClient::pending() const {
    return static_cast<std::size_t>(std::count_if(_ops.begin(), _ops.end(), [](const auto& w) {
        // An Op can outlive its result while aborted handlers still hold it, so being alive does
        // not make it pending.
        auto op = w.lock();
        return op && !op->finished && !op->cancelled;
    }));
}

}  // namespace velk::net
