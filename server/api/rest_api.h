#pragma once

#include "engine/core/clock.h"
#include "server/api/http_types.h"
#include "server/app/config.h"
#include "server/auth/login_limiter.h"
#include "server/auth/token.h"
#include "server/game/invitations.h"
#include "server/realtime/hub.h"
#include "server/store/accounts.h"

#include <boost/asio/any_io_executor.hpp>

#include <optional>

namespace velk::server {

// The REST routes. Runs on the server's one thread; password hashing goes
// to `hash_pool` and its result comes back to `home` before anything else
// is touched, so a login never stalls the relays.
class RestApi {
public:
    struct Parts {
        const ServerConfig& config;
        const Clock& clock;
        Accounts& accounts;
        const TokenService& tokens;
        LoginLimiter& limiter;
        Hub& hub;
        Invitations& invitations;
        boost::asio::any_io_executor home;
        boost::asio::any_io_executor hash_pool;
    };
    explicit RestApi(Parts parts);

    void handle(const HttpRequest& req, Reply done);

    // The caller's session from a Bearer (or socket) token: signature,
    // kind, expiry, not signed out.
    std::optional<TokenClaims> session_of(std::string_view token);

private:
    void authenticate_email(const HttpRequest& req, Reply done);
    void refresh(const HttpRequest& req, Reply done);
    void logout(const HttpRequest& req, const TokenClaims& who, Reply done);
    HttpResponse get_account(const TokenClaims& who);
    HttpResponse put_account(const HttpRequest& req, const TokenClaims& who);
    HttpResponse list_friends(const HttpRequest& req, const TokenClaims& who);
    HttpResponse change_friends(const HttpRequest& req, const TokenClaims& who, bool add);
    HttpResponse get_users(const HttpRequest& req);
    HttpResponse rpc(const HttpRequest& req, const TokenClaims& who, const std::string& id);

    bool basic_ok(const HttpRequest& req) const;
    json user_json(const UserRow& u) const;
    json session_reply(const UserRow& u, const std::string& sid, bool created) const;
    int64_t now_s() const { return _p.clock.unix_msec() / 1000; }

    Parts _p;
    std::string _basic;       // the expected Basic header value
    std::string _dummy_hash;  // verified against for unknown e-mails
};

}  // namespace velk::server
