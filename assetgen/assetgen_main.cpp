// Generates the models folder of the build's resource root; with
// --carom-layout also writes the carom layout file.
#include <CLI/CLI.hpp>
#include <iostream>

#include "assetgen.h"

int main(int argc, char** argv) {
    CLI::App app{"Generates the table, ball, rack and cue models and the snooker rack description."};
    std::string out_dir;
    std::string carom;
    app.add_option("--out", out_dir, "models folder to write")->required();
    app.add_option("--carom-layout", carom, "also write the carom layout file here");
    CLI11_PARSE(app, argc, argv);
    std::string error;
    if (!velk::assetgen::generate_models(out_dir, error) ||
        (!carom.empty() && !velk::assetgen::write_carom_layout(carom, error))) {
        std::cerr << "assetgen: " << error << "\n";
        return 1;
    }
    return 0;
}
