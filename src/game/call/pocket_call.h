#pragma once
// The called-pocket aid of 8-ball. When the ruleset asks for a call (the
// pocket of the 8, or a ball every shot), a human picks it by clicking or
// tapping the table and the pick locks after a delay at the strict level;
// a release without the required call is refused with a reminder. The
// computer makes its call, with a little show of hesitation, through the
// bot_ operations. The match controller reads the call at the strike and
// clears it after every result. The markers on the table are call_markers.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/node_3d.h"
#include "game/call/call_markers.h"
#include "game/game_host.h"
#include "physics/vec2.h"

namespace velk {

class MatchController;
class Ruleset;
class ShotInput;
class TableView;

class PocketCall : public Node3D, public GameHost::PocketCall {
public:
    // One pocket of the view's layout.
    struct Pocket {
        std::string name;
        Vec2 c;             // mouth centre
        double half = 0.0;  // half the mouth
        Vec2 hc;            // hole centre
        double hr = 0.0;    // hole radius
    };

    static constexpr double TICK_MAX = 0.05;

    PocketCall();
    ~PocketCall() override;

    // --- state (the initial values are also the cleared ones) ---
    std::string called;
    int called_ball = -1;
    bool locked = false;
    bool bot_owned = false;
    int pending_ball = -1;
    std::string pending_pocket;
    double pending_left = 0.0;
    std::string bot_hover;
    int bot_ball = -1;
    double warn_left = 0.0;
    CallMarkers markers;

    void setup(Node* game, TableView* view, ShotInput* input, MatchController* ctl);

    bool required() const;
    std::string kind() const override;  // "none", "pocket" or "ball"
    bool interactive() const override;
    bool blocks_shot() const override;
    void warn() override;
    std::vector<int> candidates() const;
    bool is_candidate(int id) const;
    int ball_at_hit(const glm::dvec3& hit, bool touch = false) const;
    int ball_at_screen(Vec2f pos, bool touch = false) const override;
    std::string pocket_at_hit(const glm::dvec3& hit, bool touch = false) const;
    std::string pocket_at_screen(Vec2f pos, bool touch = false) const override;
    bool try_click(Vec2f pos, bool touch = false) override;
    bool pick_ball(int ball);
    void pick(const std::string& name);
    bool confirm(bool play_sound = true);
    bool pending() const;
    std::string hover() const override { return _hover; }
    void update_hover(Vec2f pos);
    void touch_down(Vec2f pos) override;
    void touch_up() override;
    void clear() override;
    std::vector<std::string> pocket_names() const;
    void bot_begin();
    void set_bot_ball(int ball);
    void set_bot_hover(const std::string& name);
    bool bot_call_ball(int ball);
    void bot_call(const std::string& name);
    void queue_redraw_marks() {}
    std::string call_pocket() const override { return called; }
    int call_ball() const override { return called_ball; }

    // One frame: the lock countdown, the warning, the markers.
    void step(double delta);

    // The pocket table of the current layout (built on first use and again
    // after a layout swap).
    const std::vector<Pocket>& pockets() const;
    const Pocket* pocket(const std::string& name) const;
    // Changes whenever the pocket table is built anew.
    int pockets_version() const {
        pockets();
        return _builds;
    }
    // Marker conditions.
    bool shown() const;
    bool balls_shown() const;
    bool beam_shown() const;
    bool intro_busy() const;
    bool touch_mode() const;
    // The ball's table point, or none when the simulation lacks it.
    std::optional<Vec2> ball_pos(int id) const;

protected:
    void _process(double delta) override { step(delta); }
    void _unhandled_input(const InputEvent& event) override;

private:
    Ruleset* rules() const;
    bool lock_applies() const;
    void post(const std::string& key, const std::vector<std::string>& args = {}) const;
    GameHost* host() const;

    Node* _game = nullptr;
    TableView* _view = nullptr;
    ShotInput* _input = nullptr;
    MatchController* _ctl = nullptr;
    std::string _hover;
    mutable std::vector<Pocket> _pockets;
    mutable int _pockets_version = -1;
    mutable bool _pockets_built = false;
    mutable int _builds = 0;
};

}  // namespace velk
