/*
 * Chooses one stroke by listing candidates, simulating them unless it is a break, and picking by
 * score or expected value. begin() copies the table and rules, then step() is called until it
 * returns true: it generates once, plays trials in small work units within a time budget, and ends
 * in _finish(), which fills decision. candidates, scores and evs run in parallel by index, and
 * _cursor marks the candidate on trial. _judge is a copy of the rules that a trial may change,
 * while _rules stays as begin() left it. _make_decision() adds the skill errors last, so trials
 * play the exact planned stroke.
 */
#include "game/ai/shot_planner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <span>
#include <typeinfo>

#include "game/ai/planner_clock.h"
#include "game/chalk/chalk_state.h"
#include "game/cue_clearance.h"
#include "game/game_constants.h"
#include "game/quality/quality_manager.h"
#include "game/rules/ball_placement.h"
#include "game/rules/snooker_rules.h"
#include "game/snooker_geometry.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"

namespace velk {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;
// Two balls touch when their centres are 2R apart, so another ball's centre nearer than this to a
// path counts as blocking it.
constexpr double MIN_DIST = 2.0 * C::R - ShotPlanner::BLOCK_EPS;

// How widely one difficulty searches. Each pot pair is tried at every speed with every offset, so
// level 2 makes up to 5 * 3 * 3 = 45 pots from one cue position at full share. bih is the number
// of cue ball places kept with ball in hand; bih_samples above 0 rates that many random places
// instead of the whole grid.
struct Cfg {
    int pairs;
    std::vector<double> speeds;
    std::vector<Vec2> offsets;  // fractions of R
    int safeties, banks, cushion_safeties, combos, bih, bih_samples;
};

const std::array<Cfg, 3>& cfg_table() {
    static const std::array<Cfg, 3> CFG{{
        {3, {3.0}, {{0, 0}, {0, 0.2}}, 1, 0, 0, 1, 1, 6},
        {4, {2.6, 3.8}, {{0, 0}, {0, 0.3}, {0, -0.3}}, 2, 0, 1, 2, 1, 0},
        {5, {2.4, 3.6, 5.0}, {{0, 0}, {0, 0.35}, {0, -0.35}}, 3, 4, 2, 4, 2, 0},
    }};
    return CFG;
}

// A count times the share, to the nearest whole number, halves away from zero.
int scaled(int count, double share) { return static_cast<int>(std::round(count * share)); }

// A zero vector has no direction; it yields {1, 0}, so callers get a unit vector instead of a
// division by zero.
Vec2 unit(Vec2 v) {
    const double l = v.length();
    return l > 0 ? v / l : Vec2{1, 0};
}

double angle_between_deg(Vec2 a, Vec2 b) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN, hence the clamp.
    return std::acos(std::clamp(unit(a).dot(unit(b)), -1.0, 1.0)) / DEG;
}

// These kinds are weighed by their pot probability in _compute_evs() and report it in the
// decision.
bool is_pot_kind(CandidateKind k) {
    return k == CandidateKind::POT || k == CandidateKind::COMBO || k == CandidateKind::BANK;
}

bool is_safe_kind(CandidateKind k) { return k == CandidateKind::SAFE || k == CandidateKind::SAFE_CUSHION; }

// std::stable_sort's order (a stable sort has one result) without its buffer:
// a bottom-up merge sort through storage the caller keeps.
template <class T, class Less>
void stable_sort_kept(std::vector<T>& v, std::vector<T>& buf, Less less) {
    const size_t n = v.size();
    if (n < 2) return;
    buf.resize(n);
    // Each pass merges sorted runs of width elements into buf and then swaps, so v holds the
    // result after any number of passes. Five elements take widths 1, 2 and 4. A last run without
    // a partner is merged with an empty one, which copies it. On equal keys std::merge takes from
    // the left run first, which is what keeps the sort stable.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::merge(v.begin() + static_cast<std::ptrdiff_t>(lo), v.begin() + static_cast<std::ptrdiff_t>(mid),
                       v.begin() + static_cast<std::ptrdiff_t>(mid), v.begin() + static_cast<std::ptrdiff_t>(hi),
                       buf.begin() + static_cast<std::ptrdiff_t>(lo), less);
        }
        v.swap(buf);
    }
}

struct MirrorLine {
    bool vertical;  // x = v
    double v;
};

std::array<MirrorLine, 4> mirror_lines(const TableLayout& layout) {
    // A ball's centre turns back one radius short of the cushion nose, so the mirror lines lie R
    // inside the noses.
    const double x = layout.nose_x - C::R, y = layout.nose_y - C::R;
    return {{{true, x}, {true, -x}, {false, y}, {false, -y}}};
}

Vec2 reflect(Vec2 p, const MirrorLine& line) {
    // With the line at x = 1, a point at x = 0.4 has its image at 1.6. Aiming straight at the
    // image gives the direction of a path that rebounds at equal angles.
    return line.vertical ? Vec2{2 * line.v - p.x, p.y} : Vec2{p.x, 2 * line.v - p.y};
}

struct Record {
    int target;
    int pocket;
    Vec2 dir;
    double q, cut, d1, d2, win;
};

// A one-cushion route to a target. dist is the straight length to the mirror image, which equals
// the length of the route folded at the cushion.
struct Kick {
    int target;
    Vec2 dir;
    double dist;
};

// One plan per kind, target and pocket: the candidate of the highest expected value.
struct Plan {
    CandidateKind kind;
    int target;
    // Points at the string inside an entry of candidates, so that list must not grow or move while
    // plans are being compared.
    const std::string* pocket;
    PlanEntry entry;
};

ShotCandidate from_record(CandidateKind kind, const Record& r, Vec2 cue, double v0,
                          const TableLayout& layout) {
    // The tip offset is left at its default, so banks and combinations are not tried with spin
    // variants.
    ShotCandidate c;
    c.kind = kind;
    c.dir = r.dir;
    c.v0 = v0;
    c.cue = cue;
    c.target = r.target;
    c.pocket = layout.pockets[static_cast<size_t>(r.pocket)].name;
    c.q = r.q;
    c.cut = r.cut;
    c.d1 = r.d1;
    c.d2 = r.d2;
    c.win = r.win;
    return c;
}

// A direct pot's quality from its cut and distances.
double pot_q(double cut, double d1, double d2) {
    // Stays between 0 and 1. A cut of 37.5 degrees over 1.5 m in total gives 0.6 * 0.5 + 0.4 * 0.5
    // = 0.5; a cut of 75 degrees or a path of 3 m brings its own part to zero.
    return 0.6 * std::clamp(1.0 - cut / 75.0, 0.0, 1.0) + 0.4 * std::clamp(1.0 - (d1 + d2) / 3.0, 0.0, 1.0);
}

}  // namespace

// Working buffers that outlive a call, so repeated planning can reuse their storage. Their
// contents mean something only to the step that filled them: banks and combinations share records,
// so one must have turned its records into candidates before the other starts.
struct ShotPlanner::Kept {
    struct PotPair {
        int target;
        int pocket;
        Pair pair;
    };
    std::vector<int> targets;
    std::vector<PotPair> pairs, pairs_buf;
    std::vector<std::pair<double, int>> open, open_buf;
    std::vector<Record> records, records_buf;
    std::vector<Kick> kicks, kicks_buf;
    std::vector<Vec2> others_and_b;
    // Placements: the grid's valid points, their draws and ratings, and the
    // other balls of every target (the same for every point).
    std::vector<Vec2> points, drawn;
    std::vector<std::pair<double, Vec2>> rated, rated_buf;
    std::vector<std::vector<Vec2>> others_of_target;
    std::vector<Plan> plans, plans_buf;
    std::vector<PlanEntry> entries;
    // The position term's pots: quality, the potted ball's place in the
    // object list, the ghost and the aim point.
    struct PositionPot {
        double q;
        size_t object;
        Vec2 g, aim;
    };
    std::vector<PositionPot> position_pots;
};

