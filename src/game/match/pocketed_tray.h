#pragma once
// The object balls pocketed in the current game, in the order their fall
// into the pocket ended, sorted into rows by owner for the display. The top
// panel reads `rows` whenever the tray reports `changed`; the tray can also
// draw itself as a strip of labelled ball icons (the game switches that off).
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace velk {

class MatchController;
class TableView;
struct ShotResult;

struct TrayRows {
    bool open = true;          // no ownership split: every ball is neutral
    std::vector<int> neutral;  // balls without an owner
    std::vector<int> p1;       // player 0's group (8-ball, groups assigned)
    std::vector<int> p2;       // the other balls but the 8
    bool eight = false;        // the 8 is down (8-ball only)

    bool operator==(const TrayRows&) const = default;
};

class PocketedTray : public Control {
public:
    static constexpr float ICON_R = 12.0f;
    static constexpr float GAP = 5.0f;
    static constexpr float TOP = 52.0f;

    PocketedTray();

    std::vector<int> ids;
    bool draw_enabled = true;
    Signal<> changed;

    void setup(TableView* view, MatchController* ctl);
    void clear();
    void on_drop_finished(int id);
    void add_ball(int id);
    void remove_ball(int id);
    void on_result(const ShotResult& result);
    TrayRows rows() const;

protected:
    void _process(double delta) override;
    void _draw(Canvas& canvas) override;

private:
    float draw_block(Canvas& canvas, float x, const std::string& key, const std::vector<int>& balls) const;
    float block_width(const std::string& key, const std::vector<int>& balls) const;

    TableView* _view = nullptr;
    MatchController* _ctl = nullptr;
    int _last_group = -2;
    float _width = 0.0f;
};

}  // namespace velk
