/*
 * Runs one frame per iterate(): input is polled, passed through touch emulation and pushed to the
 * tree, then the tree, interface and audio advance by the same delta. Drawing goes from back to
 * front, with the main view first, then the interface and the extra draw callback, and ends with
 * any screenshot, the present and the frame limit. Signal links carry mouse, cursor and text-input
 * requests back to the window.
 */
#include "engine/platform/realtime_loop.h"

#include <algorithm>
#include <thread>

#include "engine/audio/audio_device.h"
#include "engine/core/clock.h"
#include "engine/ui/gui.h"

namespace velk {

RealtimeLoop::RealtimeLoop(SceneTree& tree, Window& window) : _tree(tree), _window(window) {
    _capture_link = tree.mouse_capture_requested.connect(
        [this](bool on) { _window.set_mouse_mode(on ? MouseMode::CAPTURED : MouseMode::VISIBLE); });
}

void RealtimeLoop::set_interface(Gui* gui) {
    // The old links go first, so a replaced interface can no longer change the cursor or text
    // input. Null simply detaches.
    _cursor_link.disconnect();
    _text_link.disconnect();
    _gui = gui;
    if (!gui) return;
    gui->set_view_size(glm::vec2(_window.size()));
    _cursor_link = gui->cursor_changed.connect([this](CursorShape s) { _window.set_cursor(s); });
    _text_link = gui->text_input_changed.connect([this](bool on) { _window.set_text_input(on); });
    // The link reports only later changes, so the present state is copied once.
    _window.set_text_input(gui->text_input_active());
}

RealtimeLoop::~RealtimeLoop() {
    // The links' callbacks hold this loop's pointer and must not outlive it.
    _cursor_link.disconnect();
    _capture_link.disconnect();
    _text_link.disconnect();
    // Clears the tree's main view only if it is still the one set here.
    if (_main && Viewport::main_of(&_tree) == _main) Viewport::set_main(&_tree, nullptr);
}

void RealtimeLoop::set_main_view(Viewport* view) {
    _main = view;
    Viewport::set_main(&_tree, view);
    if (!view) return;
    view->set_world_root(_tree.root());
    view->to_screen = true;
    view->set_size(_window.size());
}

void RealtimeLoop::request_screenshot(std::string path, std::function<void(bool, const std::string&)> done) {
    _shot_path = std::move(path);
    _shot_done = std::move(done);
}

bool RealtimeLoop::iterate() {
    if (_tree.is_quit_requested()) return false;
    uint64_t now = monotonic_usec();
    // The first frame has no earlier time and gets 0, as does a clock that has not advanced; this
    // also keeps the unsigned difference from wrapping.
    _delta = _started && now > _last_usec ? double(now - _last_usec) * 1e-6 : 0.0;
    _last_usec = now;
    _started = true;

    _polled.clear();
    _events.clear();
    _window.poll_events(_polled);
    if (_gui) _gui->set_view_size(glm::vec2(_window.size()));
    // Comparing counts applies each request once, rather than forcing the setting every frame.
    if (TouchEmulation::request_count() != _touch_requests_seen) {
        _touch_requests_seen = TouchEmulation::request_count();
        _touch.set_enabled(TouchEmulation::requested());
    }
    for (const InputEvent& ev : _polled) _touch.feed(ev, _events);
    for (const InputEvent& ev : _events) {
        _tree.push_input(ev);
        if (_tree.is_quit_requested()) return false;
    }

    _tree.step(_delta);
    if (_gui) _gui->update(_delta);
    if (_audio) _audio->pump(_delta);
    ++_frames;

    // The main view covers the whole window when it draws: no clear first.
    bool covered = false;
    if (_main) {
        _main->set_size(_window.size());
        covered = _main->render(_window.backend());
    }
    if (!covered) _window.clear(0.0f, 0.0f, 0.0f);
    if (_gui) {
        _batch.clear();
        _gui->draw(_batch);
        ViewTarget screen;
        screen.id = 0;
        screen.size = _window.size();
        screen.to_screen = true;
        _window.backend().render_canvas(_batch, screen);
    }
    if (_draw) _draw(_window);
    if (!_shot_path.empty()) {
        // The request is moved out and cleared before the callback runs, so the callback can ask
        // for another picture, taken next frame.
        std::string path = std::move(_shot_path);
        auto done = std::move(_shot_done);
        _shot_path.clear();
        _shot_done = nullptr;
        Image img;
        std::string error;
        bool ok = _window.read_screen(img);
        if (!ok)
            error = "could not read the window's picture";
        else
            ok = image_io::save_png(path, img, &error);
        if (done) done(ok, error);
    }
    _window.present();
    if (_max_fps > 0) {
        // Wait out the rest of the frame's share of the second; a late frame
        // starts the count again rather than rushing to catch up.
        auto now_t = std::chrono::steady_clock::now();
        auto period = std::chrono::microseconds(1'000'000 / _max_fps);
        if (_next_frame > now_t) std::this_thread::sleep_until(_next_frame);
        // At 60 fps the period is 16666 microseconds. On time, the next target is the old one plus
        // that; when late, it is now plus that.
        _next_frame = std::max(_next_frame, now_t) + period;
    }
    return !_tree.is_quit_requested();
}

int RealtimeLoop::run(int max_frames) {
    int n = 0;
    while (iterate()) {
        // Zero or a negative max_frames means no limit.
        if (max_frames > 0 && ++n >= max_frames) break;
    }
    return _tree.exit_code();
}

}  // namespace velk
