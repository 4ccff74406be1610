/*
 * Wraps OpenSSL's one-shot and context calls in functions that take and return byte vectors or
 * strings. A failing library call becomes an empty vector or nullopt, so callers test the result
 * and not an error code. Sealing and opening mirror each other: the key, nonce and tag that open a
 * text must be those it was sealed with.
 */
#include "engine/net/crypto.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace velk::net::crypto {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The context is freed on every return path. The pointer may be null when allocation fails, so
// both users test it before the first call.
CipherCtx new_ctx() { return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

const unsigned char* u8(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

Bytes sha256(std::string_view data) {
    Bytes out(32);
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr) != 1) return {};
    return out;
}

// High half first: 0x3f becomes "3f". Empty input gives "", so a failed hash stays recognisable as
// text.
std::string to_hex(const Bytes& bytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out;
}

std::string sha256_hex(std::string_view text) { return to_hex(sha256(text)); }

// A count of 0 gives an empty vector too, which looks the same as a failure.
Bytes random_bytes(std::size_t count) {
    Bytes out(count);
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) return {};
    return out;
}

Bytes pbkdf2_sha256(std::string_view pass, const Bytes& salt, int iterations, std::size_t length) {
    Bytes out(length);
    if (PKCS5_PBKDF2_HMAC(pass.data(), static_cast<int>(pass.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(length), out.data()) != 1)
        return {};
    return out;
}

std::optional<Sealed> aes256gcm_seal(const Bytes& key, const Bytes& nonce, std::string_view plain) {
    if (key.size() != 32 || nonce.size() != 12) return std::nullopt;
    CipherCtx ctx = new_ctx();
    Sealed s;
    s.ciphertext.resize(plain.size());
    s.tag.resize(16);
    int len = 0;
    // The chain stops at the first call that fails. GCM ciphertext is as long as the plain text,
    // so the buffer needs no spare block, and the tag can be read only after the final call.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), s.ciphertext.data(), &len, u8(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), s.ciphertext.data() + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, s.tag.data()) != 1)
        return std::nullopt;
    return s;
}

std::optional<std::string> aes256gcm_open(const Bytes& key, const Bytes& nonce, const Bytes& ciphertext,
                                          const Bytes& tag) {
    if (key.size() != 32 || nonce.size() != 12 || tag.size() != 16) return std::nullopt;
    CipherCtx ctx = new_ctx();
    std::string plain(ciphertext.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int len = 0;
    Bytes tag_copy = tag;  // the control call takes a mutable pointer
    // The expected tag must be set before the final call, which compares it. The update step has
    // already written decrypted bytes by then, so they are returned only once that comparison
    // succeeds.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &len, ciphertext.data(), static_cast<int>(ciphertext.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag_copy.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + len, &len) != 1)
        return std::nullopt;
    return plain;
}

}  // namespace velk::net::crypto
