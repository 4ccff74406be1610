/*
 * Turns a JSON layout file into table geometry with derived directions, lengths and normals, and
 * answers distance and containment queries on it. Loading goes through a size-limited read, a
 * depth-limited parse and a Reader that fills a fresh layout; that layout is indexed and moved
 * over the old one only when every step succeeded. Reader methods return false after recording a
 * fault, so the first one ends the whole chain. Pockets have to be read before holes, which look
 * theirs up by name. The queries rely on the unit directions and lengths worked out while reading,
 * and the cushion query uses the grid only while it matches the feature counts.
 */
#include "physics/table_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "physics/error_log.h"
#include "physics/physics_constants.h"

namespace velk {

namespace {

using nlohmann::json;

// A layout nests six levels deep; far deeper is not a layout and would cost
// memory out of all proportion to the file's size.
constexpr int MAX_JSON_DEPTH = 32;
// Thrown from the parser callback to abandon the parse. It is unrelated to json::exception, so
// load_json catches it separately and can report the depth limit instead of a syntax error.
struct TooDeep {};

// Projects the point onto the line, clamps the foot to the segment and measures from there. (ux,
// uy) must be a unit vector and length not negative. From a = (0, 0) along (1, 0) with length 2,
// the point (3, 1) projects to 3, is clamped to 2, and lies hypot(1, 1) = 1.414 away.
double segment_distance(double ax, double ay, double ux, double uy, double length, double x, double y) {
    const double rx = x - ax;
    const double ry = y - ay;
    const double s = std::clamp(rx * ux + ry * uy, 0.0, length);
    return std::hypot(rx - ux * s, ry - uy * s);
}

// Reads one layout document into a fresh layout; the first fault stops it and
// is kept in `error`.
class Reader {
public:
    std::string error;

    // Returns false so that a caller can record and leave in one statement. A later call does not
    // replace the message already kept.
    bool fail(std::string what) {
        if (error.empty()) error = std::move(what);
        return false;
    }

    // Integers and fractions both pass; booleans, strings and null are faults. `out` is written
    // before the finiteness test, so it means nothing after a false return.
    bool number(const json& v, const std::string& where, double& out) {
        if (!v.is_number()) return fail(fmt::format("\"{}\" must be a number", where));
        out = v.get<double>();
        if (!std::isfinite(out)) return fail(fmt::format("\"{}\" is not a finite number", where));
        return true;
    }

    bool required_number(const json& obj, const char* key, double& out) {
        const auto it = obj.find(key);
        if (it == obj.end()) return fail(fmt::format("missing required key \"{}\"", key));
        return number(*it, key, out);
    }

    // The fallback stands in only for an absent key: one that is present with the wrong type is
    // still a fault. An empty `where` means the document's top level, and the message then names
    // the key alone.
    bool optional_number(const json& obj, const std::string& where, const char* key, double fallback,
                         double& out) {
        const auto it = obj.find(key);
        if (it == obj.end()) {
            out = fallback;
            return true;
        }
        return number(*it, where.empty() ? std::string(key) : where + "." + key, out);
    }

    bool point(const json& v, const std::string& where, Vec2& out) {
        if (!v.is_array() || v.size() != 2) return fail(fmt::format("\"{}\" must be a point [x, y]", where));
        return number(v[0], where + "[0]", out.x) && number(v[1], where + "[1]", out.y);
    }

    // `out` points into the parsed document rather than to a copy, so it holds only as long as the
    // document lives unchanged. The object test comes first because list elements arrive here
    // unchecked.
    bool member(const json& obj, const std::string& where, const char* key, const json*& out) {
        if (!obj.is_object()) return fail(fmt::format("\"{}\" must be an object", where));
        const auto it = obj.find(key);
        if (it == obj.end()) {
            if (where.empty()) return fail(fmt::format("missing required key \"{}\"", key));
            return fail(fmt::format("\"{}\" lacks \"{}\"", where, key));
        }
        out = &*it;
        return true;
    }

