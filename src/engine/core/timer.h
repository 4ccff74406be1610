#pragma once

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace velk {

// A one-shot timer made by SceneTree::create_timer. It counts down by the
// frame time and emits timeout once, in the frame in which it runs out; a
// pausable timer holds while the tree is paused.
class SceneTimer : public Object {
public:
    SceneTimer(double seconds, bool process_always) : _time_left(seconds), _process_always(process_always) {}

    double time_left() const { return _time_left > 0.0 ? _time_left : 0.0; }
    void set_time_left(double seconds) { _time_left = seconds; }
    bool process_always() const { return _process_always; }
    bool has_fired() const { return _fired; }
    // Stops the timer for good: it never fires.
    void cancel() { _cancelled = true; }
    bool is_cancelled() const { return _cancelled; }

    Signal<> timeout;

private:
    friend class SceneTree;
    // True when the timer is done (fired or cancelled) after this frame.
    bool advance(double delta, bool tree_paused);

    double _time_left;
    bool _process_always;
    bool _fired = false;
    bool _cancelled = false;
};

}  // namespace velk
