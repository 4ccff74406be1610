/*
 * Checks the model that decides how far a cue must be raised to pass over cushions, rails and
 * plates. The tests load it from layout files, then ask for surface heights, cue radii or the
 * lowest clear elevation. The widest test repeats the elevation search with an exhaustive scan and
 * demands the same results. The failure tests record error messages and look at the values left in
 * the model.
 */
#include "game/cue_clearance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "game/snooker_geometry.h"
#include "physics/error_log.h"
#include "physics/physics_constants.h"

namespace velk {
namespace {

using ::testing::HasSubstr;

const std::string BOX = std::string(VELK_FIXTURES) + "/physics/box_table.json";
const std::string SIDE = std::string(VELK_FIXTURES) + "/physics/side_pocket.json";
constexpr double DEG = M_PI / 180.0;
const double MAX_ELEVATION = GC::ELEVATION_MAX_DEG * DEG;

// Collects error messages for as long as it lives. The sink holds this object's address, so the
// object must stay where it was built. The destructor puts the earlier sink back, or later errors
// would be written into a dead vector.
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

TEST(CueClearance, ReadsTheRailBlock) {
    const CueClearance side = CueClearance::load_default(SIDE);
    EXPECT_DOUBLE_EQ(side.nose_x, 1.27);
    EXPECT_DOUBLE_EQ(side.nose_y, 0.635);
    EXPECT_DOUBLE_EQ(side.frame_half_x, 1.42);
    EXPECT_DOUBLE_EQ(side.frame_half_y, 0.785);
    EXPECT_DOUBLE_EQ(side.rail_top, 0.045);
    EXPECT_DOUBLE_EQ(side.cushion_top, 0.045);
    EXPECT_DOUBLE_EQ(side.cushion_outer_x, 1.32);
    EXPECT_DOUBLE_EQ(side.cushion_outer_y, 0.685);
    EXPECT_DOUBLE_EQ(side.plate_top, 0.04);
    ASSERT_EQ(side.plates.size(), 1u);
    EXPECT_DOUBLE_EQ(side.plates[0].lo_y, 0.6);

    // Along x the surface changes at 1.27, 1.32 and 1.42, so 1.30 is on the cushion, 1.35 on the
    // rail and 1.43 outside. At y = 0.70 the plate's 0.04 replaces the higher 0.045, and the point
    // at -0.70 shows that a plate is not mirrored.
    const struct {
        double x, y, height;
    } cases[] = {
        {0.0, 0.0, 0.0},    {1.27, 0.635, 0.0},    // cloth up to the nose lines
        {1.30, 0.0, 0.045}, {1.35, 0.0, 0.045},    // cushion, then rail
        {1.43, 0.0, 0.0},   {0.0, -0.8, 0.0},      // beyond the frame
        {0.05, 0.70, 0.04}, {0.05, -0.70, 0.045},  // the plate only over its box
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(side.height_at(c.x, c.y), c.height) << c.x << ", " << c.y;
}

TEST(CueClearance, CueIsAConeFromTipToButt) {
    // Distances before the tip or past the butt take the end radius and are not extrapolated.
    EXPECT_DOUBLE_EQ(CueClearance::radius_at(-0.1), GC::CUE_TIP_RADIUS);
    EXPECT_DOUBLE_EQ(CueClearance::radius_at(0.0), GC::CUE_TIP_RADIUS);
    EXPECT_DOUBLE_EQ(CueClearance::radius_at(0.735), 0.0105);
    EXPECT_DOUBLE_EQ(CueClearance::radius_at(GC::CUE_LENGTH), GC::CUE_BUTT_RADIUS);
    EXPECT_DOUBLE_EQ(CueClearance::radius_at(2.0), GC::CUE_BUTT_RADIUS);
}

TEST(CueClearance, LowestElevationOverTheFixtureRail) {
    const CueClearance box = CueClearance::load_default(BOX);
    const struct {
        const char* name;
        // The butt trails opposite to dir, so the frozen ball at +x shot along -x has its cue over
        // the near rail. A negative second component of offset strikes below the centre and needs
        // more elevation: the draw case goes from 18.8 degrees to beyond the limit.
        Vec2 centre, dir, offset;
        // These angles lie on the bisection's grid of 30/1024 degrees: 1.0546875 is 36 steps and
        // 18.80859375 is 642. Another limit or step count would move them.
        double min_deg;
        // True when even the largest elevation does not clear; min is then that largest elevation.
        bool limited;
    } cases[] = {
        {"centre, over the far rail", {0, 0}, {1, 0}, {0, 0}, 1.0546875, false},
        {"frozen to the cushion", {1.27 - C::R, 0}, {-1, 0}, {0, 0}, 18.80859375, false},
        {"frozen, draw", {1.27 - C::R, 0}, {-1, 0}, {0, -0.5 * C::R}, 30.0, true},
        {"butt short of the rail", {0.6, 0}, {1, 0}, {0, 0}, 0.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CueClearance::Elevation e = box.min_elevation(c.centre, c.dir, c.offset, MAX_ELEVATION);
        EXPECT_NEAR(e.min / DEG, c.min_deg, 1e-9);
        EXPECT_EQ(e.limited, c.limited);
        if (!c.limited) {
            EXPECT_TRUE(box.is_clear(c.centre, c.dir, c.offset, e.min));
            // Bisection stops within 1/1024 of the range above the limit.
            if (e.min > 0) {
                EXPECT_FALSE(box.is_clear(c.centre, c.dir, c.offset, e.min - MAX_ELEVATION / 1024));
            }
        }
    }
}

// The quick test skips the runs of samples over the cloth and beyond the
// frame; it must give the full scan's answer for every cue, also at the
// elevations the bisection tries, where some sample is nearly 0. Cues from
// anywhere on the cloth (frozen to the rails too), every direction, tip
// offsets up to 0.7 R, on the shipped tables, the fixtures and no table.
TEST(CueClearance, QuickTestAgreesWithTheFullScan) {
    const std::string res = VELK_RES_ROOT;
    const struct {
        const char* name;
        std::string path;
    } tables[] = {
        {"pool", res + "/scripts/physics/table_layout.json"},
        {"carom", res + "/scripts/game/carom_layout.json"},
        {"box", BOX},
        {"side pocket", SIDE},
        {"none", std::string(VELK_FIXTURES) + "/physics/no_such_layout.json"},
    };
    // The last table's file does not exist, and its load error is caught here.
    ErrorCapture quiet;
    // The fixed seed and the unsigned wraparound modulo 2^64 give the same draws on every run. The
    // state carries on from one table to the next.
    std::uint64_t state = 12345;
    auto uniform = [&state](double lo, double hi) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits divided by 2^53 give a fraction from 0 up to but not including 1.
        return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.name);
        const CueClearance m = CueClearance::load_default(t.path);
        auto full = [&m](Vec2 c, Vec2 d, Vec2 o, double e) {
            return m._worst_clearance(c, d, o, e, GC::CUE_GAP_BASE, GC::CUE_MAX_GAP) >= 0.0;
        };
        int mismatches = 0, raised = 0;
        for (int i = 0; i < 1500; ++i) {
            // A centre at hx or hy is one radius inside the nose line, so the ball just touches
            // the cushion.
            const double hx = m.nose_x - C::R, hy = m.nose_y - C::R;
            // Braces evaluate left to right, which fixes the draw that becomes x and the one that
            // becomes y.
            Vec2 centre{uniform(-hx, hx), uniform(-hy, hy)};
            if (i % 5 == 0) centre.x = i % 10 == 0 ? hx : -hx;  // frozen to an end rail
            // When i is a multiple of 35 both rules apply and the ball sits in a corner: i = 35
            // gives (-hx, -hy).
            if (i % 7 == 0) centre.y = i % 14 == 0 ? hy : -hy;  // or a side rail
            // Every eleventh cue points along a table axis: i = 11 gives 11 % 4 = 3, or 270
            // degrees. It uses no draw, so changing this rule shifts all later cues.
            const double a = i % 11 == 0 ? M_PI * 0.5 * (i % 4) : uniform(-M_PI, M_PI);
            const Vec2 dir{std::cos(a), std::sin(a)};
            // The square root spreads the contact points evenly over the disc: a draw of 0.25
            // gives half the largest radius, which encloses a quarter of the area.
            const double r = 0.7 * C::R * std::sqrt(uniform(0, 1)), b = uniform(-M_PI, M_PI);
            const Vec2 offset{r * std::cos(b), r * std::sin(b)};
            // The bisection of min_elevation, with the full scan as its test.
            double lo = 0.0, hi = MAX_ELEVATION;
            std::vector<double> tried{0.0, MAX_ELEVATION, uniform(0, MAX_ELEVATION)};
            // Without a failing level cue and a clearing maximum there is no crossing to close in
            // on.
            if (!full(centre, dir, offset, 0.0) && full(centre, dir, offset, MAX_ELEVATION)) {
                // lo stays at an elevation that fails and hi at one that clears, so hi ends as the
                // answer. The step count must be the model's own because the results are compared
                // exactly.
                for (int k = 0; k < CueClearance::ITER; ++k) {
                    const double mid = 0.5 * (lo + hi);
                    tried.push_back(mid);
                    (full(centre, dir, offset, mid) ? hi : lo) = mid;
                }
                ++raised;
            }
            for (const double e : tried)
                if (m.is_clear(centre, dir, offset, e) != full(centre, dir, offset, e)) ++mismatches;
            const CueClearance::Elevation got = m.min_elevation(centre, dir, offset, MAX_ELEVATION);
            if (!full(centre, dir, offset, MAX_ELEVATION)) {
                EXPECT_TRUE(got.limited);
            } else {
                // Exact equality can be asked for because both searches halve the same range; a
                // single differing answer would send them into different halves.
                EXPECT_EQ(got.min, full(centre, dir, offset, 0.0) ? 0.0 : hi) << i;
            }
        }
        EXPECT_EQ(mismatches, 0);
        // The sweep reaches raised and limited cues on every real table.
        if (std::string(t.name) != "none") EXPECT_GT(raised, 50);
    }
}

TEST(CueClearance, WithoutAFileOnlyTheClothLimits) {
    ErrorCapture errors;
    const std::string missing = std::string(VELK_FIXTURES) + "/physics/no_such_layout.json";
    const CueClearance none = CueClearance::load_default(missing);
    // Stops the test here on a wrong count, since texts[0] is read next.
    ASSERT_EQ(errors.texts.size(), 1u);
    // The message says table_layout.json although another file was asked for, so the actual path
    // is checked separately.
    EXPECT_THAT(errors.texts[0], HasSubstr("cue_clearance: table_layout.json could not be opened"));
    EXPECT_THAT(errors.texts[0], HasSubstr(missing));
    EXPECT_DOUBLE_EQ(none.frame_half_x, 0.0);
    EXPECT_DOUBLE_EQ(none.nose_x, 1.27);
    EXPECT_TRUE(none.plates.empty());

    // A level centre stroke clears at once: exactly 0, no bisection.
    const auto level = none.min_elevation({1.2, 0.5}, {1, 0}, {0, 0}, MAX_ELEVATION);
    EXPECT_EQ(level.min, 0.0);
    EXPECT_FALSE(level.limited);

    // 0.6 R below the centre the butt comes within 3 mm of the cloth.
    const Vec2 low{0, -0.6 * C::R};
    EXPECT_FALSE(none.is_clear({0, 0}, {1, 0}, low, 0.0));
    const auto raised = none.min_elevation({0, 0}, {1, 0}, low, MAX_ELEVATION);
    EXPECT_GT(raised.min, 0.0);
    EXPECT_LT(raised.min, MAX_ELEVATION);
    EXPECT_FALSE(raised.limited);
}

TEST(CueClearance, BrokenFileKeepsTheDefaults) {
    const std::string path = ::testing::TempDir() + "cue_clearance_no_rail.json";
    // The temporary stream closes at the end of this statement, so the text is written before the
    // load. It is valid JSON but has no rail block.
    std::ofstream(path) << R"({"nose_x": 1.27, "nose_y": 0.635})";
    ErrorCapture errors;
    const CueClearance model = CueClearance::load_default(path);
    EXPECT_DOUBLE_EQ(model.rail_top, 0.0);
    EXPECT_DOUBLE_EQ(model.frame_half_x, 0.0);
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_THAT(errors.texts[0], HasSubstr(path));
    EXPECT_THAT(errors.texts[0], HasSubstr("rail"));
}

// The shipped layout files carry the frame the constants describe.
TEST(CueClearance, ShippedRailsMatchTheTableConstants) {
    // Must come before the cases, because their initialisers do the loading.
    ErrorCapture errors;
    const std::string root = std::string(VELK_RES_ROOT) + "/";
    const struct {
        CueClearance model;
        // Frame sizes are full widths, halved below to match the model's half extents.
        double frame_w, frame_h, frame_top, nose_x;
        std::size_t plates;
    } cases[] = {
        {CueClearance::load_default(), GC::TABLE_FRAME_W, GC::TABLE_FRAME_H, GC::FRAME_TOP_Y, 1.27, 6},
        {CueClearance::load_default(root + "scripts/game/snooker_layout.json"), Snooker::FRAME_W,
         Snooker::FRAME_H, Snooker::FRAME_TOP, 2.572059, 6},
        {CueClearance::load_default(root + "scripts/game/carom_layout.json"), GC::TABLE_FRAME_W,
         GC::TABLE_FRAME_H, GC::FRAME_TOP_Y, 1.27, 0},
    };
    EXPECT_TRUE(errors.texts.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nose_x);
        const CueClearance& m = c.model;
        // Six decimals in the file.
        EXPECT_NEAR(m.frame_half_x, c.frame_w / 2, 1e-6);
        EXPECT_NEAR(m.frame_half_y, c.frame_h / 2, 1e-6);
        EXPECT_NEAR(m.rail_top, c.frame_top, 1e-6);
        EXPECT_DOUBLE_EQ(m.nose_x, c.nose_x);
        EXPECT_EQ(m.plates.size(), c.plates);
        // Nose lines, cushion bodies and frame nest in that order.
        EXPECT_LT(m.nose_x, m.cushion_outer_x);
        EXPECT_LT(m.cushion_outer_x, m.frame_half_x);
        EXPECT_LT(m.nose_y, m.cushion_outer_y);
        EXPECT_LT(m.cushion_outer_y, m.frame_half_y);
        EXPECT_GT(m.cushion_top, 0.0);
    }
}

}  // namespace
}  // namespace velk
