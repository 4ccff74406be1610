#pragma once
// Short vibrations of the phone: on every cue strike, once in a frame in
// which balls dropped, and on a foul. Only in touch mode, with the setting
// game/haptics on and the game not paused.
#include <cstddef>
#include <functional>

#include "engine/core/node.h"

namespace velk {

class GameHost;
class MatchController;
class TableView;
struct ShotResult;

class Haptics : public Node {
public:
    Haptics();
    ~Haptics() override;

    bool enabled = true;  // game/haptics
    // When set, every vibration that passes goes here instead of the device.
    std::function<void(int ms)> vibrate_hook;

    void setup(GameHost* root, TableView* view, MatchController* match);
    // A vibration of that length, dropped unless it may play now; true when it went out.
    bool vibrate(int ms);
    std::size_t pocket_cursor() const { return _cursor; }

protected:
    void _process(double delta) override;
    void _exit_tree() override;

private:
    void on_result(const ShotResult& result);
    GameHost* _root = nullptr;
    TableView* _view = nullptr;
    MatchController* _match = nullptr;
    std::size_t _cursor = 0;
    bool _listening = false;
};

}  // namespace velk
