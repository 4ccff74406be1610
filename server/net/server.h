#pragma once

#include "engine/core/clock.h"
#include "server/api/rest_api.h"
#include "server/app/config.h"
#include "server/app/data_dir.h"
#include "server/auth/login_limiter.h"
#include "server/auth/token.h"
#include "server/game/invitations.h"
#include "server/game/rooms.h"
#include "server/realtime/hub.h"
#include "server/store/accounts.h"
#include "server/store/database.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <functional>
#include <memory>

namespace velk::server {

// The whole game server: one io_context run by one thread, HTTP and
// WebSocket on one port (TLS when configured), and a small pool that only
// hashes passwords.
class Server {
public:
    using Log = std::function<void(const std::string&)>;
    // Opens the data folder, the signing secret and the database (migrating
    // it); throws StartError or DatabaseError with a clear message.
    Server(ServerConfig config, const Clock& clock, Log log = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts accepting (throws StartError).
    void listen();
    std::string bound_address() const;
    unsigned short port() const;

    void run();   // on the server's thread, until stop()
    void stop();  // from any thread
    // Runs `fn` on the server's thread and waits for it (tests).
    void call(const std::function<void()>& fn);
    // Clocks of the rooms, invitations and limits; the timer runs it.
    void tick();

    const ServerConfig& config() const { return _config; }
    Accounts& accounts() { return _accounts; }
    const TokenService& tokens() const { return _tokens; }
    Rooms& rooms() { return _rooms; }
    Hub& hub() { return _hub; }
    Invitations& invitations() { return _invitations; }
    RestApi& api() { return _api; }
    boost::asio::io_context& io() { return _io; }
    const Clock& clock() const { return _clock; }
    void log(const std::string& line) const {
        if (_log) _log(line);
    }

private:
    void accept();
    void schedule_tick();

    ServerConfig _config;
    const Clock& _clock;
    Log _log;
    boost::asio::io_context _io{1};
    boost::asio::thread_pool _pool;
    DataDir _dir;
    std::string _secret;
    Database _db;
    Accounts _accounts;
    TokenService _tokens;
    LoginLimiter _limiter;
    Rooms _rooms;
    Hub _hub;
    Invitations _invitations;
    RestApi _api;
    std::unique_ptr<boost::asio::ssl::context> _tls;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::steady_timer _timer;
    int64_t _last_prune_ms = 0;
};

}  // namespace velk::server
