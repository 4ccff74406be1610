// Writes assets/table/logo_mask.png, the table's centre logo mask, into the
// resource root (VELK_RES_ROOT when set, else the build's).
#include <iostream>

#include "engine/core/paths.h"
#include "tools/logo_mask.h"

int main() { return velk::tools::logo_mask_main(velk::Paths::res_root().string(), std::cout, std::cerr); }
