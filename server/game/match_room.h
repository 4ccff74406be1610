#pragma once

#include "engine/core/clock.h"
#include "server/wire/json_input.h"

#include <optional>
#include <string>
#include <vector>

namespace velk::server {

// Op codes of the match messages.
namespace op {
constexpr int ready = 2, match_info = 3, shot = 4, cue_place = 5, state = 6, loaded = 7, loaded_ack = 8,
              opponent_left = 9, aim = 10, timeout = 11, forfeit = 12, rematch_request = 20,
              rematch_answer = 21, rematch_accepted = 22;
}

struct MatchSettings {
    double turn_limit_s = 30.0;
    double turn_grace_s = 1.5;
    int64_t rematch_ttl_s = 30;
};

struct RoomPlayer {
    std::string user_id;
    std::string username;
    std::string display_name;  // shown to the other player
};

// One message the room sends to one session. Relays carry the sender's
// presence and the sender's bytes unchanged; the room's own messages have none.
struct MatchSend {
    std::string match_id;
    std::string session_id;
    int op = 0;
    std::string data;  // Base64 of the payload's JSON text
    bool has_sender = false;
    std::string sender_user_id, sender_session_id, sender_username;
};

// The authoritative match handler of one room: host and guest only, the
// start on both players' READY, the turn clock with time-outs and forfeit,
// relays only of what the player may send, and rematches.
class MatchRoom {
public:
    MatchRoom(std::string id, RoomPlayer host, RoomPlayer guest, const MatchSettings& settings, const Clock& clock);

    const std::string& id() const { return _id; }
    bool closed() const { return _closed; }
    bool anyone_joined() const { return _ever_joined; }
    uint64_t created_usec() const { return _created; }

    enum class Join { ok, not_member, already_joined, closed };
    Join join(const std::string& user_id, const std::string& session_id);
    // Presences of the joined members (for the join reply).
    struct Presence {
        std::string user_id, session_id, username;
    };
    std::vector<Presence> presences() const;
    std::optional<Presence> presence_of(const std::string& session_id) const;

    // A member's message; anything it may not send is dropped without a word.
    void receive(const std::string& session_id, int op_code, const std::string& data, const json& payload,
                 std::vector<MatchSend>& out);
    // The member left or lost its socket: the other hears of it, the room closes.
    void leave(const std::string& session_id, std::vector<MatchSend>& out);
    // Declares the time-outs and rematch expiries that are due.
    void advance(std::vector<MatchSend>& out);
    void close() { _closed = true; }

    // Read by tests.
    const std::string& turn() const { return _turn; }
    bool game_over() const { return _game_over; }

private:
    struct Member {
        RoomPlayer player;
        std::string session_id;  // empty until joined
        bool ready = false;
        bool loaded = false;
        int timeouts = 0;  // time-outs since this player's last shot
    };
    struct Rematch {
        std::string id;
        int requester = 0;  // member index
        uint64_t deadline = 0;
    };

    int member_of(const std::string& session_id) const;
    int member_of_user(const std::string& user_id) const;
    bool clock_running() const;
    void send(int to, int op_code, const json& payload, std::vector<MatchSend>& out) const;
    void relay(int from, int op_code, const std::string& data, std::vector<MatchSend>& out) const;
    void both(int op_code, const json& payload, std::vector<MatchSend>& out) const;
    void start_turn(const std::string& user_id);
    void on_state(int from, const std::string& data, const json& payload, std::vector<MatchSend>& out);
    void on_rematch_request(int from, std::vector<MatchSend>& out);
    void on_rematch_answer(int from, const json& payload, std::vector<MatchSend>& out);
    void start_rematch(std::vector<MatchSend>& out);
    json timeout_counts() const;

    std::string _id;
    Member _m[2];  // 0 host, 1 guest
    MatchSettings _settings;
    const Clock& _clock;
    uint64_t _created = 0;
    bool _closed = false;
    bool _ever_joined = false;
    bool _info_sent = false;
    bool _game_over = false;
    std::string _turn;         // user id of the player to move
    bool _clock_started = false;  // both loaded in this game
    uint64_t _turn_start = 0;
    bool _shot_pending = false;   // a SHOT went out; the clock waits for its STATE
    std::optional<Rematch> _rematch;
};

}  // namespace velk::server
