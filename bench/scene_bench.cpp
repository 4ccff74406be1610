// The whole match scene while the computer thinks: one frame step on the null
// backend, and a frame drawn at LOW quality, 1920 x 1080, on the software
// renderer, beside the same frame while the human aims.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/core/headless_loop.h"
#include "engine/core/switches.h"
#include "engine/scene/viewport.h"
#include "engine/ui/gui.h"
#include "game/ai/ai_player.h"
#include "game/app_settings.h"
#include "game/flow/match_config.h"
#include "game/match/match_controller.h"
#include "game/quality/quality_apply.h"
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

struct MatchScene {
    SceneTree tree;
    std::unique_ptr<Viewport> view = Viewport::create_main(tree, {1920, 1080});
    Gui gui{tree, {1920, 1080}};
    HeadlessLoop loop{tree};
    GameTable* root = nullptr;
    bool computer = true;
    // Summed microseconds of each part of the frame.
    int64_t step_us = 0, view_us = 0, interface_us = 0, frames = 0;

    MatchScene() {
        Switches::set("intro_no_autoplay");
        AppSettings::set_value(AppSettings::QUALITY, AppSettings::Value(1), false);  // LOW
        QualityManager::follow_settings();
        auto s = SceneBuilder::build();
        root = s.get();
        tree.root()->add_child(std::move(s));
        root->apply_match_config(MatchConfig::single(2, "8ball"));
        root->parts.ai->clock_us = wall_us;
    }
    // The computer to shoot, planning from the start, or the human to aim.
    void start_turn() {
        AIPlayer* ai = root->parts.ai;
        ai->cancel();
        root->parts.match_ctl->rules->current_player = computer ? ai->slot : 1 - ai->slot;
        root->parts.match_ctl->rules->phase = Phase::PLAYING;
        loop.step(1);
    }
    bool turn_on() const { return !computer || root->parts.ai->state == AIPlayer::S::THINKING; }
    // One frame: the scene's step, then with a backend the 3D view and the interface over it.
    void frame(GlBackend* gl) {
        const int64_t t0 = wall_us();
        loop.step(1);
        const int64_t t1 = wall_us();
        ++frames;
        step_us += t1 - t0;
        if (!gl) return;
        view->render(*gl);
        gl->finish();
        const int64_t t2 = wall_us();
        CanvasBatch batch;
        gui.draw(batch);
        ViewTarget t;
        t.id = view->view_id();
        t.size = {1920, 1080};
        gl->render_canvas(batch, t, {});
        gl->finish();
        view_us += t2 - t1;
        interface_us += wall_us() - t2;
    }
};

void run_turn(benchmark::State& state, bool computer, GlBackend* gl) {
    MatchScene s;
    s.computer = computer;
    s.start_turn();
    for (auto _ : state) {
        if (!s.turn_on()) {
            state.PauseTiming();
            s.start_turn();
            state.ResumeTiming();
        }
        s.frame(gl);
    }
    const double n = double(std::max<int64_t>(s.frames, 1)) * 1000.0;
    state.counters["step_ms"] = double(s.step_us) / n;
    if (gl) {
        state.counters["view_ms"] = double(s.view_us) / n;
        state.counters["interface_ms"] = double(s.interface_us) / n;
    }
    if (computer) state.counters["worst_slice_us"] = double(s.root->parts.ai->think_frame_us_worst);
}

void BM_SceneStep(benchmark::State& state) { run_turn(state, true, nullptr); }
BENCHMARK(BM_SceneStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// A drawn frame while the computer thinks, against one while the human aims:
// the difference is what thinking costs a frame.
void BM_SceneFrame(benchmark::State& state) {
    GlBackend* gl = bench::HeadlessGl::get().backend.get();
    if (!gl) {
        state.SkipWithError(("no headless GL: " + bench::HeadlessGl::get().error).c_str());
        return;
    }
    const bool thinking = state.range(0) == 1;
    state.SetLabel(thinking ? "thinking" : "aiming");
    run_turn(state, thinking, gl);
}
BENCHMARK(BM_SceneFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace velk
