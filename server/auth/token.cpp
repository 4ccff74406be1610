/*
 * Issues and checks signed tokens made of three base64url parts: header, payload and signature.
 * issue() signs the encoded header and payload, and verify() recomputes that signature from the
 * received text before it reads any claim. Tokens are not stored here, so a token's validity rests
 * on the secret, its kind and its expiry.
 */
#include "server/auth/token.h"

#include "server/auth/crypto.h"
#include "server/wire/json_input.h"

namespace velk::server {

namespace {
constexpr size_t k_max_token = 4096;
// Built during static initialisation. This does not depend on the order between files, because the
// alphabet it needs is a compile-time constant.
const std::string k_header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
}  // namespace

std::string TokenService::issue(std::string uid, std::string usn, std::string sid, std::string_view typ,
                                int64_t lifetime_s) const {
    const int64_t now = _clock.unix_msec() / 1000;
    const json payload = {{"uid", std::move(uid)}, {"usn", std::move(usn)}, {"sid", std::move(sid)},
                          {"iat", now},            {"exp", now + lifetime_s}, {"typ", std::string(typ)}};
    const std::string body = k_header + "." + base64url_encode(payload.dump());
    return body + "." + base64url_encode(hmac_sha256(_secret, body));
}

std::optional<TokenClaims> TokenService::verify(std::string_view token, std::string_view typ) const {
    // Bounds the decoding and parsing work that one token can cause.
    if (token.size() > k_max_token) return std::nullopt;
    const size_t a = token.find('.');
    if (a == std::string_view::npos) return std::nullopt;
    const size_t b = token.find('.', a + 1);
    // Exactly two dots are required, so "a.b" and "a.b.c.d" both fail.
    if (b == std::string_view::npos || token.find('.', b + 1) != std::string_view::npos) return std::nullopt;

    const auto header_text = base64url_decode(token.substr(0, a));
    if (!header_text) return std::nullopt;
    const auto header = parse_json(*header_text, 2);
    // Only the one algorithm this server signs with; "none" and the rest fail here.
    if (!header.value || !header.value->is_object()) return std::nullopt;
    const auto alg = header.value->find("alg");
    if (alg == header.value->end() || !alg->is_string() || *alg != "HS256") return std::nullopt;

    const auto signature = base64url_decode(token.substr(b + 1));
    // The HMAC covers the text as received, up to the second dot, so the JSON never has to be
    // serialised again in the same way.
    if (!signature || !constant_time_equal(*signature, hmac_sha256(_secret, token.substr(0, b))))
        return std::nullopt;

    const auto payload_text = base64url_decode(token.substr(a + 1, b - a - 1));
    if (!payload_text) return std::nullopt;
    const auto payload = parse_json(*payload_text, 2);
    if (!payload.value || !payload.value->is_object()) return std::nullopt;
    const json& p = *payload.value;
    TokenClaims c;
    std::string error;
    if (!read_string(p, "uid", c.uid, error) || !read_string(p, "usn", c.usn, error) ||
        !read_string(p, "sid", c.sid, error) || !read_string(p, "typ", c.typ, error) ||
        !read_int64(p, "exp", c.exp, error) || !read_int64(p, "iat", c.iat, error))
        return std::nullopt;
    // The kind must match, or a long-lived refresh token would pass as a session token.
    if (c.uid.empty() || c.sid.empty() || c.typ != typ) return std::nullopt;
    // The expiry second itself is too late: issued at 1000 for 60 seconds, a token works through
    // 1059 and fails at 1060.
    if (c.exp <= _clock.unix_msec() / 1000) return std::nullopt;
    return c;
}

}  // namespace velk::server
