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
    const json doc = json::parse(in, nullptr, /*allow_exceptions=*/false);
    CueClearance model;
    std::string error = "not valid JSON";
    if (doc.is_discarded() || !read_model(doc, model, error)) {
        log_error(fmt::format("cue_clearance: {}: {}; the cue is limited by the cloth only", path, error));
        return CueClearance{};
    }
    return model;
}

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

double CueClearance::radius_at(double s) {
    return GC::CUE_TIP_RADIUS +
           (GC::CUE_BUTT_RADIUS - GC::CUE_TIP_RADIUS) * std::clamp(s / GC::CUE_LENGTH, 0.0, 1.0);
}

double CueClearance::_worst_clearance(Vec2 centre, Vec2 dir, Vec2 offset, double elevation, double gap_min,
                                      double gap_max, bool stop_at_negative) const {
    const double ce = std::cos(elevation);
    const double se = std::sin(elevation);
    const Vec2 right{dir.y, -dir.x};
    const double depth = std::sqrt(std::max(C::R * C::R - offset.x * offset.x - offset.y * offset.y, 0.0));
    // Axis point nearest the ball's centre.
    const double base_x = centre.x + right.x * offset.x + dir.x * (se * offset.y);
    const double base_y = centre.y + right.y * offset.x + dir.y * (se * offset.y);
    const double base_h = C::R + ce * offset.y;

    const double q_first = depth + gap_min;
    const double q_last = depth + gap_max + GC::CUE_LENGTH;
    double worst = std::numeric_limits<double>::infinity();
    for (int k = 0;; ++k) {
        double q = q_first + k * STEP_S;
        const bool last = q >= q_last;
        if (last) q = q_last;
        const double x = base_x - dir.x * (ce * q);
        const double y = base_y - dir.y * (ce * q);
        const double h = base_h + se * q;
        const double clearance = h - radius_at(q - q_first) / ce - GC::CUE_RAIL_MARGIN - height_at(x, y);
        worst = std::min(worst, clearance);
        if ((stop_at_negative && clearance < 0.0) || last) break;
    }
    return worst;
}

bool CueClearance::is_clear(Vec2 centre, Vec2 dir, Vec2 offset, double elevation, double gap_min,
                            double gap_max) const {
    return _worst_clearance(centre, dir, offset, elevation, gap_min, gap_max, true) >= 0.0;
}

CueClearance::Elevation CueClearance::min_elevation(Vec2 centre, Vec2 dir, Vec2 offset, double max_elevation,
                                                    double gap_min, double gap_max) const {
    if (is_clear(centre, dir, offset, 0.0, gap_min, gap_max)) return {0.0, false};
    if (!is_clear(centre, dir, offset, max_elevation, gap_min, gap_max)) return {max_elevation, true};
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
