#pragma once
// Puts the chalk model into play: judges every released stroke (automatic
// chalking, the miscue test, the wear), announces miscues, runs the
// chalking action that the chalk button or C starts (the chalking card),
// refills, tints the cue tip by the level, feeds the spin selector's safe
// ring and the chalk button every frame, and reminds a player whose chalk
// is low. The 3D chalking variant (a chalk cube on the rail) is not built:
// the card is the only chalking picture.
#include <array>
#include <memory>

#include <glm/vec4.hpp>

#include "engine/core/node.h"
#include "game/chalk/chalk_state.h"
#include "game/game_host.h"

namespace velk {

class ChalkOverlay;
class CueView;
class GameScene;
class SceneTimer;
class ShotInput;
class SpinSelector;
class StandardMaterial;
class TableView;
struct ShotResult;

class ChalkController : public Node, public GameHost::ChalkCtl {
public:
    static constexpr double REMINDER_DELAY = 2.5;

    ChalkController();
    ~ChalkController() override;

    bool enabled = true;
    ChalkState state;
    bool chalking = false;
    double chalk_time = 0.0;
    ShotAdjustment last_result;
    ChalkOverlay* overlay = nullptr;

    void setup(GameScene* root, TableView* view, ShotInput* input, SpinSelector* spin, CueView* cue);
    ShotAdjustment adjust_shot(Vec2 dir, double v0, Vec2 offset, double elevation, double power) override;
    bool can_chalk() const;
    bool start_chalking();
    void skip_chalking() { finish(false); }
    void cancel_chalking() { finish(false); }
    void set_overlay(ChalkOverlay* card);
    int player() const;
    int difficulty() const;
    double duration() const;
    bool in_last_seconds() const;
    static glm::dvec4 tip_color_for(double level);
    // One frame (what the frame callback runs).
    void advance(double delta);

    StandardMaterial* tip_material() const { return _tip.get(); }
    bool low_hint_given(int p) const { return _low_hint[p == 1 ? 1 : 0]; }
    bool puff_given() const { return _puff_given; }

protected:
    void _process(double delta) override { advance(delta); }
    void _unhandled_input(const InputEvent& event) override;

private:
    void refill();
    void finish(bool completed);
    void tint(bool forced);
    void on_new_match();
    void on_result(const ShotResult& result);
    static int64_t new_seed();

    GameScene* _root = nullptr;
    TableView* _view = nullptr;
    ShotInput* _input = nullptr;
    SpinSelector* _spin = nullptr;
    CueView* _cue = nullptr;
    int _chalking_player = 0;
    bool _puff_given = false;
    bool _refill_given = false;
    double _last_tint = -1.0;
    std::array<bool, 2> _low_hint{false, false};
    std::shared_ptr<StandardMaterial> _tip;
    std::shared_ptr<SceneTimer> _reminder;
};

}  // namespace velk
