// Writes scripts/game/snooker_layout.json from the snooker table model.
#include "tools/layout_extractor.h"

int main(int argc, char** argv) {
    return velk::tools::extractor_main(velk::tools::snooker_extractor_config(), argc, argv);
}
