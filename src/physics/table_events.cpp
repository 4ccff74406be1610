#include "physics/table_events.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>

#include "physics/cushion_collision.h"
#include "physics/monotonic_clock.h"
#include "physics/physics_constants.h"
#include "physics/poly_roots.h"
#include "physics/table_sim.h"

namespace velk {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// m: slack of the path-box tests, far above the rounding of a contact point.
constexpr double BOX_MARGIN = 1e-6;
// m: path length of the first segment search window past the inner rectangle.
constexpr double SEGMENT_WINDOW_RUN = 0.15;

TableEvents::Kinematics kinematics_of(const SimBall& b) {
    return {{b.px, b.py}, {b.vx, b.vy}, {b.accel_x(), b.accel_y()}, b.state == SimBall::SLIDING};
}

// Range of p + v t + a t^2 / 2 over [0, L].
void axis_range(double p, double v, double a, double L, double& lo, double& hi) {
    const double end = p + v * L + 0.5 * a * L * L;
    lo = std::min(p, end);
    hi = std::max(p, end);
    if (a != 0.0) {
        const double tp = -v / a;
        if (tp > 0.0 && tp < L) {
            const double turn = p + v * tp + 0.5 * a * tp * tp;
            lo = std::min(lo, turn);
            hi = std::max(hi, turn);
        }
    }
}

// A sliding ball whose slip drives it into the cushion it just left would
// come back after a time that shrinks with every rebound, without end. When
// it leaves slowly it is held instead: no normal speed and no slip across
// the cushion (the spin about the cushion's line taken out), so it slides
// along it. The energy only falls.
void hold_against(SimBall& b, Vec2 n) {
    if (b.state != SimBall::SLIDING) return;
    const double vn = b.vx * n.x + b.vy * n.y;
    if (vn >= C::CUSHION_HOLD_SPEED || b.accel_x() * n.x + b.accel_y() * n.y >= 0.0) return;
    const double wt = b.wx * n.y - b.wy * n.x;
    b.set_motion(b.vx - vn * n.x, b.vy - vn * n.y, b.wx - wt * n.y, b.wy + wt * n.x, b.wz);
}

// A ball touching a cushion without moving into it, but pressed in by its
// slip, had no event and slid into the cushion. It is held too, keeping any
// slow motion off the cushion (a jaw tip may just have pushed it off, and
// taking that back would let the tip push again, without end).
void hold_touching(SimBall& b, Vec2 n) {
    const double vn = std::max(0.0, b.vx * n.x + b.vy * n.y);
    const double dv = vn - (b.vx * n.x + b.vy * n.y);
    const double dwt = -vn / C::R - (b.wx * n.y - b.wy * n.x);  // leaves no slip into the cushion
    b.set_motion(b.vx + dv * n.x, b.vy + dv * n.y, b.wx + dwt * n.y, b.wy - dwt * n.x, b.wz);
}

// The centre's path over [0, w] lies in this box.
struct Box {
    double lo_x, hi_x, lo_y, hi_y;

