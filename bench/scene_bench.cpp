// The whole match scene while the computer thinks: one frame step on the null
// backend, and a frame drawn at LOW quality, 1920 x 1080, on the software renderer.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/headless_loop.h"
#include "engine/core/switches.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/ai/ai_player.h"
#include "game/app_settings.h"
#include "game/flow/match_config.h"
#include "game/match/match_controller.h"
#include "game/quality/quality_manager.h"
#include "game/rules/ruleset.h"
#include "game/scene/game_table.h"
#include "game/scene/scene_builder.h"
#include "headless_gl.h"

namespace velk {
namespace {

int64_t wall_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct ThinkingScene {
    SceneTree tree;
    std::unique_ptr<Viewport> view = Viewport::create_main(tree, {1920, 1080});
    Gui gui{tree, {1920, 1080}};
    HeadlessLoop loop{tree};
    GameTable* root = nullptr;

    ThinkingScene() {
        Switches::set("intro_no_autoplay");
        AppSettings::set_value(AppSettings::QUALITY, AppSettings::Value(1), false);  // LOW
        QualityManager::refresh();
        auto s = SceneBuilder::build();
        root = s.get();
        tree.root()->add_child(std::move(s));
        root->apply_match_config(MatchConfig::single(2, "8ball"));
        root->parts.ai->clock_us = wall_us;
    }
    // The computer to shoot, planning from the start.
    void rethink() {
        AIPlayer* ai = root->parts.ai;
        ai->cancel();
        root->parts.match_ctl->rules->current_player = ai->slot;
        root->parts.match_ctl->rules->phase = Phase::PLAYING;
        loop.step(1);
    }
    bool thinking() const { return root->parts.ai->state == AIPlayer::S::THINKING; }
};

void BM_SceneStep(benchmark::State& state) {
    ThinkingScene s;
    s.rethink();
    for (auto _ : state) {
        if (!s.thinking()) {
            state.PauseTiming();
            s.rethink();
            state.ResumeTiming();
        }
        s.loop.step(1);
    }
    state.counters["worst_slice_us"] = double(s.root->parts.ai->think_frame_us_worst);
}
BENCHMARK(BM_SceneStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_SceneThinking(benchmark::State& state) {
    GlBackend* gl = bench::HeadlessGl::get().backend.get();
    if (!gl) {
        state.SkipWithError(("no headless GL: " + bench::HeadlessGl::get().error).c_str());
        return;
    }
    ThinkingScene s;
    s.rethink();
    for (auto _ : state) {
        if (!s.thinking()) {
            state.PauseTiming();
            s.rethink();
            state.ResumeTiming();
        }
        s.loop.step(1);
        s.view->render(*gl);
        CanvasBatch batch;
        s.gui.draw(batch);
        ViewTarget t;
        t.id = s.view->view_id();
        t.size = {1920, 1080};
        gl->render_canvas(batch, t, {});
        gl->finish();
    }
}
BENCHMARK(BM_SceneThinking)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace velk