// The part of a direct pot up to its cut test: what the pot pair, the
// placement quality and the position term share.
struct ShotPlanner::PotGeometry {
    // aim is the point the object ball is sent to, u its direction there, g the cue ball's centre
    // at contact, and d the direction from the cue ball to g. The values are complete only after
    // _pot_geometry() has returned true.
    Vec2 aim, u, g, d;
    double d1 = 0, d2 = 0, cut = 0;
};

ShotPlanner::ShotPlanner() : clock_us(planner_clock_us), _kept(std::make_unique<Kept>()) {}
// Defined here, where Kept is a complete type, because the unique_ptr has to delete it.
ShotPlanner::~ShotPlanner() = default;

PlanContext ShotPlanner::make_ctx(const TableSim& sim, const Ruleset& rules, const TableLayout& layout,
                                  const CueClearance& clearance, int difficulty, int64_t seed,
                                  int64_t counter) {
    // The context borrows layout, rules and clearance by pointer. begin() copies the rules, but
    // the layout and clearance pointers are used until the decision is made, so both must live
    // that long.
    PlanContext ctx;
    const size_t n = sim.balls.size();
    ctx.px.assign(n, 0.0);
    ctx.py.assign(n, 0.0);
    ctx.alive.assign(n, 0);
    for (const SimBall& b : sim.balls) {
        // The arrays are indexed by ball id, so an id outside 0 to n - 1 has no slot and its ball
        // is left out.
        if (b.id < 0 || static_cast<size_t>(b.id) >= n) continue;
        const size_t i = static_cast<size_t>(b.id);
        ctx.px[i] = b.px;
        ctx.py[i] = b.py;
        ctx.alive[i] = b.state == SimBall::POCKETED ? 0 : 1;
    }
    ctx.layout = &layout;
    ctx.rules = &rules;
    ctx.clearance = &clearance;
    ctx.difficulty = difficulty;
    ctx.seed = seed;
    ctx.counter = counter;
    return ctx;
}

double ShotPlanner::candidate_scale() { return QualityManager::ai_candidate_scale(); }

void ShotPlanner::begin(const PlanContext& ctx) {
    _px = ctx.px;
    _py = ctx.py;
    _alive_v = ctx.alive;
    _layout = ctx.layout;
    _clearance = ctx.clearance;
    _n_elevations = _next_elevation = 0;
    // A planner begun again refills its clone (the same result as a fresh one).
    if (_rules && typeid(*_rules) == typeid(*ctx.rules))
        ctx.rules->copy_into(*_rules);
    else
        _rules = ctx.rules->clone();
    // copy_into() refills an existing object, so a judge of another ruleset type is dropped;
    // _eval_finish() then clones a new one.
    if (_judge && typeid(*_judge) != typeid(*_rules)) _judge.reset();
    _mode = _rules->game_mode();
    _me = _rules->current_player;
    // The level indexes three-row tables here without any further check, so it is limited once at
    // the start.
    _difficulty = std::clamp(ctx.difficulty, 0, 2);

    // Three generators with their own seeds: a change in how many numbers generation draws moves
    // neither the choice of plan nor the execution errors. The same seed and counter seed all
    // three alike again.
    _gen_rng.reseed(static_cast<uint64_t>(ChalkState::_mix(ctx.seed, ctx.counter)));
    _pick_rng.reseed(static_cast<uint64_t>(ChalkState::_mix(ctx.seed, ctx.counter + 7919)));
    _exec_rng.reseed(static_cast<uint64_t>(ChalkState::_mix(ctx.seed, ctx.counter + 104729)));

    _break = _rules->phase == Phase::BREAK;
    _nine = _mode == "9ball";
    _placing = _rules->ball_in_hand;
    // The largest tip offset as a fraction of R; _clamp_off() applies it to planned offsets and
    // _make_decision() to the offset with its error added.
    _safe_limit = ChalkState::limit(1.0, 0.0, _difficulty) * OFFSET_SAFETY;

    candidates.clear();
    scores.clear();
    evs.clear();
    _cue_positions.clear();
    sims_run = 0;
    worst_slice_us = 0;
    slices = 0;
    generated = 0;
    // _work_unit() advances the cursor before using it, so -1 makes candidate 0 the first.
    _cursor = -1;
    _trial_running = false;
    decision = Decision{};
    stage = Stage::GENERATE;
}

// Does one slice of planning and returns true once the decision is settled; calling it again after
// that changes nothing. Generation runs whole, whatever the budget, and at least one work unit
// follows it outside a break, so even a budget of 0 moves forward.
bool ShotPlanner::step(int64_t budget_us) {
    if (stage == Stage::DONE || stage == Stage::IDLE) return true;
    // The clock is read once at the start and once after generation and after
    // every work unit, so each reading both ends one unit and times it.
    // A plain function (the default clock) is called directly: a slice may read it thousands of times.
    int64_t (*const* plain)() = clock_us.target<int64_t (*)()>();
    auto now_us = [&] { return plain ? (*plain)() : clock_us(); };
    const int64_t start = now_us();
    int64_t mark = start;
    if (stage == Stage::GENERATE) {
        _generate();
        stage = Stage::EVALUATE;
        _cursor = -1;
        mark = now_us();
    }
    if (stage == Stage::EVALUATE && !_break) {  // a break is never simulated
        for (bool first = true;; first = false) {
            // A further unit starts only if its expected time still fits. With a budget of 2000,
            // 1850 spent and an estimate of 200, the sum is 2050 and the slice ends.
            if (!first && static_cast<double>(mark - start) + _unit_ema_us > static_cast<double>(budget_us))
                break;
            const bool more = _work_unit();
            const int64_t now = now_us();
            // A decaying peak: a slow unit counts in full at once and then fades by a tenth per
            // unit, so 100 followed by quick units becomes 90, then 81. begin() leaves the value
            // alone, so the next decision starts from the last estimate.
            _unit_ema_us = std::max(static_cast<double>(now - mark), 0.9 * _unit_ema_us);
            mark = now;
            if (!more) break;
        }
    }
    // The cursor passes the end only after the last trial has been scored, so no candidate is
    // skipped when planning ends this way.
    if (_break || (_cursor >= static_cast<int>(candidates.size()) && !_trial_running)) stage = Stage::DONE;
    worst_slice_us = std::max(worst_slice_us, mark - start);
    ++slices;
    if (stage == Stage::DONE) {
        _finish();
        return true;
    }
    return false;
}

// Blocks until the plan is done. The reference is to the planner's own decision, which the next
// begin() resets.
const Decision& ShotPlanner::run_to_completion(const PlanContext& ctx) {
    begin(ctx);
    while (!step(1000000000)) {
    }
    return decision;
}

// Ends planning early. The running trial is dropped without a score and the choice is made from
// the scores so far. If generation has not run yet there are no candidates, and decision stays as
// begin() reset it.
void ShotPlanner::force_finish() {
    if (stage == Stage::DONE || stage == Stage::IDLE) return;
    _trial_running = false;
    stage = Stage::DONE;
    _finish();
}

// ---------------------------------------------------------------- geometry

Vec2 ShotPlanner::_mouth(int pocket) const {
    const Pocket& p = _layout->pockets[static_cast<size_t>(pocket)];
    return {(p.ax + p.bx) * 0.5, (p.ay + p.by) * 0.5};
}

Vec2 ShotPlanner::_aim_point(int pocket) const {
    const Pocket& p = _layout->pockets[static_cast<size_t>(pocket)];
    // The pocket's normal points out to the table, so going against it puts the aim point one ball
    // radius beyond the middle of the mouth.
    return _mouth(pocket) - Vec2{p.nx, p.ny} * C::R;
}

// The balls the player may hit first. The result is a shared buffer that the next call overwrites,
// so a caller that holds the reference must not call this again until it is finished.
const std::vector<int>& ShotPlanner::_targets() const {
    std::vector<int>& out = _kept->targets;
    out.clear();
    const auto* snooker = dynamic_cast<const SnookerRules*>(_rules.get());
    if (snooker && snooker->needs_color()) {
        // While a colour has to be chosen, each of the six is a possible target; _eval_finish()
        // nominates the one a candidate aims at.
        for (int id = 16; id <= 21; ++id) {
            if (_alive(id)) out.push_back(id);
        }
    } else {
        // Every ruleset lists its legal first contacts by ascending id, the
        // set's order, and the set is made without allocating.
        for (int id : _rules->legal_first_set(_me)) {
            if (id >= 1 && _alive(id)) out.push_back(id);
        }
    }
    return out;
}

