#pragma once
// The opening rack animation of a pool game: the rack frame comes down, the
// object balls drop into it one after another, the frame slides away, the
// cue ball drops onto the head spot and the cue slides in, while the camera
// swings up from a low oblique view to the straight-down view of play. It
// blocks play while it runs, ends at once on any key, button or touch press
// and in carom and snooker, and announces its end with `finished`. The
// process's very first run can show a logo card first.
#include <memory>
#include <vector>

#include "engine/core/signal.h"
#include "engine/core/node.h"
#include "engine/scene/transform_3d.h"
#include "game/game_host.h"

namespace velk {

class Camera3D;
class CanvasLayer;
class Control;
class CueView;
class Node3D;
class ShotInput;
class SpinSelector;
class TableView;
class Tween;

class IntroAnimation : public Node, public GameHost::Intro {
public:
    static constexpr double G = 9.81;
    static constexpr const char* LOGO_TEXTURE = "assets/branding/logo_dark_2400x1400.png";
    static constexpr double LOGO_FADE_IN = 0.4;
    static constexpr double LOGO_HOLD = 0.7;
    static constexpr double LOGO_FADE_OUT = 0.4;
    static constexpr double BALL_DROP_H = 0.6;
    static constexpr double CUE_DROP_H = 0.4;

    IntroAnimation();
    ~IntroAnimation() override;

    bool playing = false;
    bool pending = false;
    bool manual = false;
    bool auto_play_disabled = false;
    double total_time = 3.2;
    static bool logo_shown;  // one value for the whole process

    Signal<> finished;

    void setup(Node* game, TableView* view, ShotInput* input, SpinSelector* spin, CueView* cue);
    void play();
    void skip();
    void step(double dt);
    bool busy() const { return playing || pending; }
    static double drop_height(double tau, double h);

    bool is_playing() const override { return playing; }
    bool is_busy() const override { return busy(); }
    // The order in which the object balls drop (from the last play).
    const std::vector<int>& drop_order() const { return _order; }
    // Time into the table animation.
    double elapsed() const { return _time; }
    bool logo_card_shown() const { return _logo != nullptr; }

protected:
    void _input(const InputEvent& event) override;

private:
    void start_table();
    void apply(double time);
    void place_camera(double s);
    void end();
    void show_logo();
    void free_logo();
    GameHost* host() const;

    Node* _game = nullptr;
    TableView* _view = nullptr;
    ShotInput* _input_node = nullptr;
    SpinSelector* _spin = nullptr;
    CueView* _cue = nullptr;
    Camera3D* _camera = nullptr;
    Node3D* _rack = nullptr;
    Transform3D _rack_rest;
    std::shared_ptr<Tween> _tween;
    std::shared_ptr<Tween> _logo_tween;
    CanvasLayer* _logo = nullptr;
    std::vector<int> _order;
    int _saved_filter = 0;
    double _time = 0.0;
};

}  // namespace velk
