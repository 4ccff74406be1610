/*
 * Keeps a realtime socket open for the signed-in user and turns its status messages into a map of
 * users to their sessions, from which the online state is answered. The per-frame step drives it
 * all: it polls the network, connects, sends the heartbeat, handles queued messages and retries
 * after a close. A non-empty token means the connection is wanted. The wanted ids are kept apart
 * from those already followed, and a version per user keeps a late snapshot from overwriting newer
 * events.
 */
#include "online/presence_client.h"

#include <algorithm>

#include "engine/core/error_log.h"
#include "engine/net/codec.h"
#include "online/json_read.h"

namespace velk {

using nlohmann::json;

namespace {
bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}
}  // namespace

PresenceClient::PresenceClient(net::NetContext& net) : _net(net) { set_process_mode(ProcessMode::ALWAYS); }

PresenceClient::~PresenceClient() = default;

// Swaps the web scheme for the matching socket scheme, secure for secure; a base that already has
// another scheme passes unchanged. The token is percent-encoded because a character such as &
// would otherwise end the query value.
std::string PresenceClient::socket_url(const std::string& endpoint, const std::string& token) {
    std::string base = endpoint;
    if (base.rfind("https://", 0) == 0) base = "wss://" + base.substr(8);
    else if (base.rfind("http://", 0) == 0) base = "ws://" + base.substr(7);
    return base + "/ws?format=json&status=true&token=" + net::percent_encode(token);
}

void PresenceClient::start(const std::string& endpoint, const std::string& token) {
    // Must come before the new token is stored, since stop() clears it. It also empties the watch
    // list, so watch() has to be called again after each start().
    stop();
    _url = socket_url(endpoint, token);
    _token = token;
    _retry = 0.0;
    _connect();
}

void PresenceClient::stop() {
    // With the token empty, _process no longer reconnects. The activity is kept and is announced
    // again on the next open.
    _token.clear();
    _drop_socket();
    connected = false;
    sessions.clear();
    follow_ids.clear();
    _followed.clear();
    _snapshots.clear();
    _versions.clear();
    changed.emit();
}

void PresenceClient::_exit_tree() {
    if (!_token.empty() || _socket) stop();
}

void PresenceClient::_connect() {
    // The stored token is the one a renewal left; the address follows it.
    const std::string base = _url.substr(0, _url.find("/ws?"));
    // The base already has its socket scheme on a reconnect, so socket_url changes only the token
    // part.
    _url = socket_url(base, _token);
    _socket = std::make_unique<net::WebSocketClient>(_net);
    _opened = false;
    _elapsed = 0.0;
    _heartbeat = 0.0;
    _inbox.clear();
    // Messages are only queued here and handled later in _process, so a handler that calls stop()
    // does not destroy the socket from inside its own callback.
    _socket->on_message = [this](const std::string& text) { _inbox.push_back(text); };
    // Never the address: it holds the token.
    ErrorLog::print("online: connecting the realtime socket");
    // The socket's limit is one second longer than the one checked in _process, so that check
    // normally acts first.
    if (!_socket->connect(_url, {}, CONNECT_LIMIT_S + 1.0)) ErrorLog::warning("online: the realtime address is not usable");
}

void PresenceClient::_drop_socket() {
    if (_socket) {
        // The callbacks capture this object, so they are removed before the socket is destroyed.
        _socket->on_message = nullptr;
        _socket->on_open = nullptr;
        _socket->on_closed = nullptr;
        _socket.reset();
    }
    _opened = false;
    _inbox.clear();
}

void PresenceClient::_process(double delta) {
    _net.poll();
    if (_token.empty()) return;
    if (!_socket) {
        _retry -= delta;
        if (_retry <= 0.0) _connect();
        return;
    }
    switch (_socket->state()) {
        case net::WebSocketClient::State::OPEN: {
            if (!_opened) {
                _opened = true;
                // Has to be set before the sends below, because _send drops everything while not
                // connected.
                connected = true;
                ErrorLog::print("online: realtime socket open");
                _send({{"status_update", {{"status", activity}}}});
                _sync_follows();
                changed.emit();
            }
            _heartbeat += delta;
            if (_heartbeat >= HEARTBEAT_S) {
                _heartbeat = 0.0;
                _send({{"ping", json::object()}});
                // Asks again for the whole list, which also picks up ids whose own request was
                // skipped because a snapshot was pending.
                _request_snapshot(follow_ids);
            }
            std::vector<std::string> texts;
            // The swap gives the loop its own list, so a handler that clears the inbox through
            // stop() does not disturb it.
            texts.swap(_inbox);
            for (const std::string& t : texts) {
                if (!_socket) break;  // a handler stopped us
                _receive_text(t);
            }
            break;
        }
        case net::WebSocketClient::State::CLOSED: {
            // Remembered before the reset, so only a connection that had been open logs a warning.
            const bool was = connected;
            _drop_socket();
            _retry = RETRY_S;
            connected = false;
            sessions.clear();
            // Emptied so the next open follows every wanted id again. The wanted ids themselves
            // and the token stay.
            _followed.clear();
            // Replies to these requests can no longer come, and a leftover entry would block all
            // later snapshot requests.
            _snapshots.clear();
            if (was) ErrorLog::warning("online: realtime socket closed");
            changed.emit();
            break;
        }
        case net::WebSocketClient::State::CONNECTING:
            _elapsed += delta;
            // Closing leads to the CLOSED case, which sets up the retry.
            if (_elapsed > CONNECT_LIMIT_S) _socket->close();
            break;
        case net::WebSocketClient::State::CLOSING:
            break;
    }
}