// Fills out with the positions of the live balls not listed in except. Callers list the cue ball
// and the balls that take part in the shot, since those stand on the paths to be tested.
void ShotPlanner::_others_of(std::initializer_list<int> except, std::vector<Vec2>& out) const {
    out.clear();
    for (size_t id = 0; id < _alive_v.size(); ++id) {
        if (!_alive_v[id]) continue;
        if (std::find(except.begin(), except.end(), static_cast<int>(id)) != except.end()) continue;
        out.push_back({_px[id], _py[id]});
    }
}

namespace {
// Whether a ball lies closer than min_dist to the segment from a to b.
struct SegmentReach {
    Vec2 a, ab;
    double len2, min_dist;
    double lo_x, hi_x, lo_y, hi_y;  // the segment's box grown by a little more than min_dist

    SegmentReach(Vec2 a_, Vec2 b, double min_dist_)
        : a(a_), ab(b - a_), len2(ab.length_squared()), min_dist(min_dist_) {
        const double reach = min_dist + 1e-9;
        lo_x = std::min(a.x, b.x) - reach;
        hi_x = std::max(a.x, b.x) + reach;
        lo_y = std::min(a.y, b.y) - reach;
        hi_y = std::max(a.y, b.y) + reach;
    }
    bool near(Vec2 o) const {
        // Outside the grown box the distance is above min_dist for certain:
        // the closest point strays from the segment's box by rounding alone.
        if (o.x < lo_x || o.x > hi_x || o.y < lo_y || o.y > hi_y) return false;
        Vec2 closest = a;
        // A segment of almost no length is treated as the point a, which avoids dividing by a len2
        // near zero.
        if (len2 >= 1e-12) {
            // The projection onto the line is held between 0 and 1, so beyond either end the
            // distance is measured to that end.
            const double t = std::clamp((o - a).dot(ab) / len2, 0.0, 1.0);
            closest = a + ab * t;
        }
        return (o - closest).length() < min_dist;
    }
};
}  // namespace

// True if one of the others is too near the path. A ball standing at either end must not be in
// others, because its distance of zero would block the path by itself.
bool ShotPlanner::_seg_blocked(Vec2 a, Vec2 b, const std::vector<Vec2>& others, double min_dist) {
    const SegmentReach seg(a, b, min_dist);
    for (const Vec2& o : others) {
        if (seg.near(o)) return true;
    }
    return false;
}

double ShotPlanner::_win(int pocket, double d) const {
    // The pocket's window seen from d metres away, as a half-angle. Half the throat less half a
    // ball radius is the room to each side. The floors of 0.012 m and 0.05 m keep the angle
    // positive and bounded: 0.012 m at 0.5 m gives about 0.024 radians.
    const double h = _layout->pockets[static_cast<size_t>(pocket)].throat_width * 0.5 - C::R * 0.5;
    return std::atan2(std::max(h, 0.012), std::max(d, 0.05));
}

Vec2 ShotPlanner::_clamp_off(Vec2 fraction) const {
    // Takes a fraction of R and returns metres. An offset that is too long is shortened along its
    // own direction, so the kind of spin is kept and only its amount drops.
    const double l = fraction.length();
    if (l > _safe_limit) fraction = fraction * (_safe_limit / l);
    return fraction * C::R;
}

bool ShotPlanner::_ghost_ok(Vec2 g) const {
    // The cue ball must be able to stand at the contact point, so a ghost position inside a
    // cushion rules the shot out; 1 mm of overlap is tolerated.
    return _layout->in_bounds(g) && _layout->distance_to_cushions(g) >= C::R - 0.001;
}

bool ShotPlanner::_pot_geometry(Vec2 cue, Vec2 tp, int pocket, PotGeometry& out) const {
    const Pocket& pk = _layout->pockets[static_cast<size_t>(pocket)];
    out.aim = _aim_point(pocket);
    // A cue ball not behind the object ball (seen from the pocket) cuts it
    // past 90 degrees: d . u below -2R / d1, far below the limit's cosine.
    if ((tp - cue).dot(out.aim - tp) <= 0.0) return false;
    out.d2 = (out.aim - tp).length();
    if (out.d2 < 1e-6) return false;
    out.u = (out.aim - tp) / out.d2;
    // The object ball has to enter within about 70 degrees of the pocket's axis, as the cosine of
    // that angle is about 0.35.
    if (out.u.dot(Vec2{-pk.nx, -pk.ny}) < 0.35) return false;
    // At contact the centres are 2R apart along the line the object ball will take, so the cue
    // ball must arrive 2R behind it.
    out.g = tp - out.u * (2.0 * C::R);
    out.d1 = (out.g - cue).length();
    if (out.d1 < 1e-6) return false;
    out.d = (out.g - cue) / out.d1;
    const double c = std::clamp(out.d.dot(out.u), -1.0, 1.0);
    // acos falls as c grows: below this bound the cut is past the limit by
    // far more than acos's rounding, so the cut is not needed.
    static const double FAR_PAST_LIMIT = std::cos(MAX_CUT_DEG * DEG) - 1e-9;
    if (c < FAR_PAST_LIMIT) return false;
    out.cut = std::acos(c) / DEG;
    return !(out.cut > MAX_CUT_DEG);
}

bool ShotPlanner::_pot_open(Vec2 cue, Vec2 tp, const PotGeometry& pg, const std::vector<Vec2>& others,
                            bool check_bounds) const {
    // Pure tests: the cheap ones first.
    if (_seg_blocked(cue, pg.g, others, MIN_DIST) || _seg_blocked(tp, pg.aim, others, MIN_DIST)) return false;
    return !check_bounds || _ghost_ok(pg.g);
}

ShotPlanner::Pair ShotPlanner::_pair(Vec2 cue, Vec2 tp, int pocket, const std::vector<Vec2>& others,
                                     bool check_bounds) const {
    Pair r;
    PotGeometry pg;
    // A pot that fails a test returns the default Pair, whose negative quality is how callers
    // recognise it.
    if (!_pot_geometry(cue, tp, pocket, pg) || !_pot_open(cue, tp, pg, others, check_bounds)) return r;
    r.q = pot_q(pg.cut, pg.d1, pg.d2);
    r.dir = pg.d;
    r.cut = pg.cut;
    r.d1 = pg.d1;
    r.d2 = pg.d2;
    r.win = _win(pocket, pg.d2);
    return r;
}

void ShotPlanner::_tally_pots(Vec2 cue, Vec2 tp, const std::vector<Vec2>& others, bool check_bounds, int cap,
                              double& best, int& clear) const {
    // best and clear carry on from ball to ball, so the caller sets both to zero once and then
    // calls this for each target.
    PotGeometry pg;
    for (size_t k = 0; k < _layout->pockets.size(); ++k) {
        if (!_pot_geometry(cue, tp, static_cast<int>(k), pg)) continue;  // q -1: it adds nothing
        const double q = pot_q(pg.cut, pg.d1, pg.d2);
        // Neither the best nor the capped count can change (best >= 0): open or not, it adds nothing.
        if (q <= best && (q <= 0.25 || clear >= cap)) continue;
        if (!_pot_open(cue, tp, pg, others, check_bounds)) continue;
        if (q > 0) best = std::max(best, q);
        // Only pots above 0.25 count as clear chances; a poorer one can still raise best.
        if (q > 0.25) ++clear;
    }
}

// ---------------------------------------------------------------- generation

