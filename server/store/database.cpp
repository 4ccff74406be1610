/*
 * Wraps the SQLite C interface so that handles are released by destructors and failed calls become
 * DatabaseError. A Statement is prepared, bound, stepped and read in that order, and it must be
 * destroyed before its Database, because sqlite3_close refuses a connection with unfinalized
 * statements. migrate builds on the same pieces, raising an older file one schema step at a time
 * and recording its progress in user_version.
 */
#include "server/store/database.h"

#include <string>

namespace velk::server {

// On failure SQLite leaves the statement null, so nothing leaks although the destructor does not
// run after a throwing constructor.
Statement::Statement(Database& db, const char* sql) : _db(db) {
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &_stmt, nullptr) != SQLITE_OK) db.fail("prepare");
}

Statement::~Statement() { sqlite3_finalize(_stmt); }

// Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text at once, so the viewed
// string may die before the statement runs.
Statement& Statement::bind(int index, std::string_view text) {
    if (sqlite3_bind_text(_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        _db.fail("bind");
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK) _db.fail("bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    _db.fail("step");
}

void Statement::run() {
    while (step()) {
    }
}

// Clearing the bindings turns parameters back to NULL, so every value must be bound again before
// the next run.
void Statement::reset() {
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
}

// NULL reads as an empty string. The text call comes before the byte count because it may convert
// the value and change its length.
std::string Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(_stmt, column))) : std::string();
}

int64_t Statement::integer(int column) const { return sqlite3_column_int64(_stmt, column); }

Database::Database(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails; it carries the message and
        // still has to be closed.
        const std::string msg = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        throw DatabaseError("cannot open the database " + path + ": " + msg);
    }
    sqlite3_busy_timeout(_db, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    // SQLite sets this per connection, commonly off by default; without it the ON DELETE CASCADE
    // clauses would do nothing.
    exec("PRAGMA foreign_keys=ON");
}

Database::~Database() { sqlite3_close(_db); }

void Database::fail(const char* what) {
    throw DatabaseError(std::string("database ") + what + " failed: " + sqlite3_errmsg(_db));
}

void Database::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errmsg(_db);
        sqlite3_free(err);
        throw DatabaseError("database statement failed: " + msg);
    }
}

int Database::user_version() {
    Statement s(*this, "PRAGMA user_version");
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

Database::Transaction::~Transaction() {
    if (!_done) {
        try {
            // SQLite may already have rolled back after a serious error, which makes this
            // statement fail. The exception stops here because one leaving a destructor would end
            // the process.
            _db.exec("ROLLBACK");
        } catch (const DatabaseError&) {
        }
    }
}

void Database::Transaction::commit() {
    _db.exec("COMMIT");
    // Set only after COMMIT succeeds, so a failed commit is still rolled back.
    _done = true;
}

namespace {

// Never edit a step that has shipped; add a new one.
const char* const k_steps[] = {
    // 1: accounts and friend edges
    R"sql(
    CREATE TABLE users (
        id TEXT PRIMARY KEY,
        username TEXT NOT NULL UNIQUE COLLATE NOCASE,
        display_name TEXT NOT NULL DEFAULT '',
        avatar_url TEXT NOT NULL DEFAULT '',
        email TEXT NOT NULL UNIQUE,
        password TEXT NOT NULL,
        create_time INTEGER NOT NULL,
        update_time INTEGER NOT NULL);
    CREATE TABLE friends (
        seq INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        friend_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        state INTEGER NOT NULL CHECK (state BETWEEN 0 AND 3),
        update_time INTEGER NOT NULL,
        UNIQUE (user_id, friend_id));
    )sql",
    // 2: signed-out sessions, kept until their last token would have expired
    R"sql(
    CREATE TABLE revoked_sessions (
        sid TEXT PRIMARY KEY,
        expires INTEGER NOT NULL);
    CREATE INDEX revoked_sessions_expires ON revoked_sessions (expires);
    )sql",
};

}  // namespace

int schema_version() { return static_cast<int>(std::size(k_steps)); }

// A file at version 1 with two known steps runs k_steps[1] and ends at version 2. A target at or
// below the current version changes nothing, so files are never downgraded.
void migrate(Database& db, int up_to) {
    const int target = up_to < 0 ? schema_version() : std::min(up_to, schema_version());
    const int current = db.user_version();
    if (current > schema_version())
        throw DatabaseError("the database has schema version " + std::to_string(current) +
                            ", newer than this server's " + std::to_string(schema_version()) +
                            "; use a newer server");
    for (int v = current; v < target; ++v) {
        Database::Transaction t(db);
        db.exec(k_steps[v]);
        db.exec(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
        t.commit();
    }
}

}  // namespace velk::server
