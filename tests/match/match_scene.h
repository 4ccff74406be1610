/*
 * Builds a complete match scene for one test, steps it frame by frame and puts the process-wide
 * state back afterwards. SetUp installs the clock, mixer and sound globals before it creates the
 * nodes that use them. A test then calls make_controller and drives the match through strike, key
 * and click, which go through the same view and input tree as a player's actions. Signals from the
 * view and the controller fill results, states, order and the counters, and the tests compare
 * those. The host hands the controller whatever parts the test has plugged in, and null for the
 * rest.
 */
#pragma once
// A match on the live table: a game root that is a small GameHost (its top
// panel records the notices), the generated balls and racks beside a real
// TableView, the shot input, the spin selector in HUD, a camera straight
// above a 1280 x 720 main view, the audio mixer on the null device (so the
// interface sounds' players can be read) and a manual clock. The match
// controller is made by the test, after its spies are connected.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_server.h"
#include "engine/core/clock.h"
#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/core/switches.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/model_scene.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/audio/audio_buses.h"
#include "game/audio/ui_sounds.h"
#include "game/coords.h"
#include "game/game_host.h"
#include "game/input/shot_input.h"
#include "game/match/match_controller.h"
#include "game/table/table_view.h"
#include "game/ui/spin_selector.h"
#include "settings/settings_fixture.h"

namespace velk::test {

struct Notice {
    std::string key;
    std::vector<std::string> args;
    std::string kind;
};

// Keeps the key, arguments and kind of each message and counts the other two calls. The message's
// last flag is not recorded.
struct RecordingPanel : GameHost::TopPanel {
    std::vector<Notice> notices;
    int targets = 0, strip_clears = 0;
    void show_message(const std::string& key, const std::vector<std::string>& args, const std::string& kind,
                      bool) override {
        notices.push_back({key, args, kind});
    }
    void _apply_targets() override { ++targets; }
    void clear_strip() override { ++strip_clears; }
};

struct MatchHost : Node3D, GameHost {
    GameHost::PocketCall* call = nullptr;
    GameHost::ChalkCtl* chalk = nullptr;
    MatchController* ctl = nullptr;
    RecordingPanel panel;
    // Set to false, the host reports that it has no top panel.
    bool has_panel = true;
    GameHost::Intro* the_intro = nullptr;
    GameHost::AimGuide* guide = nullptr;
    std::optional<int> aid;
    std::vector<std::string> table_swaps;
    PocketCall* pocket_call() override { return call; }
    ChalkCtl* chalk_ctl() override { return chalk; }
    MatchCtl* match_ctl() override { return ctl; }
    TopPanel* top_panel() override { return has_panel ? &panel : nullptr; }
    Intro* intro() override { return the_intro; }
    AimGuide* aim_helper() override { return guide; }
    std::optional<int> aim_aid_level() const override { return aid; }
    std::optional<UILayout::Insets> insets;
    std::optional<UILayout::Insets> insets_override() const override { return insets; }
    bool configure_carom_table(bool on) override {
        // Switching carom off is recorded as "pool", whereas the snooker hook below records
        // nothing when switched off. The last entry is therefore the last table asked for through
        // these rules, not a full history.
        table_swaps.push_back(on ? "carom" : "pool");
        return true;
    }
    bool configure_snooker_table(bool on) override {
        if (on) table_swaps.push_back("snooker");
        return true;
    }
};

class MatchTest : public SettingsTest {
protected:
    static constexpr glm::ivec2 VIEW{1280, 720};
    static constexpr double FRAME = 1.0 / 60.0;