void ShotPlanner::_generate() {
    if (_mode == "carom" || _mode == "carom3") {
        _generate_carom();
    } else if (_break) {
        if (_nine) {
            _plan_break_nine();
        } else {
            _plan_break();
        }
        generated = static_cast<int>(candidates.size());
        scores.assign(candidates.size(), 0.0);
        return;
    } else {
        if (_placing) {
            _choose_placements();
        } else {
            _cue_positions = {_pos(0)};
        }
        double share = candidate_scale();
        // Two cue positions get 0.6 of the share each, so the work grows to about 1.2 times that
        // of one position instead of doubling.
        if (_cue_positions.size() >= 2) share *= 0.6;
        for (const Vec2& cue : _cue_positions) _gen_for_cue(cue, share);
    }
    generated = static_cast<int>(candidates.size());
    scores.assign(candidates.size(), UNSCORED);
    // With nothing to try, the plain shot at the nearest ball becomes the only candidate. It is
    // added after generated has been counted.
    if (candidates.empty()) {
        _fallback_candidates();
        scores.assign(candidates.size(), UNSCORED);
    }
}

// Adds the candidates for one cue ball position: the best pots first, then safeties, banks,
// cushion safeties and, in nine-ball, combinations. share scales how many of each are kept.
void ShotPlanner::_gen_for_cue(Vec2 cue, double share) {
    const Cfg& cfg = cfg_table()[static_cast<size_t>(_difficulty)];
    const std::vector<int>& targets = _targets();
    std::vector<Vec2>& others = _scratch_others;

    std::vector<Kept::PotPair>& pairs = _kept->pairs;
    pairs.clear();
    for (int t : targets) {
        // The cue ball and the target are left out, or they would block their own paths.
        _others_of({0, t}, others);
        for (size_t k = 0; k < _layout->pockets.size(); ++k) {
            const Pair p = _pair(cue, _pos(t), static_cast<int>(k), others, true);
            if (p.q >= 0.0) pairs.push_back({t, static_cast<int>(k), p});
        }
    }
    stable_sort_kept(pairs, _kept->pairs_buf,
                     [](const Kept::PotPair& a, const Kept::PotPair& b) { return a.pair.q > b.pair.q; });
    // At least one pot pair is kept however small the share is. At level 2 a share of 0.6 turns 5
    // pairs into 3, which still makes 27 candidates.
    const size_t used = std::min(pairs.size(), static_cast<size_t>(std::max(1, scaled(cfg.pairs, share))));
    for (size_t i = 0; i < used; ++i) {
        const Kept::PotPair& pp = pairs[i];
        for (double speed : cfg.speeds) {
            for (const Vec2& off : cfg.offsets) {
                ShotCandidate c;
                c.kind = CandidateKind::POT;
                c.dir = pp.pair.dir;
                c.v0 = speed;
                c.offset = _clamp_off(off);
                c.cue = cue;
                c.target = pp.target;
                c.pocket = _layout->pockets[static_cast<size_t>(pp.pocket)].name;
                c.q = pp.pair.q;
                c.cut = pp.pair.cut;
                c.d1 = pp.pair.d1;
                c.d2 = pp.pair.d2;
                c.win = pp.pair.win;
                candidates.push_back(std::move(c));
            }
        }
    }

    // Plain safeties: full-ball hits on the nearest open targets.
    std::vector<std::pair<double, int>>& open = _kept->open;
    open.clear();
    for (int t : targets) {
        _others_of({0, t}, others);
        if (!_seg_blocked(cue, _pos(t), others, MIN_DIST)) open.push_back({(_pos(t) - cue).length(), t});
    }
    stable_sort_kept(open, _kept->open_buf, [](const auto& a, const auto& b) { return a.first < b.first; });
    // Unlike pots, safeties may be scaled down to none. Level 2 with a share of 0.6 keeps
    // round(1.8) = 2.
    const size_t safe_count =
        std::min(open.size(), static_cast<size_t>(std::max(0, scaled(cfg.safeties, share))));
    for (size_t i = 0; i < safe_count; ++i) {
        ShotCandidate c;
        c.kind = CandidateKind::SAFE;
        c.dir = unit(_pos(open[i].second) - cue);
        c.v0 = SAFE_SPEED;
        c.cue = cue;
        c.target = open[i].second;
        c.q = 0.0;
        // A safety has no pocket, so the pocket distance and window are fixed figures. Cut and
        // distances still matter, because the aim error is computed from them.
        c.cut = 0.0;
        c.d1 = open[i].first;
        c.d2 = 0.3;
        c.win = 0.1;
        candidates.push_back(std::move(c));
    }

    // The table gives banks to level 2 only and cushion safeties to levels 1 and 2.
    if (cfg.banks > 0) _gen_banks(cue, targets, scaled(cfg.banks, share));
    if (cfg.cushion_safeties > 0) _gen_cushion_safeties(cue, targets, scaled(cfg.cushion_safeties, share));
    if (_nine && cfg.combos > 0) _gen_combos(cue, targets, scaled(cfg.combos, share));
}


// Looks for pots over one cushion by aiming the object ball at the mirror image of the pocket's
// aim point, once for each cushion. The usual contact geometry then applies to the image.
void ShotPlanner::_gen_banks(Vec2 cue, const std::vector<int>& targets, int count) {
    std::vector<Record>& records = _kept->records;
    records.clear();
    std::vector<Vec2>& others = _scratch_others;
    for (int t : targets) {
        const Vec2 tp = _pos(t);
        _others_of({0, t}, others);
        for (size_t k = 0; k < _layout->pockets.size(); ++k) {
            for (const MirrorLine& line : mirror_lines(*_layout)) {
                const Vec2 p = reflect(_aim_point(static_cast<int>(k)), line);
                const Vec2 u = unit(p - tp);
                const Vec2 g = tp - u * (2.0 * C::R);
                const Vec2 d = g - cue;
                const double cut = angle_between_deg(d, u);
                // Pure tests, the costly ghost test last.
                if (cut > 60.0 || _seg_blocked(cue, g, others, MIN_DIST) || !_ghost_ok(g)) continue;
                const double d2 = (p - tp).length();
                // This quality can be negative and serves to order the banks among themselves: a
                // cut of 30 degrees over 2 m in total gives 0.25 - 0.25 = 0. d2 is the length to
                // the image, cushion included.
                records.push_back({t, static_cast<int>(k), unit(d),
                                   0.5 * (1.0 - cut / 60.0) - (d.length() + d2) / 8.0, cut, d.length(), d2,
                                   _win(static_cast<int>(k), d2)});
            }
        }
    }
    stable_sort_kept(records, _kept->records_buf, [](const Record& a, const Record& b) { return a.q > b.q; });
    for (size_t i = 0; i < records.size() && static_cast<int>(i) < count; ++i) {
        candidates.push_back(from_record(CandidateKind::BANK, records[i], cue, 3.5, *_layout));
    }
}

void ShotPlanner::_gen_cushion_safeties(Vec2 cue, const std::vector<int>& targets, int count) {
    std::vector<Kick>& kicks = _kept->kicks;
    kicks.clear();
    for (int t : targets) {
        for (const MirrorLine& line : mirror_lines(*_layout)) {
            const Vec2 d = reflect(_pos(t), line) - cue;
            // When the image lies this close to the cue ball, the route is too short to be worth
            // trying.
            if (d.length() < 0.2) continue;
            kicks.push_back({t, unit(d), d.length()});
        }
    }
    // The shortest routes come first. No path is tested for blocking balls here, so the trial
    // decides whether the target is reached.
    stable_sort_kept(kicks, _kept->kicks_buf, [](const Kick& a, const Kick& b) { return a.dist < b.dist; });
    for (size_t i = 0; i < kicks.size() && static_cast<int>(i) < count; ++i) {
        ShotCandidate c;
        c.kind = CandidateKind::SAFE_CUSHION;
        c.dir = kicks[i].dir;
        c.v0 = 2.6;
        c.cue = cue;
        c.target = kicks[i].target;
        c.q = 0.0;
        c.cut = 0.0;
        c.d1 = kicks[i].dist;
        c.d2 = 0.3;
        c.win = 0.1;
        candidates.push_back(std::move(c));
    }
}

