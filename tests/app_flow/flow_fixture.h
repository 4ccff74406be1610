#pragma once
// The application root in a headless tree with the interface, a main view on
// the null renderer, the real screens, a settings file and user folder of
// its own, and a small game scene registered with the loader: a node with a
// real shot input that implements what the root asks of a game and lets the
// test send the match controller's signals.
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/headless_loop.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/flow/app_flow.h"
#include "game/flow/flow_game.h"

namespace velk {
class MainMenu;
}

namespace velk::test {

class TestGame : public Node, public FlowGame {
public:
    TestGame();
    Signal<const ShotResult&> result_applied;
    Signal<> new_game_started;
    ShotInput* input = nullptr;
    std::vector<MatchConfig> configs;
    int user_settings = 0;
    int restarts = 0;
    bool intro = false;
    bool over = false;
    bool spin_open = false;
    std::optional<Rect2> touch_rect;

    void apply_match_config(const MatchConfig& config) override { configs.push_back(config); }
    void apply_user_settings() override { ++user_settings; }
    void restart() override;
    bool consume_back() override;
    ShotInput* flow_shot_input() override { return input; }
    bool intro_playing() const override { return intro; }
    bool match_over() const override { return over; }
    std::optional<Rect2> touch_pause_rect(glm::dvec2) override { return touch_rect; }
    Signal<const ShotResult&>* result_applied_signal() override { return &result_applied; }
    Signal<>* new_game_started_signal() override { return &new_game_started; }
};

struct FlowOptions {
    bool autostart = true;
    bool hold_loader = false;   // the worker waits before each file until released
    bool missing_file = false;  // the scene's data is missing until create_missing_file
    double result_delay = GC::RESULT_DELAY;
    const char* platform = "";
    bool quit_enabled = true;
    bool background = false;
};

class FlowScene {
public:
    explicit FlowScene(FlowOptions options = {});
    ~FlowScene();

    SceneTree tree;
    std::unique_ptr<Gui> gui;
    std::unique_ptr<Viewport> main;
    std::unique_ptr<HeadlessLoop> loop;
    AppFlow* root = nullptr;

    TestGame* game() const;
    MainMenu* main_menu() const;
    ManualClock& clock() { return loop->clock(); }

    void frames(int n);
    bool frames_until(const std::function<bool()>& done, int max_frames = 600);
    void advance(double seconds) { loop->advance(seconds); }
    void key(Key k);
    void skip_splash();
    // From wherever the root is: the menu, the set-up screen, a single-player game.
    void enter_game(const MatchConfig& cfg = MatchConfig::single(1));

    bool wait_arrived(int n);
    void release_one();
    int arrived_count();
    void create_missing_file();

private:
    FlowOptions _options;
    std::filesystem::path _dir;
    Connection _texts;
    std::mutex _m;
    std::condition_variable _cv;
    int _arrived = 0;
    int _released = 0;
    bool _open = false;
};

}  // namespace velk::test
