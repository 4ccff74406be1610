// The committed layout files against the generated models: they load in the
// game's readers, hold what the game expects, and are what the tools write.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/ball_models.h"
#include "assetgen/carom_layout.h"
#include "assetgen/table_model.h"
#include "game/cue_clearance.h"
#include "physics/error_log.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"
#include "tools/layout_extractor.h"
#include "tools/layout_writer.h"
#include "tools/model_tree.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Collects reported errors for as long as the object lives, then puts the earlier sink back.
// Create it before the calls to be watched. The sink holds a pointer to this object, so it must
// not be copied or moved while installed.
class ErrorCapture {
public:
    ErrorCapture() {
        // The text arrives as a view, so it is copied into a string that can be read after the
        // call has ended.
        previous_ = set_error_sink([this](std::string_view text) { texts.emplace_back(text); });
    }
    ~ErrorCapture() { set_error_sink(previous_); }
    std::vector<std::string> texts;

private:
    ErrorSink previous_;
};

// Binary mode keeps line ends as they are, which the byte comparisons depend on. A file that
// cannot be opened reads as an empty string, without an error.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Layouts come from VELK_SOURCE_RES, whereas the models are read under VELK_RES_ROOT; the tests
// below compare one tree with the other.
fs::path committed(const std::string& path) { return fs::path(VELK_SOURCE_RES) / path; }

