/*
 * Checks how TableLayout is read from JSON and how its shapes answer geometric queries. Most
 * reader tests take a fixture as a json document, edit it in memory, write it to the temp
 * directory and load it through load_json, so the edits pass through the real parser. Error texts
 * arrive through a replaceable global sink, which ErrorCapture swaps for its own lifetime; it must
 * exist before the load whose errors are counted. The last tests load the layouts shipped with the
 * game and check the geometric promises the simulation depends on.
 */
#include "physics/table_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "physics/error_log.h"
#include "physics/physics_constants.h"

namespace velk {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Ends in a slash, so callers append a bare file name.
const std::string FIXTURES = std::string(VELK_FIXTURES) + "/physics/";

// json::parse throws on a missing or malformed file, so a bad fixture ends the test here instead
// of passing an empty document on.
json read_fixture(const std::string& name) {
    std::ifstream in(FIXTURES + name);
    return json::parse(in);
}

std::string write_temp(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "table_layout_test_" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned. Callers load it at once, so a stream that stayed open
    // could leave them reading a partial file. Reusing a name overwrites the earlier file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// dump writes doubles with enough digits to read back unchanged, so limit values such as exactly 2
// R or R + 5e-10 survive the trip through the file.
std::string write_json(const std::string& name, const json& doc) {
    return write_temp(name, doc.dump(1, '\t'));
}

// Collects every error text while alive.
class ErrorCapture {
public:
    // The sink captures this, so the object must stay where it was built until its destructor
    // runs. Each text is copied because a string_view does not own its characters.
    ErrorCapture() {
        previous_ = set_error_sink([this](std::string_view text) { texts.emplace_back(text); });
    }
    // Puts back the sink found at construction. Nested captures therefore have to end in reverse
    // order, which local variables do by themselves.
    ~ErrorCapture() { set_error_sink(previous_); }
    std::vector<std::string> texts;

private:
    ErrorSink previous_;
};

// Uses EXPECT because ASSERT returns without a value and cannot be used in a function that returns
// a layout. After a failed load the test carries on with whatever the layout then holds.
TableLayout load_fixture(const std::string& name) {
    TableLayout layout;
    EXPECT_TRUE(layout.load_json(FIXTURES + name)) << name;
    return layout;
}

TEST(TableLayoutReader, BoxTableNormalsDoNotDependOnPointOrder) {
    json reversed = read_fixture("box_table.json");
    // The points, the segment list and the two ends of each segment are all reversed, so the
    // cushion is still one consistent chain, only walked the other way.
    for (json& cushion : reversed["cushions"]) {
        std::reverse(cushion["points"].begin(), cushion["points"].end());
        std::reverse(cushion["segments"].begin(), cushion["segments"].end());
        for (json& seg : cushion["segments"]) std::swap(seg["a"], seg["b"]);
    }
    const TableLayout box = load_fixture("box_table.json");
    TableLayout flipped;
    ASSERT_TRUE(flipped.load_json(write_json("reversed_box.json", reversed)));

    // Cushions sorted by name: Bottom, Left, Right, Top; each normal points in.
    const double expected[4][2] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}};
    ASSERT_EQ(box.segments.size(), 4u);
    ASSERT_EQ(flipped.segments.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(box.segments[i].nx, expected[i][0]);
        EXPECT_DOUBLE_EQ(box.segments[i].ny, expected[i][1]);
        EXPECT_DOUBLE_EQ(flipped.segments[i].nx, expected[i][0]);
        EXPECT_DOUBLE_EQ(flipped.segments[i].ny, expected[i][1]);
        // The direction along the cushion does flip with the point order, which shows that the
        // reversed file really was read differently while the normals held still.
        EXPECT_DOUBLE_EQ(flipped.segments[i].ux, -box.segments[i].ux);
        EXPECT_DOUBLE_EQ(flipped.segments[i].length, box.segments[i].length);
    }
    // Four cushions of two points each. A table corner shared by two cushions is counted once for
    // each of them.
    EXPECT_EQ(box.vertices.size(), 8u);
    EXPECT_DOUBLE_EQ(box.contact_height, 0.04805045);
    EXPECT_DOUBLE_EQ(box.nose_x, 1.27);
    EXPECT_DOUBLE_EQ(box.nose_y, 0.635);
    EXPECT_TRUE(box.pockets.empty());
    EXPECT_TRUE(box.holes.empty());
}