    // An empty list passes; a caller that needs a minimum number of entries checks that itself.
    bool list(const json& obj, const std::string& where, const char* key, const json*& out) {
        if (!member(obj, where, key, out)) return false;
        if (!out->is_array())
            return fail(where.empty() ? fmt::format("\"{}\" must be a list", key)
                                      : fmt::format("\"{}.{}\" must be a list", where, key));
        return true;
    }

    bool text(const json& obj, const std::string& where, const char* key, std::string& out) {
        const json* v = nullptr;
        if (!member(obj, where, key, v)) return false;
        if (!v->is_string()) return fail(fmt::format("\"{}.{}\" must be a text", where, key));
        out = v->get<std::string>();
        return true;
    }

    // Expects `doc` to be an object, which load_json has checked. After a false return `out` may
    // be partly filled, so it has to be thrown away. `path` serves only the log message.
    bool read(const json& doc, const std::string& path, TableLayout& out) {
        if (const auto it = doc.find("placement_d"); it != doc.end()) {
            if (!it->is_boolean()) return fail("\"placement_d\" must be true or false");
            out.placement_d = it->get<bool>();
        }
        double baulk_x = 0;
        if (!optional_number(doc, "", "baulk_x", 0.0, baulk_x)) return false;
        // The D's centre lies on the table's long axis, y = 0; without "baulk_x" it falls on the
        // origin.
        out.d_center = Vec2{baulk_x, 0.0};
        if (!optional_number(doc, "", "d_radius", 0.0, out.d_radius)) return false;
        if (!required_number(doc, "nose_x", out.nose_x) || !required_number(doc, "nose_y", out.nose_y) ||
            !required_number(doc, "contact_height", out.contact_height) ||
            !required_number(doc, "contact_sin_theta", out.contact_sin_theta))
            return false;
        // Both ends are excluded: the contact must lie strictly between the lowest and the highest
        // point of the ball.
        if (!(out.contact_height > 0.0 && out.contact_height < 2.0 * C::R))
            return fail(fmt::format("\"contact_height\" {:.6f} lies outside (0, 2R) = (0, {:.6f})",
                                    out.contact_height, 2.0 * C::R));

        double radius = 0;
        if (!required_number(doc, "ball_radius", radius)) return false;
        // A differing radius is logged but does not stop the load; the tolerance of 1e-9 lets the
        // rounding of a decimal number pass.
        if (std::abs(radius - C::R) > 1e-9)
            log_error(
                fmt::format("table_layout.json was extracted for ball radius {:.6f} but C.R = "
                            "{:.6f}: re-run scripts/tools/extract_table_layout ({})",
                            radius, C::R, path));

        // Holes come last because they store indices into the pockets read just before.
        return read_cushions(doc, out) && read_pockets(doc, out) && read_holes(doc, out);
    }

private:
    bool read_cushions(const json& doc, TableLayout& out) {
        const json* cushions = nullptr;
        if (!list(doc, "", "cushions", cushions)) return false;
        for (std::size_t ci = 0; ci < cushions->size(); ++ci) {
            const json& cushion = (*cushions)[ci];
            const std::string where = fmt::format("cushions[{}]", ci);
            const json* v = nullptr;
            Vec2 inward{};
            if (!member(cushion, where, "inward", v) || !point(*v, where + ".inward", inward)) return false;
            const json* points = nullptr;
            if (!list(cushion, where, "points", points)) return false;
            std::vector<Vec2> outline;
            Vec2 centroid{0, 0};
            for (std::size_t pi = 0; pi < points->size(); ++pi) {
                Vec2 p{};
                if (!point((*points)[pi], fmt::format("{}.points[{}]", where, pi), p)) return false;
                outline.push_back(p);
                centroid = centroid + p;
            }
            // The centroid is the plain mean of the outline points. An empty outline leaves it at
            // the origin and avoids a division by zero.
            if (!outline.empty()) centroid = centroid * (1.0 / static_cast<double>(outline.size()));
            const json* segs = nullptr;
            if (!list(cushion, where, "segments", segs)) return false;
            for (std::size_t si = 0; si < segs->size(); ++si) {
                const std::string sw = fmt::format("{}.segments[{}]", where, si);
                Vec2 a{}, b{};
                const json* pa = nullptr;
                const json* pb = nullptr;
                if (!member((*segs)[si], sw, "a", pa) || !point(*pa, sw + ".a", a) ||
                    !member((*segs)[si], sw, "b", pb) || !point(*pb, sw + ".b", b))
                    return false;
                Seg s;
                s.ax = a.x, s.ay = a.y, s.bx = b.x, s.by = b.y;
                s.length = std::hypot(b.x - a.x, b.y - a.y);
                // This must come before the division by the length below, which would otherwise
                // give no direction.
                if (!(s.length > 0.0)) return fail(fmt::format("\"{}\" has zero length", sw));
                // Finite ends can still be so far apart that their difference overflows to
                // infinity; the direction would then be meaningless.
                if (!std::isfinite(s.length)) return fail(fmt::format("\"{}\" is endlessly long", sw));
                s.ux = (b.x - a.x) / s.length;
                s.uy = (b.y - a.y) / s.length;
                // The direction turned a quarter anticlockwise; which side it must face is settled
                // below. For a segment from (0, 0) to (1, 0) it gives (0, 1); with inward (0, -1)
                // `facing` is -1, so the normal is flipped to (0, -1).
                s.nx = -s.uy;
                s.ny = s.ux;
                // Only the sign matters, and the parallel test below scales with the length of
                // `inward`, so that vector need not be a unit one. A zero `inward` counts as
                // parallel and leaves the choice to the centroid.
                double facing = s.nx * inward.x + s.ny * inward.y;
                // A jaw that runs along the inward axis gets no side from it:
                // its face is the one away from the body of the cushion's
                // outline, so the point order cannot turn it round.
                if (std::abs(facing) <= 1e-12 * std::hypot(inward.x, inward.y))
                    facing =
                        s.nx * (0.5 * (a.x + b.x) - centroid.x) + s.ny * (0.5 * (a.y + b.y) - centroid.y);
                if (facing < 0.0) {
                    s.nx = -s.nx;
                    s.ny = -s.ny;
                }
                out.segments.push_back(s);
            }
            // The vertices are the outline points as listed, not the segment ends, and repeated
            // points are kept.
            out.vertices.insert(out.vertices.end(), outline.begin(), outline.end());
        }
        return true;
    }

