#include "game/flow/match_stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/rules/ruleset.h"

namespace velk {

void MatchStats::reset() {
    pocketed = {};
    shots = {};
    longest_run = {};
    time_sec = 0.0;
    _run = {};
}

bool MatchStats::is_timeout(const ShotResult& r) {
    return r.message_id == Ruleset::MSG_TIMEOUT_PASS || r.message_id == Ruleset::MSG_TIMEOUT_FOUL ||
           r.message_id == Ruleset::MSG_TIMEOUT_FORFEIT || r.has_foul(Ruleset::FOUL_TIMEOUT);
}

void MatchStats::record_result(const ShotResult& r) {
    const int p = r.shooter;
    if (p != 0 && p != 1) return;
    // A shot judged after the end changed nothing; it is no shot of the match.
    if (r.message_id == Ruleset::MSG_GAME_ALREADY_OVER) return;
    auto& run = _run[size_t(p)];
    if (is_timeout(r)) {
        run = 0;
        return;
    }
    shots[size_t(p)] += 1;
    int n = r.points;
    if (n == 0) {
        for (int id : r.scored)
            if (std::find(r.respot.begin(), r.respot.end(), id) == r.respot.end()) ++n;
    }
    pocketed[size_t(p)] += n;
    pocketed[size_t(1 - p)] += r.penalty_points;
    if (r.legal && n > 0) {
        run += n;
        longest_run[size_t(p)] = std::max(longest_run[size_t(p)], run);
    } else {
        run = 0;
    }
}

std::string MatchStats::format_time(double seconds) {
    // Cut toward zero; a time that is no number of seconds shows as none.
    const int64_t s = std::isfinite(seconds) && seconds > 0 && seconds < 1e15 ? int64_t(seconds) : 0;
    return fmt::format("{}:{:02d}", s / 60, s % 60);
}

}  // namespace velk
