#pragma once
#include <string>

#include "engine/ui/control.h"

namespace velk {

// FlowSlider: a 0 to 100 percent slider with a knob and a read-out. A press
// or drag sets the whole percent under the pointer; left and right move by
// `step`, or by 1 with Shift held.
class FlowSlider : public Control {
public:
    FlowSlider();

    Signal<double> value_changed;

    // Clamped to 0..100; emits nothing.
    void set_value(double v);
    double value() const { return _value; }
    double step = 5.0;
    // Moves by delta (clamped, not rounded); emits when it changed.
    void nudge(double delta);
    // The track: (0.35 h, h / 2 - 6, w - min(72, 0.22 w) - 0.7 h, 12).
    Rect2 track() const;
    // The whole percent under a pointer x (halves up).
    double value_at(float x) const;
    // The read-out: the value rounded half up, as "37%".
    std::string readout() const;
    bool dragging() const { return _drag; }

    void _gui_input(const InputEvent& ev) override;

protected:
    void _draw(Canvas& canvas) override;

private:
    void set_from_pointer(float x);
    double _value = 100.0;
    bool _drag = false;
};

}  // namespace velk
