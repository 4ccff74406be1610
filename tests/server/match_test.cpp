// The authoritative match handler on the manual clock.

#include "harness.h"

#include "server/game/match_room.h"

#include <gtest/gtest.h>

namespace velk::server::testing {
namespace {

using namespace std::chrono_literals;

// Each test begins with a fresh room that host and guest have joined, with nothing left unread.
// The stranger is connected but outside the room. Tests then call start() and loaded() to bring
// the game to the host's first turn with the clock running.
class Match : public ::testing::Test {
protected:
    void SetUp() override {
        host = register_user(http, "M_Host");
        guest = register_user(http, "M_Guest");
        stranger = register_user(http, "M_Stranger");
        befriend(http, host, guest);
        // Only the host gets a display name, so the tests can tell that \"Hosta\" replaces the
        // user name while the guest, who has none set, appears as \"M_Guest\".
        ASSERT_EQ(http.request("PUT", "/v2/account", R"({"display_name":"Hosta"})", "Bearer " + host.token).status, 200);
        for (auto [ws, u] : {std::pair{&wh, &host}, {&wg, &guest}, {&ws, &stranger}})
            ASSERT_EQ(ws->connect(server.port(), u->token), 101);
        const HttpResult sent = invite(http, host, {{"action", "send"}, {"target", guest.id}});
        const HttpResult acc = invite(http, guest, {{"action", "accept"}, {"id", sent.body["id"]}});
        ASSERT_EQ(acc.status, 200);
        match_id = acc.body["match_id"];
        for (WsClient* w : {&wh, &wg}) {
            const json j = w->request({{"match_join", {{"match_id", match_id}}}});
            ASSERT_TRUE(j.contains("match")) << j.dump();
            EXPECT_EQ(j["match"]["match_id"], match_id);
        }
        drain();
    }
    // Reads each socket until 30 ms pass without a message. Leftovers of the invitation and the
    // joins would otherwise be taken for the match messages, or break the first quiet().
    void drain() {
        for (WsClient* w : {&wh, &wg, &ws})
            while (w->recv(30ms)) {
            }
    }
    void start() {
        wh.match_send(match_id, op::ready, json::object());
        wg.match_send(match_id, op::ready, json::object());
        for (WsClient* w : {&wh, &wg}) {
            ASSERT_EQ(expect_match(*w)["op"], op::match_info);
        }
    }
    // Waiting for each relay proves that the server has handled it. Without the second wait a test
    // could advance the clock before the guest's answer had started it.
    void loaded() {
        wh.match_send(match_id, op::loaded, {{"loaded", true}});
        ASSERT_EQ(expect_match(wg)["op"], op::loaded);
        wg.match_send(match_id, op::loaded_ack, {{"loaded", true}});
        ASSERT_EQ(expect_match(wh)["op"], op::loaded_ack);
    }
    // Gives op -1 when nothing comes, so that the caller's comparison fails in the ordinary way
    // instead of reading an empty optional.
    json expect_match(WsClient& w) {
        const auto m = w.recv_match();
        if (!m) {
            ADD_FAILURE() << "no match message";
            return json{{"op", -1}};
        }
        return *m;
    }
    bool quiet() {
        bool q = true;
        // The stranger is included, so a message that leaks out of the room is noticed, and so is
        // any reply to the sender.
        for (WsClient* w : {&wh, &wg, &ws}) q = w->quiet(80ms) && q;
        return q;
    }
    // A shot and the state that gives the turn to `next`.
    void shot(WsClient& from, WsClient& to, const User& next, bool over = false) {
        from.match_send(match_id, op::shot, {{"dir", {1, 0}}, {"offset", {0, 0}}, {"v0", 2.0}, {"elevation", 0.0}});
        // Each message is awaited at the other side before the next step, so on return the server
        // has already taken the STATE and passed the turn.
        ASSERT_EQ(expect_match(to)["op"], op::shot);
        from.match_send(match_id, op::state, {{"balls", json::array()}, {"turn", next.id}, {"result", {{"game_over", over}}}});
        ASSERT_EQ(expect_match(to)["op"], op::state);
    }
    // For messages the server makes itself: both players must get the same payload. A relay would
    // fail here, as it reaches only the other player and carries a presence.
    json both_get(int op_code) {
        const json a = expect_match(wh), b = expect_match(wg);
        EXPECT_EQ(a["op"], op_code);
        EXPECT_EQ(b["op"], op_code);
        EXPECT_FALSE(a.contains("presence")) << "the server's own messages have no sender";
        EXPECT_EQ(a["payload"], b["payload"]);
        return a["payload"];
    }