    bool read_pockets(const json& doc, TableLayout& out) {
        const json* pockets = nullptr;
        if (!list(doc, "", "pockets", pockets)) return false;
        for (std::size_t i = 0; i < pockets->size(); ++i) {
            const json& pocket = (*pockets)[i];
            const std::string where = fmt::format("pockets[{}]", i);
            Pocket p;
            Vec2 a{}, b{};
            const json* ta = nullptr;
            const json* tb = nullptr;
            if (!text(pocket, where, "name", p.name) || !member(pocket, where, "tip_a", ta) ||
                !point(*ta, where + ".tip_a", a) || !member(pocket, where, "tip_b", tb) ||
                !point(*tb, where + ".tip_b", b))
                return false;
            p.ax = a.x, p.ay = a.y, p.bx = b.x, p.by = b.y;
            p.length = std::hypot(b.x - a.x, b.y - a.y);
            if (!(p.length > 0.0)) return fail(fmt::format("\"{}\" has a mouth of zero width", where));
            if (!std::isfinite(p.length)) return fail(fmt::format("\"{}\" has an endless mouth", where));
            p.ux = (b.x - a.x) / p.length;
            p.uy = (b.y - a.y) / p.length;
            p.nx = -p.uy;
            p.ny = p.ux;
            const double mx = 0.5 * (a.x + b.x);
            const double my = 0.5 * (a.y + b.y);
            // (-mx, -my) leads from the middle of the mouth to the origin, which is taken as the
            // table's centre. For tips (-0.05, 0.7) and (0.05, 0.7) the normal starts as (0, 1),
            // the product is -0.7, and it is flipped to (0, -1).
            if (p.nx * -mx + p.ny * -my < 0.0) {
                p.nx = -p.nx;
                p.ny = -p.ny;
            }
            // Without a width of its own the throat is as wide as the mouth.
            if (!optional_number(pocket, where, "throat_width", p.length, p.throat_width)) return false;
            out.pockets.push_back(std::move(p));
        }
        return true;
    }

