#pragma once

#include "engine/core/clock.h"
#include "server/game/rooms.h"
#include "server/wire/json_input.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace velk::server {

// One realtime socket as the hub sees it; the network layer implements it.
class RealtimeConnection {
public:
    virtual ~RealtimeConnection() = default;
    // Queues one text frame; a connection whose queue is full closes itself.
    virtual void send_text(std::string text) = 0;
};

// The realtime side: sessions, presence status and follows, notifications
// and the routing of the match envelopes to their rooms. Every request with
// a "cid" gets exactly one reply carrying it.
class Hub {
public:
    Hub(Rooms& rooms, const Clock& clock) : _rooms(rooms), _clock(clock) {}

    // A socket that passed the token check; with `status` it appears to its
    // followers at once. Returns the new session id.
    std::string connect(std::shared_ptr<RealtimeConnection> conn, const std::string& user_id,
                        const std::string& username, bool status);
    void disconnect(const std::string& session_id);
    void receive(const std::string& session_id, std::string_view text);

    bool online(const std::string& user_id) const;
    void notify(const std::string& user_id, int code, const json& content, const std::string& sender_id,
                const std::string& subject);
    // Runs the rooms' clocks and delivers what they send.
    void advance();
    size_t sessions() const { return _sessions.size(); }

    // Realtime error codes.
    enum Error { runtime_exception = 0, unrecognized_payload = 1, missing_payload = 2, bad_input = 3,
                 match_not_found = 4, match_join_rejected = 5 };

private:
    struct Session {
        std::string id, user_id, username;
        bool tracked = false;
        std::string status;
        std::set<std::string> follows;   // user ids
        std::set<std::string> matches;   // joined rooms
        std::shared_ptr<RealtimeConnection> conn;
    };

    void send(Session& s, const json& envelope);
    void reply(Session& s, const std::optional<std::string>& cid, json envelope);
    // The empty envelope that answers a request with a cid; nothing without one.
    void ack(Session& s, const std::optional<std::string>& cid);
    void reply_error(Session& s, const std::optional<std::string>& cid, int code, const std::string& message);
    json presence(const Session& s) const;
    void presence_event(const std::string& user_id, json leaves, json joins);
    void deliver(std::vector<MatchSend>& out);

    void status_update(Session& s, const std::optional<std::string>& cid, const json& body);
    void status_follow(Session& s, const std::optional<std::string>& cid, const json& body);
    void status_unfollow(Session& s, const std::optional<std::string>& cid, const json& body);
    void match_join(Session& s, const std::optional<std::string>& cid, const json& body);
    void match_leave(Session& s, const std::optional<std::string>& cid, const json& body);
    void match_data(Session& s, const std::optional<std::string>& cid, const json& body);

    Rooms& _rooms;
    const Clock& _clock;
    std::unordered_map<std::string, Session> _sessions;
    std::unordered_map<std::string, std::set<std::string>> _by_user;    // user id -> session ids
    std::unordered_map<std::string, std::set<std::string>> _followers;  // user id -> following session ids
};

}  // namespace velk::server
