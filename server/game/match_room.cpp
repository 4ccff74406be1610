/*
 * Referees one match between two players: it passes their messages on, keeps the turn and its
 * clock, and handles rematches. receive() is the entry for player messages and advance() the one
 * for passing time, and receive() runs advance() first so that both see the same state. Nothing is
 * sent from here; outgoing messages are appended to the caller's list. The game starts its clock
 * when both have loaded, stops it during a shot and restarts it with the state that follows. Once
 * a player leaves, the room is closed for good.
 */
#include "server/game/match_room.h"

#include "server/auth/crypto.h"

namespace velk::server {

MatchRoom::MatchRoom(std::string id, RoomPlayer host, RoomPlayer guest, const MatchSettings& settings,
                     const Clock& clock)
    : _id(std::move(id)), _settings(settings), _clock(clock) {
    // Seat 0 is the host and seat 1 the guest throughout, so 1 - i is the opponent of i.
    _m[0].player = std::move(host);
    _m[1].player = std::move(guest);
    _created = _clock.monotonic_usec();
    // Read from the seat, because host has been moved from. The host opens the match.
    _turn = _m[0].player.user_id;
}

int MatchRoom::member_of(const std::string& session_id) const {
    for (int i = 0; i < 2; ++i)
        if (!_m[i].session_id.empty() && _m[i].session_id == session_id) return i;
    return -1;
}

int MatchRoom::member_of_user(const std::string& user_id) const {
    for (int i = 0; i < 2; ++i)
        if (_m[i].player.user_id == user_id) return i;
    return -1;
}

// A player holds one seat with one session; a second join is refused rather than replacing the
// first.
MatchRoom::Join MatchRoom::join(const std::string& user_id, const std::string& session_id) {
    if (_closed) return Join::closed;
    const int i = member_of_user(user_id);
    if (i < 0) return Join::not_member;
    if (!_m[i].session_id.empty()) return Join::already_joined;
    _m[i].session_id = session_id;
    _ever_joined = true;
    return Join::ok;
}

std::vector<MatchRoom::Presence> MatchRoom::presences() const {
    std::vector<Presence> out;
    for (const Member& m : _m)
        if (!m.session_id.empty()) out.push_back({m.player.user_id, m.session_id, m.player.username});
    return out;
}

std::optional<MatchRoom::Presence> MatchRoom::presence_of(const std::string& session_id) const {
    const int i = member_of(session_id);
    if (i < 0) return std::nullopt;
    return Presence{_m[i].player.user_id, _m[i].session_id, _m[i].player.username};
}

void MatchRoom::send(int to, int op_code, const json& payload, std::vector<MatchSend>& out) const {
    // An absent player gets nothing, and the message is not kept for later.
    if (_m[to].session_id.empty()) return;
    MatchSend s;
    s.match_id = _id;
    s.session_id = _m[to].session_id;
    s.op = op_code;
    s.data = base64_encode(payload.dump());
    out.push_back(std::move(s));
}

void MatchRoom::both(int op_code, const json& payload, std::vector<MatchSend>& out) const {
    send(0, op_code, payload, out);
    send(1, op_code, payload, out);
}

// Passes the data on exactly as received, without encoding it again, and adds who sent it.
// Messages made by send() leave has_sender unset, which tells the two kinds apart.
void MatchRoom::relay(int from, int op_code, const std::string& data, std::vector<MatchSend>& out) const {
    const Member& to = _m[1 - from];
    if (to.session_id.empty()) return;
    MatchSend s;
    s.match_id = _id;
    s.session_id = to.session_id;
    s.op = op_code;
    s.data = data;
    s.has_sender = true;
    s.sender_user_id = _m[from].player.user_id;
    s.sender_session_id = _m[from].session_id;
    s.sender_username = _m[from].player.username;
    out.push_back(std::move(s));
}

// A pending shot pauses the clock, so the time the balls take to settle is not charged to the
// player.
bool MatchRoom::clock_running() const { return !_closed && _clock_started && !_game_over && !_shot_pending; }

void MatchRoom::start_turn(const std::string& user_id) {
    _turn = user_id;
    _turn_start = _clock.monotonic_usec();
}

json MatchRoom::timeout_counts() const {
    return json{{_m[0].player.user_id, _m[0].timeouts}, {_m[1].player.user_id, _m[1].timeouts}};
}

void MatchRoom::advance(std::vector<MatchSend>& out) {
    if (_closed) return;
    const uint64_t now = _clock.monotonic_usec();
    if (clock_running()) {
        // Seconds become microseconds, and 0.5 makes the cast round to nearest: a limit of 30 with
        // a grace of 2 gives 32000000.
        const auto allowed = static_cast<uint64_t>((_settings.turn_limit_s + _settings.turn_grace_s) * 1e6 + 0.5);
        if (now - _turn_start >= allowed) {
            // _turn names one of the two members at all times, since on_state() checks each new
            // name, so the index is valid.
            const int p = member_of_user(_turn);
            if (_m[p].timeouts >= 1) {
                // A second time-out without a shot of this player in between.
                _game_over = true;
                _rematch.reset();
                both(op::forfeit, json{{"loser", _turn}}, out);
            } else {
                // A first time-out only passes the turn. The count survives the opponent's turn
                // and is cleared by the player's own next shot.
                _m[p].timeouts += 1;
                both(op::timeout, json{{"timeouts", timeout_counts()}}, out);
                start_turn(_m[1 - p].player.user_id);
            }
        }
    }
    // Independent of the turn clock, which is stopped by then, because an offer exists only after
    // the game is over.
    if (_rematch && now >= _rematch->deadline) {
        const Member& target = _m[1 - _rematch->requester];
        both(op::rematch_answer,
             json{{"state", "expired"},
                  {"id", _rematch->id},
                  {"requester", _m[_rematch->requester].player.user_id},
                  {"responder", target.player.user_id},
                  {"responder_name", target.player.display_name}},
             out);
        _rematch.reset();
    }
}

void MatchRoom::receive(const std::string& session_id, int op_code, const std::string& data, const json& payload,
                        std::vector<MatchSend>& out) {
    const int from = member_of(session_id);
    if (from < 0 || _closed) return;
    advance(out);  // a message never slips in after its turn ran out
    // Must be worked out after advance(), which may just have given the turn away or ended the
    // game.
    const bool to_move = !_game_over && _m[from].player.user_id == _turn;
    switch (op_code) {
        case op::ready:
            _m[from].ready = true;
            // _info_sent keeps a repeated ready from announcing the names twice.
            if (!_info_sent && _m[0].ready && _m[1].ready) {
                _info_sent = true;
                both(op::match_info,
                     json{{"host_name", _m[0].player.display_name},
                          {"guest_name", _m[1].player.display_name}},
                     out);
            }
            return;
        case op::loaded:
        case op::loaded_ack:
            relay(from, op_code, data, out);
            if (_game_over) return;
            _m[from].loaded = true;
            // The clock waits for the slower player, and _clock_started keeps a repeated loaded
            // message from granting the opening player fresh time.
            if (!_clock_started && _m[0].loaded && _m[1].loaded) {
                _clock_started = true;
                start_turn(_turn);
            }
            return;
        case op::shot:
            // Only one shot can be open at a time; the next must wait until a valid state has
            // closed this one.
            if (!to_move || _shot_pending) return;
            _shot_pending = true;
            _m[from].timeouts = 0;
            relay(from, op_code, data, out);
            return;
        case op::cue_place:
        case op::aim:
            // These are passed on only from the player to move, so the opponent cannot disturb the
            // view.
            if (to_move) relay(from, op_code, data, out);
            return;
        case op::state:
            // The turn does not change during a shot, so only the shooter can report its outcome.
            if (to_move && _shot_pending) on_state(from, data, payload, out);
            return;
        case op::rematch_request:
            on_rematch_request(from, out);
            return;
        case op::rematch_answer:
            on_rematch_answer(from, payload, out);
            return;
        default:
            return;  // the server's own codes and unknown ones never pass
    }
}

// Ends a shot with the result its shooter reports. The server reads just the end of the game and
// the next player from it; the rest is for the opponent's client.
void MatchRoom::on_state(int from, const std::string& data, const json& payload, std::vector<MatchSend>& out) {
    bool over = false;
    if (const auto r = payload.find("result"); r != payload.end() && r->is_object()) {
        const auto g = r->find("game_over");
        // A missing or non-boolean game_over counts as false, so the game goes on.
        over = g != r->end() && g->is_boolean() && g->get<bool>();
    }
    std::string next;
    if (const auto t = payload.find("turn"); t != payload.end() && t->is_string()) next = t->get<std::string>();
    // Ignoring it leaves the shot pending, so the shooter can still send a valid state. The name
    // is not needed when the game is over.
    if (!over && member_of_user(next) < 0) return;  // a state that names no player is not a state
    relay(from, op::state, data, out);
    _shot_pending = false;
    if (over) {
        _game_over = true;
        return;
    }
    // The same player may be named again after a good shot, and then also gets a full new turn.
    start_turn(next);
}

void MatchRoom::on_rematch_request(int from, std::vector<MatchSend>& out) {
    if (!_game_over) return;
    if (_rematch) {
        // The asked player asking back is a yes; the asker asking again is nothing.
        if (_rematch->requester != from) start_rematch(out);
        return;
    }
    const Member& target = _m[1 - from];
    // The deadline uses the monotonic clock, so changes of the system time do not move it. The
    // "expires" sent to the clients is in Unix seconds instead, which they can compare with their
    // own clock.
    _rematch = Rematch{new_uuid(), from,
                       _clock.monotonic_usec() + static_cast<uint64_t>(_settings.rematch_ttl_s) * 1000000u};
    both(op::rematch_request,
         json{{"id", _rematch->id},
              {"requester", _m[from].player.user_id},
              {"requester_name", _m[from].player.display_name},
              {"target", target.player.user_id},
              {"target_name", target.player.display_name},
              {"expires", _clock.unix_msec() / 1000 + _settings.rematch_ttl_s}},
         out);
}

void MatchRoom::on_rematch_answer(int from, const json& payload, std::vector<MatchSend>& out) {
    // The asker cannot answer the own offer. An offer past its deadline is already gone, since
    // receive() ran advance() first.
    if (!_rematch || _rematch->requester == from) return;
    const auto id = payload.find("id");
    const auto accept = payload.find("accept");
    // The id ties the answer to this offer, so a late reply to an earlier one has no effect.
    if (id == payload.end() || !id->is_string() || *id != _rematch->id) return;
    if (accept == payload.end() || !accept->is_boolean()) return;
    if (accept->get<bool>()) {
        start_rematch(out);
        return;
    }
    both(op::rematch_answer,
         json{{"state", "declined"},
              {"id", _rematch->id},
              {"requester", _m[_rematch->requester].player.user_id},
              {"responder", _m[from].player.user_id},
              {"responder_name", _m[from].player.display_name}},
         out);
    // Cleared only after the message is built from it; from now on either player may ask again.
    _rematch.reset();
}

// Needs an open offer, which both callers check. The ready flags and _info_sent stay as they are,
// so the names are not sent again, but both players must load anew before the clock runs.
void MatchRoom::start_rematch(std::vector<MatchSend>& out) {
    // Copied because the reset below destroys the offer that holds it.
    const std::string id = _rematch->id;
    _rematch.reset();
    _game_over = false;
    _shot_pending = false;
    _clock_started = false;
    for (Member& m : _m) {
        m.loaded = false;
        m.timeouts = 0;
    }
    _turn = _m[0].player.user_id;
    both(op::rematch_accepted, json{{"id", id}}, out);
}

// Frees the seat, tells the opponent if present and closes the room. After that join() answers
// closed, and receive() and advance() do nothing, so a rematch is no longer possible either.
void MatchRoom::leave(const std::string& session_id, std::vector<MatchSend>& out) {
    const int from = member_of(session_id);
    if (from < 0 || _closed) return;
    _m[from].session_id.clear();
    send(1 - from, op::opponent_left, json{{"user_id", _m[from].player.user_id}}, out);
    _closed = true;
}

}  // namespace velk::server
