#pragma once
// The phone controls of a match: a full-screen holder (itself transparent to
// touches) that builds the power bar, the two aim strips, the camera and
// reset buttons and the spin panel once, lays them out from the touch layout
// on every camera fit, shows them in touch mode and moves the desktop bars
// out of the way.
#include <optional>

#include "engine/ui/control.h"
#include "game/touch/touch_layout.h"

namespace velk {

class FineAimStrip;
class GameHost;
class MatchController;
class ShotInput;
class SpinPanel;
class SpinSelector;
class TouchButton;
class TouchPowerBar;

class TouchHUD : public Control {
public:
    static constexpr double FINE_SENSITIVITY = 1.0;
    static constexpr double COARSE_SENSITIVITY = 12.0;

    TouchHUD();

    TouchPowerBar* power = nullptr;  // "TouchPowerBar"
    FineAimStrip* fine = nullptr;    // "FineAimStrip"
    FineAimStrip* coarse = nullptr;  // "NormalAimBar"
    TouchButton* cam_btn = nullptr;  // "CameraButton"
    TouchButton* reset_btn = nullptr;  // "ResetViewButton"
    SpinPanel* panel = nullptr;      // "SpinPanel", above every other control
    std::optional<TouchRects> rects;
    bool left_handed = false;

    // The root, the shot input and the spin widget are required; the
    // elevation bar, the chalk button and the match controller may be null.
    void setup(GameHost* root, ShotInput* input, SpinSelector* spin, Control* elevation_bar, Control* chalk_button,
               MatchController* match);
    void set_active(bool on);
    // Lays every control out; with a table rectangle of positive width the
    // chalk button and the spin widget go onto its near rail.
    TouchRects apply_layout(glm::dvec2 screen, const Insets& insets, std::optional<Box> table = std::nullopt);
    // The local player places the cue ball: the aim strips are hidden.
    bool local_ball_in_hand() const;

protected:
    void _process(double delta) override;

private:
    Control* desktop_power_bar() const;
    GameHost* _root = nullptr;
    ShotInput* _input = nullptr;
    SpinSelector* _spin = nullptr;
    Control* _elevation_bar = nullptr;
    Control* _chalk = nullptr;
    MatchController* _match = nullptr;
};

}  // namespace velk
