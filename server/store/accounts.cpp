/*
 * Stores users, friend edges and revoked session ids in SQLite through short-lived prepared
 * statements on one shared Database. A friendship is two directed rows, one per side, and
 * add_friend moves both together. create_user, update_profile and add_friend hold a transaction
 * across their statements, so none of them may be called while another transaction is open on the
 * same Database: BEGIN does not nest. The other writes are single statements that SQLite commits
 * by itself. Expected refusals come back as return values, while database failures arrive as
 * DatabaseError.
 */
#include "server/store/accounts.h"

namespace velk::server {

namespace {

// The order is a contract with read_user, which picks columns by position; change both together.
constexpr const char* k_user_columns = "id, username, display_name, avatar_url, email, password";

UserRow read_user(const Statement& s, int first = 0) {
    return UserRow{s.text(first), s.text(first + 1), s.text(first + 2), s.text(first + 3),
                   s.text(first + 4), s.text(first + 5)};
}

// The SQL must select k_user_columns and take its one value as ?1. The callers filter on unique
// columns, so a single step is enough to find the row or learn there is none.
std::optional<UserRow> one_user(Database& db, const std::string& sql, const std::string& value) {
    Statement s(db, sql.c_str());
    s.bind(1, value);
    if (!s.step()) return std::nullopt;
    return read_user(s);
}

}  // namespace

bool Accounts::email_taken(const std::string& email) { return by_email(email).has_value(); }
bool Accounts::name_taken(const std::string& username) { return by_username(username).has_value(); }

// The immediate transaction takes the write lock before the checks, so no other connection can
// insert the same name between check and insert. An early return leaves the transaction
// uncommitted and its destructor rolls back. If both e-mail and name are in use, the e-mail is
// reported.
Accounts::Created Accounts::create_user(const UserRow& u, int64_t now) {
    Database::Transaction t(_db);
    if (email_taken(u.email)) return Created::email_taken;
    if (name_taken(u.username)) return Created::name_taken;
    Statement s(_db,
                "INSERT INTO users (id, username, display_name, avatar_url, email, password, create_time, "
                "update_time) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)");
    s.bind(1, u.id).bind(2, u.username).bind(3, u.display_name).bind(4, u.avatar_url).bind(5, u.email);
    s.bind(6, u.password).bind(7, now);
    s.run();
    t.commit();
    return Created::ok;
}

std::optional<UserRow> Accounts::by_email(const std::string& email) {
    return one_user(_db, std::string("SELECT ") + k_user_columns + " FROM users WHERE email = ?1", email);
}

std::optional<UserRow> Accounts::by_id(const std::string& id) {
    return one_user(_db, std::string("SELECT ") + k_user_columns + " FROM users WHERE id = ?1", id);
}

std::optional<UserRow> Accounts::by_username(const std::string& username) {
    return one_user(_db, std::string("SELECT ") + k_user_columns + " FROM users WHERE username = ?1", username);
}

// An absent value keeps the stored one, whereas an empty string overwrites it.
void Accounts::update_profile(const std::string& id, const std::optional<std::string>& display_name,
                              const std::optional<std::string>& avatar_url, int64_t now) {
    Database::Transaction t(_db);
    if (display_name) {
        Statement s(_db, "UPDATE users SET display_name = ?2, update_time = ?3 WHERE id = ?1");
        s.bind(1, id).bind(2, *display_name).bind(3, now).run();
    }
    if (avatar_url) {
        Statement s(_db, "UPDATE users SET avatar_url = ?2, update_time = ?3 WHERE id = ?1");
        s.bind(1, id).bind(2, *avatar_url).bind(3, now).run();
    }
    t.commit();
}

std::optional<int> Accounts::edge(const std::string& from, const std::string& to) {
    Statement s(_db, "SELECT state FROM friends WHERE user_id = ?1 AND friend_id = ?2");
    s.bind(1, from).bind(2, to);
    if (!s.step()) return std::nullopt;
    return static_cast<int>(s.integer(0));
}

// If A adds B, A's row gets state 1 and B's row state 2. When B then adds A, B's own edge is 2, so
// both rows become 0. The accepting update keeps each row's seq, and with it the place in both
// lists.
bool Accounts::add_friend(const std::string& me, const std::string& other, int64_t now) {
    Database::Transaction t(_db);
    const auto mine = edge(me, other);
    const auto theirs = edge(other, me);
    if (theirs && *theirs == 3) return false;  // blocked by the other
    if (mine && (*mine == 0 || *mine == 1 || *mine == 3)) return false;
    if (mine && *mine == 2) {
        Statement s(_db,
                    "UPDATE friends SET state = 0, update_time = ?3 WHERE (user_id = ?1 AND friend_id = ?2) "
                    "OR (user_id = ?2 AND friend_id = ?1)");
        s.bind(1, me).bind(2, other).bind(3, now).run();
    } else {
        Statement s(_db, "INSERT INTO friends (user_id, friend_id, state, update_time) VALUES (?1, ?2, ?3, ?4)");
        s.bind(1, me).bind(2, other).bind(3, int64_t{1}).bind(4, now).run();
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        s.reset();
        s.bind(1, other).bind(2, me).bind(3, int64_t{2}).bind(4, now).run();
    }
    t.commit();
    return true;
}

void Accounts::remove_friend(const std::string& me, const std::string& other) {
    Statement s(_db,
                "DELETE FROM friends WHERE (user_id = ?1 AND friend_id = ?2) OR (user_id = ?2 AND friend_id = ?1)");
    s.bind(1, me).bind(2, other).run();
}

// Pages by seq, with after_seq exclusive: for rows 4, 9 and 12 and a limit of 2, starting after 0
// yields 4 and 9, and passing 9 next yields 12. Unlike an offset, this skips nothing when earlier
// rows are deleted between pages.
std::vector<FriendRow> Accounts::friends(const std::string& me, int64_t after_seq, int limit) {
    Statement s(_db,
                "SELECT f.seq, f.state, f.update_time, u.id, u.username, u.display_name, u.avatar_url "
                "FROM friends f JOIN users u ON u.id = f.friend_id WHERE f.user_id = ?1 AND f.seq > ?2 "
                "ORDER BY f.seq LIMIT ?3");
    s.bind(1, me).bind(2, after_seq).bind(3, int64_t{limit});
    std::vector<FriendRow> out;
    while (s.step()) {
        FriendRow r;
        r.seq = s.integer(0);
        r.state = static_cast<int>(s.integer(1));
        r.update_time = s.integer(2);
        r.user.id = s.text(3);
        r.user.username = s.text(4);
        r.user.display_name = s.text(5);
        r.user.avatar_url = s.text(6);
        out.push_back(std::move(r));
    }
    return out;
}

bool Accounts::mutual_friends(const std::string& a, const std::string& b) {
    const auto ab = edge(a, b);
    const auto ba = edge(b, a);
    return ab && ba && *ab == 0 && *ba == 0;
}

// Revoking twice keeps the later expiry: a stored 500 followed by 300 stays 500, so a repeat
// cannot shorten the revocation.
void Accounts::revoke_session(const std::string& sid, int64_t expires) {
    Statement s(_db,
                "INSERT INTO revoked_sessions (sid, expires) VALUES (?1, ?2) "
                "ON CONFLICT (sid) DO UPDATE SET expires = max(expires, excluded.expires)");
    s.bind(1, sid).bind(2, expires).run();
}

bool Accounts::revoked(const std::string& sid) {
    Statement s(_db, "SELECT 1 FROM revoked_sessions WHERE sid = ?1");
    s.bind(1, sid);
    return s.step();
}

// The comparison is strict, so a row expiring exactly at `now` survives this pass.
void Accounts::prune_revoked(int64_t now) {
    Statement s(_db, "DELETE FROM revoked_sessions WHERE expires < ?1");
    s.bind(1, now).run();
}

}  // namespace velk::server
