/*
 * Parses the command line, assembles the game for a window or for headless running, and drives it
 * frame by frame. create fills either _loop or _headless, and frame picks its path by which one
 * exists. Both paths share the tree, the interface, the mixer and the AppFlow root, which is added
 * last, once everything around it is in place. The loop gets plain pointers to objects the app
 * owns, so teardown order matters.
 */
#include "app/velk_app.h"

#include <CLI/CLI.hpp>
#include <sstream>

#include "engine/audio/audio_server.h"
#include "engine/core/switches.h"
#include "engine/platform/device.h"
#include "game/flow/ui_kit.h"
#include "game/quality/quality_apply.h"
#include "game/quality/quality_manager.h"
#include "game/scene/scene_builder.h"

namespace velk {

// Never exits by itself: on help or an error it clears `run` and leaves the text and exit code to
// the caller.
ParsedArgs parse_args(int argc, const char* const* argv) {
    ParsedArgs out;
    CLI::App app{"Velk: pool and billiards.", "velk"};
    app.add_flag("--headless", out.options.headless,
                 "run without a window on the null renderer and sound, at a fixed 1/60 s per frame");
    app.add_option("--frames", out.options.frames, "stop after N frames (0: run until the game quits)")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--emulate-touch", out.options.emulate_touch, "play with the phone controls, the mouse as a finger");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out.run = false;
        out.exit_code = 0;
        out.message = app.help();
    } catch (const CLI::ParseError& e) {
        out.run = false;
        out.exit_code = 2;
        out.message = std::string("velk: ") + e.what() + "\n\n" + app.help();
    }
    return out;
}

// Returns null only when the window cannot be opened, writing the reason to `error` if one was
// passed. Headless running skips that step.
std::unique_ptr<VelkApp> VelkApp::create(const AppOptions& options, std::string* error) {
    std::unique_ptr<VelkApp> app(new VelkApp());
    app->_options = options;
    if (options.emulate_touch) CommandLine::set_user_args({CommandLine::EMULATE_TOUCH});
    QualityManager::follow_settings();
    if (!options.headless) {
        WindowOptions wo;
        wo.size = options.size;
        wo.resizable = true;
        wo.vsync = options.vsync;
        std::string why;
        app->_window = Window::create(wo, &why);
        if (!app->_window) {
            if (error) *error = why.empty() ? std::string("no display or no OpenGL context") : why;
            return nullptr;
        }
        Window* w = app->_window.get();
        // Installed only with a window, because the adapter name and vendor are read from it, and
        // before the refresh that follows.
        QualityManager::set_device_source([w] {
            return DeviceInfo{device::is_mobile(), w->adapter_name(), w->adapter_vendor()};
        });
        QualityManager::refresh();
    }
    app->_gui = std::make_unique<Gui>(app->_tree, glm::vec2(options.size));
    app->_texts = UIKit::connect_interface(*app->_gui);
    app->_mixer = &AudioServer::mixer();
    if (app->_window) {
        app->_loop = std::make_unique<RealtimeLoop>(app->_tree, *app->_window);
        app->_main = std::make_unique<Viewport>("MainView");
        app->_loop->set_main_view(app->_main.get());
        app->_loop->set_interface(app->_gui.get());
        app->_audio = open_audio_device(*app->_mixer);
        app->_loop->set_audio(app->_audio.get());
        // A driver that refuses vsync must not spin the loop.
        if (!app->_window->vsync()) app->_loop->set_max_fps(60);
    } else {
        // No RealtimeLoop exists here, so frame itself updates the interface and pumps the audio.
        app->_headless = std::make_unique<HeadlessLoop>(app->_tree, HeadlessLoop::DEFAULT_DT);
        app->_main = Viewport::create_main(app->_tree, options.size);
        app->_audio = std::make_unique<NullAudioDevice>(*app->_mixer);
    }
    // The game scene the root loads ahead of the first match.
    SceneBuilder::register_game_scene();
    auto root = std::make_unique<AppFlow>("AppFlow");
    // Runs before the root joins the tree, so the caller's changes are already made when it is
    // added.
    if (options.configure) options.configure(*root);
    // The tree takes ownership; _root is a plain pointer that the destructor frees and clears.
    app->_root = app->_tree.root()->add_child(std::move(root));
    return app;
}

// The null checks matter because a failed create destroys an app that has no root or loop yet.
VelkApp::~VelkApp() {
    // The root and its game go before the interface, the loop and the window they use.
    if (_root) _root->free();
    _root = nullptr;
    if (_loop) {
        _loop->set_interface(nullptr);
        _loop->set_audio(nullptr);
    }
    _texts.disconnect();
    _loop.reset();
    _headless.reset();
}

// Returns false once quitting is requested. The check at the top keeps another frame from
// starting, and the one at the end catches a request made during a headless frame.
bool VelkApp::frame() {
    if (_tree.is_quit_requested()) return false;
    if (_loop) return _loop->iterate();
    // Simulation, interface and sound advance by the same dt, so headless time follows the frame
    // count and not the wall clock.
    _headless->step(1);
    const double dt = _headless->dt();
    _gui->update(dt);
    _audio->pump(dt);
    return !_tree.is_quit_requested();
}

// Zero or less means no limit; with 3, frames 0, 1 and 2 run unless the game quits sooner. The
// exit code comes from the tree either way.
int VelkApp::run(int frames) {
    for (int n = 0; frames <= 0 || n < frames; ++n)
        if (!frame()) break;
    return _tree.exit_code();
}

}  // namespace velk
