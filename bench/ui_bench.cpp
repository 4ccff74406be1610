// A whole frame of the kit's menu screen at 1920x1080: layout, drawing into
// the display lists and batching. Warm: the shaped runs and the glyph atlas
// are filled. Cold: both are emptied first, so every glyph is shaped and
// rasterised again. The software renderer's time for the 2D pass is apart.
#include <benchmark/benchmark.h>

#include "engine/render/egl_context.h"
#include "engine/render/gl_backend.h"
#include "engine/text/glyph_atlas.h"
#include "fixtures/ui/menu_screen.h"
#include "game/ui/ui_theme.h"

namespace velk {
namespace {

const char* const LANGUAGES[] = {"en", "ar", "hi"};

void redraw_all(Node* n) {
    if (auto* c = dynamic_cast<Control*>(n)) c->queue_redraw();
    for (Node* k : n->children()) redraw_all(k);
}

// Lays the screen out again, records every control and batches the frame.
void frame(test::MenuScene& scene, CanvasBatch& batch) {
    scene.screen->refit();
    redraw_all(scene.screen);
    batch.clear();
    scene.gui->draw(batch);
}

void BM_MenuFrame(benchmark::State& state) {
    test::MenuScene scene({1920, 1080}, LANGUAGES[state.range(0)]);
    scene.screen->buttons[0]->grab_focus();
    CanvasBatch batch;
    frame(scene, batch);
    for (auto _ : state) {
        frame(scene, batch);
        benchmark::DoNotOptimize(batch.vertices.data());
    }
    state.SetLabel(LANGUAGES[state.range(0)]);
    state.counters["vertices"] = double(batch.vertices.size());
    state.counters["draws"] = double(batch.draws.size());
}
BENCHMARK(BM_MenuFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_MenuFrameCold(benchmark::State& state) {
    test::MenuScene scene({1920, 1080}, "en");
    CanvasBatch batch;
    frame(scene, batch);
    for (auto _ : state) {
        UITheme::stack()->clear_cache();
        UITheme::brand_font()->clear_cache();
        TextAtlas::shared().atlas->clear();
        frame(scene, batch);
        benchmark::DoNotOptimize(batch.vertices.data());
    }
}
BENCHMARK(BM_MenuFrameCold)->Unit(benchmark::kMillisecond);

// The 2D pass of that frame on the software renderer (EGL, Mesa), finished.
void BM_MenuFrameGl(benchmark::State& state) {
    std::string error;
    auto context = EglContext::create(&error);
    auto gl = context ? GlBackend::create(&error) : nullptr;
    if (!gl) {
        state.SkipWithError(("no headless GL context: " + error).c_str());
        return;
    }
    test::MenuScene scene({1920, 1080}, "en");
    CanvasBatch batch;
    frame(scene, batch);
    ViewTarget target;
    target.id = 77;
    target.size = {1920, 1080};
    CanvasTargetOptions o;
    o.clear = true;
    o.clear_color = {0, 0, 0, 1};
    for (auto _ : state) {
        gl->render_canvas(batch, target, o);
        gl->finish();
    }
    state.counters["draw_calls"] = double(gl->last_canvas_draw_calls());
}
BENCHMARK(BM_MenuFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velk
