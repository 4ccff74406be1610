#pragma once
// The game as a program: the scene tree with the application root, the
// interface, the main view and the sound output, driven either by a window
// at the measured frame time or headless on the null backends at a fixed
// 1/60 s. The executable and the tests that drive the whole game build it
// the same way.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/core/headless_loop.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/realtime_loop.h"
#include "engine/platform/window.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/flow/app_flow.h"

namespace velk {

struct AppOptions {
    bool headless = false;
    int frames = 0;  // 0: until the application quits
    bool emulate_touch = false;
    glm::ivec2 size{1280, 720};
    bool vsync = true;
    // Sets the root's fields before it enters the tree (a driving script's timings).
    std::function<void(AppFlow&)> configure;
};

// The command line: options, or a message with the exit code to end with
// (0 after --help, 2 for a bad flag).
struct ParsedArgs {
    AppOptions options;
    bool run = true;
    int exit_code = 0;
    std::string message;
};
ParsedArgs parse_args(int argc, const char* const* argv);

class VelkApp {
public:
    // Null with the reason when no window or no GL context can be made.
    static std::unique_ptr<VelkApp> create(const AppOptions& options, std::string* error = nullptr);
    ~VelkApp();
    VelkApp(const VelkApp&) = delete;
    VelkApp& operator=(const VelkApp&) = delete;

    // Frames until the root quits (or `frames`, above 0); the exit code.
    int run(int frames = 0);
    // One frame; false once the application asked to quit.
    bool frame();

    SceneTree& tree() { return _tree; }
    AppFlow& root() { return *_root; }
    Gui& gui() { return *_gui; }
    Window* window() { return _window.get(); }
    RealtimeLoop* loop() { return _loop.get(); }
    HeadlessLoop* headless() { return _headless.get(); }
    Viewport& main_view() { return *_main; }

private:
    VelkApp() = default;

    AppOptions _options;
    SceneTree _tree;
    std::unique_ptr<Window> _window;
    std::unique_ptr<Gui> _gui;
    Connection _texts;
    std::unique_ptr<Viewport> _main;
    std::unique_ptr<RealtimeLoop> _loop;
    std::unique_ptr<HeadlessLoop> _headless;
    Mixer* _mixer = nullptr;
    std::unique_ptr<AudioDevice> _audio;
    AppFlow* _root = nullptr;
};

}  // namespace velk