    TestServer server;
    HttpClient http{server.port()};
    User host, guest, stranger;
    WsClient wh, wg, ws;
    std::string match_id;
};

TEST_F(Match, InfoOnceAfterBothReadyThenRelaysWithSender) {
    wh.match_send(match_id, op::ready, json::object());
    EXPECT_TRUE(quiet()) << "one READY is not enough";
    wg.match_send(match_id, op::ready, json::object());
    const json info = both_get(op::match_info);
    EXPECT_EQ(info["host_name"], "Hosta");
    EXPECT_EQ(info["guest_name"], "M_Guest");
    wg.match_send(match_id, op::ready, json::object());
    EXPECT_TRUE(quiet()) << "MATCH_INFO goes once";

    // The host has the first turn, so his AIM and CUE_PLACE pass. The payload must arrive
    // unchanged, with the sender named beside it and not inside it.
    for (int code : {op::loaded, op::aim, op::cue_place}) {
        SCOPED_TRACE(code);
        const json payload = {{"n", code}};
        wh.match_send(match_id, code, payload);
        const json m = expect_match(wg);
        EXPECT_EQ(m["op"], code);
        EXPECT_EQ(m["op_code"], std::to_string(code)) << "op codes go out as text";
        EXPECT_EQ(m["payload"], payload);
        EXPECT_EQ(m["match_id"], match_id);
        EXPECT_EQ(m["presence"]["user_id"], host.id);
        EXPECT_TRUE(wh.quiet(60ms)) << "no copy to the sender";
    }
    // A cid on a match message gets its one empty reply.
    wh.match_send(match_id, op::aim, {{"angle", 1}}, std::string("77"));
    const auto reply = wh.recv();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("cid", ""), "77");
    EXPECT_EQ(expect_match(wg)["op"], op::aim);
}

TEST_F(Match, AuthorisationTable) {
    start();
    loaded();
    struct Case {
        const char* rule;
        WsClient* from;
        int op;
        json payload;
    };
    const json shot_payload = {{"dir", {1, 0}}, {"v0", 1.0}};
    // Each case breaks one rule from the same starting point: both loaded, the host to move, no
    // shot played. As none may change the room, the cases do not depend on their order.
    const std::vector<Case> cases = {
        {"shot by the player not to move", &wg, op::shot, shot_payload},
        {"aim by the player not to move", &wg, op::aim, {{"angle", 0.5}}},
        {"cue place by the player not to move", &wg, op::cue_place, {{"x", 0}, {"y", 0}}},
        {"state by one who did not shoot", &wg, op::state, {{"turn", guest.id}}},
        {"state with no shot before it", &wh, op::state, {{"turn", guest.id}}},
        {"match info from a client", &wh, op::match_info, {{"host_name", "x"}}},
        {"opponent left from a client", &wh, op::opponent_left, json::object()},
        {"time-out from a client", &wg, op::timeout, {{"timeouts", {{host.id, 2}}}}},
        {"forfeit from a client", &wg, op::forfeit, {{"loser", host.id}}},
        {"rematch accepted from a client", &wh, op::rematch_accepted, json::object()},
        {"unknown code", &wh, 99, json::object()},
        {"rematch before the game is over", &wh, op::rematch_request, json::object()},
        {"relay from one not in the room", &ws, op::loaded, {{"loaded", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        c.from->match_send(match_id, c.op, c.payload);
        EXPECT_TRUE(quiet()) << "dropped: nobody gets anything";
    }
    // The stranger may not join either.
    const json j = ws.request({{"match_join", {{"match_id", match_id}}}});
    EXPECT_EQ(j["error"]["code"], 5) << j.dump();
    EXPECT_TRUE(quiet());
    // The host's shot still passes.
    shot(wh, wg, guest);
}

TEST_F(Match, TimeoutThenForfeitWithoutAShotBetween) {
    start();
    loaded();
    // The turn runs out after 31.4 and by 31.5 seconds. Stopping just short and then adding 0.1
    // checks both sides of the limit.
    server.advance(31.4);
    EXPECT_TRUE(quiet());
    server.advance(0.1);
    EXPECT_EQ(both_get(op::timeout)["timeouts"], (json{{host.id, 1}, {guest.id, 0}}));
    // The turn passed: the host's aim is dropped, the guest plays.
    wh.match_send(match_id, op::aim, {{"angle", 1}});
    EXPECT_TRUE(quiet());
    // The guest's shot gives the turn back but leaves the host's count at 1. His second miss
    // therefore brings a FORFEIT in place of another TIMEOUT.
    shot(wg, wh, host);
    server.advance(31.5);
    EXPECT_EQ(both_get(op::forfeit), (json{{"loser", host.id}}));
    server.advance(100);
    EXPECT_TRUE(quiet()) << "the clock stops at the forfeit";
}

TEST_F(Match, OwnShotBetweenTimeoutsStartsTheCountAgain) {
    start();
    loaded();
    server.advance(31.5);
    EXPECT_EQ(both_get(op::timeout)["timeouts"][host.id], 1);
    shot(wg, wh, host);
    // The host's own shot is what clears his count. Without it the next miss would be his second
    // and end in a forfeit; with it TIMEOUT reports 1 again.
    shot(wh, wg, guest);
    shot(wg, wh, host);
    server.advance(31.5);
    EXPECT_EQ(both_get(op::timeout)["timeouts"], (json{{host.id, 1}, {guest.id, 0}}));
}

TEST_F(Match, ShotInTimeHoldsTheClockUntilItsState) {
    start();
    loaded();
    server.advance(31.4);
    wh.match_send(match_id, op::shot, {{"v0", 1.0}});
    EXPECT_EQ(expect_match(wg)["op"], op::shot);
    // 51.4 seconds have now passed since the turn began, well over the limit, but the SHOT has
    // stopped the clock. The STATE then starts a full turn for the guest, whose miss is counted to
    // him and not to the host.
    server.advance(20);
    EXPECT_TRUE(quiet()) << "no time-out while the shot rolls";
    wh.match_send(match_id, op::state, {{"turn", guest.id}});
    EXPECT_EQ(expect_match(wg)["op"], op::state);
    server.advance(31.5);
    EXPECT_EQ(both_get(op::timeout)["timeouts"], (json{{host.id, 0}, {guest.id, 1}})) << "now the guest's clock";
}

TEST_F(Match, ShotAfterTheTimeoutIsDroppedWithItsState) {
    start();
    loaded();
    // Moves the time without running the timers, so the SHOT reaches a server whose turn is
    // overdue but not yet closed. The time-out has to be dealt with first, or the result would
    // depend on which came sooner, timer or message.
    server.call([&] { server.clock().advance_seconds(31.6); });  // no timer has run yet
    wh.match_send(match_id, op::shot, {{"v0", 1.0}});
    EXPECT_EQ(both_get(op::timeout)["timeouts"][host.id], 1);
    // This STATE names the host as next. Had it been accepted, the guest's shot below would be
    // dropped.
    wh.match_send(match_id, op::state, {{"turn", host.id}});
    EXPECT_TRUE(quiet()) << "the late shot and its state are dropped";
    shot(wg, wh, host);
}

TEST_F(Match, ClockWaitsForBothLoaded) {
    start();
    wh.match_send(match_id, op::loaded, {{"loaded", true}});
    expect_match(wg);
    // With one side loaded even 100 seconds bring no time-out. The full turn is counted from the
    // second player's message, not from the first.
    server.advance(100);
    EXPECT_TRUE(quiet());
    wg.match_send(match_id, op::loaded_ack, {{"loaded", true}});
    expect_match(wh);
    server.advance(31.5);
    EXPECT_EQ(both_get(op::timeout)["timeouts"][host.id], 1);
}

TEST_F(Match, RematchRequestCrossAcceptAndReset) {
    start();
    loaded();
    // Gives the host a count of 1 before the rematch, so that the last check can tell a real
    // reset: with the old count kept, his next miss would be a forfeit.
    server.advance(31.5);
    both_get(op::timeout);
    // A STATE with game_over set is what opens the way to a rematch; before that the request is
    // dropped.
    shot(wg, wh, host, /*over=*/true);
    wh.match_send(match_id, op::rematch_request, json::object());
    const json rec = both_get(op::rematch_request);
    EXPECT_EQ(rec["requester"], host.id);
    EXPECT_EQ(rec["target"], guest.id);
    EXPECT_EQ(rec["requester_name"], "Hosta");
    ASSERT_TRUE(rec["id"].is_string());

    wh.match_send(match_id, op::rematch_request, json::object());
    EXPECT_TRUE(quiet()) << "a second request is refused";
    // The id is right, so it is the sender that rules this answer out: only the other player may
    // settle a request.
    wh.match_send(match_id, op::rematch_answer, {{"id", rec["id"]}, {"accept", false}});
    EXPECT_TRUE(quiet()) << "the requester's answer is ignored";

    // A request from the other player while one is open counts as a yes, so both are told it is
    // accepted without any answer being sent.
    wg.match_send(match_id, op::rematch_request, json::object());
    both_get(op::rematch_accepted);
    // Reset: the turn is the host's again, the loaded set is empty, the counts are zero.
    wg.match_send(match_id, op::aim, {{"angle", 1}});
    EXPECT_TRUE(quiet());
    server.advance(40);
    EXPECT_TRUE(quiet()) << "no clock before both are loaded again";
    loaded();
    server.advance(31.5);
    EXPECT_EQ(both_get(op::timeout)["timeouts"], (json{{host.id, 1}, {guest.id, 0}}));
}

TEST_F(Match, RematchDeclinedOrExpired) {
    start();
    loaded();
    shot(wh, wg, guest, /*over=*/true);
    wg.match_send(match_id, op::rematch_request, json::object());
    const json rec = both_get(op::rematch_request);
    // The right player answers, but the id does not match the open request, so that request stays
    // open for the next answer.
    wh.match_send(match_id, op::rematch_answer, {{"id", "other"}, {"accept", false}});
    EXPECT_TRUE(quiet()) << "an answer to another request";
    wh.match_send(match_id, op::rematch_answer, {{"id", rec["id"]}, {"accept", false}});
    const json declined = both_get(op::rematch_answer);
    EXPECT_EQ(declined["state"], "declined");
    EXPECT_EQ(declined["requester"], guest.id);
    EXPECT_EQ(declined["responder_name"], "Hosta");

    // A declined request clears the way for a new one, here from the player who declined.
    wh.match_send(match_id, op::rematch_request, json::object());
    both_get(op::rematch_request);
    // The request lapses between 29.9 and 30.1 seconds. Both sides then get the same op code as
    // for a refusal, and only the state tells \"expired\" from \"declined\".
    server.advance(29.9);
    EXPECT_TRUE(quiet());
    server.advance(0.2);
    const json expired = both_get(op::rematch_answer);
    EXPECT_EQ(expired["state"], "expired");
    EXPECT_EQ(expired["requester"], host.id);
}

TEST_F(Match, LeaveOrLostSocketEndsTheRoom) {
    start();
    wg.request({{"match_leave", {{"match_id", match_id}}}});
    EXPECT_EQ(expect_match(wh)["op"], op::opponent_left);
    // The room is closed to both, to the player who stayed as well as the one who left. Code 4
    // differs from the 5 that a stranger gets from an open room.
    for (WsClient* w : {&wh, &wg}) {
        const json j = w->request({{"match_join", {{"match_id", match_id}}}});
        EXPECT_EQ(j["error"]["code"], 4) << "a closed room takes no joins";
    }

    // A second room: the host's socket drops.
    const HttpResult sent = invite(http, host, {{"action", "send"}, {"target", guest.id}});
    const HttpResult acc = invite(http, guest, {{"action", "accept"}, {"id", sent.body["id"]}});
    const std::string second = acc.body["match_id"];
    // Clears the notifications of the new invitation, so that what the guest reads after the close
    // comes from the second room.
    drain();
    for (WsClient* w : {&wh, &wg}) {
        ASSERT_TRUE(w->request({{"match_join", {{"match_id", second}}}}).contains("match"));
    }
    // No match_leave is sent: losing the socket alone must have the same effect for the opponent
    // as leaving.
    wh.close();
    const auto m = wg.recv_match();
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)["op"], op::opponent_left);
    EXPECT_EQ((*m)["match_id"], second);
}

}  // namespace
}  // namespace velk::server::testing
