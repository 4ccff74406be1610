#pragma once
// The rendering half of the quality presets: a preset applied to a
// viewport (anti-aliasing, 3D scale) and to the game scene (sun shadows and
// their map, which models cast shadows, studio reflections, ball shadows).
#include "engine/core/node.h"
#include "engine/scene/viewport.h"
#include "game/quality/quality_manager.h"

namespace velk::QualityManager {

// The preset follows the game's settings store ("video/quality"), read on
// every resolve; what a process calls once before its first frame.
void follow_settings();

// The given preset, or the current one when preset < 0.
void apply_viewport(Viewport* viewport, int preset = -1);
// Needs the game root inside the scene tree; its Sun, Table, Racks,
// environment and TableView are each optional.
void apply_to_game(Node* game, int preset = -1);

}  // namespace velk::QualityManager
