/*
 * Keeps two process-wide stores, the set of active switch names and the list of user arguments.
 * CommandLine::set cuts argv down to the user part and passes it to set_user_args, which replaces
 * the previous list.
 */
#include "engine/core/switches.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace velk {

namespace {
std::mutex mutex;
// The transparent comparator lets find take a string_view without building a string; the set's
// order is what makes names() sorted.
std::set<std::string, std::less<>> active;
std::vector<std::string> user;
}  // namespace

void Switches::set(std::string_view name) {
    std::lock_guard lock(mutex);
    active.emplace(name);
}

void Switches::unset(std::string_view name) {
    std::lock_guard lock(mutex);
    if (auto it = active.find(name); it != active.end()) active.erase(it);
}

bool Switches::has(std::string_view name) {
    std::lock_guard lock(mutex);
    return active.find(name) != active.end();
}

void Switches::clear() {
    std::lock_guard lock(mutex);
    active.clear();
}

std::vector<std::string> Switches::names() {
    std::lock_guard lock(mutex);
    return {active.begin(), active.end()};
}

void CommandLine::set(int argc, const char* const* argv) {
    std::vector<std::string> all;
    for (int i = 1; i < argc; ++i) all.emplace_back(argv[i]);
    auto sep = std::find(all.begin(), all.end(), "--");
    // With "app -v -- --emulate-touch" only "--emulate-touch" stays; a second "--" would be kept
    // as an argument.
    if (sep != all.end()) all.erase(all.begin(), sep + 1);
    // No lock is held here, since set_user_args takes the same non-recursive mutex.
    set_user_args(std::move(all));
}

void CommandLine::set_user_args(std::vector<std::string> args) {
    std::lock_guard lock(mutex);
    user = std::move(args);
}

const std::vector<std::string>& CommandLine::user_args() { return user; }

bool CommandLine::has_user_arg(std::string_view arg) {
    std::lock_guard lock(mutex);
    return std::find(user.begin(), user.end(), arg) != user.end();
}

}  // namespace velk