    // Hole outlines are optional: a layout without the key loads with no holes, while a malformed
    // list fails the load.
    bool read_holes(const json& doc, TableLayout& out) {
        const auto it = doc.find("hole_contours");
        if (it == doc.end()) return true;
        if (!it->is_array()) return fail("\"hole_contours\" must be a list");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& hole = (*it)[i];
            const std::string where = fmt::format("hole_contours[{}]", i);
            Hole h;
            const json* points = nullptr;
            if (!text(hole, where, "name", h.name) || !list(hole, where, "points", points)) return false;
            if (points->size() < 3) return fail(fmt::format("\"{}\" needs at least 3 points", where));
            // The box starts inside out, so the first point sets all four sides.
            h.lo_x = h.lo_y = std::numeric_limits<double>::infinity();
            h.hi_x = h.hi_y = -std::numeric_limits<double>::infinity();
            for (std::size_t pi = 0; pi < points->size(); ++pi) {
                Vec2 p{};
                if (!point((*points)[pi], fmt::format("{}.points[{}]", where, pi), p)) return false;
                h.xs.push_back(p.x);
                h.ys.push_back(p.y);
                h.lo_x = std::min(h.lo_x, p.x);
                h.lo_y = std::min(h.lo_y, p.y);
                h.hi_x = std::max(h.hi_x, p.x);
                h.hi_y = std::max(h.hi_y, p.y);
            }
            // A hole whose name matches no pocket keeps -1 and is not a fault; if several pockets
            // share the name, the last one wins. The index is a position in `pockets`, so
            // reordering that list afterwards would break it.
            for (std::size_t pi = 0; pi < out.pockets.size(); ++pi)
                if (out.pockets[pi].name == h.name) h.pocket_index = static_cast<int>(pi);
            out.holes.push_back(std::move(h));
        }
        return true;
    }
};

}  // namespace

double Seg::dist(double x, double y) const { return segment_distance(ax, ay, ux, uy, length, x, y); }

// Distance to the line between the tips, without a sign: it does not tell on which side of the
// mouth the point lies.
double Pocket::dist(double x, double y) const { return segment_distance(ax, ay, ux, uy, length, x, y); }

// Counts the edges crossed by a ray from the point toward +x; an odd count means inside. In the
// square (0, 0), (2, 0), (2, 2), (0, 2), the point (1, 1) has the edge at x = 2 to its right and
// the one at x = 0 to its left: one crossing, inside.
bool Hole::contains(double x, double y) const {
    if (x < lo_x || x > hi_x || y < lo_y || y > hi_y) return false;
    bool inside = false;
    const std::size_t n = xs.size();
    // j trails i and starts at the last point, so the closing edge is tested without the first
    // point being repeated.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        // Comparing both ends with the same strict test counts a vertex level with the point
        // consistently for its two edges. It also skips horizontal edges, so the division below
        // never has a zero divisor.
        if ((ys[i] > y) != (ys[j] > y)) {
            const double cross_x = xs[i] + (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]);
            if (x < cross_x) inside = !inside;
        }
    }
    return inside;
}

TableLayout TableLayout::load_default() { return load_default(VELK_RES_ROOT); }

TableLayout TableLayout::load_default(std::string_view res_root) {
    TableLayout layout;
    const std::string path = fmt::format("{}/{}", res_root, DEFAULT_PATH);
    // load_json has already logged the reason; this adds a second entry, and the caller still gets
    // a layout, with default values and no features.
    if (!layout.load_json(path)) log_error(fmt::format("table_layout.json could not be loaded ({})", path));
    return layout;
}

