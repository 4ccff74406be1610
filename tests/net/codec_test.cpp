/*
 * Checks the text encoders, the crypto helpers and the URL parser against fixed inputs with known
 * answers. The tests call plain functions, share no state and can run in any order. Decoding,
 * sealing, opening and parsing give back a value that tests false when the input is refused, so
 * bad input is checked without exceptions or error codes.
 */
#include <gtest/gtest.h>

#include "engine/net/codec.h"
#include "engine/net/crypto.h"
#include "engine/net/url.h"

namespace velk::net {
namespace {

TEST(Codec, Base64FollowsTheStandardVectorsAndRefusesWhatIsNotCanonical) {
    // The last row is there for the two alphabets: the bytes FB FF split into the six-bit values
    // 62, 63 and 60, which read +/8 in one and -_8 in the other.
    const struct { const char* plain; const char* std; const char* url; } cases[] = {
        {"", "", ""},           {"f", "Zg==", "Zg"},         {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"}, {"foob", "Zm9vYg==", "Zm9vYg"}, {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"}, {"\xfb\xff", "+/8=", "-_8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(c.plain), c.std);
        EXPECT_EQ(base64url_encode(c.plain), c.url);
        EXPECT_EQ(base64_decode(c.std), std::string(c.plain));
        EXPECT_EQ(base64url_decode(c.url), std::string(c.plain));
    }
    EXPECT_EQ(base64url_decode("Zm8="), std::string("fo"));  // padded input is fine too
    // Zh== has the right length and alphabet, but h is 33, binary 100001, and the four low bits
    // left over after one byte must be zero. Zg== is the only accepted spelling of that byte.
    for (const char* bad : {"Zg=", "Zm9", "Z===", "Zm9v!A==", "Zh==", "-_8=", "Zm 9v", "=Zm9"})
        EXPECT_FALSE(base64_decode(bad)) << bad;
    // A single character holds six bits, too few for a byte, and padding is refused where none is
    // due.
    for (const char* bad : {"Z", "+/8", "Zh", "Zm9v="}) EXPECT_FALSE(base64url_decode(bad)) << bad;
}

TEST(Codec, PercentEncodingKeepsOnlyTheUnreservedCharacters) {
    EXPECT_EQ(percent_encode("Az09-._~"), "Az09-._~");
    // Encoding goes byte by byte, so é, two bytes in UTF-8, becomes %C3%A9.
    EXPECT_EQ(percent_encode("a b&c=d/é?#%+"), "a%20b%26c%3Dd%2F%C3%A9%3F%23%25%2B");
    // The explicit length keeps the zero byte, where a plain literal would end.
    EXPECT_EQ(percent_encode(std::string("\0\n", 2)), "%00%0A");
}

TEST(Crypto, DigestsAndKeysMatchPublishedVectors) {
    EXPECT_EQ(crypto::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(crypto::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(crypto::to_hex(crypto::pbkdf2_sha256("password", as_bytes("salt"), 1, 32)),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    EXPECT_EQ(crypto::to_hex(crypto::pbkdf2_sha256("password", as_bytes("salt"), 4096, 32)),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    EXPECT_EQ(crypto::random_bytes(16).size(), 16u);
    EXPECT_NE(crypto::random_bytes(16), crypto::random_bytes(16));
}

TEST(Crypto, SealedTextOpensOnlyUnchangedAndWithItsKey) {
    const Bytes key = crypto::random_bytes(32), nonce = crypto::random_bytes(12);
    const auto sealed = crypto::aes256gcm_seal(key, nonce, "the refresh token");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(crypto::aes256gcm_open(key, nonce, sealed->ciphertext, sealed->tag), std::string("the refresh token"));
    Bytes flipped = sealed->ciphertext;
    // One changed bit is enough: GCM checks the tag over the ciphertext, so opening fails instead
    // of returning altered text.
    flipped[3] ^= 1;
    EXPECT_FALSE(crypto::aes256gcm_open(key, nonce, flipped, sealed->tag));
    Bytes other = key;
    other[0] ^= 0x80;
    EXPECT_FALSE(crypto::aes256gcm_open(other, nonce, sealed->ciphertext, sealed->tag));
    EXPECT_FALSE(crypto::aes256gcm_seal(Bytes(16), nonce, "x"));  // not a 256-bit key
}

TEST(Url, AddressesSplitIntoTheirPartsOrAreRefused) {
    // A missing port comes from the scheme, a missing path becomes /, the scheme is lowered, and
    // an IPv6 host loses its brackets.
    const struct { const char* text; const char* scheme; const char* host; const char* port; const char* target; } ok[] = {
        {"https://play.example.org", "https", "play.example.org", "443", "/"},
        {"http://127.0.0.1:7350/v2/account?x=1", "http", "127.0.0.1", "7350", "/v2/account?x=1"},
        {"wss://h/ws?format=json", "wss", "h", "443", "/ws?format=json"},
        {"WS://h:80?q", "ws", "h", "80", "/?q"},
        {"http://[::1]:8080/", "http", "::1", "8080", "/"},
    };
    for (const auto& c : ok) {
        const auto u = parse_url(c.text);
        ASSERT_TRUE(u) << c.text;
        EXPECT_EQ(u->scheme, c.scheme);
        EXPECT_EQ(u->host, c.host);
        EXPECT_EQ(u->port, c.port);
        EXPECT_EQ(u->target, c.target);
    }
    // Ports must lie in 1 to 65535. A space or line break in the target would break up the HTTP
    // request line.
    for (const char* bad : {"ftp://h/", "http://", "http://:80/", "http://h:0/", "http://h:65536/", "http://h:8x/",
                            "http://u:p@h/", "http://h/a b", "http://h/\r\nX: y", "h/path", "http://[::1/"})
        EXPECT_FALSE(parse_url(bad)) << bad;
}

}  // namespace
}  // namespace velk::net
