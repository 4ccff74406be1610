// Frame time of the generated pool table with its balls at 1920x1080 on the headless renderer
// (Mesa's software rasteriser here), one case per quality preset. Each
// iteration draws the view and waits for the GPU to finish.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "headless_gl.h"
#include "fixtures/scenes/pool_table_scene.h"

namespace {

using namespace velk;

using Gl = bench::HeadlessGl;

void BM_TableFrame(benchmark::State& state) {
    Gl& gl = Gl::get();
    if (!gl.backend) {
        state.SkipWithError(("no headless GL: " + gl.error).c_str());
        return;
    }
    const test::QualityLevel& q = test::QUALITY_LEVELS[std::size_t(state.range(0))];
    SceneTree tree;
    auto* view = tree.root()->make_child<Viewport>("View");
    view->set_size({1920, 1080});
    std::string err;
    auto scene = test::PoolTableScene::load_generated(view, &err);
    if (!scene) {
        state.SkipWithError(("no table model: " + err).c_str());
        return;
    }
    test::apply_quality(*scene, *view, q);
    view->render(*gl.backend);  // uploads meshes and textures
    gl.backend->finish();
    for (auto _ : state) {
        view->render(*gl.backend);
        gl.backend->finish();
    }
    state.SetLabel(std::string(q.name) + " " + gl.backend->adapter_name());
    state.counters["draws"] = gl.backend->last_stats().draw_calls;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TableFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
