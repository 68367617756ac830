// InsertIndexEntry and UpdateIndexEntry, called once per inserted or updated row by the native
// index triggers of databases indexed before the triggers wrote their R-tree in SQL themselves
// (and callable directly): they write the box of the row's geometry into the R-tree under the
// row id, and remove the entry of a row whose geometry became NULL or empty or whose row id
// changed. The R-tree named must be an index table of the connection's catalog form; it enters
// the statements as a quoted identifier in the database of the triggering statement, as the
// authorizer recorded it, or the one attached database that holds a table of its name.
#include <string.h>
#include <strings.h>
#include "sqlite/catalog_sql.h"
#include "sqlite/db_queries.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_catalog.h"
#include "sqlite/spindex_names.h"

namespace spatial_index_triggers {

using namespace catalog_sql;

enum Mode { kInsert = 0, kUpdate = 2 };

// Only the index tables of the connection's catalog form may be written through a trigger
// function, whoever wrote the trigger.
bool S_is_index_table_name(const char* name, bool geopackage)
{
    return S_starts_with(name, geopackage ? "rtree_" : "st_spindex__", true);
}

void S_report(sqlite3_context* context, const char* format, const char* function)
{
    db_report_message(context, format, function);
}

// An integer argument after SQLite's numeric conversion ('12' passes, 1.5 does not).
bool S_integer_argument(sqlite3_value* value, sqlite3_int64* out)
{
    if (sqlite3_value_numeric_type(value) != SQLITE_INTEGER) return false;
    *out = sqlite3_value_int64(value);
    return true;
}

// The database of the triggering statement, as the authorizer recorded it.
Text S_database(const GlobalFuncInfo* info)
{
    return info->database_name[0] ? Text(info->database_name) : Text(u"main");
}

// When the recorded database holds no table of the R-tree's name, the one other attached
// database that does; false when none or several do.
bool S_other_database(sqlite3* db, const Text& recorded, const Text& rtree, Text* out)
{
    Statement list;
    if (list.prepare(db, u"SELECT name FROM pragma_database_list") != SQLITE_OK) return false;
    int found = 0;
    while (list.step() == SQLITE_ROW) {
        const auto* name = static_cast<const char16_t*>(sqlite3_column_text16(list.get(), 0));
        if (!name || Text(name) == recorded) continue;
        int exists = 0;
        const Text schema(name);
        if (S_test_for_tables(db, schema.c_str(), rtree.c_str(), nullptr, nullptr, &exists, nullptr, nullptr) ==
                SQLITE_OK &&
            exists && ++found == 1)
            *out = schema;
    }
    return found == 1;
}

// Runs RUN's statement on the R-tree in the recorded database and, when that database has
// no such table, in the one database that has it. Answers the SQLite code of the statement.
template <typename Run>
int S_on_rtree(sqlite3_context* context, const Text& rtree, Run run)
{
    const Text recorded = S_database(S_info(context));
    int rc = run(S_qualified(recorded, rtree));
    Text other;
    if (rc != SQLITE_ERROR) return rc;
    // The search runs SQL of its own: without another database the first failure is run again,
    // so that the connection's message is that failure's.
    return run(S_other_database(sqlite3_context_db_handle(context), recorded, rtree, &other) ? S_qualified(other, rtree)
                                                                                             : S_qualified(recorded, rtree));
}

// Removes the R-tree entry of ROWID. 0, or 1 after reporting.
int S_delete_entry(sqlite3_context* context, const Text& rtree, sqlite3_int64 rowid, const char* function)
{
    sqlite3* db = sqlite3_context_db_handle(context);
    const bool gpkg = S_info(context)->is_geopackage != 0;
    const int rc = S_on_rtree(context, rtree, [&](const Text& table) {
        return S_run(db, u"DELETE FROM " + table + (gpkg ? u" WHERE id = ?" : u" WHERE pkid = ?"),
                     {static_cast<int64_t>(rowid)});
    });
    if (rc == SQLITE_OK) return 0;
    if (rc == SQLITE_NOMEM) {
        sqlite3_result_error_nomem(context);
        return 1;
    }
    char* message = sqlite3_mprintf("%s: Unable to delete spatial index for row %lld:%d:'%s'", function,
                                    static_cast<long long>(rowid), rc, sqlite3_errmsg(db));
    if (!message) {
        sqlite3_result_error_nomem(context);
        return 1;
    }
    sqlite3_result_error(context, message, -1);
    sqlite3_free(message);
    return 1;
}

// The write statement of the call site, from its auxiliary data or newly prepared (then
// *fresh is set and the caller hands it to the host). Null after reporting.
sqlite3_stmt* S_write_statement(sqlite3_context* context, const Text& rtree, const char* function, bool* fresh)
{
    *fresh = false;
    if (auto* cached = static_cast<RtreeTriggerInfo*>(sqlite3_get_auxdata(context, 0))) return cached->write;
    const bool gpkg = S_info(context)->is_geopackage != 0;
    sqlite3* db = sqlite3_context_db_handle(context);
    sqlite3_stmt* stmt = nullptr;
    const int rc = S_on_rtree(context, rtree, [&](const Text& table) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        const Text sql = u"INSERT OR REPLACE INTO " + table +
                         (gpkg ? u" (id,minx,maxx,miny,maxy) VALUES (?,?,?,?,?)"
                               : u" (pkid,minx,maxx,miny,maxy) VALUES (?,?,?,?,?)");
        return sqlite3_prepare16_v2(db, sql.c_str(), -1, &stmt, nullptr);
    });
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        db_report_sqlite_error(context, function, rc, 4);
        return nullptr;
    }
    *fresh = true;
    return stmt;
}

