/*
 * Hashes passwords with a salted PBKDF2 and checks them against the stored text. That text carries
 * its own iteration count and salt, so verify() can repeat the derivation even after the
 * configured count has changed. Both directions go through derive(), which makes the results
 * comparable.
 */
#include "server/auth/password.h"

#include "server/auth/crypto.h"

#include <openssl/evp.h>

#include <charconv>
#include <stdexcept>
#include <vector>

namespace velk::server::password {

namespace {

constexpr size_t k_salt_bytes = 16;
constexpr size_t k_hash_bytes = 32;
// Caps the work that a stored text can demand from verify().
constexpr int k_max_iterations = 100000000;

std::string derive(std::string_view password, std::string_view salt, int iterations) {
    std::string out(k_hash_bytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

// Empty pieces are kept, so "a$$b" gives three parts and a missing field cannot shift the others.
// The views point into s, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

std::string hash(std::string_view password, int iterations) {
    if (iterations < k_min_iterations) iterations = k_min_iterations;
    const std::string salt = random_bytes(k_salt_bytes);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + base64_encode(salt) + "$" +
           base64_encode(derive(password, salt, iterations));
}

bool verify(std::string_view password, std::string_view stored) {
    const auto parts = split(stored, '$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
    int iterations = 0;
    const auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    // from_chars stops at the first non-digit without an error, so the end check is what refuses
    // "100000x".
    if (ec != std::errc() || end != parts[1].data() + parts[1].size()) return false;
    // Checked before deriving, because the cost grows with the count.
    if (iterations < k_min_iterations || iterations > k_max_iterations) return false;
    const auto salt = base64_decode(parts[2]);
    const auto expected = base64_decode(parts[3]);
    // derive() yields exactly k_hash_bytes, so another length could never match and is refused
    // before the costly step.
    if (!salt || !expected || expected->size() != k_hash_bytes) return false;
    return constant_time_equal(derive(password, *salt, iterations), *expected);
}

}  // namespace velk::server::password
