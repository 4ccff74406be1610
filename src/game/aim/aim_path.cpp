/*
 * Answers what the cue ball meets first by simulating the shot rather than by geometry.
 * first_event runs it twice: a logged scan in coarse steps finds the time and kind of the earliest
 * event, then a fresh run stops just before that time to read the ball's position.
 * post_contact_lines reuses the same probe through secondary to cut the short lines at the table's
 * edges.
 */
#include "game/aim/aim_path.h"

#include <algorithm>
#include <cmath>

#include "physics/table_layout.h"

namespace velk {

namespace {
Vec2 unit(Vec2 v) {
    const double l = v.length();
    return l > 0 ? v / l : Vec2{1, 0};
}
}  // namespace

Vec2 AimPath::reflect(Vec2 d, Vec2 n) {
    const Vec2 r = d - n * (2.0 * d.dot(n));
    return unit(r);
}

double AimPath::reach_for(const TableLayout& layout) {
    return std::max(DEFAULT_MAX_DIST, 2.0 * std::hypot(layout.nose_x, layout.nose_y) + 4.0 * C::R);
}

// Both runs must be set up identically, with the balls added in the same order, because the event
// time found by the first is applied to the second.
void AimPath::prepare(TableSim& sim, const TableLayout& layout, Vec2 start, Vec2 dir, const Others& others, bool log) {
    sim.reset();
    sim.table = &layout;
    sim.validate_state = false;
    sim.log_collisions = log;
    for (const auto& [id, p] : others) sim.add_ball(id, p);
    sim.add_ball(0, start);
    sim.strike(0, dir, PROBE_SPEED, {0, 0}, 0.0);
    ++sims_run;
}

AimEvent AimPath::first_event(const TableLayout& layout, Vec2 start, Vec2 dir, const Others& others, double reach) {
    const Vec2 d = unit(dir);
    AimEvent none;
    none.pos = start + d * reach;
    none.dist = reach;
    // Allows 1.6 times the travel time at constant speed plus a margin: a reach of 4 gives about
    // 1.12 s, or 56 scan steps.
    const double limit = reach / PROBE_SPEED * 1.6 + 0.05;
    prepare(_scan, layout, start, d, others, true);
    double clock = 0.0;
    while (clock < limit) {
        _scan.advance(SCAN_STEP);
        clock += SCAN_STEP;
        if (_scan.collision_count > 0 || _scan.cushion_count > 0 || !_scan.pocketed.empty()) break;
    }
    AimEvent ev;
    // One step can log several events, so the earliest involving ball 0 wins. On equal times the
    // strict comparison favours pocket, then cushion, then ball.
    double best = 1e300;
    bool found = false;
    for (const PocketEntry& p : _scan.pocketed)
        if (p.id == 0 && p.t < best) {
            best = p.t;
            ev.kind = "pocket";
            ev.pocket = p.pocket;
            found = true;
        }
    for (const CushionEntry& c : _scan.cushion_log)
        if (c.id == 0 && c.t < best) {
            best = c.t;
            ev.kind = "cushion";
            ev.normal = {c.nx, c.ny};
            ev.pocket.clear();
            found = true;
        }
    for (const CollisionEntry& c : _scan.collision_log)
        if ((c.a == 0 || c.b == 0) && c.t < best) {
            best = c.t;
            ev.kind = "ball";
            ev.ball_id = c.a == 0 ? c.b : c.a;
            ev.pocket.clear();
            found = true;
        }
    if (!found) return none;
    prepare(_exact, layout, start, d, others, false);
    // Stopping a nanosecond early leaves the ball just short of contact, before the event changes
    // its motion.
    _exact.advance(std::max(best - EPS_BEFORE, 0.0));
    const SimBall* b = _exact.get_ball(0);
    ev.pos = b ? b->pos() : start;
    ev.dist = (ev.pos - start).length();
    if (ev.dist > reach) return none;
    return ev;
}

// No other balls are passed in, so these lines end only at a cushion, a pocket or their full
// length, which counts from the ball's edge.
std::optional<Segment> AimPath::secondary(const TableLayout& layout, Vec2 s, Vec2 u, double len) {
    const double far = C::R + len;
    const AimEvent ev = first_event(layout, s, u, {}, far);
    const double end = ev.kind == "none" ? far : std::min(ev.dist, far);
    if (end <= C::R + 0.000001) return std::nullopt;
    return Segment{s + u * C::R, s + u * end};
}

PostContact AimPath::post_contact_lines(const TableLayout& layout, Vec2 ghost, Vec2 aim_dir, int, Vec2 target_pos,
                                        const Others&, double target_len, double cue_len) {
    PostContact out;
    // The target leaves along the line of centres and the cue ball along the part of the aim
    // perpendicular to it. In a full hit that part vanishes and no cue line is made.
    const Vec2 n = unit(target_pos - ghost);
    out.target = secondary(layout, target_pos, n, target_len);
    const Vec2 d = unit(aim_dir);
    const Vec2 tangent = d - n * d.dot(n);
    if (tangent.length() > 0.000001) out.cue = secondary(layout, ghost, unit(tangent), cue_len);
    return out;
}

}  // namespace velk
