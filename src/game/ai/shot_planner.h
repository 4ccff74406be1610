#pragma once
// The computer's shot planner: builds geometric candidate strokes, plays each
// on a throw-away simulation, judges it with a private copy of the rules and
// picks one through the skill model. Time-sliced: step() does as many work
// units as fit in the given budget, at least one.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/ai/ai_skill.h"
#include "game/ai/shot_candidate.h"
#include "game/random/rng.h"
#include "game/rules/ruleset.h"
#include "game/rules/shot_report_builder.h"
#include "physics/table_sim.h"
#include "physics/vec2.h"

namespace velk {

class CueClearance;
struct TableLayout;

// A snapshot of the table and the rules; the planner reads it in begin().
// Ball ids index the arrays directly.
struct PlanContext {
    std::vector<double> px, py;
    std::vector<uint8_t> alive;
    const TableLayout* layout = nullptr;
    const Ruleset* rules = nullptr;
    const CueClearance* clearance = nullptr;
    int difficulty = 1;
    int64_t seed = 0;
    int64_t counter = 0;
};

struct Decision {
    bool made = false;
    double aim_angle = 0.0;  // radians, executed
    Vec2 dir;                // executed, unit
    Vec2 planned_dir;        // before noise
    double v0 = 0.0;         // executed, m/s
    double power = 0.0;      // v0 / MAX_CUE_SPEED
    Vec2 offset;             // executed tip offset, m
    Vec2 cue_pos;
    CandidateKind kind = CandidateKind::FALLBACK;
    int target = -1;
    std::string pocket;
    std::string call;
    double score = 0.0;
    int candidates = 0;
    int sims = 0;
    double err_deg = 0.0;
    double sigma_deg = 0.0;
    double speed_mult = 1.0;
    double hard = 0.0;
    ShotFeatures feat;
    double p_est = -1.0;
};

class ShotPlanner {
public:
    enum class Stage { IDLE, GENERATE, EVALUATE, DONE };

    static constexpr double HORIZON = 8.0;
    static constexpr double CHUNK = 0.05;
    static constexpr double MAX_CUT_DEG = 75.0;
    static constexpr double BLOCK_EPS = 0.002;
    static constexpr double FALLBACK_SCORE = -300.0;
    static constexpr double SAFE_SPEED = 2.2;
    static constexpr double OFFSET_SAFETY = 0.9;
    static constexpr double UNSCORED = -1e18;

    Stage stage = Stage::IDLE;
    Decision decision;
    std::vector<ShotCandidate> candidates;
    std::vector<double> scores;
    std::vector<double> evs;
    int sims_run = 0;
    int64_t worst_slice_us = 0;
    int slices = 0;
    int generated = 0;

    // Monotonic microseconds; replaceable so that slicing can be tested.
    std::function<int64_t()> clock_us;

    ShotPlanner();
    ~ShotPlanner();

    static PlanContext make_ctx(const TableSim& sim, const Ruleset& rules, const TableLayout& layout,
                                const CueClearance& clearance, int difficulty, int64_t seed, int64_t counter);

    void begin(const PlanContext& ctx);
    // One slice of work; true once the planning is done (or was never begun).
    bool step(int64_t budget_us);
    bool is_done() const { return stage == Stage::DONE; }
    const Decision& run_to_completion(const PlanContext& ctx);
    // Ends the planning now and decides from what was evaluated so far.
    void force_finish();
    static double candidate_scale();
    // The pocket the computer calls for this candidate, "" for none.
    std::string call_for(const ShotCandidate& candidate) const;

    double safe_limit() const { return _safe_limit; }
    double unit_estimate_us() const { return _unit_ema_us; }

private:
    struct Pair {
        double q = -1.0;
        Vec2 dir;
        double cut = 0, d1 = 0, d2 = 0, win = 0;
    };
    struct CfgRow;

    // Storage every planning refills, kept so that a warm planner allocates nothing.
    struct Kept;

