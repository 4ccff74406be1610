// Two clients through the project's server: friends, presence, invitations,
// the room's start, expiry by the server's clock and the rematch transport.
#include <gtest/gtest.h>

#include "engine/net/codec.h"
#include "online_fixture.h"
#include "server/harness.h"

namespace velk {
namespace {

using nlohmann::json;
using testing::Frames;
using testing::UserFolder;
namespace srv = server::testing;

constexpr int64_t SERVER_START_MS = 1798700000000;

class TwoClients : public ::testing::Test {
protected:
    // The clients' clock runs `behind_s` behind the server's.
    void start(double behind_s = 0.0) {
        f.clock.set_unix_msec(SERVER_START_MS - static_cast<int64_t>(behind_s * 1000));
        const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
        host = testing::add_client(f.tree, base, "Host", "host.dat");
        guest = testing::add_client(f.tree, base, "Guest", "guest.dat");
        ASSERT_TRUE(f.finish([&](auto d) { host->authenticate("host@example.com", "password-1", "Host_1", 3, true, d); }));
        ASSERT_TRUE(f.finish([&](auto d) { guest->authenticate("guest@example.com", "password-2", "Guest_1", 1, true, d); }));
        ASSERT_TRUE(f.finish([&](auto d) { host->change_friend(guest->user_id(), false, d); }));
        ASSERT_TRUE(f.finish([&](auto d) { guest->change_friend(host->user_id(), false, d); }));
        ASSERT_TRUE(f.finish([&](auto d) { host->refresh_friends(d); }));
        ASSERT_TRUE(f.pump([&] { return host->presence->connected && guest->presence->connected; }));
        for (MatchClient* m : {host->matches, guest->matches}) {
            m->start_game.connect([this, m](const json& info) { starts.push_back({m == host->matches, info}); });
            m->game_data.connect([this, m](int code, const json& data, const std::string& sender) {
                data_seen.push_back({{"host", m == host->matches}, {"code", code}, {"data", data}, {"sender", sender}});
            });
            m->rematch_event.connect([this, m](const std::string& state, const json& data) {
                rematch_events.push_back({{"host", m == host->matches}, {"state", state}, {"data", data}});
            });
        }
    }
    // Moves both clocks; the server's on its own thread.
    void both_advance(double seconds, double dt = 0.5) {
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            server.advance(dt);
            f.frame(dt);
        }
    }
    // As both_advance, but every step waits for the clients' commands to be
    // answered: a reply read steps after it was sent carries a server date
    // older than the client's clock, and the client's estimate of the server's
    // time falls behind by those steps.
    void both_advance_settled(double seconds, double dt = 0.5) {
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            server.advance(dt);
            f.frame(dt);
            ASSERT_TRUE(f.pump([&] { return !host->matches->busy && !guest->matches->busy; }));
        }
    }
    void invite_and_start() {
        bool sent = false;
        host->matches->command("send", guest->user_id(), [&](bool ok) { sent = ok; });
        ASSERT_TRUE(f.pump([&] { return !host->matches->busy; }));
        ASSERT_TRUE(sent) << host->matches->error_key;
        ASSERT_TRUE(f.pump([&] { return !guest->matches->incoming.empty(); }));
        ASSERT_TRUE(f.finish([&](auto d) { guest->matches->command("accept", "", d); }));
        ASSERT_TRUE(f.pump([&] { return starts.size() == 2; }));
    }

    UserFolder folder;
    Frames f{SERVER_START_MS};
    srv::TestServer server;
    OnlineClient* host = nullptr;
    OnlineClient* guest = nullptr;
    std::vector<std::pair<bool, json>> starts;
    std::vector<json> data_seen;
    std::vector<json> rematch_events;
};

TEST_F(TwoClients, AnAcceptedInvitationStartsOneGameOnEachSide) {
    start();
    // Each sees the other through the presence socket.
    ASSERT_TRUE(f.pump([&] { return host->presence->online(guest->user_id()); }));
    EXPECT_EQ(host->presence->activity_key(guest->user_id()), "FR_MENU");

    bool sent = false;
    host->matches->command("send", guest->user_id(), [&](bool ok) { sent = ok; });
    EXPECT_TRUE(host->matches->busy);
    ASSERT_TRUE(f.pump([&] { return !host->matches->busy; }));
    EXPECT_TRUE(sent);
    EXPECT_EQ(host->matches->invitation["state"], "pending");
    EXPECT_TRUE(host->matches->incoming.empty());  // the own invitation is never incoming
    ASSERT_TRUE(f.pump([&] { return !guest->matches->incoming.empty(); }));
    EXPECT_EQ(guest->matches->incoming["host_name"], "Host_1");
    EXPECT_EQ(guest->matches->incoming["host"], host->user_id());

    ASSERT_TRUE(f.finish([&](auto d) { guest->matches->command("accept", "", d); }));
    EXPECT_EQ(guest->matches->invitation["state"], "accepted");
    EXPECT_TRUE(guest->matches->incoming.empty());
    ASSERT_TRUE(f.pump([&] { return starts.size() == 2; }));
    EXPECT_TRUE(host->matches->joined && guest->matches->joined);
    EXPECT_EQ(host->matches->room, guest->matches->room);
    EXPECT_EQ(starts[0].second["host_name"], "Host_1");
    EXPECT_EQ(starts[0].second["guest_name"], "Guest_1");
    EXPECT_NE(starts[0].first, starts[1].first);
    f.pump([] { return false; }, 0.3);
    EXPECT_EQ(starts.size(), 2u);

    // A second accepted record starts no second join; a second MATCH_INFO
    // goes on as game data.
    const std::string room = host->matches->room;
    host->matches->_handle_record(host->matches->invitation);
    EXPECT_TRUE(host->matches->_joining.empty());
    host->matches->_on_envelope(
        {{"match_data", {{"match_id", room}, {"op_code", "3"}, {"data", net::base64_encode(R"({"host_name":"x"})")}}}});
    EXPECT_EQ(starts.size(), 2u);
    ASSERT_EQ(data_seen.size(), 1u);
    EXPECT_EQ(data_seen[0]["code"], 3);
    EXPECT_EQ(data_seen[0]["sender"], "");

    // Table messages travel to the other side with the sender's id.
    host->matches->send(7, {{"loaded", true}});
    ASSERT_TRUE(f.pump([&] { return data_seen.size() == 2; }));
    EXPECT_EQ(data_seen[1]["host"], false);
    EXPECT_EQ(data_seen[1]["code"], 7);
    EXPECT_EQ(data_seen[1]["sender"], host->user_id());
}

