#pragma once
// The free-play scene the table tests use: the generated ball, rack and cue
// models beside a TableView under a 3D game root, on a fresh settings file.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/model_scene.h"
#include "game/table/table_view.h"
#include "settings/settings_fixture.h"

namespace velk::test {

class TableSceneTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        models = Paths::res("models");
        game = tree.root()->make_child<Node3D>("Game");
        add_model("billiard_balls.glb", "Balls");
        add_model("racks.glb", "Racks");
    }
    Node3D* add_model(const std::string& file, const std::string& name) {
        std::string error;
        auto m = model_scene::load_instance((models / file).string(), &error);
        EXPECT_TRUE(m) << error;
        if (!m) return nullptr;
        m->set_name(name);
        return game->add_child(std::move(m));
    }
    TableView* add_view() { return view = game->add_child(std::make_unique<TableView>()); }

    std::filesystem::path models;  // the build's generated models, whatever the resource root is later
    SceneTree tree;
    Node3D* game = nullptr;
    TableView* view = nullptr;
};

}  // namespace velk::test
