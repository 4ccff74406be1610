// The online match's state message of a full rack (write, read, apply) and
// the frame cost of an idle, connected presence socket.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/clock.h"
#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "game/rules/rules_factory.h"
#include "online/match_message.h"
#include "online/online_client.h"
#include "online/presence_client.h"
#include "physics/table_layout.h"
#include "server/app/config.h"
#include "server/net/server.h"

namespace velk {
namespace {

namespace mm = match_message;
using nlohmann::json;

// The sim points at the layout in the same object, so a Rack is used where it was made and not
// copied.
struct Rack {
    TableLayout layout = TableLayout::load_default();
    TableSim sim;
    std::unique_ptr<Ruleset> rules = RulesFactory::create("8ball");
    ShotResult result;
    Rack() {
        sim.table = &layout;
        sim.add_ball_xy(0, -0.635, 0.01);
        // Five columns by id % 5, rows by id / 5: ball 7 lands at x = 0.3 + 0.1522 + 0.0000007, y
        // = -0.2109. The tiny term gives each x more digits to write.
        for (int id = 1; id <= 15; ++id) sim.add_ball_xy(id, 0.3 + 0.0761 * (id % 5) + 1e-7 * id, -0.3 + 0.0891 * (id / 5));
        rules->new_game(0);
        // The clone takes the timeout first to yield the result while the real rules are
        // unchanged; they then take the same timeout, so the message's state and result belong
        // together.
        result = rules->clone()->apply_timeout(false);
        rules->apply_timeout(false);
    }
};

void BM_StateWrite(benchmark::State& state) {
    Rack r;
    for (auto _ : state) benchmark::DoNotOptimize(mm::write_state(r.sim, *r.rules, r.result, "peer").dump());
}
BENCHMARK(BM_StateWrite);

void BM_StateRead(benchmark::State& state) {
    Rack r;
    // Made once before timing, so the loop measures parsing and reading but no writing.
    const std::string text = mm::write_state(r.sim, *r.rules, r.result, "peer").dump();
    state.counters["bytes"] = static_cast<double>(text.size());
    for (auto _ : state) {
        const json p = json::parse(text);
        benchmark::DoNotOptimize(mm::read_state(p, r.sim, *r.rules));
    }
}
BENCHMARK(BM_StateRead);

void BM_StateApply(benchmark::State& state) {
    Rack r;
    // Goes through text and back, so the state is read from parsed JSON, as a received message
    // would be.
    const json p = json::parse(mm::write_state(r.sim, *r.rules, r.result, "peer").dump());
    const auto st = mm::read_state(p, r.sim, *r.rules);
    for (auto _ : state) mm::apply_state(*st, r.sim, *r.rules);
}
BENCHMARK(BM_StateApply);

// A frame of the account client and its open, quiet socket.
void BM_IdleSocketFrame(benchmark::State& state) {
    ErrorLog::set_echo(false);
    std::string tmpl = (std::filesystem::temp_directory_path() / "velk-online-bench-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer.
    const std::filesystem::path dir = mkdtemp(tmpl.data());
    Paths::set_user_data_dir(dir / "user");
    ManualClock server_clock(1000000, 1798700000000);
    server::ServerConfig config;
    // Port 0 lets the system pick a free one; the real number can be read only after listen().
    config.port = 0;
    config.data_dir = (dir / "server").string();
    config.server_key = server::default_server_key();
    config.password_iterations = 100000;
    server::Server srv(config, server_clock);
    srv.listen();
    std::thread thread([&] { srv.run(); });
    {
        // The inner block destroys the client and its socket while the server still runs.
        SceneTree tree;
        auto* c = tree.root()->make_child<OnlineClient>("Online");
        c->url = c->endpoint = "http://127.0.0.1:" + std::to_string(srv.port());
        bool done = false;
        c->authenticate("bench@example.com", "bench-password", "Bench_1", 0, true, [&](bool) { done = true; });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits for both the sign-in answer and the socket, for 30 seconds at most. Steps of zero
        // length let the client work without advancing its time.
        while ((!done || !c->presence->connected) && std::chrono::steady_clock::now() < end) {
            tree.step(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // No return here: a skipped run must still reach the stop and join below, since destroying
        // a joinable thread ends the program.
        if (!c->presence->connected) state.SkipWithError("the socket did not open");
        for (auto _ : state) tree.step(1.0 / 60.0);
    }
    srv.stop();
    thread.join();
    Paths::set_user_data_dir({});
    std::filesystem::remove_all(dir);
}
// A fixed count spares the library's trial runs, each of which would start a server and sign in
// again.
BENCHMARK(BM_IdleSocketFrame)->Iterations(2000);

}  // namespace
}  // namespace velk