TEST_F(TwoClients, ExpiryGoesByTheServersClock) {
    start(5.0);
    EXPECT_EQ(host->server_offset_s(), 5);
    bool sent = false;
    host->matches->command("send", guest->user_id(), [&](bool ok) { sent = ok; });
    ASSERT_TRUE(f.pump([&] { return !host->matches->busy; }));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(f.pump([&] { return !guest->matches->incoming.empty(); }));
    const int64_t expires = host->matches->invitation["expires"];
    EXPECT_EQ(expires, SERVER_START_MS / 1000 + 60);
    both_advance_settled(59.5);
    EXPECT_FALSE(guest->matches->incoming.empty());
    EXPECT_EQ(host->matches->invitation["state"], "pending");
    both_advance_settled(1.5);
    f.frame(0.0);
    EXPECT_TRUE(guest->matches->incoming.empty());
    EXPECT_EQ(guest->matches->error_key, "INV_EXPIRED");
    EXPECT_EQ(host->matches->invitation["state"], "expired");
}

TEST_F(TwoClients, RematchRequestsAndAnswers) {
    start();
    invite_and_start();
    MatchClient* h = host->matches;
    MatchClient* g = guest->matches;
    // The game ends: the host shoots and reports a finished game.
    h->send(op::SHOT, {{"dir", {1, 0}}, {"offset", {0, 0}}, {"v0", 3.0}, {"elevation", 0.0}});
    h->send(op::STATE, {{"result", {{"game_over", true}}}, {"turn", host->user_id()}});
    ASSERT_TRUE(f.pump([&] {
        for (const json& d : data_seen)
            if (d["code"] == op::STATE) return true;
        return false;
    }));
    EXPECT_TRUE(h->request_rematch());
    EXPECT_FALSE(h->request_rematch());  // one at a time
    EXPECT_EQ(rematch_events.back()["state"], "sending");
    ASSERT_TRUE(f.pump([&] { return !g->rematch.empty() && !h->rematch.empty(); }));
    EXPECT_EQ(g->rematch["target"], guest->user_id());
    const size_t before = rematch_events.size();
    h->answer_rematch(true);  // the requester cannot answer
    EXPECT_EQ(rematch_events.size(), before);
    g->answer_rematch(false);
    EXPECT_EQ(rematch_events.back()["state"], "answering");
    ASSERT_TRUE(f.pump([&] { return h->rematch.empty() && g->rematch.empty() && !h->rematch_sending && !g->rematch_sending; }));
    int declined = 0;
    for (const json& e : rematch_events) declined += e["state"] == "declined";
    EXPECT_EQ(declined, 2);

    // An outcome without a state reads as declined.
    h->_on_envelope({{"match_data", {{"match_id", h->room}, {"op_code", 21}, {"data", net::base64_encode("{}")}}}});
    EXPECT_EQ(rematch_events.back()["state"], "declined");

    // Accepted: both hear it and keep the room.
    ASSERT_TRUE(g->request_rematch());
    ASSERT_TRUE(f.pump([&] { return !h->rematch.empty(); }));
    h->answer_rematch(true);
    ASSERT_TRUE(f.pump([&] {
        int accepted = 0;
        for (const json& e : rematch_events) accepted += e["state"] == "accepted";
        return accepted == 2;
    }));
    EXPECT_TRUE(h->joined && h->started && g->joined && g->started);

    // The opponent leaves: disconnected, and a pending rematch is "left".
    ASSERT_TRUE(h->request_rematch());
    g->leave();
    ASSERT_TRUE(f.pump([&] { return h->error_key == "INV_DISCONNECTED"; }));
    EXPECT_EQ(rematch_events.back()["state"], "left");
    EXPECT_FALSE(h->request_rematch());
}

TEST_F(TwoClients, SignOutResetsTheMatchClientAndDropsLateReplies) {
    start();
    bool done = false, ok = true;
    host->matches->command("send", guest->user_id(), [&](bool r) { done = true, ok = r; });
    host->sign_out();
    EXPECT_TRUE(host->matches->invitation.empty());
    f.pump([&] { return done; });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(host->matches->invitation.empty());
    // Refused without a call: signed out.
    bool refused = false;
    host->matches->command("get", "", [&](bool r) { refused = !r; });
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace velk
