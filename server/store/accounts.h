#pragma once

#include "server/store/database.h"

#include <optional>
#include <string>
#include <vector>

namespace velk::server {

struct UserRow {
    std::string id;
    std::string username;
    std::string display_name;
    std::string avatar_url;
    std::string email;
    std::string password;  // the stored hash
};

struct FriendRow {
    int64_t seq = 0;  // position in the owner's list, the cursor's key
    int state = 0;    // 0 mutual, 1 request sent, 2 request received, 3 blocked
    int64_t update_time = 0;
    UserRow user;     // without e-mail and password
};

// Users, friend edges and revoked sessions. Every write commits before it
// returns, so a reply sent after it describes what is on disk.
class Accounts {
public:
    explicit Accounts(Database& db) : _db(db) {}

    enum class Created { ok, email_taken, name_taken };
    Created create_user(const UserRow& user, int64_t now);
    bool email_taken(const std::string& email);
    bool name_taken(const std::string& username);

    std::optional<UserRow> by_email(const std::string& email);
    std::optional<UserRow> by_id(const std::string& id);
    std::optional<UserRow> by_username(const std::string& username);  // ignoring case
    void update_profile(const std::string& id, const std::optional<std::string>& display_name,
                        const std::optional<std::string>& avatar_url, int64_t now);

    // Adds, or accepts when the other asked first; false when nothing changed.
    bool add_friend(const std::string& me, const std::string& other, int64_t now);
    // Drops the edge in both directions.
    void remove_friend(const std::string& me, const std::string& other);
    std::vector<FriendRow> friends(const std::string& me, int64_t after_seq, int limit);
    bool mutual_friends(const std::string& a, const std::string& b);

    void revoke_session(const std::string& sid, int64_t expires);
    bool revoked(const std::string& sid);
    void prune_revoked(int64_t now);

private:
    std::optional<int> edge(const std::string& from, const std::string& to);
    Database& _db;
};

}  // namespace velk::server
