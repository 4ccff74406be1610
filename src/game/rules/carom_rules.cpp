#include "game/rules/carom_rules.h"

#include <algorithm>

namespace velk {

namespace {

void add_once(std::vector<int>& v, int id) {
    if (std::find(v.begin(), v.end(), id) == v.end()) v.push_back(id);
}

// The widest score and target the fields are read back with.
constexpr int SCORE_MAX = 1000000;

}  // namespace

std::map<int, Vec2> CaromRules::initial_rack(int64_t) const {
    return {{0, {-0.635, -0.18}}, {1, {-0.635, 0.18}}, {3, {0.635, 0.0}}};
}

TargetDescription CaromRules::target_description(int player) const {
    TargetDescription d;
    d.kind = "carom";
    d.group = 0;
    d.score = scores[size_t(player & 1)];
    d.target = target_score;
    return d;
}

void CaromRules::apply_shot_into(const ShotReport& report, ShotResult& r) {
    _fresh_into(r);
    if (phase == Phase::GAME_OVER) {
        _already_over(r);
        return;
    }

    const int shooter = current_player;
    // Every cushion contact of the cue ball before the second object ball
    // counts, repeats on one cushion and those before the first ball too.
    bool point = false;
    int cushions = 0;
    BallSet touched;
    for (const CueEvent& ev : report.cue_events) {
        if (ev.kind == CueEventKind::CUSHION) {
            ++cushions;
        } else if (ev.id == 1 || ev.id == 3) {
            touched.insert(ev.id);
            if (touched.contains(1) && touched.contains(3)) {
                point = !three_cushion || cushions >= 3;
                break;
            }
        }
    }

    if (!report.balls_off_table.empty() || !report.pocketed.empty()) {
        point = false;
        r.legal = false;
        r.add_foul(FOUL_BALL_OFF_TABLE);
        // A ball that left the table may also have dropped through a hole:
        // it goes back once.
        for (int id : report.balls_off_table) add_once(r.respot, id);
        for (int id : report.pocketed) add_once(r.respot, id);
    }

    if (point) {
        const auto me = size_t(shooter);
        scores[me] += 1;
        r.points = 1;
        r.continues = true;
        r.message_id = MSG_CAROM_POINT;
        if (scores[me] >= target_score) {
            r.game_over = true;
            r.winner = shooter;
            r.reason = REASON_CAROM_TARGET;
            _end_game(r);
        }
    } else {
        current_player = opponent(shooter);
        r.next_player = current_player;
        r.message_id = MSG_TURN_PASSES;
    }
}

void CaromRules::_on_new_game(int) {
    phase = Phase::PLAYING;
    ball_in_hand = false;
    ball_in_hand_behind_head_string = false;
    scores = {0, 0};
}

void CaromRules::_copy_extra(Ruleset& copy) const {
    auto& to = static_cast<CaromRules&>(copy);
    to.three_cushion = three_cushion;
    to.scores = scores;
    to.target_score = target_score;
}

void CaromRules::_describe_fields(FieldTable& t) {
    Ruleset::_describe_fields(t);
    t.flag("three_cushion", three_cushion)
        .int_array("scores", scores, 0, SCORE_MAX)
        .integer("target_score", target_score, 1, SCORE_MAX);
}

}  // namespace velk
