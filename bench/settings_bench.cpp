// What reading a setting every frame costs: a settled file is one stat, a young
// one is parsed again; a write is a flushed temporary file and a rename.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "game/app_settings.h"

namespace {

using namespace velk;

// A user data folder holding a full settings file, removed at the end.
struct Folder {
    Folder() {
        char name[] = "/tmp/velk_settings_bench_XXXXXX";
        dir = ::mkdtemp(name);
        Paths::set_user_data_dir(dir);
        AppSettings::set_path(dir + "/settings.cfg");
        ErrorLog::set_echo(false);
        AppSettings::reset_defaults();
    }
    ~Folder() { std::filesystem::remove_all(dir); }
    void age() const {
        const struct timespec long_ago = {std::time(nullptr) - 3600, 0};
        const struct timespec times[2] = {long_ago, long_ago};
        ::utimensat(AT_FDCWD, (dir + "/settings.cfg").c_str(), times, 0);
    }
    std::string dir;
};

void BM_GetValueSettledFile(benchmark::State& state) {
    Folder f;
    f.age();
    for (auto _ : state) benchmark::DoNotOptimize(AppSettings::get_real(AppSettings::MUSIC));
}
BENCHMARK(BM_GetValueSettledFile);

void BM_GetValueYoungFile(benchmark::State& state) {
    Folder f;
    for (auto _ : state) benchmark::DoNotOptimize(AppSettings::get_real(AppSettings::MUSIC));
}
BENCHMARK(BM_GetValueYoungFile);

void BM_SetValue(benchmark::State& state) {
    Folder f;
    double v = 0;
    for (auto _ : state) {
        AppSettings::set_value(AppSettings::MUSIC, AppSettings::Value(v), false);
        v = v >= 100 ? 0 : v + 1;
    }
}
BENCHMARK(BM_SetValue)->Unit(benchmark::kMicrosecond);

}  // namespace
