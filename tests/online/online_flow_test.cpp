// The application root with the real match scene and the real match client
// fed the room's envelopes: the online match node it adds, the rematch reset
// and a forfeit by the server straight to the online screen.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/headless_loop.h"
#include "engine/core/switches.h"
#include "engine/net/codec.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/audio/audio_buses.h"
#include "game/flow/app_flow.h"
#include "game/flow/ui_kit.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/rules/ruleset.h"
#include "game/scene/game_table.h"
#include "game/scene/scene_builder.h"
#include "game/ui/locale_manager.h"
#include "game/ui/text_format.h"
#include "game/ui/translation_service.h"
#include "online/match_client.h"
#include "online/network_game.h"
#include "online/online_client.h"
#include "online/presence_client.h"
#include "server/harness.h"
#include "settings/settings_fixture.h"
#include "online_fixture.h"
#include "engine/core/paths.h"
#include "game/table/table_view.h"
#include "game/coords.h"

namespace velk {
namespace {

using nlohmann::json;
using S = AppFlow::State;

// Wraps one match message as the socket would deliver it: the payload is dumped to text,
// base64-encoded into "data" and tagged with its op code and match r1. Without a sender there is
// no "presence" key, which is how the tests send the server's own messages; room(op::LOADED, ...,
// "u2") carries presence.user_id "u2" and counts as the peer's.
json room(int code, const json& payload, const std::string& sender = {}) {
    json md = {{"match_id", "r1"}, {"op_code", code}, {"data", net::base64_encode(payload.dump())}};
    if (!sender.empty()) md["presence"] = {{"user_id", sender}};
    return {{"match_data", md}};
}

// Drives one root without a server: tests push envelopes straight into the match client's
// _on_envelope and step frames until the root has reacted.
class OnlineFlow : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        AudioBuses::_reset();
        LocaleManager::load_translations();
        TranslationService::set_locale("en");
        SceneBuilder::register_game_scene();
        // The switch is on only while the root enters the tree, so that the account below can be
        // put in place before start() is called by hand.
        Switches::set(AppFlow::NO_AUTOSTART);
        Switches::set("intro_no_autoplay");
        gui = std::make_unique<Gui>(tree, glm::vec2(1280, 720));
        texts = UIKit::connect_interface(*gui);
        main = Viewport::create_main(tree, {1280, 720});
        loop = std::make_unique<HeadlessLoop>(tree);
        root = tree.root()->add_child(std::make_unique<AppFlow>());
        Switches::unset(AppFlow::NO_AUTOSTART);
        m = root->online()->matches;
        // The id must equal the "host" of the invitation in start_online: that makes this client
        // the host, and the first test expects slot 0 from it.
        root->online()->account = {{"user", {{"id", "u1"}, {"username", "ann"}}}};
        root->start();
        root->finish_splash();
    }
    void TearDown() override {
        // The root goes first, while the tree, the interface and the viewport it was built on
        // still exist. The pause is cleared afterwards, in case a screen left it set.
        root->free();
        tree.set_paused(false);
        loop.reset();
        texts.disconnect();
        gui.reset();
        main.reset();
        ResourceLoader::_reset();
        AudioBuses::_reset();
        Switches::unset("intro_no_autoplay");
        SettingsTest::TearDown();
    }
    // Tests the condition before each frame and once more after the last, so a change made by the
    // final frame still counts. The sleep gives the loader's thread real time; stepping alone
    // would burn through the frames before a scene has loaded.
    bool frames_until(const std::function<bool()>& done, int max_frames = 1200) {
        for (int i = 0; i < max_frames; ++i) {
            if (done()) return true;
            loop->step(1);
            gui->update(loop->dt());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the loader's worker
        }
        return done();
    }
    // The invitation accepted, the room joined and the server's start.
    void start_online() {
        // The order matters: the invitation names both players and the cloth, the join reply sets
        // the room, and only then does MATCH_INFO start the game. The test reads "blue" back from
        // the table.
        m->invitation = {{"id", "i1"}, {"host", "u1"}, {"guest", "u2"}, {"cloth_theme", "blue"}};
        m->_on_envelope({{"cid", "velk_join"}, {"match", {{"match_id", "r1"}}}});
        m->_on_envelope(room(op::MATCH_INFO, {{"host_name", "Ann"}, {"guest_name", "Bob"}}));
        ASSERT_TRUE(frames_until([&] { return root->state == S::GAME; }));
        // The node is found by its name under the game scene, and the cast gives null for a
        // missing node or another type, so the check below covers both.
        og = dynamic_cast<OnlineGame*>(root->game()->get_node_or_null("OnlineGame"));
        ASSERT_NE(og, nullptr);
        // The peer reports its table ready; ours is after its first frame.
        m->_on_envelope(room(op::LOADED, {{"loaded", true}}, "u2"));
        ASSERT_TRUE(frames_until([&] { return og->both_ready(); }));
    }

