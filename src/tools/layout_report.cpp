// Summarises the pool layout file and the pool table model.
#include "tools/layout_diagnostics.h"

int main(int argc, char** argv) { return velk::tools::layout_report_main(argc, argv); }
