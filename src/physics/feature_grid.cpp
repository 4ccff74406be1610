#include "physics/feature_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "physics/physics_constants.h"
#include "physics/table_layout.h"

namespace velk {
namespace {

constexpr double CELL = 0.1;  // m
// m: beyond the exact tests' own slack (1e-6), room for their rounding.
constexpr double SLACK = 1e-9;

void set_bit(std::vector<std::uint64_t>& words, int row, int per_row, std::size_t bit) {
    words[static_cast<std::size_t>(row) * static_cast<std::size_t>(per_row) + bit / 64] |= std::uint64_t{1}
                                                                                            << (bit % 64);
}

// Appends the levels of a range-union table: level l holds, per cell, the
// union of the 2^l cells from it on (clipped at the last).
void add_levels(std::vector<std::uint64_t>& table, int cells, int words) {
    const std::size_t w = static_cast<std::size_t>(words), n = static_cast<std::size_t>(cells);
    for (std::size_t span = 1; 2 * span <= n; span *= 2) {
        const std::size_t prev = table.size() - n * w;
        table.resize(table.size() + n * w);
        const std::size_t at = prev + n * w;
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t k = 0; k < w; ++k)
                table[at + c * w + k] = table[prev + c * w + k] | table[prev + std::min(c + span, n - 1) * w + k];
    }
}

FeatureGrid::Mask all_of(std::size_t count) {
    FeatureGrid::Mask m{};
    for (std::size_t b = 0; b < count; ++b) m[b / 64] |= std::uint64_t{1} << (b % 64);
    return m;
}

}  // namespace

double FeatureGrid::margin() { return C::R + 1e-6 + SLACK; }

int FeatureGrid::_cell_x(double x) const {
    const double d = (x - _x0) * _inv;
    if (!(d > 0.0)) return 0;
    return d >= _nx ? _nx - 1 : static_cast<int>(d);
}

int FeatureGrid::_cell_y(double y) const {
    const double d = (y - _y0) * _inv;
    if (!(d > 0.0)) return 0;
    return d >= _ny ? _ny - 1 : static_cast<int>(d);
}

void FeatureGrid::build(const std::vector<Seg>& segments, const std::vector<Vec2>& vertices) {
    *this = FeatureGrid();
    if (segments.size() > 64 * MAX_WORDS || vertices.size() > 64 * MAX_WORDS) return;
    // A few cushions are scanned faster than looked up.
    if (segments.size() < MIN_SEGMENTS) return;
    const double m = margin();
    double lo_x = INFINITY, hi_x = -INFINITY, lo_y = INFINITY, hi_y = -INFINITY;
    auto grow = [&](double x, double y) {
        lo_x = std::min(lo_x, x);
        hi_x = std::max(hi_x, x);
        lo_y = std::min(lo_y, y);
        hi_y = std::max(hi_y, y);
    };
    for (const Seg& s : segments) {
        grow(s.ax, s.ay);
        grow(s.bx, s.by);
    }
    for (const Vec2 q : vertices) grow(q.x, q.y);
    if (!std::isfinite(lo_x) || !std::isfinite(hi_x) || !std::isfinite(lo_y) || !std::isfinite(hi_y)) return;
    // Every feature's grown box lies inside the grid, so clamping a query
    // to the grid loses none of them.
    const double pad = m + CELL;
    _x0 = lo_x - pad;
    _y0 = lo_y - pad;
    _inv = 1.0 / CELL;
    _nx = static_cast<int>((hi_x + pad - _x0) * _inv) + 1;
    _ny = static_cast<int>((hi_y + pad - _y0) * _inv) + 1;
    if (_nx > 4096 || _ny > 4096) return;  // a table kilometres wide: scan everything
    _nseg = segments.size();
    _nvert = vertices.size();
    _ws = static_cast<int>((_nseg + 63) / 64);
    _wv = static_cast<int>((_nvert + 63) / 64);
    _col_seg.assign(static_cast<std::size_t>(_nx * _ws), 0);
    _row_seg.assign(static_cast<std::size_t>(_ny * _ws), 0);
    _col_vert.assign(static_cast<std::size_t>(_nx * _wv), 0);
    _row_vert.assign(static_cast<std::size_t>(_ny * _wv), 0);
    _behind.assign(static_cast<std::size_t>(_nx * _ny * _ws), 0);
    // A feature is in every column and row its grown box reaches, found with
    // the very cell function the queries use: overlapping intervals share a cell.
    auto mark = [&](std::vector<std::uint64_t>& cols, std::vector<std::uint64_t>& rows, int words, std::size_t bit,
                    double x0, double x1, double y0, double y1) {
        for (int c = _cell_x(x0 - m); c <= _cell_x(x1 + m); ++c) set_bit(cols, c, words, bit);
        for (int r = _cell_y(y0 - m); r <= _cell_y(y1 + m); ++r) set_bit(rows, r, words, bit);
    };
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Seg& s = segments[i];
        mark(_col_seg, _row_seg, _ws, i, std::min(s.ax, s.bx), std::max(s.ax, s.bx), std::min(s.ay, s.by),
             std::max(s.ay, s.by));
    }
    for (std::size_t i = 0; i < vertices.size(); ++i)
        mark(_col_vert, _row_vert, _wv, i, vertices[i].x, vertices[i].x, vertices[i].y, vertices[i].y);
    for (auto* table : {&_col_seg, &_col_vert}) add_levels(*table, _nx, table == &_col_seg ? _ws : _wv);
    for (auto* table : {&_row_seg, &_row_vert}) add_levels(*table, _ny, table == &_row_seg ? _ws : _wv);
    // Behind a segment's line: its gap (distance beyond R along the normal)
    // is linear, so a cell holds a point with gap <= 0 when one of its
    // corners does; cells are grown a little against the cell function's rounding.
    constexpr double GROW = 1e-6;
    for (int cy = 0; cy < _ny; ++cy) {
        for (int cx = 0; cx < _nx; ++cx) {
            const double xs[2] = {_x0 + cx * CELL - GROW, _x0 + (cx + 1) * CELL + GROW};
            const double ys[2] = {_y0 + cy * CELL - GROW, _y0 + (cy + 1) * CELL + GROW};
            for (std::size_t i = 0; i < segments.size(); ++i) {
                const Seg& s = segments[i];
                double least = INFINITY;
                for (const double x : xs)
                    for (const double y : ys) least = std::min(least, (x - s.ax) * s.nx + (y - s.ay) * s.ny - C::R);
                if (least <= 1e-6) set_bit(_behind, cy * _nx + cx, _ws, i);
            }
        }
    }
    _built = true;
}