TEST(TableLayoutReader, CornerJawNormalsFaceTheMouth) {
    const TableLayout corner = load_fixture("corner_pocket.json");
    // Cushion_Right: jaw then nose; Cushion_Top: nose then jaw.
    ASSERT_EQ(corner.segments.size(), 6u);
    // Both components of a unit vector at 45 degrees, about 0.7071. The two jaws, segments 2 and
    // 5, have opposite normals because they face each other across the mouth.
    const double h = std::sqrt(0.5);
    const struct {
        int index;
        double nx, ny;
    } cases[] = {{2, -h, h}, {3, -1, 0}, {4, 0, -1}, {5, h, -h}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_NEAR(corner.segments[c.index].nx, c.nx, 1e-12);
        EXPECT_NEAR(corner.segments[c.index].ny, c.ny, 1e-12);
    }
    // Two cushions of two points and two of three points: 2 + 2 + 3 + 3 = 10.
    EXPECT_EQ(corner.vertices.size(), 10u);
}

// Straight-walled side pocket: each jaw runs along its cushion's inward axis,
// so that axis cannot tell its face; the face looks into the mouth whatever
// the point order.
TEST(TableLayoutReader, JawAlongTheInwardAxisFacesTheMouth) {
    json doc = read_fixture("side_pocket.json");
    auto pt = [](double x, double y) { return json::array({x, y}); };
    auto seg = [](const json& a, const json& b, const char* kind) {
        return json{{"a", a}, {"b", b}, {"kind", kind}};
    };
    // These indexes follow the order in the file, not the order by name that the loaded layout
    // has, so the names are asserted before anything is overwritten.
    json& left = doc["cushions"][3];
    json& right = doc["cushions"][4];
    ASSERT_EQ(left["name"], "Cushion_Top_Left");
    ASSERT_EQ(right["name"], "Cushion_Top_Right");
    // The walls stand at x = -0.08 and x = 0.08 and run from y = 0.635 to 0.7, giving a mouth 0.16
    // wide with jaws exactly parallel to y.
    left["points"] = json::array({pt(-1.27, 0.635), pt(-0.08, 0.635), pt(-0.08, 0.7)});
    left["segments"] = json::array(
        {seg(pt(-1.27, 0.635), pt(-0.08, 0.635), "nose"), seg(pt(-0.08, 0.635), pt(-0.08, 0.7), "jaw")});
    right["points"] = json::array({pt(0.08, 0.7), pt(0.08, 0.635), pt(1.27, 0.635)});
    right["segments"] = json::array(
        {seg(pt(0.08, 0.7), pt(0.08, 0.635), "jaw"), seg(pt(0.08, 0.635), pt(1.27, 0.635), "nose")});
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "as written");
        if (reversed) {
            // left and right refer into doc, so this edits the document in place. The first pass
            // has already written the unreversed form, and the second reverses it once.
            for (json* c : {&left, &right}) {
                std::reverse((*c)["points"].begin(), (*c)["points"].end());
                std::reverse((*c)["segments"].begin(), (*c)["segments"].end());
                for (json& s : (*c)["segments"]) std::swap(s["a"], s["b"]);
            }
        }
        TableLayout layout;
        ASSERT_TRUE(layout.load_json(write_json("straight_jaws.json", doc)));
        // The fixture's five segments plus the two new jaws.
        ASSERT_EQ(layout.segments.size(), 7u);
        const struct {
            double x, y;  // a point on the segment
            double nx, ny;
        } cases[] = {{-0.08, 0.67, 1, 0}, {0.08, 0.67, -1, 0}, {-0.5, 0.635, 0, -1}, {0.5, 0.635, 0, -1}};
        for (const auto& c : cases) {
            // Finds a segment by a point lying on it, since reversing a cushion also changes the
            // index of its segments. For example (-0.08, 0.67) lies only on the left wall, whose
            // normal must be (1, 0).
            const auto it = std::find_if(layout.segments.begin(), layout.segments.end(),
                                         [&](const Seg& s) { return s.dist(c.x, c.y) < 1e-12; });
            ASSERT_NE(it, layout.segments.end()) << c.x << ", " << c.y;
            EXPECT_DOUBLE_EQ(it->nx, c.nx) << c.x << ", " << c.y;
            EXPECT_DOUBLE_EQ(it->ny, c.ny) << c.x << ", " << c.y;
        }
    }
}

