// The presence socket: the follow table against scripted envelopes, and its
// timing (heartbeat, reconnection, connect deadline) against small servers.
#include <gtest/gtest.h>

#include "net/test_server.h"
#include "online_fixture.h"

namespace velk {
namespace {

using nlohmann::json;
using testing::Frames;

// Builds one entry of a joins, leaves or presences list. A null status leaves the key out
// altogether, which the client treats differently from an empty string: a missing status reads as
// FR_AVAILABLE, an empty one as FR_ONLINE.
json presence(const std::string& user, const std::string& session, const char* status = "menu") {
    json p{{"user_id", user}, {"session_id", session}};
    if (status) p["status"] = status;
    return p;
}

// Follows a, b and c on a client without a socket. Envelopes are fed straight into _receive_text,
// so the tests decide the exact order in which replies and events arrive.
class Presence : public ::testing::Test {
protected:
    void SetUp() override {
        p = f.tree.root()->make_child<PresenceClient>("Presence");
        p->envelope_received.connect([this](const json& e) { seen.push_back(e); });
        // A connection as the socket leaves it once open (nothing goes out).
        p->connected = true;
        // With connected already true, this leaves one snapshot request outstanding, under cid 1,
        // for the tests to answer or leave open.
        p->watch({"a", "b", "c"});
    }
    // Goes through the text entry point as serialised JSON, so parsing is exercised together with
    // the follow table.
    void event(const json& joins, const json& leaves) {
        p->_receive_text(json{{"status_presence_event", {{"joins", joins}, {"leaves", leaves}}}}.dump());
    }
    Frames f;
    PresenceClient* p = nullptr;
    std::vector<json> seen;
};

TEST_F(Presence, ALateSnapshotNeverUndoesALaterEvent) {
    ASSERT_EQ(p->_snapshots.size(), 1u);
    const std::string cid = p->_snapshots.begin()->first;
    EXPECT_EQ(cid, "1");
    event(json::array({presence("a", "s1")}), json::array());
    event(json::array(), json::array({presence("a", "s1")}));  // a left after the request went out
    // The reply still lists a, although a has joined and left since the request went out, so that
    // entry is stale and must lose to the events. Nothing happened to b and c in the meantime, so
    // theirs are taken.
    p->_receive_text(json{{"cid", cid},
                          {"status", {{"presences", {presence("a", "s1"), presence("b", "s2", "playing"),
                                                     presence("c", "s3", nullptr)}}}}}
                         .dump());
    EXPECT_EQ(p->activity_key("a"), "FR_OFFLINE");
    EXPECT_EQ(p->activity_key("b"), "FR_PLAYING");
    EXPECT_EQ(p->activity_key("c"), "FR_AVAILABLE");  // no status counts as available
    EXPECT_TRUE(p->_snapshots.empty());
    // Two events and one reply make three envelopes; the malformed texts below must not add to
    // them.
    EXPECT_EQ(seen.size(), 3u);
    // Not JSON objects: ignored.
    p->_receive_text("[1,2]");
    p->_receive_text("{broken");
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(Presence, ActivityKeysFollowTheSessions) {
    // With several sessions the most telling status wins, whatever the order: playing beats menu,
    // and so does available.
    const struct { json sessions; const char* key; } cases[] = {
        {json::array({presence("a", "s1", "menu"), presence("a", "s2", "playing")}), "FR_PLAYING"},
        {json::array({presence("a", "s1", "menu"), presence("a", "s2", "available")}), "FR_AVAILABLE"},
        {json::array({presence("a", "s1", "menu")}), "FR_MENU"},
        {json::array({presence("a", "s1", "")}), "FR_ONLINE"},
        {json::array(), "FR_OFFLINE"},
    };
    for (const auto& k : cases) {
        // Joins add to the sessions already held, so without this the playing session s2 of the
        // first case would colour the later ones.
        p->sessions.clear();
        event(k.sessions, json::array());
        EXPECT_EQ(p->activity_key("a"), k.key) << k.sessions.dump();
        EXPECT_EQ(p->online("a"), std::string(k.key) != "FR_OFFLINE");
    }
    // Someone not followed: nothing stored, the version still moves.
    event(json::array({presence("x", "s9")}), json::array());
    EXPECT_EQ(p->sessions.count("x"), 0u);
    EXPECT_EQ(p->_versions["x"], 1);
    // After stopping, a is unknown rather than offline: with nobody followed, an absent session no
    // longer says anything.
    p->stop();
    EXPECT_EQ(p->activity_key("a"), "FR_UNKNOWN");
    EXPECT_TRUE(p->follow_ids.empty());
}

TEST_F(Presence, NewFollowsWaitForTheOutstandingSnapshot) {
    p->watch({"a", "b", "c", "d"});
    EXPECT_EQ(p->_followed.size(), 4u);  // followed at once
    EXPECT_EQ(p->_snapshots.size(), 1u);
    EXPECT_EQ(p->_snapshots.begin()->second.count("d"), 0u);  // the old request stays the only one
    // The new list replaces the old one instead of adding to it, so b, c and d are dropped.
    p->watch({"a"});
    EXPECT_EQ(p->_followed, std::vector<std::string>{"a"});
}

TEST(PresenceSocket, OpensWithTheStatusPingsAndReconnects) {
    Frames f;
    net::testing::TestServer echo(net::testing::TestServer::Mode::WEBSOCKET);
    auto* p = f.tree.root()->make_child<PresenceClient>("Presence");
    std::vector<json> back;
    // The server sends back what it receives, so this list shows what the client put on the wire.
    p->envelope_received.connect([&](const json& e) { back.push_back(e); });
    // The token is percent-encoded: a bare plus sign in a query is commonly read as a space, which
    // would alter the token.
    EXPECT_EQ(PresenceClient::socket_url("http://127.0.0.1:7350", "a b+c"),
              "ws://127.0.0.1:7350/ws?format=json&status=true&token=a%20b%2Bc");
    EXPECT_EQ(PresenceClient::socket_url("https://x.org", "t"), "wss://x.org/ws?format=json&status=true&token=t");
    p->start("http://127.0.0.1:" + std::to_string(echo.port()), "tok");
    ASSERT_TRUE(f.pump([&] { return !back.empty(); }));
    EXPECT_EQ(back[0], (json{{"status_update", {{"status", "menu"}}}}));
    EXPECT_TRUE(p->connected);

    // The same activity twice sends one update; an unknown word none.
    p->set_activity("playing");
    p->set_activity("playing");
    p->set_activity("dancing");
    ASSERT_TRUE(f.pump([&] { return back.size() >= 2; }));
    // The condition is never true, so this just waits 0.2 s for a surplus message to turn up
    // before the count is checked.
    f.pump([] { return false; }, 0.2);
    EXPECT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1]["status_update"]["status"], "playing");

