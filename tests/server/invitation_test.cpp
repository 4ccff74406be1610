// The invitation function: records, notifications and who may do what.

#include "harness.h"

#include "server/auth/crypto.h"

#include <gtest/gtest.h>

namespace velk::server::testing {
namespace {

using namespace std::chrono_literals;

// Googletest builds a new fixture for each test, so records, friendships and clock changes do not
// carry over. Host and guest are friends, the stranger has no link to the host, and the asked user
// has a friend request still unanswered.
class Invitation : public ::testing::Test {
protected:
    void SetUp() override {
        host = register_user(http, "Host_1");
        guest = register_user(http, "Guest_1");
        stranger = register_user(http, "Stranger_1");
        asked = register_user(http, "Asked_1");
        befriend(http, host, guest);
        // A request the other never accepted is no friendship.
        ASSERT_EQ(http.request("POST", "/v2/friend?ids=" + asked.id, "{}", "Bearer " + host.token).status, 200);
        // 101 is the HTTP status of a completed WebSocket upgrade. The sockets of all four must be
        // open before a test acts, because the tests judge who is told, and who is not, by what
        // arrives on them.
        for (auto [ws, u] : {std::pair{&ws_host, &host}, {&ws_guest, &guest}, {&ws_stranger, &stranger}, {&ws_asked, &asked}})
            ASSERT_EQ(ws->connect(server.port(), u->token), 101);
    }
    // ASSERT needs a void function, so a failed send is only reported and its body still returned.
    // The guest's notification stays unread: a test that later calls everyone_quiet() or wants the
    // guest's next notification has to take this one first.
    json send_ok() {
        const HttpResult r = invite(http, host, {{"action", "send"}, {"target", guest.id}});
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body;
    }
    bool everyone_quiet() {
        bool q = true;
        // quiet() stands left of && so that each socket is checked even after one has failed; the
        // other order would skip the rest.
        for (WsClient* w : {&ws_host, &ws_guest, &ws_stranger, &ws_asked}) q = w->quiet(60ms) && q;
        return q;
    }
    json notification(WsClient& w) {
        const auto n = w.recv_kind("notifications");
        if (!n) return json();
        const json e = (*n)["notifications"]["notifications"][0];
        // The content is JSON text inside the JSON envelope, hence the second parse. Once decoded,
        // the record can be compared directly with the body of an HTTP reply.
        return json{{"code", e["code"]}, {"record", json::parse(e["content"].get<std::string>())}};
    }

