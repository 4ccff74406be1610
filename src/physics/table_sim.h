#pragma once
// The event-driven simulation of all balls of one table. Between events every
// ball follows its closed-form motion; each step of advance() ends at the
// next state change, ball-ball contact or table event, which is resolved by
// an impulse or a pocketing. No randomness: the same calls repeat exactly.
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "physics/ball_list.h"
#include "physics/physics_constants.h"
#include "physics/sim_ball.h"
#include "physics/sim_log.h"
#include "physics/vec2.h"

namespace velk {

struct TableLayout;

enum class SimError : int { OK = 0, INVALID_PARAMETER = 1 };

class TableSim {
public:
    enum Ev : int { NONE = 0, PAIR, SEGMENT, VERTEX, POCKET };

    static constexpr int MAX_ERRORS = 50;

    // The registry, in the order the ids were first added. References stay
    // valid until reset() (balls are never removed).
    BallList balls;
    double time = 0.0;
    std::string last_error;
    double restitution = C::E_BALL;
    double ball_friction_override = -1.0;
    bool log_collisions = false;
    std::vector<CollisionEntry> collision_log;
    std::int64_t collision_count = 0;
    // The layout the table events run on; nullptr is the open plane. The owner
    // keeps it alive (several simulations may share one layout).
    const TableLayout* table = nullptr;
    std::int64_t cushion_count = 0;
    std::vector<CushionEntry> cushion_log;
    std::vector<PocketEntry> pocketed;
    std::vector<std::string> errors;
    bool validate_state = true;
    double restitution_ramp_speed = C::E_RAMP_SPEED;
    double ball_approach_min = C::EPS_BALL_APPROACH;
    bool hole_rule = true;
    bool rest_contact = true;
    bool zeno_guard = true;
    std::int64_t stats_cache_recomputes = 0;
    bool profile = false;
    std::int64_t prof_pair_us = 0, prof_pair_calls = 0;
    std::int64_t prof_table_us = 0, prof_table_calls = 0;
    std::int64_t prof_validate_us = 0;

    SimBall& add_ball(int id, Vec2 pos) { return add_ball_xy(id, pos.x, pos.y); }
    // A ball at rest at (x, y) with its clock at `time`; an existing id is
    // replaced in place (its index stays).
    SimBall& add_ball_xy(int id, double x, double y);
    SimBall* get_ball(int id);
    const SimBall* get_ball(int id) const;
    SimError strike(int id, Vec2 direction, double v0, Vec2 offset, double elevation = 0.0);
    void advance(double dt);
    bool balls_moving() const {
        for (const SimBall& b : balls)
            if (b.is_translating()) return true;
        return false;
    }
    void invalidate_cache() { _n = -1; }
    // Back to a new simulation's state: no balls, clock 0, empty logs and
    // errors, counters 0, no caches. The table and the switches stay, and
    // every container keeps its storage, so a planner can reuse one
    // simulation for many trial shots without allocating.
    void reset();

    // --- internals (public for the developer tools and tests) ---

    std::vector<int> _ids;  // ball ids ascending: a ball's index is its place here
    int _n = -1;            // ball count the caches were built for; -1: invalid

    void _ensure_cache();
    // The pair's prediction (made afresh when stale), solved, relative to now.
    double _cached_pair_time(int i, int j);
    // `touch` (when given) tells whether the contact found closes slower than
    // ball_approach_min: a touch, not an impulse.
    double _pair_collision_time(const SimBall& a, const SimBall& b, double window, bool* touch = nullptr) const;
    double _pair_contact(const SimBall& a, const SimBall& b, double window, bool& slow) const;
    // A pair's contact quartic, kept with everything its roots are checked
    // with, so it can be solved later with the same result; `bound` is a time
    // before which the pair cannot touch.
    struct PairQuartic {
        double c[5] = {0, 0, 0, 0, 0};
        Vec2 r, v, acc;
        double L = 0.0;
        double bound = 0.0;
        bool sinking = false;  // touching now and closing too slowly for an impulse
    };
    // The cheap part of _pair_contact: the contact time when it needs no
    // roots, else NaN with `q` filled for _pair_roots.
    double _pair_prepare(const SimBall& a, const SimBall& b, Vec2 acc_a, Vec2 acc_b, double window, bool& slow,
                         PairQuartic& q) const;
    double _pair_roots(const PairQuartic& q, bool& slow) const;
    // The contact quartic of relative motion r, v, acc over [0, L]; g0 = |r|^2 - (2R)^2.
    static void _fill_quartic(double g0, Vec2 r, Vec2 v, Vec2 acc, double L, PairQuartic& q);
    // When, from `from` on, the pair has sunk BALL_PRESS_DEPTH into itself.
    double _pair_sink_time(const PairQuartic& q, double from) const;
    bool _resolve(int i, int j);
    // A slow contact (a pair sunk BALL_PRESS_DEPTH into itself): the pair
    // leaves with one normal speed, so it stops closing. No restitution, no
    // friction, no log entry and no Zeno count: it is no impulse the game
    // hears or the rules see. An overlap is set apart first. False when the
    // pair neither overlapped nor was closing.
    bool _touch(int i, int j);
    void _report_error(const std::string& text);

