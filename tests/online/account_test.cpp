// The account client against the project's server on loopback and against a
// canned peer for the answers a real server never gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "canned_peer.h"
#include "engine/net/codec.h"
#include "engine/net/crypto.h"
#include "engine/net/secure_file.h"
#include "net/test_server.h"
#include "online/connection.h"
#include "online_fixture.h"
#include "server/harness.h"

namespace velk {
namespace {

using nlohmann::json;
using testing::CannedAnswer;
using testing::CannedPeer;
using testing::CannedRequest;
using testing::Frames;
using testing::UserFolder;
namespace srv = server::testing;

// Builds a token with readable claims and a dummy signature, good only for a reader that looks at
// the claims and does not verify them.
std::string jwt(const json& claims) {
    return net::base64url_encode(R"({"alg":"HS256","typ":"JWT"})") + "." + net::base64url_encode(claims.dump()) + ".sig";
}

// A canned peer that plays a small account server: sign-in, account, refresh.
struct FakeAccounts {
    // Tests overwrite this to choose the token that the next sign-in or refresh hands out.
    std::string session = jwt({{"exp", 1798700000 + 3600}});
    int refreshes = 0;
    // The sign-in path is matched by its prefix because the query after it varies, the other two
    // in full. Sign-in gives R1 and a refresh gives R2, so a test can tell from the client's
    // refresh token which answer it used last. Other paths, such as the logout, get an empty
    // object with status 200.
    CannedAnswer operator()(const CannedRequest& r) {
        if (r.target.rfind("/v2/account/authenticate/email", 0) == 0)
            return {200, json{{"token", session}, {"refresh_token", "R1"}}.dump()};
        if (r.target == "/v2/account/session/refresh") {
            ++refreshes;
            return {200, json{{"token", session}, {"refresh_token", "R2"}}.dump()};
        }
        if (r.target == "/v2/account")
            return {200, json{{"user", {{"id", "u1"}, {"username", "Ann_1"}, {"avatar_url", "velk-avatar:2"}}}}.dump()};
        return {200, "{}"};
    }
};

// The REST calls a canned peer saw (the socket's upgrade attempts left out).
std::vector<CannedRequest> rest(const CannedPeer& peer) {
    // Socket attempts can fall between the REST calls in any number, so dropping them keeps fixed
    // positions such as reqs[2] meaningful.
    std::vector<CannedRequest> out;
    for (const auto& r : peer.requests())
        if (r.target.rfind("/ws", 0) != 0) out.push_back(r);
    return out;
}

// Turns the log echo back on after each test, so a test that leaves it off cannot silence the ones
// after it. Members are destroyed in reverse order, so f is gone before folder.
class Account : public ::testing::Test {
protected:
    void TearDown() override { ErrorLog::set_echo(true); }
    UserFolder folder;
    Frames f;
};

TEST_F(Account, RegistrationSendsTheThreeCallsAndSavesAnEncryptedSession) {
    FakeAccounts fake;
    // std::ref makes the peer call this very object; with a copy the test could not change the
    // session or read the counter.
    CannedPeer peer(std::ref(fake));
    OnlineClient* c = testing::add_client(f.tree, peer.url());
    // The address must arrive trimmed and in lower case, and avatar 7 must arrive as 3.
    EXPECT_TRUE(f.finish([&](auto done) { c->authenticate(" Ann@Example.COM ", "pass-word-1", "Ann_1", 7, true, done); }));
    EXPECT_TRUE(c->signed_in());
    const auto reqs = rest(peer);
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].target, "/v2/account/authenticate/email?create=true&username=Ann_1");
    EXPECT_EQ(json::parse(reqs[0].body), (json{{"email", "ann@example.com"}, {"password", "pass-word-1"}}));
    // Basic authorization encodes "user:password"; the key stands as the user with an empty
    // password, hence the bare colon at the end. The calls after sign-in carry the session token
    // as a Bearer value instead.
    EXPECT_EQ(reqs[0].header("authorization"), "Basic " + net::base64_encode(std::string(connection::KEY) + ":"));
    EXPECT_EQ(reqs[0].header("content-type"), "application/json");
    EXPECT_EQ(reqs[1].method, "PUT");
    EXPECT_EQ(reqs[1].target, "/v2/account");
    EXPECT_EQ(json::parse(reqs[1].body), (json{{"display_name", "Ann_1"}, {"avatar_url", "velk-avatar:3"}}));
    EXPECT_EQ(reqs[1].header("authorization"), "Bearer " + fake.session);
    EXPECT_EQ(reqs[2].method, "GET");
    EXPECT_EQ(reqs[2].target, "/v2/account");
    EXPECT_EQ(reqs[2].body, "");

