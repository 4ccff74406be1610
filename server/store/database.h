#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velk::server {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database;

// One prepared statement with bound parameters; the only way SQL runs
// with values in it.
class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, int64_t value);
    // Steps once: true while a row is ready.
    bool step();
    // Runs to completion (statements without rows).
    void run();
    void reset();

    std::string text(int column) const;
    int64_t integer(int column) const;

private:
    Database& _db;
    sqlite3_stmt* _stmt = nullptr;
};

class Database {
public:
    // Opens (creating) the file with the write-ahead log and full syncs.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs fixed SQL without values (schema, pragmas, transactions).
    void exec(const char* sql);
    int user_version();
    sqlite3* handle() { return _db; }
    [[noreturn]] void fail(const char* what);

    // A transaction that rolls back unless committed.
    class Transaction {
    public:
        explicit Transaction(Database& db) : _db(db) { _db.exec("BEGIN IMMEDIATE"); }
        ~Transaction();
        void commit();

    private:
        Database& _db;
        bool _done = false;
    };

private:
    sqlite3* _db = nullptr;
};

// The schema's ordered steps; step i brings user_version i to i + 1, each in
// its own transaction. `up_to` limits the steps (tests build old files).
int schema_version();
void migrate(Database& db, int up_to = -1);

}  // namespace velk::server
