// Generates the models folder of the build's resource root, with
// --carom-layout also the carom layout file, with --sounds the sounds and music,
// with --chalk-anim the chalking sheet, with --hud-icons the hand and chalk pictures.
#include <CLI/CLI.hpp>
#include <iostream>

#include "assetgen.h"
#include "chalk_anim.h"
#include "hud_icons.h"
#include "sounds.h"

int main(int argc, char** argv) {
    CLI::App app{"Generates the table, ball, rack and cue models and the snooker rack description."};
    std::string out_dir;
    std::string carom;
    std::string sounds;
    std::string chalk;
    std::string hud_icons;
    app.add_option("--out", out_dir, "models folder to write");
    app.add_option("--carom-layout", carom, "also write the carom layout file here");
    app.add_option("--sounds", sounds, "assets folder to write the sounds (sounds/...) and music (music/...) into");
    app.add_option("--chalk-anim", chalk, "assets folder to write the chalking animation (ui/hand/...) into");
    app.add_option("--hud-icons", hud_icons, "assets folder to write the hand and chalk pictures (ui/hand/...) into");
    CLI11_PARSE(app, argc, argv);
    if (out_dir.empty() && carom.empty() && sounds.empty() && chalk.empty() && hud_icons.empty()) {
        std::cerr << "assetgen: nothing to do: give --out, --carom-layout, --sounds, --chalk-anim or --hud-icons\n";
        return 2;
    }
    std::string error;
    if ((!out_dir.empty() && !velk::assetgen::generate_models(out_dir, error)) ||
        (!carom.empty() && !velk::assetgen::write_carom_layout(carom, error)) ||
        (!sounds.empty() && !velk::assetgen::generate_sounds(sounds, error)) ||
        (!chalk.empty() && !velk::assetgen::write_chalk_anim(chalk, error)) ||
        (!hud_icons.empty() && !velk::assetgen::write_hud_icons(hud_icons, error))) {
        std::cerr << "assetgen: " << error << "\n";
        return 1;
    }
    return 0;
}
