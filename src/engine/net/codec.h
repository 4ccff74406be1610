#pragma once
// Text encodings the network layer needs: Base64 (RFC 4648, with and without
// the URL-safe alphabet) and percent-encoding of URI components.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::net {

using Bytes = std::vector<std::uint8_t>;

std::string base64_encode(std::string_view data);
// Strict: the standard alphabet with '=' padding to a multiple of 4; anything
// else (stray characters, bad padding, non-zero trailing bits) gives nullopt.
std::optional<std::string> base64_decode(std::string_view text);

// The URL-safe alphabet without padding, as JSON Web Tokens use it. Decoding
// also accepts padded input.
std::string base64url_encode(std::string_view data);
std::optional<std::string> base64url_decode(std::string_view text);

// Every byte outside the unreserved set A-Z a-z 0-9 - . _ ~ becomes %XX.
std::string percent_encode(std::string_view text);

inline std::string_view as_text(const Bytes& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}
inline Bytes as_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace velk::net
