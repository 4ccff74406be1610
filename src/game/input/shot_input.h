#pragma once
// The aiming state of the player to move (aim, power, elevation, the pull in
// progress, the locks) and the release of every shot a player or the
// computer makes. The back-ends turn pointer events into its commands; the
// release hands the stroke to the table view's strike_cue.
#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "game/cue_clearance.h"
#include "game/ui/spin_selector.h"
#include "physics/vec2.h"

namespace velk {

class Camera3D;
class GameHost;
class InputSource;
class MouseKeyboardSource;
class TableView;
class TouchSource;

class ShotInput : public Node, public SpinSelector::Gate {
public:
    enum class Mode { MOUSE, TOUCH };

    ShotInput();
    ~ShotInput() override;

    Signal<bool> mode_changed;  // touch
    Signal<> panel_dismiss;
    Signal<> elevation_changed;

    bool enabled = true;
    double aim_angle = 0.0;  // rad, table axes
    bool locked = false;
    double power = 0.0;
    double elevation_deg = 0.0;      // chosen, before the rail-clearance minimum
    double min_elevation_deg = 0.0;  // lowest elevation that clears the rails
    bool rail_limited = false;
    bool rmb_down = false;
    bool ai_locked = false;
    bool chalk_locked = false;
    double power_nudge = 0.0;
    bool aim_free_pulling = false;
    bool _cancelled = false;
    CueClearance _clear;
    // Cue x, cue y, aim, spin x, spin y of the last clearance search.
    std::optional<std::array<double, 5>> _clear_key;
    Mode mode = Mode::MOUSE;
    InputSource* source = nullptr;
    std::unique_ptr<MouseKeyboardSource> mouse_src;
    std::unique_ptr<TouchSource> touch_src;

    // Queries
    bool accepts_aim() const override;
    bool aim_adjustable() const;
    Vec2 aim_dir_sim() const;
    glm::dvec3 aim_dir_scene() const;
    double cue_elevation_deg() override;
    double physics_elevation_deg();
    double cue_elevation_rad();
    double physics_elevation_rad();
    bool is_touch_mode() const { return mode == Mode::TOUCH; }
    double gate_power() const override { return power; }
    // The camera ray through a screen point meets the plane at ball-centre height.
    std::optional<glm::dvec3> mouse_hit(Vec2f screen_pos) const;
    bool near_cue_ball(Vec2f screen_pos) const;
    // INPUT_AUTO, INPUT_MOUSE or INPUT_TOUCH of the game constants.
    static Mode resolve_mode(int preference = 0);
    static double power_from_pull(double pull_m);
    static double pull_shape(double x);

    // Commands of the back-ends and touch controls
    void aim_from_hit(const glm::dvec3& hit);
    void cmd_rotate_aim(double delta_rad);
    bool cmd_begin_pull();
    void cmd_set_power(double p);
    void cmd_end_pull(bool fire);
    void cancel_pull();
    void _cancel();
    void cmd_set_elevation(double deg);
    void step_elevation(int dir);
    void reset_elevation();
    void refresh_clearance();

    // Commands of the game, the computer, the online match and the root
    void set_enabled(bool v);
    void set_mode(Mode m);
    void set_ai_turn(bool v);
    void cancel_for_chalk();
    void abort_aim();
    void reset_pointer_state();
    bool cancel_current_aim();
    void _release();

    // What it works with, found on entering the tree (siblings and parent).
    TableView* view() const;
    SpinSelector* spin() const;
    GameHost* host() const;
    Camera3D* camera() const;
    Vec2 spin_offset() const;
    // Ball 0's table position.
    Vec2 cue_ball_pos() const;

protected:
    void _enter_tree() override;
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(const InputEvent& event) override;

private:
    void bind();
    void set_elevation_value(double deg);
    void on_view_state(int state);
    void reset_sources();

    WeakRef<TableView> _view;
    WeakRef<SpinSelector> _spin;
    bool _view_bound = false;
};

}  // namespace velk
