#pragma once
// The modal question before leaving the application ("exit") or the match
// ("quit_match"): a card with a door icon, the question and Yes / No. No
// holds the default focus; a back request answers no.
#include <string>

#include "game/flow/flow_screen.h"

namespace velk {

class FlowButton;

class ConfirmDialog : public FlowScreen {
public:
    explicit ConfirmDialog(std::string kind = "exit");

    Signal<bool> answered;

    const std::string& kind() const { return _kind; }
    // "CONFIRM_EXIT_MSG" for "exit", "CONFIRM_QUIT_MATCH_MSG" for any other kind.
    std::string message_key() const;
    // Plays "back" and answers no.
    bool on_back() override;

    FlowButton* btn_yes = nullptr;
    FlowButton* btn_no = nullptr;

protected:
    void _build() override;

private:
    std::string _kind;
};

// The dialog's round icon: a navy disc with the door glyph.
class DoorIcon : public Control {
public:
    DoorIcon();

protected:
    void _draw(Canvas& canvas) override;
};

}  // namespace velk
