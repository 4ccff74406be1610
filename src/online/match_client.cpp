/*
 * Carries an invitation from request to match room over two channels: the calls made by command()
 * and the envelopes of the presence socket. Both bring records to _handle_record(), which asks to
 * join the room once one is accepted. The join reply in _on_envelope() sets room and joined, and
 * from then on send() passes messages. Listeners learn of new state through changed, while game
 * and rematch messages have signals of their own.
 */
#include "online/match_client.h"

#include "engine/core/clock.h"
#include "engine/core/error_log.h"
#include "engine/net/codec.h"
#include "game/app_settings.h"
#include "game/table/table_look.h"
#include "online/json_read.h"
#include "online/match_message.h"
#include "online/online_client.h"
#include "online/presence_client.h"

namespace velk {

using nlohmann::json;

MatchClient::MatchClient() { set_process_mode(ProcessMode::ALWAYS); }

// client and its presence must be set before the node becomes ready; without them the signals are
// not connected here.
void MatchClient::_ready() {
    if (!client) return;
    client->changed.connect(this, [this] {
        const bool in = client->signed_in();
        // Runs on each client change while signed out, not just on the sign-out itself.
        if (!in) reset();
        _was_signed_in = in;
    });
    if (client->presence) {
        client->presence->envelope_received.connect(this, [this](const json& e) { _on_envelope(e); });
        client->presence->changed.connect(this, [this] { _on_socket_changed(); });
    }
}

std::string MatchClient::_own_id() const { return client ? client->user_id() : std::string(); }

// Tells the server nothing; leave() does that first. The fields are cleared before changed is
// emitted, so listeners see the idle state whole.
void MatchClient::reset() {
    lobby_notice.clear();
    rematch = json::object();
    rematch_sending = false;
    busy = false;
    error_key.clear();
    invitation = json::object();
    incoming = json::object();
    room.clear();
    joined = false;
    started = false;
    _joining.clear();
    changed.emit();
}

// One request runs at a time. A refused call answers done(false) before command() returns and
// leaves error_key as it was.
void MatchClient::command(const std::string& action, const std::string& target, Done done) {
    if (!done) done = [](bool) {};
    if (busy || !client || !client->signed_in() || !client->presence || !client->presence->connected)
        return done(false);
    busy = true;
    error_key.clear();
    changed.emit();
    // Kept for the reply, which may arrive when another user is signed in.
    const std::string own = _own_id();
    json body{{"action", action}};
    if (action == "send") {
        body["target"] = target;
        body["cloth_theme"] =
            TableLook::resolve_theme(AppSettings::get_int(AppSettings::CLOTH_THEME), monotonic_usec());
    } else if (action == "accept" || action == "reject") {
        // Accepting and rejecting name the invitation received; "get" and "cancel" below name the
        // one held in invitation.
        body["id"] = jr::text(incoming, "id");
    } else {
        body["id"] = jr::text(invitation, "id");
    }
    // The node may be gone when the reply comes, so the reference is tested before any member is
    // touched.
    WeakRef<MatchClient> self(this);
    client->_request("/v2/rpc/velk_invitation?unwrap", "POST", body, false,
                     [this, self, own, done](const RestReply& reply) {
                         if (!is_instance_valid(self)) return;
                         busy = false;
                         // A reply meant for an earlier user is dropped, but busy has already been
                         // released so that new commands can run.
                         if (!client->signed_in() || client->user_id() != own) return done(false);
                         if (reply.ok) _handle_record(reply.data);
                         else error_key = reply.error.empty() ? "ON_SERVER_ERROR" : reply.error;
                         changed.emit();
                         done(reply.ok);
                     });
}

// Sorts a record by its state and this user's part in it. When A invites B, the pending record
// becomes incoming at B and invitation at A.
void MatchClient::_handle_record(const json& record) {
    if (!record.is_object()) return;
    const std::string state = jr::text(record, "state");
    const std::string own = _own_id();
    // A record that is none of ours is no invitation of this user.
    if (jr::text(record, "host") != own && jr::text(record, "guest") != own) {
        ErrorLog::warning("online: an invitation record for other players was ignored");
        return;
    }
    if (state == "pending" && jr::text(record, "guest") == own) incoming = record;
    else invitation = record;
    // The same accepted record can arrive by notification and by reply. joined and _joining let
    // just the first one send a join request.
    if (state == "accepted" && !joined && _joining.empty()) {
        invitation = record;
        incoming = json::object();
        _joining = jr::text(record, "match_id");
        if (client && client->presence)
            client->presence->_send({{"cid", "velk_join"}, {"match_join", {{"match_id", _joining}}}});
    } else if (state != "pending") {
        // A settled record ends the received offer. A pending one leaves it alone, so an own
        // outgoing invitation does not wipe an offer from someone else.
        incoming = json::object();
    }
    changed.emit();
}

void MatchClient::_process(double delta) {
    if (!client) return;
    const int64_t now = client->server_unix_s();
    // Expiry is judged by the server's clock in Unix seconds. A record without "expires" reads as
    // 0 and so runs out at once.
    if (!incoming.empty() && now > jr::integer(incoming, "expires", 0)) {
        incoming = json::object();
        error_key = "INV_EXPIRED";
        changed.emit();
    }
    // Just a pending invitation is polled, and the timer stands still while a request is running.
    if (invitation.empty() || jr::text(invitation, "state") != "pending" || busy) return;
    if (now > jr::integer(invitation, "expires", 0)) {
        // Set locally without asking the server; the changed state also stops the polling.
        invitation["state"] = "expired";
        changed.emit();
        return;
    }
    _poll += delta;
    // The rest above POLL_S is dropped. If command() refuses, the next try comes a full interval
    // later.
    if (_poll >= POLL_S) {
        _poll = 0.0;
        command("get");
    }
}

void MatchClient::_on_socket_changed() {
    if (!client || !client->presence) return;
    // The error key makes a lost connection count once, however often the socket reports changes.
    // joined stays true; the key is what bars a new rematch request.
    if (joined && !client->presence->connected && error_key != "INV_DISCONNECTED") {
        error_key = "INV_DISCONNECTED";
        changed.emit();
        if (!rematch.empty() || rematch_sending) rematch_event.emit("left", json::object());
    }
}

void MatchClient::_on_envelope(const json& envelope) {
    if (envelope.contains("notifications")) {
        for (const json& n : jr::list(jr::at(envelope, "notifications"), "notifications")) {
            const int64_t code = jr::integer(n, "code", 0);
            if (code != 101 && code != 102) continue;
            const json& content = jr::at(n, "content");
            // The record may come as JSON text or as an object already; text that does not parse
            // to an object is skipped.
            if (content.is_string()) {
                const json rec = jr::parse_object(content.get<std::string>());
                if (!rec.is_null()) _handle_record(rec);
            } else if (content.is_object()) {
                _handle_record(content);
            }
        }
        return;
    }
    const std::string cid = jr::text(envelope, "cid");
    // The cid is the one sent with the join request, which tells this reply from others.
    if (envelope.contains("match") && cid == "velk_join") {
        room = jr::text(jr::at(envelope, "match"), "match_id");
        _joining.clear();
        joined = true;
        ErrorLog::print("online: joined the match room");
        // joined must be set before this, since send() drops messages outside a room.
        send(op::READY, json::object());
        changed.emit();
        return;
    }
    if (envelope.contains("error") && cid == "velk_join") {
        // Emptied so that a later accepted record can try to join again.
        _joining.clear();
        error_key = "INV_FAILED";
        changed.emit();
        return;
    }
    if (!envelope.contains("match_data")) return;
    const json& md = envelope["match_data"];
    // The test for an empty room is needed: a message without "match_id" reads as empty text and
    // would otherwise match before any join.
    if (room.empty() || jr::text(md, "match_id") != room) return;
    const auto text = net::base64_decode(jr::text(md, "data"));
    if (!text) return;
    const json payload = jr::parse_object(*text);
    if (payload.is_null()) return;
    const int64_t code64 = jr::integer(md, "op_code", 0);
    // Checked before the cast, which would turn a larger value into some other code. A missing
    // code reads as 0, which sender_allowed() refuses.
    if (code64 < INT32_MIN || code64 > INT32_MAX) return;
    const int code = static_cast<int>(code64);
    const std::string sender = jr::text(jr::at(md, "presence"), "user_id");

    // Only the server speaks with no sender, and only the opponent relays
    // table messages; anything else is dropped.
    const std::string own = _own_id();
    // With no invitation held both names are empty, so the opponent is empty too and relayed codes
    // are refused.
    const std::string host = jr::text(invitation, "host"), guest = jr::text(invitation, "guest");
    const std::string opponent = own == host ? guest : host;
    if (!match_message::sender_allowed(code, sender, opponent)) {
        ErrorLog::warning("online: a match message " + std::to_string(code) + " from an unexpected sender was dropped");
        return;
    }

    // started lets one match information per room start the game; a repeat falls through to
    // game_data.
    if (code == op::MATCH_INFO && !started) {
        started = true;
        start_game.emit(payload);
    } else if (code == op::OPPONENT_LEFT) {
        error_key = "INV_DISCONNECTED";
        changed.emit();
        if (!rematch.empty() || rematch_sending) rematch_event.emit("left", json::object());
    } else if (code == op::REMATCH_REQUEST) {
        rematch_sending = false;
        // Kept because answer_rematch() needs its "id" and "target".
        rematch = payload;
        rematch_event.emit("pending", payload);
    } else if (code == op::REMATCH_ANSWER) {
        rematch_sending = false;
        rematch = json::object();
        // An answer without a state counts as declined.
        rematch_event.emit(jr::text(payload, "state", "declined"), payload);
    } else if (code == op::REMATCH_ACCEPTED) {
        rematch_sending = false;
        rematch = json::object();
        rematch_event.emit("accepted", payload);
    } else {
        game_data.emit(code, payload, sender);
    }
}

// Silently does nothing outside a room. The JSON travels as base64 text, the form _on_envelope()
// decodes.
void MatchClient::send(int code, const json& data) {
    if (!joined || !client || !client->presence) return;
    client->presence->_send({{"match_data_send",
                              {{"match_id", room},
                               {"op_code", code},
                               {"data", net::base64_encode(data.dump())},
                               {"reliable", true}}}});
}

void MatchClient::leave() {
    // Sent before reset(), which clears the room name it needs.
    if (joined && client && client->presence) client->presence->_send({{"match_leave", {{"match_id", room}}}});
    reset();
}

// Refused while an error stands or another rematch is open. The pending mark is lifted by the
// room's next rematch message or by reset().
bool MatchClient::request_rematch() {
    if (!joined || !client || !client->presence || !client->presence->connected || !error_key.empty() ||
        rematch_sending || !rematch.empty())
        return false;
    rematch_sending = true;
    send(op::REMATCH_REQUEST, json::object());
    rematch_event.emit("sending", json::object());
    return true;
}

void MatchClient::answer_rematch(bool accept) {
    // Just the player named as target may answer, and only once, as rematch_sending blocks a
    // second call.
    if (rematch.empty() || jr::text(rematch, "target") != _own_id() || rematch_sending) return;
    rematch_sending = true;
    send(op::REMATCH_ANSWER, {{"id", jr::text(rematch, "id")}, {"accept", accept}});
    // A copy, because a listener may call reset() and clear rematch while the signal is still
    // passing the record on.
    const json record = rematch;
    rematch_event.emit("answering", record);
}

}  // namespace velk
