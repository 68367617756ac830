// The native catalog's SQL functions: CreateOGCTables installs the coordinate-system table,
// st_geometry_columns and the spatial-filter table into a schema and marks the database with
// its application id; PondrelType names the spatial catalog a schema carries; Next_RowID,
// Next_GlobalID and pdl_transaction_time serve databases with the Pondrel table registry.
// Schema and table names enter SQL only as quoted identifiers, values only bound.
#include "sqlite/catalog_functions.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>
#include "shape/model/support/jxs_wstring.h"
#include "sqlite/column_checks.h"
#include "sqlite/catalog_names.h"
#include "sqlite/db_queries.h"
#include "sqlite/error_reporting.h"
#include "sqlite/global_func_info.h"
#include "sqlite/sql_text.h"
#include "sqlite/subtransaction.h"

namespace catalog_functions {

// Every catalog table name in this file is built into a stack buffer of this many UTF-16 units,
// terminator included. The db_make_..._table_name calls are given no size, so a longer catalog
// name needs this constant raised first.
constexpr int kNameUnits = 64;

// The user data is used without a null check, so CreateOGCTables and PondrelType must be
// registered with the connection's GlobalFuncInfo as their user data. The Next_ functions and
// pdl_transaction_time never ask for it.
GlobalFuncInfo* S_info(sqlite3_context* context) { return static_cast<GlobalFuncInfo*>(sqlite3_user_data(context)); }

// A body's SQLite failure: out of memory is the wrapper's to report; anything else is
// "<function> failed with SQLite error <rc>:'<message>':[<site>]".
int S_body_failure(sqlite3_context* context, const char* function, int rc, int site)
{
    // Nothing is set on the context here: the code itself travels up, and the caller has to turn
    // it into a result. Every other code is reported at once and folded into SQLITE_ERROR, which
    // therefore means "message already set" to the callers.
    if (rc == SQLITE_NOMEM) return SQLITE_NOMEM;
    db_report_sqlite_error(context, function, rc, site);
    return SQLITE_ERROR;
}

// The schema argument of CreateOGCTables and PondrelType: 0 with the schema, else an error
// reported (1) or out of memory (7).
int S_schema_argument(sqlite3_context* context, int argc, sqlite3_value** argv, const char* function,
                      bool null_is_main, const WChar** schema)
{
    *schema = u"main";
    // By now the schema is already "main", so a caller that goes on after SQLITE_OK has a usable
    // name even when no argument was given.
    if (argc > 1) {
        db_report_message(context, "Too many arguments for %s", function);
        return SQLITE_ERROR;
    }
    // NULL stands for "main" only where the caller asks for it, as PondrelType does.
    // CreateOGCTables passes false, so CreateOGCTables(NULL) falls through to the type test and is
    // refused instead of installing into main.
    if (argc == 0 || (null_is_main && sqlite3_value_type(argv[0]) == SQLITE_NULL)) return SQLITE_OK;
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        db_report_message(context, "Invalid argument type for %s", function);
        return SQLITE_ERROR;
    }
    *schema = static_cast<const WChar*>(sqlite3_value_text16(argv[0]));
    // A value already known to be TEXT gives a null pointer only when its conversion to UTF-16
    // runs out of memory. The text belongs to argv[0] and must not be freed or kept beyond the
    // function call.
    return *schema ? SQLITE_OK : SQLITE_NOMEM;
}

// Runs "CREATE ... <schema>.<table><tail>" for one catalog table.
int S_create_table(sqlite3* db, const char* head, const WChar* schema, const WChar* table, const char* tail)
{
    // The concat calls answer nonzero on failure and the || chain stops at the first one, so a
    // half-built statement is never executed. The buffer is freed on both paths; sqlite3_free
    // accepts null.
    SQLstring sql{};
    int rc = SQLITE_OK;
    if (S_SQLstring_concat(&sql, head) || S_SQLstring_concat_identifierW(&sql, schema) ||
        S_SQLstring_concat(&sql, ".") || S_SQLstring_concat_identifierW(&sql, table) || S_SQLstring_concat(&sql, tail))
        rc = SQLITE_NOMEM;
    if (rc == SQLITE_OK) rc = S_exec16(db, sql.buffer, nullptr);
    sqlite3_free(sql.buffer);
    return rc;
}

