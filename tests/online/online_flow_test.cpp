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
#include "settings/settings_fixture.h"

namespace velk {
namespace {

using nlohmann::json;
using S = AppFlow::State;

json room(int code, const json& payload, const std::string& sender = {}) {
    json md = {{"match_id", "r1"}, {"op_code", code}, {"data", net::base64_encode(payload.dump())}};
    if (!sender.empty()) md["presence"] = {{"user_id", sender}};
    return {{"match_data", md}};
}

class OnlineFlow : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        AudioBuses::_reset();
        LocaleManager::load_translations();
        TranslationService::set_locale("en");
        SceneBuilder::register_game_scene();
        Switches::set(AppFlow::NO_AUTOSTART);
        Switches::set("intro_no_autoplay");
        gui = std::make_unique<Gui>(tree, glm::vec2(1280, 720));
        texts = UIKit::connect_interface(*gui);
        main = Viewport::create_main(tree, {1280, 720});
        loop = std::make_unique<HeadlessLoop>(tree);
        root = tree.root()->add_child(std::make_unique<AppFlow>());
        Switches::unset(AppFlow::NO_AUTOSTART);
        m = root->online()->matches;
        root->online()->account = {{"user", {{"id", "u1"}, {"username", "ann"}}}};
        root->start();
        root->finish_splash();
    }
    void TearDown() override {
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
        m->invitation = {{"id", "i1"}, {"host", "u1"}, {"guest", "u2"}, {"cloth_theme", "blue"}};
        m->_on_envelope({{"cid", "velk_join"}, {"match", {{"match_id", "r1"}}}});
        m->_on_envelope(room(op::MATCH_INFO, {{"host_name", "Ann"}, {"guest_name", "Bob"}}));
        ASSERT_TRUE(frames_until([&] { return root->state == S::GAME; }));
        og = dynamic_cast<OnlineGame*>(root->game()->get_node_or_null("OnlineGame"));
        ASSERT_NE(og, nullptr);
        // The peer reports its table ready; ours is after its first frame.
        m->_on_envelope(room(op::LOADED, {{"loaded", true}}, "u2"));
        ASSERT_TRUE(frames_until([&] { return og->both_ready(); }));
    }

    SceneTree tree;
    std::unique_ptr<Gui> gui;
    std::unique_ptr<Viewport> main;
    std::unique_ptr<HeadlessLoop> loop;
    Connection texts;
    AppFlow* root = nullptr;
    MatchClient* m = nullptr;
    OnlineGame* og = nullptr;
};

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
    EXPECT_TRUE(game->input->ai_locked);
    EXPECT_EQ(game->parts.match_ctl->rules->phase, Phase::BREAK);
}

TEST_F(OnlineFlow, AServerForfeitGoesToTheOnlineScreenWithTheWinnersName) {
    start_online();
    const size_t seen = root->history.size();
    // My second time-out: the server forfeits the game for me (the host).
    m->_on_envelope(room(op::FORFEIT, {{"loser", "u1"}}));
    ASSERT_TRUE(frames_until([&] { return root->state == S::PROFILE; }, 30));
    const std::vector<int> after(root->history.begin() + long(seen), root->history.end());
    EXPECT_EQ(after, (std::vector<int>{S::MENU, S::PROFILE}));  // no result screen
    EXPECT_EQ(m->lobby_notice, TextFormat::fill_args(TranslationService::tr("INV_TIMEOUT_WIN"), "Bob"));
    EXPECT_NE(m->lobby_notice.find("Bob"), std::string::npos);
    EXPECT_FALSE(m->joined);
    EXPECT_EQ(root->game(), nullptr);
}

TEST_F(OnlineFlow, AGameOverByAShotStillShowsTheResult) {
    start_online();
    auto* game = dynamic_cast<GameTable*>(root->game());
    game->parts.match_ctl->forfeit(1);  // a result of the table, not of the server
    ASSERT_TRUE(frames_until([&] { return root->state == S::RESULT; }, 200));
    EXPECT_TRUE(m->joined);
    EXPECT_TRUE(m->lobby_notice.empty());
}

}  // namespace
}  // namespace velk
