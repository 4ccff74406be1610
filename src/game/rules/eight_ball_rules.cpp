/*
 * Judges one 8-ball shot and moves the game to its next state: who plays, which balls are down and
 * who owns which group. apply_shot_into gathers facts from the report and the state before the
 * shot, then settles the call, the fouls, the 8, the balls down, the groups and the turn in that
 * order, because later steps read what earlier ones decided. The query methods answer from groups,
 * phase, call_level and the set of balls down, so their results change once that state is updated.
 * The last methods carry groups through copies and the by-name field table.
 */
#include "game/rules/eight_ball_rules.h"

#include <algorithm>

namespace velk {

namespace {

bool holds(const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); }

}  // namespace

std::vector<int> EightBallRules::ball_ids() const {
    std::vector<int> ids;
    for (int id = 1; id <= 15; ++id) ids.push_back(id);
    return ids;
}

std::vector<int> EightBallRules::group_ids(Group group) {
    std::vector<int> ids;
    if (group == Group::SOLIDS)
        for (int id = 1; id <= 7; ++id) ids.push_back(id);
    else if (group == Group::STRIPES)
        for (int id = 9; id <= 15; ++id) ids.push_back(id);
    return ids;
}

// The 8 and the cue ball belong to neither group and give OPEN, so callers comparing with an open
// group have to treat them apart.
Group EightBallRules::group_of_ball(int id) {
    if (id >= 1 && id <= 7) return Group::SOLIDS;
    if (id >= 9 && id <= 15) return Group::STRIPES;
    return Group::OPEN;
}

Group EightBallRules::other_group(Group group) {
    if (group == Group::SOLIDS) return Group::STRIPES;
    if (group == Group::STRIPES) return Group::SOLIDS;
    return Group::OPEN;
}

std::vector<int> EightBallRules::balls_remaining(int player) const {
    std::vector<int> ids;
    // player & 1 keeps the index inside the two-entry array for any int; player 2 reads as player
    // 0.
    for (int id : group_ids(groups[size_t(player & 1)]))
        if (!down.contains(id)) ids.push_back(id);
    return ids;
}

bool EightBallRules::group_cleared(int player) const {
    const Group g = groups[size_t(player & 1)];
    // An open player has cleared nothing. Without this test the loop would look at the 8 alone,
    // since group_of_ball gives OPEN for it.
    if (g == Group::OPEN) return false;
    for (int id = 1; id <= 15; ++id)
        if (group_of_ball(id) == g && !down.contains(id)) return false;
    return true;
}

bool EightBallRules::call_required(int player) const {
    if (call_level <= 0 || phase != Phase::PLAYING) return false;
    if (call_level >= 2) return true;
    return group_cleared(player);
}

// At level 1 a call is due only for the 8, so it names a pocket. From level 2 a ball is named
// until the group is cleared, then a pocket for the 8.
std::string_view EightBallRules::call_kind(int player) const {
    if (!call_required(player)) return CALL_NONE;
    if (call_level == 1) return CALL_POCKET;
    return group_cleared(player) ? CALL_POCKET : CALL_BALL;
}

int EightBallRules::called_ball_for(int player, int first_contact) const {
    if (group_cleared(player)) return 8;
    if (call_level >= 2) return first_contact;
    return -1;
}

std::vector<int> EightBallRules::legal_first_contacts(int player) const { return legal_first_set(player).ids(); }

BallSet EightBallRules::legal_first_set(int player) const {
    BallSet ids;
    if (phase == Phase::BREAK || table_open()) {
        // The 8 may be struck first on the break, but not on an open table after it.
        const bool eight_allowed = phase == Phase::BREAK;
        for (int id = 1; id <= 15; ++id)
            if (!down.contains(id) && (id != 8 || eight_allowed)) ids.insert(id);
        return ids;
    }
    if (group_cleared(player)) {
        ids.insert(8);
        return ids;
    }
    const Group g = groups[size_t(player & 1)];
    for (int id = 1; id <= 15; ++id)
        if (group_of_ball(id) == g && !down.contains(id)) ids.insert(id);
    return ids;
}

TargetDescription EightBallRules::target_description(int player) const {
    TargetDescription d;
    d.kind = "group";
    d.group = group_of(player);
    return d;
}

// The 8 gives 0 even when the player's group is cleared; on an open table any other ball gives 1,
// and with groups set a ball outside the player's own gives -1.
int EightBallRules::scoring_class(int ball, int player) const {
    if (ball == 8) return 0;
    const Group own = groups[size_t(player & 1)];
    if (own == Group::OPEN || group_of_ball(ball) == own) return 1;
    return -1;
}

