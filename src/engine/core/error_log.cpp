/*
 * add() takes every line, echoes it while echo is on and appends it to a bounded queue. The
 * queries scan that queue, so they know only lines not yet dropped or cleared. One mutex guards
 * both queue and flag.
 */
#include "engine/core/error_log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace velk {

namespace {
std::mutex mutex;
std::deque<LogEntry> kept;
bool echo = true;

void add(LogLevel level, std::string_view text) {
    // Held over the echo as well as the append, so concurrent lines are echoed in the order they
    // are kept.
    std::lock_guard lock(mutex);
    if (echo) {
        std::FILE* out = level == LogLevel::INFO ? stdout : stderr;
        const char* prefix = level == LogLevel::ERROR     ? "ERROR: "
                             : level == LogLevel::WARNING ? "WARNING: "
                                                          : "";
        // A string_view need not end in a null, so its length goes along as the precision.
        std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        std::fflush(out);
    }
    kept.push_back({level, std::string(text)});
    // One line enters per call, so dropping one is enough: the 2001st pushes out the first.
    if (kept.size() > ErrorLog::MAX_KEPT) kept.pop_front();
}
}  // namespace

void ErrorLog::print(std::string_view text) { add(LogLevel::INFO, text); }
void ErrorLog::warning(std::string_view text) { add(LogLevel::WARNING, text); }
void ErrorLog::error(std::string_view text) { add(LogLevel::ERROR, text); }

std::vector<LogEntry> ErrorLog::entries() {
    std::lock_guard lock(mutex);
    return {kept.begin(), kept.end()};
}

size_t ErrorLog::count(LogLevel level) {
    std::lock_guard lock(mutex);
    size_t n = 0;
    for (const auto& e : kept) n += e.level == level ? 1 : 0;
    return n;
}

// An empty text matches as soon as one line is kept.
bool ErrorLog::contains(std::string_view text) {
    std::lock_guard lock(mutex);
    for (const auto& e : kept)
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

bool ErrorLog::contains(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex);
    for (const auto& e : kept)
        if (e.level == level && e.text.find(text) != std::string::npos) return true;
    return false;
}

void ErrorLog::clear() {
    std::lock_guard lock(mutex);
    kept.clear();
}

void ErrorLog::set_echo(bool on) {
    std::lock_guard lock(mutex);
    echo = on;
}

}  // namespace velk
