#pragma once
// The few primitives the online client needs, on OpenSSL: SHA-256, random
// bytes, PBKDF2-HMAC-SHA256 and AES-256-GCM.
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/codec.h"

namespace velk::net::crypto {

Bytes sha256(std::string_view data);
std::string sha256_hex(std::string_view text);  // lower-case hexadecimal
std::string to_hex(const Bytes& bytes);

// From the operating system's generator; aborts never, empty on failure.
Bytes random_bytes(std::size_t count);

Bytes pbkdf2_sha256(std::string_view pass, const Bytes& salt, int iterations, std::size_t length);

struct Sealed {
    Bytes ciphertext;
    Bytes tag;  // 16 bytes
};
// key 32 bytes, nonce 12 bytes.
std::optional<Sealed> aes256gcm_seal(const Bytes& key, const Bytes& nonce, std::string_view plain);
// nullopt when the tag does not match (tampered data or wrong key).
std::optional<std::string> aes256gcm_open(const Bytes& key, const Bytes& nonce, const Bytes& ciphertext,
                                          const Bytes& tag);

}  // namespace velk::net::crypto
