// ai_match: plays seeded computer-versus-computer games headless and prints
// each game's statistics and the totals.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/ai/ai_match.h"
#include "game/quality/quality_manager.h"
#include "game/rules/rules_factory.h"

using namespace velk;

namespace {

// The games played so far on standard error: on a terminal one line drawn
// again in place and wiped before anything else is printed; elsewhere (a
// log, a pipe) one whole line per game.
class Progress {
public:
    // Tested once, on standard error alone, so redirecting standard output to a file keeps the
    // line drawn in place.
    Progress() : _terminal(isatty(fileno(stderr)) != 0) {}

    void show(int done, int total) {
        if (_terminal) {
            // The carriage return and erase code clear the previous count first; with no newline
            // the cursor stays on the line for the next redraw.
            std::fprintf(stderr, "\r\033[Kai_match: %d/%d games", done, total);
            _drawn = true;
        } else {
            std::fprintf(stderr, "ai_match: %d/%d games\n", done, total);
        }
        std::fflush(stderr);
    }

    void clear() {
        // _drawn is set in terminal mode alone, so the escape codes do not reach a log or pipe.
        if (!_drawn) return;
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        _drawn = false;
    }

private:
    bool _terminal;
    bool _drawn = false;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Plays seeded games between two computer players and prints their statistics."};
    int games = 10;
    int64_t seed = 1;
    std::vector<int> diffs{2, 0};
    std::string mode = "8ball";
    std::vector<int> call_levels{0};
    int shot_cap = 80;
    bool swap = false;
    int preset = 2;
    bool quiet = false;
    app.add_option("-n,--games", games, "number of games")->check(CLI::Range(0, 1000000));
    app.add_option("-s,--seed", seed, "seed of the first game; game i uses seed + i");
    app.add_option("-d,--diffs", diffs, "difficulty of player 0 and player 1 (0 easy, 1 medium, 2 hard)")
        ->expected(2)
        ->check(CLI::Range(0, 2));
    app.add_option("-m,--mode", mode, "8ball, 9ball, snooker, carom or carom3")
        ->check(CLI::IsMember({"8ball", "9ball", "snooker", "carom", "carom3"}));
    app.add_option("-c,--call-level", call_levels,
                   "8-ball call level for both players, or one per player (0..2)")
        ->expected(1, 2)
        ->check(CLI::Range(0, 2));
    app.add_option("--shot-cap", shot_cap, "most shots per game")->check(CLI::Range(0, 100000));
    app.add_flag("--swap", swap, "swap the seats every other game, so each side breaks half the games");
    app.add_option("--preset", preset,
                   "render quality preset whose candidate share the computer uses (0 low .. 2 high)")
        ->check(CLI::Range(0, 2));
    app.add_flag("-q,--quiet", quiet, "print only the totals");
    // Returns from main on a bad option or --help. Past it the checks hold, so diffs has two
    // entries in 0..2.
    CLI11_PARSE(app, argc, argv);

    // The option's 0..2 becomes 1..3 for the setting source, so --preset 2 hands over 3.
    QualityManager::set_setting_source([preset] { return preset + 1; });
    QualityManager::refresh();
    // One level serves both sides: -c 2 gives {2, 2}, while -c 0 2 gives side 0 level 0 and side 1
    // level 2.
    const std::array<int, 2> levels{call_levels[0], call_levels.size() > 1 ? call_levels[1] : call_levels[0]};

