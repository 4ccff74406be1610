/*
 * Turns a difficulty level and a few shot features into aim and speed errors, a pot chance and a
 * choice among plans. The level picks a row of constants, and aim_sigma_deg() makes from that row
 * and the features the aim spread that both pot_probability() and execute() use, so the estimated
 * chance and the errors dealt out share one model. pick() works on expected values alone. No state
 * is kept here: the caller passes the generator in, and the order of its draws decides the
 * outcome.
 */
#include "game/ai/ai_skill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "physics/physics_constants.h"

namespace velk {

std::string_view kind_name(CandidateKind kind) {
    switch (kind) {
        case CandidateKind::POT:
            return "pot";
        case CandidateKind::SAFE:
            return "safe";
        case CandidateKind::BANK:
            return "bank";
        case CandidateKind::SAFE_CUSHION:
            return "safe_cushion";
        case CandidateKind::COMBO:
            return "combo";
        case CandidateKind::CAROM:
            return "carom";
        case CandidateKind::BREAK:
            return "break";
        case CandidateKind::FALLBACK:
            return "fallback";
    }
    return "pot";
}

namespace AiSkill {

namespace {
// One row per level, 0 to 2, filled by position: the values follow the declaration order of
// SkillParams, so a field moved there must be moved here in each row.
constexpr std::array<SkillParams, 3> PARAMS{{
    {0.36, 1.2, 0.7, 2.0, 2.2, 0.8, 0.12, 0.12, 2.0, 40.0, 260.0, 50.0, 0.25, 0, -12.0, 0.9, 0.8, 1.2},
    {0.105, 1.0, 0.5, 1.7, 1.9, 0.7, 0.05, 0.06, 2.0, 12.0, 140.0, 6.0, 1.0, 1, -35.0, 0.95, 0.85, 1.3},
    {0.055, 0.8, 0.4, 1.5, 1.6, 0.6, 0.03, 0.03, 2.0, 3.0, 60.0, 0.0, 1.25, 2, -60.0, 0.98, 0.9, 1.4},
}};
constexpr double DEG = std::numbers::pi / 180.0;
}  // namespace

const SkillParams& params(int level) { return PARAMS[static_cast<size_t>(std::clamp(level, 0, 2))]; }

ShotFeatures features(const ShotCandidate& c) {
    // A field the candidate lacks keeps its ShotFeatures default, for instance d1 0.8 and win 0.04
    // for a fallback shot.
    ShotFeatures f;
    f.kind = c.kind;
    if (c.cut) f.cut = *c.cut;
    if (c.d1) f.d1 = *c.d1;
    if (c.d2) f.d2 = *c.d2;
    if (c.win) f.win = *c.win;
    return f;
}

double kind_mult(int level, CandidateKind kind) {
    const SkillParams& p = params(level);
    switch (kind) {
        case CandidateKind::COMBO:
            return p.combo_mult;
        case CandidateKind::BANK:
        case CandidateKind::SAFE_CUSHION:
            return p.bank_mult;
        case CandidateKind::SAFE:
        case CandidateKind::FALLBACK:
            return p.safe_mult;
        default:
            return 1.0;
    }
}

double aim_sigma_deg(int level, const ShotFeatures& f) {
    const SkillParams& p = params(level);
    // A cut of 60 degrees gives c = 1 and 2.5 m of travel gives g = 1. Level 1 with no cut over
    // 1.25 m yields 0.105 * 1.25, about 0.131 degrees.
    const double c = std::pow(std::clamp(f.cut / 60.0, 0.0, 1.3), 1.2);
    const double g = std::clamp((f.d1 + f.d2) / 2.5, 0.0, 1.6);
    return p.aim_base * (1.0 + p.cut_gain * c) * (1.0 + p.dist_gain * g) * kind_mult(level, f.kind);
}

double speed_sigma_rel(int level, double v0, double v_max) {
    const double r = std::clamp(v0 / std::max(v_max, 1e-6), 0.0, 1.0);
    return params(level).speed_rel * (0.55 + 0.9 * r);
}

double erf(double x) {
    // Abramowitz and Stegun 7.1.26, |error| < 1.5e-7.
    constexpr double a1 = 0.254829592, a2 = -0.284496736, a3 = 1.421413741, a4 = -1.453152027,
                     a5 = 1.061405429;
    const double ax = std::abs(x);
    const double t = 1.0 / (1.0 + 0.3275911 * ax);
    const double y = 1.0 - ((((a5 * t + a4) * t + a3) * t + a2) * t + a1) * t * std::exp(-ax * ax);
    return x < 0 ? -y : y;
}

double pot_probability(int level, const ShotFeatures& f) {
    const double sc = aim_sigma_deg(level, f) * DEG;
    // The aim error shifts the contact by sc * d1; over 2R that becomes the object ball's error,
    // and it grows as the cut gets thinner. The 0.35 floor takes over near 70 degrees.
    const double k = std::max(std::cos(std::min(f.cut, 75.0) * DEG), 0.35);
    double so = sc * f.d1 / (2.0 * C::R) / k;
    if (f.kind == CandidateKind::COMBO) so *= 1.8;
    if (f.kind == CandidateKind::BANK) so *= 1.4;
    const double w = std::max(f.win, 0.005);
    // erf gives the chance that a normal error of spread so stays within w; the factor caps the
    // result at 0.88.
    const double p = erf(w / std::max(so * std::numbers::sqrt2, 1e-9)) * (1.0 - EXEC_FLOOR);
    return std::clamp(p, 0.01, 0.99);
}

double trunc_normal(Rng& rng, double limit) {
    for (int i = 0; i < 12; ++i) {
        const double z = rng.normal();
        if (std::abs(z) <= limit) return z;
    }
    // After twelve rejected draws the thirteenth is clamped, so the loop ends.
    return std::clamp(rng.normal(), -limit, limit);
}

ExecutionSample execute(int level, const ShotFeatures& f, double v0, double v_max, Rng& rng) {
    const SkillParams& p = params(level);
    const double za = trunc_normal(rng, p.trunc);
    const double zv = trunc_normal(rng, p.trunc);
    const double zo1 = trunc_normal(rng, p.trunc);
    const double zo2 = trunc_normal(rng, p.trunc);
    const double s = aim_sigma_deg(level, f);
    // Weights whose squares add to 1 keep zc's spread equal to za's while tying the speed error to
    // the aim error.
    const double zc = SPEED_CORR * za + std::sqrt(1.0 - SPEED_CORR * SPEED_CORR) * zv;
    const double sv = speed_sigma_rel(level, v0, v_max);
    ExecutionSample x;
    x.err_deg = s * za;
    x.sigma_deg = s;
    x.speed_mult = std::clamp(1.0 + sv * zc, 0.75, 1.25);
    x.speed_sigma = sv;
    x.off_err = {zo1 * p.off_sigma, zo2 * p.off_sigma};
    x.z = za;
    return x;
}

double hardness(int level, const ShotFeatures& f) {
    switch (f.kind) {
        case CandidateKind::SAFE:
        case CandidateKind::SAFE_CUSHION:
            return 0.45;
        case CandidateKind::FALLBACK:
        case CandidateKind::BREAK:
            return 0.55;
        default:
            return std::clamp(1.0 - pot_probability(level, f), 0.0, 1.0);
    }
}

int pick(int level, std::span<const PlanEntry> plans, Rng& rng) {
    if (plans.empty()) return -1;
    const SkillParams& p = params(level);
    double best = plans[0].ev;
    for (const PlanEntry& e : plans) best = std::max(best, e.ev);
    // Level 1 has temperature 12, so a plan 12 below the best weighs 0.37 against 1.
    const double temp = std::max(p.pool_temp, 1e-6);
    double total = 0.0;
    for (const PlanEntry& e : plans) {
        if (best - e.ev <= p.pool_max_gap) total += std::exp(-(best - e.ev) / temp);
    }
    double r = rng.next_double() * total;
    int last = -1;
    for (const PlanEntry& e : plans) {
        const double gap = best - e.ev;
        if (gap > p.pool_max_gap) continue;
        last = e.idx;
        r -= std::exp(-gap / temp);
        if (r <= 0.0) return e.idx;
    }
    // Rounding can leave r just above zero, and then the last pooled plan is taken.
    return last;
}

}  // namespace AiSkill
}  // namespace velk
