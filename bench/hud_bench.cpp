// The whole match display at 1920x1080 over a live 8-ball table: the frame's
// update and the recording of every control's commands, steady and in the
// last five seconds of a turn; a full layout again; and its 2D pass over the
// scene's picture on the software renderer (EGL, Mesa).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "headless_gl.h"
#include "engine/core/paths.h"
#include "fixtures/scenes/hud_scene.h"
#include "game/app_settings.h"
#include "game/hud/top_panel.h"
#include "game/hud/turn_timer.h"

namespace velk {
namespace {

std::unique_ptr<test::HudScene> make_scene() {
    const auto dir = std::filesystem::temp_directory_path() / "velk_hud_bench";
    std::filesystem::create_directories(dir);
    Paths::set_user_data_dir(dir.string());
    AppSettings::set_path((dir / "settings.cfg").string());
    std::string error;
    auto s = test::HudScene::create({}, &error);
    if (s)
        for (int i = 0; i < 30; ++i) s->step();
    return s;
}

// One frame of the display: the tree's step and the recording of every control.
void frame(test::HudScene& s, Canvas& out) {
    s.step();
    out.clear();
    s.gui->record(out);
}

void run_frames(benchmark::State& state, bool countdown) {
    auto s = make_scene();
    if (!s) {
        state.SkipWithError("the generated models are missing");
        return;
    }
    Canvas out;
    for (auto _ : state) {
        if (countdown && s->timer->time_left < 0.2) s->timer->time_left = 4.99;
        if (!countdown) s->timer->time_left = 30.0;
        frame(*s, out);
        benchmark::DoNotOptimize(out.commands().data());
    }
    state.counters["commands"] = double(out.commands().size());
}

void BM_HudSteady(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_HudSteady)->Unit(benchmark::kMillisecond);

void BM_HudCountdown(benchmark::State& state) {
    run_frames(state, true);
}
BENCHMARK(BM_HudCountdown)->Unit(benchmark::kMillisecond);

void BM_HudRelayout(benchmark::State& state) {
    auto s = make_scene();
    if (!s) {
        state.SkipWithError("the generated models are missing");
        return;
    }
    Canvas out;
    for (auto _ : state) {
        s->panel->relayout();
        out.clear();
        s->gui->record(out);
        benchmark::DoNotOptimize(out.commands().data());
    }
}
BENCHMARK(BM_HudRelayout)->Unit(benchmark::kMillisecond);

void BM_HudDraw(benchmark::State& state) {
    auto& gl = bench::HeadlessGl::get();
    if (!gl.backend) {
        state.SkipWithError(("no headless GL context: " + gl.error).c_str());
        return;
    }
    auto s = make_scene();
    if (!s) {
        state.SkipWithError("the generated models are missing");
        return;
    }
    s->main->render(*gl.backend);
    CanvasBatch batch;
    s->gui->draw(batch);
    ViewTarget target;
    target.id = s->main->view_id();
    target.size = s->options.screen;
    CanvasTargetOptions o;
    o.clear = false;
    for (auto _ : state) {
        gl.backend->render_canvas(batch, target, o);
        gl.backend->finish();
    }
    state.counters["draw_calls"] = double(gl.backend->last_canvas_draw_calls());
}
BENCHMARK(BM_HudDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velk