bool TableLayout::load_json(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_error(fmt::format("table layout {}: the file cannot be opened", path));
        return false;
    }
    // Read in pieces up to the limit, so that a huge file costs no more than that.
    std::string text;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and fails the stream, yet its bytes still count, so
        // they are appended before the loop tests the stream again.
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // A file of exactly MAX_FILE_BYTES still passes. The text can exceed the limit by at most
        // one buffer before the read is given up.
        if (text.size() > MAX_FILE_BYTES) {
            log_error(fmt::format("table layout {}: the file is larger than {} bytes; the layout was not changed",
                                  path, MAX_FILE_BYTES));
            return false;
        }
    }
    json doc;
    try {
        // Nesting deeper than any layout is refused before it is built.
        doc = json::parse(text, [](int depth, json::parse_event_t, json&) {
            if (depth > MAX_JSON_DEPTH) throw TooDeep{};
            return true;
        });
    } catch (const json::exception& e) {
        log_error(fmt::format("table layout {}: not valid JSON ({})", path, e.what()));
        return false;
    } catch (const TooDeep&) {
        log_error(fmt::format("table layout {}: nested deeper than {} levels", path, MAX_JSON_DEPTH));
        return false;
    }
    // Valid JSON may also be a bare list or number; Reader looks keys up in the document and needs
    // an object.
    if (!doc.is_object()) {
        log_error(fmt::format("table layout {}: the document is not a JSON object", path));
        return false;
    }
    // Starting from a new layout gives absent optional keys their defaults, not values left from
    // the layout loaded before.
    TableLayout fresh;
    Reader reader;
    if (!reader.read(doc, path, fresh)) {
        log_error(fmt::format("table layout {}: {}; the layout was not changed", path, reader.error));
        return false;
    }
    // Indexed before the move, so the layout never holds new features with the old grid.
    fresh.index_features();
    *this = std::move(fresh);
    return true;
}

// Tries the nearby segments first and falls back to a scan of all of them. Without segments the
// result is infinite.
double TableLayout::distance_to_cushions(double x, double y) const {
    double best = std::numeric_limits<double>::infinity();
    if (grid.covers(segments.size(), vertices.size())) {
        // Every segment nearer than NEAR has its box within NEAR of the
        // point, so it is among those the grid names: when one of them is
        // that near, the least of their distances is the least of all.
        constexpr double NEAR = 0.1;  // m
        FeatureGrid::for_each(grid.segments_near(x - NEAR, x + NEAR, y - NEAR, y + NEAR),
                              [&](std::size_t s) { best = std::min(best, segments[s].dist(x, y)); });
        // At NEAR or beyond, the candidates prove nothing: the search box reaches about 0.141 m at
        // its corners, so it may name a segment 0.13 m away while an unnamed one lies at 0.11 m.
        if (best < NEAR) return best;
        best = std::numeric_limits<double>::infinity();
    }
    for (const Seg& s : segments) {
        // A segment whose bounding box is already farther than the nearest
        // one found cannot be nearer: its exact distance is not needed.
        const double dx = std::max({0.0, std::min(s.ax, s.bx) - x, x - std::max(s.ax, s.bx)});
        // Each gap is zero while the point is within the segment's extent on that axis; together
        // they give the distance to its box, a lower bound on the exact one.
        const double dy = std::max({0.0, std::min(s.ay, s.by) - y, y - std::max(s.ay, s.by)});
        // The small slack keeps rounding from skipping a segment that is as near as the best.
        // Until one has been measured the reach is infinite and nothing is skipped.
        const double reach = best + 1e-9;
        if (dx * dx + dy * dy > reach * reach) continue;
        best = std::min(best, s.dist(x, y));
    }
    return best;
}

// A plain rectangle about the origin, edges included; cushion shapes and pockets play no part. A
// NaN coordinate fails the comparison and counts as out of bounds.
bool TableLayout::in_bounds(double x, double y) const {
    return std::abs(x) <= nose_x + C::TABLE_MARGIN && std::abs(y) <= nose_y + C::TABLE_MARGIN;
}

}  // namespace velk