    // A ping every 15 s of frames.
    back.clear();
    f.advance(14.5, 0.5);
    f.pump([] { return false; }, 0.2);
    EXPECT_TRUE(back.empty());
    // Together with the 14.5 s above, two rounds of 15 s make 44.5 s: past the pings due at 15 and
    // 30, short of the one at 45.
    for (int round = 1; round <= 2; ++round) {
        f.advance(15.0, 0.5);
        ASSERT_TRUE(f.pump([&] { return static_cast<int>(back.size()) >= round; }));
    }
    f.pump([] { return false; }, 0.2);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0].contains("ping"));

    // The server closes: no new socket for 5 s, then one.
    p->socket()->send_text("close");
    ASSERT_TRUE(f.pump([&] { return !p->connected; }));
    EXPECT_FALSE(p->has_socket());
    f.advance(4.9, 0.1);
    EXPECT_FALSE(p->has_socket());
    // 4.9 s and 0.2 s make 5.1 s, just over the wait.
    f.advance(0.2, 0.1);
    EXPECT_TRUE(p->has_socket());
    back.clear();
    ASSERT_TRUE(f.pump([&] { return p->connected && !back.empty(); }));
    // The new socket announces the last activity set, not the menu status that the first one
    // opened with.
    EXPECT_EQ(back[0]["status_update"]["status"], "playing");
}

TEST(PresenceSocket, AConnectionThatNeverOpensIsClosedAfterTenSeconds) {
    Frames f;
    net::testing::TestServer silent(net::testing::TestServer::Mode::SILENT);
    auto* p = f.tree.root()->make_child<PresenceClient>("Presence");
    p->start("http://127.0.0.1:" + std::to_string(silent.port()), "tok");
    ASSERT_TRUE(p->has_socket());
    f.advance(9.9, 0.1);
    // Gives the real socket time as well, so that the state checked next is a connection still
    // waiting and not one about to change.
    f.pump([] { return false; }, 0.1);
    ASSERT_TRUE(p->has_socket());
    EXPECT_EQ(p->socket()->state(), net::WebSocketClient::State::CONNECTING);
    // 10.2 s in all, past the ten second limit.
    f.advance(0.3, 0.1);
    ASSERT_TRUE(f.pump([&] { return !p->has_socket(); }));
    f.advance(4.8, 0.1);
    EXPECT_FALSE(p->has_socket());
    // The wait before a new attempt also applies to a connection that never opened: 4.8 s is too
    // short, 5.1 s is enough.
    f.advance(0.3, 0.1);
    EXPECT_TRUE(p->has_socket());
    p->stop();
    EXPECT_FALSE(p->has_socket());
}

}  // namespace
}  // namespace velk
