#pragma once
// The parts of an http(s) or ws(s) address the clients connect with.
#include <optional>
#include <string>
#include <string_view>

namespace velk::net {

struct Url {
    std::string scheme;  // "http", "https", "ws" or "wss"
    std::string host;
    std::string port;    // the scheme's default when the address names none
    std::string target;  // path and query, at least "/"
    bool secure() const { return scheme == "https" || scheme == "wss"; }
};

// nullopt for any other scheme, an empty host, a bad port or a space or
// control character anywhere (they would change the request line).
std::optional<Url> parse_url(std::string_view text);

}  // namespace velk::net
