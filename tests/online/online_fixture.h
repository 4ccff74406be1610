#pragma once
// Clients of the online subsystem in a scene tree of their own, on a manual
// clock, polled frame by frame while their peers answer in real time.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/clock.h"
#include "engine/core/error_log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "online/match_client.h"
#include "online/online_client.h"
#include "online/presence_client.h"

namespace velk::testing {

class UserFolder {
public:
    UserFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velk-online-XXXXXX").string();
        _path = mkdtemp(tmpl.data());
        Paths::set_user_data_dir(_path);
    }
    ~UserFolder() {
        Paths::set_user_data_dir({});
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

// One tree with its clock; `frame(dt)` moves the clock and steps the tree.
class Frames {
public:
    explicit Frames(int64_t unix_msec = 1798700000000) : clock(1000000, unix_msec) { set_clock(&clock); }
    ~Frames() { set_clock(nullptr); }
    void frame(double dt = 0.0) {
        if (dt > 0) clock.advance_seconds(dt);
        tree.step(dt);
    }
    // Frames of no time until `done`, while the peers answer (wall limit).
    bool pump(const std::function<bool()>& done, double wall_s = 20.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wall_s);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame(0.0);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }
    // Steps `seconds` of frames of `dt`.
    void advance(double seconds, double dt = 0.1) {
        for (double t = 0; t < seconds - 1e-9; t += dt) frame(dt);
    }
    // Runs a waiting operation to its end; returns its result.
    template <class Op>
    bool finish(Op&& op, double wall_s = 20.0) {
        int result = -1;
        op([&](bool ok) { result = ok ? 1 : 0; });
        pump([&] { return result >= 0; }, wall_s);
        return result == 1;
    }

    ManualClock clock;
    SceneTree tree;
};

inline OnlineClient* add_client(SceneTree& tree, const std::string& endpoint, const std::string& name = "Online",
                                const std::string& session_file = "online_session.dat") {
    auto c = std::make_unique<OnlineClient>();
    c->set_name(name);
    c->url = endpoint;
    c->endpoint = endpoint;
    c->session_path = Paths::user_file(session_file).string();
    return tree.root()->add_child(std::move(c));
}

// The engine's socket frees the frame it is writing when its client is
// destroyed mid-write (a fault of velk_net, noted for its owner): tests let
// every write finish before a client goes, then run the sockets' last work.
inline bool sockets_idle(std::initializer_list<OnlineClient*> clients) {
    for (OnlineClient* c : clients) {
        net::WebSocketClient* s = c && c->presence ? c->presence->socket() : nullptr;
        if (s && s->queued_bytes() != 0) return false;
    }
    return true;
}
inline void finish_socket_work() {
    for (int i = 0; i < 20; ++i) net::NetContext::shared().poll();
}

// Whether any kept console or error line contains the text.
inline bool logged(const std::string& text) {
    for (const auto& e : ErrorLog::entries())
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace velk::testing