// Refuses a schema that another spatial extension has claimed; 0 to go on, 1 reported, 7.
int S_refuse_foreign_catalog(sqlite3_context* context, const WChar* schema)
{
    WChar g[kNameUnits], s[kNameUnits];
    db_make_spatialite_geocol_table_name(nullptr, g);
    db_make_spatialite_spatref_table_name(nullptr, s);
    int G = 0, S = 0, H = 0;
    // One lookup fills three flags, and the tests below go from the strongest evidence to the
    // weakest. Nothing has been created yet, so a refusal leaves the schema as it was.
    const int rc = S_test_for_tables(sqlite3_context_db_handle(context), schema, g, s, u"spatialite_history", &G, &S, &H);
    if (rc != SQLITE_OK) return S_body_failure(context, "CreateOGCTables", rc, 2);
    const char* suspicious = nullptr;
    if (G && S && H) {
        db_report_message(context, "Install of TOLV spatial type tables in a database where SpatiaLite has already "
                                   "been installed is not allowed.");
        return SQLITE_ERROR;
    }
    if (G && S) {
        db_report_message(context, "Spatial type (probably SpatiaLite or FDO) already installed in database.");
        return SQLITE_ERROR;
    }
    // Fewer than the two main tables were found, so a single name is reported, the first in this
    // order. With S and H set but not G, for example, the message names spatial_ref_sys and leaves
    // spatialite_history unmentioned.
    if (G) suspicious = "geometry_columns";
    else if (S) suspicious = "spatial_ref_sys";
    else if (H) suspicious = "spatialite_history";
    if (!suspicious) return SQLITE_OK;
    db_report_message(context, "Suspicious table that may be part of an incompatible spatial type install %s found "
                               "-- tables not created.",
                      suspicious);
    return SQLITE_ERROR;
}

// "<quoted schema>.<table>" or the bare table when no schema is given.
int S_append_table(SQLstring* sql, const WChar* schema, const WChar* table)
{
    // Without a schema the bare name is left to SQLite's own search order: temp, then main, then
    // the attached databases.
    if (schema && (S_SQLstring_concat_identifierW(sql, schema) || S_SQLstring_concat(sql, "."))) return SQLITE_NOMEM;
    return S_SQLstring_concat_identifierW(sql, table) ? SQLITE_NOMEM : SQLITE_OK;
}

// Reports a Next_RowID failure at SITE; out of memory as the host's error.
void S_rowid_failure(sqlite3_context* context, int rc, int site)
{
    db_report_sqlite_error(context, "Next_RowID", rc, site);
}

// One row of the generators table. rowid addresses the row for the later UPDATE or DELETE, base_id
// is the next id to hand out, and num_ids is how many are left, with -1 for a generator whose
// count is not run down.
struct Generator {
    sqlite3_int64 rowid, base_id, num_ids;
};

