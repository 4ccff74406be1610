// Prints the top-left cushion's cross-section of the pool model and the ball's contact on it.
#include "tools/layout_diagnostics.h"

int main(int argc, char** argv) { return velk::tools::cushion_profile_main(argc, argv); }