void S_rtree_trigger(sqlite3_context* context, sqlite3_value** argv, int mode, bool two_rowids, const char* function)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return S_report(context, "Invalid type for argument 1 for %s", function);
    GlobalFuncInfo* info = S_info(context);
    const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!name) return sqlite3_result_error_nomem(context);
    if (!S_is_index_table_name(name, info->is_geopackage != 0))
        return S_report(context, "%s: argument 1 does not name a spatial index table", function);
    Text rtree;
    if (S_text_argument(argv[0], &rtree) != ArgState::kText) return sqlite3_result_error_nomem(context);

    EnvRelateInfo extent;
    if (!S_GeometryArg2EnvExtent(context, argv, 1, nullptr, function, 0, &extent)) return;
    const SgEnvelope& e = extent.envelope;
    const bool empty = e.minx > e.maxx || e.miny > e.maxy;

    sqlite3_int64 r3 = 0, w = 0, index_type = 0;
    if (!S_integer_argument(argv[2], &r3)) return S_report(context, "Invalid type for argument 3 for %s", function);
    int type_position = 4;
    if (two_rowids) {
        if (!S_integer_argument(argv[3], &w)) return S_report(context, "Invalid type for argument 4 for %s", function);
        type_position = 5;
    } else {
        w = r3;
    }
    if (!S_integer_argument(argv[type_position - 1], &index_type))
        return db_report_message(context, "Invalid type for argument %d for %s", type_position, function);

    if ((empty || r3 != w) && mode == kUpdate && S_delete_entry(context, rtree, r3, function)) return;
    if (empty) return sqlite3_result_null(context);
    if (index_type != SPINDEX_RTREEXY) return S_report(context, "Invalid index type for %s", function);

    bool fresh = false;
    sqlite3_stmt* write = S_write_statement(context, rtree, function, &fresh);
    if (!write) return;
    int rc = sqlite3_bind_int64(write, 1, w);
    if (rc == SQLITE_OK) rc = sqlite3_bind_double(write, 2, e.minx);
    if (rc == SQLITE_OK) rc = sqlite3_bind_double(write, 3, e.maxx);
    if (rc == SQLITE_OK) rc = sqlite3_bind_double(write, 4, e.miny);
    if (rc == SQLITE_OK) rc = sqlite3_bind_double(write, 5, e.maxy);
    if (rc == SQLITE_OK) rc = sqlite3_step(write);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = sqlite3_reset(write);
    else sqlite3_reset(write);
    if (rc != SQLITE_OK) db_report_sqlite_error(context, function, rc, 5);
    if (fresh) {
        auto* cache = static_cast<RtreeTriggerInfo*>(sqlite3_malloc(sizeof(RtreeTriggerInfo)));
        if (!cache) {
            sqlite3_finalize(write);
            return sqlite3_result_error_nomem(context);
        }
        cache->write = write;
        sqlite3_set_auxdata(context, 0, cache, S_free_RtreeTriggerInfo);
    }
    if (rc == SQLITE_OK) sqlite3_result_int64(context, w);
}

}  // namespace spatial_index_triggers

using namespace spatial_index_triggers;

extern "C" void S_free_RtreeTriggerInfo(void* p)
{
    auto* info = static_cast<RtreeTriggerInfo*>(p);
    if (!info) return;
    sqlite3_finalize(info->write);
    sqlite3_free(info);
}

extern "C" void S_RTreeTrigger_Main(sqlite3_context* context, sqlite3_value** argv, int mode, int two_rowids,
                                    const char* function)
{
    // The nested statements pass the authorizer; the statement record is put back afterwards.
    GlobalFuncInfo snapshot = *S_info(context);
    try {
        S_rtree_trigger(context, argv, mode, two_rowids != 0, function);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
    S_restore_execution_context(context, &snapshot);
}

extern "C" void S_InsertIndexEntry_function(sqlite3_context* context, int, sqlite3_value** argv)
{
    S_RTreeTrigger_Main(context, argv, kInsert, 0, "InsertIndexEntry");
}

extern "C" void S_UpdateIndexEntry_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_RTreeTrigger_Main(context, argv, kUpdate, argc == 5, "UpdateIndexEntry");
}
