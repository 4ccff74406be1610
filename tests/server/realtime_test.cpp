// Realtime socket conformance: the token check before the upgrade, one reply
// per cid, presence follows and events, notifications and frame limits.

#include "harness.h"

#include <gtest/gtest.h>

namespace velk::server::testing {
namespace {

using namespace std::chrono_literals;

// googletest builds a new fixture for each test, so accounts and sessions never carry over. server
// is declared first because http needs its port.
class Realtime : public ::testing::Test {
protected:
    TestServer server;
    HttpClient http{server.port()};
};

TEST_F(Realtime, TokenIsCheckedBeforeTheUpgrade) {
    const User u = register_user(http, "Ws_1");
    const HttpResult other = http.basic("/v2/account/authenticate/email?create=false",
                                        json{{"email", u.email}, {"password", u.password}});
    // A second login gives the same user another session. Revoking that one leaves u.token valid
    // for the accepted connection at the end.
    const std::string revoked = other.body["token"];
    ASSERT_EQ(http.post("/v2/session/logout", json::object(), revoked).status, 200);
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"garbage", "xyz"}, {"refresh token", u.refresh}, {"revoked", revoked}, {"none", ""}};
    for (const auto& [what, token] : refused) {
        SCOPED_TRACE(what);
        WsClient ws;
        // The refusal comes as the HTTP status of the handshake, so no socket is ever opened for a
        // bad token.
        EXPECT_EQ(ws.connect(server.port(), token), 401);
    }
    WsClient ws;
    EXPECT_EQ(ws.connect(server.port(), u.token), 101);
    // The ping shows that the accepted session really answers, beyond the 101 of the upgrade.
    EXPECT_EQ(ws.request({{"ping", json::object()}}).count("pong"), 1u);
}

TEST_F(Realtime, EveryCidGetsExactlyOneReply) {
    const User u = register_user(http, "Cid_1");
    WsClient ws;
    ASSERT_EQ(ws.connect(server.port(), u.token), 101);
    // An error_code of -1 means the code is not compared. All frames go over one socket in turn,
    // so an error must also leave it fit for the next case.
    struct Case {
        const char* what;
        std::string frame;
        const char* kind;  // what the reply holds besides the cid; "" for an empty envelope
        int error_code;    // when it is an error
    };
    // The codes tell the refusals apart: 1 for an unknown envelope, 2 for a payload that is no
    // object, 3 for a bad value inside it and 4 for an unknown match. Data sent to an unknown
    // match, or leaving one, is no error and gets the bare envelope.
    const std::vector<Case> cases = {
        {"ping", R"({"cid":"1","ping":{}})", "pong", -1},
        {"status update", R"({"cid":"2","status_update":{"status":"menu"}})", "", -1},
        {"follow nobody online", R"({"cid":"3","status_follow":{"user_ids":["9f4d8c1e-2a3b-4c5d-8e6f-0a1b2c3d4e5f"]}})",
         "status", -1},
        {"unfollow", R"({"cid":"4","status_unfollow":{"user_ids":["9f4d8c1e-2a3b-4c5d-8e6f-0a1b2c3d4e5f"]}})", "", -1},
        {"unknown envelope", R"({"cid":"5","party_create":{}})", "error", 1},
        {"payload not an object", R"({"cid":"6","status_update":"menu"})", "error", 2},
        {"ids not texts", R"({"cid":"7","status_follow":{"user_ids":[1,2]}})", "error", 3},
        {"unknown match", R"({"cid":"8","match_join":{"match_id":"nope"}})", "error", 4},
        {"match data to no match", R"({"cid":"9","match_data_send":{"match_id":"nope","op_code":"4","data":"e30="}})", "", -1},
        {"op code as a number", R"({"cid":"10","match_data_send":{"match_id":"nope","op_code":4,"data":"e30="}})", "", -1},
        {"op code not a number", R"({"cid":"11","match_data_send":{"match_id":"nope","op_code":"x","data":"e30="}})",
         "error", 3},
        {"op code huge", R"({"cid":"12","match_data_send":{"match_id":"nope","op_code":1e30,"data":"e30="}})", "error", 3},
        {"data not Base64", R"({"cid":"13","match_data_send":{"match_id":"nope","op_code":"4","data":"!!"}})", "error", 3},
        {"data not JSON", R"({"cid":"14","match_data_send":{"match_id":"nope","op_code":"4","data":"bm9wZQ=="}})",
         "error", 3},
        {"leave no match", R"({"cid":"15","match_leave":{"match_id":"nope"}})", "", -1},
        {"status too long", R"({"cid":"16","status_update":{"status":")" + std::string(3000, 's') + "\"}}", "error", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ws.send_raw(c.frame);
        const auto reply = ws.recv();
        ASSERT_TRUE(reply) << "no reply";
        // The expected cid is read from the frame itself, so the two cannot drift apart when cases
        // are added.
        const std::string cid = json::parse(c.frame)["cid"];
        EXPECT_EQ(reply->value("cid", ""), cid);
        if (*c.kind) {
            EXPECT_TRUE(reply->contains(c.kind)) << reply->dump();
        } else {
            // One member means the cid and nothing else.
            EXPECT_EQ(reply->size(), 1u) << reply->dump();
        }
        if (c.error_code >= 0) {
            EXPECT_EQ((*reply)["error"]["code"], c.error_code) << reply->dump();
        }
        // Only waiting can show that no second reply comes. The 16 cases spend 50 ms each here,
        // about 0.8 seconds in all.
        EXPECT_TRUE(ws.quiet(50ms)) << "a second reply";
    }
    // Without a cid: junk still gets an error, the rest no reply.
    for (const char* junk : {"{", "[1]", "\"text\"", R"({"cid":5,"ping":{}})"}) {
        // Three of these are not JSON objects, and the fourth has a number where the cid should be
        // a text, which is refused although its ping is valid.
        SCOPED_TRACE(junk);
        ws.send_raw(junk);
        const auto reply = ws.recv();
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->contains("error")) << reply->dump();
    }
    ws.send(json{{"status_update", {{"status", "available"}}}});
    EXPECT_TRUE(ws.quiet());
    // A closed socket would be quiet as well, so the silence counts only together with this.
    EXPECT_TRUE(ws.is_open());
}