    Progress progress;
    AiMatch runner;
    if (runner.layout.pockets.empty()) {
        std::fprintf(stderr, "ai_match: the pool table layout could not be loaded\n");
        return 1;
    }
    // Totals by side: side 0 plays diffs[0], side 1 plays diffs[1], whatever the seat.
    std::array<int, 2> seat_wins{0, 0}, side_wins{0, 0}, side_fouls{0, 0};
    int ended = 0;
    long shots = 0;
    for (int i = 0; i < games; ++i) {
        const bool swapped = swap && (i % 2 == 1);
        // With the default diffs {2, 0}, game 1 of a swapped run seats {0, 2}; the call levels
        // travel with their side.
        const std::array<int, 2> seats =
            swapped ? std::array<int, 2>{diffs[1], diffs[0]} : std::array<int, 2>{diffs[0], diffs[1]};
        const std::array<int, 2> seat_levels = swapped ? std::array<int, 2>{levels[1], levels[0]} : levels;
        // To pass play() the arguments of an odd swapped game in a run of one, use seed + i and
        // give the difficulties and call levels in reverse order.
        const AiMatchResult r = runner.play(seats, seed + i, shot_cap, mode, seat_levels);
        if (r.reason == AiMatch::NO_TABLE) {
            std::fprintf(stderr, "ai_match: the %s table layout could not be loaded\n", mode.c_str());
            return 1;
        }
        shots += r.shots;
        // Results come by seat; in a swapped game seat 0 holds side 1, so 1 - seat turns a seat
        // into its side.
        for (int seat = 0; seat < 2; ++seat)
            side_fouls[static_cast<size_t>(swapped ? 1 - seat : seat)] += r.fouls[static_cast<size_t>(seat)];
        // Capped games still count towards shots and fouls but not wins. An ended game with a
        // negative winner adds to ended alone.
        if (r.ended) {
            ++ended;
            if (r.winner >= 0) {
                ++seat_wins[static_cast<size_t>(r.winner)];
                ++side_wins[static_cast<size_t>(swapped ? 1 - r.winner : r.winner)];
            }
        }
        if (!quiet) {
            // Wipes the counter before the result line, since both streams may share one terminal;
            // show() draws it again below.
            progress.clear();
            fmt::print(
                "game {} seed {} seats {}/{}: {} winner {} {} shots {} visits {}/{} own {}/{} fouls {}/{} "
                "planned_illegal {} noise_fouls {} illegal_states {}\n",
                i, seed + i, seats[0], seats[1], r.ended ? "ended" : "capped", r.winner, r.reason, r.shots,
                r.visits[0], r.visits[1], r.own[0], r.own[1], r.fouls[0], r.fouls[1], r.planned_illegal,
                r.noise_fouls, r.illegal_states);
        }
        progress.show(i + 1, games);
    }
    progress.clear();

    // Keeps the averages from dividing by zero when no games are asked for; being a double, it
    // also makes the divisions below fractional.
    const double n = games > 0 ? games : 1;
    fmt::print("games {} mode {} difficulties {}/{}{}\n", games, mode, diffs[0], diffs[1],
               swap ? " (seats swapped)" : "");
    fmt::print("wins by seat: {} / {}\n", seat_wins[0], seat_wins[1]);
    // Percentages are of all games, capped ones included, so they need not add up to 100: 6 and 3
    // wins in 10 games print 60.0% and 30.0%.
    fmt::print("wins by side: difficulty {} {} ({:.1f}%), difficulty {} {} ({:.1f}%)\n", diffs[0],
               side_wins[0], 100.0 * side_wins[0] / n, diffs[1], side_wins[1], 100.0 * side_wins[1] / n);
    fmt::print("ended within the cap: {} ({:.1f}%)\n", ended, 100.0 * ended / n);
    fmt::print("shots per game: {:.1f}\n", shots / n);
    fmt::print("fouls per game: difficulty {} {:.2f}, difficulty {} {:.2f}\n", diffs[0], side_fouls[0] / n,
               diffs[1], side_fouls[1] / n);
    for (int d = 0; d < 3; ++d) {
        // A difficulty that made no decisions has no mean, and skipping it avoids a division by
        // zero.
        if (runner.decision_n[static_cast<size_t>(d)] == 0) continue;
        fmt::print("decision time difficulty {}: {:.2f} ms mean over {} decisions\n", d,
                   runner.decision_ms[static_cast<size_t>(d)] / runner.decision_n[static_cast<size_t>(d)],
                   runner.decision_n[static_cast<size_t>(d)]);
    }
    fmt::print("worst slice: {} us\n", runner.worst_slice_us);
    fmt::print("simulation validation errors: {}\n", runner.error_msgs.size());
    for (size_t i = 0; i < runner.error_msgs.size() && i < 10; ++i)
        fmt::print("  {}\n", runner.error_msgs[i]);
    return 0;
}
