// The executable as a child process: crash safety under SIGKILL, and what it
// prints never holding a secret.

#include "harness.h"

#include "server/store/accounts.h"
#include "server/store/database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <random>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::server::testing {
namespace {

using namespace std::chrono_literals;

// velk_server started with --port 0 on a folder; its output goes to a file.
class ChildServer {
public:
    // Returns only once the child has printed its port, so a caller can connect straight away. The
    // parent blocks on the first stdout line, and any line without the expected form becomes an
    // exception.
    ChildServer(const std::string& data_dir, const std::string& config, const std::string& log_file) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        _pid = fork();
        if (_pid == 0) {
            // Append mode lets the rounds of the kill test share one log, each child writing after
            // what the last one left.
            const int log = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(log, 2);
            dup2(out[1], 1);
            ::close(out[0]);
            // Port 0 lets the system choose a free port, which is why the port has to be read back
            // from the output. The cast matters because execl is variadic and needs a
            // pointer-sized terminator.
            execl(VELK_SERVER_EXE, VELK_SERVER_EXE, "--port", "0", "--data-dir", data_dir.c_str(), "--config",
                  config.c_str(), static_cast<char*>(nullptr));
            // Reached only when exec failed. _exit skips the exit handlers and the buffered output
            // copied from the test program by fork. The parent then reads end of file, has an
            // empty line and throws.
            _exit(127);
        }
        ::close(out[1]);
        // Reading byte by byte ends the wait exactly at the newline. End of file ends it too, but
        // only because the parent has closed its own copy of the write end above.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        // The read end stays open for the child's whole life. Closing it here would make a later
        // write to stdout fail with a broken pipe.
        _out = out[0];
        _stdout_first = line;
        // The last colon is taken, so colons inside the host part do no harm: "listening on
        // host:40123" gives 40123.
        const auto colon = line.rfind(':');
        if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos)
            throw std::runtime_error("the server did not start: " + line);
        _port = static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
    }
    // A child already reaped by kill_now() or stop() has _pid at -1 and is left alone. The guard
    // matters, since kill() with -1 signals every process the user may reach.
    ~ChildServer() {
        if (_pid > 0) kill_now();
        if (_out >= 0) ::close(_out);
    }
    unsigned short port() const { return _port; }
    const std::string& first_line() const { return _stdout_first; }
    // The wait makes this return only after the child is gone, so its files can then be opened
    // without a second process on them.
    void kill_now() {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }
    // Gives the exit code of an orderly end, or -1 when a signal ended the child. There is no
    // timeout: a child that ignores SIGTERM blocks the test.
    int stop() {
        ::kill(_pid, SIGTERM);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Above zero only while there is a child still to be reaped.
    pid_t _pid = -1;
    int _out = -1;
    unsigned short _port = 0;
    std::string _stdout_first;
};

// The stream is a temporary, so the file is flushed and closed before the path is returned to
// start a server with it.
std::string write_config(const TempDir& dir) {
    const std::string path = dir.path() + "/config.json";
    std::ofstream(path) << R"({"password_iterations": 100000, "hash_workers": 4})";
    return path;
}

// What the server has confirmed, gathered over all rounds. Client threads add an entry only after
// the reply arrived, so whatever is in here must survive the kill. Both lists are guarded by lock.
struct Acked {
    std::mutex lock;
    std::vector<User> users;
    std::vector<std::pair<std::string, std::string>> friendships;  // mutual, both replies arrived
};

