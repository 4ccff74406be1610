// The three diagnostics: their lines on the generated model and the shipped
// pool layout, and the edge cases of what they measure.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "physics/physics_constants.h"
#include "physics/table_layout.h"
#include "tools/break_diagnostics.h"
#include "tools/layout_diagnostics.h"

namespace velk::tools {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const fs::path RES = VELK_RES_ROOT;

// A failed load is only recorded, since a function that returns a value cannot use ASSERT. The
// caller goes on with whatever the tree holds, so look for this message first when later checks
// fail.
ModelTree pool_model() {
    ModelTree m;
    std::string error;
    EXPECT_TRUE(m.load_glb((RES / "models" / "billiard_table.glb").string(), error)) << error;
    return m;
}

// getline drops the line ends and yields no extra entry for a final newline, so lines.back() is
// the last line printed. Empty lines inside the text are kept and count in the indexes used below.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(CushionProfile, AgreesWithTheExtractedLayout) {
    std::ostringstream out;
    CushionProfile::report(pool_model(), out);
    const auto lines = lines_of(out.str());
    // Guards the fixed indexes 0 to 2 and makes sure that at least one point line is left for the
    // loop to read.
    ASSERT_GE(lines.size(), 4u);
    // Both cushions get their MESH line; only the top one its profile.
    EXPECT_THAT(lines[0], StartsWith("MESH Cushion_Left transform [X: (1, 0, 0)"));
    EXPECT_THAT(lines[1], StartsWith("MESH Cushion_Top_Left transform "));
    const TableLayout layout = TableLayout::load_default();
    // The expected numbers come from the layout file while the report is given only the model, so
    // the two must agree to the printed decimals.
    EXPECT_THAT(lines[2],
                StartsWith(fmt::format("R={:.5f}: kontakt z={:.5f} y=", C::R, layout.contact_height)));
    EXPECT_THAT(lines[2], HasSubstr(fmt::format("sin(theta)={:.4f}", layout.contact_sin_theta)));
    // The points follow, by height, each once.
    double last = -1.0;
    for (size_t i = 3; i < lines.size(); ++i) {
        double y = 0, z = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "  y=%lf  z=%lf", &y, &z), 2) << lines[i];
        // Equal heights pass, as two points may share a height and differ in y.
        EXPECT_GE(z, last);
        last = z;
    }
}

TEST(CushionProfile, ContactSkipsPointsOutOfReachAndKeepsTheLowerOfEqualCentres) {
    const double R = C::R;
    // Below the cloth, and at 2R or more: never touched.
    EXPECT_FALSE(CushionProfile::_contact({{0.5, -0.001}, {0.5, 2 * R}, {0.4, 3 * R}}).found);
    // Two points giving the same centre: the lower (first by height) wins.
    const double h1 = R - 0.01, h2 = R + 0.01;
    const double y = 0.7;
    // Both heights are 0.01 away from R, so each point gives the centre y - sqrt(R*R - 0.01*0.01)
    // and only their order can decide.
    const auto c = CushionProfile::_contact({{y, h1}, {y, h2}});
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.h, h1);
    EXPECT_DOUBLE_EQ(c.c, y - std::sqrt(R * R - 0.0001));
    // A point nearer the table binds.
    EXPECT_EQ(CushionProfile::_contact({{0.7, R}, {0.69, 0.03}}).y, 0.69);
}

TEST(LayoutReport, PrintsTheShippedLayoutAndTheModel) {
    const TableLayout layout = TableLayout::load_default();
    std::ifstream in(RES / TableLayout::DEFAULT_PATH);
    const Json raw = Json::parse(in);
    std::ostringstream out;
    LayoutReport::report(layout, raw, pool_model(), out);
    const auto lines = lines_of(out.str());
    // Rows are found by index: 0 is the playing area, 1 the profile, 3 the column heads, and 4 to
    // 9 the pockets in the layout's order.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(
        lines[0],
        "=== Oyun alani: burun cizgileri x=+-1.270000, y=+-0.635000 -> 2.540 x 1.270 m; kumas ustu z=0");
    EXPECT_THAT(lines[1], StartsWith("=== Bant profili: temas yuksekligi "));
    EXPECT_EQ(lines[3], "cep        agiz(mm) burun ucu->uc delik derinlik   delik kutu     normal");
    for (int i = 0; i < 6; ++i) {
        // Every pocket has its hole behind the mouth and a box text.
        const auto l = LayoutReport::pocket_line(layout, raw, layout.pockets[i]);
        EXPECT_GT(l.depth_mm, 0.0) << l.name;
        EXPECT_FALSE(l.box.empty()) << l.name;
        // Only the first two columns are compared: the name padded to 9, a space, then the mouth
        // in mm with one decimal, right-aligned in 9.
        EXPECT_THAT(lines[4 + i], StartsWith(fmt::format("{:<9} {:>9.1f}", l.name, l.mouth_mm)));
    }
    EXPECT_THAT(out.str(), HasSubstr("\n  Cushion_Top_Left cene yuzu: "));
    EXPECT_THAT(out.str(), HasSubstr("\n=== StaticBody (colonly ithalati) sayisi: 0\n"));
    // -1.4086 is half the frame's length of 2.8172, which the end of the same line shows rounded
    // to 2.817.
    EXPECT_THAT(lines.back(), StartsWith("=== Model AABB: pos=(-1.4086, "));
    EXPECT_THAT(lines.back(), HasSubstr("(game_constants: frame 2.817 x 1.547, ust 0.050)"));
}

