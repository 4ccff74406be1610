// The room's table messages: who may send what, and which payloads are
// applied to the local table and rules or dropped whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/net/codec.h"
#include "game/rules/rules_factory.h"
#include "online/match_message.h"
#include "online_fixture.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"

namespace velk {
namespace {

using nlohmann::json;
namespace mm = match_message;

// Balls 0 to 15 spread over the pool table.
void rack(TableSim& sim) {
    // The pair (id % 5, id / 5) differs for each id, so no two balls share a place: ball 1 lies at
    // (0.38, -0.3), ball 5 at (0.3, -0.2), ball 15 at (0.3, 0.0).
    sim.add_ball_xy(0, -0.635, 0.0);
    for (int id = 1; id <= 15; ++id) sim.add_ball_xy(id, 0.3 + 0.08 * (id % 5), -0.3 + 0.1 * (id / 5));
}

// A snapshot that compares with ==, used to show that a dropped message moved nothing.
json positions(const TableSim& sim) {
    json out = json::array();
    for (const SimBall& b : sim.balls) out.push_back({b.id, b.px, b.py, static_cast<int>(b.state)});
    return out;
}

// One client put by hand into a started game in "room-1", with no server behind it. Tests feed
// envelopes straight into the match client; what it lets through arrives by game_data in apply(),
// which changes sim and rules only if the payload reads as sound.
class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        layout = TableLayout::load_default();
        sim.table = &layout;
        rack(sim);
        rules = RulesFactory::create("8ball");
        rules->new_game(0);
        // Token and account are filled in directly instead of signing in, which makes this side
        // the user "me".
        client = testing::add_client(frames.tree, "http://127.0.0.1:9");
        client->token = "t";
        client->account = {{"user", {{"id", "me"}}}};
        m = client->matches;
        // The invitation names the two players, so "them" is the opponent and any other sender id
        // is a stranger.
        m->invitation = {{"host", "me"}, {"guest", "them"}, {"state", "accepted"}};
        m->room = "room-1";
        m->joined = m->started = true;
        m->game_data.connect([this](int code, const json& p, const std::string&) { apply(code, p); });
    }
    // What the synchronisation does with a message: read it, apply it when sound.
    void apply(int code, const json& p) {
        // The readers return an empty optional for a payload they refuse, so neither the counter
        // nor the table is touched and nothing is applied by halves.
        std::string why;
        if (code == op::SHOT) {
            if (auto s = mm::read_shot(p, &why)) ++applied, last_shot = *s;
        } else if (code == op::CUE_PLACE) {
            if (auto c = mm::read_cue_place(p, &layout, &why)) {
                ++applied;
                sim.get_ball(0)->px = c->pos.x;
                sim.get_ball(0)->py = c->pos.y;
            }
        } else if (code == op::STATE) {
            if (auto st = mm::read_state(p, sim, *rules, &why)) ++applied, mm::apply_state(*st, sim, *rules);
        } else {
            ++applied;
        }
    }
    // An empty sender leaves the presence out altogether, which is how a message from the server
    // itself looks.
    json envelope(int code, const std::string& sender, const std::string& payload_text) {
        json md{{"match_id", "room-1"}, {"op_code", code}, {"data", net::base64_encode(payload_text)}};
        if (!sender.empty()) md["presence"] = {{"user_id", sender}, {"session_id", "s"}};
        return {{"match_data", md}};
    }
    // A consistent state from a peer: the break timed out, the balls moved.
    json peer_state() {
        // Built on a table and rules of its own, so the state stays the same whatever earlier
        // messages did to the fixture's sim.
        TableSim other;
        other.table = &layout;
        rack(other);
        other.get_ball(3)->px = 0.123456789012345678;
        other.get_ball(3)->py = -0.1 / 3.0;
        other.get_ball(3)->state = SimBall::ROLLING;
        auto their = RulesFactory::create("8ball");
        their->new_game(0);
        const ShotResult r = their->apply_timeout(false);
        return mm::write_state(other, *their, r, "them");
    }

    testing::UserFolder folder;
    testing::Frames frames;
    TableLayout layout;
    TableSim sim;
    std::unique_ptr<Ruleset> rules;
    OnlineClient* client = nullptr;
    MatchClient* m = nullptr;
    // Counts the messages that got through since a test last set it to 0.
    int applied = 0;
    mm::Shot last_shot;
};

