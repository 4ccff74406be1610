/*
 * Holds the state of a 9-ball game and judges each finished shot against it. initial_rack lays out
 * the diamond, and apply_shot_into then turns each report into fouls, a winner or the next turn.
 * Both the judging and the legal-target queries rest on lowest_ball, which is worked out from the
 * set of balls that are down. A shot is judged entirely against the state before it; only then are
 * the down set, the foul counters and the turn updated.
 */
#include "game/rules/nine_ball_rules.h"

#include <algorithm>
#include <cmath>

#include "game/game_constants.h"
#include "game/random/rng.h"
#include "physics/physics_constants.h"

namespace velk {

namespace {

bool holds(const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); }

// The rack generator's seed, in unsigned arithmetic so that any caller seed
// (negative, or the full 64-bit seeds of the computer and the headless
// runner) mixes without overflow and gives the same rack on every platform.
uint64_t rack_seed(int64_t seed) {
    constexpr uint64_t MUL = 2654435761ULL;
    constexpr uint64_t ADD = 635921ULL;
    constexpr uint64_t MASK = (uint64_t{1} << 47) - 1;  // 140737488355327
    // Unsigned arithmetic wraps modulo 2^64 and the mask keeps the low 47 bits, so seed 0 gives
    // 635921 and seed -1 gives 140734834555488.
    return (static_cast<uint64_t>(seed) * MUL + ADD) & MASK;
}

// The widest count a consecutive-foul counter is read back with.
constexpr int FOULS_IN_ROW_MAX = 1000000;

}  // namespace

NineBallRules::NineBallRules()
    : break_requires_4_cushions(GC::NINE_BREAK_REQUIRES_4_CUSHIONS),
      illegal_break_ball_in_hand(GC::NINE_ILLEGAL_BREAK_BALL_IN_HAND),
      break_scratch_kitchen_only(GC::NINE_BREAK_SCRATCH_KITCHEN_ONLY),
      three_fouls_lose(GC::NINE_THREE_FOULS_LOSE) {}

std::vector<int> NineBallRules::ball_ids() const {
    std::vector<int> ids;
    for (int id = 1; id <= BALL_COUNT; ++id) ids.push_back(id);
    return ids;
}

int NineBallRules::lowest_ball() const {
    // Gaps do not matter: with 1, 2 and 4 down the answer is 3.
    for (int id = 1; id <= BALL_COUNT; ++id)
        if (!down.contains(id)) return id;
    return -1;
}

std::vector<int> NineBallRules::legal_first_contacts(int) const {
    const int lowest = lowest_ball();
    if (lowest < 0) return {};
    return {lowest};
}

BallSet NineBallRules::legal_first_set(int) const {
    const int lowest = lowest_ball();
    return lowest < 0 ? BallSet{} : BallSet{lowest};
}

TargetDescription NineBallRules::target_description(int) const {
    TargetDescription d;
    d.kind = "lowest";
    d.ball = lowest_ball();
    return d;
}

std::array<Vec2, 9> NineBallRules::rack_slots() {
    const double step = 2.0 * C::R + GC::NINE_RACK_GAP;
    // Rows are step * sqrt(3) / 2 apart and neighbouring rows are shifted by half a step, so
    // touching neighbours sit exactly one step apart in every direction.
    const double dx = step * std::sqrt(3.0) / 2.0;
    std::array<Vec2, 9> slots{};
    size_t slot = 0;
    for (size_t k = 0; k < RACK_ROWS.size(); ++k) {
        // The offset centres each row on y = 0: a row of 3 lies at -step, 0 and +step, a row of 2
        // at half a step either side. Rows of 1 and 2 fill slots 0 to 2, so slot 4 is the middle
        // of the row of 3.
        const int n = RACK_ROWS[k];
        for (int j = 0; j < n; ++j)
            slots[slot++] = {GC::FOOT_SPOT.x + double(k) * dx, (j - (n - 1) / 2.0) * step};
    }
    return slots;
}

std::map<int, Vec2> NineBallRules::initial_rack(int64_t seed) const {
    Rng rng(rack_seed(seed));
    // Slots 0 and 4 are left out because the 1 and the 9 are fixed there; the seven remaining
    // balls are shuffled over the rest.
    constexpr std::array<int, 7> FREE_SLOTS{1, 2, 3, 5, 6, 7, 8};
    std::array<int, 7> balls{2, 3, 4, 5, 6, 7, 8};
    // Fisher-Yates from the end, j uniform in 0 ... i.
    for (size_t i = balls.size() - 1; i >= 1; --i) std::swap(balls[i], balls[size_t(rng.below(i + 1))]);
    const std::array<Vec2, 9> slots = rack_slots();
    std::map<int, Vec2> rack;
    rack[1] = slots[0];
    rack[9] = slots[RACK_CENTER_SLOT];
    for (size_t n = 0; n < balls.size(); ++n) rack[balls[n]] = slots[size_t(FREE_SLOTS[n])];
    return rack;
}

