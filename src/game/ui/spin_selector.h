#pragma once
// The spin selector: where the player picks the point of the cue ball that
// the tip strikes. A dial dragged with the mouse or a finger on the desktop;
// in touch mode a compact button that also shows the cue elevation and opens
// the spin panel when tapped. Its value is the tip offset in metres.
#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/ui/control.h"
#include "physics/vec2.h"

namespace velk {

class SpinSelector : public Control {
public:
    // What gates the widget in touch mode and feeds its power ring and the
    // button's elevation badge: the shot input.
    class Gate {
    public:
        virtual ~Gate() = default;
        virtual bool accepts_aim() const = 0;
        virtual double gate_power() const = 0;
        virtual double cue_elevation_deg() = 0;
    };

    static constexpr double GUIDE_FADE_IN = 0.12;
    static constexpr double GUIDE_FADE_OUT = 0.35;
    static constexpr Color GUIDE_COL{0.1f, 0.12f, 0.18f};

    SpinSelector();

    Signal<Vec2> offset_changed;  // metres, x to the right, y up
    Signal<> tapped;

    glm::dvec2 norm{0.0, 0.0};  // ball radii, screen orientation (y down)
    int style = 0;              // the cue-ball style (setting game/cue_ball_style)
    double safe_ratio = 1.0;
    Gate* touch_gate = nullptr;
    double displayed_power = 0.0;
    double guide_alpha = 0.0;

    bool button_mode() const { return _button_mode; }
    void set_button_mode(bool on);

    Vec2 get_spin_offset() const;
    // Stored as given, with no limit applied.
    void set_spin_offset(Vec2 offset);
    void set_safe_ratio(double ratio);
    void set_style(int s);
    // The colour of an elevation: light blue, WARN from 20 degrees, DANGER from 29.99.
    static Color elevation_color(double degrees);
    bool is_in_warning() const;
    bool is_dragging() const;
    double button_elevation() const;
    // While on, the widget lets pointer events pass as if it were not there.
    void set_pointer_ignored(bool on);

    void _gui_input(const InputEvent& event) override;

protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;

private:
    Gate* power_source() const;
    bool gate_open() const { return !touch_gate || touch_gate->accepts_aim(); }
    void set_from_position(glm::vec2 local);
    void button_input(const InputEvent& event);
    void draw_guides_ring_marker(Canvas& canvas, glm::vec2 c, float r, bool limit_circles);
    void draw_badge(Canvas& canvas, float r);

    bool _button_mode = false;
    bool _dragging = false;
    int _touch_idx = -1;
    bool _touch_inside = false;
    double _last_elev_drawn = -1.0;
    Gate* _scene_source = nullptr;
    bool _looked_up = false;
};

}  // namespace velk
