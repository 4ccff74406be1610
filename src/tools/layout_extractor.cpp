/*
 * Turns a table model into the physics layout file: cushion noses and jaws, pocket mouths, hole
 * contours and rail boxes, all measured from the meshes. Control runs from extractor_main()
 * through run_extractor() to extract(), which first finds the height at which a resting ball meets
 * the cushion and stores it in plane_z. The cushion outlines are cut near that height, so that
 * step has to come before them, and the pockets are then paired from the cushions' tips. Problems
 * are collected along the way instead of stopping the run, and the layout is written only when
 * there are none. Heights are the model's y, while the table plane is x and minus z.
 */
#include "tools/layout_extractor.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <ostream>
#include <unordered_map>

#include "physics/physics_constants.h"

namespace velk::tools {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// A point is stored in the layout as the two-element array [x, y].
Json point(Vec2 p) { return Json::array({p.x, p.y}); }

bool starts_with(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
bool ends_with(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

double dist(Vec2 a, Vec2 b) { return (a - b).length(); }

// Looks at the first surface of the node's mesh only. Gives nullptr for a node without a mesh, a
// mesh index out of range or a mesh without surfaces, so callers test the result. The pointer
// leads into the model and is valid only while the model's meshes stay as they are.
const Surface* first_surface(const ModelTree& m, int node) {
    const int mesh = m.nodes[node].mesh;
    if (mesh < 0 || mesh >= static_cast<int>(m.meshes.size()) || m.meshes[mesh].surfaces.empty())
        return nullptr;
    return &m.meshes[mesh].surfaces[0];
}

// Pockets and hole contours both take their names from here, which is what lets check() match them
// by name. A corner at (-1.2, 0.6) gives Corner_TL; a side pocket ignores x, so (0.01, -0.6) gives
// Side_B. A y of exactly 0 counts as B and an x of exactly 0 as R.
std::string pocket_name(bool corner, Vec2 p) {
    if (corner) return std::string("Corner_") + (p.y > 0.0 ? "T" : "B") + (p.x < 0.0 ? "L" : "R");
    return std::string("Side_") + (p.y > 0.0 ? "T" : "B");
}

}  // namespace

// Sets just the tool name and the two paths; the remaining settings keep the defaults of
// ExtractorConfig.
ExtractorConfig pool_extractor_config() {
    ExtractorConfig c;
    c.tool = "extract_table_layout";
    c.model_path = "models/billiard_table.glb";
    c.out_path = "scripts/physics/table_layout.json";
    return c;
}

ExtractorConfig snooker_extractor_config() {
    // The snooker table is modelled for balls of radius 0.02625 and played
    // scaled to the game's ball radius.
    const double scale = physics_constants::R / 0.02625;
    // extract() scales the meshes before it measures anything, so each expected length below has
    // to carry the same factor. With R equal to 0.02625 the factor is 1 and the meshes are left as
    // they are.
    ExtractorConfig c;
    c.tool = "extract_snooker_layout";
    c.model_path = "models/table_snooker.glb";
    c.out_path = "scripts/game/snooker_layout.json";
    c.scale = scale;
    c.expect_nose_x = 1.7845 * scale;
    c.expect_nose_y = 0.889 * scale;
    c.units = "normalized snooker coordinates";
    c.snooker_keys = true;
    c.baulk_x = -1.0475 * scale;
    c.d_radius = 0.292 * scale;
    // Used for the line ends of the hole report only; the other report texts keep a plain newline.
    c.hole_eol = "\r\n";
    return c;
}

// Rounds to a grid of 1e-6, a micrometre in metres, so that points computed separately from
// neighbouring triangles compare equal despite rounding noise. For example x = 0.1234564 becomes
// 123456.
std::string LayoutExtractor::_key(Vec2 p) {
    return fmt::format("{},{}", std::llround(p.x * 1000000.0), std::llround(p.y * 1000000.0));
}

// Cuts the top-left cushion with the plane x = PROFILE_X and finds which point of that
// cross-section a ball lying on the cloth touches first when it comes from smaller y. Without the
// mesh the record goes back with nose_line at infinity, which check() reports as not finite.
ProfileRecord LayoutExtractor::_contact_from_profile(const ModelTree& model) {
    ProfileRecord out;
    out.nose_line = INF;
    const int node = model.find("Cushion_Top_Left");
    const Surface* s = node >= 0 ? first_surface(model, node) : nullptr;
    if (!s) return out;
    std::vector<Vec2> pts;  // (y across, height)
    for (size_t t = 0; t + 2 < s->indices.size(); t += 3) {
        const Vec3d v[3] = {s->positions[s->indices[t]], s->positions[s->indices[t + 1]],
                            s->positions[s->indices[t + 2]]};
        for (int e = 0; e < 3; ++e) {
            const Vec3d p = v[e], q = v[(e + 1) % 3];
            // A vertex lying exactly on the plane counts as being on the far side. Two ends on
            // different sides therefore never have the same x, and the division for f cannot be by
            // zero.
            const bool pb = p.x - PROFILE_X < 0.0, qb = q.x - PROFILE_X < 0.0;
            if (pb == qb) continue;
            const double f = (p.x - PROFILE_X) / (p.x - q.x);
            const Vec3d r{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f};
            // An edge shared by two triangles adds its point twice. That does no harm, as the
            // points are only used for minima and maxima.
            pts.push_back({-r.z, r.y});
        }
    }
    const double R = physics_constants::R;
    double best_c = INF;
    for (const Vec2& p : pts) {
        const double y = p.x, h = p.y;
        if (h < 0.0) continue;
        out.cushion_top = std::max(out.cushion_top, h);
        // The nose line is the smallest y, the point furthest into the table, among heights inside
        // the nose band. If no point falls in the band it stays infinite.
        if (h > NOSE_BAND_LO && h < NOSE_BAND_HI && y < out.nose_line) out.nose_line = y;
        // The ball's centre is at height R, so only points with 0 < h < 2R can touch it. The test
        // also keeps the square root below positive.
        if (std::abs(h - R) < R) {
            // c is the y of the ball's centre at the moment the ball touches this point. The
            // smallest c belongs to the point met first, since the ball is stopped there before it
            // can reach the others.
            const double c = y - std::sqrt(R * R - (h - R) * (h - R));
            if (c < best_c) {
                best_c = c;
                out.contact_height = h;
                out.contact_y = y;
                out.binding = true;
            }
        }
    }
    // The sine of the contact's angle above the ball's centre, and the horizontal distance from
    // centre to contact. A contact at h = 1.2 R gives a sine of 0.2 and a reach of sqrt(1 - 0.04)
    // R, about 0.98 R.
    out.sin_theta = (out.contact_height - R) / R;
    out.reach = out.binding ? out.contact_y - best_c : 0.0;
    return out;
}

// Intersects each triangle with the horizontal plane at h and returns the pieces in table
// coordinates, in triangle order and not yet joined. Positions are used as stored in the mesh; no
// node transform is applied.
std::vector<Seg2> LayoutExtractor::cut_at_height(const Surface& s, double h) {
    std::vector<Seg2> segs;
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        const Vec3d v[3] = {s.positions[s.indices[t]], s.positions[s.indices[t + 1]],
                            s.positions[s.indices[t + 2]]};
        Vec2 hits[3];
        int n = 0;
        for (int e = 0; e < 3; ++e) {
            const Vec3d p = v[e], q = v[(e + 1) % 3];
            const double dp = p.y - h, dq = q.y - h;
            // Going round a triangle the side changes either twice or not at all, so n ends as 0
            // or 2. A vertex exactly at h counts as above, which keeps dp - dq away from zero.
            if ((dp < 0.0) == (dq < 0.0)) continue;
            // With p at height 0.02, q at 0.05 and h = 0.03, dp is -0.01 and dq is 0.02, so f is
            // 1/3 of the way from p to q.
            const double f = dp / (dp - dq);
            hits[n++] = _sim({p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.z + (q.z - p.z) * f});
        }
        // A triangle that has one vertex in the plane and the others below yields the same point
        // twice. Such a piece has no length and would only disturb the chaining, so it is dropped.
        if (n == 2 && _key(hits[0]) != _key(hits[1])) segs.push_back({hits[0], hits[1]});
    }
    return segs;
}

// Joins loose segments into chains by matching the rounded keys of their ends; the direction of a
// segment does not matter. A chain holds one point per segment, so a closed loop of four segments
// gives four points and the first is not repeated at the end. _area() and _simplify_closed()
// expect that form.
std::vector<Chain> LayoutExtractor::chain_segments(const std::vector<Seg2>& segs) {
    struct End {
        Vec2 point;
        std::vector<int> segs;
    };
    std::unordered_map<std::string, End> index;
    std::vector<std::array<std::string, 2>> keys(segs.size());
    for (size_t i = 0; i < segs.size(); ++i) {
        keys[i] = {_key(segs[i].a), _key(segs[i].b)};
        for (int e = 0; e < 2; ++e) {
            End& end = index[keys[i][e]];
            // Ends that share a key also share one stored point, the last one written, so both
            // neighbours in a chain meet at exactly the same place.
            end.point = e == 0 ? segs[i].a : segs[i].b;
            end.segs.push_back(static_cast<int>(i));
        }
    }
    std::vector<char> used(segs.size(), 0);
    std::vector<Chain> chains;
    for (size_t i = 0; i < segs.size(); ++i) {
        if (used[i]) continue;
        Chain chain;
        const std::string start = keys[i][0];
        std::string cur = start;
        int seg = static_cast<int>(i);
        while (true) {
            used[seg] = 1;
            chain.push_back(index[cur].point);
            // The segment may be stored either way round; the end that is not the current one is
            // where the walk goes on.
            const std::string other = keys[seg][0] == cur ? keys[seg][1] : keys[seg][0];
            int next = -1;
            // Where several unused segments meet, the one with the lowest index is taken, so the
            // same input gives the same chains.
            for (int s : index[other].segs) {
                if (!used[s]) {
                    next = s;
                    break;
                }
            }
            cur = other;
            // The walk stops when it is back at its starting key, even if further segments leave
            // from there; the outer loop then starts new chains from those.
            if (next < 0 || cur == start) break;
            seg = next;
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

// Shoelace formula: positive when the points run counter-clockwise, negative when clockwise. The
// square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1. An empty list gives 0.
double LayoutExtractor::_area(const std::vector<Vec2>& pts) {
    double s = 0.0;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = pts[i], b = pts[(i + 1) % n];
        s += a.x * b.y - b.x * a.y;
    }
    return 0.5 * s;
}

double LayoutExtractor::_seg_dist(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d = b - a;
    const double l2 = d.length_squared();
    // Ends that coincide have no direction to project on, and the division by l2 would fail.
    // _simplify_closed() can pass such a pair when all points of the loop coincide.
    if (l2 <= 0.0) return dist(p, a);
    const double t = std::clamp((p - a).dot(d) / l2, 0.0, 1.0);
    return dist(p, a + d * t);
}

// Thins an open line: both ends stay, and the point furthest from the segment between them is kept
// if it is more than tol away, with each half then treated the same way. For (0,0), (1,0.5), (2,0)
// and a tol of 0.1 the middle point is 0.5 away and stays; with a tol of 0.6 only the ends remain.
std::vector<Vec2> LayoutExtractor::_douglas_peucker(const std::vector<Vec2>& pts, double tol) {
    if (pts.size() < 3) return pts;
    const Vec2 a = pts.front(), b = pts.back();
    double best = -1.0;
    size_t idx = 0;
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        const double d = _seg_dist(pts[i], a, b);
        if (d > best) {
            best = d;
            idx = i;
        }
    }
    if (best > tol) {
        std::vector<Vec2> left(pts.begin(), pts.begin() + static_cast<long>(idx) + 1);
        std::vector<Vec2> right(pts.begin() + static_cast<long>(idx), pts.end());
        std::vector<Vec2> out = _douglas_peucker(left, tol);
        const std::vector<Vec2> r = _douglas_peucker(right, tol);
        // The split point ends the left half and begins the right one, so it is skipped here to
        // appear once.
        out.insert(out.end(), r.begin() + 1, r.end());
        return out;
    }
    return {a, b};
}

// Thinning works on open lines, so the loop is split at two points that are sure to survive: the
// one furthest from the mean of the points, and the one furthest from that. Both tend to be true
// corners, whereas the chain's own first point may lie in the middle of a straight edge. The
// orientation is kept, but the loop may begin at another point.
std::vector<Vec2> LayoutExtractor::_simplify_closed(const std::vector<Vec2>& pts, double tol) {
    const size_t n = pts.size();
    if (n < 3) return pts;
    Vec2 c;
    for (const Vec2& p : pts) c = c + p;
    c = c / static_cast<double>(n);
    size_t start = 0;
    double best = (pts[0] - c).length_squared();
    for (size_t i = 1; i < n; ++i) {
        const double d = (pts[i] - c).length_squared();
        // The margin keeps the earlier point when two distances differ by rounding noise only, as
        // between the corners of a symmetric outline.
        if (d > best + 1e-12) {
            best = d;
            start = i;
        }
    }
    std::vector<Vec2> rot;
    for (size_t i = 0; i < n; ++i) rot.push_back(pts[(start + i) % n]);
    size_t far = 0;
    double far_d = -1.0;
    for (size_t i = 0; i < n; ++i) {
        const double d = (rot[i] - rot[0]).length_squared();
        if (d > far_d) {
            far_d = d;
            far = i;
        }
    }
    std::vector<Vec2> first(rot.begin(), rot.begin() + static_cast<long>(far) + 1);
    std::vector<Vec2> second(rot.begin() + static_cast<long>(far), rot.end());
    // The second half has to run back to the starting point to close the loop.
    second.push_back(rot[0]);
    std::vector<Vec2> a = _douglas_peucker(first, tol);
    std::vector<Vec2> b = _douglas_peucker(second, tol);
    // Each half ends with the point the other begins with; dropping both last points leaves every
    // corner in the loop once.
    a.pop_back();
    b.pop_back();
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Picks the loop enclosing the most area, whichever way it runs, and drops smaller ones from the
// same cut. Starting from -1 lets a loop of zero area win when there is no other; no segments at
// all give an empty chain.
Chain LayoutExtractor::_largest_loop(const std::vector<Seg2>& segs) {
    Chain best;
    double best_a = -1.0;
    for (auto& c : chain_segments(segs)) {
        const double a = std::abs(_area(c));
        if (a > best_a) {
            best_a = a;
            best = std::move(c);
        }
    }
    return best;
}

// The order of the tests matters: Cushion_Top_Left contains both Top and Left and lies along the
// top, so Top and Bottom are tried first. A name with none of the three words is taken as the
// right-hand cushion.
Vec2 LayoutExtractor::inward_of(const std::string& name) {
    if (name.find("Top") != std::string::npos) return {0.0, -1.0};
    if (name.find("Bottom") != std::string::npos) return {0.0, 1.0};
    if (name.find("Left") != std::string::npos) return {1.0, 0.0};
    return {-1.0, 0.0};
}

// Reduces a cushion to the part of its outline that faces the table: one long nose edge with the
// jaws on both sides. It reads plane_z, so extract() must have set that first. On failure it
// returns false with the reason in error, and out is then only partly filled.
bool LayoutExtractor::_extract_cushion(const Surface& s, const std::string& name, CushionRecord& out,
                                       std::string& error) const {
    out = CushionRecord{};
    out.name = name;
    out.inward = inward_of(name);
    // The contact height comes from a point on a cushion mesh, so vertices may lie exactly in that
    // plane; PLANE_EPS shifts the cut off them.
    std::vector<Vec2> outline = _largest_loop(cut_at_height(s, plane_z + PLANE_EPS));
    if (outline.size() < 3) {
        error = name + ": the cut at the contact height gives no outline";
        return false;
    }
    // The outline must run counter-clockwise for the normals below to point out of the cushion.
    if (_area(outline) < 0.0) std::reverse(outline.begin(), outline.end());
    outline = _simplify_closed(outline, SIMPLIFY_TOL);
    const size_t n = outline.size();

    std::vector<char> facing(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 d = outline[(i + 1) % n] - outline[i];
        const double l = d.length();
        if (l < 1e-9) continue;
        // On a counter-clockwise outline (d.y, -d.x) points outwards. For a top cushion, an edge
        // running in +x has the normal (0, -1), equal to inward, and so faces the table. Edges too
        // short to have a direction stay marked as not facing.
        facing[i] = Vec2{d.y / l, -d.x / l}.dot(out.inward) > FACING_COS;
    }
    // Finds the longest unbroken run of facing edges, going round the end of the list. With the
    // flags 1,1,0,0,1 the run begins at edge 4 and takes in edges 4, 0 and 1. Only an edge whose
    // predecessor does not face can begin a run, so no run is counted from its middle.
    size_t run_start = 0, run_len = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!facing[i] || facing[(i + n - 1) % n]) continue;
        size_t len = 0;
        while (len < n && facing[(i + len) % n]) ++len;
        if (len > run_len) {
            run_len = len;
            run_start = i;
        }
    }
    if (run_len == 0) {
        error = name + ": no edge of the outline faces the playing area";
        return false;
    }
    std::vector<Vec2> run;
    for (size_t k = 0; k < run_len; ++k) run.push_back(outline[(run_start + k) % n]);
    // A run of k edges has k + 1 points; this is the far end of the last edge.
    run.push_back(outline[(run_start + run_len) % n]);

    // The longest edge of the run is taken as the nose; the other edges become jaw segments.
    size_t nose = 0;
    double nose_len = -1.0;
    for (size_t i = 0; i + 1 < run.size(); ++i) {
        const double l = dist(run[i], run[i + 1]);
        if (l > nose_len) {
            nose_len = l;
            nose = i;
        }
    }
    // These refer into run itself, so snapping moves the points that the segments, tips and points
    // are taken from. It therefore has to happen before those are filled, and run must not grow in
    // between.
    Vec2& na = run[nose];
    Vec2& nb = run[nose + 1];
    // A nose running mainly along x is set to the expected y, any other to the expected x, keeping
    // its side of the table. Both ends have to be within NOSE_SNAP already; otherwise the measured
    // values remain.
    if (std::abs(nb.y - na.y) < std::abs(nb.x - na.x)) {
        if (std::abs(std::abs(na.y) - _cfg.expect_nose_y) < NOSE_SNAP &&
            std::abs(std::abs(nb.y) - _cfg.expect_nose_y) < NOSE_SNAP) {
            const double y = na.y < 0.0 ? -_cfg.expect_nose_y : _cfg.expect_nose_y;
            na.y = y;
            nb.y = y;
        }
    } else if (std::abs(std::abs(na.x) - _cfg.expect_nose_x) < NOSE_SNAP &&
               std::abs(std::abs(nb.x) - _cfg.expect_nose_x) < NOSE_SNAP) {
        const double x = na.x < 0.0 ? -_cfg.expect_nose_x : _cfg.expect_nose_x;
        na.x = x;
        nb.x = x;
    }

    for (size_t i = 0; i + 1 < run.size(); ++i) {
        out.segments.push_back({run[i], run[i + 1], i == nose ? "nose" : "jaw"});
    }
    // From each end of the nose, steps outwards over the short edges that make up the rounded tip
    // and stops at the first edge of TIP_ARC_MAX_SEG or longer, or at the end of the run. If the
    // neighbouring edge is already long, the tip is the nose's own end.
    size_t lo = nose;
    while (lo > 0 && dist(run[lo - 1], run[lo]) < TIP_ARC_MAX_SEG) --lo;
    size_t hi = nose + 1;
    while (hi + 1 < run.size() && dist(run[hi], run[hi + 1]) < TIP_ARC_MAX_SEG) ++hi;
    out.tip_lo = run[lo];
    out.tip_hi = run[hi];
    out.nose_a = run[nose];
    out.nose_b = run[nose + 1];
    out.raw_facing_points = static_cast<int>(run.size());
    // Moves run away, so everything read from it has to come before this line.
    out.points = std::move(run);
    return true;
}

// Finds the pockets as gaps between cushions: the two closest tips of different cushions form a
// mouth, then the next closest among the tips left. Six cushions give 12 tips, 60 candidate pairs
// and, when all tips find a partner, 6 pockets. A tip without a partner yields no pocket, which
// shows up in the count made by check().
std::vector<PocketRecord> LayoutExtractor::_build_pockets(const std::vector<CushionRecord>& cushions) {
    struct Tip {
        Vec2 p;
        int cushion;
    };
    std::vector<Tip> tips;
    for (size_t i = 0; i < cushions.size(); ++i) {
        tips.push_back({cushions[i].tip_lo, static_cast<int>(i)});
        tips.push_back({cushions[i].tip_hi, static_cast<int>(i)});
    }
    struct Pair {
        int a, b;
        double d;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < tips.size(); ++i) {
        for (size_t j = i + 1; j < tips.size(); ++j) {
            if (tips[i].cushion == tips[j].cushion) continue;
            pairs.push_back({static_cast<int>(i), static_cast<int>(j), dist(tips[i].p, tips[j].p)});
        }
    }
    // Stable, so pairs at equal distance keep the order of the cushions and the result does not
    // vary between runs.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.d < y.d; });
    std::vector<char> taken(tips.size(), 0);
    std::vector<PocketRecord> pockets;
    for (const Pair& pr : pairs) {
        if (taken[pr.a] || taken[pr.b]) continue;
        taken[pr.a] = taken[pr.b] = 1;
        const Tip& ta = tips[pr.a];
        const Tip& tb = tips[pr.b];
        PocketRecord p;
        p.tip_a = ta.p;
        p.tip_b = tb.p;
        p.mid = (ta.p + tb.p) * 0.5;
        const Vec2 d = tb.p - ta.p;
        p.mouth_width = d.length();
        p.normal = Vec2{-d.y, d.x} / p.mouth_width;
        // Turns the normal towards the table's centre at the origin. For tips (-0.05, 0.6) and
        // (0.05, 0.6) the first try is (0, 1); its product with -mid is -0.6, so it becomes (0,
        // -1).
        if (p.normal.dot(-p.mid) < 0.0) p.normal = -p.normal;
        const bool corner = std::abs(p.mid.x) > CORNER_X;
        p.name = pocket_name(corner, p.mid);
        p.cushion_a = cushions[ta.cushion].name;
        p.cushion_b = cushions[tb.cushion].name;
        if (corner) {
            p.throat_a = p.tip_a;
            p.throat_b = p.tip_b;
            p.throat_width = p.mouth_width;
        } else {
            // For a side pocket the throat lies between the ends of the two facing runs, behind
            // the tips. Each cushion has two run ends, and the one closer to the mouth's middle
            // belongs to this pocket. Corner pockets use the mouth itself as throat.
            auto nearer = [&](const CushionRecord& c) {
                const Vec2 f = c.points.front(), l = c.points.back();
                return dist(l, p.mid) < dist(f, p.mid) ? l : f;
            };
            p.throat_a = nearer(cushions[ta.cushion]);
            p.throat_b = nearer(cushions[tb.cushion]);
            p.throat_width = dist(p.throat_a, p.throat_b);
        }
        pockets.push_back(p);
    }
    std::stable_sort(pockets.begin(), pockets.end(),
                     [](const PocketRecord& x, const PocketRecord& y) { return x.name < y.name; });
    return pockets;
}

// Cuts each pocket shaft at HOLE_PLANE_Y and keeps the largest loop as the hole's contour,
// counter-clockwise and thinned. Shafts without a surface or a loop are passed over, and the
// missing contour is then found by check().
std::vector<HoleRecord> LayoutExtractor::_extract_holes(const ModelTree& model) const {
    std::vector<HoleRecord> holes;
    for (int i : model.tree_order()) {
        const ModelNode& node = model.nodes[i];
        if (!starts_with(node.name, "Pocket_Shaft_")) continue;
        const Surface* s = first_surface(model, i);
        if (!s) continue;
        std::vector<Vec2> loop = _largest_loop(cut_at_height(*s, HOLE_PLANE_Y));
        if (loop.empty()) continue;
        if (_area(loop) < 0.0) std::reverse(loop.begin(), loop.end());
        loop = _simplify_closed(loop, HOLE_SIMPLIFY_TOL);
        Vec2 lo = loop[0], hi = loop[0];
        for (const Vec2& p : loop) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        HoleRecord h;
        // The centre is that of the bounding box, not the mean of the points, so uneven spacing of
        // the points does not shift it.
        h.center = (lo + hi) * 0.5;
        h.size = hi - lo;
        // The kind of pocket comes from the node's name, but top, bottom, left and right come from
        // where the hole lies, as they do for the pockets.
        h.name = pocket_name(node.name.find("Corner") != std::string::npos, h.center);
        h.points = std::move(loop);
        h.source = node.name;
        holes.push_back(std::move(h));
    }
    std::stable_sort(holes.begin(), holes.end(),
                     [](const HoleRecord& a, const HoleRecord& b) { return a.name < b.name; });
    return holes;
}

// Measures the frame, cushions and pocket plates by their bounding boxes in the model's space.
// Transforms are combined from node 0 downwards, so a part is measured where its parents put it.
RailRecord LayoutExtractor::_rail_data(const ModelTree& model) {
    // _mesh_aabbs: boxes by node name, in the order first seen.
    std::vector<std::string> order;
    std::map<std::string, Box> boxes;
    std::function<void(int, const Transform&)> walk = [&](int i, const Transform& above) {
        const ModelNode& node = model.nodes[i];
        const Transform t = above * node.local;
        if (node.mesh >= 0 && node.mesh < static_cast<int>(model.meshes.size())) {
            const Box b = model.meshes[node.mesh].bounds();
            if (!b.empty) {
                Box world;
                // The three bits of k choose low or high on each axis, giving the eight corners.
                // All are needed, because a rotation can make any of them the extreme one.
                for (int k = 0; k < 8; ++k) {
                    world.add(
                        t.apply({k & 1 ? b.hi.x : b.lo.x, k & 2 ? b.hi.y : b.lo.y, k & 4 ? b.hi.z : b.lo.z}));
                }
                // If a name occurs again, the later box replaces the earlier one but keeps the
                // first one's place in the order.
                if (!boxes.count(node.name)) order.push_back(node.name);
                boxes[node.name] = world;
            }
        }
        for (int c : node.children) walk(c, t);
    };
    if (!model.nodes.empty()) walk(0, Transform{});

    RailRecord r;
    if (auto it = boxes.find("Outer_Frame"); it != boxes.end()) {
        const Box& b = it->second;
        // The larger distance from the origin on either side, so a frame that is not quite centred
        // still fits within the half size.
        r.frame_half_x = std::max(std::abs(b.lo.x), std::abs(b.hi.x));
        r.frame_half_y = std::max(std::abs(b.lo.z), std::abs(b.hi.z));
        r.rail_top = b.hi.y;
    }
    for (const auto& name : order) {
        const Box& b = boxes[name];
        if (starts_with(name, "Cushion_")) {
            r.cushion_outer_x = std::max({r.cushion_outer_x, std::abs(b.lo.x), std::abs(b.hi.x)});
            r.cushion_outer_y = std::max({r.cushion_outer_y, std::abs(b.lo.z), std::abs(b.hi.z)});
            r.cushion_top = std::max(r.cushion_top, b.hi.y);
        }
        if (starts_with(name, "Pocket_Shaft_")) {
            // Table y is minus z, so the ends change places: z from 0.5 to 0.7 becomes y from -0.7
            // to -0.5, with lo_y still the smaller.
            r.plates.push_back({name, b.lo.x, b.hi.x, -b.hi.z, -b.lo.z});
            r.plate_top = std::max(r.plate_top, b.hi.y);
        }
    }
    return r;
}

// Builds the printed summary of cushions and pockets, in metres except for the mouth widths and
// the final difference, which are in millimetres. It rejects nothing.
std::string LayoutExtractor::_validate(const std::vector<CushionRecord>& cushions,
                                       const std::vector<PocketRecord>& pockets) const {
    std::string t = "=== Masa yerlesimi (sim eksenleri, metre) ===\n";
    for (const auto& c : cushions) {
        t +=
            fmt::format("{}: {} nokta (ham {}), tips=({:.6f}, {:.6f}) ve ({:.6f}, {:.6f})\n", c.name,
                        c.points.size(), c.raw_facing_points, c.tip_lo.x, c.tip_lo.y, c.tip_hi.x, c.tip_hi.y);
        for (const auto& s : c.segments) {
            t += fmt::format("    {}: ({:.6f}, {:.6f}) -> ({:.6f}, {:.6f})  uzunluk {:.6f}\n", s.kind, s.a.x,
                             s.a.y, s.b.x, s.b.y, dist(s.a, s.b));
        }
    }
    t += "=== Cepler (agiz cizgisi = iki cene ucu) ===\n";
    for (const auto& p : pockets) {
        t += fmt::format(
            "{}: tip_a=({:.6f}, {:.6f}) tip_b=({:.6f}, {:.6f}) agiz genisligi={:.1f} mm, normal=({:.4f}, "
            "{:.4f}) "
            "[{} + {}]\n",
            p.name, p.tip_a.x, p.tip_a.y, p.tip_b.x, p.tip_b.y, p.mouth_width * 1000.0, p.normal.x,
            p.normal.y, p.cushion_a, p.cushion_b);
    }
    for (const auto& c : cushions) {
        if (c.name != "Cushion_Top_Left") continue;
        t += "=== Dogrulama: Cushion_Top_Left (beklenen) ===\n";
        // A nose that was snapped shows a difference of 0.000 here; any other figure means that
        // its ends were not within NOSE_SNAP of the expected line.
        t += fmt::format("  burun cizgisi y = {:.6f} (beklenen {:.6f}), fark {:.3f} mm\n", c.nose_a.y,
                         _cfg.expect_nose_y, std::abs(c.nose_a.y - _cfg.expect_nose_y) * 1000.0);
    }
    return t;
}

// Describes the holes and compares them with the cloth: where the cloth's edge is notched for a
// pocket, its points should lie close to that hole's contour. The figures are only printed, and
// extract() does not turn them into problems.
std::string LayoutExtractor::_validate_holes(const ModelTree& model,
                                             const std::vector<HoleRecord>& holes) const {
    const std::string& eol = _cfg.hole_eol;
    std::string t = "=== Cep delikleri (hole_contours, Pocket_Shaft kesiti y=-0.05, sim eksenleri) ===" + eol;
    for (const auto& h : holes) {
        t += fmt::format("{}: {} nokta, merkez=({:.4f}, {:.4f}), boyut {:.1f} x {:.1f} mm", h.name,
                         h.points.size(), h.center.x, h.center.y, h.size.x * 1000.0, h.size.y * 1000.0) +
             eol;
    }
    // The cloth's top face: its boundary edges are those of one triangle only.
    std::map<std::string, int> edge_count;
    std::map<std::string, std::array<Vec2, 2>> edge_ends;
    const int node = model.find("Playing_Surface");
    const Surface* s = node >= 0 ? first_surface(model, node) : nullptr;
    if (s) {
        for (size_t i = 0; i + 2 < s->indices.size(); i += 3) {
            const Vec3d v[3] = {s->positions[s->indices[i]], s->positions[s->indices[i + 1]],
                                s->positions[s->indices[i + 2]]};
            // Keeps triangles lying wholly at height 0, within 0.01 mm, which leaves out the
            // cloth's sides and underside.
            if (std::abs(v[0].y) > 0.00001 || std::abs(v[1].y) > 0.00001 || std::abs(v[2].y) > 0.00001)
                continue;
            for (int e = 0; e < 3; ++e) {
                const Vec2 a = _sim(v[e]), b = _sim(v[(e + 1) % 3]);
                std::string ka = _key(a), kb = _key(b);
                // Neighbouring triangles run along a shared edge in opposite directions; putting
                // the smaller key first gives both the same entry.
                const std::string k = ka < kb ? ka + "|" + kb : kb + "|" + ka;
                ++edge_count[k];
                edge_ends[k] = {a, b};
            }
        }
    }
    std::map<std::string, Vec2> boundary;
    for (const auto& [k, n] : edge_count) {
        if (n != 1) continue;
        // Each corner belongs to more than one edge; keying by position keeps it once.
        for (const Vec2& p : edge_ends[k]) boundary[_key(p)] = p;
    }
    double x0 = INF, x1 = -INF, y0 = INF, y1 = -INF;
    for (const auto& [k, p] : boundary) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    int notches = 0;
    double worst = 0.0;
    for (const auto& [k, p] : boundary) {
        const double side =
            std::min({std::abs(p.x - x0), std::abs(p.x - x1), std::abs(p.y - y0), std::abs(p.y - y1)});
        // Points within 0.3 mm of a side of the outer rectangle belong to the cloth's straight
        // border and not to a notch.
        if (side < 0.0003) continue;
        for (const auto& h : holes) {
            double d = INF;
            for (size_t i = 0; i < h.points.size(); ++i) {
                d = std::min(d, _seg_dist(p, h.points[i], h.points[(i + 1) % h.points.size()]));
            }
            // Points more than 20 mm from a contour are not counted for that hole. The tally is
            // per point and hole, so a point close to two holes would count twice.
            if (d <= 0.02) {
                ++notches;
                worst = std::max(worst, d);
            }
        }
    }
    // Without boundary points the limits are still infinite; zeros are printed in their place.
    if (boundary.empty()) x0 = x1 = y0 = y1 = 0.0;
    t += fmt::format(
             "Playing_Surface ust yuzu: dis dikdortgen x=[{:.4f}, {:.4f}] y=[{:.4f}, {:.4f}]; ic delik "
             "dongusu yok "
             "(cepler dis cevreyi kesen girintiler). Girinti noktalari ({} adet, dikdortgen kenari "
             "disindaki) delik "
             "profiline en cok {:.2f} mm uzak",
             x0, x1, y0, y1, notches, worst * 1000.0) +
         eol;
    return t;
}

namespace {

// Walks the whole layout and names each infinite or NaN number by its path, such as /nose_line_y
// or /cushions/0/nose_a/1. JSON has no way to write these values, so they have to be caught before
// the file is made.
void find_non_finite(const Json& v, const std::string& path, std::vector<std::string>& out) {
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            find_non_finite(it.value(), path + "/" + it.key(), out);
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) find_non_finite(v[i], path + "/" + std::to_string(i), out);
    } else if (v.is_number_float() && !std::isfinite(v.get<double>())) {
        out.push_back("the number at " + path + " is not finite");
    }
}

}  // namespace

