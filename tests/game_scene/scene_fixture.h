#pragma once
// The real game scene on the null backends: built by the scene builder, on a
// 1920 x 1080 main view with an interface, on a fresh settings file.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/core/switches.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/scene/game_table.h"
#include "game/scene/scene_builder.h"
#include "settings/settings_fixture.h"

namespace velk::test {

class SceneTest : public SettingsTest {
protected:
    static constexpr glm::ivec2 VIEW{1920, 1080};

    void SetUp() override {
        SettingsTest::SetUp();
        main_view = Viewport::create_main(tree, VIEW);
        gui = std::make_unique<Gui>(tree, glm::vec2(VIEW));
    }
    void TearDown() override {
        if (root) root->queue_free();
        tree.step(0.0);
        for (const char* s : switches) Switches::unset(s);
        SettingsTest::TearDown();
    }
    void set_switch(const char* name) {
        Switches::set(name);
        switches.push_back(name);
    }
    // The scene enters the tree; without the opening animation unless asked.
    GameTable* make(bool intro = false) {
        if (!intro) set_switch("intro_no_autoplay");
        std::string error;
        auto s = SceneBuilder::build(&error);
        EXPECT_TRUE(s) << error;
        if (!s) return nullptr;
        root = s.get();
        tree.root()->add_child(std::move(s));
        tree.step(0.0);
        return root;
    }
    void frames(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) tree.step(1.0 / 60.0);
    }
    void key(Key k) {
        KeyEvent e;
        e.keycode = e.physical_keycode = k;
        e.pressed = true;
        tree.push_input(e);
    }

    SceneTree tree;
    std::unique_ptr<Viewport> main_view;
    std::unique_ptr<Gui> gui;
    GameTable* root = nullptr;
    std::vector<const char*> switches;
};

}  // namespace velk::test
