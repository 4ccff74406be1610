#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace velk::server {

// Counts failed logins per e-mail and per client address over sliding
// windows; a key at its limit is refused before any password is hashed.
class LoginLimiter {
public:
    struct Limits {
        int per_email = 5;
        int64_t email_window_ms = 5 * 60 * 1000;
        int per_address = 20;
        int64_t address_window_ms = 60 * 1000;
    };
    explicit LoginLimiter(Limits limits) : _limits(limits) {}

    bool allowed(const std::string& email, const std::string& address, int64_t now_ms);
    void failed(const std::string& email, const std::string& address, int64_t now_ms);
    // Forgets every failure older than its window.
    void prune(int64_t now_ms);

private:
    using Times = std::deque<int64_t>;
    static void drop_old(Times& t, int64_t since);
    Limits _limits;
    std::unordered_map<std::string, Times> _email;
    std::unordered_map<std::string, Times> _address;
};

}  // namespace velk::server
