#pragma once
// A coarse grid over a table's cushion segments and vertices, so that a
// ball's table events look only at the features near its path. It answers
// with a superset of the features the exact tests would keep: the callers
// still run those tests, in index order, so what they find is unchanged.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/vec2.h"

namespace velk {

struct Seg;

class FeatureGrid {
public:
    static constexpr int MAX_WORDS = 4;  // features of one kind the grid can hold: 64 each
    static constexpr std::size_t MIN_SEGMENTS = 16;
    using Mask = std::array<std::uint64_t, MAX_WORDS>;

    // Builds the grid; a layout with fewer than MIN_SEGMENTS segments, or more
    // features of a kind than a mask holds, gets none (its callers scan every
    // feature).
    void build(const std::vector<Seg>& segments, const std::vector<Vec2>& vertices);
    // True when the grid was built for this many features.
    bool covers(std::size_t segments, std::size_t vertices) const {
        return _built && segments == _nseg && vertices == _nvert;
    }

    // Segments whose box, grown by `margin`, may meet the box [lo_x, hi_x] x
    // [lo_y, hi_y], for a margin up to the one the grid was built with; the
    // same for vertices.
    Mask segments_near(double lo_x, double hi_x, double lo_y, double hi_y) const;
    Mask vertices_near(double lo_x, double hi_x, double lo_y, double hi_y) const;
    // Segments whose line the point may lie on or behind (within R of it):
    // every segment for a point off the grid.
    Mask segments_behind(double x, double y) const;

    // Calls f(index) for every feature a mask names, in index order.
    template <class F>
    static void for_each(const Mask& m, F&& f) {
        for (std::size_t word = 0; word < m.size(); ++word)
            for (std::uint64_t bits = m[word]; bits != 0; bits &= bits - 1)
                f(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }

    // The margin every query may use: a ball's radius and the slack of the
    // exact tests.
    static double margin();

private:
    bool _built = false;
    std::size_t _nseg = 0, _nvert = 0;
    int _ws = 0, _wv = 0;  // words per mask
    double _x0 = 0, _y0 = 0, _inv = 1;
    int _nx = 0, _ny = 0;
    std::vector<std::uint64_t> _col_seg, _row_seg, _col_vert, _row_vert, _behind;

    int _cell_x(double x) const;  // clamped to the grid
    int _cell_y(double y) const;
    Mask _near(const std::vector<std::uint64_t>& cols, const std::vector<std::uint64_t>& rows, int words,
               std::size_t count, double lo_x, double hi_x, double lo_y, double hi_y) const;
};

}  // namespace velk