TEST(TableLayoutReader, PocketNormalPointsInWhicheverTipIsFirst) {
    const double h = std::sqrt(0.5);
    const struct {
        const char* fixture;
        double nx, ny;
    } cases[] = {{"side_pocket.json", 0, -1}, {"corner_pocket.json", -h, -h}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        json doc = read_fixture(c.fixture);
        for (bool swap : {false, true}) {
            // The swap stays in doc, but it happens only on the second pass, so the first load
            // sees the tips as the fixture has them.
            if (swap) std::swap(doc["pockets"][0]["tip_a"], doc["pockets"][0]["tip_b"]);
            TableLayout layout;
            ASSERT_TRUE(layout.load_json(write_json("pocket.json", doc)));
            ASSERT_EQ(layout.pockets.size(), 1u);
            const Pocket& p = layout.pockets[0];
            EXPECT_NEAR(p.nx, c.nx, 1e-12) << "swapped " << swap;
            EXPECT_NEAR(p.ny, c.ny, 1e-12) << "swapped " << swap;
            // The direction along the mouth may change sign with the tip order, so only its unit
            // length is checked.
            EXPECT_NEAR(p.ux * p.ux + p.uy * p.uy, 1.0, 1e-12);
        }
    }
}

TEST(TableLayoutReader, ThroatWidthDefaultsToTheMouth) {
    const TableLayout side = load_fixture("side_pocket.json");
    ASSERT_EQ(side.pockets.size(), 1u);
    EXPECT_EQ(side.pockets[0].name, "Side_T");
    EXPECT_DOUBLE_EQ(side.pockets[0].length, 0.16);
    // Narrower than the 0.16 mouth, so this value cannot have come from the default.
    EXPECT_DOUBLE_EQ(side.pockets[0].throat_width, 0.14);

    const TableLayout corner = load_fixture("corner_pocket.json");
    ASSERT_EQ(corner.pockets.size(), 1u);
    // The mouth lies at 45 degrees and spans 0.08 on both axes, so its length is about 0.1131.
    EXPECT_NEAR(corner.pockets[0].length, 0.08 * std::sqrt(2.0), 1e-12);
    EXPECT_DOUBLE_EQ(corner.pockets[0].throat_width, corner.pockets[0].length);
}

TEST(TableLayoutReader, HolesMatchPocketsByName) {
    json doc = read_fixture("corner_pocket.json");
    // A copy of the first contour under a name no pocket has. It must still be loaded, with
    // pocket_index -1 marking the missing match.
    json stray = doc["hole_contours"][0];
    stray["name"] = "Side_B";
    doc["hole_contours"].push_back(stray);
    // A second pocket of the hole's name: the last one wins.
    json twin = doc["pockets"][0];
    twin["tip_a"] = json::array({1.28, 0.55});
    doc["pockets"].push_back(twin);

    TableLayout layout;
    ASSERT_TRUE(layout.load_json(write_json("holes.json", doc)));
    ASSERT_EQ(layout.holes.size(), 2u);
    EXPECT_EQ(layout.holes[0].name, "Corner_TR");
    EXPECT_EQ(layout.holes[0].pocket_index, 1);
    EXPECT_EQ(layout.holes[1].name, "Side_B");
    EXPECT_EQ(layout.holes[1].pocket_index, -1);

    const Hole& hole = layout.holes[0];
    EXPECT_EQ(hole.xs.size(), 8u);
    // The bounds centre on (1.30, 0.665) with a half width of 0.055433. The rejected point (1.25,
    // 0.615) is 0.05 off on both axes, so the box admits it, but it is 0.0707 from the centre
    // along the diagonal, where the octagon cuts the corner off.
    EXPECT_NEAR(hole.lo_x, 1.244567, 1e-9);
    EXPECT_NEAR(hole.hi_x, 1.355433, 1e-9);
    EXPECT_NEAR(hole.lo_y, 0.609567, 1e-9);
    EXPECT_NEAR(hole.hi_y, 0.720433, 1e-9);
    EXPECT_TRUE(hole.contains(1.30, 0.665));
    EXPECT_FALSE(hole.contains(1.25, 0.615));  // inside the box, outside the octagon
}