    void SetUp() override {
        SettingsTest::SetUp();
        set_clock(&clock);
        previous_mixer = AudioServer::install(mixer.get());
        AudioBuses::_reset();
        UiSounds::_reset();
        UiSounds::set_tree(&tree);
        main_view = Viewport::create_main(tree, VIEW);
        gui = std::make_unique<Gui>(tree, glm::vec2(VIEW));
        // The tree takes over the root further down, so plain pointers to the host and its
        // children are kept for the tests. The children are attached before the root joins the
        // tree.
        auto root = std::make_unique<MatchHost>();
        root->set_name("Game");
        host = root.get();
        std::string error;
        for (auto [file, name] : {std::pair{"billiard_balls.glb", "Balls"}, std::pair{"racks.glb", "Racks"}}) {
            // A model that fails to load is a fatal failure in SetUp, so the test body does not
            // run.
            auto m = model_scene::load_instance(Paths::res(std::string("models/") + file).string(), &error);
            ASSERT_TRUE(m) << error;
            m->set_name(name);
            host->add_child(std::move(m));
        }
        view = host->add_child(std::make_unique<TableView>());
        si = host->add_child(std::make_unique<ShotInput>());
        hud = host->make_child<Control>("HUD");
        spin = hud->add_child(std::make_unique<SpinSelector>());
        spin->set_rect(Rect2(600, 620, 80, 80));
        camera = host->make_child<Camera3D>("Camera");
        camera->fov = 35.0f;
        camera->set_position({0.0f, 3.4f, 0.0f});
        // The camera looks straight down, so the usual y up vector would be parallel to the view.
        // Negative z is given as up instead.
        camera->look_at({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        tree.root()->add_child(std::move(root));
        camera->make_current();
        view->state_changed.connect([this](int s) { states.push_back(s); });
        // Connected before a controller exists, so "settled" is noted ahead of the "result" that
        // the controller's verdict adds.
        view->shot_settled.connect([this] { order.push_back("settled"); });
        // A frame of zero length lets the new nodes start up without moving time on.
        tree.step(0.0);
    }
    void TearDown() override {
        // The scene goes first, while the clock, mixer and sound tree it uses are still installed.
        // The switches are cleared so that one test's setting does not reach the next.
        tree.root()->remove_child(host);
        UiSounds::set_tree(nullptr);
        UiSounds::_reset();
        AudioServer::install(previous_mixer);
        AudioBuses::_reset();
        set_clock(nullptr);
        Switches::clear();
        SettingsTest::TearDown();
    }

    // Makes the controller, with spies on its three signals, and sets it up.
    MatchController* make_controller() {
        auto c = std::make_unique<MatchController>();
        ctl = host->add_child(std::move(c));
        host->ctl = ctl;
        // The spies go on before setup, because setup starts the first game and emits
        // new_game_started. Connected later, new_games would still be 0.
        ctl->result_applied.connect([this](const ShotResult& r) {
            results.push_back(r);
            order.push_back("result");
        });
        ctl->new_game_started.connect([this] { ++new_games; });
        ctl->placement_confirmed.connect([this] { ++confirmations; });
        ctl->setup(host, view, si, spin);
        return ctl;
    }

    // Frames of 1/60 s until the shot in flight has been judged.
    void run_shot(double limit = 60.0) {
        for (double t = 0.0; t < limit; t += FRAME) {
            tree.step(FRAME);
            if (view->state != TableView::State::STRIKING && view->state != TableView::State::SHOOTING) return;
        }
        ADD_FAILURE() << "the shot did not settle";
    }
    // Takes a direction in sim coordinates and strikes without spin. It returns once the shot has
    // settled, so the verdict can be read straight away.
    void strike(Vec2 dir, double v0) {
        view->strike_cue(Coords::dir_to_scene(dir), v0, {0.0, 0.0});
        run_shot();
    }
    Vec2 ball(int id) const { return view->sim->get_ball(id)->pos(); }
    bool pocketed(int id) const { return view->sim->get_ball(id)->state == SimBall::POCKETED; }
    // Projects the ball's centre, at height R above the bed, and not the point of the bed beneath
    // it.
    Vec2f screen_of(Vec2 p) const {
        glm::vec2 s = camera->unproject_position(glm::vec3(Coords::vec_to_scene(p, C::R)));
        return {s.x, s.y};
    }
    // Sends the press alone, with no release after it.
    void key(Key k, bool shift = false) {
        KeyEvent e;
        e.keycode = e.physical_keycode = k;
        e.pressed = true;
        e.mods.shift = shift;
        tree.push_input(e);
    }
    void click(Vec2f at) {
        MouseButtonEvent e;
        e.button = MouseButton::LEFT;
        e.pressed = true;
        e.position = at;
        tree.push_input(e);
        e.pressed = false;
        tree.push_input(e);
    }
    bool sound_played(std::string_view kind) const {
        AudioPlayer* p = UiSounds::player_of(kind);
        return p && p->is_playing();
    }
    // Matches at the start of the text, since rfind from position 0 can find nothing further in.
    std::vector<std::string> lines(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const LogEntry& e : ErrorLog::entries())
            if (e.text.rfind(prefix, 0) == 0) out.push_back(e.text);
        return out;
    }

    // Monotonic microseconds, then Unix milliseconds. Fixed values make the match seeds
    // repeatable.
    ManualClock clock{5000000, 1700000000123};
    SceneTree tree;
    // Members are destroyed in reverse order: the device goes before the mixer it refers to, and
    // the viewport and Gui before the tree they were made from.
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();
    NullAudioDevice device{*mixer};
    Mixer* previous_mixer = nullptr;
    std::unique_ptr<Viewport> main_view;
    std::unique_ptr<Gui> gui;
    MatchHost* host = nullptr;
    TableView* view = nullptr;
    ShotInput* si = nullptr;
    Control* hud = nullptr;
    SpinSelector* spin = nullptr;
    Camera3D* camera = nullptr;
    MatchController* ctl = nullptr;
    std::vector<ShotResult> results;
    std::vector<int> states;
    std::vector<std::string> order;
    int new_games = 0, confirmations = 0;
};

}  // namespace velk::test