void NineBallRules::apply_shot_into(const ShotReport& report, ShotResult& r) {
    _fresh_into(r);
    if (phase == Phase::GAME_OVER) {
        _already_over(r);
        return;
    }

    const int shooter = current_player;
    const int other = opponent(shooter);
    const bool was_break = phase == Phase::BREAK;
    // Read before anything is added to the down set, because the shot is judged by the ball that
    // was lowest when it was struck.
    const int lowest = lowest_ball();
    const bool cue_lost = report.cue_lost();
    report.object_pocketed_into(r.scored);
    // An alias of the result's own list, so r.scored must stay unchanged until the end of this
    // method.
    const std::vector<int>& obj = r.scored;

    // The scratch and off-table fouls are tested independently, while the contact chain below adds
    // at most one more, so a single shot can carry three fouls.
    if (cue_lost) r.add_foul(FOUL_SCRATCH);
    // The cue ball is skipped here, since cue_lost already covers it as a scratch.
    if (std::any_of(report.balls_off_table.begin(), report.balls_off_table.end(),
                    [](int id) { return id != 0; }))
        r.add_foul(FOUL_BALL_OFF_TABLE);
    // Must come before the comparison with the lowest ball, since -1 would also differ from it and
    // be reported as a wrong contact.
    if (report.first_contact < 0) {
        r.add_foul(FOUL_NO_CONTACT);
    } else if (report.first_contact != lowest) {
        r.add_foul(FOUL_WRONG_FIRST_CONTACT);
    } else if (was_break) {
        const auto& cushioned = report.cushion_ids_after_contact;
        // A pot makes the break good by itself. Otherwise the option asks for four different
        // object balls at a cushion, and without it one ball of any kind is enough. With cushioned
        // ids 0, 3, 5 and 7 and no pot, the break fails with the option on and passes with it off.
        bool break_ok = !obj.empty();
        if (!break_ok && break_requires_4_cushions)
            break_ok = std::count_if(cushioned.begin(), cushioned.end(), [](int id) { return id != 0; }) >= 4;
        else if (!break_ok)
            break_ok = !cushioned.empty();
        if (!break_ok) r.add_foul(FOUL_ILLEGAL_BREAK);
    } else if (obj.empty() && report.cushion_ids_after_contact.empty()) {
        r.add_foul(FOUL_NO_CUSHION);
    }
    r.legal = r.fouls.empty();

    const bool nine_down = holds(obj, 9) || holds(report.balls_off_table, 9);

    // A legal shot has no object ball off the table, so here the 9 was pocketed. Potting it early
    // through a combination wins too, whatever balls remain.
    if (nine_down && r.legal) {
        r.game_over = true;
        r.winner = shooter;
        r.reason = REASON_NINE_POCKETED;
        r.message_id = MSG_WIN;
        down.insert(9);
        for (int id : obj) down.insert(id);
        fouls_in_row[size_t(shooter)] = 0;
        _end_game(r);
        return;
    }

    // After a foul the 9 goes back up and is never added to the down set, while other balls lost
    // on the same shot stay down.
    if (nine_down) r.respot = {9};
    for (int id : obj)
        if (id != 9) down.insert(id);
    for (int id : report.balls_off_table)
        if (id != 0 && id != 9) down.insert(id);

    if (!r.legal) {
        fouls_in_row[size_t(shooter)] += 1;
        // The counter already includes this foul, so a player who stood at 2 loses now. With the
        // option off the counter still grows but has no effect.
        if (three_fouls_lose && fouls_in_row[size_t(shooter)] >= 3) {
            _loss(r, shooter, REASON_NINE_THREE_FOULS);
            _end_game(r);
            return;
        }
        r.next_player = other;
        r.ball_in_hand = true;
        // The restriction applies to break fouls only. A break whose sole foul is a wrong first
        // contact gives ball in hand anywhere, whatever the options say.
        r.ball_in_hand_behind_head_string =
            was_break && ((cue_lost && break_scratch_kitchen_only) ||
                          (r.has_foul(FOUL_ILLEGAL_BREAK) && !illegal_break_ball_in_hand));
        r.message_id = nine_down ? MSG_NINE_RESPOTTED : MSG_FOUL;
    } else {
        fouls_in_row[size_t(shooter)] = 0;
        // Any object ball potted legally keeps the turn: hitting the 2 first and sinking the 5 is
        // enough.
        r.continues = !obj.empty();
        r.next_player = r.continues ? shooter : other;
        r.message_id = r.continues ? MSG_CONTINUE : MSG_TURN_PASSES;
    }

    // A fouled break also ends the break phase, so the opponent plays on from the table as it
    // lies.
    phase = Phase::PLAYING;
    current_player = r.next_player;
    ball_in_hand = r.ball_in_hand;
    ball_in_hand_behind_head_string = r.ball_in_hand_behind_head_string;
}

void NineBallRules::_on_new_game(int) { fouls_in_row = {0, 0}; }

void NineBallRules::_copy_extra(Ruleset& copy) const {
    // The cast relies on the base handing over a ruleset of the same kind, which clone and
    // copy_into assert.
    auto& to = static_cast<NineBallRules&>(copy);
    to.break_requires_4_cushions = break_requires_4_cushions;
    to.illegal_break_ball_in_hand = illegal_break_ball_in_hand;
    to.break_scratch_kitchen_only = break_scratch_kitchen_only;
    to.three_fouls_lose = three_fouls_lose;
    to.fouls_in_row = fouls_in_row;
}

void NineBallRules::_describe_fields(FieldTable& t) {
    Ruleset::_describe_fields(t);
    t.flag("break_requires_4_cushions", break_requires_4_cushions)
        .flag("illegal_break_ball_in_hand", illegal_break_ball_in_hand)
        .flag("break_scratch_kitchen_only", break_scratch_kitchen_only)
        .flag("three_fouls_lose", three_fouls_lose)
        .int_array("fouls_in_row", fouls_in_row, 0, FOULS_IN_ROW_MAX);
}

}  // namespace velk
