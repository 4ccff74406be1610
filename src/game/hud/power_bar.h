#pragma once
// The desktop power gauge under the table: shown only while a pull is in
// progress (the player's or the computer's), a fill from green to
// red-orange by the power. A display only: every pointer event passes.
#include "engine/ui/control.h"

namespace velk {

class ShotInput;

class PowerBar : public Control {
public:
    PowerBar();
    // The shot input it shows; found as the scene root's ShotInput on entering the tree.
    ShotInput* input = nullptr;
    // One frame (what the frame callback runs).
    void update();

protected:
    void _enter_tree() override;
    void _process(double) override { update(); }
    void _draw(Canvas& canvas) override;
};

}  // namespace velk
