// The whole match display at 1920x1080 over a live 8-ball table: the frame's
// update and the recording of every control's commands, steady and in the
// last five seconds of a turn; a full layout again; and its 2D pass over the
// scene's picture on the software renderer (EGL, Mesa).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>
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

// A polygon cut to an x, y, w, h box (Sutherland-Hodgman), and its area.
std::vector<glm::dvec2> clipped(std::vector<glm::dvec2> poly, glm::dvec4 box) {
    const double lo[2] = {box.x, box.y}, hi[2] = {box.x + box.z, box.y + box.w};
    for (int axis = 0; axis < 2; ++axis)
        for (int side = 0; side < 2; ++side) {
            auto inside = [&](glm::dvec2 p) { return side == 0 ? p[axis] >= lo[axis] : p[axis] <= hi[axis]; };
            const double edge = side == 0 ? lo[axis] : hi[axis];
            std::vector<glm::dvec2> out;
            for (size_t k = 0; k < poly.size(); ++k) {
                const glm::dvec2 a = poly[k], b = poly[(k + 1) % poly.size()];
                if (inside(a)) out.push_back(a);
                if (inside(a) != inside(b)) out.push_back(a + (b - a) * ((edge - a[axis]) / (b[axis] - a[axis])));
            }
            poly = std::move(out);
        }
    return poly;
}

double area(const std::vector<glm::dvec2>& p) {
    double a = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        const glm::dvec2 u = p[k], v = p[(k + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return std::abs(a) / 2;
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
    // The pixels the pass shades (triangle areas inside their clip, overlaps
    // counted each time): the software renderer's cost follows it.
    double fill = 0;
    for (const CanvasDraw& d : batch.draws)
        for (std::uint32_t i = d.first; i + 2 < d.first + d.count; i += 3) {
            std::vector<glm::dvec2> poly;
            for (int j = 0; j < 3; ++j) poly.push_back(glm::dvec2(batch.vertices[batch.indices[i + j]].pos));
            if (d.clipped) poly = clipped(poly, glm::dvec4(d.clip));
            fill += area(poly);
        }
    state.counters["fill_px"] = fill;
}
BENCHMARK(BM_HudDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velk