    struct stat st{};
    ASSERT_EQ(::stat(c->session_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    const auto plain = net::SecureFile::read(c->session_path, c->_pass_phrase());
    ASSERT_TRUE(plain);
    // The saved text holds the refresh token and the endpoint it belongs to, but not the session
    // token.
    EXPECT_EQ(json::parse(*plain), (json{{"endpoint", peer.url()}, {"refresh", "R1"}}));
    // The pass phrase is the digest of device id, absolute path and suffix.
    EXPECT_EQ(c->_pass_phrase().size(), 64u);
    EXPECT_EQ(connection::SESSION_SUFFIX.size(), 15u);
    EXPECT_EQ(connection::KEY.size(), 64u);

    // A changed byte: restore gives up without asking anyone.
    c->sign_out();
    f.pump([] { return false; }, 0.3);  // the logout goes out meanwhile
    // Signing out deletes the session file, so a valid one is written again; the single changed
    // byte is then the only reason for restore to fail.
    ASSERT_TRUE(net::SecureFile::write(c->session_path, c->_pass_phrase(), json{{"endpoint", peer.url()}, {"refresh", "R1"}}.dump()));
    {
        std::fstream file(c->session_path, std::ios::in | std::ios::out | std::ios::binary);
        // Offset 30 lies in the nonce, which fills bytes 20 to 31 after the 4 byte magic and the
        // 16 byte salt.
        file.seekp(30);
        char b = 0;
        file.seekg(30);
        file.read(&b, 1);
        // Reading moved the file position on to 31, and a file stream needs a seek between a read
        // and a write, so this step serves both needs.
        file.seekp(30);
        b = static_cast<char>(b ^ 0x01);
        file.write(&b, 1);
    }
    // Counted only after the logout has had time to go out; a late logout would otherwise look
    // like a request made by restore.
    const size_t before = rest(peer).size();
    EXPECT_FALSE(f.finish([&](auto done) { c->restore(done); }));
    EXPECT_EQ(rest(peer).size(), before);
    // A session that cannot be restored is no error to the player, so no message key is set.
    EXPECT_EQ(c->error_key, "");
}

TEST_F(Account, AgainstTheServerNothingSecretIsLoggedAndSignOutEndsTheSession) {
    srv::TestServer server;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    ErrorLog::clear();
    OnlineClient* c = testing::add_client(f.tree, base);
    const std::string password = "very-secret-pass";
    ASSERT_TRUE(f.finish([&](auto done) { c->authenticate("zed@example.com", password, "Zed_9", 1, true, done); }));
    EXPECT_EQ(c->username(), "Zed_9");
    EXPECT_EQ(c->avatar_url(), "velk-avatar:1");
    ASSERT_TRUE(f.pump([&] { return c->presence->connected; }));
    // Copied now because signing out empties the token, and both old values are needed afterwards:
    // one to try against the server, both to search the log for.
    const std::string old_refresh = c->refresh_token, old_token = c->token;

    // Searching oneself finds nobody; adding oneself asks nothing.
    EXPECT_TRUE(f.finish([&](auto done) { c->search_player("Zed_9", done); }));
    EXPECT_TRUE(c->search_results.empty());
    EXPECT_EQ(c->search_message, "FR_NOT_FOUND");
    // Emptied so that a friend request logged earlier cannot be mistaken for one made by the next
    // call.
    ErrorLog::clear();
    EXPECT_FALSE(f.finish([&](auto done) { c->change_friend(c->user_id(), false, done); }));
    EXPECT_FALSE(testing::logged("/v2/friend"));

    c->sign_out();
    EXPECT_FALSE(c->signed_in());
    EXPECT_FALSE(std::filesystem::exists(c->session_path));
    // The logout reaches the server: the old refresh token is refused.
    f.pump([] { return false; }, 0.5);
    srv::HttpClient http(server.port());
    const auto r = http.basic("/v2/account/session/refresh", json{{"token", old_refresh}});
    EXPECT_EQ(r.status, 401) << r.raw;
    for (const auto& e : ErrorLog::entries()) {
        EXPECT_EQ(e.text.find(password), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find(old_token), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find(old_refresh), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find("token="), std::string::npos) << e.text;
    }
}

TEST_F(Account, RefusalsMapToOneKeyEach) {
    struct Case {
        int status;
        std::string body;
        const char* key;
    };
    // Status 401 and 409 decide the key without regard to the message, while for 400 the message
    // text tells a taken name from a taken address or other bad details. A body of the wrong shape
    // counts as a server error even with status 200, as "[]" shows.
    const Case cases[] = {
        {401, R"({"message":"bad"})", "ON_LOGIN_ERROR"},
        {409, R"({"message":"whatever"})", "ON_NAME_TAKEN"},
        {400, R"({"message":"Username is already in use"})", "ON_NAME_TAKEN"},
        {400, R"({"message":"Email already exists"})", "ON_EMAIL_TAKEN"},
        {400, R"({"message":"password too short"})", "ON_INVALID_DETAILS"},
        {500, R"({"message":"boom"})", "ON_SERVER_ERROR"},
        {200, "[]", "ON_SERVER_ERROR"},
        {400, "not json", "ON_SERVER_ERROR"},
    };
    for (const Case& k : cases) {
        // The peer gives the same answer to every request, so the sign-in call itself is the one
        // refused.
        CannedPeer peer([&](const CannedRequest&) { return CannedAnswer{k.status, k.body}; });
        OnlineClient* c = testing::add_client(f.tree, peer.url());
        EXPECT_FALSE(f.finish([&](auto done) { c->authenticate("a@b.c", "12345678", "Abc", 0, false, done); }));
        EXPECT_EQ(c->error_key, k.key) << k.status << " " << k.body;
        EXPECT_FALSE(c->busy);
        // The peer ends with this round, so its client is let go as well before the next case adds
        // another.
        c->free();
    }

    // No answer at all: a closed port, an untrusted certificate, a wrong name.
    unsigned short closed = 0;
    { CannedPeer gone([](const CannedRequest&) { return CannedAnswer{}; }); closed = gone.port(); }
    const auto cert = net::testing::make_self_signed("localhost");
    net::testing::TestServer tls(net::testing::TestServer::Mode::HTTP, &cert);
    net::NetContext trusting;
    // Only this context knows the certificate; the shared one does not, which lets one TLS server
    // stand for both a trusted and an unknown peer.
    ASSERT_TRUE(trusting.add_trust_anchor(cert.cert_pem));
    struct Far {
        std::string endpoint;
        net::NetContext* ctx;
        const char* key;
    };
    const std::string tls_port = std::to_string(tls.port());
    // The first three cases never get as far as an HTTP answer: nobody listens on the port, the
    // shared context lacks the anchor, or the certificate names localhost while the client asked
    // for 127.0.0.1. All three give the same key, so the player cannot tell them apart.
    const Far fars[] = {
        {"http://127.0.0.1:" + std::to_string(closed), &net::NetContext::shared(), "ON_CONNECTION_ERROR"},
        {"https://localhost:" + tls_port, &net::NetContext::shared(), "ON_CONNECTION_ERROR"},
        {"https://127.0.0.1:" + tls_port, &trusting, "ON_CONNECTION_ERROR"},
        // Trusted and named right: the channel opens and the echo is no JSON.
        {"https://localhost:" + tls_port, &trusting, "ON_SERVER_ERROR"},
    };
    for (const Far& far : fars) {
        // Built by hand because the network context is chosen in the constructor. The tree takes
        // ownership in add_child, and the returned pointer serves only until free().
        auto owned = std::make_unique<OnlineClient>(*far.ctx);
        owned->endpoint = owned->url = far.endpoint;
        owned->session_path = (folder.path() / "s.dat").string();
        OnlineClient* c = f.tree.root()->add_child(std::move(owned));
        EXPECT_FALSE(f.finish([&](auto done) { c->authenticate("a@b.c", "12345678", "", 0, false, done); }));
        EXPECT_EQ(c->error_key, far.key) << far.endpoint;
        c->free();
    }

    // Local checks send nothing.
    CannedPeer peer([](const CannedRequest&) { return CannedAnswer{}; });
    OnlineClient* c = testing::add_client(f.tree, peer.url());
    // The names fail for being too short with 2 characters, for holding a space, and for being too
    // long with 23. The address without "@" and the password of 7 characters give the other key; 8
    // characters pass elsewhere in these tests. The last case shows that the password is checked
    // for a plain sign-in too.
    const struct { const char* email; const char* pass; const char* user; bool create; const char* key; } local[] = {
        {"a@b.c", "12345678", "ab", true, "ON_USERNAME_HINT"},
        {"a@b.c", "12345678", "bad name", true, "ON_USERNAME_HINT"},
        {"a@b.c", "12345678", "way_too_long_name_12345", true, "ON_USERNAME_HINT"},
        {"ab.c", "12345678", "Abc", true, "ON_INVALID_DETAILS"},
        {"a@b.c", "1234567", "Abc", false, "ON_INVALID_DETAILS"},
    };
    for (const auto& l : local) {
        EXPECT_FALSE(f.finish([&](auto done) { c->authenticate(l.email, l.pass, l.user, 0, l.create, done); }));
        EXPECT_EQ(c->error_key, l.key) << l.email << " " << l.user;
    }
    // Gives a request sent by mistake time to arrive before the peer is found untouched.
    f.pump([] { return false; }, 0.2);
    EXPECT_TRUE(rest(peer).empty());
}

TEST_F(Account, ARejectedTokenRenewsOnceAndRepeatsOnce) {
    FakeAccounts fake;
    int friend_calls = 0;
    bool always_401 = false;
    // Only the friend calls are special here: the first is refused, or each one while always_401
    // is set. The rest goes to the small account server, so sign-in and renewal keep working.
    CannedPeer peer([&](const CannedRequest& r) {
        if (r.target.rfind("/v2/friend", 0) == 0) {
            ++friend_calls;
            if (always_401 || friend_calls == 1) return CannedAnswer{401, R"({"message":"expired"})"};
            return CannedAnswer{200, R"({"friends":[]})"};
        }
        return fake(r);
    });
    OnlineClient* c = testing::add_client(f.tree, peer.url());
    ASSERT_TRUE(f.finish([&](auto done) { c->authenticate("a@b.c", "12345678", "", 0, false, done); }));
    // Changed after sign-in, so the renewed token differs from the first and the repeated call can
    // be shown to carry the new one.
    fake.session = jwt({{"exp", 1798700000 + 7200}, {"n", 2}});
    EXPECT_TRUE(f.finish([&](auto done) { c->refresh_friends(done); }));
    auto reqs = rest(peer);
    // Sign-in without registration takes the first two places, which puts the refused friend call
    // at 2, the renewal at 3 and the repeat at 4. More requests may follow, so this is a lower
    // limit.
    ASSERT_GE(reqs.size(), 5u);
    EXPECT_EQ(reqs[2].target, "/v2/friend?limit=100");
    EXPECT_EQ(reqs[3].target, "/v2/account/session/refresh");
    EXPECT_EQ(json::parse(reqs[3].body), (json{{"token", "R1"}}));
    EXPECT_EQ(reqs[4].target, "/v2/friend?limit=100");
    EXPECT_EQ(reqs[4].header("authorization"), "Bearer " + fake.session);  // the new token
    EXPECT_EQ(c->refresh_token, "R2");

    // Refused again after the renewal: a login error, no third try.
    always_401 = true;
    friend_calls = 0;
    EXPECT_FALSE(f.finish([&](auto done) { c->refresh_friends(done); }));
    EXPECT_EQ(c->social_error, "ON_LOGIN_ERROR");
    EXPECT_EQ(friend_calls, 2);
    EXPECT_TRUE(c->signed_in());

    // The refresh itself refused: signed out, the file gone.
    peer.set_script([&](const CannedRequest& r) {
        if (r.target == "/v2/account/session/refresh") return CannedAnswer{401, R"({"message":"no"})"};
        return fake(r);
    });
    ASSERT_TRUE(std::filesystem::exists(c->session_path));
    EXPECT_FALSE(f.finish([&](auto done) { c->renew_session(done); }));
    EXPECT_FALSE(c->signed_in());
    EXPECT_EQ(c->error_key, "ON_LOGIN_ERROR");
    EXPECT_FALSE(std::filesystem::exists(c->session_path));
}

TEST_F(Account, TheTokenCheckRenewsByTheServersClock) {
    FakeAccounts fake;
    // The server's clock runs 100 s ahead of ours.
    CannedPeer peer([&](const CannedRequest& r) {
        CannedAnswer a = fake(r);
        // The client learns the server's time from this header, and the constant value makes the
        // offset exact.
        a.date = "Thu, 31 Dec 2026 12:00:00 GMT";
        return a;
    });
    f.clock.set_unix_msec((1798718400 - 100) * 1000LL);  // 2026-12-31 12:00:00 UTC minus 100 s
    OnlineClient* c = testing::add_client(f.tree, peer.url());
    const int64_t server_now = 1798718400;
    // With an expiry of server_now + 50 there are 50 s left by the server's clock but 150 s by the
    // client's, so a renewal shows that the offset is applied. Tokens whose claims cannot be read
    // are left alone, unlike a readable one without an expiry.
    const struct { std::string token; int renewals; } cases[] = {
        {jwt({{"exp", server_now + 50}}), 1},    // due by the server's clock; ours, 100 s behind, says not yet
        {jwt({{"exp", server_now + 130}}), 0},   // not due
        {jwt({{"sub", "x"}}), 1},                // no expiry: renewed at each check
        {"not-a-token", 0},                      // never
        {"a.b", 0},
    };
    for (const auto& k : cases) {
        // Puts the client's clock back to the start of the round. The peer's date never moves, so
        // any time left over from the round before would make the offset differ from 100.
        f.clock.set_unix_msec((server_now - 100) * 1000LL);
        fake.session = k.token;
        ASSERT_TRUE(f.finish([&](auto done) { c->authenticate("a@b.c", "12345678", "", 0, false, done); }));
        EXPECT_EQ(c->server_offset_s(), 100);
        // Cleared after sign-in, so only renewals made by the timed check are counted.
        fake.refreshes = 0;
        // The two steps bracket the check: nothing may happen up to 29.5 s, and by 30.5 s it must
        // have run. Only one check falls into that span, so even the token without an expiry is
        // renewed once.
        f.advance(29.5, 0.1);
        f.pump([] { return false; }, 0.05);
        EXPECT_EQ(fake.refreshes, 0) << k.token;
        f.advance(1.0, 0.1);
        // For cases that expect no renewal the condition can hold at once, so the short pump after
        // it is what would catch an unwanted request.
        f.pump([&] { return fake.refreshes >= k.renewals && !c->busy; }, 5.0);
        f.pump([] { return false; }, 0.1);
        EXPECT_EQ(fake.refreshes, k.renewals) << k.token;
        c->sign_out();
    }
}

TEST_F(Account, ALateReplyAfterSignOutIsDropped) {
    FakeAccounts fake;
    CannedPeer peer(std::ref(fake));
    OnlineClient* c = testing::add_client(f.tree, peer.url());
    // Minus one means the callback has not run yet; it then becomes 0 or 1.
    int result = -1;
    c->authenticate("a@b.c", "12345678", "", 0, false, [&](bool ok) { result = ok; });
    EXPECT_TRUE(c->busy);
    // Signing out while the sign-in is still under way has to clear busy at once, without waiting
    // for the reply.
    c->sign_out();
    EXPECT_FALSE(c->busy);
    f.pump([&] { return result >= 0; });
    // The callback may come before the reply does, so some more frames are run to let a late
    // answer arrive and be ignored.
    f.pump([] { return false; }, 0.3);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(c->signed_in());
    EXPECT_FALSE(c->busy);
    EXPECT_TRUE(c->token.empty());
}

TEST_F(Account, RestoreAcceptsItsOwnAndTheLegacySessionOnly) {
    FakeAccounts fake;
    CannedPeer peer(std::ref(fake));
    OnlineClient* c = testing::add_client(f.tree, peer.url());
    c->legacy_url = "http://192.168.1.20:7350";
    // Writes a session file with a chosen endpoint and pass phrase. A failed ASSERT leaves only
    // this lambda, not the test around it.
    auto save = [&](const std::string& endpoint, const std::string& pass) {
        ASSERT_TRUE(net::SecureFile::write(c->session_path, pass, json{{"endpoint", endpoint}, {"refresh", "OLD"}}.dump()));
    };
    // Follows the recipe of the client's own pass phrase with a different device id in front, as
    // if the file had been copied over from another machine.
    const std::string other_device = net::crypto::sha256_hex(
        "another-device" + std::filesystem::absolute(c->session_path).string() + std::string(connection::SESSION_SUFFIX));
    // The endpoint is compared as exact text, so a single slash at the end is enough for a
    // refusal. The third case has the right endpoint but cannot be decrypted with this device's
    // pass phrase.
    const struct { std::string endpoint; bool other_device; } refused[] = {
        {"http://elsewhere:7350", false},
        {peer.url() + "/", false},
        {peer.url(), true},
    };
    for (const auto& k : refused) {
        save(k.endpoint, k.other_device ? other_device : c->_pass_phrase());
        EXPECT_FALSE(f.finish([&](auto done) { c->restore(done); })) << k.endpoint;
        EXPECT_EQ(c->error_key, "");
    }
    EXPECT_TRUE(rest(peer).empty());

    // A session saved for the legacy address is accepted, but its refresh token goes to the
    // current endpoint. The file is then rewritten with that endpoint and the new token R2, so the
    // legacy address is gone from it.
    save("http://192.168.1.20:7350", c->_pass_phrase());
    EXPECT_TRUE(f.finish([&](auto done) { c->restore(done); }));
    ASSERT_GE(rest(peer).size(), 1u);
    EXPECT_EQ(rest(peer)[0].target, "/v2/account/session/refresh");
    EXPECT_EQ(json::parse(rest(peer)[0].body), (json{{"token", "OLD"}}));
    const auto plain = net::SecureFile::read(c->session_path, c->_pass_phrase());
    ASSERT_TRUE(plain);
    EXPECT_EQ(json::parse(*plain), (json{{"endpoint", peer.url()}, {"refresh", "R2"}}));
}

TEST_F(Account, FriendsComeInPagesAndOnlyMutualOnesAreWatched) {
    FakeAccounts fake;
    // Serves 250 friends as pages of 100, 100 and 50, picking the page from the cursor; a request
    // without one gets the first page.
    CannedPeer peer([&](const CannedRequest& r) {
        if (r.target.rfind("/v2/friend?limit=100", 0) == 0) {
            int page = 0;
            if (r.target.find("cursor=c1") != std::string::npos) page = 1;
            if (r.target.find("cursor=c2") != std::string::npos) page = 2;
            json list = json::array();
            const int n = page < 2 ? 100 : 50;
            for (int i = 0; i < n; ++i) {
                // Numbers run on across the pages: page 2 with i at 49 gives 249, the last friend.
                const int k = page * 100 + i;
                json entry{{"user", {{"id", "f" + std::to_string(k)}, {"username", "F" + std::to_string(k)}}}};
                // In each five, one entry has state 1, one has state 2, one has an explicit 0 and
                // two have no state at all. A missing state counts as 0, so three of five are
                // mutual, which makes 150 of the 250.
                if (k % 5 == 1) entry["state"] = 1;
                else if (k % 5 == 2) entry["state"] = 2;
                else if (k % 5 == 3) entry["state"] = 0;  // explicit 0; others have none
                list.push_back(entry);
            }
            json body{{"friends", list}};
            // Each page names the next one, and the empty cursor on the last page must end the
            // paging; the count of 3 friend requests below proves that it does.
            if (page < 2) body["cursor"] = "c" + std::to_string(page + 1);
            else body["cursor"] = "";
            return CannedAnswer{200, body.dump()};
        }
        return fake(r);
    });
    OnlineClient* c = testing::add_client(f.tree, peer.url());
    ASSERT_TRUE(f.finish([&](auto done) { c->authenticate("a@b.c", "12345678", "", 0, false, done); }));
    EXPECT_TRUE(f.finish([&](auto done) { c->refresh_friends(done); }));
    ASSERT_EQ(c->friends.size(), 250u);
    EXPECT_EQ(c->friends[249]["user"]["id"], "f249");
    int friend_pages = 0;
    for (const auto& r : peer.requests()) friend_pages += r.target.rfind("/v2/friend", 0) == 0;
    EXPECT_EQ(friend_pages, 3);
    EXPECT_EQ(c->presence->follow_ids.size(), 150u);  // states 0 and none
    for (const std::string& id : c->presence->follow_ids) EXPECT_EQ(c->relationship(id), 0) << id;
    EXPECT_EQ(c->relationship("f1"), 1);
    EXPECT_EQ(c->relationship("f2"), 2);
    // An id that is not in the list gives -1, which keeps it apart from state 0, a mutual friend.
    EXPECT_EQ(c->relationship("nobody"), -1);
}

TEST_F(Account, AFailedProfileCallStillSignsInAndShowsTheError) {
    FakeAccounts fake;
    int puts = 0;
    // Only the profile update, the one PUT, fails; sign-in and the account call still work.
    CannedPeer peer([&](const CannedRequest& r) {
        if (r.method == "PUT") {
            ++puts;
            return CannedAnswer{500, R"({"message":"down"})"};
        }
        return fake(r);
    });
    OnlineClient* c = testing::add_client(f.tree, peer.url());
    EXPECT_TRUE(f.finish([&](auto done) { c->authenticate("a@b.c", "12345678", "Ann_1", 0, true, done); }));
    EXPECT_TRUE(c->signed_in());
    // The failing update is sent twice before the client gives up and carries on, so success and
    // an error key stand side by side here.
    EXPECT_EQ(puts, 2);
    EXPECT_EQ(c->error_key, "ON_SERVER_ERROR");
}

}  // namespace
}  // namespace velk
