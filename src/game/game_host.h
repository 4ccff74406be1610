#pragma once
// What the in-match parts reach through the game scene's root: the
// called-pocket aid, the chalk controller, the match controller, the top
// panel, the opening animation, the aiming guide, the table swaps and the
// camera rig. Every part is optional: a root that does not offer one answers
// nullptr (or false, or none), and the caller skips that step. The game
// scene's root implements it; tests hand in a small host of their own.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/scene/transform_3d.h"
#include "engine/ui/style.h"
#include "game/chalk/chalk_state.h"
#include "game/ui/ui_layout.h"
#include "physics/vec2.h"

namespace velk {

class ShotInput;
class TurnTimer;

// The aiming probe's first event of the cue ball (kind "ball", "cushion",
// "pocket" or "none").
struct AimEvent {
    std::string kind = "none";
    Vec2 pos;
    double dist = 0.0;
    Vec2 normal;
    int ball_id = -1;
    std::string pocket;
};

// Scene points are in scene axes (x, up, minus table y); table points in
// table axes; screen points in the viewport's pixels.
class GameHost {
public:
    // The called-pocket aid.
    class PocketCall {
    public:
        virtual ~PocketCall() = default;
        virtual bool blocks_shot() const = 0;  // a release must be refused
        virtual void warn() = 0;               // remind the player to call
        virtual bool interactive() const = 0;  // the human may call now
        virtual std::string kind() const = 0;  // "ball" when a ball is to be called
        virtual std::string hover() const = 0;  // pocket under the pointer, empty for none
        virtual std::string pocket_at_screen(Vec2f pos, bool touch) const = 0;  // empty: none
        virtual int ball_at_screen(Vec2f pos, bool touch) const = 0;          // -1: none
        virtual void touch_down(Vec2f pos) = 0;
        virtual void touch_up() = 0;
        // A click or tap on a pocket or ball; true when it was taken.
        virtual bool try_click(Vec2f pos, bool touch) = 0;
        // The call in force, read by the match controller at the strike
        // (empty and -1: none), and its reset after every result.
        virtual std::string call_pocket() const { return {}; }
        virtual int call_ball() const { return -1; }
        virtual void clear() {}
    };

    // The chalk controller: may turn a released stroke into a miscue.
    class ChalkCtl {
    public:
        virtual ~ChalkCtl() = default;
        virtual ShotAdjustment adjust_shot(Vec2 dir, double v0, Vec2 offset, double elevation, double power) = 0;
        // Ends a running chalking at once (the tip is still refilled); the turn clock's time-out.
        virtual void cancel_chalking() {}
    };

    // The match controller's ball in hand and break drag.
    class MatchCtl {
    public:
        // The outcome of a tap while placing.
        enum class Tap { NONE, CONFIRMED, INVALID, TOUCH_FIRST };

        virtual ~MatchCtl() = default;
        virtual bool enabled() const = 0;
        virtual Vec2 ghost_pos() const = 0;
        virtual void set_ghost_pos(Vec2 table_point) = 0;
        virtual bool point_on_ball_or_hand(Vec2f screen_pos) const = 0;
        virtual void begin_hand_drag() = 0;
        virtual void end_hand_drag() = 0;
        virtual void place_ghost_at_hit(const glm::dvec3& scene_point) = 0;
        virtual Tap tap_confirm() = 0;
        virtual bool break_drag_possible() const = 0;
        virtual void begin_break_drag() = 0;
        virtual void end_break_drag() = 0;
        virtual void break_drag_to(const glm::dvec3& scene_point) = 0;
        virtual void break_drag_to_sim(Vec2 table_point) = 0;
    };

    // The top panel: the match's one notice channel and its player cards.
    class TopPanel {
    public:
        virtual ~TopPanel() = default;
        // kind: "info", "foul" or "win"; an argument starting "tr:" is translated first.
        virtual void show_message(const std::string& key, const std::vector<std::string>& args = {},
                                  const std::string& kind = "info", bool low = false) = 0;
        // Re-reads both players' targets from the ruleset.
        virtual void _apply_targets() = 0;
        // Empties the message strip at once.
        virtual void clear_strip() = 0;
    };

    // The opening rack animation.
    class Intro {
    public:
        virtual ~Intro() = default;
        virtual bool is_playing() const = 0;
        virtual bool is_busy() const = 0;  // playing, or its first play is scheduled
    };

    // The aiming guide's probe of the current aim.
    class AimGuide {
    public:
        virtual ~AimGuide() = default;
        virtual void compute_path() = 0;
        virtual std::optional<AimEvent> last_path() const = 0;
    };

    virtual ~GameHost() = default;

    virtual PocketCall* pocket_call() { return nullptr; }
    virtual TopPanel* top_panel() { return nullptr; }
    virtual Intro* intro() { return nullptr; }
    virtual AimGuide* aim_helper() { return nullptr; }
    // The call level the computer's difficulty asks for (0 while no computer plays).
    virtual std::optional<int> aim_aid_level() const { return std::nullopt; }
    // Swap the table model and the cue clearance; false: not offered.
    virtual bool configure_carom_table(bool on) { return false; }
    virtual bool configure_snooker_table(bool on) { return false; }
    // The screen rectangle of the ball-in-hand hand picture (open pose, scale 1)
    // for a ball at a screen point with a radius in pixels; none: no hand drawn.
    virtual std::optional<Rect2> hand_rect(Vec2f ball, double radius_px) const {
        return std::nullopt;
    }
    virtual ChalkCtl* chalk_ctl() { return nullptr; }
    virtual MatchCtl* match_ctl() { return nullptr; }
    // A wheel notch (+1 up, -1 down) at a screen point; false: no zoom offered.
    virtual bool zoom_wheel(int dir, Vec2f pos) { return false; }
    // The camera's zoom factor; none: no zoom offered.
    virtual std::optional<double> zoom() const { return std::nullopt; }
    // A pinch: the zoom wanted, the table-plane point under the pinch's start
    // (valid or not) and the fingers' midpoint now; false: no pinch offered.
    virtual bool camera_pinch(double zoom, const glm::dvec3& anchor, Vec2f mid, bool anchor_ok) { return false; }
    // The camera rig: zoom and its target set (the zoom anchor dropped when
    // asked); false: no rig.
    virtual bool set_zoom(double zoom, double zoom_target, bool drop_anchor) { return false; }
    // The straight-down camera of play; none: no rig.
    virtual std::optional<Transform3D> base_camera_transform() const { return std::nullopt; }
    // The rig places the camera for the current view and zoom.
    virtual void apply_camera() {}

    // What the phone controls use of the root.
    virtual ShotInput* shot_input() { return nullptr; }
    virtual TurnTimer* turn_timer() { return nullptr; }
    virtual void toggle_camera_view() {}
    virtual void reset_view() {}
    virtual bool view_is_modified() const { return false; }
    virtual int camera_view() const { return 0; }  // CAMERA_TOP or CAMERA_TILTED
    // Insets that replace the measured safe area; none: measure.
    virtual std::optional<UILayout::Insets> insets_override() const { return std::nullopt; }
};

}  // namespace velk
