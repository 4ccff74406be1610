#pragma once
// The main menu: the logo, the two game-mode buttons (against the computer,
// online) and the small profile, settings and exit buttons, with the build
// stamp in the safe area's bottom-right corner.
#include "game/flow/flow_screen.h"

namespace velk {

class FlowButton;
class GridContainer;
class HBoxContainer;
class Label;
class LogoMark;

class MainMenu : public FlowScreen {
public:
    MainMenu();

    // Shows or hides the exit button (phones have none).
    void set_show_exit(bool on);
    bool show_exit() const { return _show_exit; }

    FlowButton* btn_single = nullptr;
    FlowButton* btn_online = nullptr;
    FlowButton* btn_profile = nullptr;
    FlowButton* btn_settings = nullptr;
    FlowButton* btn_exit = nullptr;
    LogoMark* logo = nullptr;
    Label* stamp = nullptr;
    GridContainer* grid = nullptr;
    HBoxContainer* bottom_row = nullptr;

protected:
    void _build() override;
    void _on_layout() override;

private:
    bool _show_exit = true;
};

// A thin filled bar (the heading's gold rules).
class RuleBar : public Control {
public:
    RuleBar(glm::vec2 size, Color color);
    Color color;

protected:
    void _draw(Canvas& canvas) override;
};

}  // namespace velk
