#pragma once

#include "engine/core/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace velk::server {

// A signed session or refresh token (an HS256 JSON Web Token).
struct TokenClaims {
    std::string uid;  // user id
    std::string usn;  // user name
    std::string sid;  // sign-in session id, shared by the session and refresh tokens
    int64_t iat = 0;  // issued, Unix seconds
    int64_t exp = 0;  // expiry, Unix seconds
    std::string typ;  // "session" or "refresh"
};

class TokenService {
public:
    TokenService(std::string secret, const Clock& clock) : _secret(std::move(secret)), _clock(clock) {}

    // Issues a token of the given kind for `lifetime_s` seconds from now.
    std::string issue(std::string uid, std::string usn, std::string sid, std::string_view typ,
                      int64_t lifetime_s) const;
    // The claims of a token of kind `typ` whose signature and expiry hold;
    // nothing for any other algorithm, kind, shape or an expired token.
    std::optional<TokenClaims> verify(std::string_view token, std::string_view typ) const;

private:
    std::string _secret;
    const Clock& _clock;
};

}  // namespace velk::server
