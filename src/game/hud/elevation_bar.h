#pragma once
// The cue-elevation gauge beside the power bar: the elevation in use as a
// fill from the bottom, the rail's forced minimum as a hatched zone, and a
// red outline with a warning sign when the cue cannot clear the rail at all.
// Redrawn only when one of the three shown values changes.
#include <optional>

#include "engine/ui/control.h"

namespace velk {

class ShotInput;

class ElevationBar : public Control {
public:
    ElevationBar();
    ShotInput* input = nullptr;
    void update();
    // Times the bar recorded itself (tests read it).
    int draws = 0;

protected:
    void _enter_tree() override;
    void _process(double) override { update(); }
    void _draw(Canvas& canvas) override;

private:
    struct Shown {
        double elevation = 0, minimum = 0;
        bool limited = false;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> _shown;
};

}  // namespace velk