// Finds the generator row with the most ids left; 1 with it, 0 after reporting.
int S_find_generator(sqlite3_context* context, const WChar* schema, const WChar* table, Generator* g)
{
    sqlite3* db = sqlite3_context_db_handle(context);
    WChar generators[kNameUnits], registry[kNameUnits];
    db_make_rowid_generators_table_name(nullptr, generators);
    db_make_table_registry_table_name(nullptr, registry);
    SQLstring sql{};
    // Both tables are taken from the same schema, and the join through registration_id leads from
    // the table's name to its generators. Descending order puts counted generators before the
    // uncounted -1: of rows with 5, 1 and -1 ids left, the one with 5 is used.
    if (S_SQLstring_concat(&sql, "SELECT r._rowid_,r.base_id,r.num_ids FROM ") ||
        S_append_table(&sql, schema, generators) || S_SQLstring_concat(&sql, " r JOIN ") ||
        S_append_table(&sql, schema, registry) ||
        S_SQLstring_concat(&sql, " t ON r.registration_id = t.registration_id WHERE t.table_name = ? COLLATE nocase "
                                 "ORDER BY r.num_ids DESC LIMIT 1")) {
        sqlite3_free(sql.buffer);
        sqlite3_result_error_nomem(context);
        return 0;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare16_v2(db, sql.buffer, -1, &stmt, nullptr);
    sqlite3_free(sql.buffer);
    if (rc == SQLITE_ERROR && strcasecmp(sqlite3_errmsg(db), "no such table: PDL_RowidGenerators") == 0) {
        db_report_message(context, "Next_RowID requires a Pondrel.");
        return 0;
    }
    if (rc != SQLITE_OK) return S_rowid_failure(context, rc, 1), 0;
    // SQLITE_STATIC makes SQLite use the caller's text without copying it, so the text must stay
    // alive until the statement is finalized, which happens on every path before returning.
    if ((rc = sqlite3_bind_text16(stmt, 1, table, -1, SQLITE_STATIC)) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return S_rowid_failure(context, rc, 2), 0;
    }
    rc = sqlite3_step(stmt);
    // The three columns are copied out before the finalize, so the caller can modify the same row
    // with no read statement still open on it.
    if (rc == SQLITE_ROW) *g = {sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1), sqlite3_column_int64(stmt, 2)};
    else if (rc == SQLITE_DONE) db_report_message(context, "Next_RowID: table not found or is not registered with pondrel.");
    else S_rowid_failure(context, rc, 3);
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW;
}

}  // namespace catalog_functions

using namespace catalog_functions;

// The body that S_execute_DDL_in_subtransaction runs. All checks come before the first CREATE, so
// a refused call changes nothing. If a later step fails, the tables made so far are not dropped
// here; the error code is simply returned to the runner.
extern "C" int S_CreateOGCTables_Main(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const WChar* schema = nullptr;
    int rc = S_schema_argument(context, argc, argv, "CreateOGCTables", false, &schema);
    if (rc != SQLITE_OK) return rc;
    // The flag belongs to the connection, not to the schema argument, so an attached schema is
    // refused too when it is set.
    if (S_info(context)->is_geopackage) {
        db_report_message(context, "Install of TOLV spatial type tables in a GeoPackage database is not allowed.");
        return SQLITE_ERROR;
    }
    sqlite3* db = sqlite3_context_db_handle(context);
    WChar geocol[kNameUnits], spatref[kNameUnits], vtspindex[kNameUnits];
    db_make_geocol_table_name(nullptr, geocol);
    db_make_spatref_table_name(nullptr, spatref);
    db_make_vtspindex_table_name(nullptr, vtspindex);
    int has_geocol = 0, has_spatref = 0, has_vtspindex = 0;
    // These flags are copied into the steps table below, so the lookup has to run before that
    // table is built.
    rc = S_test_for_tables(db, schema, geocol, spatref, vtspindex, &has_geocol, &has_spatref, &has_vtspindex);
    if (rc != SQLITE_OK) return S_body_failure(context, "CreateOGCTables", rc, 1);
    if ((rc = S_refuse_foreign_catalog(context, schema)) != SQLITE_OK) return rc;

    int created = 0;
    struct Step {
        int exists;
        const WChar* table;
        const char* head;
        const char* tail;
        int site;
    };
    // Each step carries its own site number, so an error message tells which of the three tables
    // could not be made.
    const Step steps[] = {
        {has_spatref, spatref, "CREATE VIRTUAL TABLE ", " USING VSRS()", 3},
        {has_geocol, geocol, "CREATE TABLE ",
         " (gcid               INTEGER PRIMARY KEY AUTOINCREMENT, f_table_name       CLOB NOT NULL, "
         "f_geometry_column  CLOB NOT NULL, geometry_type      INT32, coord_dimension    INT32, srid               "
         "INTEGER NOT NULL, spatial_index_type CLOB,CONSTRAINT gc_uk UNIQUE (f_table_name,f_geometry_column))",
         6},
        {has_vtspindex, vtspindex, "CREATE VIRTUAL TABLE ", " USING VTSpindex()", 7},
    };
    for (const Step& s : steps) {
        // Existing tables are kept, which makes a repeated call harmless: if only the geometry
        // column table exists, two tables are created and the answer is 2; a second call creates
        // none and answers 0.
        if (s.exists) continue;
        if ((rc = S_create_table(db, s.head, schema, s.table, s.tail)) != SQLITE_OK)
            return S_body_failure(context, "CreateOGCTables", rc, s.site);
        ++created;
    }
    // The pragma names no schema: it marks the connection's main database.
    if (sqlite3_libversion_number() > 3007016) {
        char pragma[64];
        snprintf(pragma, sizeof pragma, "PRAGMA application_id = %d\n", NATIVE_CATALOG_APPLICATION_ID);
        // Only running out of memory stops the install. Any other failure to set the mark is
        // ignored, and the tables still count as created.
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) == SQLITE_NOMEM) return SQLITE_NOMEM;
    }
    // The new catalog is watched from now on, so the columns registered into it are checked.
    if ((rc = S_refresh_column_checks(db, S_info(context), schema ? schema : u"main", nullptr)) != SQLITE_OK)
        return S_body_failure(context, "CreateOGCTables", rc, 8);
    sqlite3_result_int(context, created);
    return SQLITE_OK;
}