FeatureGrid::Mask FeatureGrid::_near(const std::vector<std::uint64_t>& cols, const std::vector<std::uint64_t>& rows,
                                     int words, std::size_t count, double lo_x, double hi_x, double lo_y,
                                     double hi_y) const {
    if (!(lo_x <= hi_x && lo_y <= hi_y)) return all_of(count);
    Mask m{};
    const std::size_t w = static_cast<std::size_t>(words);
    // Each level of the tables holds the union over 2^level cells from each
    // cell on: a range is the union of two blocks of one level.
    auto range = [w](const std::vector<std::uint64_t>& table, int cells, int a, int b, std::size_t k) {
        const int level = std::bit_width(static_cast<unsigned>(b - a + 1)) - 1;
        const std::size_t base = static_cast<std::size_t>(level) * static_cast<std::size_t>(cells);
        return table[(base + static_cast<std::size_t>(a)) * w + k] |
               table[(base + static_cast<std::size_t>(b - (1 << level) + 1)) * w + k];
    };
    const int cx0 = _cell_x(lo_x), cx1 = _cell_x(hi_x), cy0 = _cell_y(lo_y), cy1 = _cell_y(hi_y);
    for (std::size_t k = 0; k < w; ++k) m[k] = range(cols, _nx, cx0, cx1, k) & range(rows, _ny, cy0, cy1, k);
    return m;
}

FeatureGrid::Mask FeatureGrid::segments_near(double lo_x, double hi_x, double lo_y, double hi_y) const {
    return _near(_col_seg, _row_seg, _ws, _nseg, lo_x, hi_x, lo_y, hi_y);
}

FeatureGrid::Mask FeatureGrid::vertices_near(double lo_x, double hi_x, double lo_y, double hi_y) const {
    return _near(_col_vert, _row_vert, _wv, _nvert, lo_x, hi_x, lo_y, hi_y);
}

FeatureGrid::Mask FeatureGrid::segments_behind(double x, double y) const {
    const double dx = (x - _x0) * _inv, dy = (y - _y0) * _inv;
    if (!(dx >= 0.0 && dx < _nx && dy >= 0.0 && dy < _ny)) return all_of(_nseg);
    Mask m{};
    const std::size_t at = static_cast<std::size_t>(static_cast<int>(dy) * _nx + static_cast<int>(dx)) *
                           static_cast<std::size_t>(_ws);
    for (int k = 0; k < _ws; ++k) m[static_cast<std::size_t>(k)] = _behind[at + static_cast<std::size_t>(k)];
    return m;
}

}  // namespace velk
