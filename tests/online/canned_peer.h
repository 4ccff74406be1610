#pragma once
// A tiny HTTP peer on 127.0.0.1 (plain sockets, a thread of its own) that
// answers every request from a script and records what it was asked: for
// the odd answers a real server never gives.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velk::testing {

struct CannedRequest {
    std::string method, target, body;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string header(const std::string& lower_name) const;
};

struct CannedAnswer {
    int status = 200;
    std::string body = "{}";
    std::string date;  // a Date header when not empty
};

class CannedPeer {
public:
    using Script = std::function<CannedAnswer(const CannedRequest&)>;
    explicit CannedPeer(Script script);
    ~CannedPeer();
    unsigned short port() const { return _port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    std::vector<CannedRequest> requests() const;
    void set_script(Script script);

private:
    void serve(int fd);
    int _listen = -1;
    unsigned short _port = 0;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    Script _script;
    std::vector<CannedRequest> _requests;
    std::thread _thread;
};

}  // namespace velk::testing