// The document holds nothing but the cushions, so the code under test has to cope without any
// other key.
Json raw_with(const std::vector<Json>& cushions) {
    Json raw = Json::object();
    raw["cushions"] = cushions;
    return raw;
}

Json segment(Vec2 a, Vec2 b, const char* kind) {
    Json s = Json::object();
    s["a"] = {a.x, a.y};
    s["b"] = {b.x, b.y};
    s["kind"] = kind;
    return s;
}

TEST(LayoutReport, PocketWithoutHoleOrMatchingTipAndShortJaws) {
    // The mouth runs along y = 0.64 from tip a at x = -0.09 to tip b at x = 0.09, and its normal
    // (0, -1) points into the table.
    TableLayout layout;
    Pocket p;
    p.name = "Side_T";
    p.ax = -0.09;
    p.ay = 0.64;
    p.bx = 0.09;
    p.by = 0.64;
    p.nx = 0.0;
    p.ny = -1.0;
    p.length = 0.18;
    // The pocket goes into the layout as well, because report() finds its pockets there while
    // pocket_line() is handed one directly.
    layout.pockets.push_back(p);

    // No hole of its name, no cushion tip on its tips.
    Json far = Json::object();
    far["name"] = "Cushion_Left";
    far["tips"] = {{-1.27, 0.5}, {-1.27, -0.5}};
    far["segments"] = {segment({0.0, 0.7}, {0.02, 0.7}, "jaw"),  // exactly 0.02 long: not listed
                       segment({-1.27, -0.5}, {-1.27, 0.5}, "nose")};
    // Without a match the line is still built: depth and setback stay 0 and the box text stays
    // empty.
    auto l = LayoutReport::pocket_line(layout, raw_with({far}), p);
    EXPECT_EQ(l.depth_mm, 0.0);
    EXPECT_EQ(l.box, "");
    EXPECT_EQ(l.setback_mm, 0.0);

    // A cushion whose tip is tip a: its nose end nearer that tip decides,
    // 5 mm on the playing area's side of the mouth line.
    Json top = Json::object();
    top["name"] = "Cushion_Top_Left";
    // The second tip equals tip a. The nearer nose end is (-0.1, 0.635); its offset along the
    // normal is (0.635 - 0.64) * -1 = 0.005 m toward the table. The setback counts the other way,
    // hence -5 mm.
    top["tips"] = {{-1.2, 0.64}, {-0.09, 0.64}};
    top["segments"] = {segment({-1.19, 0.635}, {-0.1, 0.635}, "nose"),
                       segment({-0.1, 0.635}, {-0.09, 0.64}, "jaw")};
    l = LayoutReport::pocket_line(layout, raw_with({far, top}), p);
    EXPECT_NEAR(l.setback_mm, -5.0, 1e-9);

    std::ostringstream out;
    // An empty model must not stop the report: the pocket rows need only the layout and the raw
    // document.
    LayoutReport::report(layout, raw_with({far, top}), ModelTree{}, out);
    // 180.0 is the length 0.18 m in mm. An empty box text still fills its column, so the normal
    // stays aligned under its head.
    EXPECT_THAT(out.str(), HasSubstr("\nSide_T        180.0         -5.0          0.0" +
                                     std::string(16, ' ') + "(0.0000, -1.0000)\n"));
    // Neither jaw is longer than 0.02: one is exactly that, the other about 0.011.
    EXPECT_THAT(out.str(), Not(HasSubstr("cene yuzu")));
}

