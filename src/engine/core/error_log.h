#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

enum class LogLevel { INFO, WARNING, ERROR };

struct LogEntry {
    LogLevel level;
    std::string text;
};

// The process's console and error log. Lines are written to stdout (info) or
// stderr (warnings, errors) and the most recent ones are kept, so tests can
// read what was printed. Safe to call from any thread.
struct ErrorLog {
    static constexpr size_t MAX_KEPT = 2000;

    static void print(std::string_view text);  // a console line
    static void warning(std::string_view text);
    static void error(std::string_view text);

    static std::vector<LogEntry> entries();
    static size_t count(LogLevel level);
    // Whether any kept line of this level (or any level, with none given)
    // contains the text.
    static bool contains(std::string_view text);
    static bool contains(LogLevel level, std::string_view text);
    static void clear();
    // Turns writing to stdout/stderr off or on (lines are kept either way).
    static void set_echo(bool on);
};

}  // namespace velk
