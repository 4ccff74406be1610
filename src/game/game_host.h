#pragma once
// What the shot input and its back-ends reach through the game scene's root:
// the called-pocket aid, the chalk controller, the match controller and the
// camera's zoom. Every part is optional: a root that does not offer one
// answers nullptr (or false), and the caller skips that step. The game
// scene's root implements it; tests hand in a small host of their own.
#include <glm/vec3.hpp>
#include <optional>
#include <string>

#include "engine/core/input_event.h"
#include "game/chalk/chalk_state.h"
#include "physics/vec2.h"

namespace velk {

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
    };

    // The chalk controller: may turn a released stroke into a miscue.
    class ChalkCtl {
    public:
        virtual ~ChalkCtl() = default;
        virtual ShotAdjustment adjust_shot(Vec2 dir, double v0, Vec2 offset, double elevation, double power) = 0;
    };

    // The match controller's ball in hand and break drag.
    class MatchCtl {
    public:
        virtual ~MatchCtl() = default;
        virtual bool enabled() const = 0;
        virtual Vec2 ghost_pos() const = 0;
        virtual void set_ghost_pos(Vec2 table_point) = 0;
        virtual bool point_on_ball_or_hand(Vec2f screen_pos) const = 0;
        virtual void begin_hand_drag() = 0;
        virtual void end_hand_drag() = 0;
        virtual void place_ghost_at_hit(const glm::dvec3& scene_point) = 0;
        virtual void tap_confirm() = 0;
        virtual bool break_drag_possible() const = 0;
        virtual void begin_break_drag() = 0;
        virtual void end_break_drag() = 0;
        virtual void break_drag_to(const glm::dvec3& scene_point) = 0;
        virtual void break_drag_to_sim(Vec2 table_point) = 0;
    };

    virtual ~GameHost() = default;

    virtual PocketCall* pocket_call() { return nullptr; }
    virtual ChalkCtl* chalk_ctl() { return nullptr; }
    virtual MatchCtl* match_ctl() { return nullptr; }
    // A wheel notch (+1 up, -1 down) at a screen point; false: no zoom offered.
    virtual bool zoom_wheel(int dir, Vec2f pos) { return false; }
    // The camera's zoom factor; none: no zoom offered.
    virtual std::optional<double> zoom() const { return std::nullopt; }
    // A pinch: the zoom wanted, the table-plane point under the pinch's start
    // (valid or not) and the fingers' midpoint now; false: no pinch offered.
    virtual bool camera_pinch(double zoom, const glm::dvec3& anchor, Vec2f mid, bool anchor_ok) { return false; }
};

}  // namespace velk
