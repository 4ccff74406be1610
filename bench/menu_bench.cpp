// The main menu over the orbiting menu table at 1920x1080 on the software
// renderer (EGL, Mesa): one whole frame, the tree's step, the 3D pass with
// its far blur and the interface over it, finished. Target: 33 ms a frame.
// BM_MainMenuFrame's arguments: the view's multisampling (0 off, 2 four
// samples) and the far blur (1 on), at full 3D scale. BM_MainMenuFrameAsShipped:
// as the game draws it on a software renderer, with the preset chosen for one
// (no multisampling or FXAA, the 3D at 0.75 scale) and the far blur of a desktop.
#include <benchmark/benchmark.h>

#include <functional>

#include "engine/core/scene_tree.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/flow/main_menu.h"
#include "game/flow/menu_background.h"
#include "game/flow/ui_kit.h"
#include "game/quality/quality_apply.h"
#include "game/ui/locale_manager.h"
#include "headless_gl.h"

namespace velk {
namespace {

void menu_frames(benchmark::State& state, const std::function<void(Viewport&, Camera3D&)>& configure) {
    GlBackend* gl = bench::HeadlessGl::get().backend.get();
    if (!gl) {
        state.SkipWithError(("no headless GL context: " + bench::HeadlessGl::get().error).c_str());
        return;
    }
    LocaleManager::load_translations();
    const glm::ivec2 size(1920, 1080);
    SceneTree tree;
    Gui gui(tree, glm::vec2(size));
    Connection texts = UIKit::connect_interface(gui);
    auto main = Viewport::create_main(tree, size);
    auto* bg = tree.root()->add_child(std::make_unique<MenuBackground>());
    configure(*main, *bg->camera());
    tree.root()->make_child<CanvasLayer>("Screens", 10)->add_child(std::make_unique<MainMenu>());
    CanvasBatch batch;
    ViewTarget target;
    target.id = main->view_id();
    target.size = size;
    const auto frame = [&] {
        tree.step(1.0 / 60.0);
        gui.update(1.0 / 60.0);
        main->render(*gl);
        batch.clear();
        gui.draw(batch);
        gl->render_canvas(batch, target);
        gl->finish();
    };
    frame();
    for (auto _ : state) frame();
    state.counters["draws"] = double(gl->last_stats().draw_calls);
    texts.disconnect();
    main.reset();
    // The screens go before the interface they are registered with.
    while (tree.root()->child_count() > 0) tree.root()->child(0)->free();
}
void BM_MainMenuFrame(benchmark::State& state) {
    menu_frames(state, [&](Viewport& view, Camera3D& camera) {
        view.settings.msaa = int(state.range(0));
        camera.dof_far = state.range(1) != 0;
    });
}
BENCHMARK(BM_MainMenuFrame)->ArgsProduct({{0, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainMenuFrameAsShipped(benchmark::State& state) {
    menu_frames(state, [](Viewport& view, Camera3D&) {
        QualityManager::apply_viewport(&view, int(Preset::LOW));
    });
}
BENCHMARK(BM_MainMenuFrameAsShipped)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace velk
