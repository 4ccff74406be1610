#pragma once
// The layout extractor shared by extract_table_layout and
// extract_snooker_layout: measures the cushion contact, cuts cushions and
// pocket shafts, builds cushions, pockets, holes and the rail block, and
// writes the layout file with its console report.
#include <iosfwd>
#include <string>
#include <vector>

#include "physics/vec2.h"
#include "tools/layout_writer.h"
#include "tools/model_tree.h"

namespace velk::tools {

struct ExtractorConfig {
    std::string tool;        // program name for messages
    std::string model_path;  // resource path of the model
    std::string out_path;    // resource path of the layout file
    double scale = 1.0;      // every mesh position is multiplied by this first
    double expect_nose_x = 1.27;
    double expect_nose_y = 0.635;
    std::string units = "meters";
    bool snooker_keys = false;  // "placement_d", "baulk_x", "d_radius"
    double baulk_x = 0.0;
    double d_radius = 0.0;
    std::string hole_eol = "\n";  // line end of the hole report's lines
    int expected_pockets = 6;
};

ExtractorConfig pool_extractor_config();
ExtractorConfig snooker_extractor_config();

struct Seg2 {
    Vec2 a, b;
};
using Chain = std::vector<Vec2>;

struct ProfileRecord {
    double contact_height = 0.0;
    double contact_y = 0.0;
    double sin_theta = 0.0;
    double reach = 0.0;
    double nose_line = 0.0;  // +inf when no point lies in the nose band
    double cushion_top = 0.0;
    bool binding = false;  // a point touched the ball
};

struct CushionSegment {
    Vec2 a, b;
    std::string kind;  // "nose" or "jaw"
};

struct CushionRecord {
    std::string name;
    Vec2 inward;
    std::vector<Vec2> points;
    std::vector<CushionSegment> segments;
    Vec2 tip_lo, tip_hi;
    Vec2 nose_a, nose_b;
    int raw_facing_points = 0;
};

struct PocketRecord {
    std::string name;
    Vec2 tip_a, tip_b, mid, normal;
    double mouth_width = 0.0;
    std::string cushion_a, cushion_b;
    Vec2 throat_a, throat_b;
    double throat_width = 0.0;
};

struct HoleRecord {
    std::string name;
    std::vector<Vec2> points;
    Vec2 center, size;
    std::string source;
};

struct PlateRecord {
    std::string name;
    double lo_x = 0, hi_x = 0, lo_y = 0, hi_y = 0;
};

struct RailRecord {
    double frame_half_x = 0, frame_half_y = 0, rail_top = 0, cushion_top = 0;
    double cushion_outer_x = 0, cushion_outer_y = 0, plate_top = 0;
    std::vector<PlateRecord> plates;
};

// Everything one run produces, before writing.
struct Extraction {
    Json layout;
    std::string profile_line;   // with its line end
    std::string layout_report;  // lines with their line ends
    std::string hole_report;
    std::vector<std::string> problems;  // why the file must not be written
};

class LayoutExtractor {
public:
    static constexpr double PROFILE_X = -0.6;
    static constexpr double PLANE_EPS = 0.000001;
    static constexpr double SIMPLIFY_TOL = 0.0001;
    static constexpr double FACING_COS = 0.3;
    static constexpr double TIP_ARC_MAX_SEG = 0.01;
    static constexpr double NOSE_SNAP = 0.0002;
    static constexpr double HOLE_PLANE_Y = -0.05;
    static constexpr double HOLE_SIMPLIFY_TOL = 0.0003;
    static constexpr double NOSE_BAND_LO = 0.02;
    static constexpr double NOSE_BAND_HI = 0.047;
    static constexpr double CORNER_X = 0.5;

    explicit LayoutExtractor(ExtractorConfig config) : _cfg(std::move(config)) {}

    // Runs every step on a loaded (unscaled) model; the model is scaled here.
    Extraction extract(ModelTree& model);

    static Vec2 _sim(Vec3d p) { return {p.x, -p.z}; }
    static std::string _key(Vec2 p);
    static ProfileRecord _contact_from_profile(const ModelTree& model);
    static std::vector<Seg2> cut_at_height(const Surface& s, double h);
    static std::vector<Chain> chain_segments(const std::vector<Seg2>& segs);
    static double _area(const std::vector<Vec2>& pts);
    static std::vector<Vec2> _simplify_closed(const std::vector<Vec2>& pts, double tol);
    static std::vector<Vec2> _douglas_peucker(const std::vector<Vec2>& pts, double tol);
    static double _seg_dist(Vec2 p, Vec2 a, Vec2 b);
    static Chain _largest_loop(const std::vector<Seg2>& segs);
    static Vec2 inward_of(const std::string& name);
    static std::vector<PocketRecord> _build_pockets(const std::vector<CushionRecord>& cushions);
    static Json _snap(const Json& v) { return tools::_snap(v); }

    // Needs plane_z (the contact height) and the expected nose lines.
    bool _extract_cushion(const Surface& s, const std::string& name, CushionRecord& out,
                          std::string& error) const;
    std::vector<HoleRecord> _extract_holes(const ModelTree& model) const;
    static RailRecord _rail_data(const ModelTree& model);
    std::string _validate(const std::vector<CushionRecord>& cushions,
                          const std::vector<PocketRecord>& pockets) const;
    std::string _validate_holes(const ModelTree& model, const std::vector<HoleRecord>& holes) const;

    // The checks made before writing: what would make the file unusable.
    std::vector<std::string> check(const Json& layout, const ProfileRecord& profile) const;

    double plane_z = 0.0;

private:
    ExtractorConfig _cfg;
};

// The whole tool: loads the model under model_root, extracts, prints the
// report to out and, when every check passes, writes the file (out_file, or
// the layout's path under out_root) and prints "yazildi: ". Returns the exit
// code (0 written, 1 not written).
int run_extractor(const ExtractorConfig& cfg, const std::string& model_root, const std::string& out_root,
                  const std::string& out_file, std::ostream& out, std::ostream& err);

// The tool's command line (CLI11): --res DIR, --out-res DIR, --out FILE.
int extractor_main(const ExtractorConfig& cfg, int argc, char** argv);

}  // namespace velk::tools
