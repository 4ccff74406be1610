// Writes scripts/physics/table_layout.json from the pool table model.
#include "tools/layout_extractor.h"

int main(int argc, char** argv) {
    return velk::tools::extractor_main(velk::tools::pool_extractor_config(), argc, argv);
}