    // Declared first and therefore destroyed last, after everything that was built on it.
    SceneTree tree;
    std::unique_ptr<Gui> gui;
    std::unique_ptr<Viewport> main;
    std::unique_ptr<HeadlessLoop> loop;
    Connection texts;
    // Plain pointers into the root's tree; they are dead once TearDown has freed the root.
    AppFlow* root = nullptr;
    MatchClient* m = nullptr;
    OnlineGame* og = nullptr;
};

// Checks how the root wires the node, then that an accepted rematch resets that same node in place
// instead of building a new one.
TEST_F(OnlineFlow, AnOnlineGameGetsTheMatchNodeAndARematchResetsIt) {
    start_online();
    auto* game = dynamic_cast<GameTable*>(root->game());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(og->game, game);
    EXPECT_EQ(og->matches, m);
    EXPECT_EQ(og->info, m->invitation);
    EXPECT_EQ(og->slot, 0);
    EXPECT_EQ(game->resolved_cloth(), "blue");
    EXPECT_TRUE(game->parts.match_ctl->online_remote);

    // An accepted rematch: the node starts over with the game.
    og->timeout_ended = true;
    og->_pending.emplace_back(op::AIM, json::object());
    m->_on_envelope(room(op::REMATCH_ACCEPTED, {{"id", "x"}}));
    EXPECT_EQ(root->state, S::GAME);
    EXPECT_EQ(root->game()->get_node_or_null("OnlineGame"), og);
    EXPECT_FALSE(og->timeout_ended);
    EXPECT_FALSE(og->ready_local || og->ready_remote);
    EXPECT_TRUE(og->_pending.empty());
    // Both ready flags have just been cleared, so the input stays locked until a new handshake,
    // even though the rules are already back at the break.
    EXPECT_TRUE(game->input->ai_locked);
    EXPECT_EQ(game->parts.match_ctl->rules->phase, Phase::BREAK);
}

TEST_F(OnlineFlow, AServerForfeitGoesToTheOnlineScreenWithTheWinnersName) {
    start_online();
    // The history already holds the states of the way into the game; remembering its length lets
    // the test compare just those added by the forfeit.
    const size_t seen = root->history.size();
    // My second time-out: the server forfeits the game for me (the host).
    m->_on_envelope(room(op::FORFEIT, {{"loser", "u1"}}));
    // Thirty frames are enough for a change of screens but leave little room for a detour.
    ASSERT_TRUE(frames_until([&] { return root->state == S::PROFILE; }, 30));
    const std::vector<int> after(root->history.begin() + long(seen), root->history.end());
    EXPECT_EQ(after, (std::vector<int>{S::MENU, S::PROFILE}));  // no result screen
    EXPECT_EQ(m->lobby_notice, TextFormat::fill_args(TranslationService::tr("INV_TIMEOUT_WIN"), "Bob"));
    // The equality above would also hold if the translated text had no place for a name, since
    // both sides would then lack it. This makes sure that the winner's name is really in the
    // notice.
    EXPECT_NE(m->lobby_notice.find("Bob"), std::string::npos);
    EXPECT_FALSE(m->joined);
    EXPECT_EQ(root->game(), nullptr);
}