extern "C" void S_CreateOGCTables_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // The nested statements pass the authorizer; the statement record is put back afterwards.
    auto* snapshot = static_cast<GlobalFuncInfo*>(sqlite3_malloc(sizeof(GlobalFuncInfo)));
    // Without a copy the statement record could not be put back, so the call gives up before
    // running any nested statement.
    if (!snapshot) return sqlite3_result_error_nomem(context);
    *snapshot = *S_info(context);
    S_execute_DDL_in_subtransaction(context, argc, argv, S_CreateOGCTables_Main, "CreateOGCTables");
    // Reached after success and failure alike, since the runner's outcome is left in the context
    // and not returned here.
    S_restore_execution_context(context, snapshot);
    sqlite3_free(snapshot);
}

// Answers with one name although a schema may hold tables of several catalogs, so the order of the
// tests decides. An absent or NULL argument means main.
extern "C" void S_PondrelType_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const WChar* schema = nullptr;
    int rc = S_schema_argument(context, argc, argv, "PondrelType", true, &schema);
    // S_schema_argument has set a message for SQLITE_ERROR but nothing for SQLITE_NOMEM, so only
    // the latter needs a result here.
    if (rc == SQLITE_NOMEM) sqlite3_result_error_nomem(context);
    if (rc != SQLITE_OK) return;
    // The flag is applied to main alone, whatever the case of its spelling; other schemas are
    // judged by the tables they hold.
    if (S_info(context)->is_geopackage && JXS_wstrcasecmp(schema, u"main") == 0)
        return sqlite3_result_text(context, "GeoPackage", -1, SQLITE_TRANSIENT);
    sqlite3* db = sqlite3_context_db_handle(context);
    WChar registry[kNameUnits], vtspindex[kNameUnits], contents[kNameUnits];
    db_make_table_registry_table_name(nullptr, registry);
    db_make_vtspindex_table_name(nullptr, vtspindex);
    db_make_geopackage_contents_table_name(nullptr, contents);
    int spatialite = 0, pondrel = 0, native = 0, geopackage = 0;
    rc = S_test_for_tables(db, schema, u"spatialite_history", registry, vtspindex, &spatialite, &pondrel, &native);
    if (rc != SQLITE_OK) return db_report_sqlite_error(context, "PondrelType", rc, 1);
    // The first match wins. A schema with both the table registry and the spatial-filter table has
    // pondrel = 1 and native = 1 and answers "TolvPondrel", never "TolvSpatialType".
    const char* answer = spatialite ? "SpatiaLite" : pondrel ? "TolvPondrel" : native ? "TolvSpatialType" : nullptr;
    if (!answer) {
        // The contents table is looked up only when none of the stronger signs was found. Unused
        // name slots and their flags are passed as null.
        rc = S_test_for_tables(db, schema, contents, nullptr, nullptr, &geopackage, nullptr, nullptr);
        if (rc != SQLITE_OK) return db_report_sqlite_error(context, "PondrelType", rc, 2);
        answer = geopackage ? "GeoPackage" : "None";
    }
    sqlite3_result_text(context, answer, -1, SQLITE_TRANSIENT);
}

