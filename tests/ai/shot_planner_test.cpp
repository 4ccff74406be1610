/*
 * Takes the shot planner through its whole cycle on small hand-made positions. make_ctx gathers
 * the position, rules, table, difficulty, seed and counter; begin accepts that context, the first
 * step generates the candidates, and later steps simulate and score them in slices until a
 * decision is made. force_finish ends this early, and run_to_completion does it all in one call.
 * Carom games run on a box without pockets, potting on the pool table. Simulations point at a
 * layout owned by the test, which therefore has to outlive them.
 */
#include "game/ai/shot_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "game/ai/ai_match.h"
#include "game/cue_clearance.h"
#include "game/game_constants.h"
#include "game/rules/ball_placement.h"
#include "game/rules/rules_factory.h"
#include "physics/physics_constants.h"
#include "physics/table_layout.h"
#include "physics/table_sim.h"

using namespace velk;

namespace {

// A table of straight cushions at the pool table's nose lines, no pockets.
struct BoxTable {
    TableLayout layout;
    CueClearance clearance =
        CueClearance::load_default(std::string(VELK_FIXTURES) + "/physics/box_table.json");
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and can't be
    // used in a constructor.
    BoxTable() { EXPECT_TRUE(layout.load_json(std::string(VELK_FIXTURES) + "/physics/box_table.json")); }
};

// A simulation holding ids 0..n-1; ids missing from `at` are pocketed.
TableSim table_with(const TableLayout& layout, const std::map<int, Vec2>& at, int n) {
    TableSim sim;
    // Only the address is kept: the returned simulation still points at the caller's layout, so
    // that must stay where it is.
    sim.table = &layout;
    for (int id = 0; id < n; ++id) {
        const auto it = at.find(id);
        // Missing balls are added too, so that get_ball finds every id below n. They all get the
        // origin as position, and the pocketed state is what takes them out of play.
        SimBall& b = sim.add_ball(id, it != at.end() ? it->second : Vec2{0, 0});
        if (it == at.end()) b.state = SimBall::POCKETED;
    }
    return sim;
}

// Rules and position of one game, kept together because make_ctx needs both. The rules are owned
// here, the table is not.
struct Game {
    std::unique_ptr<Ruleset> rules;
    TableSim sim;
};

// The opening position of a carom mode; ids up to 15 that its rack lacks are pocketed.
Game carom_game(const TableLayout& layout, std::string_view mode) {
    Game g{RulesFactory::create(mode), {}};
    g.rules->new_game(0);
    g.sim = table_with(layout, g.rules->initial_rack(0), 16);
    return g;
}

// The rack comes from AiMatch and already holds the cue ball at index 0. The rules stay as
// new_game left them, which is what makes the planner see a break.
Game eight_ball_break(const TableLayout& layout, int64_t seed) {
    Game g{RulesFactory::create("8ball"), {}};
    g.rules->new_game(0);
    std::map<int, Vec2> at;
    const auto rack = AiMatch::eight_ball_rack(seed);
    for (int id = 0; id < 16; ++id) at[id] = rack[static_cast<size_t>(id)];
    g.sim = table_with(layout, at, 16);
    return g;
}

Game nine_ball_break(const TableLayout& layout, int64_t seed) {
    Game g{RulesFactory::create("9ball"), {}};
    g.rules->new_game(0);
    std::map<int, Vec2> at = g.rules->initial_rack(seed);
    // The cue ball's place is set here, whatever the rack holds; balls 10 to 15 are left to
    // table_with, which pockets them if the rack has none.
    at[0] = GC::HEAD_SPOT;
    g.sim = table_with(layout, at, 16);
    return g;
}

}  // namespace

TEST(ShotPlanner, CaromCandidateCountsFollowTheDifficulty) {
    BoxTable t;
    struct Case {
        std::string mode;
        int difficulty;
        size_t count;
    };
    for (const Case& c : {Case{"carom", 0, 36}, Case{"carom", 1, 180}, Case{"carom", 2, 252},
                          Case{"carom3", 0, 86}, Case{"carom3", 1, 366}, Case{"carom3", 2, 474}}) {
        Game g = carom_game(t.layout, c.mode);
        ShotPlanner planner;
        planner.begin(ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, c.difficulty, 5, 0));
        // The smallest budget still generates the full list and runs one unit. It returns false
        // because trials remain.
        EXPECT_FALSE(planner.step(1));
        EXPECT_EQ(planner.candidates.size(), c.count) << c.mode << " " << c.difficulty;
        EXPECT_EQ(planner.generated, static_cast<int>(c.count));
        int fastest = 0;
        for (const ShotCandidate& cand : planner.candidates) {
            EXPECT_EQ(cand.kind, CandidateKind::CAROM);
            EXPECT_TRUE(cand.target == 1 || cand.target == 3);
            if (cand.v0 == 7.0) ++fastest;
        }
        // Three-cushion strokes at 7 m/s are planned above the cue's top speed.
        EXPECT_EQ(fastest > 0, c.mode == "carom3");
    }
}

