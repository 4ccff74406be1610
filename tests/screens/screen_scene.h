#pragma once
// A scene tree with the interface wired to the game's texts, for the menu
// screens' tests: add a screen, step frames, render the interface offscreen.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/render/image.h"
#include "engine/ui/gui.h"

namespace velk {
class GlBackend;
class Viewport;
}

namespace velk::test {

struct ScreenScene {
    SceneTree tree;
    std::unique_ptr<Gui> gui;
    Connection texts;

    explicit ScreenScene(glm::vec2 view = {1280, 720}, const char* language = "en");
    ~ScreenScene();
    template <class T>
    T* add(std::unique_ptr<T> screen) {
        T* s = tree.root()->add_child(std::move(screen));
        step();
        return s;
    }
    // One frame: callbacks, deferred refits, the interface's update.
    void step(double dt = 1.0 / 60.0);
    void resize(glm::vec2 view);
    // The interface drawn over `clear` into an offscreen view.
    Image render(GlBackend& gl, glm::vec4 clear = {0, 0, 0, 1});
    // The whole frame: the tree's 3D (and the offscreen views inside it),
    // then the interface over it.
    Image render_frame(GlBackend& gl);
    std::unique_ptr<Viewport> main;
};

void use_language(const char* code);
// test-output/screens/<name>
std::string picture_path(const std::string& name);

}  // namespace velk::test
