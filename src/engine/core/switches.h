#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk {

// Process-wide named test switches (plain strings such as "rules_disabled").
// A switch is either present or not.
struct Switches {
    static void set(std::string_view name);
    static void unset(std::string_view name);
    static bool has(std::string_view name);
    static void clear();
    static std::vector<std::string> names();  // sorted
};

// The program's command line. User arguments are those after a lone "--"
// when one is given, else every argument after the program name.
struct CommandLine {
    static constexpr const char* EMULATE_TOUCH = "--emulate-touch";

    static void set(int argc, const char* const* argv);
    static void set_user_args(std::vector<std::string> args);
    static const std::vector<std::string>& user_args();
    static bool has_user_arg(std::string_view arg);
};

}  // namespace velk