// B has two sockets but only wb follows anyone. That lets wb2 show that events go to the session
// that asked and not to its user.
TEST_F(Realtime, FollowersSeeJoinsStatusAndLeaves) {
    const User a = register_user(http, "Pr_A"), b = register_user(http, "Pr_B"), c = register_user(http, "Pr_C");
    WsClient wa, wb, wb2;
    ASSERT_EQ(wa.connect(server.port(), a.token), 101);
    ASSERT_EQ(wb.connect(server.port(), b.token), 101);
    ASSERT_EQ(wb2.connect(server.port(), b.token), 101);

    // The snapshot holds A's session (no status yet); C has none and is answered too.
    json snap = wb.request({{"status_follow", {{"user_ids", {a.id, c.id}}}}});
    ASSERT_EQ(snap["status"]["presences"].size(), 1u) << snap.dump();
    EXPECT_EQ(snap["status"]["presences"][0]["user_id"], a.id);
    EXPECT_EQ(snap["status"]["presences"][0]["status"], "");
    // Kept to prove that the leave in the next event names the very session seen here.
    const std::string a_session = snap["status"]["presences"][0]["session_id"];

    // A status update: one leave and one join.
    wa.send(json{{"status_update", {{"status", "playing"}}}});
    auto ev = wb.recv_kind("status_presence_event");
    ASSERT_TRUE(ev);
    // A changed status replaces the presence: one event carries the old one as a leave and the new
    // one as a join, both for a session that stays connected.
    EXPECT_EQ((*ev)["status_presence_event"]["leaves"][0]["session_id"], a_session);
    EXPECT_EQ((*ev)["status_presence_event"]["joins"][0]["status"], "playing");
    EXPECT_TRUE(wb2.quiet()) << "follows are per session";

    // C comes online: a join; C goes: a leave.
    {
        // The inner scope ends C's socket before the leave is awaited, and leaves C offline for
        // the hidden connection further down.
        WsClient wc;
        ASSERT_EQ(wc.connect(server.port(), c.token), 101);
        ev = wb.recv_kind("status_presence_event");
        ASSERT_TRUE(ev);
        EXPECT_EQ((*ev)["status_presence_event"]["joins"][0]["user_id"], c.id);
        wc.close();
    }
    ev = wb.recv_kind("status_presence_event");
    ASSERT_TRUE(ev);
    EXPECT_EQ((*ev)["status_presence_event"]["leaves"][0]["user_id"], c.id);

    // Online shows in the REST account and friend views.
    EXPECT_EQ(http.get("/v2/account", a.token).body["user"]["online"], true);
    // Unfollowed: silence.
    wb.request({{"status_unfollow", {{"user_ids", {a.id}}}}});
    // The unfollow above waited for its reply, so it has taken effect before A's update is sent.
    // Two sockets have no order between them otherwise.
    wa.send(json{{"status_update", {{"status", "menu"}}}});
    EXPECT_TRUE(wb.quiet());
    // A socket that connects without status is not shown until it sets one.
    WsClient hidden;
    wb.request({{"status_follow", {{"user_ids", {c.id}}}}});
    ASSERT_EQ(hidden.connect(server.port(), c.token, false), 101);
    // Following C before the hidden socket connects is what gives this silence its meaning: a join
    // sent on connect would show up here.
    EXPECT_TRUE(wb.quiet());
    hidden.send(json{{"status_update", {{"status", "menu"}}}});
    ev = wb.recv_kind("status_presence_event");
    ASSERT_TRUE(ev);
    // Nothing was shown for this session before, so there is no old presence to take away, unlike
    // A's update above.
    EXPECT_FALSE((*ev)["status_presence_event"].contains("leaves"));
}

