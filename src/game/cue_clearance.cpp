/*
 * Decides whether a straight, tapered cue laid behind the ball stays above the table, and finds by
 * bisection the lowest elevation at which it does. The table's heights come from a JSON layout; a
 * failed load gives the default model, whose height is 0 everywhere. min_elevation asks is_clear
 * about one elevation after another, and that goes to _clear_fast, which compares samples of a
 * CueLine with height_at but jumps over runs known to have height 0. _worst_clearance walks the
 * same samples without jumping. The queries are const and keep nothing between calls.
 */
#include "game/cue_clearance.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "physics/error_log.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"

namespace velk {

namespace {

using nlohmann::json;

// Integers pass as well as floats. A missing key leaves `out` untouched, but a value that is not
// finite has already been stored when false is returned, so callers must drop the result on
// failure.
bool read_number(const json& obj, const char* key, double& out, std::string& error) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) {
        error = fmt::format("\"{}\" is missing or not a number", key);
        return false;
    }
    out = it->get<double>();
    if (!std::isfinite(out)) {
        error = fmt::format("\"{}\" is not a finite number", key);
        return false;
    }
    return true;
}

// Fills `out` as it reads, so false can leave it partly filled. The || chains stop at the first
// bad key, and `error` describes that one. An empty plate list is valid, and extra keys are
// ignored.
bool read_model(const json& doc, CueClearance& out, std::string& error) {
    if (!doc.is_object()) {
        error = "the document is not a JSON object";
        return false;
    }
    const auto rail = doc.find("rail");
    if (rail == doc.end() || !rail->is_object()) {
        error = "\"rail\" is missing or not an object";
        return false;
    }
    if (!read_number(doc, "nose_x", out.nose_x, error) || !read_number(doc, "nose_y", out.nose_y, error) ||
        !read_number(*rail, "frame_half_x", out.frame_half_x, error) ||
        !read_number(*rail, "frame_half_y", out.frame_half_y, error) ||
        !read_number(*rail, "rail_top", out.rail_top, error) ||
        !read_number(*rail, "cushion_top", out.cushion_top, error) ||
        !read_number(*rail, "cushion_outer_x", out.cushion_outer_x, error) ||
        !read_number(*rail, "cushion_outer_y", out.cushion_outer_y, error) ||
        !read_number(*rail, "plate_top", out.plate_top, error))
        return false;
    const auto plates = rail->find("plates");
    if (plates == rail->end() || !plates->is_array()) {
        error = "\"rail.plates\" is missing or not a list";
        return false;
    }
    for (const json& p : *plates) {
        if (!p.is_object()) {
            error = "a plate is not an object";
            return false;
        }
        CueClearance::Plate plate;
        if (!read_number(p, "lo_x", plate.lo_x, error) || !read_number(p, "hi_x", plate.hi_x, error) ||
            !read_number(p, "lo_y", plate.lo_y, error) || !read_number(p, "hi_y", plate.hi_y, error))
            return false;
        out.plates.push_back(plate);
    }
    return true;
}

}  // namespace

CueClearance CueClearance::load_default() {
    return load_default(fmt::format("{}/{}", VELK_RES_ROOT, TableLayout::DEFAULT_PATH));
}

CueClearance CueClearance::load_default(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_error(fmt::format("cue_clearance: table_layout.json could not be opened ({})", path));
        return CueClearance{};
    }
    // Without exceptions a syntax error gives a discarded value. It is tested before read_model
    // runs, so the preset text "not valid JSON" stands in that case.
    const json doc = json::parse(in, nullptr, /*allow_exceptions=*/false);
    CueClearance model;
    std::string error = "not valid JSON";
    if (doc.is_discarded() || !read_model(doc, model, error)) {
        log_error(fmt::format("cue_clearance: {}: {}; the cue is limited by the cloth only", path, error));
        // A fresh default, because `model` may hold values read before the failure.
        return CueClearance{};
    }
    return model;
}

// The order of the tests matters. Cloth and floor come first, then the plates, which win over
// cushion and rail where they overlap, and what is left of the frame is rail. Plates are compared
// with signed coordinates while the other bounds use absolute values, so a plate is not mirrored
// to the other corners.
double CueClearance::height_at(double x, double y) const {
    const double ax = std::abs(x);
    const double ay = std::abs(y);
    if (ax <= nose_x && ay <= nose_y) return 0.0;
    if (ax > frame_half_x || ay > frame_half_y) return 0.0;
    for (const Plate& p : plates)
        if (p.lo_x <= x && x <= p.hi_x && p.lo_y <= y && y <= p.hi_y) return plate_top;
    if (ax <= cushion_outer_x && ay <= cushion_outer_y) return cushion_top;
    return rail_top;
}

