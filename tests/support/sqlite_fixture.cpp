// Opens a connection, loads the extension from the build tree and runs queries as text.
#include "sqlite_fixture.h"

#include <mutex>

namespace qtest {

namespace {

// Guards log_sink and the vector it points to, since SQLite may log from any thread that uses it.
std::mutex log_mutex;
std::vector<std::pair<int, std::string>>* log_sink = nullptr;

void S_collect_log(void*, int code, const char* message)
{
    std::lock_guard<std::mutex> hold(log_mutex);
    // Messages that arrive while no SqliteLog lives are dropped; a null text is kept as an empty
    // one.
    if (log_sink) log_sink->emplace_back(code, message ? message : "");
}

// SQLite takes a log routine only before it is initialised: here, as the program starts.
const int log_installed = sqlite3_config(SQLITE_CONFIG_LOG, S_collect_log, nullptr);

}  // namespace

SqliteLog::SqliteLog()
{
    (void)log_installed;
    std::lock_guard<std::mutex> hold(log_mutex);
    // There is one sink for the program, so only one SqliteLog should live at a time: a second
    // takes over the messages.
    log_sink = &received_;
}

SqliteLog::~SqliteLog()
{
    std::lock_guard<std::mutex> hold(log_mutex);
    // Cleared under the lock before received_ is destroyed, so a late log call cannot append to a
    // dead vector.
    log_sink = nullptr;
}

std::vector<std::string> SqliteLog::messages(int code) const
{
    std::lock_guard<std::mutex> hold(log_mutex);
    std::vector<std::string> out;
    for (const auto& [c, m] : received_)
        if (c == code) out.push_back(m);
    return out;
}

SqliteWithQuillet::SqliteWithQuillet(const char* path)
{
    // After a failed open, loaded_ stays false and load_error_ stays empty.
    if (sqlite3_open(path, &db_) != SQLITE_OK) return;
    sqlite3_enable_load_extension(db_, 1);
    char* err = nullptr;
    if (sqlite3_load_extension(db_, QUILLET_LIB_PATH, "sqlite3_quillet_init", &err) == SQLITE_OK) {
        loaded_ = true;
    } else {
        load_error_ = err ? err : "unknown";
    }
    // Frees the message SQLite allocated; on success err is still null, which sqlite3_free
    // ignores.
    sqlite3_free(err);
}

SqliteWithQuillet::~SqliteWithQuillet() { sqlite3_close(db_); }

std::string SqliteWithQuillet::query(const std::string& sql)
{
    std::string out;
    bool first = true;
    const char* rest = sql.c_str();
    while (*rest) {
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        // Compiles one statement and sets tail to the text after it, which moves the loop on. An
        // error discards the rows gathered so far.
        if (sqlite3_prepare_v2(db_, rest, -1, &st, &tail) != SQLITE_OK)
            return std::string("ERROR: ") + sqlite3_errmsg(db_);
        rest = tail;
        if (!st) continue;  // blanks or a comment after the last statement
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // The flag spans statements: "SELECT 1, NULL; SELECT 2" gives "1|", a newline, then
            // "2".
            if (!first) out += '\n';
            first = false;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (i) out += '|';
                const unsigned char* t = sqlite3_column_text(st, i);
                if (t) out += reinterpret_cast<const char*>(t);
            }
        }
        if (rc != SQLITE_DONE) {
            // The message is copied before sqlite3_finalize, while it still belongs to the failed
            // step.
            out = std::string("ERROR: ") + sqlite3_errmsg(db_);
            sqlite3_finalize(st);
            return out;
        }
        sqlite3_finalize(st);
    }
    return out;
}

SpatiaLitePeer::SpatiaLitePeer()
{
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
    sqlite3_enable_load_extension(db_, 1);
    char* err = nullptr;
    // With a null entry point SQLite looks for the extension's init function itself.
    loaded_ = sqlite3_load_extension(db_, "mod_spatialite", nullptr, &err) == SQLITE_OK;
    sqlite3_free(err);
}

SpatiaLitePeer::~SpatiaLitePeer() { sqlite3_close(db_); }

std::string SpatiaLitePeer::text(const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    std::string out;
    // Only the first statement of sql runs. Each failure leaves out empty and still reaches
    // sqlite3_finalize, which accepts null.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
}

}  // namespace qtest
