#pragma once
// The ball-in-hand hand: while a cue ball is being placed, a hand picture
// holds the ghost ball, an open hand that pulses until the player first
// handles the ball, a grabbing hand while it is dragged, and a placement
// hint in the table area. The computer's placements show its hand, without
// the hint. It only draws; it takes no input.
#include <functional>
#include <memory>
#include <string>

#include "engine/render/texture.h"
#include "engine/ui/control.h"
#include "game/hud/hand_geometry.h"

namespace velk {

class Font;
class GameHost;
class MatchController;
class ShotInput;

class HandOverlay : public Control {
public:
    using Pose = HandGeometry::Pose;

    HandOverlay();

    Pose pose = Pose::OPEN;
    bool hint_pulse = false;
    bool shown = false;
    // The table area for a screen size; the desktop area between 3 % side
    // margins and 14 % bands unless the root hands in its own (touch mode).
    std::function<Rect2(glm::vec2)> avail_source;

    void setup(GameHost* root, MatchController* ctl, ShotInput* input);
    double time_shown() const { return _time; }
    const std::string& hint_text() const { return _hint; }
    Rect2 avail(glm::vec2 screen) const;
    bool touch_mode() const;
    // The ghost ball on the screen: centre and radius in pixels; false without a camera.
    bool ghost_on_screen(glm::vec2& centre, float& radius) const;
    // The picture drawn for a pose at a size (the 512 px one above 160 px).
    TextureRef picture(Pose pose, float side) const;

    static Rect2 desktop_avail(glm::vec2 screen);

protected:
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    void refresh_hint();
    GameHost* _root = nullptr;
    MatchController* _ctl = nullptr;
    ShotInput* _input = nullptr;
    TextureRef _open, _open_small, _grab, _grab_small;
    std::string _hint;
    double _time = 0.0;
};

}  // namespace velk
