#pragma once
// The computer's turn driver: on the computer's turn it snapshots the table,
// runs the shot planner in per-frame slices, waits a thinking time that
// grows with how hard the chosen shot is, makes its call, places the cue
// ball with a visible hand when it has ball in hand, slides the cue ball to
// its break spot, turns the cue to the planned direction (first pretending
// to aim elsewhere), holds, pulls the power up and releases through the
// same shot input a human uses.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "game/ai/shot_planner.h"
#include "game/cue_clearance.h"
#include "game/random/rng.h"
#include "physics/vec2.h"

namespace velk {

class ChalkController;
class GameScene;
class MatchController;
class ShotInput;
class SpinSelector;
class TableView;
struct ShotRecord;
struct ShotResult;

// The pretend-aim angles: balls and pockets near the real aim that the cue
// shaft could point at without touching a ball.
struct FakeTargets {
    struct Entry {
        double angle = 0.0;
        std::string kind;  // "ball" or "pocket"
        int id = -1;       // ball id or pocket index
    };
    using Balls = std::vector<std::pair<int, Vec2>>;
    static std::vector<Entry> pool(Vec2 cue, const Balls& balls, int real_target, const std::vector<int>& legal,
                                   const std::vector<Vec2>& pockets);
    static bool shaft_overlaps(Vec2 cue, double angle, const Balls& balls);
    static std::vector<double> pick(Vec2 cue, double real_angle, const Balls& balls, int real_target,
                                    const std::vector<int>& legal, const std::vector<Vec2>& pockets, int n, Rng& rng);
};

class AIPlayer : public Node {
public:
    enum class S { IDLE, THINKING, PLACING, AIMING, HOLD, PULL, WAIT };

    struct Segment {
        double angle = 0.0;
        double move = 0.0;
        double hold = 0.0;
        bool real = false;
        bool jit = true;
    };

    // Thinking range per difficulty, seconds.
    static constexpr std::array<double, 3> THINK_MIN{0.8, 1.2, 1.5};
    static constexpr std::array<double, 3> THINK_MAX{1.5, 2.5, 3.0};
    // Refused releases in one turn after which the turn is passed.
    static constexpr int MAX_REFUSALS = 3;
    // The 8-ball break slide, as long as the 9-ball one.
    static constexpr double BREAK_SLIDE_TIME = 0.6;

    AIPlayer();
    ~AIPlayer() override;

    bool enabled = false;
    int slot = 1;
    int difficulty = 1;
    S state = S::IDLE;
    std::unique_ptr<ShotPlanner> planner;
    Decision decision;
    double think_elapsed = 0.0, think_target = 0.0;
    int64_t match_seed = 0;
    int64_t shot_counter = 0;
    CueClearance _clearance;
    bool theatre_enabled = true, hand_enabled = true;
    bool theatre_active = false;
    std::vector<Segment> theatre_plan;
    int theatre_seg = 0;
    bool theatre_locked = false;
    int theatre_fakes = 0;
    double theatre_total = 0.0;
    int hand_phase = 0;
    bool bih_turn = false;
    std::string bih_phase;
    bool aim_direct = false, nine_direct = false, break_slide = false;
    int frames_thinking = 0;
    int64_t think_frame_us_sum = 0, think_frame_us_worst = 0;
    int slices_over_budget = 0;  // slices that took longer than the budget plus the largest work unit
    double last_think_seconds = 0.0, hand_move_time = 0.0, nine_settle = 0.0;
    int refusals = 0;  // releases of this turn that fired no shot

    // Monotonic microseconds for timing the planner's slices; tests inject a counting clock.
    std::function<int64_t()> clock_us;

    Signal<bool> thinking_changed;
    Signal<> config_changed;
    Signal<const Decision&> shot_started;

    void setup(GameScene* game, TableView* view, ShotInput* input, SpinSelector* spin, MatchController* ctl,
               ChalkController* chalk);
    void set_enabled(bool v);
    void set_difficulty(int d);
    void cancel();
    bool is_ai_turn() const;
    bool is_busy() const { return state != S::IDLE; }
    // One frame (what the frame callback runs).
    void advance(double dt);

    double aim_final() const { return _a1; }
    double aim_duration() const { return _duration; }

    static double smoothstep(double f);
    static double wrap(double a);
    // The ball-in-hand hover offset at hover clock h, in ball radii on the screen.
    static Vec2 hover_at(double h);

protected:
    void _process(double delta) override { advance(delta); }
    void _unhandled_input(const InputEvent& event) override;

private:
    void apply_config();
    bool can_start() const;
    void start_turn();
    void think(double dt);
    void plan_ready();
    void place(double dt);
    void slide(double dt);
    void finish_placement();
    void aim_start();
    void theatre_plan_build(double pace);
    void nine_plan_build();
    void aim(double dt);
    void pull(double dt);
    void check_refused();
    void on_result(const ShotResult& r);
    void on_new_game();
    void set_thinking(bool on);
    void end_sequences();
    void aim_line(bool on, double alpha);
    void reseed(Rng& rng, int k) const;
    int64_t now_us() const;
    bool online() const;
    static int64_t draw_seed();

    GameScene* _game = nullptr;
    TableView* _view = nullptr;
    ShotInput* _input = nullptr;
    SpinSelector* _spin = nullptr;
    MatchController* _ctl = nullptr;
    ChalkController* _chalk = nullptr;

    Rng _think_rng, _hover_rng, _theatre_rng, _nine_rng;
    double _t = 0.0, _duration = 0.0;
    double _a0 = 0.0, _delta = 0.0, _a1 = 0.0;
    Vec2 _place_from, _place_to;
    double _call_timer = 0.0;
    int _call_count = 0;
    double _seg_t = 0.0, _seg_start = 0.0, _tremor = 0.0;
    double _hover_t = 0.0;
    bool _thinking_sent = false;
    bool _plan_timed = false;
    bool _released = false;  // a release went out and no shot has been fired since
    bool _fired = false;
    double _largest_unit = 0.0;
};

}  // namespace velk
