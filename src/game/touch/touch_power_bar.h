#pragma once
// The phone's power bar: the player pulls its handle down from the top and
// lifts to shoot; dragging back into the top of the travel and lifting
// cancels. It only turns the finger into the shot input's pull commands.
#include "game/touch/touch_control.h"

namespace velk {

class ShotInput;

class TouchPowerBar : public TouchControl {
public:
    static constexpr double MAX_HANDLE = 96.0;
    static constexpr double PRESS_REACH = 1.6;  // handle diameters below the top that start a pull

    TouchPowerBar();

    ShotInput* input = nullptr;
    double x = 0.0;  // pull fraction, 0 at rest, 1 at the bottom of the travel

    double handle_d() const;
    double track_len() const;
    glm::dvec2 handle_center() const;
    bool in_cancel_zone() const;
    bool pulling() const { return held(); }
    // The opacity factor of the drawing: 1 while aiming is accepted or a pull is locked, else 0.4.
    double draw_alpha() const;

protected:
    bool _touch_pressed(glm::vec2 local) override;
    void _touch_dragged(glm::vec2 local) override;
    void _touch_lifted(glm::vec2 local, bool canceled) override;
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;

private:
    // Forgets the pull without telling the shot input, which ended it already.
    void drop_pull();
    double _press_y = 0.0;
};

}  // namespace velk
