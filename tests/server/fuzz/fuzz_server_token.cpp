// Token texts of any bytes into the verifier: nothing passes unless its
// signature is this server's, its kind the one asked for and it is not expired.
#include "engine/core/clock.h"
#include "fuzz/fuzz_target.h"
#include "server/auth/crypto.h"
#include "server/auth/token.h"

namespace velk::fuzz {

namespace {
// Fixed so that the committed seed token stays valid.
const ManualClock clock(0, 1800000000000);
const std::string secret = "fuzz signing secret, 32 bytes ok";
}  // namespace

void init() {}

Outcome read(const std::uint8_t* data, std::size_t size) {
    const server::TokenService tokens(secret, clock);
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool any = false;
    for (const char* typ : {"session", "refresh"}) {
        const auto claims = tokens.verify(text, typ);
        if (!claims) continue;
        any = true;
        check(claims->typ == typ, "the kind asked for");
        check(claims->exp > clock.unix_msec() / 1000, "not expired");
        check(!claims->uid.empty() && !claims->sid.empty(), "a user and a sign-in");
        const size_t dot = text.rfind('.');
        check(server::base64url_decode(text.substr(dot + 1)) ==
                  server::hmac_sha256(secret, text.substr(0, dot)),
              "signed with this server's secret");
    }
    return any ? ok() : refused("not a valid token");
}

}  // namespace velk::fuzz