TEST(TableLayoutReader, RootArrayFailsAndKeepsTheLayout) {
    TableLayout layout = load_fixture("side_pocket.json");
    ErrorCapture errors;
    // This is valid JSON, so parsing succeeds and the refusal has to come from the check on the
    // root's type.
    const std::string path = write_temp("array.json", "[1, 2, 3]");
    EXPECT_FALSE(layout.load_json(path));
    EXPECT_EQ(layout.segments.size(), 5u);
    EXPECT_EQ(layout.pockets.size(), 1u);
    EXPECT_EQ(layout.holes.size(), 1u);
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_THAT(errors.texts[0], HasSubstr(path));

    // Cleared so that the count below covers the second load alone: one failed load gives one
    // error.
    errors.texts.clear();
    const std::string missing = FIXTURES + "no_such_layout.json";
    EXPECT_FALSE(layout.load_json(missing));
    EXPECT_EQ(layout.segments.size(), 5u);
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_THAT(errors.texts[0], HasSubstr(missing));
}

TEST(TableLayoutReader, RadiusMismatchIsReportedAndLoadingGoesOn) {
    json doc = read_fixture("box_table.json");
    doc["ball_radius"] = 0.028575;
    const std::string path = write_json("radius.json", doc);
    ErrorCapture errors;
    TableLayout layout;
    EXPECT_TRUE(layout.load_json(path));
    EXPECT_EQ(layout.segments.size(), 4u);
    ASSERT_EQ(errors.texts.size(), 1u);
    // The message opens with a fixed file name whatever file was loaded. Only the path in brackets
    // tells which one it was.
    EXPECT_EQ(errors.texts[0],
              "table_layout.json was extracted for ball radius 0.028575 but C.R = 0.037835: re-run "
              "scripts/tools/extract_table_layout (" +
                  path + ")");

    // Within 1e-9 of R nothing is said.
    errors.texts.clear();
    // Half the tolerance, so the difference is real but must stay silent.
    doc["ball_radius"] = C::R + 5e-10;
    EXPECT_TRUE(layout.load_json(write_json("radius_close.json", doc)));
    EXPECT_TRUE(errors.texts.empty());
}

TEST(TableLayoutReader, LoadDefaultWithoutAFileKeepsTheDefaults) {
    ErrorCapture errors;
    const TableLayout layout = TableLayout::load_default(FIXTURES + "no_such_root");
    EXPECT_TRUE(layout.segments.empty());
    EXPECT_TRUE(layout.pockets.empty());
    EXPECT_TRUE(layout.holes.empty());
    EXPECT_TRUE(layout.vertices.empty());
    EXPECT_DOUBLE_EQ(layout.nose_x, 1.27);
    EXPECT_DOUBLE_EQ(layout.nose_y, 0.635);
    // load_json refuses a contact height of 0, so this value can only belong to a layout that was
    // not filled from a file.
    EXPECT_DOUBLE_EQ(layout.contact_height, 0.0);
    // Only the last text is examined, which leaves room for an error from the failed read before
    // the one from load_default.
    ASSERT_FALSE(errors.texts.empty());
    EXPECT_THAT(errors.texts.back(), HasSubstr("table_layout.json could not be loaded"));
    EXPECT_THAT(errors.texts.back(), HasSubstr("no_such_root/scripts/physics/table_layout.json"));
}

TEST(TableLayoutReader, OptionalKeysResetWhenAbsent) {
    json snooker = read_fixture("box_table.json");
    snooker["placement_d"] = true;
    snooker["baulk_x"] = -1.509797;
    snooker["d_radius"] = 0.420869;
    TableLayout layout;
    // The same object is loaded twice on purpose: values from the first file must not linger when
    // the second lacks the keys. The centre of the D takes its x from baulk_x and has y = 0.
    ASSERT_TRUE(layout.load_json(write_json("snooker.json", snooker)));
    EXPECT_TRUE(layout.placement_d);
    EXPECT_DOUBLE_EQ(layout.d_center.x, -1.509797);
    EXPECT_DOUBLE_EQ(layout.d_center.y, 0.0);
    EXPECT_DOUBLE_EQ(layout.d_radius, 0.420869);

    ASSERT_TRUE(layout.load_json(FIXTURES + "side_pocket.json"));
    EXPECT_FALSE(layout.placement_d);
    EXPECT_DOUBLE_EQ(layout.d_center.x, 0.0);
    EXPECT_DOUBLE_EQ(layout.d_radius, 0.0);
}

