// REST conformance: every route, its successes and refusals, over a real
// socket to the in-process server.

#include "harness.h"

#include "server/auth/crypto.h"
#include "server/auth/password.h"

#include <gtest/gtest.h>

namespace velk::server::testing {
namespace {

// Ends in an open parameter, so a test appends the name directly and must already have escaped it,
// as in "two%20words".
const char* k_register = "/v2/account/authenticate/email?create=true&username=";
const char* k_login = "/v2/account/authenticate/email?create=false";

// The shape shared by all refusals. The object check comes first since the lookups need one; when
// it fails, only this function returns and the caller's remaining checks still run.
void expect_error_body(const HttpResult& r) {
    ASSERT_TRUE(r.body.is_object()) << r.raw;
    EXPECT_TRUE(r.body["error"].is_string());
    EXPECT_TRUE(r.body["message"].is_string());
    EXPECT_TRUE(r.body["code"].is_number_integer());
}

// Each test gets its own server, so failed logins counted or clock time advanced in one test
// cannot tip another over a limit.
class Rest : public ::testing::Test {
protected:
    TestServer server;
    HttpClient http{server.port()};
};

TEST_F(Rest, RegistrationAnswersEveryCase) {
    const User taken = register_user(http, "Taken_Name");
    // target is the whole path with its query, and auth the full value of the authorization
    // header, so a case can get either of them wrong.
    struct Case {
        const char* what;
        std::string target;
        std::string body;
        std::string auth;
        int status;
        const char* message;  // a part of the message, or empty
    };
    const std::string basic = http.basic_header();
    // The order of the first two matters. Both ask for Fresh_1, so the refused one must not have
    // reserved the name, or the valid one would get 409. A used name is 409 but a used e-mail 400.
    // "seven77" has 7 characters, one fewer than the minimum, and the long name has 21.
    const std::vector<Case> cases = {
        {"e-mail with blanks", std::string(k_register) + "Fresh_1", R"({"email":" blank@x.org ","password":"long-enough"})",
         basic, 400, "invalid email"},
        {"valid", std::string(k_register) + "Fresh_1", R"({"email":"Fresh@Example.com","password":"long-enough","vars":{}})",
         basic, 200, ""},
        {"e-mail used", std::string(k_register) + "Other_1", R"({"email":"taken_name@example.com","password":"long-enough"})",
         basic, 400, "email already exists"},
        {"e-mail used, other case", std::string(k_register) + "Other_2",
         R"({"email":"TAKEN_NAME@example.com","password":"long-enough"})", basic, 400, "email already exists"},
        {"name used ignoring case", std::string(k_register) + "taken_name", R"({"email":"n1@x.org","password":"long-enough"})",
         basic, 409, ""},
        {"name too short", std::string(k_register) + "ab", R"({"email":"n2@x.org","password":"long-enough"})", basic, 400, ""},
        {"name too long", std::string(k_register) + "abcdefghij0123456789x", R"({"email":"n3@x.org","password":"long-enough"})",
         basic, 400, ""},
        {"name with a blank", std::string(k_register) + "two%20words", R"({"email":"n4@x.org","password":"long-enough"})",
         basic, 400, ""},
        {"no name", "/v2/account/authenticate/email?create=true", R"({"email":"n5@x.org","password":"long-enough"})",
         basic, 400, ""},
        {"password short", std::string(k_register) + "Short_pw", R"({"email":"n6@x.org","password":"seven77"})", basic,
         400, "at least 8"},
        {"wrong server key", std::string(k_register) + "Key_1", R"({"email":"n7@x.org","password":"long-enough"})",
         "Basic " + base64_encode("not-the-key:"), 401, ""},
        {"bearer instead of basic", std::string(k_register) + "Key_2", R"({"email":"n8@x.org","password":"long-enough"})",
         "Bearer " + taken.token, 401, ""},
        {"bad JSON", std::string(k_register) + "Json_1", R"({"email":)", basic, 400, ""},
        {"body not an object", std::string(k_register) + "Json_2", R"(["email"])", basic, 400, ""},
        {"number for a text", std::string(k_register) + "Json_3", R"({"email":5,"password":"long-enough"})", basic, 400,
         "email"},
        {"bad create flag", "/v2/account/authenticate/email?create=maybe&username=Flag_1",
         R"({"email":"n9@x.org","password":"long-enough"})", basic, 400, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult r = http.request("POST", c.target, c.body, c.auth);
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (c.status == 200) {
            EXPECT_EQ(r.body["created"], true);
            EXPECT_TRUE(r.body["token"].is_string());
            EXPECT_TRUE(r.body["refresh_token"].is_string());
            // A success has no error body, so the checks below do not apply to it.
            continue;
        }
        expect_error_body(r);
        const std::string msg = r.body.value("message", "");
        if (*c.message) {
            EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        }
        // The client reads "username" in a refusal as a taken name.
        if (c.status == 400) {
            // Only 400 is held to this; a 409 is the taken-name answer itself.
            EXPECT_EQ(msg.find("username"), std::string::npos) << msg;
        }
    }
}

// The table and the limit share one server, so the table's failures count towards the limit.
// Adding a case with a wrong password for u.email would bring the 429 forward.
TEST_F(Rest, LoginChecksCredentialsAndLimitsFailures) {
    const User u = register_user(http, "Login_1", "right-password");
    struct Case {
        const char* what;
        std::string email, password;
        int status;
    };
    const std::vector<Case> cases = {
        {"right", u.email, "right-password", 200},
        {"e-mail in capitals", "LOGIN_1@EXAMPLE.COM", "right-password", 200},
        {"wrong password", u.email, "wrong-password", 401},
        {"unknown e-mail", "nobody@example.com", "right-password", 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult r = http.basic(k_login, json{{"email", c.email}, {"password", c.password}});
        EXPECT_EQ(r.status, c.status) << r.raw;
        if (c.status == 401) {
            // A wrong password and an unknown e-mail get the same text, so the answer does not
            // tell whether an account exists.
            EXPECT_EQ(r.body["message"], "invalid credentials");
        }
        if (c.status == 200) {
            EXPECT_EQ(r.body["created"], false);
            // The token must work as well as arrive.
            EXPECT_EQ(http.get("/v2/account", r.body["token"]).status, 200);
        }
    }

    // One failure above; four more fill the window, the sixth attempt is refused
    // even with the right password, and the window's end lets it in again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(http.basic(k_login, json{{"email", u.email}, {"password", "wrong"}}).status, 401);
    // Up to here this client has failed six times, two in the table and four in the loop. The
    // default limit per address must be higher than that, or the 429 could not be put down to the
    // limit per e-mail.
    const HttpResult limited = http.basic(k_login, json{{"email", u.email}, {"password", "right-password"}});
    EXPECT_EQ(limited.status, 429) << limited.raw;
    expect_error_body(limited);
    // Moves the server's own clock by 301 seconds, so the end of the window is tested without
    // waiting for it.
    server.advance(301);
    EXPECT_EQ(http.basic(k_login, json{{"email", u.email}, {"password", "right-password"}}).status, 200);
}

// Builds its own server instead of using the fixture because it needs a lower limit. Each failure
// uses another e-mail, so no single e-mail has more than one and only the address can trip.
TEST(RestLimits, FailuresPerAddressAreLimited) {
    TestServer server([](ServerConfig& c) { c.login_failures_per_address = 3; });
    HttpClient http(server.port());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(http.basic(k_login, json{{"email", "a" + std::to_string(i) + "@x.org"}, {"password", "whatever1"}}).status, 401);
    // This e-mail was never tried before, yet it is refused, and with 429 instead of the 401 its
    // missing account would earn.
    EXPECT_EQ(http.basic(k_login, json{{"email", "fresh@x.org"}, {"password", "whatever1"}}).status, 429);
    server.advance(61);
    // Back to 401: the credentials are looked at again, and there is still no such account.
    EXPECT_EQ(http.basic(k_login, json{{"email", "fresh@x.org"}, {"password", "whatever1"}}).status, 401);
}

// Builds a token as header.payload.signature, with the HMAC taken over the two encoded parts and
// the dot between them. An empty secret leaves the signature empty but keeps the second dot, so
// the token still has three parts.
std::string forge(const std::string& header, const json& payload, const std::string& secret) {
    const std::string body = base64url_encode(header) + "." + base64url_encode(payload.dump());
    return body + "." + (secret.empty() ? std::string() : base64url_encode(hmac_sha256(secret, body)));
}

TEST_F(Rest, EveryBadTokenGets401) {
    const User u = register_user(http, "Token_1");
    ASSERT_EQ(http.get("/v2/account", u.token).status, 200);
    const auto dot = u.token.rfind('.');
    // Cuts out the part between the first and the last dot. In "aaa.bbbb.cc" these are at 3 and 8,
    // so the cut starts at 4 and takes 8 - 3 - 1 = 4 characters.
    const std::string payload_text = *base64url_decode(u.token.substr(u.token.find('.') + 1, dot - u.token.find('.') - 1));
    const json payload = json::parse(payload_text);
    std::string tampered = u.token;
    // Changes the signature's third character and not its last. A 32-byte HMAC takes 43 Base64
    // characters, and the last has two unused bits, so changing that one might decode to the same
    // bytes. The choice between A and B makes sure it differs.
    tampered[dot + 3] = tampered[dot + 3] == 'A' ? 'B' : 'A';

    // The forged tokens carry the real payload, so their claims are good and only the algorithm or
    // the signature can refuse them. The refresh token is genuine but meant for another use.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", "not-a-token"},
        {"two parts", "a.b"},
        {"signature changed", tampered},
        {"algorithm none", forge(R"({"alg":"none","typ":"JWT"})", payload, "")},
        {"other secret", forge(R"({"alg":"HS256","typ":"JWT"})", payload, "another secret")},
        {"refresh token as session", u.refresh},
        {"empty", ""},
    };
    for (const auto& [what, token] : cases) {
        SCOPED_TRACE(what);
        const HttpResult r = http.get("/v2/account", token);
        EXPECT_EQ(r.status, 401);
        expect_error_body(r);
    }
    EXPECT_EQ(http.request("GET", "/v2/account").status, 401) << "no authorization at all";

    // Expiry follows the injected clock.
    server.advance(3599);
    EXPECT_EQ(http.get("/v2/account", u.token).status, 200);
    // Now at 3601 seconds. Passing at 3599 and failing here pins the expiry to within two seconds
    // around the hour.
    server.advance(2);
    EXPECT_EQ(http.get("/v2/account", u.token).status, 401) << "expired";
}

// Follows one sign-in through a refresh, then signs out with the new pair while a second sign-in
// of the same user watches.
TEST_F(Rest, RefreshAndLogout) {
    const User u = register_user(http, "Refresh_1");
    const HttpResult r = http.basic("/v2/account/session/refresh", json{{"token", u.refresh}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const std::string token = r.body["token"], refresh = r.body["refresh_token"];
    EXPECT_EQ(http.get("/v2/account", token).status, 200);

    // The reverse of the refresh token tried as a session: neither kind may stand in for the
    // other.
    EXPECT_EQ(http.basic("/v2/account/session/refresh", json{{"token", u.token}}).status, 401) << "session as refresh";
    EXPECT_EQ(http.request("POST", "/v2/account/session/refresh", json{{"token", u.refresh}}.dump()).status, 401)
        << "no server key";

    // A second sign-in is untouched by the first one's sign-out.
    const HttpResult other = http.basic(k_login, json{{"email", u.email}, {"password", u.password}});
    ASSERT_EQ(other.status, 200);

    // Only the refreshed pair is named here, but the loops below expect the first pair to be dead
    // too. A sign-out ends the whole sign-in, with every token that came from it.
    const HttpResult out =
        http.post("/v2/session/logout", json{{"token", token}, {"refresh_token", refresh}}, token);
    EXPECT_EQ(out.status, 200) << out.raw;
    EXPECT_EQ(out.body, json::object());
    for (const std::string& t : {u.token, token}) {
        EXPECT_EQ(http.get("/v2/account", t).status, 401) << "revoked";
    }
    for (const std::string& t : {u.refresh, refresh})
        EXPECT_EQ(http.basic("/v2/account/session/refresh", json{{"token", t}}).status, 401) << "revoked refresh";
    // Revocation goes by sign-in and not by user, so the other one's token still passes.
    EXPECT_EQ(http.get("/v2/account", other.body["token"]).status, 200);
}

TEST_F(Rest, AccountReadAndUpdate) {
    const User u = register_user(http, "Acct_1");
    HttpResult r = http.get("/v2/account", u.token);
    ASSERT_EQ(r.status, 200);
    // The e-mail is in lower case while the username keeps the case it was registered with.
    EXPECT_EQ(r.body["email"], "acct_1@example.com");
    EXPECT_EQ(r.body["user"]["username"], "Acct_1");
    // No socket is open, and signing in over REST alone does not make a user online.
    EXPECT_EQ(r.body["user"]["online"], false);
    EXPECT_TRUE(is_uuid(r.body["user"]["id"].get<std::string>()));

    // The unknown member "other" is ignored and not refused. The reply is empty, so the change has
    // to be read back.
    r = http.request("PUT", "/v2/account", R"({"display_name":"Acct One","avatar_url":"velk-avatar:2","other":1})",
                     "Bearer " + u.token);
    EXPECT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body, json::object());
    r = http.get("/v2/account", u.token);
    EXPECT_EQ(r.body["user"]["display_name"], "Acct One");
    EXPECT_EQ(r.body["user"]["avatar_url"], "velk-avatar:2");

    for (const char* bad : {R"({"display_name":7})", R"({"avatar_url":[1]})", "{", "[]"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(http.request("PUT", "/v2/account", bad, "Bearer " + u.token).status, 400);
    }
    // Shows that a refused update leaves the stored profile as it was.
    EXPECT_EQ(http.get("/v2/account", u.token).body["user"]["display_name"], "Acct One") << "nothing lost";
}

// Gives the edge as seen by the list's owner: 0 mutual, 1 asked by the owner, 2 asked by the
// other, and -1 when the user is not listed. An entry without a state counts as 0.
int state_of(const json& friends, const std::string& id) {
    for (const json& f : friends["friends"])
        if (f["user"]["id"] == id) return f.value("state", 0);
    return -1;
}

TEST_F(Rest, FriendEdges) {
    const User a = register_user(http, "Fr_A"), b = register_user(http, "Fr_B");
    // Asks the server anew on each call, so every check sees the state after the request just
    // before it.
    auto list = [&](const User& u) { return http.get("/v2/friend?limit=100", u.token).body; };

    EXPECT_EQ(http.request("POST", "/v2/friend?ids=" + b.id, "{}", "Bearer " + a.token).status, 200);
    // One request makes two views of the same edge: A has asked, B has been asked.
    EXPECT_EQ(state_of(list(a), b.id), 1);
    EXPECT_EQ(state_of(list(b), a.id), 2);
    // Adding one who asked makes both mutual.
    EXPECT_EQ(http.request("POST", "/v2/friend?ids=" + a.id, "{}", "Bearer " + b.token).status, 200);
    EXPECT_EQ(state_of(list(a), b.id), 0);
    EXPECT_EQ(state_of(list(b), a.id), 0);
    // B is the only entry at this point, so the first one is B's.
    const json entry = list(a)["friends"][0];
    EXPECT_EQ(entry["user"]["username"], "Fr_B");
    EXPECT_TRUE(entry["user"].contains("avatar_url"));
    EXPECT_FALSE(list(a).contains("cursor")) << "no cursor at the end";
    // Removal drops both directions.
    EXPECT_EQ(http.request("DELETE", "/v2/friend?ids=" + a.id, "{}", "Bearer " + b.token).status, 200);
    // B removes, yet the edge is gone from A's list as well; A is not left with an open request.
    EXPECT_EQ(state_of(list(a), b.id), -1);
    EXPECT_EQ(state_of(list(b), a.id), -1);

    struct Case {
        const char* what;
        std::string target;
        int status;
    };
    // A well-formed id without an account is 404, while anything that is no id, or one's own, is
    // 400.
    const std::vector<Case> cases = {
        {"oneself", "/v2/friend?ids=" + a.id, 400},
        {"unknown user", "/v2/friend?ids=" + new_uuid(), 404},
        {"not an id", "/v2/friend?ids=robert%27%3B--", 400},
        {"no ids", "/v2/friend", 400},
        {"broken escape", "/v2/friend?ids=%zz", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult r = http.request("POST", c.target, "{}", "Bearer " + a.token);
        EXPECT_EQ(r.status, c.status) << r.raw;
        expect_error_body(r);
    }
    for (const char* bad : {"/v2/friend?limit=0", "/v2/friend?limit=101", "/v2/friend?limit=x",
                            "/v2/friend?cursor=bm9wZQ", "/v2/friend?cursor=%%"}) {
        // Page sizes run from 1 to 100, so 0 and 101 are the nearest values outside. A cursor the
        // server did not issue is refused instead of starting from the beginning.
        SCOPED_TRACE(bad);
        EXPECT_EQ(http.get(bad, a.token).status, 400);
    }
}

TEST_F(Rest, FriendListIsPagedByHundred) {
    const User a = register_user(http, "Pager");
    // Hashed once and shared by all 130 accounts, because 100000 iterations for each would take
    // most of the test's time. Nobody signs in with it.
    const std::string hash = password::hash("unused-password", 100000);
    // The rows go straight into the store, which avoids 130 slow registrations. Only A adds, so
    // these are unanswered requests; the list has to page them like friends.
    server.call([&] {
        for (int i = 0; i < 130; ++i) {
            UserRow u{new_uuid(), "P_" + std::to_string(i), "", "", "p" + std::to_string(i) + "@x.org", hash};
            server.server().accounts().create_user(u, 0);
            server.server().accounts().add_friend(a.id, u.id, 0);
        }
    });
    HttpResult first = http.get("/v2/friend?limit=100", a.token);
    ASSERT_EQ(first.status, 200);
    // 130 entries split into 100 and 30. The cursor appears only while something is left, so its
    // absence ends the paging.
    EXPECT_EQ(first.body["friends"].size(), 100u);
    ASSERT_TRUE(first.body["cursor"].is_string());
    HttpResult second = http.get("/v2/friend?limit=100&cursor=" + first.body["cursor"].get<std::string>(), a.token);
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(second.body["friends"].size(), 30u);
    EXPECT_FALSE(second.body.contains("cursor"));
    // A set drops repeats, so 130 names out of 100 + 30 entries mean that the pages neither
    // overlap nor leave anyone out.
    std::set<std::string> names;
    for (const auto* page : {&first, &second})
        for (const json& f : page->body["friends"]) names.insert(f["user"]["username"].get<std::string>());
    EXPECT_EQ(names.size(), 130u) << "every friend once";
}

// Names match whole but without regard to case: "look_bee" finds Look_Bee under its stored
// spelling, and the prefix "Look_B" finds nobody. No match is an empty list with 200, not a 404.
// The escaped quote with OR must be taken as an ordinary name.
TEST_F(Rest, UserLookupByExactName) {
    const User a = register_user(http, "Look_A");
    register_user(http, "Look_Bee");
    struct Case {
        std::string query;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"usernames=Look_Bee", {"Look_Bee"}},
        {"usernames=look_bee", {"Look_Bee"}},
        {"usernames=Look_B", {}},
        {"usernames=Look_Bee&usernames=Look_A", {"Look_Bee", "Look_A"}},
        {"usernames=%27%20OR%201%3D1", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const HttpResult r = http.get("/v2/user?" + c.query, a.token);
        ASSERT_EQ(r.status, 200);
        std::vector<std::string> got;
        for (const json& u : r.body["users"]) got.push_back(u["username"]);
        // Compares the order too. Look_Bee is asked for first and must come first, although Look_A
        // registered earlier.
        EXPECT_EQ(got, c.names);
    }
}

TEST_F(Rest, RoutesEnvelopeAndLimits) {
    const User a = register_user(http, "Route_1");
    // Sent without any authorization, which this route does not ask for.
    HttpResult r = http.request("GET", "/healthcheck");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, json::object());
    EXPECT_FALSE(r.headers["date"].empty());
    EXPECT_EQ(r.headers["content-type"], "application/json");

    // The last two are near misses of real routes: a path that only begins like one must not reach
    // it.
    for (const char* path : {"/v2/nothing", "/", "/v2/account/extra", "/ws2"}) {
        SCOPED_TRACE(path);
        r = http.get(path, a.token);
        EXPECT_EQ(r.status, 404);
        expect_error_body(r);
        EXPECT_FALSE(r.headers["date"].empty());
    }
    r = http.request("DELETE", "/v2/account", "", "Bearer " + a.token);
    // The path exists and the token is good, so the answer concerns the method: 405 and not 404.
    EXPECT_EQ(r.status, 405);
    expect_error_body(r);

    // A body over 64 KiB is refused whole; the next client is served.
    const std::string big = "{\"email\":\"" + std::string(70 * 1024, 'x') + "\"}";
    r = http.request("POST", k_login, big, http.basic_header());
    // The body is a little over 71680 bytes against a limit of 65536. The size is judged before
    // the JSON or the missing password, which would give 400.
    EXPECT_EQ(r.status, 413);
    expect_error_body(r);
    // A new connection, so the check does not depend on what became of the one that sent the large
    // body.
    HttpClient next(server.port());
    EXPECT_EQ(next.get("/v2/account", a.token).status, 200);
}

TEST_F(Rest, InvitationFunctionInBothForms) {
    const User a = register_user(http, "Rpc_A"), b = register_user(http, "Rpc_B");
    befriend(http, a, b);
    const json args = {{"action", "send"}, {"target", b.id}, {"cloth_theme", "blue"}};

    // With ?unwrap the body is the arguments themselves and the reply the bare invitation record.
    HttpResult r = http.post("/v2/rpc/velk_invitation?unwrap", args, a.token);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["state"], "pending");
    EXPECT_EQ(r.body["cloth_theme"], "blue");

    // The platform's own client wraps the payload in a JSON text.
    r = http.request("POST", "/v2/rpc/velk_invitation", json(args.dump()).dump(), "Bearer " + a.token);
    ASSERT_EQ(r.status, 200) << r.raw;
    // Without ?unwrap the reply is an envelope with the function's id, and its payload is a text
    // that must be parsed once more to get the record. The request was encoded twice in the same
    // way: the arguments as text, then that text as a JSON string.
    EXPECT_EQ(r.body["id"], "velk_invitation");
    const json record = json::parse(r.body["payload"].get<std::string>());
    EXPECT_EQ(record["host"], a.id);
    EXPECT_EQ(record["guest"], b.id);

    EXPECT_EQ(http.request("POST", "/v2/rpc/velk_invitation", args.dump(), "Bearer " + a.token).status, 400)
        << "an object where the wrapped form wants a text";
    EXPECT_EQ(http.post("/v2/rpc/other_function?unwrap", args, a.token).status, 404);
    // The function takes session tokens only, so a refresh token fails here as on the other
    // routes.
    EXPECT_EQ(http.post("/v2/rpc/velk_invitation?unwrap", args, a.refresh).status, 401);
}

}  // namespace
}  // namespace velk::server::testing
