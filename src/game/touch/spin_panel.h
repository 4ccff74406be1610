#pragma once
// The phone's spin panel: a modal card over the whole screen with a big spin
// dial, a reset button, a side view of cue and ball and an elevation slider
// in 2.5 degree steps that never goes below the rail-clearance minimum. It
// keeps nothing of its own: the dial drives the scene's spin widget and the
// slider the shot input's chosen elevation.
#include <glm/vec2.hpp>
#include <optional>
#include <string>

#include "engine/core/signal.h"
#include "game/touch/touch_control.h"
#include "game/ui/ui_layout.h"
#include "physics/vec2.h"

namespace velk {

class GameHost;
class ShotInput;
class SpinSelector;
class TurnTimer;

class SpinPanel : public TouchControl {
public:
    struct Layout {
        Rect2 panel;
        double pad = 0;
        Rect2 close, title, dial, reset, side, elev_label, slider, track, ends, hint;
    };
    // The side view's figure: the cue ball on the cloth and the cue at the
    // elevation, touching the ball at the strike point's height.
    struct SideGeometry {
        Rect2 box;
        float cloth_y = 0, cloth_h = 0;
        glm::vec2 ball{0.0f};
        float rb = 0;
        glm::vec2 tip{0.0f}, butt{0.0f};
        float tip_w = 0, butt_w = 0;
        float arc_r = 0;
    };

    static constexpr float SLIDER_GROW_X = 24.0f, SLIDER_GROW_Y = 8.0f;

    SpinPanel();

    Signal<> opened;
    Signal<> closed;

    bool is_open = false;
    std::optional<Layout> layout;
    std::optional<UILayout::Insets> insets_override;
    SpinSelector* dial = nullptr;  // "BigSpinDial"

    void setup(GameHost* root, ShotInput* input, SpinSelector* spin, TurnTimer* timer);
    bool can_open() const;
    bool in_last_seconds() const;
    bool open();
    void close();
    void relayout();
    static Layout compute(glm::dvec2 screen, const UILayout::Insets& insets = {});
    static SideGeometry side_geometry(const Rect2& side, double elevation_deg, double norm_y);
    // The press target of a point: "outside", "close", "reset", "slider" or "panel".
    std::string target_at(glm::vec2 p) const;
    // The elevation a slider point asks for (before the shot input's snapping).
    double elevation_at(float x) const;
    float track_x_of(double elevation_deg) const;
    const std::string& press_target() const { return _target; }

    void _gui_input(const InputEvent& event) override;

protected:
    bool _touch_pressed(glm::vec2 local) override;
    void _touch_dragged(glm::vec2 local) override;
    void _touch_lifted(glm::vec2 local, bool canceled) override;
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;
    void _notification(ControlNote what) override;

private:
    glm::vec2 screen_size() const;
    void set_elevation_from(float x);
    void sync_dial();
    void on_dial_offset(Vec2 offset);
    bool paused() const;
    void draw_side(Canvas& canvas, double e);
    void draw_slider(Canvas& canvas, double e, double mn, float fs);

    GameHost* _root = nullptr;
    ShotInput* _input = nullptr;
    SpinSelector* _spin = nullptr;
    TurnTimer* _timer = nullptr;
    std::string _target;
    bool _on_target = false;
    double _drawn_e = -1.0, _drawn_min = -1.0;
    glm::vec2 _drawn_screen{-1.0f};
};

}  // namespace velk
