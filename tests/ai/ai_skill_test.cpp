/*
 * Checks the model that makes the computer fallible. The features of a shot determine its aim
 * spread and pot probability, execute draws the actual errors from these spreads, and pick chooses
 * among scored plans with a randomness that depends on the level. Random results come from the Rng
 * passed in, so equal seeds must repeat them.
 */
#include "game/ai/ai_skill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velk;

TEST(AiSkill, ErfApproximationAndAimSigma) {
    for (double x = -3.0; x <= 3.0; x += 0.01) EXPECT_NEAR(AiSkill::erf(x), std::erf(x), 1.5e-7) << x;

    // Straight, short: the base; the cut and distance terms grow it.
    ShotFeatures f{0.0, 0.0, 0.0, CandidateKind::POT, 0.04};
    EXPECT_DOUBLE_EQ(AiSkill::aim_sigma_deg(2, f), 0.055);
    f = {60.0, 1.25, 1.25, CandidateKind::BANK, 0.04};
    // The factors multiply: 0.105 * 2.0 * 1.5 * 1.9 gives 0.5985 degrees.
    EXPECT_NEAR(AiSkill::aim_sigma_deg(1, f), 0.105 * 2.0 * 1.5 * 1.9, 1e-12);
    // The level 0 spread runs from 0.066 with both arguments at 0 to 0.174 with both at 6.0.
    EXPECT_NEAR(AiSkill::speed_sigma_rel(0, 6.0, 6.0), 0.12 * 1.45, 1e-12);
    EXPECT_NEAR(AiSkill::speed_sigma_rel(0, 0.0, 0.0), 0.12 * 0.55, 1e-12);
}

TEST(AiSkill, PotProbabilityStaysInItsBounds) {
    for (int level = 0; level < 3; ++level) {
        for (double cut : {0.0, 30.0, 74.0, 90.0}) {
            for (double d1 : {0.0, 0.3, 2.5}) {
                for (double win : {0.0, 0.04, 1.0}) {
                    for (CandidateKind kind :
                         {CandidateKind::POT, CandidateKind::COMBO, CandidateKind::BANK}) {
                        // The grid includes a 90 degree cut and a zero window, where an unbounded
                        // estimate could leave the range.
                        const double p = AiSkill::pot_probability(level, {cut, d1, 0.6, kind, win});
                        EXPECT_GE(p, 0.01);
                        EXPECT_LE(p, 0.88 + 1e-12);
                    }
                }
            }
        }
    }
    // A harder computer pots the same shot more often.
    const ShotFeatures f{35.0, 1.0, 0.8, CandidateKind::POT, 0.03};
    EXPECT_LT(AiSkill::pot_probability(0, f), AiSkill::pot_probability(1, f));
    EXPECT_LT(AiSkill::pot_probability(1, f), AiSkill::pot_probability(2, f));
}

TEST(AiSkill, ExecutionNoiseIsBoundedAndRepeatable) {
    const ShotFeatures f{20.0, 1.0, 0.5, CandidateKind::POT, 0.04};
    // Two generators with one seed: every call must use up the same draws, or the samples drift
    // apart from then on.
    Rng a(5), b(5);
    for (int i = 0; i < 2000; ++i) {
        const ExecutionSample x = AiSkill::execute(0, f, 6.0, 6.0, a);
        const ExecutionSample y = AiSkill::execute(0, f, 6.0, 6.0, b);
        ASSERT_EQ(x.err_deg, y.err_deg);
        // The normal draw is cut off at two sigma, which also bounds the aim error and, at 2.0 *
        // 0.12 = 0.24, each offset component.
        EXPECT_LE(std::abs(x.z), 2.0);
        EXPECT_NEAR(x.err_deg, x.sigma_deg * x.z, 1e-12);
        EXPECT_GE(x.speed_mult, 0.75);
        EXPECT_LE(x.speed_mult, 1.25);
        EXPECT_LE(std::abs(x.off_err.x), 2.0 * 0.12 + 1e-12);
        EXPECT_LE(std::abs(x.off_err.y), 2.0 * 0.12 + 1e-12);
    }
    EXPECT_EQ(AiSkill::hardness(1, {0, 1.0, 0.4, CandidateKind::BREAK, 0.04}), 0.55);
    EXPECT_EQ(AiSkill::hardness(1, {0, 1.0, 0.4, CandidateKind::SAFE_CUSHION, 0.04}), 0.45);
}

TEST(AiSkill, PickFollowsTheTemperatureAndTheGap) {
    Rng none(1);
    // No plans gives -1, so a caller has to test the result before using it as an index.
    EXPECT_EQ(AiSkill::pick(2, {}, none), -1);
    // Hard: 6 below the best weighs exp(-2); 61 below is never picked.
    const std::vector<PlanEntry> plans{{100.0, 4}, {94.0, 7}, {39.0, 9}};
    int counts[10] = {};
    Rng rng(3);
    const int n = 20000;
    // The result is the index stored in the entry (4, 7 or 9), not its position in the list.
    for (int i = 0; i < n; ++i) ++counts[AiSkill::pick(2, plans, rng)];
    EXPECT_EQ(counts[9], 0);
    // exp(-2) is about 0.135, so the share is 0.135 / 1.135 = 0.119; over 20000 draws the
    // tolerance of 0.01 is about four standard errors.
    EXPECT_NEAR(static_cast<double>(counts[7]) / n, std::exp(-2.0) / (1.0 + std::exp(-2.0)), 0.01);
    // Easy may pick a plan up to 260 below.
    Rng easy(3);
    int far = 0;
    for (int i = 0; i < n; ++i) far += AiSkill::pick(0, plans, easy) == 9;
    EXPECT_GT(far, 0);
}

TEST(AiSkill, FeaturesDefaultWhereTheCandidateHasNone) {
    ShotCandidate c;
    c.kind = CandidateKind::FALLBACK;
    const ShotFeatures f = AiSkill::features(c);
    EXPECT_EQ(f.cut, 0.0);
    EXPECT_EQ(f.d1, 0.8);
    EXPECT_EQ(f.d2, 0.6);
    EXPECT_EQ(f.win, 0.04);
    // Values that are set replace the defaults.
    c.cut = 12.0;
    c.win = 0.02;
    EXPECT_EQ(AiSkill::features(c).cut, 12.0);
    EXPECT_EQ(AiSkill::features(c).win, 0.02);
    EXPECT_EQ(kind_name(CandidateKind::SAFE_CUSHION), "safe_cushion");
}
