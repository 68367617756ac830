// The checks of registered geometry columns at the write: the TEMP triggers a connection keeps
// on each column and on each geometry-column catalog, the SQL functions they call, and the
// rewrite of a value into the shape its column stores. Names enter the trigger texts as quoted
// identifiers, and as quoted string literals where a function takes them as values.
// This file names and creates the triggers and holds the SQL functions; column_checks_work.h
// names the files that read the catalogs and judge and rewrite values.
#include "sqlite/column_checks.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <new>
#include <string>
#include <vector>
#include "sqlite/catalog_sql.h"
#include "sqlite/column_checks_work.h"
#include "sqlite/db_queries.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"

namespace column_checks {

// Every trigger of ours begins so; the check of a column then names its event and the column
// as "<n>:<schema>.<table>.<column>" (n the UTF-8 length of the schema), a catalog's watch
// "catalog <event> <n>:<schema>.<catalog table>".
constexpr char kPrefix[] = "st_colcheck ";
constexpr char kWatchWord[] = "catalog ";

// ---- Names ----

Text S_length_tag(const Text& schema) { return S_ascii(std::to_string(S_utf8(schema).size()).c_str()) + u":"; }

Text S_check_name(const char* event, const Text& schema, const Text& table, const Text& column)
{
    return S_ascii(kPrefix) + S_ascii(event) + u" " + S_length_tag(schema) + schema + u"." + table + u"." + column;
}

Text S_watch_name(const char* event, const Text& schema, const char* catalog)
{
    return S_ascii(kPrefix) + S_ascii(kWatchWord) + S_ascii(event) + u" " + S_length_tag(schema) + schema + u"." +
           S_ascii(catalog);
}

// The database named in one of our trigger names (*schema, *length bytes, inside NAME), and
// whether it is a catalog's watch; false for any other name.
bool S_parse_name(const char* name, const char** schema, size_t* length, bool* watch)
{
    if (!name || strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* rest = name + sizeof kPrefix - 1;
    *watch = strncmp(rest, kWatchWord, sizeof kWatchWord - 1) == 0;
    const char* colon = strchr(rest, ':');
    if (!colon) return false;
    const char* digits = colon;
    while (digits > rest && digits[-1] >= '0' && digits[-1] <= '9') --digits;
    if (digits == colon) return false;
    *length = strtoul(digits, nullptr, 10);
    if (strlen(colon + 1) < *length) return false;
    *schema = colon + 1;
    return true;
}
// ---- Triggers ----

// Whether SCHEMA holds a trigger of the name (any case).
int S_has_trigger(sqlite3* db, const Text& schema, const Text& name, bool* found)
{
    Statement q;
    int rc = q.prepare(db, u"SELECT 1 FROM " + S_qualified(schema, u"sqlite_master") +
                               u" WHERE type = 'trigger' AND name = ? COLLATE nocase");
    if (rc == SQLITE_OK) rc = q.bind(1, name);
    if (rc == SQLITE_OK) rc = q.step();
    *found = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The two checks of a column, which pass its database, table and column to the check functions
// (these look the registration up). A rewrite fires the column's index triggers for an update,
// which write the row's box; after an insert the index's own insert trigger (fired after ours)
// writes it again, and a GeoPackage's plain INSERT would then meet the box already there, so the
// insert check takes the box out again. The rewrite goes through an UPDATE of the unqualified
// table when that name (and the R-tree's) finds the column's own, so SQLite runs it inside the
// statement; else through GeometryColumnShape, which writes with statements of its own.
int S_create_checks(sqlite3* db, const std::vector<Text>& order, const Text& schema, const Column& c)
{
    const Text rtree = u"rtree_" + c.table + u"_" + c.column;
    bool indexed = false, own = false, rtree_own = true;
    int rc = c.facts.geopackage ? S_has_trigger(db, schema, rtree + u"_insert", &indexed) : SQLITE_OK;
    if (rc == SQLITE_OK) rc = S_resolves_to(db, order, schema, c.table, &own);
    if (rc == SQLITE_OK && indexed) rc = S_resolves_to(db, order, schema, rtree, &rtree_own);
    if (rc != SQLITE_OK) return rc;
    own = own && rtree_own;
    const Text column = S_ident(c.column);
    const Text names = S_string_literal(schema) + u"," + S_string_literal(c.table) + u"," + S_string_literal(c.column);
    const Text when = u" FOR EACH ROW WHEN NEW." + column + u" IS NOT NULL AND GeometryColumnCheck(NEW." + column +
                      u"," + names + u") BEGIN ";
    auto body = [&](bool insert) {
        const bool unbox = insert && indexed;
        if (!own)
            return u"SELECT GeometryColumnShape(NEW." + column + u"," + names + u",NEW._rowid_," +
                   (unbox ? S_string_literal(rtree) : Text(u"NULL")) + u"); END";
        // The value compared too: a table that the name found elsewhere (where the authorizer
        // that refuses such a statement was replaced) almost never holds the same value.
        return u"UPDATE " + S_ident(c.table) + u" SET " + column + u" = GeometryColumnShape(" + column + u"," + names +
               u") WHERE _rowid_ = NEW._rowid_ AND " + column + u" IS NEW." + column + u"; " +
               (unbox ? u"DELETE FROM " + S_ident(rtree) + u" WHERE id = NEW._rowid_; " : Text()) + u"END";
    };
    // A second registration of one column (names differing in case) keeps the checks of the first.
    const Text on = S_qualified(schema, c.table), create = u"CREATE TEMP TRIGGER IF NOT EXISTS ";
    rc = S_run(db, create + S_ident(S_check_name("insert", schema, c.table, c.column)) + u" AFTER INSERT ON " + on +
                       when + body(true));
    if (rc == SQLITE_OK)
        rc = S_run(db, create + S_ident(S_check_name("update", schema, c.table, c.column)) + u" AFTER UPDATE OF " +
                           column + u" ON " + on + when + body(false));
    return rc;
}

// The watches of a catalog table: a change of its rows empties the registrations the checks
// looked up. (They change no schema: SQLite abandons a statement that opens a table after a
// schema change made while it ran.)
int S_create_watches(sqlite3* db, const Text& schema, bool geopackage)
{
    const char* catalog = geopackage ? "gpkg_geometry_columns" : "st_geometry_columns";
    for (const char* event : {"insert", "update", "delete"}) {
        Text upper = S_ascii(event);
        for (char16_t& ch : upper) ch = static_cast<char16_t>(ch - u'a' + u'A');
        const int rc = S_run(db, u"CREATE TEMP TRIGGER IF NOT EXISTS " + S_ident(S_watch_name(event, schema, catalog)) +
                                     u" AFTER " + upper + u" ON " + S_qualified(schema, S_ascii(catalog)) +
                                     u" FOR EACH ROW BEGIN SELECT GeometryColumnsChanged(); END");
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// Drops the column checks of SCHEMA (its catalog watches stay).
int S_drop_checks(sqlite3* db, const Text& schema)
{
    std::vector<Text> names;
    {
        Statement list;
        int rc = list.prepare(db, u"SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND name LIKE "
                                  u"'st!_colcheck %' ESCAPE '!'");
        while (rc == SQLITE_OK && (rc = list.step()) == SQLITE_ROW) {
            const char* named = nullptr;
            size_t length = 0;
            bool watch = false;
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
            if (S_parse_name(name, &named, &length, &watch) && !watch &&
                S_equal_nocase(schema, std::string(named, length).c_str()))
                names.push_back(S_column_text(list.get(), 0));
            rc = SQLITE_OK;
        }
        if (rc != SQLITE_DONE) return rc;
    }
    for (const Text& name : names)
        if (int rc = S_run(db, u"DROP TRIGGER IF EXISTS temp." + S_ident(name))) return rc;
    return SQLITE_OK;
}

int S_refresh_schema(sqlite3* db, const Text& schema, int* count)
{
    int native = 0, geopackage = 0;
    int rc = S_test_for_tables(db, schema.c_str(), u"st_geometry_columns", u"gpkg_geometry_columns", nullptr, &native,
                               &geopackage, nullptr);
    if (rc == SQLITE_OK) rc = S_drop_checks(db, schema);
    if (rc != SQLITE_OK) return rc;
    std::vector<Column> columns;
    for (const bool gpkg : {false, true}) {
        if (!(gpkg ? geopackage : native)) continue;
        if ((rc = S_create_watches(db, schema, gpkg)) ||
            (rc = S_registered_columns(db, schema, gpkg, &columns)))
            return rc;
    }
    std::vector<Text> order;
    if (!columns.empty() && (rc = S_search_order(db, &order)) != SQLITE_OK) return rc;
    int first_failure = SQLITE_OK;
    for (const Column& c : columns) {
        bool found = false, plain = false, has_column = false;
        rc = S_find_table(db, schema, c.table, &found, &plain);
        if (rc == SQLITE_OK && plain) rc = S_has_column(db, schema, c.table, c.column, &has_column);
        if (rc == SQLITE_OK && has_column) rc = S_create_checks(db, order, schema, c);
        if (rc == SQLITE_OK && has_column) ++*count;
        if (rc == SQLITE_NOMEM) return rc;
        if (first_failure == SQLITE_OK) first_failure = rc;
    }
    return first_failure;
}

}  // namespace column_checks

using namespace column_checks;

extern "C" int S_refresh_column_checks(sqlite3* db, const WChar* schema, int* count)
{
    int counted = 0;
    int rc = SQLITE_OK;
    try {
        if (schema) {
            rc = S_refresh_schema(db, Text(schema), &counted);
        } else {
            std::vector<Text> order;
            rc = S_search_order(db, &order);
            for (size_t i = 1; rc == SQLITE_OK && i < order.size(); ++i) rc = S_refresh_schema(db, order[i], &counted);
        }
    } catch (const std::bad_alloc&) {
        rc = SQLITE_NOMEM;
    }
    if (count) *count = counted;
    return rc;
}

extern "C" int S_check_rewrites_elsewhere(const char* trigger, const char* database)
{
    const char* schema = nullptr;
    size_t length = 0;
    bool watch = false;
    if (!S_parse_name(trigger, &schema, &length, &watch) || watch) return 0;
    if (!database) database = "main";
    return strlen(database) != length || strncasecmp(schema, database, length) != 0 ? 1 : 0;
}

extern "C" void S_forget_column_facts(GlobalFuncInfo* info)
{
    if (info && info->column_checks) info->column_checks->entries.clear();
}

extern "C" void S_GeometryColumnCheck_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    try {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_int(context, 0);
        ColumnFacts c;
        bool registered = false;
        if (!S_column_facts(context, argv, "GeometryColumnCheck", &registered, &c)) return;
        if (!registered) return sqlite3_result_int(context, 0);
        const unsigned char* blob = nullptr;
        int64_t length = 0;
        ValueFacts v;
        if (!S_value(context, argv[0], c, &blob, &length, &v)) return;
        const auto* info = static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
        if (!S_accepts(context, c, v, S_result_maker(info, blob, length))) return;
        sqlite3_result_int(context, S_needs_shape(c, v) ? 1 : 0);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

namespace column_checks {

void S_shape_value(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    ColumnFacts c;
    bool registered = false;
    if (!S_column_facts(context, argv, "GeometryColumnShape", &registered, &c)) return;
    // A registration gone since the check: the value is written as it is.
    if (!registered) return argc == 4 ? sqlite3_result_value(context, argv[0]) : sqlite3_result_null(context);
    const unsigned char* blob = nullptr;
    int64_t length = 0;
    ValueFacts v;
    if (!S_value(context, argv[0], c, &blob, &length, &v)) return;
    const auto* info = static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
    const char* maker = S_result_maker(info, blob, length);
    if (!S_accepts(context, c, v, maker)) return;
    const Target t = S_target(c, v);
    unsigned char* shaped = nullptr;
    int64_t shaped_length = 0;
    const int bytewise = S_rewrite_bytes(blob, length, c, v, t, &shaped, &shaped_length);
    if (bytewise < 0) return sqlite3_result_error_nomem(context);
    if (bytewise == 0 && !S_rewrite_shape(context, argv, c, v, t, maker, &shaped, &shaped_length)) return;
    if (argc == 4) return sqlite3_result_blob64(context, shaped, static_cast<sqlite3_uint64>(shaped_length), sqlite3_free);
    int rc = SQLITE_NOMEM;
    try {
        rc = S_write_row(context, argv, shaped, shaped_length);
    } catch (...) {
    }
    sqlite3_free(shaped);
    if (rc == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
    if (rc == SQLITE_OK) sqlite3_result_null(context);
}

}  // namespace column_checks

extern "C" void S_GeometryColumnShape_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    try {
        S_shape_value(context, argc, argv);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

extern "C" void S_RefreshGeometryColumnChecks_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    constexpr const char* kFunction = "RefreshGeometryColumnChecks";
    if (argc > 1) return db_report_message(context, "Too many arguments for %s", kFunction);
    WChar* schema = nullptr;
    if (argc == 1) {
        if (sqlite3_value_type(argv[0]) != SQLITE_TEXT)
            return db_report_message(context, "Invalid type for argument 1 for %s", kFunction);
        if (!(schema = static_cast<WChar*>(const_cast<void*>(sqlite3_value_text16(argv[0])))))
            return sqlite3_result_error_nomem(context);
    }
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    S_forget_column_facts(info);
    // The nested statements pass the authorizer; the statement's record is put back after them.
    GlobalFuncInfo snapshot = *info;
    int count = 0;
    const int rc = S_refresh_column_checks(sqlite3_context_db_handle(context), schema, &count);
    S_restore_execution_context(context, &snapshot);
    if (rc == SQLITE_NOMEM) return sqlite3_result_error_nomem(context);
    if (rc != SQLITE_OK) return db_report_sqlite_error(context, kFunction, rc, 1);
    sqlite3_result_int(context, count);
}

extern "C" void S_GeometryColumnsChanged_function(sqlite3_context* context, int, sqlite3_value**)
{
    S_forget_column_facts(static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)));
    sqlite3_result_null(context);
}

extern "C" void S_free_column_checks(ColumnCheckCache* cache) { delete cache; }
