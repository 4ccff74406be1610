// Writes assets/env/studio_reflect.exr, the table's reflection panorama, into
// the resource root (VELK_RES_ROOT when set, else the build's).
#include <iostream>

#include "engine/core/paths.h"
#include "tools/studio_env.h"

int main(int argc, char** argv) {
    return velk::tools::studio_env_main(argc, argv, velk::Paths::res_root().string(), std::cout, std::cerr);
}