// Looks for pots in which the cue ball hits the legal ball t, and t drives a second ball b into a
// pocket. The geometry is worked out backwards from the pocket: first where t must be when it
// meets b, then where the cue ball must be when it meets t.
void ShotPlanner::_gen_combos(Vec2 cue, const std::vector<int>& targets, int count) {
    std::vector<Record>& records = _kept->records;
    records.clear();
    std::vector<Vec2>& others = _scratch_others;
    std::vector<Vec2>& others_and_b = _kept->others_and_b;
    for (int t : targets) {
        const Vec2 lp = _pos(t);
        for (int b = 1; static_cast<size_t>(b) < _alive_v.size(); ++b) {
            if (b == t || !_alive(b)) continue;
            const Vec2 bp = _pos(b);
            _others_of({0, t, b}, others);
            others_and_b = others;
            // The cue ball's own path must also avoid b, while t's path ends at b; that is why two
            // lists are needed.
            others_and_b.push_back(bp);
            for (size_t k = 0; k < _layout->pockets.size(); ++k) {
                const Pocket& pk = _layout->pockets[k];
                const Vec2 aim = _aim_point(static_cast<int>(k));
                const double d3 = (aim - bp).length();
                if (d3 < 1e-6) continue;
                const Vec2 u = (aim - bp) / d3;
                if (u.dot(Vec2{-pk.nx, -pk.ny}) < 0.35) continue;
                // The centre of t at the moment it strikes b, 2R behind b on the line to the
                // pocket.
                const Vec2 gb = bp - u * (2.0 * C::R);
                const double d2 = (gb - lp).length();
                if (d2 < 0.0001) continue;
                const Vec2 w = (gb - lp) / d2;
                // The centre of the cue ball at the moment it strikes t, found the same way along
                // t's path.
                const Vec2 gl = lp - w * (2.0 * C::R);
                const double d1 = (gl - cue).length();
                if (d1 < 1e-6) continue;
                const Vec2 d = (gl - cue) / d1;
                const double cut = std::acos(std::clamp(d.dot(w), -1.0, 1.0)) / DEG;
                // Pure tests, the costly ghost tests last.
                if (cut > 50.0) continue;
                if (_seg_blocked(cue, gl, others_and_b, MIN_DIST) || _seg_blocked(lp, gb, others, MIN_DIST) ||
                    _seg_blocked(bp, aim, others, MIN_DIST)) {
                    continue;
                }
                if (!_ghost_ok(gb) || !_ghost_ok(gl)) continue;
                // A cut of 25 degrees over 1.75 m in total gives 0.25 + 0.15 = 0.4, and sending in
                // the nine lifts that to 0.6.
                double q = 0.5 * std::clamp(1.0 - cut / 50.0, 0.0, 1.0) +
                           0.3 * std::clamp(1.0 - (d1 + d2 + d3) / 3.5, 0.0, 1.0);
                if (b == 9) q += 0.2;
                // The recorded target is t, the ball hit first, and not the ball that is potted.
                // d2 joins both object ball paths, but the window is that of the last one alone.
                records.push_back(
                    {t, static_cast<int>(k), d, q, cut, d1, d2 + d3, _win(static_cast<int>(k), d3)});
            }
        }
    }
    stable_sort_kept(records, _kept->records_buf, [](const Record& a, const Record& b) { return a.q > b.q; });
    for (size_t i = 0; i < records.size() && static_cast<int>(i) < count; ++i) {
        // Two speeds for each combination, so count records make up to twice as many candidates.
        for (double speed : {3.4, 4.6}) {
            candidates.push_back(from_record(CandidateKind::COMBO, records[i], cue, speed, *_layout));
        }
    }
}

// Fills the carom candidates as a fan of aims across each object ball. Three-cushion play adds
// shots at mirror images of the ball, which reach it by way of the cushions.
void ShotPlanner::_generate_carom() {
    const bool three = _mode == "carom3";
    static constexpr std::array<double, 3> SPEEDS_3{3.5, 5.5, 7.0};
    static constexpr std::array<double, 2> SPEEDS{2.0, 3.5};
    const std::span<const double> speeds = three ? std::span<const double>(SPEEDS_3) : std::span<const double>(SPEEDS);
    const std::array<Vec2, 3> offset_list{_clamp_off({0, 0}), _clamp_off({0.25, 0}), _clamp_off({-0.25, 0})};
    const std::span<const Vec2> offsets(offset_list.data(), _difficulty >= 1 ? 3 : 1);
    // The fan has 2 * spread + 1 aims: 9, 15 or 21 by level.
    const int spread = 4 + 3 * _difficulty;
    const Vec2 cue = _pos(0);
    _cue_positions = {cue};

    auto add = [&](Vec2 dir, double speed, Vec2 offset, int target) {
        ShotCandidate c;
        c.kind = CandidateKind::CAROM;
        c.dir = dir;
        c.v0 = speed;
        c.offset = offset;
        c.cue = cue;
        c.target = target;
        // Carom strokes have no pocket, so quality, cut, d2 and window are the same for all of
        // them; only d1 is measured.
        c.q = 0.5;
        c.d1 = (_pos(target) - cue).length();
        c.d2 = 0.5;
        c.cut = 25.0;
        c.win = 0.1;
        candidates.push_back(std::move(c));
    };

    for (int target : {1, 3}) {
        if (static_cast<size_t>(target) >= _px.size()) continue;
        const Vec2 tp = _pos(target);
        const Vec2 delta = tp - cue;
        // Beyond this angle from the centre line the cue ball misses the ball altogether. The
        // ratio is held to 1 for balls that touch or overlap, so asin stays defined.
        const double half = std::asin(std::clamp(2.0 * C::R / std::max(delta.length(), 1e-12), 0.0, 1.0));
        const double base = std::atan2(delta.y, delta.x);
        for (int k = -spread; k <= spread; ++k) {
            // The factor 0.98 keeps the outermost aims just inside the thinnest possible contact.
            const double a = base + 0.98 * half * k / spread;
            for (double speed : speeds) {
                for (Vec2 off : offsets) add({std::cos(a), std::sin(a)}, speed, off, target);
            }
        }
        if (three) {
            const double x = _layout->nose_x - C::R, y = _layout->nose_y - C::R;
            const int span = _difficulty == 0 ? 1 : 2;
            // Odd images are mirrored and even ones only shifted. Comparing with != 0 is needed
            // because -1 % 2 is -1 in C++.
            auto s = [](int k) { return (k % 2 != 0) ? -1.0 : 1.0; };
            for (int i = -span; i <= span; ++i) {
                for (int j = -span; j <= span; ++j) {
                    // This is the ball itself, which the fan above already covers.
                    if (i == 0 && j == 0) continue;
                    // The table is unfolded into a grid of copies. i = 1 gives 2x - tp.x, the
                    // reflection in the right cushion; i = 2 gives 4x + tp.x, which is two
                    // cushions away.
                    const Vec2 image{2 * i * x + s(i) * tp.x, 2 * j * y + s(j) * tp.y};
                    for (double speed : {5.0, 7.0}) add(unit(image - cue), speed, {0, 0}, target);
                }
            }
        }
    }
    generated = static_cast<int>(candidates.size());
}

void ShotPlanner::_add_break(Vec2 cue, int head, Vec2 offset_fraction, double power) {
    ShotCandidate c;
    c.kind = CandidateKind::BREAK;
    c.dir = unit(_pos(head) - cue);
    // power is a share of the highest cue speed. Cut, distances and window stay unset, and
    // _make_decision() supplies fixed values for a break.
    c.v0 = power * GC::MAX_CUE_SPEED;
    c.offset = _clamp_off(offset_fraction);
    c.cue = cue;
    c.target = head;
    c.q = 1.0;
    candidates.push_back(std::move(c));
    _cue_positions = {cue};
}

