#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velk::server {

// Bytes from the operating system's generator; throws when it fails.
std::string random_bytes(size_t count);
// A random (version 4) UUID in its canonical lower-case text form.
std::string new_uuid();
bool is_uuid(std::string_view text);

std::string base64_encode(std::string_view bytes);
// Strict: only the standard alphabet, padding optional but never misplaced.
std::optional<std::string> base64_decode(std::string_view text);
std::string base64url_encode(std::string_view bytes);  // unpadded
std::optional<std::string> base64url_decode(std::string_view text);

std::string hmac_sha256(std::string_view key, std::string_view data);
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace velk::server