TEST(ShotPlanner, SafeOffsetLimitByDifficulty) {
    BoxTable t;
    Game g = carom_game(t.layout, "carom");
    // The limit is a fraction of the ball radius and shrinks as the difficulty rises. Difficulty 7
    // gets the value of 2, so levels beyond the hardest are clamped.
    for (auto [difficulty, limit] : {std::pair{0, 0.522}, {1, 0.45}, {2, 0.405}, {7, 0.405}}) {
        ShotPlanner planner;
        planner.begin(ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, difficulty, 1, 0));
        // The limit is known right after begin, before any candidate exists.
        EXPECT_NEAR(planner.safe_limit(), limit, 1e-12) << difficulty;
        planner.step(1);
        for (const ShotCandidate& c : planner.candidates) EXPECT_LE(c.offset.length(), limit * C::R + 1e-12);
    }
}

TEST(ShotPlanner, BreaksMakeOneUnsimulatedCandidate) {
    BoxTable t;
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        {
            Game g = eight_ball_break(t.layout, 11);
            ShotPlanner planner;
            planner.begin(ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, difficulty, 3, 0));
            // Done in the first slice: with a single candidate and no trial to run, generation
            // leads straight to the choice.
            EXPECT_TRUE(planner.step(1));
            ASSERT_EQ(planner.candidates.size(), 1u);
            EXPECT_EQ(planner.scores[0], 0.0);
            EXPECT_EQ(planner.sims_run, 0);
            const Decision& d = planner.decision;
            EXPECT_EQ(d.kind, CandidateKind::BREAK);
            // The apex ball of the rack sits on the foot spot.
            EXPECT_NEAR((g.sim.get_ball(d.target)->pos() - GC::FOOT_SPOT).length(), 0.0, 1e-9);
            // The planner places the cue ball itself for a break. Its sideways shift is exactly
            // zero on easy and at most 0.15 on the other levels.
            EXPECT_DOUBLE_EQ(d.cue_pos.x, -0.9);
            if (difficulty == 0) {
                EXPECT_EQ(d.cue_pos.y, 0.0);
            }
            EXPECT_LE(std::abs(d.cue_pos.y), 0.15);
            // The planned speed, 5.1 to 5.7, is read from the candidate, since the decision's own
            // speed has execution noise in it.
            EXPECT_GE(planner.candidates[0].v0, 0.85 * 6.0);
            EXPECT_LE(planner.candidates[0].v0, 0.95 * 6.0);
            // A break has no pot estimate and carries -1 instead, so code that adds up estimates
            // has to leave breaks out.
            EXPECT_EQ(d.p_est, -1.0);
            EXPECT_DOUBLE_EQ(d.hard, 0.55);
            EXPECT_DOUBLE_EQ(d.feat.d1, 1.0);
            EXPECT_DOUBLE_EQ(d.feat.cut, 0.0);
            EXPECT_DOUBLE_EQ(d.feat.d2, 0.4);
            EXPECT_DOUBLE_EQ(d.feat.win, 0.04);
            EXPECT_EQ(d.score, 0.0);
        }
        {
            Game g = nine_ball_break(t.layout, 11);
            ShotPlanner planner;
            const Decision& d = planner.run_to_completion(
                ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, difficulty, 3, 0));
            ASSERT_EQ(planner.candidates.size(), 1u);
            EXPECT_EQ(d.kind, CandidateKind::BREAK);
            EXPECT_EQ(d.target, 1);
            EXPECT_DOUBLE_EQ(d.cue_pos.x, -0.8);
            EXPECT_LE(std::abs(d.cue_pos.y), GC::AI_NINE_BREAK_CUE_Y[static_cast<size_t>(difficulty)]);
            // Planned at 5.52 or more, the stroke could be pushed past the top speed by noise; the
            // executed speed must still not exceed 6.0.
            EXPECT_GE(planner.candidates[0].v0, 0.92 * 6.0);
            EXPECT_LE(d.v0, 6.0);
            EXPECT_EQ(planner.sims_run, 0);
        }
    }
}

