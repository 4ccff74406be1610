// TableLayout::load_json on a layout file of any bytes.
#include <cmath>
#include <string>

#include "fuzz/fuzz_target.h"
#include "physics/error_log.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"

namespace velk::fuzz {

namespace {

// Loads any bytes as a layout file over a copy of the default table and checks both outcomes: a
// refused file must leave the copy as it was, and an accepted one must hold sound geometry. The
// sink set in init keeps the latest physics error here; read empties it before each load and
// returns it as the reason for a refusal.
std::string last_error;

// A NaN or infinite part fails as well, because the comparison is then false.
bool unit(double x, double y) { return std::abs(std::hypot(x, y) - 1.0) < 1e-9; }

// Compares the four lists by length and five measures by value; exact == is right for numbers that
// should not have been touched.
bool same(const TableLayout& a, const TableLayout& b) {
    return a.segments.size() == b.segments.size() && a.pockets.size() == b.pockets.size() &&
           a.holes.size() == b.holes.size() && a.vertices.size() == b.vertices.size() &&
           a.nose_x == b.nose_x && a.nose_y == b.nose_y && a.contact_height == b.contact_height &&
           a.placement_d == b.placement_d && a.d_radius == b.d_radius;
}

void check_sound(const TableLayout& t) {
    check(t.contact_height > 0.0 && t.contact_height < 2.0 * C::R, "contact height outside (0, 2R)");
    for (const Seg& s : t.segments) {
        // Infinity would pass the test for a positive length, so finiteness is asked for
        // separately.
        check(std::isfinite(s.length) && s.length > 0.0, "a segment without a length");
        check(unit(s.ux, s.uy) && unit(s.nx, s.ny), "a segment's direction or normal is not a unit vector");
        // For two unit vectors the dot product is 0 at a right angle.
        check(std::abs(s.ux * s.nx + s.uy * s.ny) < 1e-9, "a segment's normal is not square to it");
    }
    for (const Pocket& p : t.pockets) {
        check(std::isfinite(p.length) && p.length > 0.0, "a pocket mouth without a width");
        check(unit(p.ux, p.uy) && unit(p.nx, p.ny), "a pocket's direction or normal is not a unit vector");
        check(std::isfinite(p.throat_width), "a pocket's throat is not finite");
    }
    for (const Hole& h : t.holes) {
        check(h.xs.size() == h.ys.size() && h.xs.size() >= 3, "a hole outline of fewer than 3 points");
        // -1 stands for a hole without a pocket, so the names are compared only from 0 up.
        check(h.pocket_index >= -1 && h.pocket_index < int(t.pockets.size()), "a hole's pocket is out of range");
        if (h.pocket_index >= 0) check(t.pockets[std::size_t(h.pocket_index)].name == h.name, "a hole names another pocket");
        for (std::size_t i = 0; i < h.xs.size(); ++i)
            check(h.xs[i] >= h.lo_x && h.xs[i] <= h.hi_x && h.ys[i] >= h.lo_y && h.ys[i] <= h.hi_y,
                  "a hole point outside its box");
        // The answer is not used; the query only has to get through this outline, as do the two
        // table queries at the end.
        h.contains(0.5 * (h.lo_x + h.hi_x), 0.5 * (h.lo_y + h.hi_y));
    }
    t.distance_to_cushions(0.1, -0.2);
    t.in_bounds(0.3, 0.4);
}

}  // namespace

void init() {
    set_error_sink([](std::string_view text) { last_error = std::string(text); });
}

Outcome read(const std::uint8_t* data, std::size_t size) {
    // The default table is read once and kept for later inputs; each input gets its own fresh copy
    // to load over.
    static const TableLayout pool = TableLayout::load_default();
    TableLayout layout = pool;
    last_error.clear();
    const bool ok_read = layout.load_json(write_file("layout.json", data, size));
    if (!ok_read) {
        check(same(layout, pool), "a refused file changed the layout");
        return refused(last_error);
    }
    check_sound(layout);
    return ok();
}

}  // namespace velk::fuzz