// Every broken file is refused whole: false, the previous layout intact, and
// an error that names the file.
TEST(TableLayoutReader, BrokenFilesLeaveTheLayoutUntouched) {
    const json good = read_fixture("corner_pocket.json");
    // Contact height must lie strictly between 0 and 2 R, so the cases below use both end values
    // themselves.
    const double two_r = 2.0 * C::R;
    const struct {
        const char* name;
        // std::function rather than a plain function pointer, because the contact_two_r edit
        // captures a value.
        std::function<void(json&)> edit;
        const char* reason;
    } cases[] = {
        {"missing_nose_x", [](json& d) { d.erase("nose_x"); }, "nose_x"},
        {"missing_ball_radius", [](json& d) { d.erase("ball_radius"); }, "ball_radius"},
        {"missing_pockets", [](json& d) { d.erase("pockets"); }, "pockets"},
        {"text_number", [](json& d) { d["nose_y"] = "0.635"; }, "nose_y"},
        {"zero_segment",
         [](json& d) { d["cushions"][3]["segments"][1]["b"] = d["cushions"][3]["segments"][1]["a"]; },
         "zero length"},
        {"zero_mouth", [](json& d) { d["pockets"][0]["tip_b"] = d["pockets"][0]["tip_a"]; }, "zero width"},
        {"contact_zero", [](json& d) { d["contact_height"] = 0.0; }, "contact_height"},
        {"contact_negative", [](json& d) { d["contact_height"] = -0.01; }, "contact_height"},
        {"contact_two_r", [two_r](json& d) { d["contact_height"] = two_r; }, "contact_height"},
        {"short_point", [](json& d) { d["cushions"][0]["points"][1] = json::array({1.0}); },
         "cushions[0].points[1]"},
        {"bad_hole", [](json& d) { d["hole_contours"][0]["points"] = json::array(); }, "hole"},
        {"bad_throat", [](json& d) { d["pockets"][0]["throat_width"] = nullptr; }, "pockets[0].throat_width"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so one broken key cannot hide behind the damage of an
        // earlier case.
        json doc = good;
        c.edit(doc);
        const std::string path = write_json(std::string(c.name) + ".json", doc);
        // The layout already in place comes from a different fixture than the broken file. Five
        // segments and Side_T, against six and Corner_TR, would expose a load that stored some
        // parts before it failed.
        TableLayout layout = load_fixture("side_pocket.json");
        ErrorCapture errors;
        EXPECT_FALSE(layout.load_json(path));
        EXPECT_EQ(layout.segments.size(), 5u);
        EXPECT_EQ(layout.vertices.size(), 10u);
        ASSERT_EQ(layout.pockets.size(), 1u);
        EXPECT_EQ(layout.pockets[0].name, "Side_T");
        EXPECT_EQ(layout.holes.size(), 1u);
        EXPECT_DOUBLE_EQ(layout.contact_height, 0.04805045);
        ASSERT_EQ(errors.texts.size(), 1u);
        EXPECT_THAT(errors.texts[0], HasSubstr(path));
        EXPECT_THAT(errors.texts[0], HasSubstr(c.reason));
    }
}

TEST(TableLayoutReader, NonFiniteAndTruncatedTextIsRefused) {
    std::ifstream in(FIXTURES + "box_table.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string overflow = text;
    // Edits the text rather than a json value, because dump writes a non-finite number as null.
    // 1e999 exceeds the largest double, about 1.8e308. If the fixture no longer contained 1.27,
    // replace would throw.
    overflow.replace(overflow.find("1.27"), 4, "1e999");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {{"overflow.json", overflow}, {"half.json", text.substr(0, text.size() / 2)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableLayout layout = load_fixture("side_pocket.json");
        ErrorCapture errors;
        const std::string path = write_temp(c.name, c.text);
        EXPECT_FALSE(layout.load_json(path));
        EXPECT_EQ(layout.segments.size(), 5u);
        EXPECT_DOUBLE_EQ(layout.nose_x, 1.27);
        ASSERT_EQ(errors.texts.size(), 1u);
        EXPECT_THAT(errors.texts[0], HasSubstr(path));
    }
}

TEST(TableLayoutGeometry, HoleEdgesFollowTheEvenOddRule) {
    Hole square;
    square.xs = {0, 1, 1, 0};
    square.ys = {0, 0, 1, 1};
    // The bounds are set by hand because this hole does not come from the reader. They must
    // enclose the points.
    square.lo_x = square.lo_y = 0;
    square.hi_x = square.hi_y = 1;
    const struct {
        double x, y;
        bool inside;
    } cases[] = {
        {0.5, 0.5, true},     {0.0, 0.5, true},   // the left edge counts in
        {1.0, 0.5, false},                        // the right edge does not
        {0.5, 0.0, true},     {0.5, 1.0, false},  // bottom in, top out
        {-1e-12, 0.5, false}, {0.5, 1.0 + 1e-12, false}, {2.0, 0.5, false},
    };
    for (const auto& c : cases) EXPECT_EQ(square.contains(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST(TableLayoutGeometry, DistancesAndBounds) {
    const TableLayout box = load_fixture("box_table.json");
    // Bottom cushion: projection clamped to its ends.
    const Seg& bottom = box.segments[0];
    EXPECT_DOUBLE_EQ(bottom.dist(0.0, 0.0), 0.635);
    // The point lies 3 beyond the end in x and 4 in y, so the nearest place is the end itself and
    // the distance is 5.
    EXPECT_DOUBLE_EQ(bottom.dist(1.27 + 3.0, -0.635 - 4.0), 5.0);
    // The top cushion is 0.635 - 0.5 = 0.135 away and the right one 1.27 - 1.0 = 0.27. The smaller
    // wins.
    EXPECT_DOUBLE_EQ(box.distance_to_cushions(1.0, 0.5), 0.135);
    EXPECT_DOUBLE_EQ(box.distance_to_cushions(Vec2{0.0, 0.0}), 0.635);
    // With no segments there is no nearest one, and infinity makes any "closer than" test fail.
    EXPECT_TRUE(std::isinf(TableLayout{}.distance_to_cushions(0.0, 0.0)));

    const TableLayout side = load_fixture("side_pocket.json");
    EXPECT_NEAR(side.pockets[0].dist(0.0, 0.7), 0.065, 1e-12);
    // The tip is at (0.08, 0.635), so the offsets are 0.3 and 0.4.
    EXPECT_NEAR(side.pockets[0].dist(0.38, 1.035), 0.5, 1e-12);

    const double edge_x = box.nose_x + C::TABLE_MARGIN;
    const double edge_y = box.nose_y + C::TABLE_MARGIN;
    EXPECT_TRUE(box.in_bounds(edge_x, edge_y));
    EXPECT_TRUE(box.in_bounds(-edge_x, -edge_y));
    // The edge itself is in bounds, and the next double outward is not. The second argument of
    // nextafter only sets the direction, so it must lie beyond the edge.
    EXPECT_FALSE(box.in_bounds(std::nextafter(edge_x, 2.0), 0.0));
    EXPECT_FALSE(box.in_bounds(0.0, std::nextafter(-edge_y, -2.0)));
}

// The layout files the game ships, as the simulation reads them. The table
// events skip every search for a ball inside the inner rectangle, which holds
// only if no cushion segment and no pocket line can be reached from there.
double rect_point_distance(double hx, double hy, Vec2 p) {
    // abs folds all four quarters into one, and max drops an axis on which the point is within the
    // box. With half sizes 1 and 0.5, the point (4, 4.5) exceeds them by 3 and 4, giving 5; a
    // point inside gives 0.
    return std::hypot(std::max(std::abs(p.x) - hx, 0.0), std::max(std::abs(p.y) - hy, 0.0));
}

double rect_segment_distance(double hx, double hy, Vec2 a, Vec2 b) {
    // Centred box against a segment: 0 when they meet, else the nearest of the
    // segment's ends to the box and of the box's corners to the segment.
    const Vec2 d = b - a;
    // lo and hi bound the part of the segment, as a fraction from a to b, that is inside the box
    // on the axes handled so far. They meet if some part is left after both axes.
    double lo = 0.0, hi = 1.0;
    const double p[2] = {a.x, a.y}, v[2] = {d.x, d.y}, h[2] = {hx, hy};
    bool meets = true;
    for (int k = 0; k < 2 && meets; ++k) {
        // Parallel to this pair of sides: dividing by v would fail, and the segment is either
        // between them along its whole length or nowhere.
        if (v[k] == 0.0) {
            meets = std::abs(p[k]) <= h[k];
            continue;
        }
        // Where the segment's line crosses the two sides. For hx = 1 and a segment from x = -3 to
        // 3 they are 2/6 and 4/6. A segment running the other way gives them in falling order,
        // hence the swap.
        double t0 = (-h[k] - p[k]) / v[k], t1 = (h[k] - p[k]) / v[k];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        meets = lo <= hi;
    }
    if (meets) return 0.0;
    // Reached only when the segment misses the box. The divisions by length need a and b to
    // differ, which holds for loaded segments because the reader refuses zero length.
    Seg s;
    s.ax = a.x, s.ay = a.y;
    s.length = d.length();
    s.ux = d.x / s.length, s.uy = d.y / s.length;
    double best = std::min(rect_point_distance(hx, hy, a), rect_point_distance(hx, hy, b));
    for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0}) best = std::min(best, s.dist(sx * hx, sy * hy));
    return best;
}

TEST(ShippedLayouts, TheInnerRectangleReachesNoCushionOrMouth) {
    const struct {
        const char* file;
        std::size_t pockets;
    } files[] = {{"scripts/physics/table_layout.json", 6},
                 {"scripts/game/snooker_layout.json", 6},
                 {"scripts/game/carom_layout.json", 0}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        ErrorCapture errors;
        TableLayout t;
        ASSERT_TRUE(t.load_json(std::string(VELK_RES_ROOT) + "/" + f.file));
        EXPECT_TRUE(errors.texts.empty());
        EXPECT_EQ(t.pockets.size(), f.pockets);
        // The cushion model needs the contact between the cloth and the top of the ball.
        EXPECT_GT(t.contact_height, 0.0);
        EXPECT_LT(t.contact_height, 2 * C::R);
        // The height of the contact above the ball's centre, in radii. With R = 0.037835, a
        // contact height of 0.04805045 gives 0.27.
        EXPECT_NEAR(t.contact_sin_theta, (t.contact_height - C::R) / C::R, 1e-6);
        // A ball centre at the edge of this rectangle is still R plus a micrometre from the
        // straight noses. The extra micrometre keeps rounding from turning the comparisons with R
        // below into failures.
        const double hx = t.nose_x - C::R - 0.000001;
        const double hy = t.nose_y - C::R - 0.000001;
        for (const Seg& s : t.segments) {
            EXPECT_GE(rect_segment_distance(hx, hy, {s.ax, s.ay}, {s.bx, s.by}), C::R)
                << s.ax << ", " << s.ay << " - " << s.bx << ", " << s.by;
        }
        for (const Vec2& v : t.vertices)
            EXPECT_GE(rect_point_distance(hx, hy, v), C::R) << v.x << ", " << v.y;
        // A ball is pocketed with its centre R beyond the mouth line: no
        // corner of the inner rectangle gets there.
        for (const Pocket& p : t.pockets) {
            // The signed distance to the mouth line changes linearly across the rectangle, so its
            // smallest value is at a corner and four checks cover the whole area.
            for (double sx : {-1.0, 1.0})
                for (double sy : {-1.0, 1.0})
                    EXPECT_GT((sx * hx - p.ax) * p.nx + (sy * hy - p.ay) * p.ny, -C::R) << p.name;
        }
        // An index of -1 would mean a hole whose name matches no pocket. For the carom table,
        // which has no pockets, this also means that no hole may be present.
        for (const Hole& h : t.holes) EXPECT_GE(h.pocket_index, 0) << h.name;
    }
}

TEST(ShippedLayouts, LoadDefaultReadsThePoolTable) {
    ErrorCapture errors;
    // Called without a root, so this exercises the default path, unlike the earlier test that
    // passes a directory with no file in it.
    const TableLayout pool = TableLayout::load_default();
    EXPECT_TRUE(errors.texts.empty());
    EXPECT_EQ(pool.pockets.size(), 6u);
    EXPECT_EQ(pool.holes.size(), 6u);
    EXPECT_FALSE(pool.placement_d);
    EXPECT_DOUBLE_EQ(pool.nose_x, 1.27);
    EXPECT_DOUBLE_EQ(pool.nose_y, 0.635);
}

}  // namespace
}  // namespace velk