// Returns one message per problem, and an empty list when the layout may be written. It reads
// pockets and hole_contours by key, so the layout has to be complete when it is called.
std::vector<std::string> LayoutExtractor::check(const Json& layout, const ProfileRecord& profile) const {
    std::vector<std::string> out;
    find_non_finite(layout, "", out);
    if (!profile.binding)
        out.push_back("no point of the Cushion_Top_Left cross-section touches a resting ball");
    // Written as a negated range so that a NaN height fails as well: every comparison with NaN is
    // false.
    if (!(profile.contact_height > NOSE_BAND_LO && profile.contact_height < NOSE_BAND_HI)) {
        out.push_back(fmt::format("the contact height {:.6f} lies outside the nose band ({}, {})",
                                  profile.contact_height, NOSE_BAND_LO, NOSE_BAND_HI));
    }
    // An expected count of 0 or less turns off the pocket and hole checks.
    if (_cfg.expected_pockets > 0) {
        const auto& pockets = layout["pockets"];
        const auto& holes = layout["hole_contours"];
        if (static_cast<int>(pockets.size()) != _cfg.expected_pockets) {
            out.push_back(fmt::format("{} pockets instead of {}", pockets.size(), _cfg.expected_pockets));
        }
        if (static_cast<int>(holes.size()) != _cfg.expected_pockets) {
            out.push_back(fmt::format("{} hole contours instead of {}", holes.size(), _cfg.expected_pockets));
        }
        for (const auto& p : pockets) {
            const std::string name = p["name"].get<std::string>();
            // Equal counts are not enough, since two contours could share a name while another
            // pocket has none; each pocket needs exactly one of its own.
            const auto n =
                std::count_if(holes.begin(), holes.end(), [&](const Json& h) { return h["name"] == name; });
            if (n != 1) out.push_back(fmt::format("pocket {} has {} hole contours of its name", name, n));
        }
    }
    return out;
}

