/*
 * Builds a headless application around an AppFlow root whose game scene is a TestGame, and drives
 * it for tests. The constructor points the user folder and settings at a fresh directory,
 * registers the scene recipe with the loader and only then adds the root; the destructor frees the
 * root and resets the shared state. The loader's hook and the test thread meet through counters
 * under one mutex: the hook counts arrivals and, when holding, sleeps until the test releases it.
 * Tests move time with frames, and wait either by polling between frames or on the condition
 * variable.
 */
#include "app_flow/flow_fixture.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/core/switches.h"
#include "engine/resource/resource_loader.h"
#include "game/app_settings.h"
#include "game/audio/audio_buses.h"
#include "game/flow/main_menu.h"
#include "game/flow/ui_kit.h"
#include "game/input/shot_input.h"
#include "game/ui/locale_manager.h"
#include "game/ui/translation_service.h"

namespace velk::test {

TestGame::TestGame() : Node("TestGame") {
    input = make_child<ShotInput>("ShotInput");
}

void TestGame::restart() {
    ++restarts;
    new_game_started.emit();
}

// An open spin panel takes the press first, so an aim in progress survives it and needs a second
// call to be cancelled. False means nothing here used the press.
bool TestGame::consume_back() {
    if (spin_open) {
        spin_open = false;
        return true;
    }
    if (input && input->cancel_current_aim()) return true;
    return false;
}

FlowScene::FlowScene(FlowOptions options) : _options(std::move(options)) {
    std::random_device rd;
    _dir = std::filesystem::temp_directory_path() / ("velk_flow_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(_dir);
    Paths::set_user_data_dir(_dir);
    AppSettings::set_path((_dir / "settings.cfg").string());
    AudioBuses::_reset();
    ErrorLog::clear();
    ErrorLog::set_echo(false);
    LocaleManager::load_translations();
    TranslationService::set_locale("en");

    // The game scene: two small files, and data that may be missing for a while.
    SceneRecipe recipe;
    recipe.files = {"scripts/physics/table_layout.json", "scripts/game/carom_layout.json"};
    const std::filesystem::path marker = _dir / "game_data";
    if (!_options.missing_file) std::ofstream(marker) << "ok";
    // The marker path is captured by value because the recipe is used after the constructor has
    // returned. The file is looked up at each call, so a load that failed can pass once
    // create_missing_file has written it.
    recipe.prepare = [marker](std::string& error) {
        if (std::filesystem::exists(marker)) return true;
        error = "the game's data is missing";
        return false;
    };
    recipe.build = [](const ResourceBundle&) { return std::unique_ptr<Node>(std::make_unique<TestGame>()); };
    ResourceLoader::register_scene(std::string(AppFlow::GAME_SCENE), std::move(recipe));
    if (_options.hold_loader) {
        ResourceLoader::set_worker_hook([this](const std::string&) {
            std::unique_lock lock(_m);
            ++_arrived;
            _cv.notify_all();
            // The arrival number is this call's ticket: the third file goes on once _released
            // reaches 3. A release given before the arrival is not lost, since the counters never
            // go down.
            const int mine = _arrived;
            _cv.wait(lock, [&] { return _released >= mine || _open; });
        });
    } else {
        ResourceLoader::set_worker_hook([this](const std::string&) {
            std::lock_guard lock(_m);
            ++_arrived;
        });
    }

    if (!_options.autostart) Switches::set(AppFlow::NO_AUTOSTART);
    gui = std::make_unique<Gui>(tree, glm::vec2(1280, 720));
    _texts = UIKit::connect_interface(*gui);
    main = Viewport::create_main(tree, {1280, 720});
    loop = std::make_unique<HeadlessLoop>(tree);
    auto r = std::make_unique<AppFlow>();
    // The options are in place before add_child puts the root into the tree.
    r->result_delay = _options.result_delay;
    r->platform = _options.platform;
    r->quit_enabled = _options.quit_enabled;
    r->use_background = _options.background;
    root = tree.root()->add_child(std::move(r));
    // The switch is process-wide, so it is cleared at once and cannot reach the next scene.
    Switches::unset(AppFlow::NO_AUTOSTART);
}

FlowScene::~FlowScene() {
    {
        // The gate opens first: a worker asleep in the hook would otherwise wait for a release
        // that no longer comes. The mutex and the condition variable are members, so they still
        // exist while the loader is reset below.
        std::lock_guard lock(_m);
        _open = true;
        _cv.notify_all();
    }
    if (root) root->free();
    tree.set_paused(false);
    loop.reset();
    _texts.disconnect();
    gui.reset();
    main.reset();
    ResourceLoader::_reset();
    AudioBuses::_reset();
    Paths::set_user_data_dir({});
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
}

TestGame* FlowScene::game() const { return dynamic_cast<TestGame*>(root->game()); }

MainMenu* FlowScene::main_menu() const { return dynamic_cast<MainMenu*>(root->screen()); }

void FlowScene::frames(int n) {
    for (int i = 0; i < n; ++i) {
        loop->step(1);
        gui->update(loop->dt());
    }
}

// The condition is tested before each frame, so one that already holds costs no frame. The 600
// frames of the default sleep for at least 1.2 s in total.
bool FlowScene::frames_until(const std::function<bool()>& done, int max_frames) {
    for (int i = 0; i < max_frames; ++i) {
        if (done()) return true;
        frames(1);
        // The worker runs on its own time, not on the frames'.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

void FlowScene::key(Key k) {
    KeyEvent down;
    down.keycode = down.physical_keycode = k;
    down.pressed = true;
    tree.push_input(down);
    KeyEvent up = down;
    up.pressed = false;
    tree.push_input(up);
}

void FlowScene::skip_splash() {
    if (root->state == -1) root->start();
    root->finish_splash();
}

// Each line reads the state again, so the steps chain from splash to menu to set-up. The result of
// the wait is dropped: if the game is not reached in time, the call still returns and the test
// sees it from the state.
void FlowScene::enter_game(const MatchConfig& cfg) {
    if (root->state == -1 || root->state == AppFlow::SPLASH) skip_splash();
    if (root->state != AppFlow::MENU && root->state != AppFlow::SETUP) root->return_to_menu();
    if (root->state == AppFlow::MENU) root->open_setup(cfg.mode);
    root->on_action("start", cfg);
    frames_until([&] { return root->state == AppFlow::GAME; });
}

// n counts all arrivals since construction, not further ones. False means 10 s passed without
// them.
bool FlowScene::wait_arrived(int n) {
    std::unique_lock lock(_m);
    return _cv.wait_for(lock, std::chrono::seconds(10), [&] { return _arrived >= n; });
}

void FlowScene::release_one() {
    std::lock_guard lock(_m);
    ++_released;
    _cv.notify_all();
}

int FlowScene::arrived_count() {
    std::lock_guard lock(_m);
    return _arrived;
}

void FlowScene::create_missing_file() { std::ofstream(_dir / "game_data") << "ok"; }

}  // namespace velk::test