TEST(ShotPlanner, SlicesKeepToTheBudget) {
    BoxTable t;
    Game g = carom_game(t.layout, "carom");
    ShotPlanner planner;
    // A planner that was never begun reports that it is done, so a true result alone does not mean
    // there is a decision; decision.made tells.
    EXPECT_TRUE(planner.step(4000));  // never begun
    EXPECT_FALSE(planner.decision.made);

    // A clock that moves 1000 us at every reading, i.e. per work unit.
    int64_t now = 0;
    int readings = 0;
    // Replacing the clock makes the slices exact: with one reading per unit, each unit seems to
    // last 1000 us however fast the machine is.
    planner.clock_us = [&] {
        ++readings;
        return now += 1000;
    };
    planner.begin(ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, 0, 9, 0));
    // Run apart from the measured slices, because generation would blur their counts.
    planner.step(1);  // generation and the first unit
    auto units = [&](int64_t budget) {
        readings = 0;
        planner.step(budget);
        return readings - 1;  // the first reading only marks the start
    };
    EXPECT_EQ(units(4000), 4);
    EXPECT_EQ(planner.worst_slice_us, 4000);
    // After two units 2000 us are gone, and a third at the estimated 1000 would end at 3000,
    // beyond 2500, so the slice stops early.
    EXPECT_EQ(units(2500), 2);
    // Even a budget of 1 or 0 does one unit; otherwise a caller with no time to spare would loop
    // forever.
    EXPECT_EQ(units(1), 1);
    EXPECT_EQ(units(0), 1);
    EXPECT_NEAR(planner.unit_estimate_us(), 1000.0, 1e-9);

    while (!planner.step(1000000)) {
    }
    EXPECT_TRUE(planner.is_done());
    // One trial for each of the 36 candidates that easy carom generates.
    EXPECT_EQ(planner.sims_run, 36);
    // A copy, since a reference would compare the planner's decision with itself.
    const Decision before = planner.decision;
    const int slices = planner.slices;
    EXPECT_TRUE(planner.step(4000));  // done: nothing changes
    EXPECT_EQ(planner.slices, slices);
    EXPECT_EQ(planner.decision.aim_angle, before.aim_angle);
}

TEST(ShotPlanner, ForceFinishDecidesFromWhatWasEvaluated) {
    BoxTable t;
    Game g = carom_game(t.layout, "carom");
    ShotPlanner planner;
    planner.begin(ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, 1, 4, 2));
    planner.step(1);
    // The step before has generated the candidates and run one unit, which does not complete a
    // trial, hence zero trials.
    planner.force_finish();
    EXPECT_TRUE(planner.is_done());
    EXPECT_TRUE(planner.decision.made);
    EXPECT_EQ(planner.sims_run, 0);
    // Nothing was judged, so the first candidate is played.
    const ShotCandidate& first = planner.candidates.front();
    // planned_dir is the direction before the aim error is added, so it matches the candidate
    // exactly.
    EXPECT_EQ(planner.decision.planned_dir.x, first.dir.x);
    EXPECT_EQ(planner.decision.planned_dir.y, first.dir.y);
    for (double s : planner.scores) EXPECT_EQ(s, ShotPlanner::UNSCORED);
}

TEST(ShotPlanner, SameContextSameCandidatesAndDecision) {
    BoxTable t;
    for (const char* mode : {"carom", "carom3"}) {
        Game g = carom_game(t.layout, mode);
        const PlanContext ctx = ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, 0, 42, 3);
        ShotPlanner a, b;
        // Copies, because planner a plans again below and overwrites its decision.
        const Decision da = a.run_to_completion(ctx);
        const Decision db = b.run_to_completion(ctx);
        ASSERT_EQ(a.candidates.size(), b.candidates.size());
        for (size_t i = 0; i < a.candidates.size(); ++i) {
            // Exact equality on purpose: the same seed and counter must repeat every bit, not just
            // come close.
            EXPECT_EQ(a.candidates[i].dir.x, b.candidates[i].dir.x);
            EXPECT_EQ(a.candidates[i].v0, b.candidates[i].v0);
            EXPECT_EQ(a.scores[i], b.scores[i]);
        }
        EXPECT_EQ(da.aim_angle, db.aim_angle);
        EXPECT_EQ(da.v0, db.v0);
        EXPECT_EQ(da.offset.x, db.offset.x);
        EXPECT_EQ(da.score, db.score);

        // Planning again with the same planner gives the same again.
        const Decision dc = a.run_to_completion(ctx);
        EXPECT_EQ(dc.aim_angle, da.aim_angle);
        // After the second run the count equals one run's candidates, so begin starts it again
        // from zero.
        EXPECT_EQ(a.sims_run, static_cast<int>(a.candidates.size()));
    }
}

