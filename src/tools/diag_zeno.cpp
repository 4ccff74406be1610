// Profiles the opening break on the pool layout and lists the balls that fly backwards.
#include "tools/break_diagnostics.h"

int main(int argc, char** argv) { return velk::tools::diag_zeno_main(argc, argv); }
