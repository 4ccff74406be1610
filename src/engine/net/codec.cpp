/*
 * Converts bytes to and from base64 in the standard and URL alphabets, and percent-encodes text.
 * Both base64 variants share one encoder and one decoder; the public functions choose the alphabet
 * and apply their own padding rules before the body is decoded. Malformed input yields nullopt,
 * never a partial result.
 */
#include "engine/net/codec.h"

#include <array>

namespace velk::net {
namespace {

constexpr char STD[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char URL[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view data, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // The casts to uint8_t stop bytes from 0x80 up from sign-extending over their neighbours'
        // bits.
        const std::uint32_t v = (std::uint8_t(data[i]) << 16) | (std::uint8_t(data[i + 1]) << 8) |
                                std::uint8_t(data[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        // One leftover byte gives two characters, two give three: "A" (0x41) becomes sextets 16
        // and 16, so "QQ", plus "==" when padded.
        std::uint32_t v = std::uint8_t(data[i]) << 16;
        if (rest == 2) v |= std::uint8_t(data[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2) out += alphabet[(v >> 6) & 63];
        if (pad) out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

std::array<int, 256> table_of(const char* alphabet) {
    std::array<int, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[std::uint8_t(alphabet[i])] = i;
    return t;
}

// Decodes unpadded groups; `text` holds no padding here.
std::optional<std::string> decode(std::string_view text, const std::array<int, 256>& table) {
    // A single leftover character carries only 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = table[std::uint8_t(c)];
        if (v < 0) return std::nullopt;
        // Old bits may shift out at the top; at most the low 12 are still needed.
        acc = (acc << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    // "QQ" decodes to "A" with four zero bits left; "QR" leaves 0001 and is refused, so each byte
    // string has just one accepted unpadded spelling.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;  // non-canonical tail
    return out;
}

std::string_view strip_padding(std::string_view text, std::size_t& pads) {
    pads = 0;
    // Stops after two; a further '=' stays in the text and fails the table lookup in decode.
    while (!text.empty() && text.back() == '=' && pads < 2) {
        text.remove_suffix(1);
        ++pads;
    }
    return text;
}

}  // namespace

std::string base64_encode(std::string_view data) { return encode(data, STD, true); }
std::string base64url_encode(std::string_view data) { return encode(data, URL, false); }

std::optional<std::string> base64_decode(std::string_view text) {
    static const auto table = table_of(STD);
    // Padding is mandatory here: "QQ==" passes, "QQ" does not.
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pads = 0;
    const std::string_view body = strip_padding(text, pads);
    if (pads > 0 && body.size() % 4 == 0) return std::nullopt;  // padding where none belongs
    return decode(body, table);
}

std::optional<std::string> base64url_decode(std::string_view text) {
    static const auto table = table_of(URL);
    std::size_t pads = 0;
    const std::string_view body = strip_padding(text, pads);
    // Padding is optional but must be complete: "QQ" and "QQ==" pass, "QQ=" does not.
    if (pads > 0 && text.size() % 4 != 0) return std::nullopt;
    return decode(body, table);
}

std::string percent_encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Works on bytes, not characters, so a UTF-8 "é" becomes "%C3%A9"; a space becomes "%20",
        // not "+".
        const auto c = std::uint8_t(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

}  // namespace velk::net
