/*
 * Supplies random bytes, UUIDs, Base64 in two alphabets, HMAC-SHA256 and a timing-independent
 * comparison. Both Base64 variants share one encoder and one decoder, and differ only in the
 * alphabet and in how they treat padding. Malformed text gives an empty optional, while a failing
 * OpenSSL call throws. No function keeps state between calls.
 */
#include "server/auth/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace velk::server {

std::string random_bytes(size_t count) {
    std::string out(count, '\0');
    // RAND_bytes reports success only as 1 and takes an int, so count must fit in one. A count of
    // zero skips the call.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("the random generator failed");
    return out;
}

std::string new_uuid() {
    std::string b = random_bytes(16);
    // The high half of byte 6 holds the version, so 0xab becomes 0x4b.
    b[6] = static_cast<char>((b[6] & 0x0f) | 0x40);
    // The top two bits of byte 8 are the variant, binary 10, so 0xff becomes 0xbf.
    b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        // Without the unsigned cast a byte of 0x80 or more could be negative and index before the
        // hex table.
        const auto c = static_cast<unsigned char>(b[i]);
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// Checks the shape only: either letter case and any version or variant pass.
bool is_uuid(std::string_view t) {
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

namespace {

constexpr std::string_view k_std = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view k_url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view in, std::string_view alphabet, bool pad) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < in.size(); i += 3) {
        const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = in.size() - i;
    if (rest > 0) {
        // One leftover byte gives two characters and two leftover bytes give three, with zero bits
        // filling the gap. The single byte "M" becomes "TQ", or "TQ==" when padded.
        uint32_t v = uint8_t(in[i]) << 16;
        if (rest == 2) v |= uint8_t(in[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2) out += alphabet[(v >> 6) & 63];
        if (pad) out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

std::optional<std::string> decode(std::string_view in, std::string_view alphabet) {
    std::array<int, 256> value{};
    value.fill(-1);
    for (size_t i = 0; i < alphabet.size(); ++i) value[uint8_t(alphabet[i])] = static_cast<int>(i);
    size_t len = in.size();
    // Padding is dropped only when it completes a group of four. In "TQ=" it stays, and the table
    // below then refuses it.
    if (len % 4 == 0 && len > 0 && in[len - 1] == '=') {
        --len;
        if (in[len - 1] == '=') --len;
    }
    // A lone last character carries six bits, too few for a byte.
    if (len % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(len / 4 * 3 + 2);
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < len; ++i) {
        const int v = value[uint8_t(in[i])];
        if (v < 0) return std::nullopt;
        // Old bits fall off the top of acc harmlessly, since at most 13 are still needed at any
        // time.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    // Leftover bits must be zero, or the text was not made by an encoder.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

}  // namespace

std::string base64_encode(std::string_view bytes) { return encode(bytes, k_std, true); }
std::optional<std::string> base64_decode(std::string_view text) { return decode(text, k_std); }
std::string base64url_encode(std::string_view bytes) { return encode(bytes, k_url, false); }
std::optional<std::string> base64url_decode(std::string_view text) {
    // decode() would accept complete padding, so it is refused here to match the unpadded encoder.
    if (!text.empty() && text.back() == '=') return std::nullopt;
    return decode(text, k_url);
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len))
        throw std::runtime_error("HMAC-SHA256 failed");
    // The result is the 32 raw bytes, not hex text.
    return std::string(reinterpret_cast<char*>(out), len);
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // CRYPTO_memcmp takes the same time wherever the bytes differ, but needs equal lengths, hence
    // the check before it.
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace velk::server
