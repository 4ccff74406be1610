/*
 * Plays scripted matches over loopback WebSockets and counts what becomes of their relays.
 * run_load() starts a server on its own thread, makes accounts and rooms directly in it, then runs
 * the clients on the calling thread, so Player, MatchPlay and the LoadReport they share need no
 * lock. After the join replies a match drives itself: the READY and LOADED exchange leads to the
 * first turn, and each STATE that arrives starts the next. A match ends at its last STATE or on a
 * lost socket; the run ends when no match is left, an error is noted or time runs out.
 */
#include "tests/server/load_driver.h"

#include "engine/core/clock.h"
#include "server/auth/crypto.h"
#include "server/auth/password.h"
#include "server/game/match_room.h"
#include "server/net/server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>

namespace velk::server::load {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using json = nlohmann::json;

// Takes the sample at index p% of the count, capped at the last: with 200 samples, p = 50 gives
// index 100, and p = 100 gives 200, cut to 199. The copy is needed because nth_element reorders
// its input. The early return for no samples also keeps size() - 1 from wrapping round.
double LoadReport::percentile(double p) const {
    if (latency_us.empty()) return 0;
    std::vector<double> v = latency_us;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

namespace {

// Sender and receiver live in one process, so both stamps come from the same steady clock and
// their difference is a true one-way time.
int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct MatchPlay;

// One seat of a match with its own WebSocket. Pending handlers hold a shared_ptr to the player, so
// it has to be owned by one before start() is called. The match is held by plain reference and
// must outlive them.
class Player : public std::enable_shared_from_this<Player> {
public:
    Player(asio::io_context& io, MatchPlay& play, int slot, std::string token)
        : _ws(io), _play(play), _slot(slot), _token(std::move(token)) {}

    void start(const tcp::endpoint& ep);
    void send(int op, const json& payload);
    int slot() const { return _slot; }
    int next_seq = 0;      // numbers of what this player sends
    int expect_seq = 0;    // the next number due from the other player
    bool joined = false;

private:
    void read();
    void on_message(const json& env);
    void write_next();

    websocket::stream<beast::tcp_stream> _ws;
    MatchPlay& _play;
    int _slot;
    std::string _token;
    beast::flat_buffer _buf;
    // The front is the message being written. The write uses its memory in place, which is sound
    // because push_back on a deque does not move the elements already there.
    std::deque<std::string> _out;
    bool _closed = false;
};

struct MatchPlay {
    std::string match_id;
    std::string user_ids[2];
    std::shared_ptr<Player> players[2];
    int ready_seen = 0;
    int loaded = 0;
    int shots_done = 0;
    int mover = 0;
    // Set once, by the last STATE or the first lost socket, so that the shared count of unfinished
    // matches drops once per match.
    bool finished = false;
    const LoadOptions* options = nullptr;
    LoadReport* report = nullptr;
    int* unfinished = nullptr;

    std::unique_ptr<asio::steady_timer> timer;

    // The mover's turn: AIMs, the SHOT, then the STATE that passes the turn,
    // `gap_ms` apart.
    void take_turn() { step(0); }
    // With the default options steps 0 and 1 send AIMs, step 2 the SHOT and step 3 the STATE: four
    // relays and three gaps of 100 ms, so 30 shots take at least 9 seconds.
    void step(int i) {
        Player& p = *players[mover];
        const int aims = options->aims_per_shot;
        if (i < aims) p.send(op::aim, {{"angle", 0.1 * i}, {"time_left", 20}});
        else if (i == aims) p.send(op::shot, {{"dir", {1, 0}}, {"offset", {0, 0}}, {"v0", 3.0}, {"elevation", 0}});
        else {
            // No timer follows the STATE. The other player's on_message() changes the mover and
            // starts the next turn, so a lost STATE would stall the match until the deadline.
            p.send(op::state, {{"balls", json::array()}, {"turn", user_ids[1 - mover]}, {"result", {{"game_over", false}}}});
            return;
        }
        timer->expires_after(std::chrono::milliseconds(options->gap_ms));
        // The handler keeps a bare `this`, so a MatchPlay must not move once its play has begun.
        timer->async_wait([this, i](boost::system::error_code ec) {
            if (!ec && !finished) step(i + 1);
        });
    }
};

void Player::start(const tcp::endpoint& ep) {
    beast::get_lowest_layer(_ws).async_connect(ep, [self = shared_from_this()](beast::error_code ec) {
        if (ec) {
            self->_play.report->error = "connect: " + ec.message();
            return;
        }
        // As a game client would: small messages go out at once.
        beast::get_lowest_layer(self->_ws).socket().set_option(tcp::no_delay(true), ec);
        self->_ws.async_handshake("127.0.0.1", "/ws?format=json&status=true&token=" + self->_token,
                                  [self](beast::error_code ec2) {
                                      if (ec2) {
                                          self->_play.report->error = "handshake: " + ec2.message();
                                          return;
                                      }
                                      // The read starts before the join is queued, so that its
                                      // reply finds a reader. The join skips send(), which wraps
                                      // match data only; the queue is still empty here, so
                                      // write_next() can be called directly.
                                      self->_ws.text(true);
                                      self->read();
                                      self->_out.push_back(
                                          json{{"cid", "join"}, {"match_join", {{"match_id", self->_play.match_id}}}}
                                              .dump());
                                      self->write_next();
                                  });
    });
}

void Player::send(int op_code, const json& payload) {
    json p = payload;
    // These three belong to the set-up and on_message() does not count them on arrival. Counting
    // them here would leave relays_sent above relays_received even in a perfect run.
    if (op_code != op::ready && op_code != op::loaded && op_code != op::loaded_ack) {
        p["n"] = next_seq++;
        p["t"] = now_ns();
        ++_play.report->relays_sent;
    }
    _out.push_back(json{{"match_data_send",
                         {{"match_id", _play.match_id},
                          {"op_code", std::to_string(op_code)},
                          {"data", base64_encode(p.dump())},
                          {"reliable", true}}}}
                       .dump());
    // A size of 1 means that nothing was being written. Otherwise the handler of the running write
    // goes on to this message; a second write at the same time is not allowed on a Beast stream.
    if (_out.size() == 1) write_next();
}

void Player::write_next() {
    _ws.async_write(asio::buffer(_out.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
        if (ec) return;
        self->_out.pop_front();
        if (!self->_out.empty()) self->write_next();
    });
}

void Player::read() {
    _ws.async_read(_buf, [self = shared_from_this()](beast::error_code ec, size_t) {
        if (ec) {
            // The count has to come before `finished` is set. When one socket drops, the match is
            // marked finished, so the partner's later close is not counted as a second loss, nor
            // is a close after a normal end.
            if (!self->_closed && !self->_play.finished) ++self->_play.report->closed_sockets;
            self->_closed = true;
            if (!self->_play.finished) {
                self->_play.finished = true;
                --*self->_play.unfinished;
            }
            return;
        }
        const auto d = self->_buf.data();
        const json env = json::parse(std::string_view(static_cast<const char*>(d.data()), d.size()), nullptr, false);
        // The parsed JSON owns its data, so the buffer can be emptied before the message is
        // handled and the next read starts clean.
        self->_buf.consume(self->_buf.size());
        self->on_message(env);
        if (!self->_closed) self->read();
    });
}

void Player::on_message(const json& env) {
    MatchPlay& m = _play;
    if (env.value("cid", "") == "join") {
        if (!env.contains("match")) {
            m.report->error = "join refused: " + env.dump();
            return;
        }
        send(op::ready, json::object());
        return;
    }
    if (!env.contains("match_data")) return;
    const json& md = env["match_data"];
    const int code = std::stoi(md.value("op_code", "0"));
    const auto bytes = base64_decode(md.value("data", ""));
    const json payload = bytes ? json::parse(*bytes, nullptr, false) : json();
    if (code == op::match_info) {
        // The host loads first; the guest answers.
        if (_slot == 0) send(op::loaded, {{"loaded", true}});
        return;
    }
    // Only seat 1 gets here, since seat 0 alone sends LOADED. It answers, then starts the turn of
    // the mover, which is seat 0 at first.
    if (code == op::loaded) {
        send(op::loaded_ack, {{"loaded", true}});
        m.take_turn();  // the host is loaded and knows the guest is: it breaks
        return;
    }
    if (code == op::loaded_ack) return;
    if (!payload.is_object() || !payload.contains("n")) return;
    const int n = payload["n"];
    // The next expected number follows what came, not what was missed, so one gap counts once. If
    // 5 is due and 7 comes, out_of_order rises and 8 is due; a late 5 then counts as a repeat and
    // makes 6 due, so the following 8 is out of order again.
    if (n < expect_seq) ++m.report->repeats;
    else if (n > expect_seq) ++m.report->out_of_order;
    expect_seq = n + 1;
    ++m.report->relays_received;
    m.report->latency_us.push_back(static_cast<double>(now_ns() - payload["t"].get<int64_t>()) / 1000.0);
    if (code == op::state) {
        ++m.shots_done;
        // The receiver counts the shots. With 30 shots, the match ends as the 30th STATE arrives,
        // when the messages sent before it in that turn have been read too.
        if (m.shots_done >= m.options->shots) {
            if (!m.finished) {
                m.finished = true;
                ++m.report->matches_finished;
                --*m.unfinished;
            }
            return;
        }
        m.mover = _slot;  // the state gave the turn to this player
        m.take_turn();
    }
}

}  // namespace

LoadReport run_load(const LoadOptions& options) {
    LoadReport report;
    std::string tmpl = (std::filesystem::temp_directory_path() / "velk-load-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        report.error = "no temporary folder";
        return report;
    }
    // mkdtemp has replaced the X's in place, so tmpl now holds the name of the folder it made.
    const std::string dir = tmpl;
    {
        static const SystemClock clock;
        ServerConfig config;
        // Port 0 lets the system pick a free one; the clients read it back after listen().
        config.port = 0;
        config.data_dir = dir + "/data";
        config.server_key = default_server_key();
        config.password_iterations = password::k_min_iterations;
        config.turn_limit_s = 600;  // the load measures relays, not time-outs
        Server server(config, clock);
        server.listen();
        std::thread server_thread([&] { server.run(); });

        // Accounts, friendships and rooms are made directly: the load is the relays.
        std::vector<MatchPlay> plays(static_cast<size_t>(options.matches));
        std::vector<std::string> tokens;
        server.call([&] {
            // Hashed once and shared by all the accounts, since password hashing is slow by design
            // and is not what is measured.
            const std::string hash = password::hash("load-password", password::k_min_iterations);
            for (int i = 0; i < options.matches; ++i) {
                MatchPlay& m = plays[static_cast<size_t>(i)];
                RoomPlayer rp[2];
                for (int s = 0; s < 2; ++s) {
                    const std::string name = "L" + std::to_string(i) + "_" + std::to_string(s);
                    UserRow u{new_uuid(), name, "", "", name + "@load.test", hash};
                    server.accounts().create_user(u, 0);
                    m.user_ids[s] = u.id;
                    rp[s] = RoomPlayer{u.id, name, name};
                    // The order of these tokens matters: the clients look them up as i * 2 + s, so
                    // seat 1 of match 3 takes token 7.
                    tokens.push_back(server.tokens().issue(u.id, name, new_uuid(), "session", 3600));
                }
                m.match_id = server.rooms().create(rp[0], rp[1]).id();
            }
        });

        asio::io_context io;
        const tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), server.port());
        int unfinished = options.matches;
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < options.matches; ++i) {
            MatchPlay& m = plays[static_cast<size_t>(i)];
            m.options = &options;
            m.report = &report;
            m.unfinished = &unfinished;
            m.timer = std::make_unique<asio::steady_timer>(io);
            for (int s = 0; s < 2; ++s) {
                m.players[s] = std::make_shared<Player>(io, m, s, tokens[static_cast<size_t>(i * 2 + s)]);
                m.players[s]->start(ep);
            }
        }
        const auto deadline = started + std::chrono::seconds(120);
        // The 100 ms limit lets the loop look at the deadline and the error even when no socket
        // has anything to do.
        while (unfinished > 0 && report.error.empty() && std::chrono::steady_clock::now() < deadline)
            io.run_one_for(std::chrono::milliseconds(100));
        report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (unfinished > 0 && report.error.empty()) report.error = std::to_string(unfinished) + " matches did not finish";
        // Timers and players go while io still exists. Players held by pending handlers are freed
        // with io, which is declared after `plays` and so destroyed before the matches they refer
        // to. No handler runs after the loop, so closing down adds nothing to the report.
        for (MatchPlay& m : plays) {
            m.timer.reset();
            for (auto& p : m.players) p.reset();
        }
        io.stop();
        server.stop();
        // A std::thread that is still joinable when destroyed ends the program, so the join has to
        // come before the end of this block. The block also destroys the server before its data
        // folder is removed.
        server_thread.join();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return report;
}

}  // namespace velk::server::load
