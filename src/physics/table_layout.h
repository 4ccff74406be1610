// Table geometry in simulation axes and metres, read from a layout file:
// cushion segments and outline points, pocket mouths, hole outlines, nose
// lines, the cushion contact height and, for snooker, the D.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "physics/feature_grid.h"
#include "physics/vec2.h"

namespace velk {

// One straight cushion segment; it acts only on its inward side.
struct Seg {
    double ax = 0, ay = 0, bx = 0, by = 0;
    double ux = 0, uy = 0;  // unit direction a -> b
    double nx = 0, ny = 0;  // unit normal into the table
    double length = 0;

    // Distance to the segment a-b (projection clamped to [0, length]).
    double dist(double x, double y) const;
    double dist(Vec2 p) const { return dist(p.x, p.y); }
};

// One pocket mouth: the line between the two cushion tips.
struct Pocket {
    std::string name;
    double ax = 0, ay = 0, bx = 0, by = 0;
    double ux = 0, uy = 0;  // unit direction tip a -> tip b
    double nx = 0, ny = 0;  // unit normal toward the table's centre
    double length = 0;      // mouth width
    double throat_width = 0;

    double dist(double x, double y) const;
    double dist(Vec2 p) const { return dist(p.x, p.y); }
};

// Outline of a pocket's hole below the cloth.
struct Hole {
    std::string name;
    std::vector<double> xs, ys;  // closed outline
    double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
    int pocket_index = -1;  // pocket of the same name, -1 if none

    // Even-odd test; false outside the bounding box.
    bool contains(double x, double y) const;
    bool contains(Vec2 p) const { return contains(p.x, p.y); }
};

struct TableLayout {
    // Pool layout, relative to the resource root.
    static constexpr std::string_view DEFAULT_PATH = "scripts/physics/table_layout.json";

    std::vector<Seg> segments;
    std::vector<Hole> holes;
    std::vector<Vec2> vertices;
    std::vector<Pocket> pockets;
    bool placement_d = false;
    Vec2 d_center{0, 0};
    double d_radius = 0;
    double nose_x = 1.27;
    double nose_y = 0.635;
    double contact_height = 0;
    double contact_sin_theta = 0;
    // Which segments and vertices lie near a box, made by load_json; a layout
    // built or edited by hand calls index_features() after its last change
    // (without a grid, or with one made for other counts of features, every
    // feature is looked at).
    FeatureGrid grid;
    void index_features() { grid.build(segments, vertices); }

    // A layout read from DEFAULT_PATH under the build's resource root (or the
    // given one); on failure the error is logged and the defaults remain.
    static TableLayout load_default();
    static TableLayout load_default(std::string_view res_root);

    // The shipped layouts are some 30 kB; a file beyond this (a million
    // segments, say) is refused. Reading takes at most about 25 times the
    // file's size in memory.
    static constexpr std::size_t MAX_FILE_BYTES = 4 << 20;

    // Reads a layout file. The file is read whole into a new layout that
    // replaces this one only on success; on any failure this layout is left
    // exactly as it was, the reason is logged with the path, and false returned.
    bool load_json(const std::string& path);

    double distance_to_cushions(double x, double y) const;
    double distance_to_cushions(Vec2 p) const { return distance_to_cushions(p.x, p.y); }
    bool in_bounds(double x, double y) const;
    bool in_bounds(Vec2 p) const { return in_bounds(p.x, p.y); }
};

}  // namespace velk
