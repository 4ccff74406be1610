#pragma once
// Mouse-to-touch emulation: the left mouse button acts as finger 0, so touch
// controls can be used and tested on a desktop. The mouse events still go
// through; the touch events follow each of them.
#include <cstdint>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/platform/double_tap.h"

namespace velk {

class TouchEmulation {
public:
    // What the game asks of the window's emulation (the game scene turns it
    // on in touch mode); the real-time loop follows it every frame.
    static void request(bool on);
    static bool requested();
    // Requests made so far: the loop applies a new one once.
    static std::uint64_t request_count();

    void set_enabled(bool on);
    bool enabled() const { return _enabled; }
    // Appends ev and, when emulating, the touch event it makes.
    void feed(const InputEvent& ev, std::vector<InputEvent>& out);

private:
    bool _enabled = false;
    bool _down = false;
    Vec2f _last;
    DoubleTapDetector _taps;  // timed by the engine's monotonic clock
};

}  // namespace velk
