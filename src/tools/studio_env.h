#pragma once
// The studio reflection panorama: a dark blue surround with six soft light
// boxes overhead and around the table, painted as an equirectangular image.
#include <iosfwd>
#include <string>

#include "engine/render/image.h"

namespace velk::tools {

struct StudioEnv {
    static constexpr int W = 512;
    static constexpr int H = 256;
    static constexpr double BASE_COLOR[3] = {0.107, 0.147, 0.214};
    static constexpr double DEFAULT_BASE_SCALE = 0.12;
    static constexpr double DEFAULT_BOX_SCALE = 1.0;
    static constexpr const char* OUT = "assets/env/studio_reflect.exr";

    // RGBA float, alpha 1 everywhere, top row first.
    static FloatImage paint(double base_scale = DEFAULT_BASE_SCALE, double box_scale = DEFAULT_BOX_SCALE);

    // A command-line number: the leading decimal number of the text, 0 when
    // there is none (or it is not finite).
    static double read_number(const std::string& text);
};

// gen_studio_env [base_scale [box_scale]]: writes OUT under the resource root
// `res_root` (creating its folder) and prints the line the build log shows.
// Returns the exit code: 0 when written, 1 when the file could not be written.
int studio_env_main(int argc, char** argv, const std::string& res_root, std::ostream& out, std::ostream& err);

}  // namespace velk::tools
