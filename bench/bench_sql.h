// What the SQL benchmarks share: running a statement on a connection and reporting its error.
#pragma once

#include <sqlite3.h>
#include <stdio.h>

#include <string>

namespace bench_sql {

// Runs sql on db; on failure prints SQLite's message and the start of the statement.
inline bool exec(sqlite3* db, const std::string& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) fprintf(stderr, "%s\n  in: %.200s\n", err ? err : "?", sql.c_str());
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

}  // namespace bench_sql
