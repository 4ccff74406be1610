#pragma once
// The shared base of the shot input's back-ends: each turns the events no
// interface control consumed into the shot input's commands.
#include "engine/core/input_event.h"

namespace velk {

class ShotInput;

class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void setup(ShotInput* shot_input) { si = shot_input; }
    // True when the event was taken; the shot input does not use the answer.
    virtual bool handle(const InputEvent& event) { return false; }
    virtual void reset() {}

    ShotInput* si = nullptr;
};

}  // namespace velk