// Runs all measurements and builds the layout in memory. The model is scaled in place, so with a
// scale other than 1 a second call on the same model would scale it again.
Extraction LayoutExtractor::extract(ModelTree& model) {
    Extraction x;
    if (_cfg.scale != 1.0) model.scale_meshes(_cfg.scale);
    const double R = physics_constants::R;

    const ProfileRecord prof = _contact_from_profile(model);
    // _extract_cushion() cuts at this height, so it must be set before the loop over the cushions.
    plane_z = prof.contact_height;
    x.profile_line = fmt::format(
        "Bant profili: temas yuksekligi z={:.5f} m, profil noktasi y={:.5f}, sin(theta)={:.4f}, "
        "merkez-bant yatay uzakligi={:.5f} (R={:.5f})\n",
        prof.contact_height, prof.contact_y, prof.sin_theta, prof.reach, R);
    if (model.find("Cushion_Top_Left") < 0) x.problems.push_back("the model has no mesh Cushion_Top_Left");

    std::vector<CushionRecord> cushions;
    for (int i : model.tree_order()) {
        const ModelNode& node = model.nodes[i];
        // Leaves out the collision-only meshes, which would otherwise add a second cushion with
        // tips at the same places and upset the pairing of pockets.
        if (!starts_with(node.name, "Cushion_") || ends_with(node.name, "-colonly")) continue;
        const Surface* s = first_surface(model, i);
        if (!s) continue;
        CushionRecord rec;
        std::string err;
        if (_extract_cushion(*s, node.name, rec, err)) {
            cushions.push_back(std::move(rec));
        } else {
            // A cushion that fails is noted and the loop goes on, so one run reports all the
            // failures.
            x.problems.push_back(err);
        }
    }
    const std::vector<HoleRecord> holes = _extract_holes(model);
    const RailRecord rail = _rail_data(model);
    if (model.find("Outer_Frame") < 0) x.problems.push_back("the model has no mesh Outer_Frame");
    x.hole_report = _validate_holes(model, holes);

    // Sorting comes before the pairing because the order of the cushions decides which tip becomes
    // tip_a and which cushion is named first.
    std::stable_sort(cushions.begin(), cushions.end(),
                     [](const CushionRecord& a, const CushionRecord& b) { return a.name < b.name; });
    const std::vector<PocketRecord> pockets = _build_pockets(cushions);
    x.layout_report = _validate(cushions, pockets);

    Json top = Json::object();
    top["units"] = _cfg.units;
    if (_cfg.snooker_keys) {
        top["placement_d"] = true;
        top["baulk_x"] = _cfg.baulk_x;
        top["d_radius"] = _cfg.d_radius;
    }
    top["axes"] = LAYOUT_AXES_TEXT;
    // The measured contact height; the cushion outlines themselves were cut PLANE_EPS away from
    // it.
    top["slice_height"] = prof.contact_height;
    top["ball_radius"] = R;
    top["contact_height"] = prof.contact_height;
    top["contact_sin_theta"] = prof.sin_theta;
    top["contact_reach"] = prof.reach;
    top["nose_line_y"] = prof.nose_line;
    top["cushion_top_height"] = prof.cushion_top;
    // These two are the configured nose lines, whereas nose_line_y above is the one measured on
    // the profile.
    top["nose_x"] = _cfg.expect_nose_x;
    top["nose_y"] = _cfg.expect_nose_y;
    Json jc = Json::array();
    for (const auto& c : cushions) {
        Json o = Json::object();
        o["name"] = c.name;
        o["inward"] = point(c.inward);
        Json pts = Json::array();
        for (const Vec2& p : c.points) pts.push_back(point(p));
        o["points"] = pts;
        Json segs = Json::array();
        for (const auto& s : c.segments) {
            Json so = Json::object();
            so["a"] = point(s.a);
            so["b"] = point(s.b);
            so["kind"] = s.kind;
            segs.push_back(so);
        }
        o["segments"] = segs;
        o["tips"] = Json::array({point(c.tip_lo), point(c.tip_hi)});
        o["run_ends"] = Json::array({point(c.points.front()), point(c.points.back())});
        o["nose_a"] = point(c.nose_a);
        o["nose_b"] = point(c.nose_b);
        o["raw_facing_points"] = c.raw_facing_points;
        jc.push_back(o);
    }
    top["cushions"] = jc;
    Json jp = Json::array();
    for (const auto& p : pockets) {
        Json o = Json::object();
        o["name"] = p.name;
        o["tip_a"] = point(p.tip_a);
        o["tip_b"] = point(p.tip_b);
        o["mid"] = point(p.mid);
        o["normal"] = point(p.normal);
        o["mouth_width"] = p.mouth_width;
        o["cushions"] = Json::array({p.cushion_a, p.cushion_b});
        o["throat_a"] = point(p.throat_a);
        o["throat_b"] = point(p.throat_b);
        o["throat_width"] = p.throat_width;
        jp.push_back(o);
    }
    top["pockets"] = jp;
    Json jh = Json::array();
    for (const auto& h : holes) {
        Json o = Json::object();
        o["name"] = h.name;
        Json pts = Json::array();
        for (const Vec2& p : h.points) pts.push_back(point(p));
        o["points"] = pts;
        o["center"] = point(h.center);
        o["size"] = point(h.size);
        o["source"] = h.source;
        jh.push_back(o);
    }
    top["hole_contours"] = jh;
    Json jr = Json::object();
    jr["frame_half_x"] = rail.frame_half_x;
    jr["frame_half_y"] = rail.frame_half_y;
    jr["rail_top"] = rail.rail_top;
    jr["cushion_top"] = rail.cushion_top;
    jr["cushion_outer_x"] = rail.cushion_outer_x;
    jr["cushion_outer_y"] = rail.cushion_outer_y;
    jr["plate_top"] = rail.plate_top;
    Json plates = Json::array();
    for (const auto& p : rail.plates) {
        Json o = Json::object();
        o["name"] = p.name;
        o["lo_x"] = p.lo_x;
        o["hi_x"] = p.hi_x;
        o["lo_y"] = p.lo_y;
        o["hi_y"] = p.hi_y;
        plates.push_back(o);
    }
    jr["plates"] = plates;
    top["rail"] = jr;

    // Comes last because check() reads the finished object. The layout is handed over even when
    // there are problems; the caller decides by the problem list.
    for (auto& p : check(top, prof)) x.problems.push_back(std::move(p));
    x.layout = std::move(top);
    return x;
}

