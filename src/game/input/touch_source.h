#pragma once
// The touch back-end: the table as a touch surface. One finger turns the aim
// around the cue ball, drags the cue ball for the break, places the ball in
// hand, taps to confirm a placement or taps a pocket or ball to call it; two
// fingers pinch the camera. Shooting is the touch controls' business.
#include <glm/vec3.hpp>
#include <utility>
#include <vector>

#include "game/input/input_source.h"
#include "physics/vec2.h"

namespace velk {

class TouchSource : public InputSource {
public:
    enum class G { IDLE, AIM, PLACE, PINCH, BALL, TAP, POCKET };

    bool handle(const InputEvent& event) override;
    void reset() override;
    // The power bar began a pull: a pinch ends.
    void on_power_started();
    // Undoes an aim drag that moved or a break drag; true when it did.
    bool cancel_gesture();

    G gesture = G::IDLE;
    std::vector<std::pair<int, Vec2f>> _touches;  // fingers down, in order of pressing
    bool _blocked = false;
    int _aim_idx = -1;
    Vec2f _press_pos;
    double _aim_start_angle = 0.0;
    glm::dvec3 _prev_hit{0.0};
    bool _has_prev = false;
    bool _moved = false;
    int _pa = -1, _pb = -1;
    double _d0 = 0.0;
    double _zoom0 = 1.0;
    glm::dvec3 _anchor0{0.0};
    bool _anchor_ok = false;
    Vec2 _ghost_start;
    Vec2 _ball_start;
    glm::dvec3 _ball_grab{0.0};

private:
    Vec2f* finger(int index);
    bool placing() const;
    void finger_down(const TouchEvent& t);
    void finger_up(const TouchEvent& t);
    void finger_drag(const TouchDragEvent& d);
    void begin_one_finger(int index, Vec2f pos);
    void place_ghost_under(Vec2f pos);
    void aim_drag(Vec2f pos);
    void begin_pinch();
    void pinch_update();
    void undo_one_finger();
};

}  // namespace velk