TEST(DiagZeno, RacksAreRepeatableFromTheirSeed) {
    const TableLayout layout = TableLayout::load_default();
    const BreakDiagnostics diag(layout);
    // Flattens a rack into x, y pairs in ball order: ball n is at 2n and 2n + 1, so 16 balls give
    // 32 numbers.
    auto positions = [&](BreakDiagnostics::Rack r, uint64_t seed) {
        std::vector<double> out;
        const auto sim = diag._mk(r, seed);
        for (const auto& b : sim->balls) {
            out.push_back(b.px);
            out.push_back(b.py);
        }
        return out;
    };
    const auto touching = positions(BreakDiagnostics::Rack::TOUCHING, 0);
    ASSERT_EQ(touching.size(), 32u);
    // Seed 0: balls exactly touching along the rows (ball 2 and 3 of row 1).
    EXPECT_NEAR(touching[5] - touching[7], 2 * C::R, 1e-15);
    // Seed 0 is in the list from the start, so each later rack is compared with all before it, 21
    // pairs in total.
    std::vector<std::vector<double>> seen{touching};
    for (uint64_t s = 1; s <= 6; ++s) {
        const auto r = positions(BreakDiagnostics::Rack::TOUCHING, s);
        // The doubles are compared exactly: one seed must give the very same positions on a second
        // call.
        EXPECT_EQ(r, positions(BreakDiagnostics::Rack::TOUCHING, s));
        for (const auto& other : seen) EXPECT_NE(r, other) << "seed " << s;
        seen.push_back(r);
    }
    // The game rack: its apex on the foot spot, the cue ball on the head spot.
    const auto game = positions(BreakDiagnostics::Rack::GAME, 0);
    EXPECT_EQ(game[0], -0.635);
    EXPECT_EQ(game[2], 0.635);
}

TEST(DiagZeno, AChainStopsAfterTwelveCollisions) {
    // The log is filled by hand, without running the simulation. Even entries are 1-3 and odd ones
    // 3-4, so ball 3 is in all 15 until entry 0 is changed below.
    TableSim sim;
    for (int i = 0; i < 15; ++i) {
        CollisionEntry c;
        c.t = 0.1 * i;
        c.a = i % 2 ? 3 : 1;
        c.b = i % 2 ? 4 : 3;
        c.nx = 1.0;
        c.pre[0] = 2.0;
        sim.collision_log.push_back(c);
    }
    sim.collision_log[0].a = 5;  // one not of ball 3
    sim.collision_log[0].b = 6;
    std::ostringstream out;
    BreakDiagnostics::_chain_of(sim, 3, out);
    const auto lines = lines_of(out.str());
    // 14 entries with ball 3 remain; 12 of them are printed under the title, which makes 13 lines.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "    top 3 carpisma dizisi:");
    // The list starts at entry 1 (t = 0.1), since entry 0 no longer has ball 3. The approach speed
    // 2.0 comes from pre[0] along nx = 1; the fields left unset print as zeros.
    EXPECT_EQ(
        lines[1],
        "      t=0.100000 3-4  yaklasma=2.0000 m/s | onceki |v|: 2.000 / 0.000 -> sonraki: 0.000 / 0.000 (vx "
        "0.000 / 0.000)");
}

// Timings differ from run to run; everything else must not.
std::string without_timings(const std::string& text) {
    // "12.34 ms" becomes "T ms", while "5.4 m/s" is kept because the pattern needs " ms" right
    // after the number.
    std::string s = std::regex_replace(text, std::regex("[0-9]+\\.[0-9]+ ms"), "T ms");
    // Which frame gets named depends on the timings too. "(100 kare)" has the number first, so it
    // is not touched.
    return std::regex_replace(s, std::regex("\\(kare [0-9]+\\)"), "(kare N)");
}

TEST(DiagZeno, SameOutputTwiceExceptTimings) {
    const TableLayout layout = TableLayout::load_default();
    std::ostringstream first, second;
    BreakDiagnostics(layout).report(first, 3);
    BreakDiagnostics(layout).report(second, 3);
    EXPECT_EQ(without_timings(first.str()), without_timings(second.str()));
    const auto lines = lines_of(first.str());
    ASSERT_GE(lines.size(), 12u);
    EXPECT_THAT(lines[0], StartsWith("PROFIL (100 kare): en uzun kare="));
    EXPECT_THAT(lines[1], StartsWith("KIRIS SURESI (monotonic_usec() duvar saati, 3 tekrar x 100 kare"));
    EXPECT_EQ(lines[2], "--- Kirista geriye ucan top analizi (oyundaki rack, 5.4 m/s) ---");
    EXPECT_THAT(lines[3], StartsWith("[oyun rack (glb konumlari, 15 um araliklar)] ilk carpisma t=0.2"));
    EXPECT_THAT(first.str(), HasSubstr("\n[tam temasli rack (aralik yok)] ilk carpisma t="));
    EXPECT_THAT(first.str(), HasSubstr("\n[rack, 0-20 um rastgele aralik, tohum 6] ilk carpisma t="));
    // This heading is the last line but one, so exactly one collision is listed for the first
    // impact, and it is 0-1.
    EXPECT_EQ(lines[lines.size() - 2], "--- Ilk carpisma aninda islenen carpisma sirasi (oyun rack) ---");
    EXPECT_THAT(lines.back(), StartsWith("    0-1 "));
}

}  // namespace
}  // namespace velk::tools