    // Table events (need a layout).
    double _cached_table_time(int i);
    void _table_time_afresh(int i);  // the prediction behind it, made anew
    double _table_event_time(const SimBall& ball, double window, Ev& kind, int& index) const;
    void _resolve_table_event(int i, Ev kind, int index);
    void _resolve_cushion(int i, Ev kind, int index);
    // How far, up to `limit`, the ball can move along the unit `dir` before
    // it would touch a cushion segment or vertex it is closing on.
    double _cushion_room(const SimBall& ball, Vec2 dir, double limit) const;
    void _pocket_rested_balls(bool only_now);
    void _drop_ball(SimBall& ball, int hole);
    void _validate_ball(int i);
    void _validate_positions();
    // Left-the-table texts are how the rules learn of a ball off the table, so
    // past the cap of `errors` each ball's first one after a strike is kept.
    void _report_left_table(int i, const std::string& text);

private:
    // Index-ordered views and caches, flat arrays sized n or n*n. _slot maps
    // an index to its place in `balls`; _bp is rebuilt from it by every
    // advance, so copies of a simulation stay sound.
    std::vector<int> _slot;
    std::vector<SimBall*> _bp;
    // Flags as their own type, not char: stores through a char may alias
    // anything, so the compiler would reload every array after each one.
    enum class Flag : std::uint8_t { NO = 0, YES = 1 };
    // One pair's prediction, in one record so that looking at a pair touches
    // one or two cache lines. A pair whose contact quartic is not solved yet
    // (`lazy`) has its prediction in `_pair_q` and cannot touch before `lb`
    // (absolute); most such pairs change their motion before the bound comes
    // and are never solved.
    struct PairState {
        double t = std::numeric_limits<double>::infinity();  // contact time; while lazy, the prediction's instant
        double end = -1.0;                                    // end of its window
        double lb = std::numeric_limits<double>::infinity();
        std::int64_t pa = -1, pb = -1;  // the pieces it was made for
        std::uint64_t step = 0;         // the step it was last looked at (once a step, as one scan of all would)
        Flag touch = Flag::NO;          // the contact found closes too slowly for an impulse
        Flag lazy = Flag::NO;
    };
    std::vector<PairState> _pair;
    std::vector<PairQuartic> _pair_q;
    std::vector<double> _tte;    // per index: time_to_event this step
    std::vector<double> _speed;  // per index: rolling_speed this step when rolling, else -1
    // Per index: the box (x lo, x hi, y lo, y hi) the ball's path covers this
    // step until its next change of state. Two boxes well apart along one
    // axis rule the pair out without its prediction.
    std::vector<std::array<double, 4>> _box;
    bool _boxes_made = false;  // this step
    std::vector<std::int64_t> _box_piece;  // per index: the piece the box was made for
    std::vector<Flag> _box_cut;            // per index: its window was capped
    // Per pair, flat like the caches: its contact time, or while unsolved
    // its bound (infinite when it has none or is not examined), and the end
    // of its window while it is examined; per ball the least of its row, so
    // a step looks at n rows, not n*n pairs. Predictions are made afresh for
    // the pairs of the balls whose motion changed and of the ended windows.
    std::vector<double> _pair_key, _pair_lbk, _pair_wend;
    std::vector<double> _row_key, _row_lbk, _row_wend;  // per index i: least of its pairs (i, j > i)
    std::vector<std::int64_t> _seen_piece;  // per index: piece when its pairs were last looked at
    // Found by the step's first pass over the balls: those whose piece
    // changed since their pairs were looked at, and the rows with an ended
    // window (both in index order).
    std::vector<int> _changed, _ended;
    int _n_changed = 0, _n_ended = 0;
    // Per index: the acceleration this step, made when a box or a pair
    // prediction first needs it (the step it was made in).
    std::vector<double> _ax, _ay;
    std::vector<std::uint64_t> _acc_step;
    bool _refresh_all = true;
    std::uint64_t _step = 0;
    std::vector<int> _zeno_streak;
    std::vector<double> _zeno_last;
    std::vector<double> _tab_t, _tab_end;
    std::vector<std::int64_t> _tab_piece;
    std::vector<Ev> _tab_kind;
    std::vector<int> _tab_idx;
    std::vector<char> _left_reported;  // per index: left-the-table text kept since the last strike
    // Per index: the piece at which the resting ball was last found outside
    // every hole; it cannot have moved into one without a new piece.
    std::vector<std::int64_t> _hole_free;
    std::int64_t _hole_sum = 0;  // sum of the pieces after the last whole pass of the hole rule
    int _call_collisions = 0;
    bool _call_zeno_reported = false;

    void _rebuild_cache();  // _ensure_cache's work when the views are stale
    // True when some ball's motion changed at the present instant.
    bool _sync_clocks();
    void _need_accel(int i);
    void _set_box(int i);  // from _tte and the acceleration of this step
    void _make_boxes();
    bool _boxes_apart(int i, int j) const;
    // Makes the pair's prediction afresh when stale (it may stay unsolved)
    // and posts it; false when it kept the prediction it had.
    bool _refresh_pair(int i, int j, std::size_t k);
    bool _predict_pair(int i, int j, std::size_t k, double w);  // its prediction when the boxes do not rule it out
    void _solve_pair(std::size_t k);
    // Copies the pair's prediction into the scanned arrays.
    void _post_pair(int i, int j, std::size_t k);
    void _set_pair_keys(int i, std::size_t k, double key, double lbk);
    void _set_pair_wend(int i, std::size_t k, double wend);
    bool _pair_eligible(int i, int j) const;
    // Looks at the pairs whose balls changed their motion since the last
    // step and at those whose window has ended.
    void _refresh_changed_pairs();
    // The next pair event no later than `limit`, as a scan of every pair in
    // index order would choose it; false when there is none.
    bool _next_pair(double limit, double& t, int& i, int& j);
    // When a ball has come to rest, resting balls inside each other are set
    // apart: no contact is left to push such an overlap out later.
    void _part_rested_balls();
    // Sets the centres of an overlapping pair 2R apart along n.
    void _separate(SimBall& a, SimBall& b, Vec2 n, double l);
};

}  // namespace velk