TEST(ShotPlanner, ExecutedStrokesStayWithinTheCueLimits) {
    BoxTable t;
    for (int64_t seed = 0; seed < 4; ++seed) {
        for (int difficulty = 0; difficulty < 3; ++difficulty) {
            // Three-cushion play is the hard case here, as its candidates may be planned at 7 m/s
            // while the cue stops at 6.
            Game g = carom_game(t.layout, "carom3");
            ShotPlanner planner;
            planner.begin(ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, difficulty, seed, 0));
            planner.step(1);
            planner.force_finish();  // decide at once from the first candidate
            const Decision& d = planner.decision;
            EXPECT_GE(d.v0, 0.9);
            EXPECT_LE(d.v0, 6.0);
            // The limit holds for the executed offset too, after the noise has been added.
            EXPECT_LE(d.offset.length(), planner.safe_limit() * C::R + 1e-12);
            EXPECT_NEAR(d.dir.length(), 1.0, 1e-12);
            // Power is the executed speed as a share of the top speed: 4.5 m/s gives 0.75.
            EXPECT_DOUBLE_EQ(d.power, d.v0 / 6.0);
        }
    }
}

namespace {

// The pool table of the game, an open 8-ball table in play.
struct PoolTable {
    TableLayout layout = TableLayout::load_default();
    CueClearance clearance = CueClearance::load_default();

    // Returns a reference into the layout, valid as long as this table lives. An unknown name
    // records a failure and yields the first pocket, so the test can go on; that needs at least
    // one pocket.
    const Pocket& pocket(std::string_view name) const {
        for (const Pocket& p : layout.pockets) {
            if (p.name == name) return p;
        }
        ADD_FAILURE() << "no pocket " << name;
        return layout.pockets.front();
    }
    // The midpoint between the two end points of the pocket's opening.
    static Vec2 mouth(const Pocket& p) { return {(p.ax + p.bx) / 2, (p.ay + p.by) / 2}; }
};

// The phase and ball in hand are changed after new_game, which starts the game at its break;
// without this the planner would make a break candidate.
Game open_eight_ball(const TableLayout& layout, const std::map<int, Vec2>& at) {
    Game g{RulesFactory::create("8ball"), {}};
    g.rules->new_game(0);
    g.rules->phase = Phase::PLAYING;
    g.rules->ball_in_hand = false;
    g.sim = table_with(layout, at, 16);
    return g;
}

}  // namespace

TEST(ShotPlannerPool, PlaysAStraightPot) {
    PoolTable t;
    ASSERT_EQ(t.layout.pockets.size(), 6u);
    const Pocket& pk = t.pocket("Corner_TR");
    const Vec2 n{pk.nx, pk.ny};
    // The pocket's normal points into the table, so both balls lie on one line through the mouth,
    // the cue ball 0.55 behind ball 1, which makes the cut zero.
    const Vec2 ball = PoolTable::mouth(pk) + n * 0.35;
    const Vec2 cue = PoolTable::mouth(pk) + n * 0.9;
    Game g = open_eight_ball(t.layout, {{0, cue}, {1, ball}, {8, {-0.8, -0.3}}, {9, {-0.9, 0.3}}});
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        ShotPlanner planner;
        const Decision& d = planner.run_to_completion(
            ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, difficulty, 8, 0));
        // The soft full-ball safety pots a straight ball as well and is valued at its
        // contact probability, so either stroke may be chosen; both pot ball 1.
        EXPECT_TRUE(d.kind == CandidateKind::POT || d.kind == CandidateKind::SAFE) << difficulty;
        EXPECT_EQ(d.target, 1);
        EXPECT_EQ(d.call, "Corner_TR");
        EXPECT_GE(d.score, 120.0);  // the trial potted it and the turn goes on
        // The straight pot is expected first in the list, so it is judged by itself even when the
        // decision prefers the safety.
        const ShotCandidate& pot = planner.candidates.front();
        EXPECT_EQ(pot.kind, CandidateKind::POT);
        EXPECT_EQ(pot.pocket, "Corner_TR");
        EXPECT_GE(planner.scores.front(), 120.0);
        // The estimate is worked out again from the candidate's features and has to stay under the
        // model's cap of 0.88.
        const double pp = AiSkill::pot_probability(difficulty, AiSkill::features(pot));
        EXPECT_GT(pp, 0.5);
        EXPECT_LE(pp, 0.88);
        EXPECT_NEAR(*planner.candidates.front().cut, 0.0, 1e-6);
        EXPECT_EQ(planner.sims_run, static_cast<int>(planner.candidates.size()));
    }
}

