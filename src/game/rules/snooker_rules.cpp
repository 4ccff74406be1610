/*
 * Judges snooker shots and timeouts and carries the frame's state from one to the next. A shot is
 * measured against the balls that were legal before it; then reds go down and colours are listed
 * for respotting, the points go to the shooter or the penalty to the opponent, and finally the
 * turn moves on. The ball on is derived from black_decider, color_turn, down and clearance, so
 * every outcome has to leave these consistent. Shots and timeouts on the last black share one
 * ending, which either names the winner or starts the decider.
 */
#include "game/rules/snooker_rules.h"

#include <algorithm>
#include <cmath>

#include "game/rules/snooker_rack.h"
#include "game/snooker_geometry.h"

namespace velk {

namespace {

// Contacts of the cue ball this close in time count as simultaneous.
constexpr double SIMULTANEOUS_T = 1e-10;
// The widest score a frame's fields are read back with.
constexpr int SCORE_MAX = 1000000;

bool holds(const std::vector<int>& list, int id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

bool is_red(int id) { return id >= 1 && id <= 15; }
bool is_color(int id) { return id >= 16 && id <= 21; }

}  // namespace

int SnookerRules::reds_left() const {
    int n = 0;
    for (int id = 1; id <= 15; ++id)
        if (!down.contains(id)) ++n;
    return n;
}

bool SnookerRules::needs_color() const { return color_turn && !black_decider; }

// Colours enter down only when cleared in order, so one that was potted and respotted earlier can
// be nominated again.
bool SnookerRules::nominate_color(int id) {
    if (!needs_color() || !is_color(id) || down.contains(id)) return false;
    selected_color = id;
    return true;
}

std::vector<int> SnookerRules::legal_first_contacts(int player) const { return legal_first_set(player).ids(); }

// The order of the tests matters: color_turn comes before the count of reds, so the colour after
// the last red is still the nominated one, and only then does clearance decide. The set is never
// empty, which callers rely on when they dereference begin().
BallSet SnookerRules::legal_first_set(int) const {
    if (black_decider) return {21};
    if (color_turn) return {selected_color};
    // clearance is 22 once the black is down; the cap keeps the result a real ball id.
    if (reds_left() == 0) return {std::min(clearance, 21)};
    BallSet reds;
    for (int id = 1; id <= 15; ++id)
        if (!down.contains(id)) reds.insert(id);
    return reds;
}

std::vector<int> SnookerRules::ball_ids() const {
    std::vector<int> ids;
    for (int id = 1; id <= 21; ++id) ids.push_back(id);
    return ids;
}

TargetDescription SnookerRules::target_description(int player) const {
    TargetDescription d;
    d.kind = "snooker";
    d.group = 0;
    d.score = scores[size_t(player & 1)];
    d.break_points = breaks[size_t(player & 1)];
    d.target = *legal_first_set(current_player).begin();
    return d;
}

int SnookerRules::scoring_class(int ball, int) const { return Snooker::value(ball); }

std::map<int, Vec2> SnookerRules::initial_rack(std::int64_t) const {
    return SnookerRack::for_play(SnookerRack::path());
}

void SnookerRules::apply_shot_into(const ShotReport& report, ShotResult& result) {
    _fresh_into(result);
    if (phase == Phase::GAME_OVER) {
        _already_over(result);
        return;
    }

    const int shooter = current_player;
    const int other = opponent(shooter);
    // Taken before the pots change down: when the last red is potted this is still 1, so the shot
    // is judged and continued as one on a red. final_black likewise needs clearance before it
    // advances to 22.
    const int reds_before = reds_left();
    const bool final_black = reds_before == 0 && !color_turn && clearance == 21;
    const BallSet legal = legal_first_set(shooter);
    // The penalty is the highest value involved, never a sum, and at least 4. With a ball on worth
    // 2 and a ball worth 6 pocketed, it starts at 4 and rises to 6.
    int penalty = std::max(4, Snooker::value(*legal.begin()));

    bool foul = !legal.contains(report.first_contact) || report.cue_lost() || !report.balls_off_table.empty();

    // A red and a colour struck at the same instant: the higher value counts.
    double first_t = INFINITY;
    for (const auto& ev : report.cue_events)
        if (ev.kind == CueEventKind::BALL) first_t = std::min(first_t, ev.t);
    for (const auto& ev : report.cue_events) {
        // Every contact within the tolerance of the earliest is judged: with the first at 0.5, one
        // at 0.5 + 5e-11 counts and one at 0.5 + 1e-6 does not. Without ball contacts the loop
        // does nothing.
        if (ev.kind != CueEventKind::BALL || std::fabs(ev.t - first_t) > SIMULTANEOUS_T) continue;
        if (!legal.contains(ev.id)) foul = true;
        penalty = std::max(penalty, Snooker::value(ev.id));
    }
    penalty = std::max(penalty, Snooker::value(report.first_contact));

    int object_count = 0;
    for (int id : report.pocketed) {
        if (id > 0) {
            ++object_count;
            if (!legal.contains(id)) foul = true;
        }
        penalty = std::max(penalty, Snooker::value(id));
    }
    for (int id : report.balls_off_table) penalty = std::max(penalty, Snooker::value(id));
    // Several object balls may drop in one shot only while a red is on; two reds then both score.
    if ((color_turn || reds_before == 0) && object_count > 1) foul = true;

    // Pocketed, then off the table: reds stay down, colours come back.
    const auto gone = [&](int id) {
        // This runs for fouls too: a red potted in a foul stays down without scoring. The holds()
        // test keeps a colour named in both lists from being respotted twice.
        if (is_red(id))
            down.insert(id);
        else if (is_color(id) && !holds(result.respot, id))
            result.respot.push_back(id);
    };
    for (int id : report.pocketed) gone(id);
    for (int id : report.balls_off_table) gone(id);

    if (foul) {
        result.legal = false;
        result.add_foul(FOUL_SN);
        result.penalty_points = penalty;
        scores[size_t(other)] += penalty;
        result.ball_in_hand = result.ball_in_hand_behind_head_string = report.cue_lost();
        result.message_id = MSG_SN_FOUL;
    } else {
        int points = 0;
        for (int id : report.pocketed) {
            if (id == 0) continue;
            points += Snooker::value(id);
            result.scored.push_back(id);
        }
        result.points = points;
        const auto me = size_t(shooter);
        scores[me] += points;
        breaks[me] += points;
        best_breaks[me] = std::max(best_breaks[me], breaks[me]);
        result.continues = points > 0;
        result.message_id = result.continues ? MSG_SN_POINT : MSG_TURN_PASSES;
        // In the clearance a potted colour stays down, so it is taken back out of the respot list
        // that gone() filled, and clearance steps on, for instance from 16 to 17. The colour after
        // the last red has color_turn set, so it takes the other branch and returns to the table.
        if (reds_before == 0 && !color_turn && result.continues) {
            result.respot.erase(std::remove(result.respot.begin(), result.respot.end(), clearance),
                                result.respot.end());
            down.insert(clearance);
            clearance += 1;
        } else if (result.continues) {
            color_turn = !color_turn;
        }
    }

    // A legal miss on the last black just passes the turn. In the decider the scores start level,
    // so any points or penalty separate them and a second decider cannot follow.
    if (final_black && (foul || result.points > 0)) {
        _finish_frame(result, shooter);
        return;
    }

    // Clearing color_turn puts the next player on a red, or on the clearance colour when none is
    // left, even if the shooter missed a colour.
    if (!result.continues) {
        breaks[size_t(shooter)] = 0;
        current_player = other;
        color_turn = false;
        result.next_player = current_player;
    }
    ball_in_hand = result.ball_in_hand;
}

ShotResult SnookerRules::apply_timeout(bool) {
    ShotResult result = _fresh_result();
    result.next_player = opponent(current_player);
    if (phase == Phase::GAME_OVER) return _already_over(result);

    const int shooter = current_player;
    const int other = opponent(shooter);
    result.legal = false;
    result.add_foul(FOUL_SN);
    result.penalty_points = std::max(4, Snooker::value(*legal_first_set(shooter).begin()));
    scores[size_t(other)] += result.penalty_points;
    result.message_id = MSG_SN_FOUL;

    // A timeout on the last black ends the frame as a foul would: a shooter leading 60 to 53 gives
    // away 7, which makes it 60 all and brings the decider.
    if (reds_left() == 0 && !color_turn && clearance == 21) {
        _finish_frame(result, shooter);
        return result;
    }
    breaks[size_t(shooter)] = 0;
    current_player = other;
    color_turn = false;
    // The cue ball stays where it is: a hand the shooter had lapses with the turn.
    ball_in_hand = false;
    return result;
}

// Compares the scores only, so callers must add the points or penalty first.
void SnookerRules::_finish_frame(ShotResult& result, int shooter) {
    const int other = opponent(shooter);
    if (scores[0] == scores[1]) {
        black_decider = true;
        color_turn = false;
        // Undoes the clearing of the black, which a pot had marked as down with clearance at 22.
        clearance = 21;
        down.erase(21);
        // Assigned rather than appended, since after a foul the black may already be listed.
        result.respot = {21};
        result.ball_in_hand = true;
        result.ball_in_hand_behind_head_string = true;
        ball_in_hand = true;
        current_player = other;
        result.next_player = other;
        result.continues = false;
        result.message_id = MSG_SN_DECIDER;
        return;
    }
    phase = Phase::GAME_OVER;
    winner = scores[0] > scores[1] ? 0 : 1;
    game_over_reason = REASON_SN_SCORE;
    result.game_over = true;
    result.winner = winner;
    result.reason = game_over_reason;
}

void SnookerRules::_on_new_game(int) {
    phase = Phase::PLAYING;
    ball_in_hand = true;
    ball_in_hand_behind_head_string = true;
    scores = {0, 0};
    breaks = {0, 0};
    best_breaks = {0, 0};
    color_turn = false;
    // A default nomination keeps the ball on defined when a colour falls due before anyone
    // nominates.
    selected_color = 21;
    clearance = 16;
    black_decider = false;
}

void SnookerRules::_copy_extra(Ruleset& copy) const {
    // The cast holds only for a SnookerRules, which is what _make_blank creates. A new frame field
    // must be added here, in _describe_fields and in _on_new_game.
    auto& to = static_cast<SnookerRules&>(copy);
    to.scores = scores;
    to.breaks = breaks;
    to.best_breaks = best_breaks;
    to.color_turn = color_turn;
    to.selected_color = selected_color;
    to.clearance = clearance;
    to.black_decider = black_decider;
}

void SnookerRules::_describe_fields(FieldTable& t) {
    Ruleset::_describe_fields(t);
    t.int_array("scores", scores, 0, SCORE_MAX)
        .int_array("breaks", breaks, 0, SCORE_MAX)
        .int_array("best_breaks", best_breaks, 0, SCORE_MAX)
        .flag("color_turn", color_turn)
        .integer("selected_color", selected_color, 16, 21)
        .integer("clearance", clearance, 16, 22)
        .flag("black_decider", black_decider);
}

}  // namespace velk