void EightBallRules::_on_new_game(int breaker) { groups = {Group::OPEN, Group::OPEN}; }

// The cast is unchecked, so copy must really be an EightBallRules, as _make_blank creates.
void EightBallRules::_copy_extra(Ruleset& copy) const { static_cast<EightBallRules&>(copy).groups = groups; }

void EightBallRules::apply_shot_into(const ShotReport& report, ShotResult& r) {
    _fresh_into(r);
    if (phase == Phase::GAME_OVER) {
        _already_over(r);
        return;
    }

    // Facts; every query below answers from the state before the shot.
    const int shooter = current_player;
    const int other = opponent(shooter);
    const bool was_break = phase == Phase::BREAK;
    const bool cue_lost = report.cue_lost();
    report.object_pocketed_into(r.scored);
    // An alias of r.scored, not a copy: changing r.scored further down would change the facts the
    // later steps read. It keeps the 8 even when that ball is respotted.
    const std::vector<int>& obj = r.scored;
    const bool pocketed_8 = holds(obj, 8);
    const bool eight_off = holds(report.balls_off_table, 8);
    // Taken by value before any ball is marked down, so the first contact is judged on the table
    // the shooter faced.
    const BallSet legal_first = legal_first_set(shooter);

    // The call.
    const bool call_req = !was_break && call_required(shooter);
    const bool ball_call = call_req && call_kind(shooter) == CALL_BALL;
    const std::string& called = report.called_pocket;
    int called_ball = -1;
    bool call_ok = false;
    bool call_wrong = false;
    if (call_req) {
        if (ball_call) {
            // A ball call needs a legal ball that fell, in whichever pocket. With nothing named,
            // or a ball outside the legal set, the call cannot succeed.
            called_ball = report.called_ball;
            call_ok = called_ball >= 0 && legal_first.contains(called_ball) && holds(obj, called_ball);
        } else {
            // A pocket call is due only with the group cleared, so this yields the 8. The call
            // holds when the 8 fell into the named pocket; an empty name never matches.
            called_ball = called_ball_for(shooter, report.first_contact);
            const bool fell = called_ball >= 0 && holds(obj, called_ball);
            call_ok = !called.empty() && fell && report.pocket_of(called_ball) == called;
            call_wrong = fell && !call_ok;
        }
    }
    r.call_required = call_req;
    r.called_ball = called_ball;

    // Fouls.
    if (cue_lost) r.add_foul(FOUL_SCRATCH);
    for (int id : report.balls_off_table)
        if (id != 0) r.add_foul(FOUL_BALL_OFF_TABLE);
    const int first = report.first_contact;
    bool first_right = false;
    if (first < 0) {
        r.add_foul(FOUL_NO_CONTACT);
    } else if (ball_call && called_ball >= 0 && legal_first.contains(called_ball)) {
        first_right = first == called_ball;
        if (!first_right) r.add_foul(FOUL_WRONG_FIRST_CONTACT);
    } else {
        first_right = legal_first.contains(first);
        if (!first_right) r.add_foul(FOUL_WRONG_FIRST_CONTACT);
    }
    // Tested only after a right first contact, so a missed or wrong ball does not draw this foul
    // too. The break is exempt.
    if (first_right && !was_break && obj.empty() && report.cushion_ids_after_contact.empty())
        r.add_foul(FOUL_NO_CUSHION);
    r.legal = r.fouls.empty();

    // From level 2 a missed call on a legal shot costs the turn without being a foul, and assigns
    // no group.
    const bool call_failed = call_req && r.legal && !call_ok && call_level >= 2;
    if (call_req && call_ok)
        r.call_status = "ok";
    else if (call_wrong)
        r.call_status = "wrong_pocket";
    else if (call_req && r.legal)
        r.call_status = "missed";

    // The 8.
    bool respot_8 = false;
    // The order of these tests picks the outcome. An 8 off the table loses even on the break; an 8
    // pocketed on the break is respotted before the scratch test, so a break scratch with it is a
    // plain foul, not a loss.
    if (eight_off) {
        _loss(r, shooter, REASON_EIGHT_OFF_TABLE);
    } else if (pocketed_8) {
        if (was_break && RESPOT_8_ON_BREAK) {
            respot_8 = true;
            r.respot = {8};
        } else if (cue_lost) {
            _loss(r, shooter, REASON_EIGHT_AND_SCRATCH);
        } else if (!r.legal) {
            _loss(r, shooter, REASON_EIGHT_FOUL);
        } else if (!group_cleared(shooter)) {
            _loss(r, shooter, REASON_EIGHT_EARLY);
        } else if ((CALL_POCKET_FOR_8 || call_level >= 1) && report.pocket_of(8) != called) {
            _loss(r, shooter, REASON_EIGHT_WRONG_POCKET);
        } else {
            r.game_over = true;
            r.winner = shooter;
            r.reason = REASON_EIGHT_POCKETED;
            r.message_id = MSG_WIN;
        }
    }
    // Leaves before the state updates below, which would set phase back to PLAYING and hand out a
    // next turn.
    if (r.game_over) {
        _end_game(r);
        r.ball_in_hand = false;
        r.shooter_group = group_of(shooter);
        return;
    }

    // Balls down. An object ball that left the table is down as well: left
    // on the table's books it could never be cleared from its group.
    for (int id : obj)
        if (!(id == 8 && respot_8)) down.insert(id);
    for (int id : report.balls_off_table)
        if (id != 0) down.insert(id);

    // Groups.
    if (!was_break && r.legal && !call_failed && groups[size_t(shooter)] == Group::OPEN && !obj.empty()) {
        Group got = Group::OPEN;
        // A good ball call decides the group by itself: calling the 3 gives solids even if the 11
        // fell as well.
        if (ball_call && call_ok) {
            got = group_of_ball(called_ball);
        } else {
            bool solids = false, stripes = false;
            for (int id : obj) {
                solids |= group_of_ball(id) == Group::SOLIDS;
                stripes |= group_of_ball(id) == Group::STRIPES;
            }
            // Without a ball call both kinds falling leaves the table open: 3 and 11 set both
            // flags and got stays OPEN, while 3 and 5 give solids.
            if (solids != stripes) got = solids ? Group::SOLIDS : Group::STRIPES;
        }
        if (got != Group::OPEN) {
            groups[size_t(shooter)] = got;
            groups[size_t(other)] = other_group(got);
            r.groups_assigned = true;
        }
    }
    r.shooter_group = group_of(shooter);

    // The turn.
    if (!r.legal) {
        r.next_player = other;
        r.ball_in_hand = true;
        r.ball_in_hand_behind_head_string = was_break && cue_lost && BREAK_SCRATCH_KITCHEN_ONLY;
        r.message_id = MSG_FOUL;
        r.continues = false;
    } else {
        bool cont = false;
        if (call_failed) {
            cont = false;
        } else if (was_break) {
            // Any object ball down on a legal break keeps the turn, a respotted 8 included, since
            // obj still lists it.
            cont = !obj.empty();
        } else if (ball_call) {
            cont = call_ok;
        } else if (groups[size_t(shooter)] == Group::OPEN) {
            cont = OPEN_TABLE_CONTINUES_ON_MIXED && !obj.empty();
        } else {
            // Reads groups after the assignment above, so the ball that has just won a group also
            // keeps the turn. Opponent's balls alone pass it.
            for (int id : obj) cont |= group_of_ball(id) == groups[size_t(shooter)];
        }
        r.continues = cont;
        r.next_player = cont ? shooter : other;
        r.ball_in_hand = false;
        if (r.groups_assigned)
            r.message_id = MSG_GROUPS_ASSIGNED;
        else if (respot_8)
            r.message_id = MSG_EIGHT_RESPOTTED;
        else
            r.message_id = cont ? MSG_CONTINUE : MSG_TURN_PASSES;
    }

    // The first shot that does not end the game closes the break phase, even when it was a foul.
    phase = Phase::PLAYING;
    current_player = r.next_player;
    ball_in_hand = r.ball_in_hand;
    ball_in_hand_behind_head_string = r.ball_in_hand_behind_head_string;
}

void EightBallRules::_describe_fields(FieldTable& t) {
    Ruleset::_describe_fields(t);
    t.add(
        "groups",
        [this] {
            return nlohmann::json{int(groups[0]), int(groups[1])};
        },
        [this](const nlohmann::json& v) -> std::string {
            std::vector<int> got;
            std::string err = FieldTable::read_int_list(v, 0, 2, got);
            if (!err.empty()) return err;
            // The size is checked before indexing, and groups is written only when both entries
            // passed the range 0 to 2.
            if (got.size() != 2) return "expected a list of 2 groups";
            groups = {Group(got[0]), Group(got[1])};
            return {};
        });
}

std::string EightBallRules::_check_fields() const {
    if (std::string err = Ruleset::_check_fields(); !err.empty()) return err;
    // One comparison covers both allowed shapes: open pairs with open, solids with stripes. For 1
    // and 1 other_group gives 2, so the pair is refused; 0 and 1 fails the same way.
    if (groups[0] != other_group(groups[1])) return "groups must be both open or one solids and one stripes";
    return {};
}

}  // namespace velk