    // Generation.
    void _generate();
    void _gen_for_cue(Vec2 cue, double share);
    void _gen_banks(Vec2 cue, const std::vector<int>& targets, int count);
    void _gen_cushion_safeties(Vec2 cue, const std::vector<int>& targets, int count);
    void _gen_combos(Vec2 cue, const std::vector<int>& targets, int count);
    void _generate_carom();
    void _plan_break();
    void _plan_break_nine();
    // The one break stroke at the head ball; offset in fractions of R, power of MAX_CUE_SPEED.
    void _add_break(Vec2 cue, int head, Vec2 offset_fraction, double power);
    // Fills _cue_positions.
    void _choose_placements();
    void _fallback_candidates();
    double _place_quality(Vec2 p, const std::vector<int>& targets) const;

    // Geometry on the context's table.
    // The targets in ascending id order, in storage kept by the planner.
    const std::vector<int>& _targets() const;
    void _others_of(std::initializer_list<int> except, std::vector<Vec2>& out) const;
    static bool _seg_blocked(Vec2 a, Vec2 b, const std::vector<Vec2>& others, double min_dist);
    double _win(int pocket, double d) const;
    Vec2 _clamp_off(Vec2 fraction) const;
    Pair _pair(Vec2 cue, Vec2 tp, int pocket, const std::vector<Vec2>& others, bool check_bounds) const;
    struct PotGeometry;
    // The direct pot's tests up to the cut; false when one rejects it.
    bool _pot_geometry(Vec2 cue, Vec2 tp, int pocket, PotGeometry& out) const;
    // Its remaining tests: the two paths clear of the others and, when asked, the ghost on the table.
    bool _pot_open(Vec2 cue, Vec2 tp, const PotGeometry& pg, const std::vector<Vec2>& others,
                   bool check_bounds) const;
    // Over every pocket: raises `best` to the best direct pot's quality and
    // counts in `clear` the pots above 0.25 (exactly while below `cap`).
    void _tally_pots(Vec2 cue, Vec2 tp, const std::vector<Vec2>& others, bool check_bounds, int cap,
                     double& best, int& clear) const;
    Vec2 _mouth(int pocket) const;
    Vec2 _aim_point(int pocket) const;
    bool _ghost_ok(Vec2 g) const;
    Vec2 _pos(int id) const { return {_px[static_cast<size_t>(id)], _py[static_cast<size_t>(id)]}; }
    bool _alive(int id) const {
        return id >= 0 && static_cast<size_t>(id) < _alive_v.size() && _alive_v[static_cast<size_t>(id)];
    }

    // Evaluation.
    bool _work_unit();
    void _eval_begin(ShotCandidate& c);
    void _eval_finish();
    double _score(const ShotResult& result, const ShotReport& report, const Ruleset& judged) const;
    double _position_q(int player, const Ruleset& judged) const;
    void _finish();
    void _compute_evs();
    void _make_decision(const ShotCandidate& c, double score);

    std::vector<double> _px, _py;
    std::vector<uint8_t> _alive_v;
    const TableLayout* _layout = nullptr;
    const CueClearance* _clearance = nullptr;
    std::unique_ptr<Ruleset> _rules;
    std::string _mode;
    int _me = 0;
    int _difficulty = 1;
    Rng _gen_rng, _pick_rng, _exec_rng;
    bool _break = false, _nine = false, _placing = false;
    std::vector<Vec2> _cue_positions;
    int _cursor = -1;
    TableSim _trial;
    bool _trial_running = false;
    LogSnapshot _trial_snap;
    std::unique_ptr<Ruleset> _judge;  // judges every trial, refreshed from _rules
    ShotReport _report;
    ShotResult _result;  // refilled by every judgement
    double _trial_elapsed = 0.0;
    double _safe_limit = 0.0;
    double _unit_ema_us = 1000.0;
    mutable std::vector<Vec2> _scratch_others;
    mutable std::vector<std::pair<int, Vec2>> _scratch_objects;  // _position_q's
    std::unique_ptr<Kept> _kept;
    // The lowest cue elevation of the last few (cue, direction, tip offset)
    // triples, matched bit for bit: candidates that differ only in speed
    // share one clearance search. Emptied by begin() (the clearance may change).
    struct ElevationMemo {
        Vec2 cue, dir, offset;
        double min = 0.0;
    };
    std::array<ElevationMemo, 8> _elevations{};
    int _n_elevations = 0, _next_elevation = 0;
    double _min_elevation(Vec2 cue, Vec2 dir, Vec2 offset);
};

}  // namespace velk
