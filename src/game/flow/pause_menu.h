#pragma once
// The pause menu over a paused match: resume, restart (not online),
// settings and quit to the menu.
#include "game/flow/flow_screen.h"

namespace velk {

class FlowButton;

class PauseMenu : public FlowScreen {
public:
    PauseMenu();
    // Set before the screen enters the view: an online match cannot restart.
    bool online_match = false;

    FlowButton* btn_resume = nullptr;
    FlowButton* btn_restart = nullptr;  // null in an online match
    FlowButton* btn_settings = nullptr;
    FlowButton* btn_quit = nullptr;
    // The buttons shown, top to bottom.
    std::vector<FlowButton*> buttons() const;

protected:
    void _build() override;
};

}  // namespace velk
