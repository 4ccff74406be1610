#pragma once

#include <string>
#include <string_view>

namespace velk::server {

// PBKDF2-HMAC-SHA256 password hashes, stored self-describing as
// "pbkdf2-sha256$iterations$salt$hash" (salt and hash in Base64).
namespace password {

constexpr int k_min_iterations = 100000;

// A fresh 16-byte salt each call. Iterations below the minimum are raised to it.
std::string hash(std::string_view password, int iterations);
// Constant-time comparison; a malformed stored text never matches.
bool verify(std::string_view password, std::string_view stored);

}  // namespace password
}  // namespace velk::server
