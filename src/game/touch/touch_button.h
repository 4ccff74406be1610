#pragma once
// A small square button of the phone controls (the camera toggle, the view
// reset): it follows the finger pressed on it and acts when that finger
// lifts inside it, unless the system cancelled the touch. Mouse events are
// not its business (the desktop turns the mouse into touches in touch mode).
#include <string>

#include "engine/core/signal.h"
#include "game/touch/touch_control.h"

namespace velk {

class TouchButton : public TouchControl {
public:
    explicit TouchButton(std::string name = "TouchButton", std::string icon = "camera_top");

    Signal<> pressed;
    Color accent;  // the border: NAVY_LIGHT

    const std::string& icon() const { return _icon; }
    void set_icon(const std::string& name);
    bool is_down() const { return held(); }
    bool is_inside() const { return _inside; }
    // The reset icon of a button of size unit s (half the shorter side) at c.
    static void draw_reset_icon(Canvas& canvas, glm::vec2 c, float s, Color color);

protected:
    bool _touch_pressed(glm::vec2 local) override;
    void _touch_dragged(glm::vec2 local) override;
    void _touch_lifted(glm::vec2 local, bool canceled) override;
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    bool inside(glm::vec2 local) const { return Rect2({0.0f, 0.0f}, size()).has_point(local); }
    std::string _icon;
    bool _inside = false;
};

}  // namespace velk