void PresenceClient::_send(const json& envelope) {
    // Messages sent while offline are dropped, not queued; the first open frame sends the current
    // activity and follows instead.
    if (!connected || !_socket) return;
    _socket->send_text(envelope.dump());
}

void PresenceClient::watch(const std::vector<std::string>& ids) {
    follow_ids = ids;
    if (connected) {
        _sync_follows();
        // If _sync_follows has just asked for added ids, this call returns at once; otherwise it
        // refreshes the whole list.
        _request_snapshot(follow_ids);
    }
}

void PresenceClient::set_activity(const std::string& value) {
    if (value != "menu" && value != "available" && value != "playing") return;
    if (value == activity) return;
    activity = value;
    _send({{"status_update", {{"status", activity}}}});
}

bool PresenceClient::online(const std::string& id) const {
    if (!connected) return false;
    const auto it = sessions.find(id);
    return it != sessions.end() && !it->second.empty();
}

std::string PresenceClient::activity_key(const std::string& id) const {
    // Without a connection nothing is known about anyone, so the answer is unknown and not
    // offline.
    if (!connected) return "FR_UNKNOWN";
    const auto it = sessions.find(id);
    if (it == sessions.end() || it->second.empty()) return "FR_OFFLINE";
    bool available = false, menu = false;
    // The most active session decides: playing, then available, then menu. A user with one session
    // in "menu" and one in "available" gives FR_AVAILABLE; any other status text alone gives
    // FR_ONLINE.
    for (const auto& [sid, status] : it->second) {
        if (status == "playing") return "FR_PLAYING";
        available = available || status == "available";
        menu = menu || status == "menu";
    }
    if (available) return "FR_AVAILABLE";
    if (menu) return "FR_MENU";
    return "FR_ONLINE";
}

// Sends only the difference: with a and b followed and b and c wanted, it unfollows a and requests
// c.
void PresenceClient::_sync_follows() {
    std::vector<std::string> removed, added;
    for (const std::string& id : _followed)
        if (!contains(follow_ids, id)) {
            removed.push_back(id);
            sessions.erase(id);
        }
    for (const std::string& id : follow_ids)
        if (!contains(_followed, id)) added.push_back(id);
    if (!removed.empty()) _send({{"status_unfollow", {{"user_ids", removed}}}});
    if (!added.empty()) _request_snapshot(added);
    _followed = follow_ids;
}

void PresenceClient::_request_snapshot(const std::vector<std::string>& ids) {
    // One snapshot is pending at a time; a request made meanwhile is dropped.
    if (ids.empty() || !_snapshots.empty()) return;
    ++_cid;
    const std::string cid = std::to_string(_cid);
    auto& record = _snapshots[cid];
    for (const std::string& id : ids) {
        const auto v = _versions.find(id);
        // Stores each user's version at the time of asking; a user without events yet counts as 0,
        // as in _receive.
        record[id] = v == _versions.end() ? 0 : v->second;
    }
    _send({{"cid", cid}, {"status_follow", {{"user_ids", ids}}}});
}

void PresenceClient::_receive_text(const std::string& text) {
    const json envelope = jr::parse_object(text);
    if (envelope.is_null()) return;
    _receive(envelope);
}

void PresenceClient::_receive(const json& envelope) {
    envelope_received.emit(envelope);
    if (envelope.contains("status")) {
        const json& status = envelope["status"];
        const std::string cid = jr::text(envelope, "cid");
        std::map<std::string, int> record;
        if (const auto it = _snapshots.find(cid); it != _snapshots.end()) {
            // Copied before the erase, which frees the entry and lets the next request go out. An
            // unknown cid leaves the record empty, so the reply changes no sessions.
            record = it->second;
            _snapshots.erase(it);
        }
        std::vector<std::string> unchanged;
        for (const auto& [id, version] : record) {
            const auto v = _versions.find(id);
            // A user asked for at version 2 who had an event since is now at 3, so the snapshot is
            // older and that user is skipped. For the others the old sessions go first, so someone
            // missing from the reply becomes offline.
            if ((v == _versions.end() ? 0 : v->second) == version) {
                sessions.erase(id);
                unchanged.push_back(id);
            }
        }
        for (const json& p : jr::list(status, "presences"))
            if (contains(unchanged, jr::text(p, "user_id"))) _join(p);
        changed.emit();
    } else if (envelope.contains("status_presence_event")) {
        const json& event = envelope["status_presence_event"];
        // Leaves go before joins, so a session listed in both ends up present with its new status.
        for (const json& p : jr::list(event, "leaves")) {
            ++_versions[jr::text(p, "user_id")];
            _leave(p);
        }
        for (const json& p : jr::list(event, "joins")) {
            ++_versions[jr::text(p, "user_id")];
            _join(p);
        }
        changed.emit();
    }
}

void PresenceClient::_join(const json& p) {
    const std::string id = jr::text(p, "user_id");
    // An event for a user no longer watched may still arrive and must not bring the entry back.
    if (!contains(follow_ids, id)) return;
    const json& st = jr::at(p, "status");
    sessions[id][jr::text(p, "session_id")] = st.is_string() ? st.get<std::string>() : std::string("available");
}

void PresenceClient::_leave(const json& p) {
    const std::string id = jr::text(p, "user_id");
    const auto it = sessions.find(id);
    if (it == sessions.end()) return;
    it->second.erase(jr::text(p, "session_id"));
    // Removing the last session removes the user, so no empty entries build up.
    if (it->second.empty()) sessions.erase(it);
}

}  // namespace velk
