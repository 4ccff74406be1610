// Renders the snooker table model with the game's table look to a PNG.
#include <iostream>

#include "tools/snooker_model_preview.h"

int main(int argc, char** argv) { return velk::tools::snooker_preview_main(argc, argv, std::cout, std::cerr); }