// Linear from tip to butt: half of CUE_LENGTH gives the mean of the two radii. The clamp holds the
// tip radius for negative s and the butt radius beyond the cue's length.
double CueClearance::radius_at(double s) {
    return GC::CUE_TIP_RADIUS +
           (GC::CUE_BUTT_RADIUS - GC::CUE_TIP_RADIUS) * std::clamp(s / GC::CUE_LENGTH, 0.0, 1.0);
}

namespace {

// The cue at one elevation, sampled every STEP_S from just behind the ball
// to the butt at the largest draw-back.
struct CueLine {
    // q runs backwards along the axis, away from the aim, with q = 0 at the base point. q_first is
    // the tip at the smallest gap, q_last the butt at the largest. ce and se are the cosine and
    // sine of the elevation.
    double ce, se, dx, dy, base_x, base_y, base_h, q_first, q_last;

    CueLine(Vec2 centre, Vec2 dir, Vec2 offset, double elevation, double gap_min, double gap_max)
        : ce(std::cos(elevation)), se(std::sin(elevation)), dx(dir.x), dy(dir.y) {
        // The aim turned a quarter clockwise: dir (1, 0) gives (0, -1).
        const Vec2 right{dir.y, -dir.x};
        // How far behind the base point the ball's surface lies at this offset. The max turns an
        // offset outside the ball into depth 0 instead of NaN.
        const double depth = std::sqrt(std::max(C::R * C::R - offset.x * offset.x - offset.y * offset.y, 0.0));
        // Axis point nearest the ball's centre.
        base_x = centre.x + right.x * offset.x + dir.x * (se * offset.y);
        base_y = centre.y + right.y * offset.x + dir.y * (se * offset.y);
        // offset.y is measured square to the tilted axis, so it splits into ce upwards and se
        // along the aim; at elevation 0 it is height alone.
        base_h = C::R + ce * offset.y;
        q_first = depth + gap_min;
        q_last = depth + gap_max + GC::CUE_LENGTH;
    }
    // Computed from k and not by adding steps, so both scans place sample k at the same q.
    double q_of(int k) const { return q_first + k * CueClearance::STEP_S; }
    double x_of(double q) const { return base_x - dx * (ce * q); }
    double y_of(double q) const { return base_y - dy * (ce * q); }
    // The cue's underside above the margin, before the table's height is taken off.
    double own(double q) const {
        // Straight down from a tilted axis the underside is radius / cos away, so the elevation
        // must stay below a right angle.
        return base_h + se * q - CueClearance::radius_at(q - q_first) / ce - GC::CUE_RAIL_MARGIN;
    }
    // The interval of q (lo > hi: none) over which |x| <= hx and |y| <= hy.
    void within(double hx, double hy, double& lo, double& hi) const {
        // Starts with the whole line and cuts it down by one pair of bounds at a time.
        lo = -std::numeric_limits<double>::infinity();
        hi = std::numeric_limits<double>::infinity();
        const double c0[2] = {base_x, base_y};
        const double dc[2] = {-dx * ce, -dy * ce};
        const double h[2] = {hx, hy};
        for (int a = 0; a < 2; ++a) {
            if (dc[a] == 0.0) {
                // The line runs parallel to these bounds and outside them; the max below cannot
                // bring lo down again.
                if (std::abs(c0[a]) > h[a]) lo = std::numeric_limits<double>::infinity();
                continue;
            }
            // Which bound is met first depends on the sign of dc, hence the min and max. With c0 =
            // 0.5, dc = -1 and h = 1.27, t1 is 1.77 and t2 is -0.77, so q runs from -0.77 to 1.77.
            const double t1 = (-h[a] - c0[a]) / dc[a];
            const double t2 = (h[a] - c0[a]) / dc[a];
            lo = std::max(lo, std::min(t1, t2));
            hi = std::min(hi, std::max(t1, t2));
        }
    }
};

}  // namespace

double CueClearance::_worst_clearance(Vec2 centre, Vec2 dir, Vec2 offset, double elevation, double gap_min,
                                      double gap_max, bool stop_at_negative) const {
    const CueLine line(centre, dir, offset, elevation, gap_min, gap_max);
    double worst = std::numeric_limits<double>::infinity();
    for (int k = 0;; ++k) {
        double q = line.q_of(k);
        const bool last = q >= line.q_last;
        // The last sample is pulled back to q_last, so the butt end is tested even when the length
        // is no multiple of STEP_S.
        if (last) q = line.q_last;
        const double clearance = line.own(q) - height_at(line.x_of(q), line.y_of(q));
        worst = std::min(worst, clearance);
        // After an early stop `worst` shows that the cue hits, not how deep.
        if ((stop_at_negative && clearance < 0.0) || last) break;
    }
    return worst;
}

