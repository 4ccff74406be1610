/*
 * Paints a panorama of soft light boxes over a dark surround and writes it as an EXR file. For
 * each pixel, paint turns row and column into a direction, projects that onto the plane of each
 * box and adds up the light found there. studio_env_main reads the two scales from the command
 * line, creates the folder and saves the result.
 */
#include "tools/studio_env.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace velk::tools {
namespace {

// c points to the middle of the box and u along its width. The half sizes hw and hh are measured
// on a plane at distance 1, so 0.3 reaches about 17 degrees to each side; f is half the width of
// the soft edge.
struct LightBox {
    glm::dvec3 c;
    glm::dvec3 u;
    double hw, hh, f, intensity;
};

// Directions in scene axes (y up); the panorama's middle column looks toward -z.
constexpr LightBox BOXES[6] = {
    {{0, 1, 0}, {1, 0, 0}, 0.3, 0.12, 0.1, 4.5},          // straight overhead
    {{0.55, 0.84, 0}, {0, 0, 1}, 0.6, 0.12, 0.12, 1.5},   // toward +x, 57 degrees up
    {{-0.55, 0.84, 0}, {0, 0, 1}, 0.6, 0.12, 0.12, 1.5},  // toward -x
    {{0, 0.82, -0.57}, {1, 0, 0}, 0.9, 0.16, 0.14, 1.3},  // toward -z, 55 degrees up
    {{0, 0.82, 0.57}, {1, 0, 0}, 0.9, 0.16, 0.14, 1.3},   // toward +z
    {{0, 0.42, -0.9}, {1, 0, 0}, 0.45, 0.09, 0.1, 1.5},   // toward -z, 25 degrees up
};

// Rises from 0 at lower to 1 at upper, with 0.5 midway and level ends. The bounds must differ, or
// the division fails.
double smoothstep(double lower, double upper, double value) {
    const double t = std::clamp((value - lower) / (upper - lower), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

struct BoxFrame {
    glm::dvec3 c, u, v;
    const LightBox* box;
};

}  // namespace

FloatImage StudioEnv::paint(double base_scale, double box_scale) {
    BoxFrame frames[6];
    for (int i = 0; i < 6; ++i) {
        const LightBox& b = BOXES[i];
        const glm::dvec3 c = glm::normalize(b.c);
        // Removes any part of u that lies along c, so the axes are at right angles even for a
        // tilted u. A u parallel to c would leave nothing to normalize.
        const glm::dvec3 u = glm::normalize(b.u - c * glm::dot(b.u, c));
        frames[i] = {c, u, glm::normalize(glm::cross(c, u)), &b};
    }
    FloatImage img;
    img.width = W;
    img.height = H;
    img.pixels.assign(static_cast<std::size_t>(W) * H * 4, 0.0f);
    constexpr double PI = 3.14159265358979323846;
    for (int y = 0; y < H; ++y) {
        // The half steps aim at pixel centres: row 0 looks about 89.6 degrees up and the last row
        // as far down.
        const double el = (0.5 - (y + 0.5) / H) * PI;
        for (int x = 0; x < W; ++x) {
            const double az = ((x + 0.5) / W - 0.5) * 2.0 * PI;
            const glm::dvec3 d{std::sin(az) * std::cos(el), std::sin(el), -std::cos(az) * std::cos(el)};
            double light = 0.0;
            for (const BoxFrame& f : frames) {
                const double dc = glm::dot(d, f.c);
                // Directions behind the box must be skipped too, as dividing by a negative dc
                // would paint a mirrored copy on the opposite side.
                if (dc <= 0.05) continue;  // more than about 87 degrees off the box
                const double px = glm::dot(d, f.u) / dc;
                const double py = glm::dot(d, f.v) / dc;
                const LightBox& b = *f.box;
                // For the overhead box (hw 0.3, f 0.1) the light is full up to 0.2, half at 0.3
                // and gone from 0.4. Where f exceeds hh, as in the last box, even the middle is
                // slightly dimmed, to about 0.993.
                const double mx = 1.0 - smoothstep(b.hw - b.f, b.hw + b.f, std::abs(px));
                const double my = 1.0 - smoothstep(b.hh - b.f, b.hh + b.f, std::abs(py));
                light += b.intensity * mx * my;
            }
            light *= box_scale;
            float* p = &img.pixels[(static_cast<std::size_t>(y) * W + x) * 4];
            // The same light goes into all three channels, so the boxes are white over the tinted
            // base. Values above 1 are kept.
            for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<float>(BASE_COLOR[ch] * base_scale + light);
            p[3] = 1.0f;
        }
    }
    return img;
}

double StudioEnv::read_number(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // Text such as "1e999" overflows to infinity and gives 0, as does text with no number; "0.5x"
    // gives 0.5.
    if (end == begin || !std::isfinite(v)) return 0.0;
    return v;
}

int studio_env_main(int argc, char** argv, const std::string& res_root, std::ostream& out, std::ostream& err) {
    double base_scale = StudioEnv::DEFAULT_BASE_SCALE;
    double box_scale = StudioEnv::DEFAULT_BOX_SCALE;
    if (argc > 1) base_scale = StudioEnv::read_number(argv[1]);
    if (argc > 2) box_scale = StudioEnv::read_number(argv[2]);  // further arguments are ignored

    const std::filesystem::path path = std::filesystem::path(res_root) / StudioEnv::OUT;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    // The image is painted only if the folder step succeeded, and ec later decides which reason is
    // printed.
    if (ec || !image_io::save_exr(path.string(), StudioEnv::paint(base_scale, box_scale), &error)) {
        err << "studio env yazilamadi: " << StudioEnv::OUT << ": "
            << (ec ? "cannot create " + path.parent_path().string() + ": " + ec.message() : error) << "\n";
        return 1;
    }
    out << "studio env yazildi: " << StudioEnv::OUT << " err=0\n";
    return 0;
}

}  // namespace velk::tools
