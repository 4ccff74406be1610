/*
 * Backs the screen tests with a scene tree, a Gui laid over it and the wiring of the texts. The
 * language is chosen first, then the Gui is built on the tree, then the texts are connected to it;
 * teardown starts with that connection. Frames advance through step, and the two render paths draw
 * the same interface, one over a flat colour and the other over the main viewport.
 */
#include "screens/screen_scene.h"

#include "engine/render/gl_backend.h"
#include "engine/scene/viewport.h"
#include "engine/render/canvas_batch.h"
#include "game/flow/ui_kit.h"
#include "game/ui/locale_manager.h"
#include "game/ui/translation_service.h"

namespace velk::test {

void use_language(const char* code) {
    // A static initialiser runs once per process, so later scenes just switch the locale.
    static bool loaded = [] {
        LocaleManager::load_translations();
        return true;
    }();
    (void)loaded;
    TranslationService::set_locale(code);
}

std::string picture_path(const std::string& name) {
    auto dir = std::filesystem::path(VELK_TEST_OUTPUT) / "screens";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

ScreenScene::ScreenScene(glm::vec2 view, const char* language) {
    use_language(language);
    gui = std::make_unique<Gui>(tree, view);
    texts = UIKit::connect_interface(*gui);
}

ScreenScene::~ScreenScene() {
    texts.disconnect();
    main.reset();
    // Screens go before the interface they are registered with.
    while (tree.root()->child_count() > 0) tree.root()->child(tree.root()->child_count() - 1)->free();
}

void ScreenScene::step(double dt) {
    tree.step(dt);
    gui->update(dt);
}

void ScreenScene::resize(glm::vec2 view) {
    gui->set_view_size(view);
    step();
}

Image ScreenScene::render(GlBackend& gl, glm::vec4 clear) {
    CanvasBatch batch;
    gui->draw(batch);
    ViewTarget t;
    t.id = 7300;
    t.size = glm::ivec2(gui->view_size());
    CanvasTargetOptions o;
    o.clear = true;
    o.clear_color = clear;
    gl.render_canvas(batch, t, o);
    Image img;
    gl.read_view(t.id, img);
    return img;
}

}  // namespace velk::test

namespace velk::test {

Image ScreenScene::render_frame(GlBackend& gl) {
    if (!main) main = Viewport::create_main(tree, glm::ivec2(gui->view_size()));
    // The viewport outlives a frame, so it takes the Gui's size again in case of a resize.
    main->set_size(glm::ivec2(gui->view_size()));
    main->render(gl);
    CanvasBatch batch;
    gui->draw(batch);
    ViewTarget t;
    t.id = main->view_id();
    t.size = main->size();
    gl.render_canvas(batch, t);
    Image img;
    gl.read_view(t.id, img);
    return img;
}

}  // namespace velk::test