    // Declared before the client, whose initialiser needs the port. Members are destroyed in
    // reverse order, so the sockets go before the server.
    TestServer server;
    HttpClient http{server.port()};
    User host, guest, stranger, asked;
    WsClient ws_host, ws_guest, ws_stranger, ws_asked;
};

TEST_F(Invitation, SendAcceptNotifiesBothWays) {
    const json rec = send_ok();
    EXPECT_EQ(rec["state"], "pending");
    EXPECT_EQ(rec["host"], host.id);
    EXPECT_EQ(rec["guest"], guest.id);
    EXPECT_EQ(rec["host_name"], "Host_1");
    EXPECT_EQ(rec["guest_name"], "Guest_1");
    EXPECT_EQ(rec["cloth_theme"], "green");
    // The record holds whole seconds while the clock gives milliseconds: at 5,000,700 ms the sum
    // is 5000 + 60 = 5060.
    EXPECT_EQ(rec["expires"], server.clock().unix_msec() / 1000 + 60);
    EXPECT_FALSE(rec.contains("match_id"));
    const json n = notification(ws_guest);
    EXPECT_EQ(n["code"], 101);
    EXPECT_EQ(n["record"], rec);

    const HttpResult acc = invite(http, guest, {{"action", "accept"}, {"id", rec["id"]}});
    ASSERT_EQ(acc.status, 200) << acc.raw;
    EXPECT_EQ(acc.body["state"], "accepted");
    ASSERT_TRUE(acc.body["match_id"].is_string());
    // 101 announced a new invitation to the guest; 102 tells the other side of a change, with the
    // same record that the caller got.
    const json n2 = notification(ws_host);
    EXPECT_EQ(n2["code"], 102);
    EXPECT_EQ(n2["record"], acc.body);
    const HttpResult got = invite(http, host, {{"action", "get"}, {"id", rec["id"]}});
    EXPECT_EQ(got.body, acc.body);
    EXPECT_TRUE(everyone_quiet());
}

TEST_F(Invitation, RejectAndCancelSetTheirStates) {
    const json a = send_ok();
    notification(ws_guest);
    HttpResult r = invite(http, guest, {{"action", "reject"}, {"id", a["id"]}});
    EXPECT_EQ(r.body["state"], "rejected");
    EXPECT_EQ(notification(ws_host)["record"]["state"], "rejected");

    // A rejected invitation does not stop the host from sending the same guest another.
    const json b = send_ok();
    notification(ws_guest);
    r = invite(http, host, {{"action", "cancel"}, {"id", b["id"]}});
    EXPECT_EQ(r.body["state"], "cancelled");
    const json n = notification(ws_guest);
    EXPECT_EQ(n["code"], 102);
    EXPECT_EQ(n["record"]["state"], "cancelled");
}

TEST_F(Invitation, OverdueRecordReadsExpiredAndCannotBeAccepted) {
    const json rec = send_ok();
    // The last second still counts: 60 seconds after the send the record reads pending, at 61 it
    // reads expired.
    server.advance(60);
    EXPECT_EQ(invite(http, guest, {{"action", "get"}, {"id", rec["id"]}}).body["state"], "pending");
    server.advance(1);
    EXPECT_EQ(invite(http, guest, {{"action", "get"}, {"id", rec["id"]}}).body["state"], "expired");
    const HttpResult r = invite(http, guest, {{"action", "accept"}, {"id", rec["id"]}});
    EXPECT_EQ(r.status, 400) << r.raw;
    EXPECT_EQ(invite(http, host, {{"action", "get"}, {"id", rec["id"]}}).body["state"], "expired");
}

TEST_F(Invitation, AuthorisationTable) {
    const json rec = send_ok();
    notification(ws_guest);
    // A second record, cancelled below, serves the cases about finished invitations while the
    // first stays pending. Each notification is read as it comes, or the quiet checks would trip
    // over it.
    const json done = send_ok();
    notification(ws_guest);
    ASSERT_EQ(invite(http, host, {{"action", "cancel"}, {"id", done["id"]}}).status, 200);
    notification(ws_guest);
    ASSERT_TRUE(everyone_quiet());

    const std::string id = rec["id"];
    struct Case {
        const char* rule;
        const User* who;
        json args;
        int status;
    };
    // The wrong one of the two parties gets 403, but an outsider gets 404, the same as for an
    // unknown id. Malformed requests and changes to a finished record get 400.
    const std::vector<Case> cases = {
        {"send to oneself", &host, {{"action", "send"}, {"target", host.id}}, 400},
        {"send to a stranger", &host, {{"action", "send"}, {"target", stranger.id}}, 403},
        {"send to one who never accepted", &host, {{"action", "send"}, {"target", asked.id}}, 403},
        {"send to nobody", &host, {{"action", "send"}, {"target", new_uuid()}}, 403},
        {"send without a target", &host, {{"action", "send"}}, 400},
        {"send with a bad cloth", &host, {{"action", "send"}, {"target", guest.id}, {"cloth_theme", "red"}}, 400},
        {"accept by the host", &host, {{"action", "accept"}, {"id", id}}, 403},
        {"reject by the host", &host, {{"action", "reject"}, {"id", id}}, 403},
        {"cancel by the guest", &guest, {{"action", "cancel"}, {"id", id}}, 403},
        {"accept by a stranger", &stranger, {{"action", "accept"}, {"id", id}}, 404},
        {"get by a stranger", &stranger, {{"action", "get"}, {"id", id}}, 404},
        {"cancel by a stranger", &stranger, {{"action", "cancel"}, {"id", id}}, 404},
        {"accept of an unknown id", &guest, {{"action", "accept"}, {"id", "no-such-id"}}, 404},
        {"accept of no id", &guest, {{"action", "accept"}}, 404},
        {"accept of a cancelled one", &guest, {{"action", "accept"}, {"id", done["id"]}}, 400},
        {"cancel of a cancelled one", &host, {{"action", "cancel"}, {"id", done["id"]}}, 400},
        {"unknown action", &host, {{"action", "steal"}, {"id", id}}, 400},
        {"action of the wrong type", &host, {{"action", 5}}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const HttpResult r = invite(http, *c.who, c.args);
        EXPECT_EQ(r.status, c.status) << r.raw;
        EXPECT_TRUE(r.body.contains("message")) << r.raw;
        // Checked inside the loop, so that a stray message is reported under the rule that caused
        // it.
        EXPECT_TRUE(everyone_quiet()) << "nobody gets anything";
    }
    EXPECT_EQ(invite(http, guest, {{"action", "get"}, {"id", id}}).body["state"], "pending") << "untouched";
}

}  // namespace
}  // namespace velk::server::testing
