/*
 * Runs the life of an invitation, from "pending" to "accepted", "rejected", "cancelled" or
 * "expired". command() checks the arguments, finds the record and confirms that the caller is one
 * of its two parties before it changes anything. Accepting also creates the match room, whose id
 * is then part of the record. Each change made by a player is notified to the other one, while
 * expiry is only noticed when someone next uses the record.
 */
#include "server/game/invitations.h"

#include "server/api/http_types.h"
#include "server/auth/crypto.h"

namespace velk::server {

namespace {

Invitations::Result fail(int status, int code, std::string message) {
    return Invitations::Result{status, code, std::move(message), json()};
}

// Records are kept this long after their expiry so late "get"s still answer.
constexpr int64_t k_keep_after_s = 3600;

}  // namespace

std::string Invitations::shown_name(const UserRow& u) {
    return u.display_name.empty() ? u.username : u.display_name;
}

json Invitations::to_json(const Record& r) {
    json j = {{"id", r.id},
              {"state", r.state},
              {"host", r.host},
              {"guest", r.guest},
              {"host_name", r.host_name},
              {"guest_name", r.guest_name},
              {"expires", r.expires},
              {"cloth_theme", r.cloth_theme}};
    // The key is present only after an accept, so clients can test for it.
    if (!r.match_id.empty()) j["match_id"] = r.match_id;
    return j;
}

Invitations::Result Invitations::command(const std::string& me, const json& args) {
    if (!args.is_object()) return fail(400, grpc::invalid_argument, "the payload must be a JSON object");
    std::string action, id, error;
    if (!read_string(args, "action", action, error) || !read_string(args, "id", id, error))
        return fail(400, grpc::invalid_argument, error);
    if (action == "send") return send(me, args);
    if (action != "accept" && action != "reject" && action != "cancel" && action != "get")
        return fail(400, grpc::invalid_argument, "unknown action \"" + action + "\"");

    const auto it = _records.find(id);
    // A stranger gets the same answer as for an unknown id, so the reply does not reveal that the
    // invitation exists.
    if (it == _records.end() || (it->second.host != me && it->second.guest != me))
        return fail(404, grpc::not_found, "invitation not found");
    Record& r = it->second;
    const bool guest = r.guest == me;
    // Expiry is applied before any action is looked at, so an overdue invitation can no longer be
    // accepted and "get" shows the right state.
    if (r.state == "pending" && overdue(r)) r.state = "expired";

    if (action == "get") return Result{200, 0, {}, to_json(r)};
    // Cancelling belongs to the host, accepting and rejecting to the guest. The refused caller is
    // on the wrong side, so the message names the other one.
    if (action == "cancel" ? guest : !guest)
        return fail(403, grpc::permission_denied, "only the " + std::string(guest ? "host" : "guest") + " may " + action);
    // Every final state stops here, so a repeated accept cannot create a second room.
    if (r.state != "pending")
        return fail(400, grpc::failed_precondition, "the invitation is " + r.state);

    std::string notify_user = guest ? r.host : r.guest;
    if (action == "accept") {
        // The display names are those saved when the invitation was sent. The usernames are looked
        // up now, and stay at the UserRow default if an account is no longer found.
        const MatchRoom& room = _rooms.create(
            RoomPlayer{r.host, _accounts.by_id(r.host).value_or(UserRow{}).username, r.host_name},
            RoomPlayer{r.guest, _accounts.by_id(r.guest).value_or(UserRow{}).username, r.guest_name});
        r.state = "accepted";
        r.match_id = room.id();
    } else {
        r.state = action == "reject" ? "rejected" : "cancelled";
    }
    // Taken after the change, so the notice and the reply carry the same new state and match id.
    const json record = to_json(r);
    _notify(notify_user, k_code_changed, record, me);
    return Result{200, 0, {}, record};
}

// Every successful call adds a record under a fresh id, even for the same pair of players.
Invitations::Result Invitations::send(const std::string& me, const json& args) {
    std::string target, theme = "green", error;
    if (!read_string(args, "target", target, error) || !read_string(args, "cloth_theme", theme, error))
        return fail(400, grpc::invalid_argument, error);
    if (target.empty()) return fail(400, grpc::invalid_argument, "field \"target\" is required");
    if (theme != "green" && theme != "blue" && theme != "burgundy")
        return fail(400, grpc::invalid_argument, "cloth_theme must be \"green\", \"blue\" or \"burgundy\"");
    // command() tells host from guest by user id, which works only while the two differ.
    if (target == me) return fail(400, grpc::invalid_argument, "you cannot invite yourself");
    if (!_accounts.mutual_friends(me, target))
        return fail(403, grpc::permission_denied, "invitations go to friends only");
    const auto host = _accounts.by_id(me);
    const auto guest = _accounts.by_id(target);
    if (!host || !guest) return fail(404, grpc::not_found, "user not found");

    Record r;
    r.id = new_uuid();
    r.state = "pending";
    r.host = me;
    r.guest = target;
    r.host_name = shown_name(*host);
    r.guest_name = shown_name(*guest);
    r.cloth_theme = theme;
    // With now at 1000 and a lifetime of 60 this is 1060: still pending at 1060, expired from 1061
    // on.
    r.expires = now_s() + _ttl_s;
    // Serialised before the move below empties r.
    const json record = to_json(r);
    _records.emplace(r.id, std::move(r));
    _notify(target, k_code_new, record, me);
    return Result{200, 0, {}, record};
}

void Invitations::prune() {
    const int64_t now = now_s();
    // Only the expiry time counts, not the state. A record expiring at 1060 is kept through 4660
    // and erased by a prune from 4661 on.
    for (auto it = _records.begin(); it != _records.end();)
        it = now > it->second.expires + k_keep_after_s ? _records.erase(it) : std::next(it);
}

}  // namespace velk::server
