// Two online players, each with the real match scene in a tree of its own,
// through the project's server on loopback: the loaded handshake, whole
// games played with the computer planner's strokes through the shot input,
// the tables agreeing after every table state, the server's time-outs and
// forfeits, rematches and a lost socket.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <cstring>
#include <thread>
#include <deque>
#include <map>
#include <optional>

#include "engine/core/error_log.h"
#include "engine/core/switches.h"
#include "engine/render/canvas_batch.h"
#include "engine/render/image.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/ai/ai_player.h"
#include "game/ai/shot_planner.h"
#include "game/coords.h"
#include "game/aim/aim_helper.h"
#include "game/flow/match_config.h"
#include "game/game_constants.h"
#include "game/hud/top_panel.h"
#include "game/hud/turn_timer.h"
#include "game/input/shot_input.h"
#include "game/match/intro_animation.h"
#include "game/match/match_controller.h"
#include "game/rules/ruleset.h"
#include "game/scene/game_table.h"
#include "game/scene/scene_builder.h"
#include "game/table/table_view.h"
#include "game/ui/translation_service.h"
#include "online/match_message.h"
#include "online/network_game.h"
#include "online_fixture.h"
#include "planner_seat.h"
#include "render/gl_fixture.h"
#include "server/harness.h"
#include "settings/settings_fixture.h"

namespace velk {
namespace {

using nlohmann::json;
namespace srv = server::testing;

constexpr int64_t START_MS = 1798700000000;
constexpr double DT = 1.0 / 60.0;

using testing::same_bits;
using testing::snapshot;
using testing::TableShot;

// One player's whole world plus a record of what it sent and received. The game and the node are
// plain pointers into the tree and are set back to null whenever the scene is taken down.
struct Side {
    std::string name;
    SceneTree tree;
    std::unique_ptr<Viewport> main_view;
    std::unique_ptr<Gui> gui;
    OnlineClient* client = nullptr;
    GameTable* game = nullptr;
    OnlineGame* net = nullptr;
    json start_info;
    int starts = 0;
    // Set by the start signal and cleared by frame(), which then builds the scene once both trees
    // have finished their step.
    bool start_pending = false;
    // An optional hook that runs after the stroke is fired and before its message leaves; the
    // dropped-shot test uses it to make the server's time-out win the race.
    std::function<void()> before_shot_sent;

    testing::PlannerSeat seat;
    // What the side sent: op codes with the frame time, and the table at
    // each state it sent.
    std::vector<std::pair<int, double>> sent;
    std::vector<std::pair<int, bool>> aim_turns;  // (current player, input unlocked) at each OP_AIM
    // Works as a queue: each table sent is taken off when the other side applies that state, so an
    // empty queue means that nothing is left to compare.
    std::deque<TableShot> states_sent;
    std::deque<int> verdicts;  // STATE, TIMEOUT and FORFEIT received, each applied as one result
    int states_applied = 0;
    int shots = 0;

    // Null while there is no scene, and rules() passes that on, so a condition can be polled
    // between two matches without further checks.
    MatchController* ctl() const { return game ? game->parts.match_ctl : nullptr; }
    Ruleset* rules() const { return ctl() ? ctl()->rules.get() : nullptr; }
};

// Plays the part of the application root for two sides: it answers the start signal by building
// the scene and the online node itself, then compares both tables after each state that crosses
// the server.
class OnlineMatch : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        set_clock(&clock);
        Switches::set("intro_no_autoplay");
    }
    void TearDown() override {
        // Stops the planner first, or the frames of the wait below could send another stroke and
        // keep the sockets busy.
        auto_play = false;
        settle([&] { return testing::sockets_idle({host.client, guest.client}); });
        for (Side* s : {&host, &guest}) {
            // queue_free only marks the scene, and the step of no time carries it out. The scene
            // must go before the client, because its online node points at the client's match
            // client.
            if (s->game) s->game->queue_free();
            s->tree.step(0.0);
            if (s->client) s->client->free();
        }
        testing::finish_socket_work();
        Switches::unset("intro_no_autoplay");
        set_clock(nullptr);
        SettingsTest::TearDown();
    }