void ShotPlanner::_plan_break_nine() {
    Vec2 cue{GC::AI_NINE_BREAK_CUE_X, 0.0};
    const double ymax = GC::AI_NINE_BREAK_CUE_Y[static_cast<size_t>(_difficulty)];
    // A limit of zero keeps the cue ball on the centre line and takes no number from the
    // generator.
    if (ymax > 0) cue.y = _gen_rng.range(-ymax, ymax);
    int head = -1;
    double best = 0;
    // The nearest ball that may legally be hit first becomes the one to aim at.
    for (int t : _targets()) {
        const double d = (_pos(t) - cue).length();
        if (head < 0 || d < best) {
            head = t;
            best = d;
        }
    }
    const double ox = _gen_rng.range(-0.1, 0.1);
    const double oy = _gen_rng.range(0.0, 0.15);
    const double power = _gen_rng.range(GC::AI_NINE_BREAK_POWER_MIN, GC::AI_NINE_BREAK_POWER_MAX);
    if (head >= 0) _add_break(cue, head, {ox, oy}, power);
}

// Plans the break outside nine-ball. The aim is the live ball nearest the foot spot, measured from
// the spot and not from the cue ball; from level 1 the cue ball also shifts sideways by up to
// 0.15.
void ShotPlanner::_plan_break() {
    Vec2 cue{-0.9, 0.0};
    if (_difficulty >= 1) cue.y = _gen_rng.range(-0.15, 0.15);
    int head = -1;
    double best = 0;
    for (int id = 1; static_cast<size_t>(id) < _alive_v.size(); ++id) {
        if (!_alive(id)) continue;
        const double d = (_pos(id) - GC::FOOT_SPOT).length();
        if (head < 0 || d < best) {
            head = id;
            best = d;
        }
    }
    const double ox = _gen_rng.range(-0.15, 0.15);
    const double oy = _gen_rng.range(-0.1, 0.1);
    const double power = _gen_rng.range(GC::AI_BREAK_POWER_MIN, GC::AI_BREAK_POWER_MAX);
    if (head >= 0) _add_break(cue, head, {ox, oy}, power);
}

// Rates a cue ball place by its best open pot plus 0.04 for each clear one, up to six. A best of
// 0.7 with three clear pots gives 0.82. others_of_target must already be filled in the same order
// as targets, which _choose_placements() does.
double ShotPlanner::_place_quality(Vec2 p, const std::vector<int>& targets) const {
    double best = 0.0;
    int clear = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        _tally_pots(p, _pos(targets[i]), _kept->others_of_target[i], true, 6, best, clear);
    }
    return best + 0.04 * std::min(clear, 6);
}

// Finds where to put the cue ball when it is in hand: it lists valid points on a 0.1 m grid, rates
// them and keeps the best that are not close together. The result goes into _cue_positions.
void ShotPlanner::_choose_placements() {
    const Cfg& cfg = cfg_table()[static_cast<size_t>(_difficulty)];
    const bool behind = _rules->ball_in_hand_behind_head_string;
    std::vector<Vec2>& others = _scratch_others;
    _others_of({0}, others);

    std::vector<Vec2>& points = _kept->points;
    points.clear();
    const double x_hi = behind ? GC::HEAD_SPOT.x : _layout->nose_x - C::R;
    for (double x = -_layout->nose_x + C::R + 0.01; x <= x_hi; x += 0.1) {
        for (double y = -_layout->nose_y + C::R + 0.01; y <= _layout->nose_y - C::R; y += 0.1) {
            if (Placement::is_valid({x, y}, *_layout, others, behind)) points.push_back({x, y});
        }
    }
    std::vector<Vec2>& taken = _cue_positions;
    taken.clear();
    // With no valid grid point, a free spot searched from the head position is the only place
    // offered.
    if (points.empty()) {
        const Vec2 start = _mode == "snooker" ? Snooker::HEAD : GC::HEAD_SPOT;
        taken.push_back(Placement::free_spot(start, {-1.0, 0.0}, *_layout, others));
        return;
    }
    if (cfg.bih_samples > 0) {
        std::vector<Vec2>& drawn = _kept->drawn;
        drawn.clear();
        // Level 0 rates just six points drawn at random, and the same point may be drawn twice.
        for (int i = 0; i < cfg.bih_samples; ++i)
            drawn.push_back(points[_gen_rng.next_u32() % points.size()]);
        points.assign(drawn.begin(), drawn.end());
    }
    // The targets and their other balls are the same for every point.
    const std::vector<int>& targets = _targets();
    // The outer list only grows, so the inner lists keep their storage for later decisions.
    if (_kept->others_of_target.size() < targets.size()) _kept->others_of_target.resize(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) _others_of({0, targets[i]}, _kept->others_of_target[i]);
    std::vector<std::pair<double, Vec2>>& rated = _kept->rated;
    rated.clear();
    for (const Vec2& p : points) rated.push_back({_place_quality(p, targets), p});
    // Equal ratings stay in the order the points were listed, so the same draws lead to the same
    // places.
    stable_sort_kept(rated, _kept->rated_buf, [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [q, p] : rated) {
        if (static_cast<int>(taken.size()) >= cfg.bih) break;
        // Places within 0.2 m of one already taken are passed over, so a second place offers a
        // different view of the table.
        const bool near =
            std::any_of(taken.begin(), taken.end(), [&](Vec2 t) { return (t - p).length() < 0.2; });
        if (!near) taken.push_back(p);
    }
}

// Adds one plain shot straight at the nearest legal target. If there is none, it takes the nearest
// live ball other than the 8, and with no such ball it adds nothing, so callers have to check
// whether the list grew.
void ShotPlanner::_fallback_candidates() {
    const Vec2 cue = _cue_positions.empty() ? _pos(0) : _cue_positions.front();
    int found = -1;
    double best = 0;
    for (int t : _targets()) {
        const double d = (_pos(t) - cue).length();
        if (found < 0 || d < best) {
            found = t;
            best = d;
        }
    }
    if (found < 0) {
        for (int id = 1; static_cast<size_t>(id) < _alive_v.size(); ++id) {
            if (id == 8 || !_alive(id)) continue;
            const double d = (_pos(id) - cue).length();
            if (found < 0 || d < best) {
                found = id;
                best = d;
            }
        }
    }
    if (found < 0) return;
    ShotCandidate c;
    c.kind = CandidateKind::FALLBACK;
    c.dir = unit(_pos(found) - cue);
    c.v0 = 2.5;
    c.cue = cue;
    c.target = found;
    candidates.push_back(std::move(c));
}

// ---------------------------------------------------------------- evaluation

bool ShotPlanner::_work_unit() {
    // One unit either sets up the next candidate's trial or advances the running one by CHUNK. It
    // returns false only when no candidate is left, so scoring happens in the unit that ends the
    // trial.
    if (!_trial_running) {
        ++_cursor;
        if (_cursor >= static_cast<int>(candidates.size())) return false;
        _eval_begin(candidates[static_cast<size_t>(_cursor)]);
        return true;
    }
    _trial.advance(CHUNK);
    _trial_elapsed += CHUNK;
    // A trial still moving at HORIZON is judged as it stands, which bounds the time spent on one
    // candidate.
    if (!_trial.balls_moving() || _trial_elapsed >= HORIZON) _eval_finish();
    return true;
}

void ShotPlanner::_eval_begin(ShotCandidate& c) {
    // One simulation for every trial: reset() keeps its storage.
    _trial.reset();
    _trial.table = _layout;
    _trial.validate_state = false;
    _trial.log_collisions = true;
    for (size_t id = 0; id < _alive_v.size(); ++id) {
        // The cue ball goes where this candidate wants it and ignores its live flag, since with
        // ball in hand it may not be on the table yet.
        if (id == 0) {
            _trial.add_ball(0, c.cue);
        } else if (_alive_v[id]) {
            _trial.add_ball(static_cast<int>(id), {_px[id], _py[id]});
        }
    }
    // The snapshot has to be taken before the strike, because the report is later built from it
    // and the finished trial.
    _trial_snap = Builder::snapshot(_trial);
    const double elevation = _clearance ? _min_elevation(c.cue, c.dir, c.offset) : 0.0;
    _trial.strike(0, c.dir, c.v0, c.offset, elevation);
    _trial_elapsed = 0.0;
    _trial_running = true;
}

// The lowest cue elevation that clears the surroundings, remembered in a small ring of recent
// answers. Speed is not part of the key, so pots that differ only in speed share one answer.
// Matching is by exact bits, so a stored value is what the same call returned before. begin()
// empties the ring, as the table may have changed.
double ShotPlanner::_min_elevation(Vec2 cue, Vec2 dir, Vec2 offset) {
    auto same = [](Vec2 a, Vec2 b) {
        return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
               std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y);
    };
    for (int i = 0; i < _n_elevations; ++i) {
        const ElevationMemo& m = _elevations[static_cast<size_t>(i)];
        if (same(m.cue, cue) && same(m.dir, dir) && same(m.offset, offset)) return m.min;
    }
    const double min = _clearance->min_elevation(cue, dir, offset, GC::ELEVATION_MAX_DEG * DEG).min;
    _elevations[static_cast<size_t>(_next_elevation)] = {cue, dir, offset, min};
    // Once the ring is full, the oldest entry is overwritten.
    _next_elevation = (_next_elevation + 1) % static_cast<int>(_elevations.size());
    _n_elevations = std::min(_n_elevations + 1, static_cast<int>(_elevations.size()));
    return min;
}

