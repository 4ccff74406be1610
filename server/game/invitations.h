#pragma once

#include "engine/core/clock.h"
#include "server/game/rooms.h"
#include "server/store/accounts.h"
#include "server/wire/json_input.h"

#include <functional>
#include <map>
#include <string>

namespace velk::server {

// The invitation function: "send", "accept", "reject", "cancel" and "get" on
// in-memory invitation records, notifying the other party (101 for a new
// invitation, 102 for a change of its state).
class Invitations {
public:
    using Notify = std::function<void(const std::string& user_id, int code, const json& record,
                                      const std::string& sender_id)>;
    Invitations(Accounts& accounts, Rooms& rooms, Notify notify, int64_t ttl_s, const Clock& clock)
        : _accounts(accounts), _rooms(rooms), _notify(std::move(notify)), _ttl_s(ttl_s), _clock(clock) {}

    static constexpr int k_code_new = 101, k_code_changed = 102;

    struct Result {
        int status = 200;  // HTTP status
        int grpc_code = 0;
        std::string message;  // on failure
        json record;          // on success
    };
    Result command(const std::string& user_id, const json& args);
    // Forgets records long past their expiry.
    void prune();
    size_t size() const { return _records.size(); }

private:
    struct Record {
        std::string id, state, host, guest, host_name, guest_name, match_id, cloth_theme;
        int64_t expires = 0;  // Unix seconds
    };
    static json to_json(const Record& r);
    static std::string shown_name(const UserRow& u);
    int64_t now_s() const { return _clock.unix_msec() / 1000; }
    bool overdue(const Record& r) const { return now_s() > r.expires; }
    Result send(const std::string& me, const json& args);

    Accounts& _accounts;
    Rooms& _rooms;
    Notify _notify;
    int64_t _ttl_s;
    const Clock& _clock;
    std::map<std::string, Record> _records;
};

}  // namespace velk::server
