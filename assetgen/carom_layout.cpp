/*
 * Turns the measures of a table design into the layout's JSON tree without touching any file. It
 * first finds the cushion's nose level, derives the ball contact from it, then adds the cushions
 * as straight lines and the rail's outer measures. Lengths pass through in the design's own units.
 */
#include "carom_layout.h"

#include <algorithm>
#include <cmath>

#include "physics/physics_constants.h"

namespace velk::assetgen {

namespace {

tools::Json point(Vec2 p) { return tools::Json::array({p.x, p.y}); }

// The words are tried in this order and the first match wins; a name with none of them counts as
// the right side and points to -x.
Vec2 inward_of(const std::string& name) {
    if (name.find("Top") != std::string::npos) return {0.0, -1.0};
    if (name.find("Bottom") != std::string::npos) return {0.0, 1.0};
    if (name.find("Left") != std::string::npos) return {1.0, 0.0};
    return {-1.0, 0.0};
}

}  // namespace

tools::Json carom_layout(const TableDesign& design) {
    using tools::Json;
    const double R = physics_constants::R;
    // The nose level of the cross-section is the point a resting ball touches.
    CushionLevel nose = design.levels.front();
    // The smallest setback reaches furthest over the cloth. On a tie the earlier level stays, and
    // the list must not be empty because the search starts from its front.
    for (const auto& l : design.levels) {
        if (l.setback < nose.setback) nose = l;
    }
    const double h = nose.height;
    double top = 0.0;
    for (const auto& l : design.levels) top = std::max(top, l.height);

    Json out = Json::object();
    out["units"] = "meters";
    out["axes"] = tools::LAYOUT_AXES_TEXT;
    out["slice_height"] = h;
    out["ball_radius"] = R;
    out["contact_height"] = h;
    // The contact lies h - R above the ball's centre. With h = 1.2 R the sine is 0.2 and the
    // horizontal reach is about 0.98 R; h must stay within 0..2 R or the root has no real value.
    out["contact_sin_theta"] = (h - R) / R;
    out["contact_reach"] = std::sqrt(R * R - (h - R) * (h - R));
    out["nose_line_y"] = design.nose_y;
    out["cushion_top_height"] = top;
    out["nose_x"] = design.nose_x;
    out["nose_y"] = design.nose_y;

    auto defs = cushion_defs(design);
    // Sorting by name makes the output order independent of the order cushion_defs returns.
    std::sort(defs.begin(), defs.end(),
              [](const CushionDef& a, const CushionDef& b) { return a.name < b.name; });
    Json cushions = Json::array();
    for (const auto& c : defs) {
        // Each cushion is its nose from corner to corner, in outline order.
        const Vec2 a = c.origin + c.along * c.a0;
        const Vec2 b = c.origin + c.along * c.a1;
        Json o = Json::object();
        o["name"] = c.name;
        o["inward"] = point(inward_of(c.name));
        o["points"] = Json::array({point(a), point(b)});
        // A cushion has no pocket jaws here, so one segment covers it and the same two ends serve
        // as points, tips and run ends.
        Json seg = Json::object();
        seg["a"] = point(a);
        seg["b"] = point(b);
        seg["kind"] = "nose";
        o["segments"] = Json::array({seg});
        o["tips"] = Json::array({point(a), point(b)});
        o["run_ends"] = Json::array({point(a), point(b)});
        o["nose_a"] = point(a);
        o["nose_b"] = point(b);
        o["raw_facing_points"] = 2;
        cushions.push_back(o);
    }
    out["cushions"] = cushions;
    // A table without pockets still writes these keys, as empty arrays.
    out["pockets"] = Json::array();
    out["hole_contours"] = Json::array();
    Json rail = Json::object();
    rail["frame_half_x"] = design.frame_half_x;
    rail["frame_half_y"] = design.frame_half_y;
    rail["rail_top"] = design.frame_top;
    rail["cushion_top"] = top;
    // The cushion's outer edge lies its full depth behind the nose line.
    rail["cushion_outer_x"] = design.nose_x + design.cushion_depth;
    rail["cushion_outer_y"] = design.nose_y + design.cushion_depth;
    rail["plate_top"] = 0.0;
    rail["plates"] = Json::array();
    out["rail"] = rail;
    return out;
}

}  // namespace velk::assetgen