void ShotPlanner::_eval_finish() {
    ShotCandidate& c = candidates[static_cast<size_t>(_cursor)];
    // The judge, the report and the result are kept from trial to trial with their storage.
    ShotReport& report = _report;
    Builder::build_into(_trial, _trial_snap, false, report);
    if (!_judge) _judge = _rules->clone();
    // Applying a shot changes the rules' state, so the judge is reset from _rules before every
    // trial.
    _rules->copy_into(*_judge);
    Ruleset* const judged = _judge.get();
    // The nomination and the called pocket must be set before the shot is applied, or the judge
    // would rule on a stroke without them.
    if (auto* snooker = dynamic_cast<SnookerRules*>(judged); snooker && snooker->needs_color()) {
        snooker->nominate_color(c.target);
    }
    if (judged->call_required(_me)) {
        // The same function makes the call in the final decision, so the trial is judged on what
        // would really be called.
        report.called_pocket = call_for(c);
        if (judged->call_kind(_me) == Ruleset::CALL_BALL) report.called_ball = c.target;
    }
    judged->apply_shot_into(report, _result);
    scores[static_cast<size_t>(_cursor)] = _score(_result, report, *judged);
    if (const SimBall* cue = _trial.get_ball(0)) c.end_cue = Vec2{cue->px, cue->py};
    ++sims_run;
    _trial_running = false;
}

double ShotPlanner::_score(const ShotResult& result, const ShotReport& report, const Ruleset& judged) const {
    // A finished game outweighs all other terms, for better or worse.
    if (result.game_over) return result.winner == _me ? 100000.0 : -100000.0;
    if (_mode == "snooker") {
        // A foul worth 4 points scores -900. Legal play earns 150 a point, so 1 point with the
        // turn kept gives 180.
        if (!result.legal) return -500.0 - 100.0 * result.penalty_points;
        return 150.0 * result.points + (result.continues ? 30.0 : 0.0);
    }
    if (_mode == "carom" || _mode == "carom3") {
        if (!result.legal) return -500.0;
        if (result.points > 0) return 1200.0;
        BallSet touched;
        int cushions = 0;
        for (const CueEvent& e : report.cue_events) {
            if (e.kind == CueEventKind::BALL)
                touched.insert(e.id);
            else
                ++cushions;
        }
        // Without a point, progress still counts: one ball touched gives 35, and two cushions in
        // three-cushion play add 10. The most this can reach with two balls is 85, far below the
        // 1200 for a point.
        double s = 35.0 * static_cast<double>(touched.size());
        if (_mode == "carom3") s += 5.0 * std::min(cushions, 3);
        return s;
    }
    if (!result.legal) return result.has_foul(Ruleset::FOUL_SCRATCH) ? -700.0 : -500.0;
    int own = 0, other = 0;
    for (int id : result.scored) {
        const int cls = judged.scoring_class(id, _me);
        if (cls > 0) ++own;
        if (cls < 0) ++other;
    }
    const SkillParams& p = AiSkill::params(_difficulty);
    // At level 1 a potted own ball that keeps the turn, with a position worth 30, gives 120 + 50 +
    // 30 = 200. If the turn passes, the opponent's position is subtracted at 0.7 of its weight.
    double s = 120.0 * own - 70.0 * other;
    if (result.continues) {
        s += 50.0 + p.pos_weight * _position_q(_me, judged);
    } else {
        s -= 0.7 * p.pos_weight * _position_q(Ruleset::opponent(_me), judged);
    }
    return s;
}

// Rates what the given player could pot next from where the trial left the balls. A missing or
// pocketed cue ball is worth 0. It reads _trial, so it must run before the next trial resets it.
double ShotPlanner::_position_q(int player, const Ruleset& judged) const {
    const SimBall* cue = _trial.get_ball(0);
    if (!cue || cue->state == SimBall::POCKETED) return 0.0;
    const Vec2 cp{cue->px, cue->py};
    std::vector<std::pair<int, Vec2>>& objects = _scratch_objects;
    objects.clear();
    for (const SimBall& b : _trial.balls) {
        if (b.id >= 1 && b.state != SimBall::POCKETED) objects.push_back({b.id, {b.px, b.py}});
    }
    const BallSet legal = judged.legal_first_set(player);
    const bool strong = AiSkill::params(_difficulty).lookahead >= 2;
    const int cap = strong ? 5 : 4;
    // Every pot of a legal ball that passes the tests before the block test
    // and could add (q above 0), best first. The best quality and the capped
    // count of clear pots do not depend on the order, and once a pot could
    // change neither, no later (lower) one can.
    std::vector<Kept::PositionPot>& pots = _kept->position_pots;
    pots.clear();
    PotGeometry pg;
    for (size_t o = 0; o < objects.size(); ++o) {
        // The other balls stay in objects, because they can still block a path.
        if (!legal.contains(objects[o].first)) continue;
        for (size_t k = 0; k < _layout->pockets.size(); ++k) {
            if (!_pot_geometry(cp, objects[o].second, static_cast<int>(k), pg)) continue;
            const double q = pot_q(pg.cut, pg.d1, pg.d2);
            if (q > 0) pots.push_back({q, o, pg.g, pg.aim});
        }
    }
    std::sort(pots.begin(), pots.end(),
              [](const Kept::PositionPot& a, const Kept::PositionPot& b) { return a.q > b.q; });
    // Blocked by an object ball other than the one potted.
    auto blocked = [&](Vec2 a, Vec2 b, size_t potted) {
        const SegmentReach seg(a, b, MIN_DIST);
        for (size_t j = 0; j < objects.size(); ++j) {
            if (j != potted && seg.near(objects[j].second)) return true;
        }
        return false;
    };
    double best = 0.0;
    int clear = 0;
    for (const Kept::PositionPot& p : pots) {
        if (p.q <= best && (p.q <= 0.25 || clear >= cap)) break;
        const Vec2 tp = objects[p.object].second;
        // The block tests come last and only for pots that can still change the result, since each
        // of them walks through all the balls.
        if (blocked(cp, p.g, p.object) || blocked(tp, p.aim, p.object)) continue;
        best = std::max(best, p.q);
        if (p.q > 0.25) ++clear;
    }
    // At most 30 + 45 = 75 here and 30 + 20 = 50 at the lower levels.
    if (strong) return 30.0 * best + 9.0 * std::min(clear, 5);
    return 30.0 * best + 5.0 * std::min(clear, 4);
}

