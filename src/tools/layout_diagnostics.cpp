/*
 * Reads the pool table model and layout file and prints measurements of them as text for two
 * tools. One slices a cushion mesh at a fixed x, finds the profile point a ball meets first and
 * prints it with the slice. The other measures pockets, jaw faces, collision bodies and model
 * bounds, taking some values from the loaded TableLayout and others straight from the file's JSON,
 * so it needs both. JSON values of the wrong type surface as an exception that
 * layout_report_main() catches.
 */
#include "tools/layout_diagnostics.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <set>

#include "game/game_constants.h"
#include "physics/physics_constants.h"

namespace velk::tools {

namespace {

bool starts_with(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
bool ends_with(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

const Surface* first_surface(const ModelTree& m, int node) {
    const int mesh = m.nodes[node].mesh;
    // The mesh index is checked here, but the node index must already be valid; callers have to
    // handle the null result.
    if (mesh < 0 || mesh >= static_cast<int>(m.meshes.size()) || m.meshes[mesh].surfaces.empty())
        return nullptr;
    return &m.meshes[mesh].surfaces[0];
}

// A coordinate that is not a number throws a Json::exception, which layout_report_main() turns
// into exit code 1.
Vec2 json_point(const Json& p) { return {p[0].get<double>(), p[1].get<double>()}; }

constexpr const char* COLONLY = "-colonly";

}  // namespace

std::string vec3_text(Vec3d v) {
    // Model data is single precision: print it as such.
    return fmt::format("({}, {}, {})", static_cast<float>(v.x), static_cast<float>(v.y),
                       static_cast<float>(v.z));
}

std::string transform_text(const Transform& t) {
    const auto& b = t.basis;
    return fmt::format("[X: {}, Y: {}, Z: {}, O: {}]", vec3_text({b[0], b[1], b[2]}),
                       vec3_text({b[3], b[4], b[5]}), vec3_text({b[6], b[7], b[8]}), vec3_text(t.origin));
}

std::string node_class(const ModelTree& model, int node) {
    const ModelNode& n = model.nodes[node];
    // The suffix is tested before the mesh, so a collision node counts as a static body even when
    // it carries a mesh.
    if (ends_with(n.name, COLONLY)) return STATIC_BODY_CLASS;
    return n.mesh >= 0 ? "MeshNode" : "SpatialNode";
}

// Rounds to 0.01 mm so that the same crossing found through two triangles gets one key: y =
// 0.635123 becomes 63512.
std::string CushionProfile::_key(ProfilePoint p) {
    return fmt::format("{},{}", std::llround(p.y * 100000.0), std::llround(p.h * 100000.0));
}

// Intersects the edges of each triangle with the plane x = X_CUT. Neighbouring triangles share
// edges, so crossings repeat and the key set keeps the first. The result runs from low to high.
std::vector<ProfilePoint> CushionProfile::cut(const Surface& s) {
    std::vector<ProfilePoint> pts;
    std::set<std::string> seen;
    for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
        const Vec3d v[3] = {s.positions[s.indices[t]], s.positions[s.indices[t + 1]],
                            s.positions[s.indices[t + 2]]};
        for (int e = 0; e < 3; ++e) {
            const Vec3d p = v[e], q = v[(e + 1) % 3];
            // Both ends on one side means no crossing; a vertex exactly on the plane counts as the
            // far side. Passing this test also implies p.x != q.x, so the division below is
            // defined.
            if ((p.x - X_CUT < 0.0) == (q.x - X_CUT < 0.0)) continue;
            // Fraction of the way from p to q: 0.01 before the plane and 0.03 past it gives -0.01
            // / -0.04 = 0.25.
            const double f = (p.x - X_CUT) / (p.x - q.x);
            // Height is the model's y, and the profile's y is the model's z with its sign turned.
            const ProfilePoint r{-(p.z + (q.z - p.z) * f), p.y + (q.y - p.y) * f};
            if (seen.insert(_key(r)).second) pts.push_back(r);
        }
    }
    std::stable_sort(pts.begin(), pts.end(),
                     [](const ProfilePoint& a, const ProfilePoint& b) { return a.h < b.h; });
    return pts;
}

// The ball rests on the cloth with its centre at height R and moves towards +y. It touches a
// profile point at height h when its centre is sqrt(R^2 - (h - R)^2) short of the point: h = 1.6 R
// gives 0.8 R. The smallest such centre is reached first and so is the contact. The points alone
// are tested, not the lines between them.
ProfileContact CushionProfile::_contact(const std::vector<ProfilePoint>& by_height) {
    const double R = physics_constants::R;
    ProfileContact best;
    for (const auto& p : by_height) {
        if (p.h < 0.0 || std::abs(p.h - R) >= R) continue;
        const double c = p.y - std::sqrt(R * R - (p.h - R) * (p.h - R));
        if (!best.found || c < best.c) best = {true, p.h, p.y, c};
    }
    return best;
}

// c + R is the ball's leading edge, so the millimetre figure is how far it reaches past 0.635 at
// contact. The sine is the contact's height above the ball's centre over R: h = 1.2 R gives 0.2.
std::string CushionProfile::contact_line(const ProfileContact& c) {
    const double R = physics_constants::R;
    if (!c.found) return fmt::format("R={:.5f}: kontakt yok", R);
    return fmt::format(
        "R={:.5f}: kontakt z={:.5f} y={:.5f} merkez y={:.5f} (burun 0.635'e gore {:.3f} mm) "
        "sin(theta)={:.4f}",
        R, c.h, c.y, c.c, (c.c + R - 0.635) * 1000.0, (c.h - R) / R);
}

void CushionProfile::report(const ModelTree& model, std::ostream& out) {
    for (int i : model.tree_order()) {
        const ModelNode& n = model.nodes[i];
        if (n.mesh < 0 || !(starts_with(n.name, "Cushion_Top_Left") || starts_with(n.name, "Cushion_Left")))
            continue;
        out << "MESH " << n.name << " transform " << transform_text(model.global_transform(i)) << "\n";
        // Side cushions get just the transform line. The slice is in the mesh's own coordinates,
        // without that transform applied.
        if (!starts_with(n.name, "Cushion_Top")) continue;
        const Surface* s = first_surface(model, i);
        if (!s) continue;
        const auto pts = cut(*s);
        out << contact_line(_contact(pts)) << "\n";
        for (const auto& p : pts) out << fmt::format("  y={:.5f}  z={:.5f}", p.y, p.h) << "\n";
    }
}

std::vector<StaticBodyInfo> static_bodies(const ModelTree& model) {
    std::vector<StaticBodyInfo> out;
    for (int i : model.tree_order()) {
        const ModelNode& n = model.nodes[i];
        if (!ends_with(n.name, COLONLY)) continue;
        StaticBodyInfo b;
        b.name = n.name.substr(0, n.name.size() - std::string(COLONLY).size());
        // The mesh becomes the body's one collision shape; any child nodes
        // stay under the body.
        std::vector<std::string> children;
        if (n.mesh >= 0) {
            children.push_back(
                fmt::format("{}({}:{})", COLLISION_SHAPE_CLASS, COLLISION_SHAPE_CLASS, TRIMESH_SHAPE_CLASS));
        }
        for (int c : n.children)
            children.push_back(fmt::format("{}({})", model.nodes[c].name, node_class(model, c)));
        for (size_t k = 0; k < children.size(); ++k) b.children += (k ? ", " : "") + children[k];
        out.push_back(std::move(b));
    }
    return out;
}

// Measures one pocket against its mouth line from A to B. The normal points towards the playing
// area, so a negated dot product with it is the distance behind the mouth. Depth comes from the
// hole of the same name, setback from the raw cushions; without a match both stay 0.
LayoutReport::PocketLine LayoutReport::pocket_line(const TableLayout& layout, const Json& raw,
                                                   const Pocket& p) {
    PocketLine line;
    line.name = p.name;
    line.mouth_mm = p.length * 1000.0;
    line.normal = {p.nx, p.ny};
    const Vec2 A{p.ax, p.ay}, B{p.bx, p.by}, n{p.nx, p.ny};

    double depth = 0.0;
    for (const Hole& h : layout.holes) {
        if (h.name != p.name) continue;
        double lo_x = INFINITY, hi_x = -INFINITY, lo_y = INFINITY, hi_y = -INFINITY;
        for (size_t k = 0; k < h.xs.size(); ++k) {
            const Vec2 q{h.xs[k], h.ys[k]};
            // With A = (0, 0) and n = (0, 1), a contour point (0.01, -0.03) lies 0.03 behind the
            // mouth, printed as 30 mm. Points in front of the mouth do not lower the starting 0.
            depth = std::max(depth, -(q - A).dot(n));
            lo_x = std::min(lo_x, q.x);
            hi_x = std::max(hi_x, q.x);
            lo_y = std::min(lo_y, q.y);
            hi_y = std::max(hi_y, q.y);
        }
        // An empty contour would leave the limits infinite, so its box stays blank.
        line.box =
            h.xs.empty() ? "" : fmt::format("{:.1f}x{:.1f}", (hi_x - lo_x) * 1000.0, (hi_y - lo_y) * 1000.0);
    }
    line.depth_mm = depth * 1000.0;

    double setback = 0.0;
    if (raw.contains("cushions") && raw["cushions"].is_array()) {
        for (const auto& c : raw["cushions"]) {
            if (!c.contains("tips") || !c.contains("segments")) continue;
            const Json* nose = nullptr;
            for (const auto& s : c["segments"]) {
                if (s.value("kind", "") == "nose") nose = &s;
            }
            for (const auto& t : c["tips"]) {
                const Vec2 tip = json_point(t);
                // A cushion borders this pocket when one of its tips lies within a micrometre of A
                // or B; other tips, and cushions without a nose segment, are passed over.
                if (!nose || ((tip - A).length() > 0.000001 && (tip - B).length() > 0.000001)) continue;
                const Vec2 a = json_point((*nose)["a"]), b = json_point((*nose)["b"]);
                // Takes the nose end nearer the tip, whichever way the segment is stored. When
                // several tips match, the last one sets the result.
                const Vec2 end = (b - tip).length() < (a - tip).length() ? b : a;
                setback = -(end - A).dot(n);
            }
        }
    }
    line.setback_mm = setback * 1000.0;
    return line;
}

void LayoutReport::report(const TableLayout& layout, const Json& raw, const ModelTree& model,
                          std::ostream& out) {
    const double R = physics_constants::R;
    // raw must be a JSON object, since value() throws on other kinds; a missing number prints as
    // 0.
    const double top = raw.value("cushion_top_height", 0.0);
    const double reach = raw.value("contact_reach", 0.0);
    out << fmt::format(
        "=== Oyun alani: burun cizgileri x=+-{:.6f}, y=+-{:.6f} -> {:.3f} x {:.3f} m; kumas ustu z=0\n",
        layout.nose_x, layout.nose_y, 2.0 * layout.nose_x, 2.0 * layout.nose_y);
    out << fmt::format(
        "=== Bant profili: temas yuksekligi {:.2f} mm, sin(theta)={:.4f} (theta={:.2f} derece), bant ustu "
        "{:.2f} mm, "
        "R={:.3f} mm, temas/top capi={:.3f}, merkez-duvar yatay uzaklik={:.3f} mm (R'den {:.3f} mm az)\n",
        layout.contact_height * 1000.0, layout.contact_sin_theta,
        std::asin(layout.contact_sin_theta) * 180.0 / std::numbers::pi, top * 1000.0, R * 1000.0,
        layout.contact_height / (2.0 * R), reach * 1000.0, (R - reach) * 1000.0);
    out << "=== Cepler (sim agiz cizgisi = 'tips'), cene omzu ve delik konturu\n";
    out << fmt::format("{:<9} {:>9} {:>12} {:>12} {:>12} {:>10}\n", "cep", "agiz(mm)", "burun ucu->uc",
                       "delik derinlik", "delik kutu", "normal");
    for (const Pocket& p : layout.pockets) {
        const PocketLine l = pocket_line(layout, raw, p);
        out << fmt::format("{:<9} {:>9.1f} {:>12.1f} {:>12.1f} {:>12}   ({:.4f}, {:.4f})\n", l.name,
                           l.mouth_mm, l.setback_mm, l.depth_mm, l.box, l.normal.x, l.normal.y);
    }
    out << "  (burun ucu->uc: burun dogrusunun cebe yakin ucu, agiz cizgisinin kac mm gerisinde/onunde; "
           "negatif = "
           "oyun alani tarafinda = uc yuvarlagi burada)\n";
    for (const char* name : {"Cushion_Top_Left", "Cushion_Left"}) {
        if (!raw.contains("cushions") || !raw["cushions"].is_array()) break;
        for (const auto& c : raw["cushions"]) {
            if (c.value("name", "") != name || !c.contains("segments")) continue;
            for (const auto& s : c["segments"]) {
                if (s.value("kind", "") != "jaw") continue;
                const Vec2 a = json_point(s["a"]), b = json_point(s["b"]);
                const Vec2 d = b - a;
                // Jaw pieces of 20 mm or less are left out. The printed direction runs from a to
                // b, so d = (0.03, 0.03) gives 45 degrees.
                if (d.length() <= 0.02) continue;
                out << fmt::format(
                    "  {} cene yuzu: ({:.5f}, {:.5f})->({:.5f}, {:.5f}) uzunluk {:.1f} mm, yon {:.2f} "
                    "derece\n",
                    name, a.x, a.y, b.x, b.y, d.length() * 1000.0,
                    std::atan2(d.y, d.x) * 180.0 / std::numbers::pi);
            }
        }
    }

    out << "=== Ust duzey dugumler ve carpisma sekilleri\n";
    const auto bodies = static_bodies(model);
    for (const auto& b : bodies)
        out << fmt::format("  {} [{}] cocuklar: {}\n", b.name, STATIC_BODY_CLASS, b.children);
    out << fmt::format("=== {} (colonly ithalati) sayisi: {}\n", STATIC_BODY_CLASS, bodies.size());

    Box box;
    for (int i : model.tree_order()) {
        const ModelNode& n = model.nodes[i];
        if (n.mesh < 0 || n.mesh >= static_cast<int>(model.meshes.size())) continue;
        const Box b = model.meshes[n.mesh].bounds();
        if (b.empty) continue;
        // The bits of k choose low or high on each axis: k = 5 is high x, low y, high z. All eight
        // corners are transformed because a rotation can make any of them the extreme.
        for (int k = 0; k < 8; ++k) {
            box.add(
                n.local.apply({k & 1 ? b.hi.x : b.lo.x, k & 2 ? b.hi.y : b.lo.y, k & 4 ? b.hi.z : b.lo.z}));
        }
    }
    const Vec3d size =
        box.empty ? Vec3d{} : Vec3d{box.hi.x - box.lo.x, box.hi.y - box.lo.y, box.hi.z - box.lo.z};
    out << fmt::format("=== Model AABB: pos={} size={} (game_constants: frame {:.3f} x {:.3f}, ust {:.3f})\n",
                       vec3_text(box.empty ? Vec3d{} : box.lo), vec3_text(size), GC::TABLE_FRAME_W,
                       GC::TABLE_FRAME_H, GC::FRAME_TOP_Y);
}

namespace {

bool load_model(const std::string& res, const char* tool, ModelTree& model) {
    std::string error;
    if (model.load_glb((std::filesystem::path(res) / "models" / "billiard_table.glb").string(), error))
        return true;
    std::cerr << tool << ": " << error << "\n";
    return false;
}

}  // namespace

int cushion_profile_main(int argc, char** argv) {
    CLI::App app{"Prints the top-left cushion's cross-section and where a ball touches it."};
    std::string res = VELK_RES_ROOT;
    app.add_option("--res", res, "resource root holding models/billiard_table.glb")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    ModelTree model;
    if (!load_model(res, "cushion_profile", model)) return 1;
    CushionProfile::report(model, std::cout);
    return 0;
}

int layout_report_main(int argc, char** argv) {
    CLI::App app{"Summarises the pool layout file and the pool table model."};
    std::string res = VELK_RES_ROOT;
    app.add_option("--res", res, "resource root holding the layout and the model")->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    const TableLayout layout = TableLayout::load_default(res);
    const std::string path = (std::filesystem::path(res) / TableLayout::DEFAULT_PATH).string();
    std::ifstream in(path, std::ios::binary);
    // With exceptions off, a missing or malformed file gives a discarded value, which is not an
    // object and lands in the branch below.
    Json raw = Json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!raw.is_object()) {
        std::cerr << "layout_report: " << path << " is not a layout file\n";
        // An empty object lets the report go on with defaults for the raw values, so this case
        // alone does not make the tool fail.
        raw = Json::object();
    }
    ModelTree model;
    if (!load_model(res, "layout_report", model)) return 1;
    try {
        LayoutReport::report(layout, raw, model, std::cout);
    } catch (const Json::exception& e) {
        // A file whose keys hold the wrong kinds of value.
        std::cerr << "layout_report: " << path << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace velk::tools
