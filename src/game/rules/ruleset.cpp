/*
 * Keeps the state common to all games and the operations that do not depend on a game's own rules:
 * reset, copying, timeout, forfeit and saving. Shot judging starts from _fresh_into, and a game
 * that ends goes through _end_game, which stores the outcome that _already_over later repeats.
 * Copies are made in two steps, the common fields here and then the subclass's through
 * _copy_extra. Restoring a record works on such a copy first, so a bad record never touches the
 * live ruleset.
 */
#include "game/rules/ruleset.h"

#include <algorithm>
#include <cassert>
#include <typeinfo>

namespace velk {

ShotResult Ruleset::apply_shot(const ShotReport& report) {
    ShotResult r;
    apply_shot_into(report, r);
    return r;
}

// The base judges nothing: it gives a blank result with the same player to shoot, or the stored
// outcome once the game is over. Games override it with their real rules.
void Ruleset::apply_shot_into(const ShotReport& report, ShotResult& r) {
    _fresh_into(r);
    if (phase == Phase::GAME_OVER) _already_over(r);
}

bool Ruleset::is_legal_first_contact(int ball, int player) const {
    auto legal = legal_first_contacts(player);
    return std::find(legal.begin(), legal.end(), ball) != legal.end();
}

void Ruleset::new_game(int breaker) {
    phase = Phase::BREAK;
    current_player = breaker;
    ball_in_hand = true;
    ball_in_hand_behind_head_string = true;
    winner = -1;
    game_over_reason.clear();
    down.clear();
    // Runs last, so a game's own reset sees the common state already cleared and may change it.
    _on_new_game(breaker);
}

std::unique_ptr<Ruleset> Ruleset::clone() const {
    std::unique_ptr<Ruleset> copy = _make_blank();
    // _copy_extra casts to the concrete class, so a subclass that forgets to override _make_blank
    // is caught here in debug builds.
    assert(typeid(*copy) == typeid(*this) && "_make_blank must make the same kind");
    copy_common_to(*copy);
    _copy_extra(*copy);
    return copy;
}

void Ruleset::copy_into(Ruleset& to) const {
    assert(typeid(to) == typeid(*this) && "copy_into needs a ruleset of the same kind");
    copy_common_to(to);
    _copy_extra(to);
}

void Ruleset::copy_common_to(Ruleset& to) const {
    to.phase = phase;
    to.current_player = current_player;
    to.ball_in_hand = ball_in_hand;
    to.ball_in_hand_behind_head_string = ball_in_hand_behind_head_string;
    to.winner = winner;
    to.game_over_reason = game_over_reason;
    to.down = down;
    to.call_level = call_level;
}

ShotResult Ruleset::_fresh_result() const {
    ShotResult r;
    _fresh_into(r);
    return r;
}

// The shooter is named as next player too, so a judge has to set next_player itself whenever the
// turn passes.
void Ruleset::_fresh_into(ShotResult& r) const {
    r.reset();
    r.shooter = current_player;
    r.next_player = current_player;
}

// Fills in the result only; the caller must still pass it to _end_game for the ruleset itself to
// finish.
ShotResult& Ruleset::_loss(ShotResult& result, int loser, std::string_view reason) const {
    result.game_over = true;
    result.winner = opponent(loser);
    result.reason = reason;
    result.message_id = MSG_LOSS;
    return result;
}

ShotResult& Ruleset::_already_over(ShotResult& result) const {
    result.game_over = true;
    result.winner = winner;
    result.reason = game_over_reason;
    result.message_id = MSG_GAME_ALREADY_OVER;
    return result;
}

// The result needs its winner and reason set before this call, as they are what later calls
// report.
void Ruleset::_end_game(const ShotResult& result) {
    phase = Phase::GAME_OVER;
    winner = result.winner;
    game_over_reason = result.reason;
    ball_in_hand = false;
    ball_in_hand_behind_head_string = false;
}

ShotResult Ruleset::apply_timeout(bool foul) {
    ShotResult r = _fresh_result();
    if (phase == Phase::GAME_OVER) return _already_over(r);
    const int other = opponent(current_player);
    r.next_player = other;
    // Must be read before current_player changes below, or it would give the opponent's group.
    r.shooter_group = group_of(current_player);
    r.legal = !foul;
    if (foul) r.fouls.emplace_back(FOUL_TIMEOUT);
    r.message_id = foul ? MSG_TIMEOUT_FOUL : MSG_TIMEOUT_PASS;
    // The phase stays BREAK, so the next shot is still judged as a break. In play, a foul timeout
    // gives the opponent ball in hand anywhere, and a plain one leaves the cue ball where it is.
    if (phase == Phase::BREAK) {
        // The opponent breaks instead, from behind the head string.
        r.ball_in_hand = true;
        r.ball_in_hand_behind_head_string = true;
    } else {
        r.ball_in_hand = foul;
        r.ball_in_hand_behind_head_string = false;
    }
    current_player = other;
    ball_in_hand = r.ball_in_hand;
    ball_in_hand_behind_head_string = r.ball_in_hand_behind_head_string;
    return r;
}

// The player may be either one, not just the one whose turn it is, so the result is filled from
// the argument instead of _fresh_result.
ShotResult Ruleset::forfeit(int player, std::string_view reason) {
    ShotResult r;
    r.shooter = player;
    r.next_player = player;
    if (phase == Phase::GAME_OVER) {
        // A game that has ended stays as it ended.
        return _already_over(r);
    }
    r.game_over = true;
    r.winner = opponent(player);
    r.reason = reason;
    r.message_id = MSG_TIMEOUT_FORFEIT;
    r.shooter_group = group_of(player);
    _end_game(r);
    return r;
}

void Ruleset::_describe_fields(FieldTable& t) {
    // The ids of this game's balls limit what the down list may hold.
    BallSet allowed;
    for (int id : ball_ids()) allowed.insert(id);
    t.enumeration("phase", phase, 0, 2)
        .integer("current_player", current_player, 0, 1)
        .flag("ball_in_hand", ball_in_hand)
        .flag("ball_in_hand_behind_head_string", ball_in_hand_behind_head_string)
        .integer("winner", winner, -1, 1)
        .text("game_over_reason", game_over_reason)
        .integer("call_level", call_level, 0, 2)
        .add(
            "is_break_shot", [this] { return nlohmann::json(is_break_shot()); }, nullptr)
        .ball_set("down", down, allowed);
}

// Ties phase and winner together, which the single ranges cannot do: phase 2 with winner -1 and
// phase 1 with winner 0 are each in range but rejected here.
std::string Ruleset::_check_fields() const {
    if (phase == Phase::GAME_OVER && winner < 0) return "a finished game needs a winner";
    if (phase != Phase::GAME_OVER && winner >= 0) return "a running game has no winner";
    return {};
}

nlohmann::json Ruleset::fields() const {
    // The writers only read; a copy keeps this method const without a cast.
    std::unique_ptr<Ruleset> copy = clone();
    FieldTable t;
    copy->_describe_fields(t);
    return t.write();
}

bool Ruleset::restore_fields(const nlohmann::json& record, std::string* error) {
    // Reading goes into a clone, so a record that fails halfway leaves this ruleset as it was.
    std::unique_ptr<Ruleset> scratch = clone();
    FieldTable t;
    scratch->_describe_fields(t);
    if (!t.read(record, error)) return false;
    if (std::string err = scratch->_check_fields(); !err.empty()) {
        if (error) *error = err;
        return false;
    }
    // Keep the whole record: the scratch copy becomes this ruleset's state.
    scratch->copy_common_to(*this);
    scratch->_copy_extra(*this);
    return true;
}

}  // namespace velk