// Turns each trial score, which assumes perfect execution, into an expected value that allows for
// a miss. The two lower constants below make level 0 less wary of leaving the cue ball by a
// pocket.
void ShotPlanner::_compute_evs() {
    const SkillParams& p = AiSkill::params(_difficulty);
    evs.assign(candidates.size(), 0.0);
    const double radius = _difficulty == 0 ? 0.16 : 0.3;
    const double cost = _difficulty == 0 ? 90.0 : 130.0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const ShotCandidate& c = candidates[i];
        const double s = scores[i];
        const ShotFeatures f = AiSkill::features(c);
        double value;
        if (is_pot_kind(c.kind)) {
            const double pp = AiSkill::pot_probability(_difficulty, f);
            // At level 1 a score of 170 with a chance of 0.6 gives 102 - 14 = 88.
            value = pp * s + (1.0 - pp) * p.miss_val;
        } else {
            // Other strokes risk missing the contact, which costs 250. At level 1 a score of 0
            // becomes -12.5, and a safety loses another 6.
            value = p.contact_p * s + (1.0 - p.contact_p) * -250.0;
            if (is_safe_kind(c.kind)) value -= p.safe_penalty;
        }
        if (c.end_cue && !_layout->pockets.empty()) {
            double dmin = 1e18;
            for (size_t k = 0; k < _layout->pockets.size(); ++k) {
                dmin = std::min(dmin, (*c.end_cue - _mouth(static_cast<int>(k))).length());
            }
            // The cost rises evenly from zero at the radius. At level 2, stopping 0.15 m from a
            // pocket mouth costs 130 * 0.5 = 65.
            if (dmin < radius) value -= cost * (1.0 - dmin / radius);
        }
        evs[i] = value;
    }
}

// Makes the final choice. Snooker and carom take the highest score, a break takes its single
// candidate, and other games choose among plans by expected value. With no candidates, decision is
// left as it was.
void ShotPlanner::_finish() {
    if (candidates.empty()) return;
    auto best_scored = [&] {
        size_t best = 0;
        for (size_t i = 1; i < scores.size(); ++i) {
            // The strict comparison lets the earliest candidate win a tie.
            if (scores[i] > scores[best]) best = i;
        }
        return best;
    };
    if (_mode == "snooker" || _mode == "carom" || _mode == "carom3") {
        const size_t i = best_scored();
        _make_decision(candidates[i], scores[i]);
        return;
    }
    if (_break) {
        _make_decision(candidates.front(), 0.0);
        return;
    }
    _compute_evs();
    const size_t best = best_scored();
    // When even the best trial falls below this mark, the plain fallback shot is played instead,
    // using the one from generation if it exists.
    if (scores[best] < FALLBACK_SCORE) {
        const bool has_fallback =
            std::any_of(candidates.begin(), candidates.end(),
                        [](const ShotCandidate& c) { return c.kind == CandidateKind::FALLBACK; });
        if (!has_fallback) {
            const size_t before = candidates.size();
            _fallback_candidates();
            if (candidates.size() > before) {
                // scores and evs must grow with candidates, since all three are read by the same
                // index.
                scores.push_back(FALLBACK_SCORE);
                evs.push_back(FALLBACK_SCORE);
            }
        }
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i].kind == CandidateKind::FALLBACK) {
                _make_decision(candidates[i], scores[i]);
                return;
            }
        }
        // Reached when no ball was found for a fallback shot, so the best trial is used after all.
        _make_decision(candidates[best], scores[best]);
        return;
    }

    std::vector<Plan>& plans = _kept->plans;
    plans.clear();
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!(scores[i] > FALLBACK_SCORE)) continue;
        const ShotCandidate& c = candidates[i];
        // Speed and spin variants of one shot merge into a single plan. Otherwise a shot with many
        // variants would have more weight in the random pick than a shot with few.
        auto same = std::find_if(plans.begin(), plans.end(), [&](const Plan& p) {
            return p.kind == c.kind && p.target == c.target && *p.pocket == c.pocket;
        });
        if (same == plans.end()) {
            plans.push_back({c.kind, c.target, &c.pocket, {evs[i], static_cast<int>(i)}});
        } else if (evs[i] > same->entry.ev) {
            same->entry = {evs[i], static_cast<int>(i)};
        }
    }
    stable_sort_kept(plans, _kept->plans_buf, [](const Plan& a, const Plan& b) {
        // Equal values fall back to the candidate index, which makes the order fully determined.
        if (a.entry.ev != b.entry.ev) return a.entry.ev > b.entry.ev;
        return a.entry.idx < b.entry.idx;
    });
    std::vector<PlanEntry>& entries = _kept->entries;
    entries.clear();
    for (const Plan& p : plans) entries.push_back(p.entry);
    int chosen = AiSkill::pick(_difficulty, entries, _pick_rng);
    // No plan passes when the best score equals FALLBACK_SCORE exactly: it is not below the mark
    // above and not over it in the filter. The best trial is played then.
    if (chosen < 0) chosen = static_cast<int>(best);
    _make_decision(candidates[static_cast<size_t>(chosen)], scores[static_cast<size_t>(chosen)]);
}

void ShotPlanner::_make_decision(const ShotCandidate& c, double score) {
    ShotFeatures f = AiSkill::features(c);
    // A break carries no distances or cut, so fixed ones stand in to size its aim error.
    if (c.kind == CandidateKind::BREAK) {
        f.d1 = 1.0;
        f.cut = 0.0;
        f.d2 = 0.4;
    }
    const ExecutionSample x = AiSkill::execute(_difficulty, f, c.v0, GC::MAX_CUE_SPEED, _exec_rng);
    const double own_angle = std::atan2(c.dir.y, c.dir.x);
    double angle = own_angle + x.err_deg * DEG;
    double speed = std::clamp(c.v0 * x.speed_mult, AiSkill::MIN_V0, GC::MAX_CUE_SPEED);
    const bool soft = is_safe_kind(c.kind) || c.kind == CandidateKind::FALLBACK;
    // A cushion safety planned at 2.6 with the largest multiplier 1.25 would come to 3.25 and is
    // held to 3.2.
    if (soft) speed = std::min(speed, AiSkill::SAFE_MAX_V0);
    Vec2 offset = c.offset + x.off_err * C::R;
    const double max_off = _safe_limit * C::R;
    // The tip error is added to an offset that may already be at the limit, so the sum is
    // shortened again.
    if (offset.length() > max_off) offset = offset * (max_off / offset.length());
    // If a number came out infinite or NaN, the planned direction and a moderate speed are used
    // without the error.
    if (!std::isfinite(angle) || !std::isfinite(speed)) {
        angle = own_angle;
        speed = std::clamp(c.v0, AiSkill::MIN_V0, AiSkill::SAFE_MAX_V0);
    }

    Decision d;
    d.made = true;
    d.aim_angle = angle;
    d.dir = {std::cos(angle), std::sin(angle)};
    // The direction before the aim error, kept beside the one that will be played.
    d.planned_dir = c.dir;
    d.v0 = speed;
    d.power = speed / GC::MAX_CUE_SPEED;
    d.offset = offset;
    d.cue_pos = c.cue;
    d.kind = c.kind;
    d.target = c.target;
    d.pocket = c.pocket;
    d.call = call_for(c);
    d.score = score;
    d.candidates = static_cast<int>(candidates.size());
    d.sims = sims_run;
    d.err_deg = x.err_deg;
    d.sigma_deg = x.sigma_deg;
    d.speed_mult = x.speed_mult;
    d.hard = AiSkill::hardness(_difficulty, f);
    d.feat = f;
    // The value -1 marks strokes that are not pots and so have no pot chance.
    d.p_est = is_pot_kind(c.kind) ? AiSkill::pot_probability(_difficulty, f) : -1.0;
    decision = std::move(d);
}

// Names the pocket to call: the candidate's own if it has one, otherwise the one whose mouth is
// nearest the target. The guess is made only for live balls 1 to 15; anything else gives an empty
// string.
std::string ShotPlanner::call_for(const ShotCandidate& c) const {
    if (!c.pocket.empty()) return c.pocket;
    if (c.target < 1 || c.target > 15 || !_alive(c.target) || !_layout || _layout->pockets.empty()) return {};
    const Vec2 tp = _pos(c.target);
    size_t best = 0;
    double best_d = 1e18;
    for (size_t k = 0; k < _layout->pockets.size(); ++k) {
        const double d = (_mouth(static_cast<int>(k)) - tp).length();
        if (d < best_d) {
            best_d = d;
            best = k;
        }
    }
    return _layout->pockets[best].name;
}

}  // namespace velk
