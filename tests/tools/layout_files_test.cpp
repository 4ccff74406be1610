// The committed layout files against the generated models: they load in the
// game's readers, hold what the game expects, and are what the tools write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/carom_layout.h"
#include "assetgen/table_model.h"
#include "game/cue_clearance.h"
#include "physics/error_log.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"
#include "tools/layout_extractor.h"
#include "tools/layout_writer.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class ErrorCapture {
public:
    ErrorCapture() {
        previous_ = set_error_sink([this](std::string_view text) { texts.emplace_back(text); });
    }
    ~ErrorCapture() { set_error_sink(previous_); }
    std::vector<std::string> texts;

private:
    ErrorSink previous_;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path committed(const std::string& path) { return fs::path(VELK_SOURCE_RES) / path; }

class TempDir {
public:
    TempDir() {
        path = fs::temp_directory_path() /
               ("velk_tools_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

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

TEST(LayoutFiles, LoadInTheLayoutAndTheCueClearanceWithoutError) {
    for (const auto& c : LAYOUTS) {
        SCOPED_TRACE(c.file);
        ErrorCapture errors;
        TableLayout layout;
        ASSERT_TRUE(layout.load_json(committed(c.file).string()));
        const CueClearance clearance = CueClearance::load_default(committed(c.file).string());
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
        for (const auto& h : layout.holes) EXPECT_GE(h.pocket_index, 0) << h.name;
        // No cushion point reaches into the playing area inside the nose lines.
        for (const Vec2& v : layout.vertices) {
            EXPECT_TRUE(std::abs(v.x) >= c.nose_x - 1e-9 || std::abs(v.y) >= c.nose_y - 1e-9)
                << v.x << ", " << v.y;
        }
        EXPECT_EQ(clearance.nose_x, c.nose_x);
        EXPECT_GT(clearance.frame_half_x, c.nose_x);
        EXPECT_GT(clearance.rail_top, 0.0);
        EXPECT_EQ(clearance.plates.size(), c.pockets);
    }
}

TEST(LayoutFiles, PoolPocketsAreTheSixNamedMouthsWithTheirHoles) {
    TableLayout layout;
    ASSERT_TRUE(layout.load_json(committed("scripts/physics/table_layout.json").string()));
    std::vector<std::string> names;
    for (const auto& p : layout.pockets) names.push_back(p.name);
    EXPECT_THAT(names, ElementsAre("Corner_BL", "Corner_BR", "Corner_TL", "Corner_TR", "Side_B", "Side_T"));
    for (const auto& p : layout.pockets) {
        SCOPED_TRACE(p.name);
        const Hole& hole = *std::find_if(layout.holes.begin(), layout.holes.end(),
                                         [&](const Hole& h) { return h.name == p.name; });
        // The hole lies behind its mouth and is wide enough for a ball.
        const double cx = (hole.lo_x + hole.hi_x) / 2, cy = (hole.lo_y + hole.hi_y) / 2;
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
        const fs::path written = tmp.path / fs::path(t.file).filename();
        ASSERT_EQ(tools::run_extractor(t.cfg, VELK_RES_ROOT, tmp.path.string(), written.string(), out, err),
                  0)
            << err.str();
        EXPECT_EQ(err.str(), "");
        EXPECT_THAT(out.str(), StartsWith("Bant profili: temas yuksekligi z="));
        EXPECT_THAT(out.str(), HasSubstr("\nyazildi: " + written.string() + "\n"));
        EXPECT_TRUE(slurp(written) == slurp(committed(t.file)))
            << "re-run the extractor and commit " << t.file;
    }
    EXPECT_TRUE(tools::layout_text(assetgen::carom_layout(assetgen::carom_table_design())) ==
                slurp(committed("scripts/game/carom_layout.json")))
        << "re-run assetgen --carom-layout and commit carom_layout.json";
}

// The models are the same bytes on every run.
TEST(GeneratedModels, AreDeterministic) {
    TempDir tmp;
    std::string error;
    ASSERT_TRUE(assetgen::generate_models(tmp.path.string(), error)) << error;
    for (const auto& name : assetgen::generated_model_files()) {
        SCOPED_TRACE(name);
        const fs::path built = fs::path(VELK_RES_ROOT) / "models" / name;
        ASSERT_TRUE(fs::exists(built));
        EXPECT_TRUE(slurp(tmp.path / name) == slurp(built));
    }
}

}  // namespace
}  // namespace velk