// All rounds use one data folder, so each start has to cope with what the previous kill left. The
// check goes one way only: an answered write must be in the file, while one cut off before its
// answer may be there or not.
TEST(Process, SurvivesSigkillKeepingEveryAnsweredWrite) {
    TempDir dir;
    const std::string data = dir.path() + "/data", config = write_config(dir), log = dir.path() + "/server.log";
    // The fixed seed repeats the kill delays and the clients' seeds from run to run. How the
    // threads interleave still varies.
    std::mt19937 rng(19);
    Acked acked;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ChildServer child(data, config, log);
        // Tokens given out before earlier kills still pass.
        {
            HttpClient http(child.port());
            std::lock_guard g(acked.lock);
            // Every seventh account is a sample that keeps the start of a round short: with 15
            // users it tries 0, 7 and 14. In round 0 the list is empty and nothing is asked.
            for (size_t i = 0; i < acked.users.size(); i += 7)
                EXPECT_EQ(http.get("/v2/account", acked.users[i].token).status, 200) << acked.users[i].name;
        }

        // These mark where the round's own entries begin, for the check after the kill.
        size_t users_before, friendships_before;
        {
            std::lock_guard g(acked.lock);
            users_before = acked.users.size();
            friendships_before = acked.friendships.size();
        }
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0}, registered{0};  // writes answered in this round
        std::vector<std::thread> clients;
        for (int c = 0; c < 20; ++c) {
            // The seed is drawn here, on the main thread, because one generator must not be used
            // by several threads at once. Each client then picks with its own.
            clients.emplace_back([&, c, seed = rng()] {
                std::mt19937 pick(seed);
                // The kill can surface as an exception from the calls below, and one that left a
                // thread function would terminate the whole test program.
                try {
                    HttpClient http(child.port());
                    // Two clients a round register (hashing is the slow part);
                    // all of them befriend accounts made before, with their old tokens.
                    if (c % 10 == round % 10) {
                        // In round 13 these are clients 3 and 13, named C13_3 and C13_13. The
                        // round belongs in the name because accounts of earlier rounds are still
                        // in the database.
                        const User u = register_user(http, "C" + std::to_string(round) + "_" + std::to_string(c));
                        std::lock_guard g(acked.lock);
                        acked.users.push_back(u);
                        ++answered;
                        ++registered;
                    }
                    while (!stop) {
                        // The pair is copied under the lock, which is released before the slow
                        // requests. References would not do, as another thread's push_back may
                        // move the vector's elements.
                        User a, b;
                        {
                            std::lock_guard g(acked.lock);
                            if (acked.users.size() < 2) {
                                std::this_thread::sleep_for(10ms);
                                continue;
                            }
                            std::uniform_int_distribution<size_t> any(0, acked.users.size() - 1);
                            a = acked.users[any(pick)];
                            b = acked.users[any(pick)];
                        }
                        // Both draws can hit the same account, and nobody can befriend himself.
                        // The same pair may also return later, so friendships can hold duplicates.
                        if (a.id == b.id) continue;
                        befriend(http, a, b);
                        std::lock_guard g(acked.lock);
                        acked.friendships.emplace_back(a.id, b.id);
                        ++answered;
                    }
                } catch (const std::exception& e) {
                    // the server died under this client
                }
            });
        }
        // A match running beside them.
        std::thread match([&] {
            // Nothing from this thread goes into acked; the match only adds socket traffic and
            // further writes to what the kill interrupts.
            try {
                HttpClient http(child.port());
                const User h = register_user(http, "Mh" + std::to_string(round));
                const User g = register_user(http, "Mg" + std::to_string(round));
                befriend(http, h, g);
                const HttpResult sent = invite(http, h, {{"action", "send"}, {"target", g.id}});
                const std::string match_id = invite(http, g, {{"action", "accept"}, {"id", sent.body["id"]}}).body["match_id"];
                WsClient wh, wg;
                wh.connect(child.port(), h.token);
                wg.connect(child.port(), g.token);
                wh.request({{"match_join", {{"match_id", match_id}}}});
                wg.request({{"match_join", {{"match_id", match_id}}}});
                for (int i = 0; !stop && wh.is_open(); ++i) {
                    wh.match_send(match_id, 10, {{"angle", i}});
                    wg.recv(20ms);
                }
            } catch (const std::exception&) {
            }
        });
        // The seeded moment: some time after the round's first answers, so that
        // every kill lands among running writes however loaded the machine is.
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        while ((answered < 3 || registered < 1) && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(rng)));
        // The kill comes before stop so that the clients are still writing when it lands. Joining
        // them next means no answer can be added while the file is checked.
        child.kill_now();
        stop = true;
        for (auto& t : clients) t.join();
        match.join();

        // Straight from the file: whole, and every answered write is in it.
        Database db(data + "/velk.db");
        // SQLite answers with the single row "ok" when it finds no damage, and otherwise with
        // descriptions of it.
        Statement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.text(0), "ok");
        Accounts accounts(db);
        std::lock_guard g(acked.lock);
        // This round's answers; after the last kill every answer of all rounds.
        const bool last = round == 19;
        // With 12 users before the round and 14 now, entries 12 and 13 are looked up. Round 19
        // starts from 0, so that number has to follow the loop's bound.
        for (size_t i = last ? 0 : users_before; i < acked.users.size(); ++i) {
            EXPECT_TRUE(accounts.by_id(acked.users[i].id)) << acked.users[i].name;
        }
        for (size_t i = last ? 0 : friendships_before; i < acked.friendships.size(); ++i) {
            EXPECT_TRUE(accounts.mutual_friends(acked.friendships[i].first, acked.friendships[i].second));
        }
    }
    // Without these floors the test would pass with nothing written. Two clients a round try to
    // register, 40 in all, and half of them must have been answered.
    EXPECT_GE(acked.users.size(), 20u) << "the clients did get work done";
    EXPECT_GT(acked.friendships.size(), 100u);
}

