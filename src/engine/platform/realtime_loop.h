#pragma once
// The real-time frame loop: each frame polls the window, hands the input to
// the scene tree (through the mouse-to-touch emulation), steps the tree by
// the measured frame time, draws and presents. The tree's mouse capture
// requests reach the window.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/platform/touch_emulation.h"
#include "engine/platform/window.h"
#include "engine/render/canvas_batch.h"
#include "engine/scene/viewport.h"

namespace velk {

class Gui;
class AudioDevice;

class RealtimeLoop {
public:
    RealtimeLoop(SceneTree& tree, Window& window);
    ~RealtimeLoop();
    RealtimeLoop(const RealtimeLoop&) = delete;
    RealtimeLoop& operator=(const RealtimeLoop&) = delete;

    // Draws one frame into the window (the views); runs after the step.
    void set_draw(std::function<void(Window&)> draw) { _draw = std::move(draw); }
    // The view shown in the window: the tree's main view, sized to the
    // window and drawn every frame before the draw callback. Not owned.
    void set_main_view(Viewport* view);
    // The interface drawn over the main view each frame, sized to the
    // window; its cursor and typed-text requests reach the window. Not owned.
    void set_interface(Gui* gui);
    // The audio output, pulled once per frame after the step (positions,
    // ends; the null device's time). Not owned.
    void set_audio(AudioDevice* device) { _audio = device; }
    TouchEmulation& touch_emulation() { return _touch; }
    // Frames per second at most (0: as fast as presenting allows). For
    // windows whose driver refuses vsync, so the loop does not spin.
    void set_max_fps(int fps) { _max_fps = fps > 0 ? fps : 0; }
    int max_fps() const { return _max_fps; }

    // One frame; false once the tree asked to quit.
    bool iterate();
    // Frames until the tree quits (or max_frames, when above 0); returns the
    // tree's exit code.
    int run(int max_frames = 0);

    // Saves the next frame's picture as a PNG; the result reaches done.
    void request_screenshot(std::string path,
                            std::function<void(bool ok, const std::string& error)> done = {});

    double last_delta() const { return _delta; }
    uint64_t frames() const { return _frames; }

private:
    SceneTree& _tree;
    Window& _window;
    std::function<void(Window&)> _draw;
    Viewport* _main = nullptr;
    Gui* _gui = nullptr;
    CanvasBatch _batch;
    Connection _cursor_link, _text_link, _capture_link;
    AudioDevice* _audio = nullptr;
    TouchEmulation _touch;
    std::vector<InputEvent> _polled;
    std::vector<InputEvent> _events;
    uint64_t _last_usec = 0;
    bool _started = false;
    double _delta = 0.0;
    uint64_t _frames = 0;
    int _max_fps = 0;
    std::chrono::steady_clock::time_point _next_frame{};
    std::string _shot_path;
    std::function<void(bool, const std::string&)> _shot_done;
    std::uint64_t _touch_requests_seen = 0;  // the game's emulation requests applied so far
};

}  // namespace velk