// Returns 0 once the file is written and 1 if loading, extraction or writing fails. The reports go
// to out before the problems are looked at, so the measurements can be read even when the layout
// is refused.
int run_extractor(const ExtractorConfig& cfg, const std::string& model_root, const std::string& out_root,
                  const std::string& out_file, std::ostream& out, std::ostream& err) {
    const std::string model_file = (std::filesystem::path(model_root) / cfg.model_path).string();
    ModelTree model;
    std::string error;
    if (!model.load_glb(model_file, error)) {
        err << cfg.tool << ": " << error << "\n";
        return 1;
    }
    LayoutExtractor ex(cfg);
    Extraction x = ex.extract(model);
    // Frees the meshes; the extraction holds only text and JSON and no longer needs them.
    model = ModelTree{};
    out << x.profile_line << x.layout_report << x.hole_report;
    if (!x.problems.empty()) {
        err << cfg.tool << ": layout not written:";
        for (const auto& p : x.problems) err << "\n  " << p;
        err << "\n";
        return 1;
    }
    // A given out_file is used as it stands, and out_root then plays no part.
    const std::string path =
        out_file.empty() ? (std::filesystem::path(out_root) / cfg.out_path).string() : out_file;
    if (!write_file_whole(path, layout_text(x.layout), error)) {
        err << cfg.tool << ": layout not written: " << error << "\n";
        return 1;
    }
    out << "yazildi: " << (out_file.empty() ? cfg.out_path : out_file) << "\n";
    return 0;
}

int extractor_main(const ExtractorConfig& cfg, int argc, char** argv) {
    CLI::App app{"Extracts the table layout file from the table model (" + cfg.model_path + ")."};
    // The models are generated into the build's resource root; the layout is
    // written into the working tree's resources, where it is committed.
    std::string model_root = VELK_RES_ROOT;
    std::string out_root = VELK_SOURCE_RES;
    std::string out_file;
    // CLI11 stores the parsed values in these strings, so they must live until the parsing is
    // done; values already in them are the defaults shown in the help.
    app.add_option("--res", model_root, "resource root holding " + cfg.model_path)->capture_default_str();
    app.add_option("--out-res", out_root, "resource root to write " + cfg.out_path + " into")
        ->capture_default_str();
    app.add_option("--out", out_file, "write the layout to this file instead");
    // This macro returns from the function itself, with CLI11's exit code, on a bad option or a
    // request for help.
    CLI11_PARSE(app, argc, argv);
    return run_extractor(cfg, model_root, out_root, out_file, std::cout, std::cerr);
}

}  // namespace velk::tools
