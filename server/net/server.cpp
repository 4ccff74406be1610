/*
 * Ties the parts of the server together and runs them on one io_context. The constructor builds
 * the parts and loads the TLS files, listen() opens the port and starts two self-renewing loops,
 * one that accepts sockets and one that ticks the clocks, and run() works through them until
 * stop(). Other threads get in through stop() and call(), which post their work to the io_context.
 * Password hashing has a pool of its own.
 */
#include "server/net/server.h"

#include "server/net/connection.h"

#include <boost/asio/post.hpp>

#include <future>

namespace velk::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
constexpr auto k_tick = std::chrono::milliseconds(50);
constexpr int64_t k_prune_ms = 60 * 1000;

// The configuration counts in seconds, the limiter in milliseconds: 60 becomes 60000.
LoginLimiter::Limits limits_of(const ServerConfig& c) {
    return {c.login_failures_per_email, c.login_email_window_s * 1000, c.login_failures_per_address,
            c.login_address_window_s * 1000};
}
}  // namespace

// Members are built in the order the class declares them, so a part must be declared after those
// it uses while being built. The invitation callback only keeps this and reaches for _hub when
// called.
Server::Server(ServerConfig config, const Clock& clock, Log log)
    : _config(std::move(config)),
      _clock(clock),
      _log(std::move(log)),
      _pool(static_cast<size_t>(std::max(1, _config.hash_workers))),
      _dir(_config.data_dir),
      _secret(_dir.signing_secret()),
      _db(_dir.database_path()),
      _accounts(_db),
      _tokens(_secret, _clock),
      _limiter(limits_of(_config)),
      _rooms(MatchSettings{_config.turn_limit_s, _config.turn_grace_s, _config.rematch_ttl_s}, _clock),
      _hub(_rooms, _clock),
      _invitations(
          _accounts, _rooms,
          [this](const std::string& user, int code, const json& record, const std::string& sender) {
              _hub.notify(user, code, record, sender, "invitation");
          },
          _config.invitation_ttl_s, _clock),
      _api(RestApi::Parts{_config, _clock, _accounts, _tokens, _limiter, _hub, _invitations, _io.get_executor(),
                          _pool.get_executor()}),
      _acceptor(_io),
      _timer(_io) {
    const std::string problem = check_config(_config);
    if (!problem.empty()) throw StartError(problem);
    migrate(_db);
    if (!_config.tls_cert.empty()) {
        _tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        // Leaves TLS 1.2 and newer.
        _tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                          asio::ssl::context::no_tlsv1_1);
        boost::system::error_code ec;
        _tls->use_certificate_chain_file(_config.tls_cert, ec);
        if (ec) throw StartError("cannot load the TLS certificate " + _config.tls_cert + ": " + ec.message());
        _tls->use_private_key_file(_config.tls_key, asio::ssl::context::pem, ec);
        if (ec) throw StartError("cannot load the TLS key " + _config.tls_key + ": " + ec.message());
    }
}

Server::~Server() {
    // stop() only posts, so run() must have returned before this. The join then waits for the
    // pool's jobs while the members they may use still exist.
    stop();
    _pool.join();
}

void Server::listen() {
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(_config.bind, ec);
    if (ec) throw StartError("bad bind address " + _config.bind);
    const tcp::endpoint ep(address, static_cast<unsigned short>(_config.port));
    _acceptor.open(ep.protocol(), ec);
    if (!ec) _acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) _acceptor.bind(ep, ec);
    if (!ec) _acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw StartError("cannot listen on " + _config.bind + ":" + std::to_string(_config.port) + ": " + ec.message());
    accept();
    schedule_tick();
}

std::string Server::bound_address() const {
    boost::system::error_code ec;
    const auto ep = _acceptor.local_endpoint(ec);
    return ec ? std::string() : ep.address().to_string();
}

// Tells the port picked by the system when the configured one is 0; a result of 0 means not
// listening.
unsigned short Server::port() const {
    boost::system::error_code ec;
    const auto ep = _acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

void Server::accept() {
    _acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !_acceptor.is_open()) return;
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            if (_tls) serve_tls(*this, *_tls, std::move(socket));
            else serve_plain(*this, std::move(socket));
        }
        accept();
    });
}

void Server::schedule_tick() {
    _timer.expires_after(k_tick);
    _timer.async_wait([this](boost::system::error_code ec) {
        if (ec) return;
        tick();
        // Set again only after the tick, so ticks never overlap and a slow one delays the next.
        schedule_tick();
    });
}

void Server::tick() {
    try {
        _hub.advance();
        const int64_t now = _clock.unix_msec();
        // The second test prunes at once when the wall clock was set back; otherwise pruning would
        // wait until it caught up. The time is stored first, so a prune that throws is tried again
        // a minute later.
        if (now - _last_prune_ms >= k_prune_ms || now < _last_prune_ms) {
            _last_prune_ms = now;
            _invitations.prune();
            _limiter.prune(now);
            _accounts.prune_revoked(now / 1000);
        }
    } catch (const std::exception& e) {
        log(std::string("tick failed: ") + e.what());
    }
}

void Server::run() { _io.run(); }

void Server::stop() {
    asio::post(_io, [this] {
        boost::system::error_code ec;
        _acceptor.close(ec);
        _timer.cancel();
        _io.stop();
    });
}

// Blocks until the io thread has run fn, so run() must be active, and a call from that thread
// itself would wait forever. An exception from fn is rethrown to the caller.
void Server::call(const std::function<void()>& fn) {
    std::promise<void> done;
    asio::post(_io, [&] {
        try {
            fn();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    done.get_future().get();
}

}  // namespace velk::server