TEST_F(Messages, OnlyTheRightSenderAndSoundPayloadsReachTheTable) {
    const json good_shot = {{"dir", {3.0, 4.0}}, {"offset", {0.0, 0.01}}, {"v0", 4.5}, {"elevation", 0.1}};
    auto shot_with = [&](const char* key, json value) {
        json s = good_shot;
        s[key] = std::move(value);
        return s.dump();
    };
    // Each edit starts from a fresh sound state, so a case is wrong in just the one way it names.
    auto state_with = [&](const std::function<void(json&)>& edit) {
        json s = peer_state();
        edit(s);
        return s.dump();
    };
    // The cases share one sim and one set of rules, so their order matters. The sound state has to
    // stay last: it replaces the cue ball position left by the placement case, and the checks
    // after the loop read what it wrote.
    const struct { int code; std::string sender; std::string payload; bool applied; const char* what; } cases[] = {
        {op::MATCH_INFO, "them", R"({"host_name":"x"})", false, "match info from the opponent"},
        {op::FORFEIT, "them", R"({"loser":"me"})", false, "forfeit from the opponent"},
        {op::TIMEOUT, "", R"({"timeouts":{}})", true, "time-out from the server"},
        {op::SHOT, "", good_shot.dump(), false, "shot from the server"},
        {op::SHOT, "stranger", good_shot.dump(), false, "shot from a stranger"},
        {op::SHOT, "me", good_shot.dump(), false, "own shot echoed"},
        {op::SHOT, "them", good_shot.dump(), true, "a sound shot"},
        {op::SHOT, "them", shot_with("v0", 1e9), false, "cue speed 1e9"},
        {op::SHOT, "them", shot_with("v0", 0.0), false, "cue speed 0"},
        {op::SHOT, "them", R"({"dir":[1,0],"offset":[0,0],"v0":NaN,"elevation":0})", false, "NaN is no JSON"},
        {op::SHOT, "them", R"({"dir":[1,0],"offset":[0,0],"v0":1e999,"elevation":0})", false, "infinite speed"},
        {op::SHOT, "them", shot_with("dir", {0.0, 0.0}), false, "zero direction"},
        {op::SHOT, "them", shot_with("offset", {0.03, 0.0}), false, "offset past 0.6 R"},
        {op::SHOT, "them", shot_with("elevation", 0.6), false, "elevation past 30 degrees"},
        {op::CUE_PLACE, "them", R"({"x":0.1,"y":0.2,"break":true})", true, "a cue placement"},
        {op::CUE_PLACE, "them", R"({"x":9.0,"y":0.2})", false, "a placement off the table"},
        {op::STATE, "them", state_with([](json& s) { s["balls"][0]["id"] = 99; }), false, "ball id 99"},
        {op::STATE, "them", state_with([](json& s) { s["balls"][1]["id"] = 0; }), false, "a ball twice"},
        {op::STATE, "them", state_with([](json& s) { s["balls"][2]["x"] = 3.0; }), false, "a ball off the table"},
        {op::STATE, "them", state_with([](json& s) { s["rules"]["groups"] = {3, 3}; }), false, "three groups"},
        {op::STATE, "them", state_with([](json& s) { s["rules"]["winner"] = 5; }), false, "winner 5"},
        {op::STATE, "them", state_with([](json& s) { s["rules"]["phase"] = 2; }), false, "over without a winner"},
        {op::STATE, "them", state_with([](json& s) { s["result"]["game_over"] = true; }), false, "result over, rules not"},
        {op::STATE, "them", state_with([](json& s) { s["rules"]["down"] = {5}; }), false, "a ball down on the table"},
        {op::STATE, "them", state_with([](json& s) { s["balls"].erase(3); }), false, "a ball missing"},
        {op::STATE, "them", state_with([](json&) {}), true, "a sound state, a ball rolling"},
    };
    for (const auto& k : cases) {
        const json before_balls = positions(sim);
        const json before_rules = rules->fields();
        applied = 0;
        m->_on_envelope(envelope(k.code, k.sender, k.payload));
        // Comparing with exactly 1 also catches a message that is delivered twice.
        EXPECT_EQ(applied == 1, k.applied) << k.what;
        // An accepted shot or time-out must leave the table alone too, since apply() only stores
        // the one and counts the other. Accepted placements and states are left out because they
        // do change it.
        if (!k.applied || k.code == op::SHOT || k.code == op::TIMEOUT) {
            EXPECT_EQ(positions(sim), before_balls) << k.what;
            EXPECT_EQ(rules->fields(), before_rules) << k.what;
        }
    }
    // The direction sent was (3, 4), of length 5, so x comes back as 3 / 5 = 0.6.
    EXPECT_DOUBLE_EQ(last_shot.dir.x, 0.6);  // normalised
    // The sound state: positions bit for bit, every ball at rest, rules taken over.
    const SimBall* b3 = sim.get_ball(3);
    // The same expressions as in peer_state(), so they round to the same doubles. Comparing bytes
    // allows no tolerance at all: one lost digit in the JSON text would fail here.
    const double x = 0.123456789012345678, y = -0.1 / 3.0;
    EXPECT_EQ(std::memcmp(&b3->px, &x, sizeof x), 0);
    EXPECT_EQ(std::memcmp(&b3->py, &y, sizeof y), 0);
    // The peer sent this ball as ROLLING; applying a state puts it to rest.
    EXPECT_EQ(b3->state, SimBall::STATIONARY);
    // Player 0 was to move when the peer's time-out was applied, so the turn has passed to player
    // 1.
    EXPECT_EQ(rules->current_player, 1);
    EXPECT_TRUE(rules->ball_in_hand_behind_head_string);
}

