// A whole two-player 8-ball game on the live table: every stroke chosen by
// the computer's planner from a fixed seed and played through the shot
// input's release, ball in hand through the ghost. The console echo stays
// on, so the output shows every verdict line.
#include <gtest/gtest.h>

#include <map>

#include "game/ai/shot_planner.h"
#include "game/flow/match_stats.h"
#include "match/match_scene.h"

namespace velk {
namespace {

using test::MatchTest;

// Two tallies run side by side, the one in MatchStats and one kept here from the raw results, and
// they must agree for both players at the end.
TEST_F(MatchTest, WholeEightBallGameByPlannedStrokes) {
    ErrorLog::set_echo(true);
    make_controller();
    MatchStats stats;
    ctl->result_applied.connect([&](const ShotResult& r) { stats.record_result(r); });
    ShotPlanner planner;
    int64_t counter = 0;
    int shots = 0;
    std::map<int, int> judged, credited;
    std::array<int, 2> run{}, longest{};
    // The same figures counted here from the results and the table.
    ctl->result_applied.connect([&](const ShotResult& r) {
        ++judged[r.shooter];
        int down = 0;
        // A scored ball counts only if it was not re-spotted and is still down on the table.
        for (int id : r.scored)
            if (std::find(r.respot.begin(), r.respot.end(), id) == r.respot.end() && pocketed(id)) ++down;
        credited[r.shooter] += down;
        // A run grows only with a legal stroke that keeps a ball down. Two balls and then one make
        // a run of 3; a miss or a foul sets it to 0, but longest keeps the 3.
        run[size_t(r.shooter)] = r.legal && down > 0 ? run[size_t(r.shooter)] + down : 0;
        longest[size_t(r.shooter)] = std::max(longest[size_t(r.shooter)], run[size_t(r.shooter)]);
    });
    auto plan = [&] {
        // The counter rises with every plan, re-plans included, so each decision gets its own
        // number while the game as a whole can be repeated.
        const PlanContext ctx = ShotPlanner::make_ctx(*view->sim, *ctl->rules, view->layout, si->_clear, 2,
                                                      20261231 + ctl->rules->current_player, counter++);
        return planner.run_to_completion(ctx);
    };
    // The limit of 150 strokes keeps a game that never ends from hanging the test; the phase check
    // after the loop then fails.
    while (ctl->rules->phase != Phase::GAME_OVER && shots < 150) {
        ASSERT_TRUE(view->state == TableView::State::AIMING || view->state == TableView::State::PLACING);
        Decision d = plan();
        ASSERT_TRUE(d.made);
        if (ctl->placing) {
            ctl->set_ghost_pos(d.cue_pos);
            // If the planned spot is refused, the cue ball is placed elsewhere. The old aim was
            // worked out for another position, so the stroke is planned anew.
            if (!ctl->confirm_placement()) {
                ASSERT_TRUE(ctl->auto_place());
                d = plan();
            }
        }
        ASSERT_EQ(view->state, TableView::State::AIMING);
        // Aim, spin, elevation and power must all be in place before the release, which starts the
        // stroke.
        si->aim_angle = d.aim_angle;
        spin->set_spin_offset(d.offset);
        si->elevation_deg = 0.0;
        si->power = d.power;
        si->_release();
        ASSERT_EQ(view->state, TableView::State::STRIKING) << "shot " << shots;
        run_shot();
        ++shots;
    }
    EXPECT_EQ(ctl->rules->phase, Phase::GAME_OVER);
    EXPECT_LE(shots, 150);
    EXPECT_EQ(view->state, TableView::State::GAME_OVER);
    // Each stroke must give exactly one result, and further down exactly one verdict line.
    EXPECT_EQ(int(results.size()), shots);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(stats.shots[size_t(p)], judged[p]) << p;
        EXPECT_EQ(stats.pocketed[size_t(p)], credited[p]) << p;
        EXPECT_EQ(stats.longest_run[size_t(p)], longest[size_t(p)]) << p;
    }
    const std::vector<std::string> kural = lines("KURAL: ");
    EXPECT_EQ(int(kural.size()), shots);
    EXPECT_NE(kural.back().find("OYUN BITTI kazanan="), std::string::npos);
    std::printf("whole game: %d shots, winner P%d (%s); shots %d/%d, pocketed %d/%d, longest run %d/%d\n", shots,
                ctl->rules->winner + 1, ctl->rules->game_over_reason.c_str(), stats.shots[0], stats.shots[1],
                stats.pocketed[0], stats.pocketed[1], stats.longest_run[0], stats.longest_run[1]);
}

}  // namespace
}  // namespace velk