// Must be created inside a running test, because the folder name contains the current test's name.
// That name also keeps tests apart from each other.
class TempDir {
public:
    TempDir() {
        path = fs::temp_directory_path() /
               ("velk_tools_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run under the same name may have left, so that no old file
        // can pass for a new one.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// What one layout file must hold. The nose values are compared exactly, so write them with the
// same decimals as in the file.
struct LayoutCase {
    const char* file;
    size_t cushions;
    size_t pockets;
    double nose_x, nose_y;
    bool placement_d;
};

const LayoutCase LAYOUTS[] = {
    {"scripts/physics/table_layout.json", 6, 6, 1.27, 0.635, false},
    {"scripts/game/snooker_layout.json", 6, 6, 2.572059, 1.281345, true},
    {"scripts/game/carom_layout.json", 4, 0, 1.27, 0.635, false},
};

// Each file is read three ways: by the two readers the game uses, and as plain JSON for values
// compared with the file itself.
TEST(LayoutFiles, LoadInTheLayoutAndTheCueClearanceWithoutError) {
    for (const auto& c : LAYOUTS) {
        SCOPED_TRACE(c.file);
        ErrorCapture errors;
        TableLayout layout;
        ASSERT_TRUE(layout.load_json(committed(c.file).string()));
        const CueClearance clearance = CueClearance::load_default(committed(c.file).string());
        // ElementsAre() without arguments demands an empty list, and on failure it prints the
        // errors that were caught.
        EXPECT_THAT(errors.texts, ElementsAre());

        const auto doc = nlohmann::json::parse(slurp(committed(c.file)));
        EXPECT_EQ(doc["cushions"].size(), c.cushions);
        EXPECT_EQ(layout.pockets.size(), c.pockets);
        EXPECT_EQ(layout.holes.size(), c.pockets);
        EXPECT_EQ(layout.nose_x, c.nose_x);
        EXPECT_EQ(layout.nose_y, c.nose_y);
        EXPECT_EQ(layout.placement_d, c.placement_d);
        EXPECT_EQ(doc["ball_radius"].get<double>(), C::R);
        // The contact lies inside the nose band, and the file says so twice.
        EXPECT_GT(layout.contact_height, 0.02);
        EXPECT_LT(layout.contact_height, 0.047);
        EXPECT_EQ(doc["slice_height"], doc["contact_height"]);
        // Each hole must have been tied to a pocket; a negative index would mean that none was
        // found. With no holes, as in the carom layout, nothing is checked here.
        for (const auto& h : layout.holes) EXPECT_GE(h.pocket_index, 0) << h.name;
        // No cushion point reaches into the playing area inside the nose lines.
        for (const Vec2& v : layout.vertices) {
            // Being beyond one nose line is enough: with nose lines at 1.27 and 0.635, (1.3, 0.1)
            // passes by its x, while (1.2, 0.6) would fail. The 1e-9 lets points lying on the line
            // pass.
            EXPECT_TRUE(std::abs(v.x) >= c.nose_x - 1e-9 || std::abs(v.y) >= c.nose_y - 1e-9)
                << v.x << ", " << v.y;
        }
        EXPECT_EQ(clearance.nose_x, c.nose_x);
        EXPECT_GT(clearance.frame_half_x, c.nose_x);
        EXPECT_GT(clearance.rail_top, 0.0);
        // One plate per pocket, so the carom table must yield none.
        EXPECT_EQ(clearance.plates.size(), c.pockets);
    }
}

TEST(LayoutFiles, PoolPocketsAreTheSixNamedMouthsWithTheirHoles) {
    TableLayout layout;
    ASSERT_TRUE(layout.load_json(committed("scripts/physics/table_layout.json").string()));
    std::vector<std::string> names;
    for (const auto& p : layout.pockets) names.push_back(p.name);
    // ElementsAre checks the order too, so the pockets must stay sorted by name.
    EXPECT_THAT(names, ElementsAre("Corner_BL", "Corner_BR", "Corner_TL", "Corner_TR", "Side_B", "Side_T"));
    for (const auto& p : layout.pockets) {
        SCOPED_TRACE(p.name);
        const Hole& hole = *std::find_if(layout.holes.begin(), layout.holes.end(),
                                         [&](const Hole& h) { return h.name == p.name; });
        // The hole lies behind its mouth and is wide enough for a ball.
        const double cx = (hole.lo_x + hole.hi_x) / 2, cy = (hole.lo_y + hole.hi_y) / 2;
        // The normal points into the table, so a negative product puts the hole's centre on the
        // far side of the mouth. With normal (0, -1) and a centre 0.05 above the mouth line, it is
        // -0.05.
        EXPECT_LT((cx - p.ax) * p.nx + (cy - p.ay) * p.ny, 0.0);
        EXPECT_GT(hole.hi_x - hole.lo_x, 2 * C::R);
        EXPECT_GT(p.length, 2 * C::R);
        EXPECT_GT(p.throat_width, 2 * C::R);
    }
}

// The file each tool writes today is the committed one, byte for byte.
TEST(LayoutFiles, RegenerateByteIdenticalFromTheModels) {
    TempDir tmp;
    const struct {
        tools::ExtractorConfig cfg;
        const char* file;
    } tools_[] = {{tools::pool_extractor_config(), "scripts/physics/table_layout.json"},
                  {tools::snooker_extractor_config(), "scripts/game/snooker_layout.json"}};
    for (const auto& t : tools_) {
        SCOPED_TRACE(t.file);
        std::ostringstream out, err;
        // Only the file name is kept, so both tools write straight into the temporary folder and
        // never touch the committed files.
        const fs::path written = tmp.path / fs::path(t.file).filename();
        ASSERT_EQ(tools::run_extractor(t.cfg, VELK_RES_ROOT, tmp.path.string(), written.string(), out, err),
                  0)
            << err.str();
        // Success alone is not enough: a run that returns 0 but prints a complaint fails as well.
        EXPECT_EQ(err.str(), "");
        EXPECT_THAT(out.str(), StartsWith("Bant profili: temas yuksekligi z="));
        EXPECT_THAT(out.str(), HasSubstr("\nyazildi: " + written.string() + "\n"));
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both files in
        // full.
        EXPECT_TRUE(slurp(written) == slurp(committed(t.file)))
            << "re-run the extractor and commit " << t.file;
    }
    // The carom layout is made in memory from the table design, with no model or extractor
    // involved, so only its text is compared.
    EXPECT_TRUE(tools::layout_text(assetgen::carom_layout(assetgen::carom_table_design())) ==
                slurp(committed("scripts/game/carom_layout.json")))
        << "re-run assetgen --carom-layout and commit carom_layout.json";
}

// The models are the same bytes on every run.
TEST(GeneratedModels, AreDeterministic) {
    TempDir tmp;
    std::string error;
    ASSERT_TRUE(assetgen::generate_models(tmp.path.string(), error)) << error;
    // The list comes from the generator itself, so a model added there is covered here without a
    // change.
    for (const auto& name : assetgen::generated_model_files()) {
        SCOPED_TRACE(name);
        const fs::path built = fs::path(VELK_RES_ROOT) / "models" / name;
        // slurp() turns a missing file into an empty string, so existence is checked first and
        // gets a failure of its own.
        ASSERT_TRUE(fs::exists(built));
        EXPECT_TRUE(slurp(tmp.path / name) == slurp(built));
    }
}

tinygltf::Model read_gltf(const std::string& name) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    // A failed load does not end the test: the model is returned as it is, and the lookups that
    // follow fail too.
    EXPECT_TRUE(
        loader.LoadBinaryFromFile(&model, &err, &warn, (fs::path(VELK_RES_ROOT) / "models" / name).string()))
        << name << ": " << err;
    return model;
}

// Returns the first node of that name, or null. The pointer leads into m.nodes, so the model has
// to outlive it; callers keep the model in a local variable.
const tinygltf::Node* node_named(const tinygltf::Model& m, const std::string& name) {
    for (const auto& n : m.nodes)
        if (n.name == name) return &n;
    return nullptr;
}

// A primitive without a material has a negative index, which must not be used on the list; it
// gives an empty name.
std::string material_of(const tinygltf::Model& m, const tinygltf::Primitive& p) {
    return p.material >= 0 ? m.materials[p.material].name : "";
}

// The names, transforms and materials the game's readers and the extractor
// look up in the generated models.
TEST(GeneratedModels, CarryTheNodesAndMaterialsTheGameLooksUp) {
    for (const char* table : {"billiard_table.glb", "table_snooker.glb", "table_carom.glb"}) {
        SCOPED_TRACE(table);
        const auto m = read_gltf(table);
        const bool pockets = std::string(table) != "table_carom.glb";
        std::set<std::string> materials;
        for (const auto& mat : m.materials) materials.insert(mat.name);
        for (const char* name : {"MAT_Cloth", "MAT_Cushion", "MAT_Wood_Frame"})
            EXPECT_TRUE(materials.count(name));
        int cushions = 0, shafts = 0;
        for (const auto& n : m.nodes) {
            SCOPED_TRACE(n.name);
            // rfind with position 0 can only match at the start, so this is a prefix test:
            // "Cushion_Left" counts, "My_Cushion_" does not.
            const bool cushion = n.name.rfind("Cushion_", 0) == 0,
                       shaft = n.name.rfind("Pocket_Shaft_", 0) == 0;
            if (!cushion && !shaft && n.name != "Playing_Surface" && n.name != "Outer_Frame") continue;
            // Cuts read the stored positions: no transform on these nodes.
            EXPECT_TRUE(n.matrix.empty() && n.translation.empty() && n.rotation.empty() && n.scale.empty());
            // A node without a mesh has index -1, so this has to stop the test before the index is
            // used.
            ASSERT_GE(n.mesh, 0);
            // Only the first primitive is checked for its form and main material; for shafts the
            // others are looked at further down.
            const auto& first = m.meshes[n.mesh].primitives.at(0);
            EXPECT_EQ(first.mode, TINYGLTF_MODE_TRIANGLES);
            EXPECT_GE(first.indices, 0);
            if (cushion) {
                ++cushions;
                EXPECT_EQ(material_of(m, first), "MAT_Cushion");
            }
            if (shaft) {
                ++shafts;
                EXPECT_EQ(material_of(m, first), "MAT_Pocket");
                EXPECT_TRUE(first.attributes.count("COLOR_0"));
                // A set, since the order of the plate and rim surfaces does not matter, only that
                // both are there.
                std::set<std::string> rest;
                for (const auto& p : m.meshes[n.mesh].primitives) rest.insert(material_of(m, p));
                EXPECT_TRUE(rest.count("MAT_Pocket_Plate") && rest.count("MAT_Pocket_Rim"));
            }
        }
        EXPECT_EQ(cushions, pockets ? 6 : 4);
        EXPECT_EQ(shafts, pockets ? 6 : 0);
        // The carom table is let off here, as it needs no cushion of this name.
        ASSERT_TRUE(node_named(m, "Cushion_Top_Left") || !pockets);
    }
    {
        // The pool frame's size and top are the shared game constants.
        tools::ModelTree pool;
        std::string error;
        ASSERT_TRUE(
            pool.load_glb((fs::path(VELK_RES_ROOT) / "models" / "billiard_table.glb").string(), error));
        // In the model x is the length, z the width and y the height, so the table's y corresponds
        // to z here.
        const auto box = pool.meshes[pool.nodes[pool.find("Outer_Frame")].mesh].bounds();
        EXPECT_NEAR(box.hi.x - box.lo.x, 2.8172, 1e-6);
        EXPECT_NEAR(box.hi.z - box.lo.z, 1.5472, 1e-6);
        EXPECT_NEAR(box.hi.y, 0.05, 1e-6);
        // Nothing sticks out past the frame.
        tools::Box all;
        // These are bounds of the stored positions, with no node transform applied.
        for (const auto& mesh : pool.meshes) all.merge(mesh.bounds());
        EXPECT_NEAR(all.hi.x - all.lo.x, 2.8172, 1e-6);
        EXPECT_NEAR(all.hi.z - all.lo.z, 1.5472, 1e-6);
    }
    const auto balls = read_gltf("billiard_balls.glb");
    // Numbers are padded to two digits, so ball 7 is looked up as "Ball_07"; 0 to 15 makes 16
    // balls.
    for (int id = 0; id <= 15; ++id) EXPECT_TRUE(node_named(balls, fmt::format("Ball_{:02d}", id))) << id;
    const auto snooker = read_gltf("balls_snooker.glb");
    for (int id = 0; id <= 21; ++id)
        EXPECT_TRUE(node_named(snooker, fmt::format("Snooker_Ball_{:02d}", id))) << id;
    const auto racks = read_gltf("racks.glb");
    EXPECT_TRUE(node_named(racks, "Rack_Triangle") && node_named(racks, "Rack_Diamond"));
    const auto cue = read_gltf("cue.glb");
    const auto* holder = node_named(cue, "CueModel");
    ASSERT_TRUE(holder);
    // Exactly one child, so children[0] below is sure to exist and to be the only candidate.
    ASSERT_EQ(holder->children.size(), 1u);
    const auto& tip_node = cue.nodes[holder->children[0]];
    EXPECT_EQ(tip_node.name, "Cue");
    const auto& surfaces = cue.meshes.at(tip_node.mesh).primitives;
    // The tip is looked up by position, as the fourth surface, so the order of the cue's surfaces
    // matters.
    ASSERT_GE(surfaces.size(), 4u);
    EXPECT_EQ(material_of(cue, surfaces[3]), "MAT_Cue_Tip");
}

// The pool balls as the game reads them: a legal 8-ball rack with its apex
// on the foot spot, the cue ball on the head spot; snooker balls apart.
TEST(GeneratedModels, RacksAreLegalAndNoBallsOverlap) {
    const auto rack = assetgen::pool_rack_positions();
    ASSERT_EQ(rack.size(), 16u);
    EXPECT_EQ(rack.at(0).x, -0.635);
    EXPECT_EQ(rack.at(1).x, 0.635);
    EXPECT_EQ(rack.at(1).y, 0.0);
    // The 8 in the middle of the third row, a solid and a stripe in the back corners.
    EXPECT_NEAR(rack.at(8).x, 0.635 + 2 * 0.0495, 1e-12);
    EXPECT_EQ(rack.at(8).y, 0.0);
    int solids = 0, stripes = 0;
    // The back row is four steps of 0.0495 behind the apex, at x = 0.833, and its corners are at y
    // = +-0.1144. Ids below 8 count as solids, the others as stripes.
    for (const auto& [id, p] : rack) {
        if (std::abs(p.x - (0.635 + 4 * 0.0495)) < 1e-9 && std::abs(std::abs(p.y) - 2 * 0.0572) < 1e-9)
            (id < 8 ? solids : stripes) += 1;
    }
    EXPECT_EQ(solids, 1);
    EXPECT_EQ(stripes, 1);
    std::ifstream in(fs::path(VELK_RES_ROOT) / "models" / "snooker_asset_spec.json");
    const auto doc = nlohmann::json::parse(in);
    // The radius is taken from the same file as the positions, so the check fits the balls this
    // rack was laid out for.
    const double r = doc["ball_radius"].get<double>();
    std::vector<Vec2> ps;
    for (const auto& [key, p] : doc["rack"].items()) ps.push_back({p[0].get<double>(), p[1].get<double>()});
    ASSERT_EQ(ps.size(), 22u);
    // Each pair is tested once, 231 for 22 balls. Balls that just touch, with centres 2r apart,
    // are allowed.
    for (size_t i = 0; i < ps.size(); ++i)
        for (size_t j = i + 1; j < ps.size(); ++j)
            EXPECT_GE((ps[i] - ps[j]).length(), 2 * r) << i << " " << j;
}

}  // namespace
}  // namespace velk
