#pragma once
// A preview of the snooker table model with the game's table look, whose
// pocket material takes its colour from the model's vertex colours, and the
// tool that renders it offscreen to a PNG.
#include <iosfwd>
#include <memory>
#include <string>

#include "engine/scene/node_3d.h"

namespace velk::tools {

// The preview scene's root: expects children "Table" (the snooker table
// model) and "Sun" (a directional light) when it becomes ready.
class SnookerModelPreview : public Node3D {
public:
    static constexpr const char* POCKET_MATERIAL = "MAT_Pocket";
    SnookerModelPreview();
    // Surfaces given the vertex-coloured pocket material.
    int recoloured = 0;

protected:
    void _ready() override;
};

// The scene: the root with Table, Sun, a camera above the table and an
// environment. Null, with the reason, when the model cannot be read.
std::unique_ptr<SnookerModelPreview> make_snooker_preview_scene(std::string* error);

// snooker_model_preview [out.png]: renders the scene at 1600 x 900 with a
// headless GL context. Exit code 0, or 1 when it could not render or write.
int snooker_preview_main(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace velk::tools
