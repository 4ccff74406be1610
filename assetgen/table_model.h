#pragma once
// The pool, snooker and carom table models: cloth, rubber cushions with their
// cross-section, a wooden frame with rails and apron, pocket openings with
// shafts, plates and rims. Built in simulation axes and written in model axes
// with identity node transforms, so every mesh holds its final positions.
#include <string>
#include <vector>

#include "gltf_document.h"
#include "physics/vec2.h"
#include "polygon.h"

namespace velk::assetgen {

// One outline of the cushion's cross-section: at this height the rubber's
// face lies this far behind the nose line.
struct CushionLevel {
    double setback = 0.0;
    double height = 0.0;
};

struct TableDesign {
    std::string name;
    double nose_x = 1.27;  // half length of the playing area
    double nose_y = 0.635;
    double cushion_depth = 0.055;      // nose line to the back of the rubber
    std::vector<CushionLevel> levels;  // bottom to top
    double frame_half_x = 1.4086;
    double frame_half_y = 0.7736;
    double frame_top = 0.05;
    double frame_bottom = -0.16;
    double cloth_thickness = 0.025;
    double leg_height = 0.62;  // below the frame
    double leg_size = 0.11;

    bool pockets = true;
    // Corner pockets: where the jaw meets the nose line, measured from the
    // corner of the nose lines; jaw angle to the nose line.
    double corner_k = 0.1061;
    double corner_beta_deg = 45.0;
    // Side pockets: half the distance between the jaws at the nose line.
    double side_w = 0.0886;
    double side_beta_deg = 85.0;
    double tip_radius = 0.015;  // rounded end of the nose
    int tip_segments = 4;
    // Holes: circles; corner centre on the diagonal behind the nose corner,
    // side centre behind the nose line.
    double corner_hole_offset = 0.03;
    double corner_hole_radius = 0.072;
    double side_hole_offset = 0.065;
    double side_hole_radius = 0.059;
    int hole_segments = 64;
    double shaft_depth = 0.16;
    double plate_width = 0.022;
    double plate_thickness = 0.0015;
    double rim_inset = 0.0015;
};

TableDesign pool_table_design();
TableDesign snooker_table_design();  // unscaled: made for balls of radius 0.02625
TableDesign carom_table_design();

// A straight cushion in its own frame: a along the cushion, b away from the
// playing area (b = 0 is the nose line). Each end has the jaw's meeting point
// with the nose line, the jaw angle and the radius that rounds the nose end.
struct CushionDef {
    std::string name;
    Vec2 origin;   // on the nose line
    Vec2 along;    // unit
    Vec2 outward;  // unit, away from the playing area
    double a0 = 0.0, a1 = 0.0;
    double beta0 = 0.0, beta1 = 0.0;  // radians
    double tip0 = 0.0, tip1 = 0.0;
};

std::vector<CushionDef> cushion_defs(const TableDesign& design);

// The cushion's outline at a setback, counter-clockwise in simulation axes:
// back corner, jaw, rounded end, nose, rounded end, jaw, back corner.
Polygon cushion_outline(const CushionDef& c, double depth, double setback, int tip_segments);

struct HoleDef {
    std::string name;  // "Corner_TL", "Side_B", ...
    Vec2 center;
    double radius = 0.0;
};

std::vector<HoleDef> hole_defs(const TableDesign& design);

// The whole model as a document, and written to a file.
GltfDocument build_table(const TableDesign& design);
bool write_table_model(const TableDesign& design, const std::string& path, std::string& error);

}  // namespace velk::assetgen
