#pragma once
// A hold-to-rotate aim strip of the phone controls: the finger pressed on it
// and moved up turns the aim counter-clockwise, moved down clockwise, at one
// steady speed beyond a small dead zone for as long as it is held. The touch
// HUD has a fine one (3 degrees per second) and a coarse one (36).
#include "game/touch/touch_control.h"

namespace velk {

class ShotInput;

class FineAimStrip : public TouchControl {
public:
    static constexpr double DEG_PER_SEC = 3.0;
    static constexpr double DEAD_ZONE = 0.08;

    explicit FineAimStrip(std::string name = "FineAimStrip", double sensitivity = 1.0);

    ShotInput* input = nullptr;
    double sensitivity = 1.0;
    bool vertical = true;
    double deflection = 0.0;  // -1..1, 0 while idle

    double travel() const;  // pixels from the centre to either end of the handle's way
    double draw_alpha() const;

protected:
    bool _touch_pressed(glm::vec2 local) override;
    void _touch_dragged(glm::vec2 local) override;
    void _touch_lifted(glm::vec2 local, bool canceled) override;
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;

private:
    double along(glm::vec2 local) const { return vertical ? local.y : local.x; }
    void release();
    double _press = 0.0;
};

}  // namespace velk