TEST_F(OnlineFlow, AGameOverByAShotStillShowsTheResult) {
    start_online();
    auto* game = dynamic_cast<GameTable*>(root->game());
    // Called on the table's own controller, with no FORFEIT envelope, so the root takes the usual
    // way to the result screen, stays in the room and leaves the lobby notice empty.
    game->parts.match_ctl->forfeit(1);  // a result of the table, not of the server
    ASSERT_TRUE(frames_until([&] { return root->state == S::RESULT; }, 200));
    EXPECT_TRUE(m->joined);
    EXPECT_TRUE(m->lobby_notice.empty());
}

// Two applications, each with its own root, through the project's server.
struct App {
    std::string name;
    SceneTree tree;
    std::unique_ptr<Gui> gui;
    std::unique_ptr<Viewport> main;
    Connection texts;
    AppFlow* root = nullptr;
    OnlineClient* client = nullptr;
    // Looked up on each call rather than stored, because the root creates and drops the game scene
    // itself. It gives null while no game is on, so tests can use it as a condition.
    OnlineGame* net() const {
        return root->game() ? dynamic_cast<OnlineGame*>(root->game()->get_node_or_null("OnlineGame")) : nullptr;
    }
    GameTable* game() const { return dynamic_cast<GameTable*>(root->game()); }
    std::vector<int> history_since(size_t n) const { return {root->history.begin() + long(n), root->history.end()}; }
};