    // True unless q is farther than r (and a margin far above rounding) from the box.
    bool near(Vec2 q, double r) const {
        const double m = r + BOX_MARGIN;
        return q.x >= lo_x - m && q.x <= hi_x + m && q.y >= lo_y - m && q.y <= hi_y + m;
    }
    // The same for the box [x0, x1] x [y0, y1].
    bool meets(double x0, double x1, double y0, double y1, double r) const {
        const double m = r + BOX_MARGIN;
        return x1 >= lo_x - m && x0 <= hi_x + m && y1 >= lo_y - m && y0 <= hi_y + m;
    }
};

Box path_box(const TableEvents::Kinematics& k, double w) {
    Box b{};
    // Only a sliding ball's path bends: any other runs straight (or stands),
    // and the box of its ends is its path's (the boxes' margins are far
    // above the rounding of an end).
    if (k.sliding) {
        axis_range(k.p.x, k.v.x, k.a.x, w, b.lo_x, b.hi_x);
        axis_range(k.p.y, k.v.y, k.a.y, w, b.lo_y, b.hi_y);
    } else {
        const double ex = k.p.x + k.v.x * w + 0.5 * k.a.x * w * w;
        const double ey = k.p.y + k.v.y * w + 0.5 * k.a.y * w * w;
        b = {std::min(k.p.x, ex), std::max(k.p.x, ex), std::min(k.p.y, ey), std::max(k.p.y, ey)};
    }
    return b;
}

// False only when the segment cannot have an event for a path in the box: it
// is farther than R from the box, and the ball does not already sit on or
// behind its line (where a touch or a press counts at once).
// (gap: the centre's distance beyond R from the segment's line.)
bool may_meet_segment(const Seg& seg, const Box& box, double gap) {
    return gap <= 1e-12 || box.meets(std::min(seg.ax, seg.bx), std::max(seg.ax, seg.bx), std::min(seg.ay, seg.by),
                                     std::max(seg.ay, seg.by), C::R);
}

bool inside_inner(const TableLayout& t, double x, double y) {
    return std::fabs(x) < t.nose_x - C::R - 0.000001 && std::fabs(y) < t.nose_y - C::R - 0.000001;
}

// Roots of the line-crossing quadratic that count: inside the window, still
// moving outward (normal speed below -EPS_APPROACH), projection in [lo, hi].
double first_crossing(double gap, double vn, double an, Vec2 r, Vec2 u, Vec2 v, Vec2 a, double lo, double hi,
                      double window) {
    double roots[2];
    const int n = TableEvents::quadratic_roots(0.5 * an, vn, gap, roots);
    for (int k = 0; k < n; ++k) {
        const double t = roots[k];
        if (t < 0.0 || t > window) continue;
        if (!(vn + an * t < -C::EPS_APPROACH)) continue;
        const Vec2 rt = r + v * t + a * (0.5 * t * t);
        const double proj = rt.dot(u);
        if (proj >= lo && proj <= hi) return t;
    }
    return INF;
}

}  // namespace