TEST(Process, OutputHoldsNoSecret) {
    TempDir dir;
    const std::string data = dir.path() + "/data", config = write_config(dir), log = dir.path() + "/server.log";
    ChildServer child(data, config, log);
    HttpClient http(child.port());
    const User u = register_user(http, "Quiet_1", "a-known-password-77");
    const HttpResult login = http.basic("/v2/account/authenticate/email?create=false",
                                        json{{"email", u.email}, {"password", u.password}});
    // A refused password is a secret too, so it is sent here and searched for below.
    const HttpResult wrong = http.basic("/v2/account/authenticate/email?create=false",
                                        json{{"email", u.email}, {"password", "a-wrong-password-99"}});
    EXPECT_EQ(wrong.status, 401);
    const HttpResult refreshed = http.basic("/v2/account/session/refresh", json{{"token", u.refresh}});
    {
        WsClient ws;
        ASSERT_EQ(ws.connect(child.port(), u.token), 101);
        WsClient refused;
        EXPECT_EQ(refused.connect(child.port(), "bad-token-in-the-url"), 401);
        ws.request({{"ping", json::object()}});
    }
    EXPECT_EQ(http.get("/v2/user?usernames=Quiet_1", u.token).status, 200);
    EXPECT_EQ(http.post("/v2/session/logout", json{{"token", u.token}}, u.token).status, 200);
    std::this_thread::sleep_for(100ms);
    // Zero needs a normal exit, not death by signal. The child is also reaped by now, so the log
    // is complete when it is read.
    EXPECT_EQ(child.stop(), 0);

    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    const std::string out = child.first_line() + "\n" + text.str();
    // Proves that requests are logged and that the log was read; an empty text would pass every
    // search below. It also shows the path printed without its query.
    EXPECT_NE(out.find("http POST /v2/account/authenticate/email 200"), std::string::npos) << out;
    const std::vector<std::string> secrets = {
        u.password, "a-wrong-password-99", u.token, u.refresh, login.body["token"], login.body["refresh_token"],
        refreshed.body["token"], u.email, "bad-token-in-the-url", "usernames=", "create=", "token=",
    };
    // Besides the values themselves, the list has parameter names with their equals sign, which
    // catch a printed query string whatever value it carries.
    for (const std::string& s : secrets) {
        EXPECT_EQ(out.find(s), std::string::npos) << "printed: " << s;
    }
}

}  // namespace
}  // namespace velk::server::testing