// Runs two complete roots in one process against a real server on loopback. Both share one manual
// clock and are stepped in turn by frame(), while the server answers in real time.
class TwoApps : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        set_clock(&clock);
        AudioBuses::_reset();
        LocaleManager::load_translations();
        TranslationService::set_locale("en");
        SceneBuilder::register_game_scene();
        Switches::set("intro_no_autoplay");
        for (App* a : {&host, &guest}) {
            a->name = a == &host ? "Host" : "Guest";
            Switches::set(AppFlow::NO_AUTOSTART);
            a->gui = std::make_unique<Gui>(a->tree, glm::vec2(1280, 720));
            a->texts = UIKit::connect_interface(*a->gui);
            a->main = Viewport::create_main(a->tree, {1280, 720});
            a->root = a->tree.root()->add_child(std::make_unique<AppFlow>());
            Switches::unset(AppFlow::NO_AUTOSTART);
            a->client = a->root->online();
            a->client->url = a->client->endpoint = "http://127.0.0.1:" + std::to_string(server.port());
            // The session file is named after the app, Host.dat and Guest.dat, so that the two
            // clients do not overwrite each other's login. Address and path are set before
            // start().
            a->client->session_path = Paths::user_file(a->name + ".dat").string();
            a->root->start();
            a->root->finish_splash();
        }
    }
    void TearDown() override {
        // Nothing may be on its way out when a socket goes (see sockets_idle).
        until([&] { return testing::sockets_idle({host.client, guest.client}); });
        for (App* a : {&host, &guest}) {
            a->root->free();
            a->tree.set_paused(false);
            a->texts.disconnect();
            a->gui.reset();
            a->main.reset();
        }
        // Comes after both roots are freed, so that work left over from their sockets is done
        // before the shared loader, buses and clock are reset.
        testing::finish_socket_work();
        ResourceLoader::_reset();
        AudioBuses::_reset();
        Switches::unset("intro_no_autoplay");
        set_clock(nullptr);
        SettingsTest::TearDown();
    }
    // Moves the shared clock once, then steps both apps by the same dt. A dt of zero still steps
    // both trees, which is how requests and sockets make progress without game time passing.
    void frame(double dt) {
        clock.advance_seconds(dt);
        for (App* a : {&host, &guest}) {
            a->tree.step(dt);
            a->gui->update(dt);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));  // the server and the loader
    }
    // Steps until the condition holds, within two limits: game_s of game time and 30 seconds of
    // real time. With the default dt of 0 the game time stays at 0, so only the real limit can end
    // the wait.
    bool until(const std::function<bool()>& done, double dt = 0.0, double game_s = 30.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (double t = 0.0; !done(); t += dt) {
            if (t > game_s || std::chrono::steady_clock::now() > end) return false;
            frame(dt);
        }
        return true;
    }
    // Turns a request with a callback into a plain answer: -1 means still waiting, 0 refused, 1
    // accepted. If the wait runs out the value is still -1, and that returns false just like a
    // refusal.
    template <class Op>
    bool finish(Op&& op) {
        int result = -1;
        op([&](bool ok) { result = ok ? 1 : 0; });
        until([&] { return result >= 0; });
        return result == 1;
    }
    // Signed up, friends, on the online screen; the host invites, the guest
    // accepts: both roots enter the game and the tables shake hands.
    void meet() {
        // Both accounts must exist before the friend requests, because each of those needs the
        // other side's user id.
        ASSERT_TRUE(finish([&](auto d) { host.client->authenticate("h@example.com", "password-1", "Host_1", 3, true, d); }));
        ASSERT_TRUE(finish([&](auto d) { guest.client->authenticate("g@example.com", "password-2", "Guest_1", 1, true, d); }));
        ASSERT_TRUE(finish([&](auto d) { host.client->change_friend(guest.client->user_id(), false, d); }));
        ASSERT_TRUE(finish([&](auto d) { guest.client->change_friend(host.client->user_id(), false, d); }));
        for (App* a : {&host, &guest}) a->root->on_action("online", {});
        ASSERT_TRUE(until([&] { return host.client->presence->connected && guest.client->presence->connected; }));
        // The callback confirms only the sender's request. The invitation reaches the guest
        // separately, so the test waits for it to arrive before accepting.
        ASSERT_TRUE(finish([&](auto d) { host.client->matches->command("send", guest.client->user_id(), d); }));
        ASSERT_TRUE(until([&] { return !guest.client->matches->incoming.empty(); }));
        ASSERT_TRUE(finish([&](auto d) { guest.client->matches->command("accept", "", d); }));
        // From here on the frames carry real time steps, unlike the requests above, which ran with
        // a dt of zero.
        ASSERT_TRUE(until([&] { return host.root->state == S::GAME && guest.root->state == S::GAME; }, DT));
        ASSERT_TRUE(host.net() && guest.net());
        ASSERT_TRUE(until([&] { return host.net()->both_ready() && guest.net()->both_ready(); }, DT));
    }
    // The host strikes and concedes before the balls stop: a game over the
    // server takes as the state of a shot.
    void host_concedes() {
        GameTable* g = host.game();
        ASSERT_TRUE(g->view->is_aiming());
        // The forfeit has to fall while the balls are rolling, hence the wait for SHOOTING between
        // the stroke and the call.
        g->view->strike_cue(Coords::vec_to_scene(1.0, 0.0, 0.0), 2.0, {});
        ASSERT_TRUE(until([&] { return g->view->state == TableView::State::SHOOTING; }, DT));
        // The argument is the losing slot: 0 is the host, so the rules name 1 as the winner, and
        // the first test checks this on the guest's table.
        g->parts.match_ctl->forfeit(0);
        ASSERT_TRUE(until([&] { return host.root->state == S::RESULT && guest.root->state == S::RESULT; }, DT));
    }

    static constexpr double DT = 1.0 / 60.0;
    ManualClock clock{1000000, 1798700000000};
    // Declared before the apps, so it outlives both of them when the fixture is destroyed.
    server::testing::TestServer server;
    App host, guest;
};

