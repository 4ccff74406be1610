#pragma once
// The console reports of cushion_profile and layout_report: the top-left
// cushion's cross-section with the ball's contact, and a summary of the pool
// layout file and the pool model.
#include <ostream>
#include <string>
#include <vector>

#include "physics/table_layout.h"
#include "physics/vec2.h"
#include "tools/layout_writer.h"
#include "tools/model_tree.h"

namespace velk::tools {

// The text forms of the model's vectors, transforms and node kinds.
std::string vec3_text(Vec3d v);
std::string transform_text(const Transform& t);
inline constexpr const char* STATIC_BODY_CLASS = "StaticBody";
inline constexpr const char* COLLISION_SHAPE_CLASS = "CollisionShape";
inline constexpr const char* TRIMESH_SHAPE_CLASS = "TrimeshShape";
std::string node_class(const ModelTree& model, int node);

struct ProfilePoint {
    double y = 0.0;  // across the table
    double h = 0.0;  // height above the cloth
};

struct ProfileContact {
    bool found = false;
    double h = 0.0, y = 0.0, c = 0.0;  // contact height and y, ball centre's y
};

class CushionProfile {
public:
    static constexpr double X_CUT = -0.6;

    // The cross-section at X_CUT: repeats (10 um key) dropped, by height.
    static std::vector<ProfilePoint> cut(const Surface& s);
    static std::string _key(ProfilePoint p);
    static ProfileContact _contact(const std::vector<ProfilePoint>& by_height);
    static std::string contact_line(const ProfileContact& c);

    // Every line of the tool for a loaded pool model.
    static void report(const ModelTree& model, std::ostream& out);
};

// A model's collision-only meshes as the import makes them: one static body
// per mesh named "<name>-colonly", holding one shape.
struct StaticBodyInfo {
    std::string name;
    std::string children;  // "name(class)" entries joined by ", "
};
std::vector<StaticBodyInfo> static_bodies(const ModelTree& model);

class LayoutReport {
public:
    struct PocketLine {
        std::string name;
        double mouth_mm = 0.0, setback_mm = 0.0, depth_mm = 0.0;
        std::string box;
        Vec2 normal;
    };

    // A pocket's row from the layout and the raw file's cushions.
    static PocketLine pocket_line(const TableLayout& layout, const Json& raw, const Pocket& p);

    // Every line of the tool: the layout as read, the same file as plain
    // JSON, and the pool model.
    static void report(const TableLayout& layout, const Json& raw, const ModelTree& model, std::ostream& out);
};

// The tools' command lines: --res DIR, the resource root to read from.
int cushion_profile_main(int argc, char** argv);
int layout_report_main(int argc, char** argv);

}  // namespace velk::tools
