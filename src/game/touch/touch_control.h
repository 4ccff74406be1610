#pragma once
// A self-drawn phone control that follows one finger at a time: the first
// finger pressed on it. Every press on it is consumed, taken or not; the
// finger it follows is heard wherever it goes until it lifts (the interface
// only routes touches to the control under them), and no one else hears it.
#include <glm/vec2.hpp>

#include "engine/ui/control.h"

namespace velk {

class TouchControl : public Control {
public:
    explicit TouchControl(std::string name = {});

    // The followed finger, -1 while idle.
    int finger() const { return _finger; }
    bool held() const { return _finger >= 0; }

    void _gui_input(const InputEvent& event) override;

protected:
    // A finger pressed on the control while it follows none; true takes it.
    virtual bool _touch_pressed(glm::vec2 local) = 0;
    virtual void _touch_dragged(glm::vec2 local) {}
    // The followed finger lifted (the control has already let it go).
    virtual void _touch_lifted(glm::vec2 local, bool canceled) {}
    // Stops following the finger without a lift.
    void let_go() { _finger = -1; }

    void _input(const InputEvent& event) override;

private:
    glm::vec2 to_local(glm::vec2 view_point) const;
    int _finger = -1;
};

}  // namespace velk