TEST_F(TwoApps, ARematchBreaksFromTheHostThenADeclinedOneEndsOnTheOnlineScreen) {
    meet();
    EXPECT_EQ(host.net()->slot, 0);
    EXPECT_EQ(guest.net()->slot, 1);
    EXPECT_EQ(host.root->config.names[1], "Guest_1");
    host_concedes();
    EXPECT_EQ(guest.game()->parts.match_ctl->rules->winner, 1);

    // "again" on the host, accepted by the guest: the same scenes, a new handshake.
    GameTable* hg = host.game();
    host.root->play_again();
    ASSERT_TRUE(until([&] { return !guest.client->matches->rematch.empty(); }));
    guest.root->on_action("rematch_accept", {});
    ASSERT_TRUE(until([&] { return host.root->state == S::GAME && guest.root->state == S::GAME; }));
    EXPECT_EQ(host.game(), hg);
    ASSERT_TRUE(until([&] { return host.net()->both_ready() && guest.net()->both_ready(); }, DT));
    for (App* a : {&host, &guest}) {
        EXPECT_EQ(a->game()->parts.match_ctl->rules->phase, Phase::BREAK) << a->name;
        EXPECT_EQ(a->game()->parts.match_ctl->rules->current_player, 0) << a->name;
    }
    // The condition is never true, so this simply runs about 0.1 s of frames, six or seven of
    // them, and its false result is meant to be ignored. The input locks are read after those
    // frames.
    until([] { return false; }, DT, 0.1);
    EXPECT_FALSE(host.game()->input->ai_locked);
    EXPECT_TRUE(guest.game()->input->ai_locked);

    // The second game ends the same way; the guest declines this time.
    host_concedes();
    // Each app has its own history of a different length, so both lengths are taken before the
    // decline.
    const size_t hn = host.root->history.size(), gn = guest.root->history.size();
    host.root->play_again();
    ASSERT_TRUE(until([&] { return !guest.client->matches->rematch.empty(); }));
    guest.root->on_action("rematch_reject", {});
    ASSERT_TRUE(until([&] { return host.root->state == S::PROFILE && guest.root->state == S::PROFILE; }));
    EXPECT_EQ(host.history_since(hn), (std::vector<int>{S::MENU, S::PROFILE}));
    EXPECT_EQ(guest.history_since(gn), (std::vector<int>{S::MENU, S::PROFILE}));
    EXPECT_EQ(host.client->matches->lobby_notice, TextFormat::fill_args(TranslationService::tr("RM_DECLINED"), "Guest_1"));
    EXPECT_EQ(guest.client->matches->lobby_notice, TranslationService::tr("RM_YOU_DECLINED"));
    EXPECT_FALSE(host.client->matches->joined || guest.client->matches->joined);
}

// Neither app strikes a ball; only the server's clock is moved, and the apps follow its messages
// in frames of zero time.
TEST_F(TwoApps, TheServersForfeitByTimeOutTakesBothToTheOnlineScreen) {
    meet();
    // Host, guest, host: the host's second time-out without a shot.
    server.advance(31.6);
    // Read on the guest's table, so the server's message must have crossed the socket before the
    // next time-out is set off.
    ASSERT_TRUE(until([&] { return guest.game()->parts.match_ctl->rules->current_player == 1; }));
    server.advance(31.6);
    ASSERT_TRUE(until([&] { return guest.game()->parts.match_ctl->rules->current_player == 0; }));
    const size_t hn = host.root->history.size(), gn = guest.root->history.size();
    server.advance(31.6);
    ASSERT_TRUE(until([&] { return host.root->state == S::PROFILE && guest.root->state == S::PROFILE; }));
    EXPECT_EQ(host.history_since(hn), (std::vector<int>{S::MENU, S::PROFILE}));
    EXPECT_EQ(guest.history_since(gn), (std::vector<int>{S::MENU, S::PROFILE}));
    // Both players read the same sentence with the winner's name in it, the guest included,
    // although it is the guest who won.
    const std::string notice = TextFormat::fill_args(TranslationService::tr("INV_TIMEOUT_WIN"), "Guest_1");
    EXPECT_EQ(host.client->matches->lobby_notice, notice);
    EXPECT_EQ(guest.client->matches->lobby_notice, notice);
}

}  // namespace
}  // namespace velk