TEST(ShotPlannerPool, CallsTheNearestPocketForASafety) {
    PoolTable t;
    const Pocket& pk = t.pocket("Side_T");
    // Ball 3 is 0.2 out from the side pocket and 0.05 along the cushion, clearly nearest to that
    // pocket.
    const Vec2 near_side = PoolTable::mouth(pk) + Vec2{pk.nx, pk.ny} * 0.2 + Vec2{0.05, 0};
    Game g = open_eight_ball(t.layout, {{0, {-1.0, -0.4}}, {3, near_side}, {8, {0.9, -0.4}}});
    ShotPlanner planner;
    planner.begin(ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, 1, 1, 0));
    ShotCandidate safety;
    safety.kind = CandidateKind::SAFE;
    safety.target = 3;
    EXPECT_EQ(planner.call_for(safety), "Side_T");
    // A pocket the candidate already names is kept, even though another is nearer.
    safety.pocket = "Corner_BL";
    EXPECT_EQ(planner.call_for(safety), "Corner_BL");
    safety.pocket.clear();
    // Ball 4 exists but is pocketed, so there is no position to measure from and the call stays
    // empty.
    safety.target = 4;  // not on the table
    EXPECT_EQ(planner.call_for(safety), "");
}

TEST(ShotPlannerPool, BallInHandPlacements) {
    PoolTable t;
    std::map<int, Vec2> at{{1, {0.4, 0.2}}, {2, {0.9, -0.3}}, {8, {0.2, -0.2}}, {12, {-0.5, 0.3}}};
    Game g = open_eight_ball(t.layout, at);
    // With the cue ball off the table, each candidate brings its own cue position, chosen by the
    // planner.
    g.sim.get_ball(0)->state = SimBall::POCKETED;
    g.rules->ball_in_hand = true;
    g.rules->ball_in_hand_behind_head_string = false;
    for (int difficulty = 0; difficulty < 3; ++difficulty) {
        ShotPlanner planner;
        planner.begin(ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, difficulty, 6, 2));
        planner.step(1);
        std::vector<Vec2> spots;
        for (const ShotCandidate& c : planner.candidates) {
            // Many candidates share a spot, so only distinct ones are collected; exact comparison
            // is enough because shared spots are equal to the bit.
            if (std::none_of(spots.begin(), spots.end(),
                             [&](Vec2 s) { return s.x == c.cue.x && s.y == c.cue.y; })) {
                spots.push_back(c.cue);
            }
        }
        // Only the hardest level weighs two placements, and they must be at least 0.2 apart to
        // offer different shots.
        ASSERT_EQ(spots.size(), difficulty == 2 ? 2u : 1u);
        if (spots.size() == 2) {
            EXPECT_GE((spots[0] - spots[1]).length(), 0.2);
        }
        for (Vec2 s : spots) {
            std::vector<Vec2> others;
            // The spot is checked against the object balls only, as the cue ball is the one being
            // placed.
            for (const auto& [id, p] : at) others.push_back(p);
            EXPECT_TRUE(Placement::is_valid(s, t.layout, others, false));
        }
        // The same seed and counter choose the same spots.
        ShotPlanner again;
        again.begin(ShotPlanner::make_ctx(g.sim, *g.rules, t.layout, t.clearance, difficulty, 6, 2));
        again.step(1);
        EXPECT_EQ(again.candidates.front().cue.x, planner.candidates.front().cue.x);
    }
}
