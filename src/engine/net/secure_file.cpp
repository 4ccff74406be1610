/*
 * Writes and reads a file whose content is sealed under a key derived from a pass phrase. Writing
 * assembles the whole file in memory, stores it under a temporary name and renames it into place.
 * Reading checks size and magic, cuts the data up in the same order and lets the tag check decide
 * whether the pass phrase fits.
 */
#include "engine/net/secure_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "engine/net/crypto.h"

namespace velk::net::SecureFile {
namespace {

constexpr std::size_t SALT = 16, NONCE = 12, TAG = 16;

void fail(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// A write may take only part of the data or be interrupted by a signal, so the loop goes on from
// where it stopped. A result of 0 counts as failure, which keeps the loop from spinning.
bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The range must lie within the string; the size check in read() ensures that.
Bytes slice(const std::string& s, std::size_t at, std::size_t n) {
    return Bytes(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at + n));
}

}  // namespace

bool write(const std::string& path, std::string_view pass, std::string_view plain, std::string* error) {
    // New salt and nonce for each write: GCM must not use one nonce twice under the same key.
    const Bytes salt = crypto::random_bytes(SALT);
    const Bytes nonce = crypto::random_bytes(NONCE);
    if (salt.empty() || nonce.empty()) return fail(error, "no random bytes"), false;
    const Bytes key = crypto::pbkdf2_sha256(pass, salt, KDF_ITERATIONS, 32);
    const auto sealed = key.empty() ? std::nullopt : crypto::aes256gcm_seal(key, nonce, plain);
    if (!sealed) return fail(error, "encryption failed"), false;

    // read() relies on this order. A text of 300 bytes gives 4 + 16 + 12 + 300 + 16 = 348 bytes.
    std::string data(MAGIC);
    data += as_text(salt);
    data += as_text(nonce);
    data += as_text(sealed->ciphertext);
    data += as_text(sealed->tag);

    const std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());  // a leftover of a crash
    // O_EXCL refuses a path that already exists, links included, and the mode gives access to the
    // owner only from the start.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(error, "cannot create " + tmp + ": " + std::strerror(errno)), false;
    // Synced before the rename, so that the final name does not come to stand for data not yet on
    // disk.
    const bool ok = write_all(fd, data) && ::fsync(fd) == 0;
    // Kept because close() may change errno.
    const int saved = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = ok ? errno : saved;
        ::unlink(tmp.c_str());
        return fail(error, "cannot write " + path + ": " + std::strerror(e)), false;
    }
    return true;
}

std::optional<std::string> read(const std::string& path, std::string_view pass) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The smallest valid file has 48 bytes and an empty text. The lower bound also keeps the
    // subtraction for the body length from wrapping.
    if (ec || size > MAX_SIZE || size < MAGIC.size() + SALT + NONCE + TAG) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A differing length means the file changed or was not read completely.
    if (data.size() != size || data.compare(0, MAGIC.size(), MAGIC) != 0) return std::nullopt;

    std::size_t at = MAGIC.size();
    const Bytes salt = slice(data, at, SALT);
    // Moves the offset as it goes: the nonce starts at 20 and the ciphertext at 32. In a file of
    // 348 bytes the body is 300 long and the tag starts at 332.
    const Bytes nonce = slice(data, at += SALT, NONCE);
    at += NONCE;
    const std::size_t body = data.size() - at - TAG;
    const Bytes cipher = slice(data, at, body);
    const Bytes tag = slice(data, at + body, TAG);
    const Bytes key = crypto::pbkdf2_sha256(pass, salt, KDF_ITERATIONS, 32);
    if (key.empty()) return std::nullopt;
    return crypto::aes256gcm_open(key, nonce, cipher, tag);
}

}  // namespace velk::net::SecureFile
