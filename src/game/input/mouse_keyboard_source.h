#pragma once
// The desktop back-end: aiming at the pointer, pulling back with a held button
// to set the power, releasing to shoot, cancelling, elevation steps on the
// wheel, keyboard nudges, called-pocket clicks, the break drag of the cue ball
// and the camera zoom. Only pointer bookkeeping lives here; the aiming state
// is the shot input's.
#include <glm/vec3.hpp>

#include "game/input/input_source.h"

namespace velk {

class MouseKeyboardSource : public InputSource {
public:
    bool handle(const InputEvent& event) override;
    void reset() override;

    glm::dvec3 _press_hit{0.0};
    bool _ball_drag = false;
    glm::dvec3 _ball_grab{0.0};
    MouseButton _pull_button = MouseButton::NONE;

private:
    bool refused() const;
    bool aiming() const;
    void on_button(const MouseButtonEvent& b);
    void on_motion(const MouseMotionEvent& m);
    void on_key(const KeyEvent& k);
    void begin_pull(MouseButton b, Vec2f pos);
    void end_pull(MouseButton b);
    bool try_break_drag(Vec2f pos);
};

}  // namespace velk
