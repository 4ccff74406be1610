/*
 * Makes the models folder first, then runs the writers one after another in a single && chain. The
 * first failure ends the run with its message in error, and files written before it stay on disk.
 */
#include "assetgen.h"

#include <filesystem>

#include "ball_atlas.h"
#include "ball_models.h"
#include "carom_layout.h"
#include "cue_model.h"
#include "rack_models.h"
#include "snooker_rack.h"
#include "table_model.h"

namespace velk::assetgen {

// These names repeat the ones in generate_models by hand, so a change there needs the same change
// here. The ball atlases are not listed, since they go outside the models folder.
std::vector<std::string> generated_model_files() {
    return {"billiard_table.glb", "table_snooker.glb", "table_carom.glb", "billiard_balls.glb",
            "balls_snooker.glb",  "racks.glb",         "cue.glb",         "snooker_asset_spec.json"};
}

bool make_folder(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // An existing folder is no error: create_directories then returns false but leaves ec clear,
    // so ec is tested and not the return value.
    if (ec) error = "cannot create " + dir + ": " + ec.message();
    return !ec;
}

bool generate_models(const std::string& dir, std::string& error) {
    if (!make_folder(dir, error)) return false;
    const auto at = [&](const char* name) { return (std::filesystem::path(dir) / name).string(); };
    // The ball model names the atlases by their place beside the models folder.
    const std::string res_root = (std::filesystem::path(dir) / "..").lexically_normal().string();
    // The path is shortened as text only: with dir "out/models", res_root becomes "out/" and the
    // atlases land in out/assets/balls.
    return write_ball_atlases(res_root, error) && write_table_model(pool_table_design(), at("billiard_table.glb"), error) &&
           write_table_model(snooker_table_design(), at("table_snooker.glb"), error) &&
           write_table_model(carom_table_design(), at("table_carom.glb"), error) &&
           build_pool_balls().write_glb(at("billiard_balls.glb"), error) &&
           build_snooker_balls(snooker_rack_positions()).write_glb(at("balls_snooker.glb"), error) &&
           build_racks().write_glb(at("racks.glb"), error) && build_cue().write_glb(at("cue.glb"), error) &&
           tools::write_file_whole(at("snooker_asset_spec.json"), snooker_rack_text(), error);
}

bool write_carom_layout(const std::string& path, std::string& error) {
    return tools::write_file_whole(path, tools::layout_text(carom_layout(carom_table_design())), error);
}

}  // namespace velk::assetgen
