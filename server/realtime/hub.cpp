/*
 * Holds the realtime sessions and turns each incoming envelope into replies, presence events and
 * match traffic. receive() parses the text, takes the first known kind and passes its body to one
 * handler, which answers the sender with the same cid. _by_user leads from a user to that user's
 * sessions, _followers from a user to the sessions that follow them; sets that run empty are
 * removed from both. Match handlers and advance() let the rooms collect their messages in a list,
 * which deliver() sends at the end. A session id must come from connect() and is dead after
 * disconnect().
 */
#include "server/realtime/hub.h"

#include "server/auth/crypto.h"

#include <ctime>

namespace velk::server {

namespace {

constexpr size_t k_max_status = 2048;
constexpr size_t k_max_follow = 1000;
constexpr size_t k_max_cid = 64;

// Drops the milliseconds: 1500 gives "1970-01-01T00:00:01Z".
std::string rfc3339(int64_t unix_ms) {
    const std::time_t t = static_cast<std::time_t>(unix_ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// A list of user ids, or a message saying what is wrong with it.
std::optional<std::vector<std::string>> user_ids(const json& body, std::string& error) {
    std::vector<std::string> ids;
    const auto it = body.find("user_ids");
    // A missing or null list is valid and means no ids.
    if (it == body.end() || it->is_null()) return ids;
    if (!it->is_array()) {
        error = "user_ids must be a list of texts";
        return std::nullopt;
    }
    if (it->size() > k_max_follow) {
        error = "at most 1000 user ids at once";
        return std::nullopt;
    }
    for (const json& v : *it) {
        // One bad entry refuses the whole list, so no handler sees part of it.
        if (!v.is_string() || !is_uuid(v.get_ref<const std::string&>())) {
            error = "user_ids must hold user ids";
            return std::nullopt;
        }
        ids.push_back(v.get<std::string>());
    }
    return ids;
}

}  // namespace

// Adds one more session for the user, who may have several at once. Followers hear of it only if
// it starts with status on; otherwise it stays hidden until a status_update.
std::string Hub::connect(std::shared_ptr<RealtimeConnection> conn, const std::string& user_id,
                         const std::string& username, bool status) {
    Session s;
    s.id = new_uuid();
    s.user_id = user_id;
    s.username = username;
    s.conn = std::move(conn);
    s.tracked = status;
    const std::string id = s.id;
    _sessions.emplace(id, std::move(s));
    _by_user[user_id].insert(id);
    if (status) presence_event(user_id, json::array(), json::array({presence(_sessions.at(id))}));
    return id;
}

// Takes the session out of every index before anyone is told. The rooms' messages wait in out, and
// what followers need is copied first, since s dies with the erase; a message still addressed to
// this session is then skipped in deliver().
void Hub::disconnect(const std::string& session_id) {
    const auto it = _sessions.find(session_id);
    if (it == _sessions.end()) return;
    Session& s = it->second;
    std::vector<MatchSend> out;
    for (const std::string& match_id : s.matches)
        if (MatchRoom* room = _rooms.find(match_id)) room->leave(s.id, out);
    for (const std::string& uid : s.follows) {
        auto f = _followers.find(uid);
        // The comma operator erases first and then tests whether the set has become empty.
        if (f != _followers.end() && (f->second.erase(s.id), f->second.empty())) _followers.erase(f);
    }
    const json gone = s.tracked ? json::array({presence(s)}) : json::array();
    const std::string user_id = s.user_id;
    if (auto u = _by_user.find(user_id); u != _by_user.end() && (u->second.erase(s.id), u->second.empty()))
        _by_user.erase(u);
    _sessions.erase(it);
    if (!gone.empty()) presence_event(user_id, gone, json::array());
    deliver(out);
}

// Right only because a user's entry goes with the last session.
bool Hub::online(const std::string& user_id) const { return _by_user.count(user_id) > 0; }

json Hub::presence(const Session& s) const {
    return json{{"user_id", s.user_id}, {"session_id", s.id}, {"username", s.username}, {"status", s.status}};
}

void Hub::send(Session& s, const json& envelope) {
    // Invalid UTF-8 is replaced, as the default handler would throw.
    s.conn->send_text(envelope.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Hub::reply(Session& s, const std::optional<std::string>& cid, json envelope) {
    if (cid) envelope["cid"] = *cid;
    send(s, envelope);
}

// Without a cid the sender cannot match an answer, so success stays silent; errors are sent either
// way.
void Hub::ack(Session& s, const std::optional<std::string>& cid) {
    if (cid) reply(s, cid, json::object());
}

void Hub::reply_error(Session& s, const std::optional<std::string>& cid, int code, const std::string& message) {
    reply(s, cid, json{{"error", {{"code", code}, {"message", message}}}});
}

// Sends each following session one envelope with both lists, leaving out an empty one. A changed
// status thus arrives as a leave with the old presence and a join with the new.
void Hub::presence_event(const std::string& user_id, json leaves, json joins) {
    const auto f = _followers.find(user_id);
    if (f == _followers.end()) return;
    json body = json::object();
    if (!leaves.empty()) body["leaves"] = std::move(leaves);
    if (!joins.empty()) body["joins"] = std::move(joins);
    const json envelope = {{"status_presence_event", std::move(body)}};
    for (const std::string& sid : f->second)
        if (auto s = _sessions.find(sid); s != _sessions.end()) send(s->second, envelope);
}

// Goes to each session the user has now; with none it is dropped, not kept for later. The content
// travels as JSON text inside the envelope, so the client parses it a second time.
void Hub::notify(const std::string& user_id, int code, const json& content, const std::string& sender_id,
                 const std::string& subject) {
    const auto u = _by_user.find(user_id);
    if (u == _by_user.end()) return;
    const json envelope = {
        {"notifications",
         {{"notifications", json::array({{{"id", new_uuid()},
                                          {"subject", subject},
                                          {"content", content.dump()},
                                          {"code", code},
                                          {"sender_id", sender_id},
                                          {"create_time", rfc3339(_clock.unix_msec())},
                                          {"persistent", false}}})}}}};
    for (const std::string& sid : u->second)
        if (auto s = _sessions.find(sid); s != _sessions.end()) send(s->second, envelope);
}

void Hub::advance() {
    std::vector<MatchSend> out;
    _rooms.advance(out);
    deliver(out);
}

// Moves the texts out of the messages, so the list is spent and cleared at the end. Receivers that
// have gone are skipped. The op code is written as text: 4 becomes "4".
void Hub::deliver(std::vector<MatchSend>& out) {
    for (MatchSend& m : out) {
        const auto s = _sessions.find(m.session_id);
        if (s == _sessions.end()) continue;
        json body = {{"match_id", std::move(m.match_id)},
                     {"op_code", std::to_string(m.op)},
                     {"data", std::move(m.data)},
                     {"reliable", true}};
        if (m.has_sender)
            body["presence"] = {{"user_id", m.sender_user_id},
                                {"session_id", m.sender_session_id},
                                {"username", m.sender_username}};
        send(s->second, json{{"match_data", std::move(body)}});
    }
    out.clear();
}

void Hub::receive(const std::string& session_id, std::string_view text) {
    const auto it = _sessions.find(session_id);
    if (it == _sessions.end()) return;
    Session& s = it->second;
    const JsonParse parsed = parse_json(text);
    if (!parsed.value || !parsed.value->is_object()) {
        reply_error(s, std::nullopt, unrecognized_payload,
                    parsed.value ? "an envelope must be a JSON object" : parsed.error);
        return;
    }
    const json& env = *parsed.value;
    std::optional<std::string> cid;
    // Read before the kind, so that later errors can carry it. A faulty cid is not echoed.
    if (const auto c = env.find("cid"); c != env.end() && !c->is_null()) {
        if (!c->is_string() || c->get_ref<const std::string&>().size() > k_max_cid) {
            reply_error(s, std::nullopt, bad_input, "cid must be a short text");
            return;
        }
        cid = c->get<std::string>();
    }
    // The order decides when an envelope holds several kinds: with ping and match_join, only ping
    // is handled. A new kind needs its own branch below too, because the last else takes the rest
    // as match_data_send.
    static const char* const kinds[] = {"ping", "status_update", "status_follow", "status_unfollow",
                                        "match_join", "match_leave", "match_data_send"};
    const char* kind = nullptr;
    for (const char* k : kinds)
        if (env.contains(k)) {
            kind = k;
            break;
        }
    if (!kind) {
        reply_error(s, cid, unrecognized_payload, "unrecognised message");
        return;
    }
    const json& body = env.at(kind);
    if (!body.is_object()) {
        reply_error(s, cid, missing_payload, std::string(kind) + " must be an object");
        return;
    }
    const std::string k = kind;
    if (k == "ping") reply(s, cid, json{{"pong", json::object()}});
    else if (k == "status_update") status_update(s, cid, body);
    else if (k == "status_follow") status_follow(s, cid, body);
    else if (k == "status_unfollow") status_unfollow(s, cid, body);
    else if (k == "match_join") match_join(s, cid, body);
    else if (k == "match_leave") match_leave(s, cid, body);
    else match_data(s, cid, body);
}

// A null or missing status hides the session, while an empty text still counts as a status and
// keeps it visible.
void Hub::status_update(Session& s, const std::optional<std::string>& cid, const json& body) {
    const auto st = body.find("status");
    if (st != body.end() && !st->is_null() && (!st->is_string() || st->get_ref<const std::string&>().size() > k_max_status)) {
        reply_error(s, cid, bad_input, "status must be a text of at most 2048 bytes");
        return;
    }
    // Taken before the fields change, so followers see the old status leave.
    json leaves = s.tracked ? json::array({presence(s)}) : json::array();
    if (st == body.end() || st->is_null()) {
        s.tracked = false;  // no status: hidden from followers
        s.status.clear();
        presence_event(s.user_id, std::move(leaves), json::array());
    } else {
        s.tracked = true;
        s.status = st->get<std::string>();
        presence_event(s.user_id, std::move(leaves), json::array({presence(s)}));
    }
    ack(s, cid);
}

void Hub::status_follow(Session& s, const std::optional<std::string>& cid, const json& body) {
    std::string error;
    const auto ids = user_ids(body, error);
    if (!ids) {
        reply_error(s, cid, bad_input, error);
        return;
    }
    json presences = json::array();
    for (const std::string& uid : *ids) {
        if (uid == s.user_id) continue;
        // A new id past the limit ends the loop: with 998 followed, the first two of five new ones
        // are taken. An id already followed passes, and its presences are sent again.
        if (s.follows.size() >= k_max_follow && !s.follows.count(uid)) break;
        s.follows.insert(uid);
        // Both directions are stored, so that disconnect() can find the sets holding this session.
        _followers[uid].insert(s.id);
        if (const auto u = _by_user.find(uid); u != _by_user.end())
            for (const std::string& sid : u->second)
                if (const auto o = _sessions.find(sid); o != _sessions.end() && o->second.tracked)
                    presences.push_back(presence(o->second));
    }
    // Answered always, also when none of them has a session.
    reply(s, cid, json{{"status", {{"presences", std::move(presences)}}}});
}

void Hub::status_unfollow(Session& s, const std::optional<std::string>& cid, const json& body) {
    std::string error;
    const auto ids = user_ids(body, error);
    if (!ids) {
        reply_error(s, cid, bad_input, error);
        return;
    }
    for (const std::string& uid : *ids) {
        s.follows.erase(uid);
        if (auto f = _followers.find(uid); f != _followers.end() && (f->second.erase(s.id), f->second.empty()))
            _followers.erase(f);
    }
    ack(s, cid);
}

void Hub::match_join(Session& s, const std::optional<std::string>& cid, const json& body) {
    std::string match_id, error;
    if (!read_string(body, "match_id", match_id, error)) {
        reply_error(s, cid, bad_input, error);
        return;
    }
    MatchRoom* room = _rooms.find(match_id);
    if (!room) {
        reply_error(s, cid, match_not_found, "match not found");
        return;
    }
    switch (room->join(s.user_id, s.id)) {
        case MatchRoom::Join::ok: break;
        case MatchRoom::Join::already_joined:
            reply_error(s, cid, match_join_rejected, "already in this match");
            return;
        default:
            reply_error(s, cid, match_join_rejected, "not a player of this match");
            return;
    }
    // Noted only after a successful join: match_data() and match_leave() ignore rooms that are not
    // in this set, and disconnect() leaves those that are.
    s.matches.insert(match_id);
    json presences = json::array();
    // The list leaves out the joining session while size counts it: the first to join gets an
    // empty list and size 1, the second gets one presence and size 2.
    for (const auto& p : room->presences())
        if (p.session_id != s.id)
            presences.push_back({{"user_id", p.user_id}, {"session_id", p.session_id}, {"username", p.username}});
    reply(s, cid,
          json{{"match",
                {{"match_id", match_id},
                 {"authoritative", true},
                 {"label", ""},
                 {"size", room->presences().size()},
                 {"presences", std::move(presences)},
                 {"self", {{"user_id", s.user_id}, {"session_id", s.id}, {"username", s.username}}}}}});
}

void Hub::match_leave(Session& s, const std::optional<std::string>& cid, const json& body) {
    std::string match_id, error;
    if (!read_string(body, "match_id", match_id, error)) {
        reply_error(s, cid, bad_input, error);
        return;
    }
    std::vector<MatchSend> out;
    // erase() gives 0 for a match this session is not in; the room is then left alone, and the
    // request is still acknowledged.
    if (s.matches.erase(match_id))
        if (MatchRoom* room = _rooms.find(match_id)) room->leave(s.id, out);
    ack(s, cid);
    deliver(out);
}

void Hub::match_data(Session& s, const std::optional<std::string>& cid, const json& body) {
    std::string match_id, data, error;
    int64_t op_code = 0;
    if (!read_string(body, "match_id", match_id, error) || !read_int64(body, "op_code", op_code, error) ||
        !read_string(body, "data", data, error)) {
        reply_error(s, cid, bad_input, error);
        return;
    }
    const auto bytes = base64_decode(data);
    if (!bytes) {
        reply_error(s, cid, bad_input, "data must be Base64");
        return;
    }
    // The payload is parsed for the room's checks, while data goes along as received so that a
    // relay can repeat the same bytes.
    const JsonParse payload = parse_json(*bytes);
    if (!payload.value || !payload.value->is_object()) {
        reply_error(s, cid, bad_input, "data must hold a JSON object");
        return;
    }
    std::vector<MatchSend> out;
    // An op code outside 0 to 1000000 becomes -1, which no op constant uses, so the cast to int
    // cannot overflow: 5000000000 arrives as -1.
    if (s.matches.count(match_id))
        if (MatchRoom* room = _rooms.find(match_id))
            room->receive(s.id, op_code > 1000000 || op_code < 0 ? -1 : static_cast<int>(op_code), data,
                          *payload.value, out);
    // Comes before deliver(), so the sender reads the answer ahead of any match message it caused.
    ack(s, cid);
    deliver(out);
}

}  // namespace velk::server
