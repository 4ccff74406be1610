/*
 * Approximates an equirectangular environment picture by nine colour coefficients over direction,
 * a second-order polynomial on the sphere. mip_chain prepares ever smaller copies, sample reads
 * them at a chosen blur, and fit samples a fixed grid of directions, gathers weighted
 * least-squares sums and solves them. evaluate turns the coefficients back into a colour, which
 * fit also uses to measure its worst error. Directions and picture coordinates must follow one
 * mapping throughout: fit uses the inverse of equirect_uv.
 */
#include "engine/render/env_fit.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace velk::env_fit {

namespace {

constexpr double PI = 3.14159265358979323846;

// One constant, three linear and five quadratic terms. The order must match evaluate, since each
// coefficient is tied to its term by index alone. Straight up, (0, 1, 0), gives 1 at indices 0 and
// 2, 2 at index 8 and 0 elsewhere.
std::array<double, 9> basis(glm::dvec3 d) {
    return {1.0, d.x, d.y, d.z, d.x * d.y, d.y * d.z, d.x * d.z, d.x * d.x - d.z * d.z, 3.0 * d.y * d.y - 1.0};
}

glm::vec3 texel(const FloatImage& im, int x, int y, bool repeat) {
    // The second modulo brings negative columns into range: for x = -1 and width 8, -1 + 8 = 7,
    // the last column. Rows always clamp, as the picture does not wrap over the poles.
    x = repeat ? ((x % im.width) + im.width) % im.width : std::clamp(x, 0, im.width - 1);
    y = std::clamp(y, 0, im.height - 1);
    const float* p = &im.pixels[(std::size_t(y) * std::size_t(im.width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

glm::vec3 bilinear(const FloatImage& im, glm::vec2 uv, bool repeat) {
    // Texel centres lie at half steps, hence the 0.5. With width 8, u = 0.5 gives 3.5: texels 3
    // and 4, half each.
    const float sx = uv.x * float(im.width) - 0.5f, sy = uv.y * float(im.height) - 0.5f;
    const float fx = std::floor(sx), fy = std::floor(sy);
    const int x = int(fx), y = int(fy);
    const float ax = sx - fx, ay = sy - fy;
    const glm::vec3 top = texel(im, x, y, repeat) * (1.0f - ax) + texel(im, x + 1, y, repeat) * ax;
    const glm::vec3 bottom = texel(im, x, y + 1, repeat) * (1.0f - ax) + texel(im, x + 1, y + 1, repeat) * ax;
    return top * (1.0f - ay) + bottom * ay;
}

// Solves the 9x9 system a x = b in place (Gauss with partial pivoting).
void solve(std::array<std::array<double, 9>, 9>& a, std::array<glm::dvec3, 9>& b) {
    for (int col = 0; col < 9; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 9; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        // Clears the column above the pivot as well as below it, so the matrix ends up diagonal
        // and the last loop only divides. A column whose pivot is zero is skipped, and its unknown
        // becomes zero instead of a division by zero.
        for (int r = 0; r < 9; ++r) {
            if (r == col || a[col][col] == 0.0) continue;
            const double k = a[r][col] / a[col][col];
            for (int c = col; c < 9; ++c) a[r][c] -= k * a[col][c];
            b[r] -= k * b[col];
        }
    }
    for (int r = 0; r < 9; ++r) b[r] = a[r][r] != 0.0 ? b[r] / a[r][r] : glm::dvec3(0.0);
}

}  // namespace

std::vector<FloatImage> mip_chain(const FloatImage& image) {
    std::vector<FloatImage> chain{image};
    // Each side halves, rounding down but not below 1, until both are 1: 8x4 gives 4x2, 2x1, 1x1.
    // Level 0 is a copy of the input.
    while (chain.back().width > 1 || chain.back().height > 1) {
        // This reference points into chain and is valid only until the push_back below, which may
        // move the elements.
        const FloatImage& src = chain.back();
        FloatImage dst;
        dst.width = std::max(1, src.width / 2);
        dst.height = std::max(1, src.height / 2);
        dst.pixels.resize(std::size_t(dst.width) * std::size_t(dst.height) * 4);
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    float sum = 0.0f;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            // The clamp matters only once a side is down to 1: the single row or
                            // column is then read twice, so the factor 0.25 still gives an
                            // average.
                            const int sx = std::min(x * 2 + dx, src.width - 1), sy = std::min(y * 2 + dy, src.height - 1);
                            sum += src.pixels[(std::size_t(sy) * std::size_t(src.width) + std::size_t(sx)) * 4 + std::size_t(c)];
                        }
                    dst.pixels[(std::size_t(y) * std::size_t(dst.width) + std::size_t(x)) * 4 + std::size_t(c)] = sum * 0.25f;
                }
        chain.push_back(std::move(dst));
    }
    return chain;
}

glm::vec3 sample(const std::vector<FloatImage>& chain, glm::vec2 uv, float lod, bool repeat) {
    if (chain.empty()) return glm::vec3(0.0f);
    // Blends the two nearest levels: lod 1.25 takes 0.75 of level 1 and 0.25 of level 2. Values
    // beyond the chain use its end levels.
    lod = std::clamp(lod, 0.0f, float(chain.size() - 1));
    const int l0 = int(std::floor(lod));
    const int l1 = std::min(l0 + 1, int(chain.size()) - 1);
    const float t = lod - float(l0);
    const glm::vec3 a = bilinear(chain[std::size_t(l0)], uv, repeat);
    return t > 0.0f ? a * (1.0f - t) + bilinear(chain[std::size_t(l1)], uv, repeat) * t : a;
}

// The direction must not be zero, as it is normalised. (0, 0, -1) lands in the centre at (0.5,
// 0.5), and (1, 0, 0) at u = 0.75. The clamp keeps rounding just past 1 from making acos return
// NaN.
glm::vec2 equirect_uv(glm::vec3 d) {
    d = glm::normalize(d);
    return {float(std::atan2(double(d.x), double(-d.z)) / (2.0 * PI) + 0.5),
            float(std::acos(std::clamp(double(d.y), -1.0, 1.0)) / PI)};
}

Fit fit(const std::vector<FloatImage>& chain, float lod, bool repeat) {
    // Cells of an equirectangular grid, each weighted by its solid angle.
    constexpr int W = 128, H = 64;
    std::vector<glm::vec3> values(std::size_t(W) * H);
    std::vector<glm::dvec3> dirs(values.size());
    std::array<std::array<double, 9>, 9> ata{};
    std::array<glm::dvec3, 9> atb{};
    Fit f;
    for (int j = 0; j < H; ++j) {
        // Samples sit at cell centres. The weight sin(theta) is about 0.025 in the first row and
        // nearly 1 at the equator, so the crowded polar cells do not dominate. The constant part
        // of the solid angle is left out because it scales both sides of the system alike.
        const double v = (j + 0.5) / H, theta = PI * v, w = std::sin(theta);
        for (int i = 0; i < W; ++i) {
            const double u = (i + 0.5) / W, phi = 2.0 * PI * (u - 0.5);
            const glm::dvec3 d(std::sin(theta) * std::sin(phi), std::cos(theta), -std::sin(theta) * std::cos(phi));
            const glm::vec3 s = sample(chain, {float(u), float(v)}, lod, repeat);
            const std::size_t k = std::size_t(j) * W + std::size_t(i);
            values[k] = s;
            dirs[k] = d;
            f.peak = std::max({f.peak, s.r, s.g, s.b});
            const auto b = basis(d);
            for (int r = 0; r < 9; ++r) {
                for (int c = 0; c < 9; ++c) ata[r][c] += w * b[r] * b[c];
                // The matrix is the same for red, green and blue, so one solve handles all three
                // as a vector right-hand side.
                atb[r] += w * b[r] * glm::dvec3(s);
            }
        }
    }
    solve(ata, atb);
    for (int r = 0; r < 9; ++r) f.c[std::size_t(r)] = glm::vec3(atb[r]);
    // Needs the finished coefficients, hence a second pass over the stored samples. This error is
    // unweighted: a polar cell counts as much as one at the equator.
    for (std::size_t k = 0; k < values.size(); ++k) {
        const glm::vec3 e = glm::abs(evaluate(f, glm::vec3(dirs[k])) - values[k]);
        f.max_error = std::max({f.max_error, e.r, e.g, e.b});
    }
    return f;
}

// Expects a unit direction, as used in the fit. The result is not clamped, so a channel can come
// out negative near strong contrasts.
glm::vec3 evaluate(const Fit& f, glm::vec3 d) {
    const auto& c = f.c;
    return c[0] + c[1] * d.x + c[2] * d.y + c[3] * d.z + c[4] * (d.x * d.y) + c[5] * (d.y * d.z) +
           c[6] * (d.x * d.z) + c[7] * (d.x * d.x - d.z * d.z) + c[8] * (3.0f * d.y * d.y - 1.0f);
}

}  // namespace velk::env_fit
