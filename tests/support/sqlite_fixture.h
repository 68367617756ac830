// Test helper: a SQLite connection with the built libquillet.so loaded, and a small
// query runner that answers the rows of its statements as text ("a|b" per row).
#pragma once
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace qtest {

// Collects what SQLite's error log (sqlite3_log) receives while it lives: code and message. The
// log routine is installed as the test program starts, before SQLite is initialised.
class SqliteLog {
public:
    SqliteLog();
    ~SqliteLog();
    SqliteLog(const SqliteLog&) = delete;
    SqliteLog& operator=(const SqliteLog&) = delete;

    // The messages received with CODE, in order.
    std::vector<std::string> messages(int code) const;

private:
    std::vector<std::pair<int, std::string>> received_;
};

class SqliteWithQuillet {
public:
    explicit SqliteWithQuillet(const char* path = ":memory:");
    ~SqliteWithQuillet();
    SqliteWithQuillet(const SqliteWithQuillet&) = delete;
    SqliteWithQuillet& operator=(const SqliteWithQuillet&) = delete;

    sqlite3* db() const { return db_; }
    const std::string& load_error() const { return load_error_; }
    bool loaded() const { return loaded_; }

    // Runs every statement of SQL in turn: the rows of all of them joined by '\n', columns by '|';
    // NULL prints as empty. At the first error it stops and answers "ERROR: <message>".
    std::string query(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
    bool loaded_ = false;
    std::string load_error_;
};

// A plain SQLite connection with SpatiaLite loaded, the peer that SQL tests compare with.
class SpatiaLitePeer {
public:
    SpatiaLitePeer();
    ~SpatiaLitePeer();
    SpatiaLitePeer(const SpatiaLitePeer&) = delete;
    SpatiaLitePeer& operator=(const SpatiaLitePeer&) = delete;

    bool loaded() const { return loaded_; }
    // The first column of the first row as text; "" when none or on error.
    std::string text(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
    bool loaded_ = false;
};

}  // namespace qtest
