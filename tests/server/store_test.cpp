// Storage, secrets, settings and the primitives under the tokens.

#include "harness.h"

#include "server/app/config.h"
#include "server/app/data_dir.h"
#include "server/auth/crypto.h"
#include "server/auth/password.h"
#include "server/auth/token.h"
#include "server/store/accounts.h"
#include "server/store/database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace velk::server::testing {
namespace {

TEST(Store, FirstSchemaVersionMigratesKeepingItsData) {
    TempDir dir;
    const std::string data = dir.path() + "/data";
    const DataDir folder(data);
    // The hash carries its own iteration count and salt, so the server can check this password
    // without knowing the 100000 used here. One hash serves both accounts, since only the first
    // one signs in.
    const std::string hash = password::hash("old-password", 100000);
    {
        // The block ends the life of this connection before the server opens the same file.
        Database db(folder.database_path());
        migrate(db, 1);
        ASSERT_EQ(db.user_version(), 1);
        Accounts old(db);
        ASSERT_EQ(old.create_user({"11111111-1111-4111-8111-111111111111", "Old_One", "", "", "old1@x.org", hash}, 1),
                  Accounts::Created::ok);
        ASSERT_EQ(old.create_user({"22222222-2222-4222-8222-222222222222", "Old_Two", "", "", "old2@x.org", hash}, 1),
                  Accounts::Created::ok);
        // The friendship is entered once from each side. The list read later through the server
        // expects state 0 for it.
        old.add_friend("11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222", 1);
        old.add_friend("22222222-2222-4222-8222-222222222222", "11111111-1111-4111-8111-111111111111", 1);
    }
    // The server opens it, migrates, and the old account signs in.
    TestServer server({}, data);
    HttpClient http(server.port());
    const HttpResult r = http.basic("/v2/account/authenticate/email?create=false",
                                    json{{"email", "old1@x.org"}, {"password", "old-password"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const HttpResult friends = http.get("/v2/friend", r.body["token"]);
    // A fatal check, because the next two lines index element 0.
    ASSERT_EQ(friends.body["friends"].size(), 1u);
    EXPECT_EQ(friends.body["friends"][0]["user"]["username"], "Old_Two");
    EXPECT_EQ(friends.body["friends"][0]["state"], 0);
    // The new step works: signing out is kept.
    EXPECT_EQ(http.post("/v2/session/logout", json::object(), r.body["token"]).status, 200);
    // The same token listed the friends a moment ago, so the 401 comes from the logout and not
    // from a malformed token.
    EXPECT_EQ(http.get("/v2/account", r.body["token"]).status, 401);
    // A fresh connection reads the version kept in the file. Comparing with schema_version()
    // instead of a number keeps the test valid when migration steps are added.
    server.call([&] {
        Database db(folder.database_path());
        EXPECT_EQ(db.user_version(), schema_version());
    });
}

TEST(Store, NewerDatabaseIsRefused) {
    TempDir dir;
    const DataDir folder(dir.path() + "/data");
    {
        Database db(folder.database_path());
        // The database is migrated fully first, so the raised version number is the only thing
        // that sets it apart from one the server would open.
        migrate(db);
        db.exec(("PRAGMA user_version=" + std::to_string(schema_version() + 1)).c_str());
    }
    try {
        // The constructor itself has to throw. An exception of another type is not caught below
        // and fails the test as well.
        Server s(test_config(folder.path()), SystemClock{});
        FAIL() << "a newer database was opened";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

TEST(Store, SecretIsPrivateAndCheckedAtStart) {
    TempDir dir;
    // The test makes neither "deep" nor "deep/data", so both levels have to be created along the
    // way.
    const std::string data = dir.path() + "/deep/data";
    std::string first;
    {
        const DataDir folder(data);
        first = folder.signing_secret();
        EXPECT_EQ(first.size(), 32u);
        EXPECT_EQ(folder.signing_secret(), first) << "made once, then read";
        struct stat st {};
        ASSERT_EQ(::stat(folder.secret_path().c_str(), &st), 0);
        // The mask 0777 drops the file type bits and leaves the permissions: 0600 lets only the
        // owner read and write, and 0700 on the folder keeps others from entering it.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(data.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // A second DataDir on the same folder plays a later start, which finds the secret already
    // there.
    const DataDir folder(data);
    ::chmod(folder.secret_path().c_str(), 0644);
    try {
        // Mode 0644 lets group and others read the secret. The error has to tell the operator
        // which command puts it right.
        folder.signing_secret();
        FAIL() << "a secret readable by others was used";
    } catch (const StartError& e) {
        EXPECT_NE(std::string(e.what()).find("chmod 600"), std::string::npos) << e.what();
    }
    ::chmod(folder.secret_path().c_str(), 0600);
    { std::ofstream(folder.secret_path(), std::ios::trunc) << "short"; }
    // The mode is back at 0600 and truncating keeps it, so only the content can be at fault: 5
    // bytes where 32 are expected.
    EXPECT_THROW(folder.signing_secret(), StartError) << "a damaged secret";
}

TEST(Config, FlagsOverFileOverDefaults) {
    TempDir dir;
    const std::string file = dir.path() + "/server.json";
    { std::ofstream(file) << R"({"port": 9000, "bind": "127.0.0.2", "turn_limit_s": 20, "invitation_ttl_s": 90})"; }
    // Port 0 from the flag has to beat 9000 from the file, which also shows that 0 counts as a
    // given value. Both spellings, "--port 0" and "--data-dir=...", are covered.
    ConfigResult r = load_config({"--config", file, "--port", "0", "--data-dir=" + dir.path()});
    ASSERT_TRUE(r.config) << r.error;
    EXPECT_EQ(r.config->port, 0);
    EXPECT_EQ(r.config->bind, "127.0.0.2");
    EXPECT_EQ(r.config->turn_limit_s, 20.0);
    EXPECT_EQ(r.config->invitation_ttl_s, 90);
    // From here on neither the file nor the flags name the value, except for data_dir, so these
    // are the defaults.
    EXPECT_EQ(r.config->rematch_ttl_s, 30);
    EXPECT_EQ(r.config->session_lifetime_s, 3600);
    EXPECT_EQ(r.config->refresh_lifetime_s, 7 * 24 * 3600);
    EXPECT_EQ(r.config->password_iterations, 600000);
    EXPECT_EQ(r.config->server_key, default_server_key());
    EXPECT_EQ(r.config->data_dir, dir.path());

    r = load_config({});
    ASSERT_TRUE(r.config);
    EXPECT_EQ(r.config->bind, "127.0.0.1");
    EXPECT_EQ(r.config->port, 7350);
    EXPECT_NE(r.config->data_dir.find("velk-server"), std::string::npos);

    { std::ofstream(dir.path() + "/weak.json") << R"({"password_iterations": 1000})"; }
    { std::ofstream(dir.path() + "/typed.json") << R"({"port": "x"})"; }
    { std::ofstream(dir.path() + "/broken.json") << R"({"port": )"; }
    // Each row is one refused command line: a port above 65535 or not a number, an unknown flag, a
    // flag without its value, a stray word, a certificate named on its own, a config file that is
    // missing, has too few iterations, has a wrong type or is cut off, and an empty server key.
    const std::vector<std::vector<std::string>> bad = {
        {"--port", "70000"}, {"--port", "x"}, {"--what", "1"}, {"--port"}, {"loose"},
        {"--tls-cert", "a.pem"}, {"--config", dir.path() + "/missing.json"}, {"--config", dir.path() + "/weak.json"},
        {"--config", dir.path() + "/typed.json"}, {"--config", dir.path() + "/broken.json"}, {"--server-key", ""},
    };
    for (const auto& args : bad) {
        // Names the failing row in the output. Reading args[0] needs every row to hold at least
        // one string.
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        const ConfigResult b = load_config(args);
        EXPECT_FALSE(b.config);
        EXPECT_FALSE(b.error.empty());
    }
    EXPECT_TRUE(load_config({"--help"}).help);
    EXPECT_NE(usage().find("--data-dir"), std::string::npos);
}

TEST(Crypto, PasswordHashIsSelfDescribingAndSalted) {
    const std::string a = password::hash("correct horse", 100000);
    const std::string b = password::hash("correct horse", 100000);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(a.rfind("pbkdf2-sha256$100000$", 0), 0u) << a;
    EXPECT_NE(a, b) << "fresh salt";
    EXPECT_TRUE(password::verify("correct horse", a));
    EXPECT_FALSE(password::verify("correct horsE", a));
    EXPECT_EQ(password::hash("x", 5).rfind("pbkdf2-sha256$100000$", 0), 0u) << "never under the minimum";
    // Each of these must give false and not throw: nothing at all, a missing last field, another
    // algorithm, a count below the minimum, a count that is no number, and a salt that is not
    // Base64.
    for (const char* bad : {"", "pbkdf2-sha256$100000$abc", "md5$1$a$b", "pbkdf2-sha256$10$AAAA$AAAA",
                            "pbkdf2-sha256$x$AAAA$AAAA", "pbkdf2-sha256$100000$!!$AAAA"})
        EXPECT_FALSE(password::verify("x", bad)) << bad;
}

TEST(Crypto, Base64RoundTripsAndRefusesJunk) {
    // Lengths 0 to 6 cover each remainder modulo 3, and so each amount of padding. The last string
    // needs its explicit length, because it starts with a zero byte.
    for (const std::string& s : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar",
                                                         std::string("\0\xff\x10", 3)}) {
        EXPECT_EQ(base64_decode(base64_encode(s)), s);
        EXPECT_EQ(base64url_decode(base64url_encode(s)), s);
    }
    EXPECT_EQ(base64_decode("Zm9vYg"), "foob") << "padding may be left off";
    // In order: a foreign character, a lone character holding only 6 bits, data after the padding,
    // and two endings with stray bits. One byte "f" encodes as "Zg=="; "Zm==" and "Zh==" give the
    // same byte but leave nonzero bits over.
    for (const char* bad : {"Zm9v!", "Z", "Zm9vY=Zm", "Zm==", "Zh=="})
        EXPECT_FALSE(base64_decode(bad)) << bad;
}

TEST(Crypto, TokensKeepTheirKindAndExpiry) {
    // The clock moves only when the test advances it, so expiry is checked to the second without
    // waiting.
    ManualClock clock(0, 1800000000000);
    const TokenService tokens("k" + std::string(31, 's'), clock);
    const std::string t = tokens.issue("uid-1", "Name", "sid-1", "session", 60);
    const auto c = tokens.verify(t, "session");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->uid, "uid-1");
    EXPECT_EQ(c->usn, "Name");
    EXPECT_EQ(c->sid, "sid-1");
    EXPECT_EQ(c->exp - c->iat, 60);
    // The signature is good and the time is right; the kind alone makes this fail.
    EXPECT_FALSE(tokens.verify(t, "refresh"));
    EXPECT_FALSE(TokenService("other", clock).verify(t, "session"));
    EXPECT_FALSE(tokens.verify(t + "x", "session"));
    EXPECT_FALSE(tokens.verify(t + ".x", "session"));
    EXPECT_FALSE(tokens.verify(std::string(5000, 'a'), "session"));
    clock.advance_seconds(59);
    EXPECT_TRUE(tokens.verify(t, "session"));
    // The token was issued for 60 seconds: it holds at second 59 and is refused at second 60, so
    // the expiry moment itself is already too late.
    clock.advance_seconds(1);
    EXPECT_FALSE(tokens.verify(t, "session")) << "expired";
}

}  // namespace
}  // namespace velk::server::testing