// Reads a generator row, takes the id out of it with a second statement, and returns the base_id
// that was read. The table is the last argument and an optional schema comes before it, so the
// function must be registered with at least one argument. A NULL schema stays null and leaves the
// table names unqualified.
extern "C" void S_Next_RowID_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const WChar* schema = nullptr;
    sqlite3_value* table_arg = argv[argc - 1];
    if (argc == 2 && sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        if (sqlite3_value_type(argv[0]) != SQLITE_TEXT)
            return db_report_message(context, "Invalid type for argument 1 for Next_RowID");
        if (!(schema = static_cast<const WChar*>(sqlite3_value_text16(argv[0]))))
            return sqlite3_result_error_nomem(context);
    }
    if (sqlite3_value_type(table_arg) != SQLITE_TEXT)
        return db_report_message(context, "Invalid type for table argument for Next_RowID");
    const auto* table = static_cast<const WChar*>(sqlite3_value_text16(table_arg));
    if (!table) return sqlite3_result_error_nomem(context);
    Generator g{};
    // S_find_generator has already set the error, so there is nothing to add.
    if (!S_find_generator(context, schema, table, &g)) return;
    const char* verb;
    const char* tail;
    // The last id takes the row with it. Starting from base_id 100 and num_ids 3, three calls
    // return 100, 101 and 102; the row goes to 101 with 2 left, then 102 with 1 left, and is then
    // deleted.
    if (g.num_ids == 1) {
        verb = "DELETE FROM ";
        tail = " WHERE _rowid_ = ?";
    } else if (g.num_ids >= 2) {
        verb = "UPDATE ";
        // SQL evaluates the right-hand sides against the old row, so last_id receives the id being
        // handed out and not the incremented one.
        tail = " SET last_id = base_id,base_id = base_id + 1,num_ids = num_ids - 1 WHERE _rowid_ = ?";
    } else if (g.num_ids == -1) {
        // An uncounted generator advances base_id but keeps num_ids at -1, so it never reaches the
        // deleting branch.
        verb = "UPDATE ";
        tail = " SET last_id = base_id,base_id = base_id + 1 WHERE _rowid_ = ?";
    } else {
        // Zero and negative counts other than -1 end here, before anything is written.
        return db_report_message(context, "Next_RowID: Corrupted Generator entry.");
    }
    WChar generators[kNameUnits];
    db_make_rowid_generators_table_name(nullptr, generators);
    SQLstring sql{};
    if (S_SQLstring_concat(&sql, verb) || S_append_table(&sql, schema, generators) || S_SQLstring_concat(&sql, tail)) {
        sqlite3_free(sql.buffer);
        return sqlite3_result_error_nomem(context);
    }
    sqlite3* db = sqlite3_context_db_handle(context);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare16_v2(db, sql.buffer, -1, &stmt, nullptr);
    sqlite3_free(sql.buffer);
    if (rc != SQLITE_OK) return S_rowid_failure(context, rc, 4);
    if ((rc = sqlite3_bind_int64(stmt, 1, g.rowid)) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return S_rowid_failure(context, rc, 5);
    }
    rc = sqlite3_step(stmt);
    // The id is handed out only once the row has been changed; if the step fails, the caller gets
    // an error and no id. UPDATE and DELETE normally end in SQLITE_DONE.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) sqlite3_result_int64(context, g.base_id);
    else S_rowid_failure(context, rc, 6);
    sqlite3_finalize(stmt);
}