TEST_F(Messages, RecordsAndMessagesOfOthersAreIgnored) {
    // An invitation naming neither of us, a message of another room.
    m->invitation = {{"host", "me"}, {"guest", "them"}, {"state", "accepted"}, {"id", "i1"}};
    // Neither "x" nor "y" is this user, so the record must not replace invitation "i1" nor show up
    // as incoming.
    m->_handle_record({{"host", "x"}, {"guest", "y"}, {"state", "pending"}, {"id", "i2"}});
    EXPECT_EQ(m->invitation["id"], "i1");
    EXPECT_TRUE(m->incoming.empty());
    // The sender is the opponent and the payload has the form of a shot, which leaves the room id
    // as the reason to drop it.
    json other_room = envelope(op::SHOT, "them", R"({"dir":[1,0],"offset":[0,0],"v0":1,"elevation":0})");
    other_room["match_data"]["match_id"] = "room-2";
    applied = 0;
    m->_on_envelope(other_room);
    // Two broken payloads: "%%%" is not base64, and the next one decodes to valid JSON that is an
    // array instead of an object.
    m->_on_envelope({{"match_data", {{"match_id", "room-1"}, {"op_code", 4}, {"data", "%%%"}}}});
    m->_on_envelope({{"match_data", {{"match_id", "room-1"}, {"op_code", 4}, {"data", net::base64_encode("[1]")}}}});
    EXPECT_EQ(applied, 0);
}

TEST(MatchMessage, AStateReadsBackAsWritten) {
    TableLayout layout = TableLayout::load_default();
    TableSim a, b;
    a.table = b.table = &layout;
    rack(a);
    rack(b);
    // The shifts grow with the id, up to about 0.002 for ball 15, and have no short decimal form,
    // so the positions survive only if they are written with full precision.
    for (SimBall& ball : a.balls) ball.px += 1e-3 / 7.0 * ball.id, ball.py -= std::sqrt(2.0) * 1e-4 * ball.id;
    a.get_ball(9)->state = SimBall::POCKETED;
    a.get_ball(9)->pocket_index = 2;
    auto ra = RulesFactory::create("8ball"), rb = RulesFactory::create("8ball");
    ra->new_game(0);
    rb->new_game(0);
    // Ball 9 is pocketed on the table, so the rules must list it as down as well; a state in which
    // the two disagree is refused.
    ra->down.insert(9);
    ShotResult res = ra->apply_timeout(true);
    // A respot is set on the sending side only to show below that it does not come out of
    // read_state().
    res.respot = {4};
    // Going through text and back makes the numbers take the path they take on the wire, instead
    // of staying doubles inside one json object.
    const json wire = json::parse(mm::write_state(a, *ra, res, "them").dump());
    EXPECT_EQ(wire["turn"], "them");
    auto st = mm::read_state(wire, b, *rb);
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->result.respot.empty());
    mm::apply_state(*st, b, *rb);
    for (const SimBall& ball : a.balls) {
        const SimBall* got = b.get_ball(ball.id);
        EXPECT_EQ(std::memcmp(&got->px, &ball.px, sizeof(double)), 0) << ball.id;
        EXPECT_EQ(std::memcmp(&got->py, &ball.py, sizeof(double)), 0) << ball.id;
        EXPECT_EQ(got->state, ball.state);
    }
    EXPECT_EQ(rb->fields(), ra->fields());
}

}  // namespace
}  // namespace velk
