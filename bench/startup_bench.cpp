// Start-up of the whole game in a real window on the software renderer
// (Xvfb when there is no display): from nothing to the splash's first
// presented frame, and, with the splash finished at once, to the main menu's
// first presented frame over the menu table. Target: under 1 s each.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include <unistd.h>

#include "app/velk_app.h"
#include "engine/core/paths.h"
#include "game/app_settings.h"
#include "platform/xvfb.h"

namespace velk {
namespace {

// A user folder of its own, so the run leaves the player's settings alone.
struct BenchUserDir {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("velk_startup_" + std::to_string(::getpid()));
    BenchUserDir() {
        std::filesystem::create_directories(dir);
        Paths::set_user_data_dir(dir);
        AppSettings::set_path((dir / "settings.cfg").string());
    }
    ~BenchUserDir() {
        Paths::set_user_data_dir({});
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void start_to(benchmark::State& state, double splash_time, int until_state) {
    std::string why;
    if (!test::DisplayForTests::ensure(&why)) {
        state.SkipWithError(("no display: " + why).c_str());
        return;
    }
    BenchUserDir user;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        AppOptions o;
        o.vsync = false;
        o.configure = [splash_time](AppFlow& root) { root.splash_time = splash_time; };
        auto app = VelkApp::create(o, &why);
        if (!app) {
            state.SkipWithError(("no window: " + why).c_str());
            return;
        }
        // A frame steps the tree, then draws and presents what it left.
        for (int i = 0; i < 100; ++i) {
            app->frame();
            if (app->root().state == until_state) break;
        }
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (app->root().state != until_state) state.SkipWithError("the state was never reached");
        app.reset();
    }
}

void BM_StartToSplashFrame(benchmark::State& state) { start_to(state, 60.0, AppFlow::SPLASH); }
void BM_StartToMainMenuFrame(benchmark::State& state) { start_to(state, 0.0, AppFlow::MENU); }

BENCHMARK(BM_StartToSplashFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartToMainMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace velk
