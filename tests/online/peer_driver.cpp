// One online player as a process of its own: the application root headless on
// the null backends with its own user data folder signs up with the server,
// befriends the other peer (their ids meet in a shared folder), invites or
// accepts and plays its seat with the computer planner's strokes through the
// shot input. Prints one line per table state sent or applied (the table's
// bits and the rules' fields) and the winner, for a test to compare two runs.
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/velk_app.h"
#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "online/match_client.h"
#include "online/network_game.h"
#include "online/online_client.h"
#include "online/presence_client.h"
#include "online_fixture.h"
#include "planner_seat.h"

namespace fs = std::filesystem;
using namespace velk;
using S = AppFlow::State;

namespace {

constexpr double DT = 1.0 / 60.0;

struct Peer {
    bool host = true;
    int port = 0;
    fs::path meet;
    double wall_s = 50.0;
    FILE* out = stdout;  // the state lines, apart from the game's console

    ManualClock clock{1000000, 1798700000000};
    std::unique_ptr<VelkApp> app;
    std::chrono::steady_clock::time_point deadline;

    AppFlow& root() { return app->root(); }
    OnlineClient* client() { return root().online(); }
    GameTable* game() { return dynamic_cast<GameTable*>(root().game()); }
    OnlineGame* net() {
        Node* g = root().game();
        return g ? dynamic_cast<OnlineGame*>(g->get_node_or_null("OnlineGame")) : nullptr;
    }
    const char* role() const { return host ? "host" : "guest"; }

    void frame(double dt) {
        clock.advance_seconds(dt);
        app->frame();
        std::this_thread::sleep_for(std::chrono::microseconds(300));  // the server and the loader
    }
    bool until(const std::function<bool()>& done, double dt = 0.0) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame(dt);
        }
        return true;
    }
    template <class Op>
    bool finish(Op&& op) {
        int result = -1;
        op([&](bool ok) { result = ok ? 1 : 0; });
        return until([&] { return result >= 0; }) && result == 1;
    }
    // A file the other peer waits for (written whole, then renamed).
    void post(const std::string& name, const std::string& text) {
        const fs::path tmp = meet / (name + ".tmp");
        std::ofstream(tmp) << text;
        fs::rename(tmp, meet / name);
    }
    bool wait_for(const std::string& name, std::string* text = nullptr) {
        if (!until([&] { return fs::exists(meet / name); })) return false;
        if (text) std::getline(std::ifstream(meet / name), *text);
        return true;
    }
};

bool fail(const char* what) {
    std::fprintf(stderr, "peer_driver: %s\n", what);
    return false;
}

bool play(Peer& p) {
    set_clock(&p.clock);
    AppOptions options;
    options.headless = true;
    std::string error;
    p.app = VelkApp::create(options, &error);
    if (!p.app) return fail(error.c_str());
    p.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(p.wall_s * 1000));
    if (!p.until([&] { return p.root().state == S::MENU; }, DT)) return fail("no menu");

    OnlineClient* c = p.client();
    c->url = c->endpoint = "http://127.0.0.1:" + std::to_string(p.port);
    const std::string me = p.role();
    if (!p.finish([&](auto d) {
            c->authenticate(me + "@example.com", "password-" + me, p.host ? "Host_1" : "Guest_1", 1, true, d);
        }))
        return fail("sign-up refused");
    p.post(me + ".id", c->user_id());
    std::string other;
    if (!p.wait_for(std::string(p.host ? "guest" : "host") + ".id", &other)) return fail("no other peer");
    if (!p.finish([&](auto d) { c->change_friend(other, false, d); })) return fail("befriending refused");
    p.root().on_action("online", {});
    if (!p.until([&] { return c->presence->connected; })) return fail("no realtime socket");

    MatchClient* m = c->matches;
    if (p.host) {
        // The guest listens before the invitation goes.
        if (!p.wait_for("guest.listening")) return fail("the guest never listened");
        if (!p.finish([&](auto d) { m->command("send", other, d); })) return fail("invitation refused");
    } else {
        p.post("guest.listening", "1");
        if (!p.until([&] { return !m->incoming.empty(); })) return fail("no invitation");
        if (!p.finish([&](auto d) { m->command("accept", "", d); })) return fail("accepting refused");
    }

    // Each state the other side sent, in the order the node applies them.
    std::deque<int> verdicts;
    m->game_data.connect([&](int code, const nlohmann::json&, const std::string& sender) {
        if ((code == op::STATE || code == op::TIMEOUT || code == op::FORFEIT) && sender != c->user_id())
            verdicts.push_back(code);
    });
    if (!p.until([&] { return p.root().state == S::GAME && p.net(); }, DT)) return fail("no game");
    GameTable* g = p.game();
    OnlineGame* n = p.net();
    testing::PlannerSeat seat;
    int states = 0;
    auto print = [&](const char* how) {
        std::fprintf(p.out, "state %d %s\n", ++states, testing::digest(testing::snapshot(g)).c_str());
        std::fprintf(stderr, "%s %s state %d\n", me.c_str(), how, states);
        std::fflush(p.out);
    };
    n->message_sent.connect([&](int code, const nlohmann::json&) {
        if (code == op::STATE) print("sent");
    });
    g->parts.match_ctl->result_applied.connect([&](const ShotResult&) {
        seat.reset();
        if (!n->applying || verdicts.empty()) return;
        const int code = verdicts.front();
        verdicts.pop_front();
        if (code == op::STATE) print("applied");
    });
    Ruleset* rules = g->parts.match_ctl->rules.get();
    const bool over = p.until(
        [&] {
            if (n->both_ready()) seat.play(g);
            return rules->phase == Phase::GAME_OVER;
        },
        DT);
    if (!over) return fail("the game did not end");
    std::fprintf(p.out, "winner %d\n", rules->winner);
    std::fflush(p.out);
    // Nothing may be on its way out when the sockets go.
    p.until([&] { return testing::sockets_idle({c}); });
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Peer p;
    std::string dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--role") p.host = v == "host";
        else if (a == "--port") p.port = std::stoi(v);
        else if (a == "--user-dir") dir = v;
        else if (a == "--meet") p.meet = v;
        else if (a == "--wall") p.wall_s = std::stod(v);
        else if (a == "--states") p.out = std::fopen(v.c_str(), "w");
    }
    if (p.port <= 0 || dir.empty() || p.meet.empty() || !p.out) {
        std::fprintf(stderr,
                     "usage: peer_driver --role host|guest --port N --user-dir DIR --meet DIR [--wall S] [--states FILE]\n");
        return 2;
    }
    fs::create_directories(dir);
    Paths::set_user_data_dir(dir);
    const bool ok = play(p);
    p.app.reset();
    testing::finish_socket_work();
    set_clock(nullptr);
    if (p.out != stdout) std::fclose(p.out);
    return ok ? 0 : 1;
}
