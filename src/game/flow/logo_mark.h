#pragma once
// LogoMark: the game's logo drawn from shapes and text at any size: a black
// 8-ball with a gold ring and crown, the word "VELK" in gold, and a red
// ribbon with gold edges and swallow tails carrying "RAROREDAV". Drawn in a
// 420 by 300 design space, uniformly scaled and centred in the control.
#include <glm/vec2.hpp>

#include "engine/ui/control.h"

namespace velk {

class LogoMark : public Control {
public:
    static constexpr glm::vec2 DESIGN{420.0f, 300.0f};

    LogoMark();

    void set_show_ball(bool on);
    bool show_ball() const { return _show_ball; }

    // The design-to-control transform: scale k = min(w / 420, h / 300) about
    // the top left, shifted to centre.
    Transform2D design_transform() const;
    // Word baseline: 204 with the ball, 150 without.
    float word_baseline() const { return _show_ball ? 204.0f : 150.0f; }
    // The ribbon's top and bottom in design units.
    float ribbon_top() const { return word_baseline() + 14.0f; }
    float ribbon_bottom() const { return ribbon_top() + 62.0f; }

protected:
    void _draw(Canvas& canvas) override;

private:
    bool _show_ball = true;
};

}  // namespace velk