extern "C" void S_Next_GlobalID_function(sqlite3_context* context, int, sqlite3_value**)
{
    unsigned char b[16];
    sqlite3_randomness(sizeof b, b);
    // The masks keep the random low bits and fix the high ones: 0xAB in byte 6 becomes 0x4B, and
    // 0xFF in byte 8 becomes 0xBF. The other 122 bits stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // The text takes 38 characters, that is 32 hex digits, 4 hyphens and 2 braces, plus the
    // terminator. Each byte prints as two digits, so 0x05 gives "05" and the length never varies.
    char text[40];
    snprintf(text, sizeof text,
             "{%2.2X%2.2X%2.2X%2.2X-%2.2X%2.2X-%2.2X%2.2X-%2.2X%2.2X-%2.2X%2.2X%2.2X%2.2X%2.2X%2.2X}", b[0], b[1], b[2],
             b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    sqlite3_result_text(context, text, -1, SQLITE_TRANSIENT);
}

extern "C" void S_pdl_transaction_time_function(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3* db = sqlite3_context_db_handle(context);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "select julianday ('now')", -1, &stmt, nullptr);
    // rc carries the outcome of whichever call came last, so a failed prepare skips the step and
    // lands in the final error branch. The finalize below then gets a null statement, which SQLite
    // accepts.
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) sqlite3_result_double(context, sqlite3_column_double(stmt, 0));
    else if (rc == SQLITE_DONE) db_report_message(context, "pdl_transaction_time: unable to get time");
    else db_report_sqlite_error(context, "pdl_transaction_time", rc, DB_REPORT_NO_SITE);
    sqlite3_finalize(stmt);
}

// Runs a query and keeps the first column of its first row. No row, a NULL and a stored 0 all give
// 0, so a caller that must tell them apart needs another query. On an error *value is left
// untouched.
extern "C" int S_fetch_int64(sqlite3* db, const char* sql, int64_t* value)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) *value = sqlite3_column_int64(stmt, 0);
    else if (rc == SQLITE_DONE) *value = 0;
    // The step's code stays in rc and decides the answer; what finalize returns is not looked at.
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Sets *flag to 1 when the table's primary key is a single column declared INTEGER. name may be
// null; otherwise it needs room for ROWID_ALIAS_NAME_UNITS units and must be read together with
// the flag, because an INTEGER column of a composite key is written there too while the flag stays
// 0. A table that does not exist yields no rows, hence flag 0 and SQLITE_OK.
extern "C" int S_table_has_rowid_alias(sqlite3* db, const WChar* schema, const WChar* table, int* flag, WChar* name)
{
    *flag = 0;
    SQLstring sql{};
    if (S_SQLstring_concat(&sql, "pragma ") || S_SQLstring_concat_identifierW(&sql, schema) ||
        S_SQLstring_concat(&sql, ".table_info(") || S_SQLstring_concat_identifierW(&sql, table) ||
        S_SQLstring_concat(&sql, ")")) {
        sqlite3_free(sql.buffer);
        return SQLITE_NOMEM;
    }
    // The default is set before any row is read, so a table without an INTEGER key column still
    // leaves a usable row id name.
    if (name) JXS_wstrcpy(name, u"_ROWID_");
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare16_v2(db, sql.buffer, -1, &stmt, nullptr);
    sqlite3_free(sql.buffer);
    if (rc != SQLITE_OK) return rc;
    int keys = 0;
    bool integer_key = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // Column 5 of table_info is the column's place in the primary key, counted from 1, and 0
        // for columns outside it.
        if (sqlite3_column_int(stmt, 5) == 0) continue;
        ++keys;
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        // Only the exact type name INTEGER, in any case, makes a row id alias in SQLite; a key
        // declared INT or BIGINT is counted but does not qualify.
        if (!type || strcasecmp(type, "INTEGER") != 0) continue;
        integer_key = true;
        if (!name) continue;
        const auto* column = static_cast<const WChar*>(sqlite3_column_text16(stmt, 1));
        if (!column) {
            // Replacing rc before leaving the loop makes the SQLITE_DONE test below return the
            // memory error instead of a flag.
            rc = SQLITE_NOMEM;
            break;
        }
        // A name that would not fit with its terminator is not cut, since a shortened name would
        // denote no column; the buffer keeps "_ROWID_".
        if (JXS_wstrlen(column) < ROWID_ALIAS_NAME_UNITS) JXS_wstrcpy(name, column);
    }
    sqlite3_finalize(stmt);
    // Only SQLITE_DONE means that all columns were seen. On any other code the flag stays 0,
    // because keys may be incomplete.
    if (rc != SQLITE_DONE) return rc;
    *flag = integer_key && keys == 1;
    return SQLITE_OK;
}
