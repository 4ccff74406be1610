/*
 * Keeps a queue of failure times per e-mail and per address, and refuses a login when either queue
 * is full. The caller asks allowed() first and reports a bad login through failed(). Times must
 * not run backwards, because old entries are dropped from the front only.
 */
#include "server/auth/login_limiter.h"

namespace velk::server {

// The edge counts as old: with a window of 300000 and now at 400000, a failure at 100000 goes and
// one at 100001 stays.
void LoginLimiter::drop_old(Times& t, int64_t since) {
    while (!t.empty() && t.front() <= since) t.pop_front();
}

bool LoginLimiter::allowed(const std::string& email, const std::string& address, int64_t now_ms) {
    // find() keeps mere questions from adding map entries.
    if (auto it = _email.find(email); it != _email.end()) {
        drop_old(it->second, now_ms - _limits.email_window_ms);
        if (static_cast<int>(it->second.size()) >= _limits.per_email) return false;
    }
    if (auto it = _address.find(address); it != _address.end()) {
        drop_old(it->second, now_ms - _limits.address_window_ms);
        if (static_cast<int>(it->second.size()) >= _limits.per_address) return false;
    }
    return true;
}

void LoginLimiter::failed(const std::string& email, const std::string& address, int64_t now_ms) {
    _email[email].push_back(now_ms);
    _address[address].push_back(now_ms);
}

void LoginLimiter::prune(int64_t now_ms) {
    for (auto it = _email.begin(); it != _email.end();) {
        drop_old(it->second, now_ms - _limits.email_window_ms);
        it = it->second.empty() ? _email.erase(it) : std::next(it);
    }
    for (auto it = _address.begin(); it != _address.end();) {
        drop_old(it->second, now_ms - _limits.address_window_ms);
        it = it->second.empty() ? _address.erase(it) : std::next(it);
    }
}

}  // namespace velk::server
