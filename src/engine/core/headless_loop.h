#pragma once

#include <functional>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"

namespace velk {

// Steps a scene tree frame by frame with a fixed dt and no window, for tests
// and headless tools. It installs its own manual clock (monotonic and wall
// time move by dt each frame) for its lifetime.
class HeadlessLoop {
public:
    static constexpr double DEFAULT_DT = 1.0 / 60.0;

    explicit HeadlessLoop(SceneTree& tree, double dt = DEFAULT_DT,
                          int64_t start_unix_msec = 1'767'225'600'000);
    ~HeadlessLoop();
    HeadlessLoop(const HeadlessLoop&) = delete;
    HeadlessLoop& operator=(const HeadlessLoop&) = delete;

    // Delivered, in order, at the start of the next frame.
    void push_input(InputEvent event);
    // Steps frames; stops early when the tree asks to quit.
    void step(int frames = 1);
    // Steps until done() holds (checked before each frame) or max_frames
    // passed; returns the frames stepped.
    int run_until(const std::function<bool()>& done, int max_frames);
    // Steps frames covering at least the given time.
    void advance(double seconds);

    double dt() const { return _dt; }
    double time() const { return _time; }
    uint64_t frames() const { return _frames; }
    ManualClock& clock() { return _clock; }
    SceneTree& tree() { return _tree; }

private:
    void frame();

    SceneTree& _tree;
    double _dt;
    double _time = 0.0;
    uint64_t _frames = 0;
    ManualClock _clock;
    const Clock* _previous;
    std::vector<InputEvent> _pending;
};

}  // namespace velk
