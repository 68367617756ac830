// Table-existence test over a database's schema table (database name quoted, table names
// bound) and the one-shot statement runner used by start-up and the catalog layer.
#include "sqlite/db_queries.h"

#include <string.h>
#include <strings.h>
#include "shape/model/support/jxs_wstring.h"
#include "sqlite/catalog_names.h"
#include "sqlite/sql_identifiers.h"
#include "sqlite/sql_text.h"

namespace {

bool S_given(const WChar* name) { return name && *name; }

// "SELECT tbl_name FROM "<db>".sqlite_master WHERE tbl_name = ? COLLATE nocase [OR ...]"
int S_build_table_query(SQLstring* sql, const WChar* database, int names)
{
    if (S_SQLstring_concat(sql, "SELECT tbl_name FROM ") != 0 ||
        S_SQLstring_concat_identifierW(sql, S_given(database) ? database : u"main") != 0 ||
        S_SQLstring_concat(sql, ".sqlite_master WHERE tbl_name = ? COLLATE nocase") != 0)
        return SQLITE_NOMEM;
    for (int i = 1; i < names; ++i)
        if (S_SQLstring_concat(sql, " OR tbl_name = ? COLLATE nocase") != 0) return SQLITE_NOMEM;
    return SQLITE_OK;
}

// Marks the first name not yet found that equals the row's name as SQLite compares names
// (ASCII letters in any case).
void S_mark_found(const WChar* row, const WChar* const names[3], int* const found[3])
{
    for (int i = 0; i < 3; ++i) {
        if (!found[i] || *found[i] || !S_given(names[i])) continue;
        if (S_ascii_casecmpW(row, names[i]) == 0) {
            *found[i] = 1;
            return;
        }
    }
}

// "<prefix>"<db>"<suffix>" in SQL (16-bit text, host allocator).
int S_database_statement(SQLstring* sql, const char* prefix, const WChar* database, const char* suffix)
{
    if (S_SQLstring_concat(sql, prefix) != 0 ||
        S_SQLstring_concat_identifierW(sql, S_given(database) ? database : u"main") != 0 ||
        S_SQLstring_concat(sql, suffix) != 0)
        return SQLITE_NOMEM;
    return SQLITE_OK;
}

// Prepares "<prefix>"<db>"<suffix>".
int S_prepare_on(sqlite3* db, const char* prefix, const WChar* database, const char* suffix, sqlite3_stmt** stmt)
{
    SQLstring sql{};
    int rc = S_database_statement(&sql, prefix, database, suffix);
    if (rc == SQLITE_OK) rc = sqlite3_prepare16_v2(db, sql.buffer, -1, stmt, nullptr);
    sqlite3_free(sql.buffer);
    return rc;
}

// The schema cookie that a statement reading DATABASE's schema table would expect: the third
// operand of its Transaction step, as EXPLAIN lists it (-1 when not found). Preparing reads no
// file while the schema is parsed, and EXPLAIN runs nothing.
int S_parsed_cookie(sqlite3* db, const WChar* database, int* cookie)
{
    *cookie = -1;
    sqlite3_stmt* stmt = nullptr;
    int rc = S_prepare_on(db, "EXPLAIN SELECT 1 FROM ", database, ".sqlite_master", &stmt);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* opcode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        if (opcode && strcmp(opcode, "Transaction") == 0) {
            *cookie = sqlite3_column_int(stmt, 4);
            rc = SQLITE_DONE;
            break;
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

extern "C" int S_hold_database_read(sqlite3* db, const WChar* database, sqlite3_stmt** hold, int* current)
{
    *hold = nullptr;
    *current = 1;
    // The cookie read from the file checks nothing against the parsed schema.
    sqlite3_stmt* stmt = nullptr;
    int rc = S_prepare_on(db, "PRAGMA ", database, ".schema_version", &stmt);
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) != SQLITE_ROW) {
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
    }
    if (rc != SQLITE_OK && rc != SQLITE_ROW) return rc;
    const int file_cookie = sqlite3_column_int(stmt, 0);
    int parsed = -1;
    rc = S_parsed_cookie(db, database, &parsed);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return rc;
    }
    *current = parsed < 0 || parsed == file_cookie;
    *hold = stmt;
    return SQLITE_OK;
}

extern "C" int S_test_for_tables(sqlite3* db, const WChar* database, const WChar* name1, const WChar* name2,
                                 const WChar* name3, int* found1, int* found2, int* found3)
{
    if (!found1 || !S_given(name1)) return SQLITE_MISUSE;
    const WChar* names[3] = {name1, S_given(name2) ? name2 : nullptr, S_given(name3) ? name3 : nullptr};
    int* const found[3] = {found1, found2, found3};
    int count = 0;
    for (const WChar* name : names) count += name != nullptr;

    SQLstring sql{};
    int rc = S_build_table_query(&sql, database, count);
    sqlite3_stmt* stmt = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare16_v2(db, sql.buffer, -1, &stmt, nullptr);
    sqlite3_free(sql.buffer);
    if (rc != SQLITE_OK) return rc;

    int parameter = 0;
    for (const WChar* name : names) {
        if (!name) continue;
        rc = sqlite3_bind_text16(stmt, ++parameter, name, -1, SQLITE_STATIC);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return rc;
        }
    }
    for (int* flag : found)
        if (flag) *flag = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto* row = static_cast<const WChar*>(sqlite3_column_text16(stmt, 0));
        if (!row) {
            sqlite3_finalize(stmt);
            return SQLITE_NOMEM;
        }
        S_mark_found(row, names, found);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

extern "C" int S_exec16(sqlite3* db, const WChar* sql, int* no_row)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare16_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    if (no_row) *no_row = 1;
    if (!stmt) return SQLITE_OK;  // text without a statement
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (no_row) *no_row = 0;
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

extern "C" int S_find_geometry_type_column(sqlite3* db, char* out, size_t capacity)
{
    static const char kDefault[] = "geometry_type_name";
    if (!out || capacity < sizeof kDefault) return SQLITE_MISUSE;
    WChar table[64];
    db_make_geopackage_geocol_table_name(nullptr, table);
    SQLstring sql{};
    if (S_SQLstring_concat(&sql, "pragma table_info(") != 0 || S_SQLstring_concat_identifierW(&sql, table) != 0 ||
        S_SQLstring_concat(&sql, ")") != 0) {
        sqlite3_free(sql.buffer);
        return SQLITE_NOMEM;
    }
    strcpy(out, kDefault);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare16_v2(db, sql.buffer, -1, &stmt, nullptr);
    sqlite3_free(sql.buffer);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        if (!name) {
            sqlite3_finalize(stmt);
            return SQLITE_NOMEM;
        }
        // A name too long for the field could not be used as written; it is passed over.
        if (strncasecmp(name, "geometry_type", 13) == 0 && strlen(name) < capacity) strcpy(out, name);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}
