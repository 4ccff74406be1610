#pragma once
// The computer's skill model: how exactly each difficulty aims and hits, how
// often it pots, and how greedily it picks among near-best plans.
#include <span>

#include "game/ai/shot_candidate.h"
#include "game/random/rng.h"

namespace velk {

struct SkillParams {
    double aim_base, cut_gain, dist_gain;
    double combo_mult, bank_mult, safe_mult;
    double speed_rel, off_sigma, trunc;
    double pool_temp, pool_max_gap, safe_penalty;
    double pos_weight;
    int lookahead;
    double miss_val, contact_p;
    double pace_min, pace_max;
};

struct ShotFeatures {
    double cut = 0.0;
    double d1 = 0.8;
    double d2 = 0.6;
    CandidateKind kind = CandidateKind::POT;
    double win = 0.04;
};

struct ExecutionSample {
    double err_deg = 0.0;
    double sigma_deg = 0.0;
    double speed_mult = 1.0;
    double speed_sigma = 0.0;
    Vec2 off_err;  // fractions of R
    double z = 0.0;
};

struct PlanEntry {
    double ev = 0.0;
    int idx = -1;  // candidate index in the planner's list
};

namespace AiSkill {

inline constexpr double SPEED_CORR = 0.35;
inline constexpr double EXEC_FLOOR = 0.12;
inline constexpr double MIN_V0 = 0.9;
inline constexpr double SAFE_MAX_V0 = 3.2;

const SkillParams& params(int level);
ShotFeatures features(const ShotCandidate& candidate);
double kind_mult(int level, CandidateKind kind);
double aim_sigma_deg(int level, const ShotFeatures& f);
double speed_sigma_rel(int level, double v0, double v_max);
double erf(double x);
double pot_probability(int level, const ShotFeatures& f);
double trunc_normal(Rng& rng, double limit);
ExecutionSample execute(int level, const ShotFeatures& f, double v0, double v_max, Rng& rng);
double hardness(int level, const ShotFeatures& f);
// Plans ordered by expected value, best first; returns a candidate index or -1.
int pick(int level, std::span<const PlanEntry> plans, Rng& rng);

}  // namespace AiSkill
}  // namespace velk