namespace TableEvents {

bool pressed(Vec2 n, const Kinematics& k) {
    return k.sliding && k.v.dot(n) < C::CUSHION_HOLD_SPEED && k.a.dot(n) < -C::CUSHION_PRESS_ACCEL;
}

int quadratic_roots(double a, double b, double c, double out[2]) {
    if (a == 0.0) {
        if (b == 0.0) return 0;
        out[0] = -c / b;
        return 1;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    const double sq = std::sqrt(disc);
    const double q = b >= 0.0 ? -0.5 * (b + sq) : -0.5 * (b - sq);
    if (q == 0.0) {
        out[0] = 0.0;
        return 1;
    }
    const double r1 = q / a;
    const double r2 = c / q;
    out[0] = std::min(r1, r2);
    out[1] = std::max(r1, r2);
    return 2;
}

double segment_time(const Seg& seg, const Kinematics& k, double window) {
    const Vec2 n{seg.nx, seg.ny};
    const Vec2 u{seg.ux, seg.uy};
    const Vec2 r = k.p - Vec2{seg.ax, seg.ay};
    const double gap = r.dot(n) - C::R;
    const double vn = k.v.dot(n);
    const double an = k.a.dot(n);
    if (gap <= 1e-12 && (vn < -C::EPS_APPROACH || pressed(n, k))) {
        const double proj = r.dot(u);
        if (proj >= 0.0 && proj <= seg.length) return 0.0;
    }
    return first_crossing(gap, vn, an, r, u, k.v, k.a, 0.0, seg.length, window);
}

double vertex_time(Vec2 q, const Kinematics& k, double window) {
    const double RR = C::R * C::R;
    const Vec2 r = k.p - q;
    const double g0 = r.length_squared() - RR;
    const double rl = r.length();
    if (g0 <= RR * C::EPS_CONTACT && rl > 0.0 && (-r.dot(k.v) / rl > C::EPS_APPROACH || pressed(r / rl, k)))
        return 0.0;
    const double c[5] = {g0, 2.0 * r.dot(k.v), k.v.dot(k.v) + k.a.dot(r), k.a.dot(k.v), 0.25 * k.a.dot(k.a)};
    double roots[PolyRoots::MAX_ROOTS];
    const int nr = PolyRoots::real_roots(std::span<const double>(c, 5), 0.0, window, roots);
    for (int i = 0; i < nr; ++i) {
        const double t = roots[i];
        const Vec2 d = r + k.v * t + k.a * (0.5 * t * t);
        const Vec2 w = k.v + k.a * t;
        const double dl = d.length();
        if (dl > 0.0 && -d.dot(w) / dl > C::EPS_APPROACH) return t;
    }
    return INF;
}

double pocket_time(const Pocket& pocket, const Kinematics& k, double window) {
    const Vec2 n{pocket.nx, pocket.ny};
    const Vec2 u{pocket.ux, pocket.uy};
    const Vec2 r = k.p - Vec2{pocket.ax, pocket.ay};
    const double d0 = r.dot(n) + C::R;
    const double vn = k.v.dot(n);
    const double an = k.a.dot(n);
    if (d0 <= 1e-12 && vn < -C::EPS_APPROACH) {
        const double proj = r.dot(u);
        if (proj >= -C::R && proj <= pocket.length + C::R) return 0.0;
    }
    return first_crossing(d0, vn, an, r, u, k.v, k.a, -C::R, pocket.length + C::R, window);
}

}  // namespace TableEvents

void TableSim::_table_time_afresh(int i) {
    const SimBall& b = *_bp[i];
    const double w = std::min(_tte[i], C::EVENT_WINDOW_CAP);
    const std::int64_t t0 = profile ? monotonic_us() : 0;
    Ev kind = NONE;
    int index = -1;
    const double t = _table_event_time(b, w, kind, index);
    if (profile) {
        prof_table_us += monotonic_us() - t0;
        ++prof_table_calls;
    }
    if (std::isinf(t)) {
        _tab_t[i] = INF;
        _tab_kind[i] = NONE;
        _tab_idx[i] = -1;
    } else {
        _tab_t[i] = time + t;
        _tab_kind[i] = kind;
        _tab_idx[i] = index;
    }
    _tab_end[i] = time + w;
    _tab_piece[i] = b.piece;
    ++stats_cache_recomputes;
}

namespace {

// Whether p is nearer than d to (x, y), by far more than the rounding of a
// distance computed otherwise.
bool within(Vec2 p, double x, double y, double d) {
    const double dx = p.x - x, dy = p.y - y;
    const double r = d * (1.0 - 1e-9);
    return dx * dx + dy * dy < r * r;
}

// Whether p is farther than d from the segment along one axis alone (then
// its distance is too, with room for the distance's rounding).
bool seg_far(const Seg& s, Vec2 p, double d) {
    const double m = d + 1e-9;
    return p.x < std::min(s.ax, s.bx) - m || p.x > std::max(s.ax, s.bx) + m || p.y < std::min(s.ay, s.by) - m ||
           p.y > std::max(s.ay, s.by) + m;
}

}  // namespace

double TableSim::_table_event_time(const SimBall& ball, double L, Ev& kind, int& index) const {
    const TableLayout& t = *table;
    const TableEvents::Kinematics k = kinematics_of(ball);
    Box box = path_box(k, L);
    if (inside_inner(t, box.lo_x, box.lo_y) && inside_inner(t, box.hi_x, box.hi_y)) return INF;

    const double reach = k.v.length() * L + 0.5 * k.a.length() * L * L;
    const double near = C::R + reach + 1e-9;
    kind = NONE;
    index = -1;

    // A segment's event time does not depend on the window, so segments are
    // searched in growing windows: most balls meet a cushion within the
    // first, and only segments near the path of a window are solved. The
    // earliest hit wins, the lower index at equal times.
    double best = INF;
    const double speed = k.v.length();
    double w = L;
    if (speed > 0.0) {
        // The run to the edge of the inner rectangle along the present
        // direction (no cushion lies inside it), and a little more.
        double run = INF;
        const double ex = t.nose_x - C::R, ey = t.nose_y - C::R;
        if (k.v.x != 0.0) run = std::min(run, ((k.v.x > 0.0 ? ex : -ex) - k.p.x) / k.v.x * speed);
        if (k.v.y != 0.0) run = std::min(run, ((k.v.y > 0.0 ? ey : -ey) - k.p.y) / k.v.y * speed);
        w = std::min(L, (std::max(0.0, run) + SEGMENT_WINDOW_RUN) / speed);
    }
    // The grid names a superset of the features the tests below keep; they
    // are looked at in index order, as a scan of all of them would.
    const bool indexed = t.grid.covers(t.segments.size(), t.vertices.size());
    const FeatureGrid::Mask behind = indexed ? t.grid.segments_behind(k.p.x, k.p.y) : FeatureGrid::Mask{};
    auto look_at_segment = [&](std::size_t s) {
        const Seg& seg = t.segments[s];
        const double gap = (k.p.x - seg.ax) * seg.nx + (k.p.y - seg.ay) * seg.ny - C::R;
        if (!may_meet_segment(seg, box, gap)) return;
        // Off the line, a hit lies within reach of the path anyway; only a
        // ball on or behind the line needs the reach test. An end of the
        // segment well within reach puts the segment within it, without the
        // distance's root.
        if (gap <= 1e-12 && (seg_far(seg, k.p, near) ||
                             (!within(k.p, seg.ax, seg.ay, near) && seg.dist(k.p.x, k.p.y) > near)))
            return;
        const double et = TableEvents::segment_time(seg, k, w);
        if (et < best) {
            best = et;
            kind = SEGMENT;
            index = static_cast<int>(s);
        }
    };
    for (;;) {
        box = path_box(k, w);
        if (indexed) {
            FeatureGrid::Mask m = t.grid.segments_near(box.lo_x, box.hi_x, box.lo_y, box.hi_y);
            for (std::size_t word = 0; word < m.size(); ++word) m[word] |= behind[word];
            FeatureGrid::for_each(m, look_at_segment);
        } else {
            for (std::size_t s = 0; s < t.segments.size(); ++s) look_at_segment(s);
        }
        if (best <= w || w >= L) break;
        w = std::min(L, 2.0 * w);
    }

    // Vertex times depend on the window they are solved in: each is solved in
    // the window left by the earlier hits, in index order, and only vertices
    // within reach of the path over that window are solved at all.
    double bound = std::min(best, L);
    box = path_box(k, bound);
    auto look_at_vertex = [&](std::size_t v) {
        const Vec2 q = t.vertices[v];
        if (!box.near(q, C::R)) return;
        const Vec2 r = k.p - q;
        const double rl = r.length();
        if (rl > near) return;
        // The distance is at least its part along the present line from the
        // vertex: while that stays a micrometre beyond R through the window,
        // the vertex's quartic has no root in it (the micrometre is far above
        // its rounding) and its time is infinite.
        const double g = rl - C::R - 1e-6;
        if (g > 0.0 && PolyRoots::first_fall(g, r.dot(k.v) / rl, r.dot(k.a) / rl) * (1.0 - 1e-6) > bound) return;
        const double et = TableEvents::vertex_time(q, k, bound);
        if (et < best) {
            best = bound = et;
            kind = VERTEX;
            index = static_cast<int>(v);
            box = path_box(k, bound);
        }
    };
    if (indexed) {
        // The box only shrinks from here: the first one's vertices are enough.
        FeatureGrid::for_each(t.grid.vertices_near(box.lo_x, box.hi_x, box.lo_y, box.hi_y), look_at_vertex);
    } else {
        for (std::size_t v = 0; v < t.vertices.size(); ++v) look_at_vertex(v);
    }
    for (std::size_t p = 0; p < t.pockets.size(); ++p) {
        const Pocket& pk = t.pockets[p];
        // A crossing puts the centre R beyond the mouth within R of its ends;
        // only a ball already beyond it can have one away from the path.
        const double beyond = (k.p.x - pk.ax) * pk.nx + (k.p.y - pk.ay) * pk.ny + C::R;
        if (beyond > 1e-12 && !box.meets(std::min(pk.ax, pk.bx), std::max(pk.ax, pk.bx), std::min(pk.ay, pk.by),
                                         std::max(pk.ay, pk.by), 2.0 * C::R))
            continue;
        if (pk.dist(k.p.x, k.p.y) > reach + 1e-9) continue;
        const double et = TableEvents::pocket_time(pk, k, bound);
        if (et < best) {
            best = bound = et;
            kind = POCKET;
            index = static_cast<int>(p);
        }
    }
    return best;
}

void TableSim::_resolve_table_event(int i, Ev kind, int index) {
    if (kind == POCKET) {
        SimBall& b = *_bp[i];
        b.pocket(index, time);
        pocketed.push_back({b.id, time, table->pockets[static_cast<std::size_t>(index)].name});
        return;
    }
    _resolve_cushion(i, kind, index);
}

void TableSim::_resolve_cushion(int i, Ev kind, int index) {
    SimBall& b = *_bp[i];
    Vec2 n;
    if (kind == SEGMENT) {
        const Seg& s = table->segments[static_cast<std::size_t>(index)];
        n = {s.nx, s.ny};
    } else {
        const Vec2 d = b.pos() - table->vertices[static_cast<std::size_t>(index)];
        const double l = d.length();
        // A centre on the vertex itself has no direction: push straight back.
        const Vec2 v{b.vx, b.vy};
        n = l > 0.0 ? d / l : (v.length() > 0.0 ? -v / v.length() : Vec2{1.0, 0.0});
    }
    CushionEntry entry;
    if (log_collisions) entry.pre = {b.vx, b.vy, b.wx, b.wy, b.wz};
    if (!CushionCollision::resolve(b, n.x, n.y, C::E_CUSHION, C::MU_CUSHION, table->contact_height)) {
        // No impulse; a hold is none either and is not logged.
        if (TableEvents::pressed(n, kinematics_of(b)))
            hold_touching(b, n);
        else
            _tab_t[i] = INF;
        return;
    }
    hold_against(b, n);
    ++cushion_count;
    if (log_collisions) {
        entry.t = time;
        entry.id = b.id;
        entry.kind = kind == SEGMENT ? "segment" : "vertex";
        entry.idx = index;
        entry.nx = n.x;
        entry.ny = n.y;
        entry.post = {b.vx, b.vy, b.wx, b.wy, b.wz};
        cushion_log.push_back(std::move(entry));
    }
}

double TableSim::_cushion_room(const SimBall& ball, Vec2 dir, double limit) const {
    const TableLayout& t = *table;
    const Vec2 p = ball.pos();
    const Vec2 end = p + dir * limit;
    if (inside_inner(t, std::fabs(p.x) > std::fabs(end.x) ? p.x : end.x,
                     std::fabs(p.y) > std::fabs(end.y) ? p.y : end.y))
        return limit;
    // A unit speed makes the event time of the move its length.
    const TableEvents::Kinematics k{p, dir, {0.0, 0.0}};
    double room = limit;
    for (const Seg& seg : t.segments) {
        if (seg.dist(p.x, p.y) > C::R + limit + 1e-9) continue;
        room = std::min(room, TableEvents::segment_time(seg, k, room));
    }
    for (const Vec2 q : t.vertices) {
        if ((q - p).length() > C::R + limit + 1e-9) continue;
        room = std::min(room, TableEvents::vertex_time(q, k, room));
    }
    return room;
}

void TableSim::_pocket_rested_balls(bool only_now) {
    if (table->holes.empty()) return;
    // Pieces only grow: with the same sum as after the last whole pass no
    // ball has changed since, and every resting one was outside the holes.
    auto piece_sum = [this] {
        std::int64_t sum = 0;
        for (int i = 0; i < _n; ++i) sum += _bp[i]->piece;
        return sum;
    };
    if (!only_now && piece_sum() == _hole_sum) return;
    for (int i = 0; i < _n; ++i) {
        SimBall& b = *_bp[i];
        if (b.state == SimBall::POCKETED || b.is_translating()) continue;
        if (only_now && b.last_transition_time != time) continue;
        if (_hole_free[i] == b.piece) continue;
        bool dropped = false;
        for (std::size_t h = 0; h < table->holes.size() && !dropped; ++h) {
            if (table->holes[h].contains(b.px, b.py)) {
                _drop_ball(b, static_cast<int>(h));
                dropped = true;
            }
        }
        if (!dropped) _hole_free[i] = b.piece;
    }
    if (!only_now) _hole_sum = piece_sum();
}

void TableSim::_drop_ball(SimBall& ball, int hole) {
    const int p = table->holes[static_cast<std::size_t>(hole)].pocket_index;
    ball.pocket(p, time);
    pocketed.push_back(
        {ball.id, time, p >= 0 ? table->pockets[static_cast<std::size_t>(p)].name : std::string()});
}

void TableSim::_validate_ball(int i) {
    const SimBall& b = *_bp[i];
    if (b.state == SimBall::POCKETED) return;
    if (!b.is_translating() && b.last_transition_time != time) return;
    if (inside_inner(*table, b.px, b.py)) return;
    const double dc = table->distance_to_cushions(b.px, b.py);
    if (!table->in_bounds(b.px, b.py)) {
        _report_left_table(
            i, fmt::format("ball {} left the table: ({:.6f}, {:.6f}) at t={:.6f}", b.id, b.px, b.py, time));
    } else if (dc < C::R - C::PENETRATION_TOL) {
        _report_error(fmt::format("ball {} penetrates a cushion: ({:.6f}, {:.6f}) dist={:.6f} at t={:.6f}",
                                  b.id, b.px, b.py, dc, time));
    }
}

void TableSim::_validate_positions() {
    for (int i = 0; i < _n; ++i) _validate_ball(i);
}

}  // namespace velk
