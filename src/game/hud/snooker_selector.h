#pragma once
// The snooker ball-on label: one line under the top panel naming the ball
// on and its value while a snooker frame is played. Read-only: a colour is
// nominated by aiming at it.
#include <string>

#include "engine/ui/control.h"

namespace velk {

class GameHost;
class Label;
class MatchController;

class SnookerSelector : public Control {
public:
    SnookerSelector();

    void setup(GameHost* root, MatchController* ctl);
    Label* label() const { return _label; }
    // The key of the ball's name: "SN_RED" for a red, the colour's name for 16 to 21.
    static std::string_view name_key(int id);
    // The text for the ball on (the first legal ball of the player to shoot).
    std::string text() const;
    void update(glm::vec2 viewport);

protected:
    void _process(double delta) override;

private:
    GameHost* _root = nullptr;
    MatchController* _ctl = nullptr;
    Label* _label = nullptr;
};

}  // namespace velk