    void make_side(Side& s, const std::string& name, const std::string& file) {
        s.name = name;
        s.main_view = Viewport::create_main(s.tree, {1280, 720});
        s.gui = std::make_unique<Gui>(s.tree, glm::vec2(1280, 720));
        s.client = testing::add_client(s.tree, base(), name, file);
        // Connected once per client, before any online node exists, so a verdict is already queued
        // when the node applies it and result_applied looks for it. The side's own messages are
        // left out.
        s.client->matches->game_data.connect([&s](int code, const json&, const std::string& sender) {
            if ((code == op::STATE || code == op::TIMEOUT || code == op::FORFEIT) &&
                sender != s.client->user_id())
                s.verdicts.push_back(code);
        });
        s.client->matches->start_game.connect([this, &s](const json& info) {
            s.start_info = info;
            ++s.starts;
            s.start_pending = true;  // built between frames, as the root does
        });
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

    // One frame of both players; the server answers in real time.
    void frame(double dt = DT) {
        // The clock moves before either side runs, so messages sent by both in the same frame
        // carry the same time.
        clock.advance_seconds(dt);
        for (Side* s : {&host, &guest}) {
            drive(*s);
            s->tree.step(dt);
        }
        for (Side* s : {&host, &guest})
            if (s->start_pending) {
                // Cleared before the scene is built, because start_scene can step the tree itself,
                // and a start arriving during that step must not be lost.
                s->start_pending = false;
                start_scene(*s);
            }
    }
    // Lets game time run until the condition holds. It gives up after game_s of game time or 40
    // seconds of real time, and it returns at once, without a frame, if the condition is already
    // true.
    bool pump(const std::function<bool()>& done, double game_s = 60.0, double dt = DT) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        for (double t = 0.0; !done(); t += dt) {
            if (t > game_s || std::chrono::steady_clock::now() > end) return false;
            frame(dt);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Frames of no time until `done` (requests and the socket).
    bool settle(const std::function<bool()>& done) {
        // No game time passes in these frames, so turn timers and animations stand still; use
        // pump() for anything that waits on those. Only the 20 seconds of real time limit the
        // wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame(0.0);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    // Waits with settle(), so a request costs the match no game time. A request that never answers
    // leaves -1 and counts as a failure.
    template <class Op>
    bool finish(Op&& op) {
        int result = -1;
        op([&](bool ok) { result = ok ? 1 : 0; });
        settle([&] { return result >= 0; });
        return result == 1;
    }

    // Signs both up, befriends them and starts one match.
    void sign_up_and_start() {
        make_side(host, "Host", "host.dat");
        make_side(guest, "Guest", "guest.dat");
        ASSERT_TRUE(finish([&](auto d) { host.client->authenticate("h@example.com", "password-1", "Host_1", 3, true, d); }));
        ASSERT_TRUE(finish([&](auto d) { guest.client->authenticate("g@example.com", "password-2", "Guest_1", 1, true, d); }));
        ASSERT_TRUE(finish([&](auto d) { host.client->change_friend(guest.client->user_id(), false, d); }));
        ASSERT_TRUE(finish([&](auto d) { guest.client->change_friend(host.client->user_id(), false, d); }));
        // Refreshed after both requests are through, because the host sent its own before the
        // guest had answered with one.
        ASSERT_TRUE(finish([&](auto d) { host.client->refresh_friends(d); }));
        ASSERT_TRUE(finish([&](auto d) { guest.client->refresh_friends(d); }));
        ASSERT_TRUE(settle([&] { return host.client->presence->connected && guest.client->presence->connected; }));
        invite();
    }
    void invite() {
        // The starts are counted over the whole test, so a second invitation works too: with 2
        // starts behind it, it waits for 4. The nodes are checked as well, since the scene is
        // built a little after the signal.
        const int before = host.starts + guest.starts;
        ASSERT_TRUE(finish([&](auto d) { host.client->matches->command("send", guest.client->user_id(), d); }))
            << host.client->matches->error_key;
        ASSERT_TRUE(settle([&] { return !guest.client->matches->incoming.empty(); }));
        ASSERT_TRUE(finish([&](auto d) { guest.client->matches->command("accept", "", d); }));
        ASSERT_TRUE(settle([&] { return host.starts + guest.starts == before + 2 && host.net && guest.net; }));
    }

    // What the application root does on the room's start.
    void start_scene(Side& s) {
        // A second start replaces the scene. The old one is really gone after the step, and the
        // pointers are cleared so that nothing reaches into it while the new one is being built.
        if (s.game) {
            s.game->queue_free();
            s.tree.step(0.0);
            s.game = nullptr;
            s.net = nullptr;
        }
        std::string error;
        auto g = SceneBuilder::build(&error);
        ASSERT_TRUE(g) << error;
        g->online_cloth_theme = "green";
        s.game = s.tree.root()->add_child(std::move(g));
        s.game->apply_match_config(MatchConfig::two_players(s.start_info.value("host_name", ""),
                                                            s.start_info.value("guest_name", ""),
                                                            GC::DIFFICULTY_EASY, "8ball"));
        s.game->apply_user_settings();
        // Heard before the node hears it (the node sends the shot at once).
        s.game->view->shot_fired.connect([&s](const ShotRecord&) {
            if (s.before_shot_sent) s.before_shot_sent();
        });
        auto n = std::make_unique<OnlineGame>();
        // The node's fields are filled in before it enters the tree, where it starts to work with
        // them.
        n->game = s.game;
        n->matches = s.client->matches;
        n->info = s.client->matches->invitation;
        s.net = s.game->add_child(std::move(n));
        s.net->message_sent.connect([this, &s](int code, const json&) {
            // Stamped with the manual clock, so the rate of the AIMs is measured in game time and
            // does not depend on how fast the test runs.
            s.sent.emplace_back(code, clock_s());
            // Player and lock are noted at the moment of sending; by the time a test looks at them
            // the turn may have passed.
            if (code == op::AIM) s.aim_turns.emplace_back(s.rules()->current_player, !s.game->input->ai_locked);
            if (code == op::STATE) s.states_sent.push_back(snapshot(s.game));
            if (code == op::SHOT) ++s.shots;
        });
        // Any result ends the planner's current turn. One that the node is applying from outside
        // also takes its verdict off the queue: with TIMEOUT and then STATE waiting, the first
        // result takes TIMEOUT and compares nothing, the second takes STATE and compares the
        // tables.
        s.ctl()->result_applied.connect([this, &s](const ShotResult&) {
            s.seat.reset();
            if (!s.net || !s.net->applying || s.verdicts.empty()) return;
            const int code = s.verdicts.front();
            s.verdicts.pop_front();
            if (code == op::STATE) on_state_applied(s);
        });
    }
    double clock_s() const { return double(clock.monotonic_usec()) * 1e-6; }

    // The receiving table after an OP_STATE, against the shooter's table at the send.
    void on_state_applied(Side& s) {
        ++s.states_applied;
        Side& o = &s == &host ? guest : host;
        ASSERT_FALSE(o.states_sent.empty()) << s.name << " applied a state nobody sent";
        // Copied before the pop, since a reference to the front would die with it.
        const TableShot theirs = o.states_sent.front();
        o.states_sent.pop_front();
        const TableShot mine = snapshot(s.game);
        // Counts the comparisons made, whether or not they matched; a mismatch is reported by the
        // checks below it.
        ++agreements;
        // The balls are compared bit for bit, without a tolerance: the state must carry the exact
        // numbers, or small differences would grow with the next stroke.
        EXPECT_TRUE(same_bits(theirs, mine)) << s.name << " after state " << s.states_applied;
        EXPECT_EQ(theirs.rules, mine.rules) << s.name;
        log.push_back(fmt::format("state {}: {} shot, next {} -> {}", agreements, o.name,
                                  s.rules()->current_player == 0 ? "Host" : "Guest",
                                  same_bits(theirs, mine) && theirs.rules == mine.rules ? "agree" : "DIFFER"));
    }

    // The side to move plays the planner's stroke through the shot input.
    void drive(Side& s) {
        // Called for both sides in each frame while auto_play is on, but only after the handshake,
        // since strokes before it have no ready opponent.
        if (auto_play && s.net && s.net->both_ready()) s.seat.play(s.game);
    }

    bool both_ready() const { return host.net && guest.net && host.net->both_ready() && guest.net->both_ready(); }
    // Needs the end on both tables; the shooter's rules can be over while the last state is still
    // on its way to the other side.
    bool over() const {
        return host.rules() && guest.rules() && host.rules()->phase == Phase::GAME_OVER &&
               guest.rules()->phase == Phase::GAME_OVER;
    }

    ManualClock clock{1000000, START_MS};
    // The sides come after the server and are therefore destroyed before it.
    srv::TestServer server;
    Side host, guest;
    bool auto_play = false;
    int agreements = 0;
    std::vector<std::string> log;
};

// The AIMs a side sent: never more than ten in any second, every one on its own turn.
void expect_aim_rate(const Side& s, int slot) {
    std::vector<double> t;
    for (const auto& [code, at] : s.sent)
        if (code == op::AIM) t.push_back(at);
    // Without this a side that sent no AIM at all would pass the loops below unnoticed.
    ASSERT_FALSE(t.empty()) << s.name;
    for (size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i] - t[i - 1], 0.1 - 1e-6) << s.name << " AIM " << i;
    // Compares each AIM with the tenth before it. AIMs at 0.0, 0.1 and so on up to 1.0 just pass,
    // as t[10] - t[0] is 1.0; an eleventh inside the same second would fail. The 1e-6 absorbs
    // rounding in the added frame times.
    for (size_t i = 10; i < t.size(); ++i) EXPECT_GE(t[i] - t[i - 10], 1.0 - 1e-6) << s.name << " AIM " << i;
    for (const auto& [player, unlocked] : s.aim_turns) {
        EXPECT_EQ(player, slot) << s.name;
        EXPECT_TRUE(unlocked) << s.name;
    }
}

// Counts over the side's whole record, which a new match does not clear, so later checks compare
// it with a number taken earlier.
int count(const Side& s, int code) {
    int n = 0;
    for (const auto& [c, at] : s.sent) n += c == code;
    return n;
}

TEST_F(OnlineMatch, AWholeGameAgreesAfterEveryStateAndTheRematchBreaksFromSlotZero) {
    sign_up_and_start();
    ASSERT_TRUE(host.net && guest.net);
    EXPECT_EQ(host.net->slot, 0);
    EXPECT_EQ(guest.net->slot, 1);
    EXPECT_EQ(guest.game->parts.top_panel->local_player, 1);
    EXPECT_TRUE(host.ctl()->online_remote && guest.ctl()->online_remote);
    ASSERT_TRUE(settle([&] { return both_ready(); }));
    // No rack travels: both tables start from the scene's own.
    EXPECT_TRUE(same_bits(snapshot(host.game), snapshot(guest.game)));
    // The handshake alone does not settle the input; one ordinary frame lets both nodes lock or
    // open it for the player whose turn it is.
    frame();
    EXPECT_FALSE(host.game->input->ai_locked);
    EXPECT_TRUE(guest.game->input->ai_locked);
    EXPECT_FALSE(host.game->parts.turn_timer->enabled);
    EXPECT_TRUE(guest.game->guide->remote_aim_visible);
    EXPECT_FALSE(host.game->guide->remote_aim_visible);
    EXPECT_EQ(host.net->notice->text(), "");

    auto_play = true;
    // Up to 900 seconds of game time in steps of 1/30, half as many frames as at DT. The 40
    // seconds of real time in pump() still apply.
    ASSERT_TRUE(pump([&] { return over(); }, 900.0, 1.0 / 30.0)) << agreements << " states";
    // Lets states still under way arrive, so that the count below covers the last shot as well.
    ASSERT_TRUE(settle([&] { return host.states_sent.empty() && guest.states_sent.empty(); }));
    for (const std::string& line : log) std::printf("%s\n", line.c_str());
    std::printf("shots: host %d, guest %d; winner %s\n", host.shots, guest.shots,
                host.rules()->winner == 0 ? "Host" : "Guest");
    // Each stroke must lead to exactly one state that the other table applied and compared; a lost
    // or doubled one would upset the sum.
    EXPECT_EQ(agreements, host.shots + guest.shots);
    EXPECT_GE(agreements, 2);
    EXPECT_EQ(host.rules()->winner, guest.rules()->winner);
    EXPECT_TRUE(same_bits(snapshot(host.game), snapshot(guest.game)));
    expect_aim_rate(host, 0);
    // The guest may never get to the table if the host wins first, and then it has no AIMs to
    // check.
    if (guest.shots > 0) expect_aim_rate(guest, 1);
    // The clock counted for both and stood in the server's hands: no local time-out.
    EXPECT_EQ(host.game->parts.turn_timer->timeouts, (std::array<int32_t, 2>{0, 0}));
    EXPECT_FALSE(host.net->timeout_ended || guest.net->timeout_ended);

    // A rematch: the root resets the node, then restarts the game.
    for (Side* s : {&host, &guest})
        s->client->matches->rematch_event.connect([s](const std::string& event, const json&) {
            if (event != "accepted") return;
            // The order follows the root: the node forgets the old handshake first, then the table
            // starts again.
            s->net->reset_for_rematch();
            s->game->restart();
        });
    auto_play = false;
    ASSERT_TRUE(host.client->matches->request_rematch());
    ASSERT_TRUE(settle([&] { return !guest.client->matches->rematch.empty(); }));
    guest.client->matches->answer_rematch(true);
    // ready_remote turns false on both sides only through the reset, so this waits until the
    // acceptance has reached both.
    ASSERT_TRUE(settle([&] { return !host.net->ready_remote && !guest.net->ready_remote; }));
    EXPECT_TRUE(host.game->input->ai_locked && guest.game->input->ai_locked);
    // The restart plays the opening animation; the handshake follows it.
    EXPECT_TRUE(host.game->intro_busy());
    EXPECT_FALSE(host.net->ready_local);
    // pump() and not settle(): the opening animation needs game time to end, and the handshake
    // cannot finish before it.
    ASSERT_TRUE(pump([&] { return both_ready(); }, 30.0));
    frame();
    EXPECT_EQ(host.rules()->phase, Phase::BREAK);
    EXPECT_EQ(guest.rules()->current_player, 0);
    EXPECT_FALSE(host.game->input->ai_locked);
    EXPECT_TRUE(guest.game->input->ai_locked);
    EXPECT_TRUE(same_bits(snapshot(host.game), snapshot(guest.game)));
    const int before = agreements;
    const int host_shots = host.shots;
    auto_play = true;
    ASSERT_TRUE(pump([&] { return agreements > before; }, 60.0, 1.0 / 30.0));
    // The one agreement after the rematch came from a single stroke by the host, so the first turn
    // went to slot 0 again.
    EXPECT_EQ(host.shots, host_shots + 1);  // slot 0 broke
}

TEST_F(OnlineMatch, HandshakeWaitsForTheOpeningAnimationAndQueuesEarlyMessages) {
    // Lifts the switch set in SetUp before the scenes are built, so that both tables open with
    // their animation running.
    Switches::unset("intro_no_autoplay");
    sign_up_and_start();
    ASSERT_TRUE(host.net && guest.net);
    frame();
    EXPECT_TRUE(host.game->intro_busy());
    EXPECT_FALSE(host.net->ready_local);
    EXPECT_EQ(host.net->notice->text(), TranslationService::tr("INV_LOADING"));
    EXPECT_TRUE(host.game->input->ai_locked);
    EXPECT_EQ(count(host, op::LOADED), 0);
    // Early table messages wait in order; a copy of one's own is dropped.
    const std::string gid = guest.client->user_id(), hid = host.client->user_id();
    // Handed straight to the node under the guest's id, before the host is ready. Of the four
    // calls two stay queued: the third carries the host's own id, and a rematch request is not a
    // message for the table.
    host.net->on_game_data(op::AIM, {{"angle", 0.5}, {"elevation", 4.0}, {"time_left", 20.0}}, gid);
    host.net->on_game_data(op::AIM, {{"angle", 0.25}, {"elevation", 2.0}, {"time_left", 19.0}}, gid);
    host.net->on_game_data(op::AIM, {{"angle", 1.0}, {"time_left", 1.0}}, hid);
    host.net->on_game_data(op::REMATCH_REQUEST, json::object(), gid);
    EXPECT_EQ(host.net->_pending.size(), 2u);
    // The guest skips its animation: ready first, it answers the host's OP_LOADED.
    guest.game->parts.intro->skip();
    ASSERT_TRUE(settle([&] { return guest.net->ready_local; }));
    EXPECT_FALSE(guest.net->both_ready());
    EXPECT_FALSE(host.net->ready_local);
    ASSERT_TRUE(pump([&] { return host.net->ready_local; }, 30.0));
    EXPECT_FALSE(host.game->intro_busy());
    // The host's single OP_LOADED finds the guest already ready and is answered with an ACK. The
    // guest's own OP_LOADED came too early for that, so the host owes none.
    EXPECT_EQ(count(host, op::LOADED), 1);
    ASSERT_TRUE(settle([&] { return both_ready(); }));
    EXPECT_EQ(count(guest, op::LOADED), 1);
    EXPECT_EQ(count(guest, op::LOADED_ACK), 1);
    EXPECT_EQ(count(host, op::LOADED_ACK), 0);
    frame();
    // Applied on the first frame after the handshake, in order: the last one holds.
    EXPECT_TRUE(host.net->_pending.empty());
    // The second AIM had 0.25 and 2.0. A reversed order would leave 0.5 and 4.0, and the dropped
    // copy would have set the angle to 1.0.
    EXPECT_DOUBLE_EQ(host.game->input->aim_angle, 0.25);
    EXPECT_DOUBLE_EQ(host.game->input->elevation_deg, 2.0);
    EXPECT_EQ(host.net->notice->text(), "");
}

TEST_F(OnlineMatch, ServerTimeOutPassesTheTurnAndPausingStopsTheAimButNotTheClock) {
    sign_up_and_start();
    ASSERT_TRUE(settle([&] { return both_ready(); }));
    // A condition that is never true simply lets one second of play go by; the false it returns
    // carries no meaning.
    pump([] { return false; }, 1.0);
    TurnTimer* ht = host.game->parts.turn_timer;
    TurnTimer* gt = guest.game->parts.turn_timer;
    // The tolerance of 0.05 s is three frames at 1/60.
    EXPECT_NEAR(ht->time_left, ht->limit - 1.0, 0.05);
    // The guest's clock follows the host's OP_AIM.
    ASSERT_TRUE(pump([&] { return std::abs(gt->time_left - ht->time_left) < 0.25; }, 10.0));

    // Paused: input locked, no OP_AIM, the clock still falls.
    host.tree.set_paused(true);
    const int aims = count(host, op::AIM);
    const double left = ht->time_left;
    pump([] { return false; }, 1.0);
    EXPECT_TRUE(host.game->input->ai_locked);
    EXPECT_EQ(count(host, op::AIM), aims);
    EXPECT_NEAR(ht->time_left, left - 1.0, 0.05);
    host.tree.set_paused(false);
    frame();
    EXPECT_FALSE(host.game->input->ai_locked);

    // The server decides the time-out: the turn passes, no foul, and at the
    // break the guest breaks from behind the head string.
    server.advance(31.6);
    ASSERT_TRUE(settle([&] { return host.rules()->current_player == 1 && guest.rules()->current_player == 1; }));
    for (Side* s : {&host, &guest}) {
        ASSERT_TRUE(s->ctl()->last_result) << s->name;
        EXPECT_TRUE(s->ctl()->last_result->legal) << s->name;
        EXPECT_TRUE(s->ctl()->last_result->fouls.empty()) << s->name;
        EXPECT_TRUE(s->rules()->ball_in_hand_behind_head_string) << s->name;
        // One time-out for slot 0 and none for slot 1, counted on both tables although only the
        // host was late.
        EXPECT_EQ(s->game->parts.turn_timer->timeouts, (std::array<int32_t, 2>{1, 0})) << s->name;
        EXPECT_NEAR(s->game->parts.turn_timer->time_left, ht->limit, 0.05) << s->name;
    }
    frame();
    EXPECT_TRUE(host.game->input->ai_locked);
    EXPECT_FALSE(guest.game->input->ai_locked);
    EXPECT_EQ(guest.game->view->state, TableView::State::PLACING);

    // The guest places and breaks: the host follows the placement, then the state.
    auto_play = true;
    // Stops as soon as the host has applied and compared the guest's first state.
    ASSERT_TRUE(pump([&] { return agreements == 1; }, 60.0, 1.0 / 30.0));
    EXPECT_GE(count(guest, op::CUE_PLACE), 1);
    EXPECT_EQ(guest.shots, 1);
    EXPECT_EQ(host.shots, 0);
}

TEST_F(OnlineMatch, AShotFiredAsTheServersTimeOutFiresIsDroppedAndTheNextStateReconciles) {
    sign_up_and_start();
    ASSERT_TRUE(settle([&] { return both_ready(); }));
    int guest_shots_seen = 0;
    guest.client->matches->game_data.connect([&](int code, const json&, const std::string&) {
        guest_shots_seen += code == op::SHOT;
    });
    // The server's turn runs out at the moment the host's break goes out.
    bool timed = false;
    // Runs between the stroke and its message, so the server has already passed the turn when the
    // shot arrives. The flag limits this to the first stroke; a second advance would time out the
    // guest as well.
    host.before_shot_sent = [&] {
        if (!timed) server.advance(31.6);
        timed = true;
    };
    auto_play = true;
    // Counts the message as sent, which is true even though the server will not pass it on. The
    // planner is then stopped, so that the guest does not play before the checks.
    ASSERT_TRUE(pump([&] { return host.shots == 1; }, 10.0));
    auto_play = false;
    ASSERT_TRUE(settle([&] { return host.rules()->current_player == 1 && guest.rules()->current_player == 1; }));
    // The host's table rolls the stroke the server dropped; the guest never saw it.
    pump([] { return false; }, 0.5);
    EXPECT_EQ(guest_shots_seen, 0);
    // The tables must really differ at this point, or the agreement at the end would prove
    // nothing.
    EXPECT_FALSE(same_bits(snapshot(host.game), snapshot(guest.game)));
    // The guest plays; its state puts both tables together again.
    auto_play = true;
    ASSERT_TRUE(pump([&] { return agreements == 1; }, 60.0, 1.0 / 30.0));
    EXPECT_TRUE(same_bits(snapshot(host.game), snapshot(guest.game)));
    // The host sent no state for its dropped stroke; one left in the queue would later be compared
    // with the wrong shot.
    EXPECT_EQ(host.states_sent.size(), 0u);
}

TEST_F(OnlineMatch, ServerForfeitEndsTheGameThenADeclinedRematch) {
    sign_up_and_start();
    ASSERT_TRUE(settle([&] { return both_ready(); }));
    // Host, guest, host: the host's second time-out without a shot forfeits.
    server.advance(31.6);
    ASSERT_TRUE(settle([&] { return host.rules()->current_player == 1 && guest.rules()->current_player == 1; }));
    frame();
    ASSERT_TRUE(guest.ctl()->placing && host.ctl()->placing);  // the guest's ball in hand, on both tables
    // The guest moves its cue ball in hand and runs out of time: the placement
    // finishes where the ghost stands, then the turn passes, on both tables.
    const Vec2 spot{-0.9, 0.2};
    // Set by hand on both tables, so the test does not depend on a placement message arriving
    // before the time-out.
    guest.ctl()->set_ghost_pos(spot);
    host.ctl()->set_ghost_pos(spot);
    server.advance(31.6);
    ASSERT_TRUE(settle([&] { return host.rules()->current_player == 0 && guest.rules()->current_player == 0; }));
    for (Side* s : {&host, &guest}) {
        const SimBall* cue = s->game->view->sim->get_ball(0);
        // Exact equality on purpose: the time-out must take the ghost's position as it stands,
        // without shifting the ball.
        EXPECT_EQ(cue->pos().x, spot.x) << s->name;
        EXPECT_EQ(cue->pos().y, spot.y) << s->name;
        EXPECT_TRUE(s->ctl()->last_result->fouls.empty()) << s->name;
        EXPECT_EQ(s->game->parts.turn_timer->timeouts, (std::array<int32_t, 2>{1, 1})) << s->name;
    }
    // The third advance is the host's second time-out. The counts stood at one each, so this one
    // ends the game, and slot 1 wins on both tables.
    server.advance(31.6);
    ASSERT_TRUE(settle([&] { return over(); }));
    for (Side* s : {&host, &guest}) {
        EXPECT_TRUE(s->net->timeout_ended) << s->name;
        EXPECT_EQ(s->rules()->winner, 1) << s->name;
    }
    frame();
    EXPECT_TRUE(host.game->input->ai_locked && guest.game->input->ai_locked);

    // Collects "declined" from both clients, as the requester and the one who answers are both
    // told. The two copies must name the same requester and responder.
    std::vector<std::pair<std::string, json>> events;
    for (Side* s : {&host, &guest})
        s->client->matches->rematch_event.connect([&events, s](const std::string& e, const json& d) {
            if (e == "declined") events.emplace_back(s->name, d);
        });
    ASSERT_TRUE(host.client->matches->request_rematch());
    ASSERT_TRUE(settle([&] { return !guest.client->matches->rematch.empty(); }));
    guest.client->matches->answer_rematch(false);
    ASSERT_TRUE(settle([&] { return events.size() == 2; }));
    for (const auto& [who, data] : events) {
        EXPECT_EQ(data.value("requester", ""), host.client->user_id()) << who;
        EXPECT_EQ(data.value("responder_name", ""), "Guest_1") << who;
    }
}

TEST_F(OnlineMatch, ADroppedGuestSocketLocksBothTablesUntilTheyLeaveAndMeetAgain) {
    sign_up_and_start();
    ASSERT_TRUE(settle([&] { return both_ready(); }));
    // One full shot first, so the socket drops in the middle of a game and not at the untouched
    // opening.
    auto_play = true;
    ASSERT_TRUE(pump([&] { return agreements == 1; }, 60.0, 1.0 / 30.0));
    auto_play = false;
    pump([] { return false; }, 0.5);

    // Closes only the guest's socket; the wait below shows that the host learns of it too, through
    // an error key of its own.
    guest.client->presence->socket()->close();
    ASSERT_TRUE(settle([&] {
        return !host.client->matches->error_key.empty() && !guest.client->matches->error_key.empty();
    }));
    frame();
    // Clock and AIM count are noted after the lock, then a second of game time goes by: without
    // the lock the timer would fall and AIMs would go out.
    const double left = host.game->parts.turn_timer->time_left;
    const int aims = count(host, op::AIM) + count(guest, op::AIM);
    pump([] { return false; }, 1.0);
    for (Side* s : {&host, &guest}) {
        EXPECT_TRUE(s->net->disconnected()) << s->name;
        EXPECT_TRUE(s->game->input->ai_locked) << s->name;
        EXPECT_FALSE(s->game->guide->remote_aim_visible) << s->name;
        EXPECT_EQ(s->net->notice->text(), TranslationService::tr("INV_DISCONNECTED")) << s->name;
    }
    EXPECT_DOUBLE_EQ(host.game->parts.turn_timer->time_left, left);  // the clock stopped
    EXPECT_EQ(count(host, op::AIM) + count(guest, op::AIM), aims);

    // The guest's socket comes back after its pause; each sees the other online.
    pump([] { return false; }, PresenceClient::RETRY_S + 0.2);
    ASSERT_TRUE(settle([&] { return guest.client->presence->connected; }));
    ASSERT_TRUE(settle([&] {
        return host.client->presence->online(guest.client->user_id()) &&
               guest.client->presence->online(host.client->user_id());
    }));
    // Both leave to the online screen; a new invitation starts a game that ends.
    for (Side* s : {&host, &guest}) {
        // Leaves the room before the scene is taken down, as the online screen would expect.
        s->client->matches->leave();
        s->game->queue_free();
        s->tree.step(0.0);
        s->game = nullptr;
        s->net = nullptr;
        // Leftovers of the broken match must go, or the first state of the new one would be
        // compared with an old table.
        s->states_sent.clear();
        s->verdicts.clear();
    }
    invite();
    ASSERT_TRUE(settle([&] { return both_ready(); }));
    auto_play = true;
    ASSERT_TRUE(pump([&] { return over(); }, 900.0, 1.0 / 30.0)) << agreements << " states";
    EXPECT_EQ(host.rules()->winner, guest.rules()->winner);
    EXPECT_TRUE(same_bits(snapshot(host.game), snapshot(guest.game)));
}

// One side's screen drawn offscreen: the scene, then the interface over it.
Image draw(Side& s, const std::string& file) {
    // Dereferences the GL backend without a check, so a caller has to make sure first that there
    // is one; the test skips itself otherwise.
    GlBackend& gl = *test::HeadlessGl::get().backend;
    s.main_view->render(gl);
    CanvasBatch batch;
    s.gui->draw(batch);
    ViewTarget t;
    // The interface is drawn into the same view as the scene just rendered, so the picture read
    // back below holds both.
    t.id = s.main_view->view_id();
    t.size = {1280, 720};
    gl.render_canvas(batch, t, {});
    Image img;
    EXPECT_TRUE(s.main_view->get_image(gl, img));
    const std::filesystem::path dir = std::filesystem::path(VELK_TEST_OUTPUT) / "online";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(image_io::save_png((dir / file).string(), img));
    return img;
}

// Pixels brighter than `level` in every channel inside a rectangle.
int bright(const Image& img, Rect2 r, float level) {
    // The bounds are cut to whole pixels, and the right and bottom edges are not included. A level
    // of 0.9 means more than 229.5 of 255 in red, green and blue alike, which picks out white
    // lettering.
    int n = 0;
    for (int y = int(r.pos.y); y < int(r.pos.y + r.size.y); ++y)
        for (int x = int(r.pos.x); x < int(r.pos.x + r.size.x); ++x) {
            const glm::vec4 c = img.average(x, y, 0) / 255.0f;
            n += c.r > level && c.g > level && c.b > level;
        }
    return n;
}

TEST_F(OnlineMatch, PicturesOfTheOpponentsAimAndTheDisconnectedNotice) {
    // Must come before the first draw(), which relies on the backend being there.
    if (!test::HeadlessGl::get().backend) GTEST_SKIP() << "no headless GL context: " << test::HeadlessGl::get().error;
    sign_up_and_start();
    ASSERT_TRUE(settle([&] { return both_ready(); }));
    // The host aims up the table; the guest's table shows that line.
    host.game->input->aim_angle = 0.35;
    // The tiny tolerance shows that the angle crosses the server as a full double and is not
    // rounded on the way.
    ASSERT_TRUE(pump([&] { return std::abs(guest.game->input->aim_angle - 0.35) < 1e-12; }, 10.0));
    frame();
    ASSERT_TRUE(guest.game->guide->remote_aim_visible);
    ASSERT_GE(guest.game->guide->line_vertices(), 2);
    const Image img = draw(guest, "guest_sees_host_aim.png");
    Camera3D* cam = guest.main_view->camera();
    ASSERT_NE(cam, nullptr);
    const auto& lines = guest.game->guide->lines();
    // The first two points of the line are turned into screen positions, so the pixels checked
    // follow the camera instead of fixed coordinates.
    const glm::vec2 a = cam->unproject_position(glm::vec3(lines[0].p));
    const glm::vec2 b = cam->unproject_position(glm::vec3(lines[1].p));
    const glm::vec2 mid = (a + b) * 0.5f;
    // Turns the line's direction by a right angle and makes it 25 pixels long: a direction of
    // (100, 0) gives (0, 25). The second sample thus lies on the cloth beside the line.
    const glm::vec2 side = glm::normalize(glm::vec2(-(b - a).y, (b - a).x)) * 25.0f;
    const glm::vec4 on = img.average(int(mid.x), int(mid.y), 1) / 255.0f;
    const glm::vec4 off = img.average(int(mid.x + side.x), int(mid.y + side.y), 1) / 255.0f;
    EXPECT_GT(on.r, off.r + 0.1f) << "the line at (" << mid.x << ", " << mid.y << ")";
    EXPECT_EQ(guest.net->notice->text(), "");
    // With no text in the label its box should be nearly free of white. This is the baseline for
    // the same count after the disconnect, which must exceed 100.
    EXPECT_LT(bright(img, guest.net->notice->rect(), 0.9f), 10);

    // The guest's socket goes: its notice shows, its aim line goes.
    guest.client->presence->socket()->close();
    ASSERT_TRUE(settle([&] { return !guest.client->matches->error_key.empty(); }));
    frame();
    ASSERT_EQ(guest.net->notice->text(), TranslationService::tr("INV_DISCONNECTED"));
    const Image gone = draw(guest, "guest_disconnected.png");
    const Rect2 box = guest.net->notice->rect();
    EXPECT_NEAR(box.pos.y, 100.0f, 0.5f);
    EXPECT_GT(bright(gone, box, 0.9f), 100) << "ink in the notice's box";
    // The guide must drop the line itself and not only hide it, so no vertices may remain once the
    // socket is gone.
    EXPECT_EQ(guest.game->guide->line_vertices(), 0);
}

}  // namespace
}  // namespace velk
