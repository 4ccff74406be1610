// One frame of the free-play table view during a break at 1920x1080 on the
// headless renderer (Mesa's software rasteriser here), one case per quality
// preset: the frame step (simulation, nodes, drops, cue) and the drawing,
// waiting for the GPU. sim_ms is the frame step's share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "headless_gl.h"
#include "engine/scene/viewport.h"
#include "fixtures/scenes/free_play_scene.h"
#include "game/app_settings.h"

namespace {

using namespace velk;

using Gl = bench::HeadlessGl;

void BM_TableViewFrame(benchmark::State& state) {
    Gl& gl = Gl::get();
    if (!gl.backend) {
        state.SkipWithError(("no headless GL: " + gl.error).c_str());
        return;
    }
    ErrorLog::set_echo(false);
    // A settings file of the defaults, away from the user's.
    const auto dir = std::filesystem::temp_directory_path() / "velk_table_view_bench";
    std::filesystem::create_directories(dir);
    AppSettings::set_path((dir / "settings.cfg").string());
    SceneTree tree;
    auto* view = tree.root()->make_child<Viewport>("View");
    const glm::ivec2 size{1920, 1080};
    view->set_size(size);
    std::string err;
    auto scene = test::FreePlayScene::create(view, size, "green", int(state.range(0)), &err);
    if (!scene) {
        state.SkipWithError(("no free-play scene: " + err).c_str());
        return;
    }
    TableView* tv = scene->view;
    auto brk = [&] {
        tv->reset_game();
        tv->strike_cue({1, 0, 0.01}, 6.0, {0, 0});
    };
    brk();
    view->render(*gl.backend);  // uploads meshes and textures
    gl.backend->finish();
    double sim_s = 0.0;
    for (auto _ : state) {
        if (tv->state == TableView::State::AIMING) {
            state.PauseTiming();
            brk();
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        tree.step(1.0 / 60.0);
        sim_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        view->render(*gl.backend);
        gl.backend->finish();
    }
    static const char* NAMES[] = {"LOW", "MEDIUM", "HIGH"};
    state.SetLabel(std::string(NAMES[state.range(0)]) + " " + gl.backend->adapter_name());
    state.counters["draws"] = gl.backend->last_stats().draw_calls;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["sim_ms"] = 1000.0 * sim_s / double(state.iterations());
}
BENCHMARK(BM_TableViewFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