bool CueClearance::_clear_fast(Vec2 centre, Vec2 dir, Vec2 offset, double elevation, double gap_min,
                               double gap_max) const {
    const CueLine line(centre, dir, offset, elevation, gap_min, gap_max);
    // Runs of samples whose table height is 0 for certain: well inside the
    // nose lines, or well beyond the frame. Rounding moves a sample by far
    // less than MARGIN; a sample next to a run's end is looked at as it is.
    constexpr double MARGIN = 1e-9;
    double cloth_lo, cloth_hi, frame_lo, frame_hi;
    line.within(nose_x - MARGIN, nose_y - MARGIN, cloth_lo, cloth_hi);
    line.within(frame_half_x + MARGIN, frame_half_y + MARGIN, frame_lo, frame_hi);
    // Samples beyond the last full step are always looked at.
    const int k_end = static_cast<int>(std::floor((line.q_last - line.q_first) / STEP_S)) - 2;
    // The first and the last sample index a whole step inside q, clamped to
    // [0, k_end + 1] and [-1, k_end].
    auto first_k = [&](double q) {
        // One step further in than needed: 3.4 steps become index 5. The negated test also catches
        // infinity and NaN before the cast to int, which could not hold them.
        const double k = std::ceil((q - line.q_first) / STEP_S) + 1;
        if (!(k <= k_end)) return k_end + 1;
        return k < 0 ? 0 : static_cast<int>(k);
    };
    auto last_k = [&](double q) {
        // The same towards the other end: 9.6 steps become index 8.
        const double k = std::floor((q - line.q_first) / STEP_S) - 1;
        if (k >= k_end) return k_end;
        return k >= -1 ? static_cast<int>(k) : -1;
    };
    struct Run {
        int a, b;
    };
    Run runs[3];
    int n_runs = 0;
    auto add = [&](double lo, double hi) {
        if (!(lo <= hi)) return;
        const int a = first_k(lo);
        const int b = last_k(hi);
        if (a <= b) runs[n_runs++] = {a, b};
    };
    add(cloth_lo, cloth_hi);
    // If the line misses the frame, frame_lo exceeds frame_hi and these two runs overlap. That
    // does no harm, since the height is 0 all along such a line.
    add(-std::numeric_limits<double>::infinity(), frame_lo);
    add(frame_hi, std::numeric_limits<double>::infinity());
    // The cue's own clearance is linear along a run, with one bend where the
    // taper ends; the computed samples differ from it by rounding alone.
    constexpr double SURE = 1e-12;
    const double bend = line.q_first + GC::CUE_LENGTH;
    auto run_clear = [&](const Run& r) {
        const double qa = line.q_of(r.a), qb = line.q_of(r.b);
        // A linear function is least at an end, so two ends and the bend stand for the whole run.
        // False does not mean a hit; the samples are then looked at one by one.
        double least = std::min(line.own(qa), line.own(qb));
        if (qa < bend && bend < qb) least = std::min(least, line.own(bend));
        return least > SURE;
    };
    for (int k = 0;; ++k) {
        double q = line.q_of(k);
        const bool last = q >= line.q_last;
        if (last) q = line.q_last;
        if (!last) {
            bool skipped = false;
            for (int i = 0; i < n_runs; ++i) {
                if (runs[i].a != k) continue;
                if (run_clear(runs[i])) {
                    // The loop's ++k then moves on to the first sample after the run: for {12, 80}
                    // that is 81.
                    k = runs[i].b;
                    skipped = true;
                }
                break;
            }
            if (skipped) continue;
        }
        if (line.own(q) - height_at(line.x_of(q), line.y_of(q)) < 0.0) return false;
        if (last) return true;
    }
}

bool CueClearance::is_clear(Vec2 centre, Vec2 dir, Vec2 offset, double elevation, double gap_min,
                            double gap_max) const {
    return _clear_fast(centre, dir, offset, elevation, gap_min, gap_max);
}

CueClearance::Elevation CueClearance::min_elevation(Vec2 centre, Vec2 dir, Vec2 offset, double max_elevation,
                                                    double gap_min, double gap_max) const {
    if (is_clear(centre, dir, offset, 0.0, gap_min, gap_max)) return {0.0, false};
    if (!is_clear(centre, dir, offset, max_elevation, gap_min, gap_max)) return {max_elevation, true};
    // From here lo is blocked and hi is clear, and each halving keeps it so. Returning hi
    // therefore gives an elevation that was itself tested, at most max_elevation / 1024 above a
    // blocked one after 10 steps.
    double lo = 0.0;
    double hi = max_elevation;
    for (int i = 0; i < ITER; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (is_clear(centre, dir, offset, mid, gap_min, gap_max))
            hi = mid;
        else
            lo = mid;
    }
    return {hi, false};
}

}  // namespace velk
