#pragma once
// A small file encrypted with a pass phrase: "SES1", a 16-byte salt, a 12-byte
// nonce, the AES-256-GCM ciphertext and its 16-byte tag. The key is derived
// from the pass phrase by PBKDF2-HMAC-SHA256. Files are written whole (temporary
// file, then rename) and readable by their owner only.
#include <optional>
#include <string>
#include <string_view>

namespace velk::net::SecureFile {

inline constexpr std::string_view MAGIC = "SES1";
inline constexpr int KDF_ITERATIONS = 100000;
inline constexpr std::size_t MAX_SIZE = 1 << 20;  // a session file is a few hundred bytes

// False with a reason in `error` when the file could not be written; the old
// file, if any, is then untouched.
bool write(const std::string& path, std::string_view pass, std::string_view plain, std::string* error = nullptr);
// nullopt when the file is missing, too large, not of this format, or does not
// decrypt with this pass phrase (a changed byte anywhere fails the tag).
std::optional<std::string> read(const std::string& path, std::string_view pass);

}  // namespace velk::net::SecureFile
