#pragma once
// Per-player statistics of one match for the result screen: balls or points,
// judged shots, the longest run, and the play time.
#include <array>
#include <string>

#include "game/rules/shot_result.h"

namespace velk {

class MatchStats {
public:
    std::array<int, 2> pocketed{};  // balls credited, or points (with the opponent's penalties)
    std::array<int, 2> shots{};
    std::array<int, 2> longest_run{};
    double time_sec = 0.0;

    void reset();
    void add_time(double dt) { time_sec += dt; }
    // Counts one applied result: a shot, a timeout or a forfeit.
    void record_result(const ShotResult& result);
    int current_run(int player) const { return _run[size_t(player & 1)]; }

    // Whole seconds as "M:SS".
    static std::string format_time(double seconds);
    static bool is_timeout(const ShotResult& result);

private:
    std::array<int, 2> _run{};
};

}  // namespace velk
