// Shared tools of the catalog-maintenance SQL functions (geometry columns, spatial indexes,
// GeoPackage catalog): UTF-16 statement text with quoted identifiers, prepared statements
// that finalize themselves, text arguments, UTF-16 error messages and the entry that runs a
// body in its savepoint while keeping the connection's statement record.
#pragma once
#include <stdint.h>
#include <initializer_list>
#include <new>
#include <string>
#include "sqlite/global_func_info.h"
#include "sqlite/sqlite_host.h"
#include "sqlite/subtransaction.h"

namespace catalog_sql {

using Text = std::u16string;

// Length limits of the catalog functions' name arguments, in UTF-16 code units.
constexpr size_t kTableNameUnits = 160;
constexpr size_t kColumnNameUnits = 32;

Text S_ascii(const char* text);
// UTF-8 of a UTF-16 text (unpaired surrogates become U+FFFD).
std::string S_utf8(const Text& text);
// The name between double quotes, each double quote doubled.
Text S_ident(const Text& name);
// The text as an SQL string literal, each single quote doubled: for DDL, where a value cannot be
// bound (the texts of triggers).
Text S_string_literal(const Text& value);
// "<schema>"."<table>", both quoted.
Text S_qualified(const Text& schema, const Text& table);
// The 8-bit pattern with each "%U" or "%s" replaced by the next piece, verbatim, and "%%" by "%".
Text S_fill(const char* pattern, std::initializer_list<Text> pieces);
bool S_equal_nocase(const Text& a, const char* b);
// A name with its ASCII letters in lower case, every other character kept: SQLite's own
// folding of table and column names, as the GeoPackage catalog stores them. ('Ärger' stays
// 'Ärger': a full Unicode lower case would name another table, 'ärger'.)
Text S_ascii_lower(const Text& name);
bool S_starts_with(const char* text, const char* prefix, bool nocase);

// A prepared statement finalized when it goes out of scope.
class Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    int prepare(sqlite3* db, const Text& sql);
    int bind(int index, const Text& value);
    int bind(int index, int64_t value);
    int bind(int index, double value);
    int bind_null(int index);
    int step() { return sqlite3_step(stmt_); }
    sqlite3_stmt* get() const { return stmt_; }
    void finalize();

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// One value of a bound statement: text, 64-bit integer, or NULL.
struct Value {
    enum Kind { kText, kInt, kNull } kind;
    Text text;
    int64_t integer;
    Value(const Text& t) : kind(kText), text(t), integer(0) {}
    Value(int64_t i) : kind(kInt), integer(i) {}
    Value(int i) : kind(kInt), integer(i) {}
    static Value null() { Value v(0); v.kind = kNull; return v; }
};

// Prepares SQL, binds the values in order and steps once. A row or the end is SQLITE_OK;
// *no_row (optional) says whether a row came back.
int S_run(sqlite3* db, const Text& sql, std::initializer_list<Value> values = {}, int* no_row = nullptr);

// What a text argument held.
enum class ArgState { kText, kNull, kWrongType, kNoMemory };
// Copies a TEXT argument as UTF-16; NULL and other types are only reported.
ArgState S_text_argument(sqlite3_value* value, Text* out);

// Failure reports of a body; each answers the code the body returns: SQLITE_NOMEM unreported
// (the savepoint wrapper reports it after the rollback) or SQLITE_ERROR after reporting.
int S_fail(sqlite3_context* context, const char* message);
int S_fail16(sqlite3_context* context, const Text& message);
// "<function> failed with SQLite error <rc>:'<connection's message>':[<site>]".
int S_fail_sqlite(sqlite3_context* context, const char* function, int rc, int site);
// A catalog write (INSERT, UPDATE or DELETE) that had to change a row and changed none: a
// trigger on the catalog table ignored it (RAISE(IGNORE)). Reports "<function>: the write into
// <schema>.<table> changed no row: a trigger on <table> ignored it" and answers SQLITE_ERROR, so
// that the savepoint undoes the call's other writes.
int S_fail_unwritten(sqlite3_context* context, const char* function, const Text& schema, const Text& table);
// S_run for an INSERT, UPDATE or DELETE: *changes is the number of rows it changed itself
// (sqlite3_changes: rows a trigger skipped or its own writes do not count).
int S_run_counted(sqlite3* db, const Text& sql, std::initializer_list<Value> values, int64_t* changes);

// Runs BODY inside the savepoint SAVEPOINT and puts the connection's statement record back
// afterwards, as the nested statements pass the authorizer and rewrite it.
void S_run_catalog_function(sqlite3_context* context, int argc, sqlite3_value** argv, S_ddl_body body,
                            const char* savepoint);

// The firewall of the C boundary for bodies written with C++ containers: out of memory
// becomes SQLITE_NOMEM, any other exception an error.
template <typename F>
int S_guarded(sqlite3_context* context, F body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (...) {
        sqlite3_result_error(context, "internal error", -1);
        return SQLITE_ERROR;
    }
}

GlobalFuncInfo* S_info(sqlite3_context* context);

// A column of a table as SQLite keeps it: whether the table has it (any case), and whether it
// is generated (virtual or stored), which pragma table_info leaves out. Answers a SQLite code.
int S_column_kind(sqlite3* db, const Text& schema, const Text& table, const Text& column, bool* exists,
                  bool* generated);
// Whether the table is a WITHOUT ROWID table (false for one that is not there). A SQLite code.
int S_without_rowid(sqlite3* db, const Text& schema, const Text& table, bool* without);

// Spatial indexes of both catalog forms. The R-tree of a column, unqualified:
// st_spindex__<table>_<column> (native) or rtree_<table>_<column> (GeoPackage).
Text S_rtree_name(bool geopackage, const Text& table, const Text& column);
// The trigger kinds of an index: 0 to 3 (native) or 0, 1, 3, 4, 5, 6 (GeoPackage).
std::initializer_list<int> S_trigger_kinds(bool geopackage);
// Drops every index trigger of the column in SCHEMA; a trigger that is not there is no
// error. Answers a SQLite code.
int S_drop_index_triggers(sqlite3* db, bool geopackage, const Text& schema, const Text& table, const Text& column);
// Creates the index triggers of the column in SCHEMA; ID_COLUMN is the GeoPackage row-id
// column. Answers a SQLite code.
int S_create_index_triggers(sqlite3* db, bool geopackage, const Text& schema, const Text& table, const Text& column,
                            const Text& id_column);

}  // namespace catalog_sql