TEST_F(Realtime, NotificationsReachEverySessionOfTheRecipient) {
    const User a = register_user(http, "No_A"), b = register_user(http, "No_B");
    befriend(http, a, b);
    WsClient b1, b2;
    // One token opens both sockets, which makes them two sessions of the same user.
    ASSERT_EQ(b1.connect(server.port(), b.token), 101);
    ASSERT_EQ(b2.connect(server.port(), b.token), 101);
    const HttpResult r = invite(http, a, {{"action", "send"}, {"target", b.id}});
    ASSERT_EQ(r.status, 200) << r.raw;
    for (WsClient* w : {&b1, &b2}) {
        const auto n = w->recv_kind("notifications");
        ASSERT_TRUE(n);
        // The name appears twice because the envelope's kind is "notifications" and its payload
        // holds a list of the same name.
        const json entry = (*n)["notifications"]["notifications"][0];
        EXPECT_EQ(entry["code"], 101);
        // This has to stop the test, since get<std::string>() on anything but a text throws.
        ASSERT_TRUE(entry["content"].is_string()) << "content goes as JSON text";
        // The recipient gets the same record the sender got as the reply to the invitation, so
        // neither side needs to ask for it again.
        EXPECT_EQ(json::parse(entry["content"].get<std::string>()), r.body);
        EXPECT_EQ(entry["sender_id"], a.id);
    }
}

// The frame is valid JSON with a ping in it, so its size is the only reason to refuse it. The
// padding alone is 65 * 1024 = 66560 bytes.
TEST_F(Realtime, OversizedFrameClosesWith1009) {
    const User u = register_user(http, "Big_1");
    WsClient ws;
    ASSERT_EQ(ws.connect(server.port(), u.token), 101);
    ws.send_raw(R"({"ping":{},"pad":")" + std::string(65 * 1024, 'x') + "\"}");
    // No pong and no error envelope comes before the close.
    EXPECT_FALSE(ws.recv());
    // 1009 is the WebSocket close code for a message too big to process.
    EXPECT_EQ(ws.close_code(), 1009);
    WsClient next;
    // The close ends one connection and not the login: the same token opens the next socket.
    ASSERT_EQ(next.connect(server.port(), u.token), 101);
    EXPECT_TRUE(next.request({{"ping", json::object()}}).contains("pong"));
}

TEST_F(Realtime, SlowReaderIsClosed) {
    const User w = register_user(http, "Slow_W"), r = register_user(http, "Slow_R");
    WsClient writer, reader;
    ASSERT_EQ(writer.connect(server.port(), w.token), 101);
    ASSERT_EQ(reader.connect(server.port(), r.token), 101);
    // The follow must be in place before the flood, or no update would be sent to the reader at
    // all.
    reader.request({{"status_follow", {{"user_ids", {w.id}}}}});
    // The reader never reads; every update sends it a few kilobytes.
    const std::string status(2000, 's');
    // Starts at the number expected while both are connected, so the loop ends as soon as a count
    // differs. If the reader is never dropped, it stops after 8000 updates, at least 16 MB of
    // status text, which has to outgrow the socket buffers first.
    size_t sessions = 2;
    for (int i = 0; i < 8000 && sessions == 2; ++i) {
        writer.send(json{{"status_update", {{"status", status}}}});
        if (i % 500 == 499) {
            // The round trip gives the server time to work through the updates before the sessions
            // are counted. With a check at 499, 999 and so on there are at most 16 of them.
            writer.request({{"ping", json::object()}});
            server.call([&] { sessions = server.server().hub().sessions(); });
        }
    }
    // Exactly one: a 2 means the backlog never cost the reader its session, a 0 that the writer
    // was dropped as well.
    EXPECT_EQ(sessions, 1u) << "the reader's session was dropped";
    EXPECT_TRUE(writer.request({{"ping", json::object()}}).contains("pong")) << "the writer goes on";
}

}  // namespace
}  // namespace velk::server::testing
