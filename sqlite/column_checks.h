// What a registered geometry column declares holds on every write. Each connection keeps, for
// every geometry column of the catalogs of main and the attached databases (native
// st_geometry_columns, GeoPackage gpkg_geometry_columns), TEMP triggers after an INSERT and
// after an UPDATE of the column, which name the column's declaration: they refuse a value of
// another kind, of another SRID, a blob of the other catalog form or one that does not read
// whole, and rewrite a value the column holds in another shape (a single part into the multi
// kind of a multi column, z and m as the column has them, an empty geometry as the column's
// kind and SRID). TEMP triggers belong to the connection and are never stored in the file, so
// another program that writes a GeoPackage meets nothing of ours.
//
// The checks follow the catalogs as they are when a statement runs: a statement hook of the
// connection compares them with the catalogs, the tables and the attached files before a
// statement writes (when another connection may have changed them) and after a statement of
// this connection that may have changed them (schema statements, ATTACH and DETACH, writes into
// a catalog table, rollbacks), and makes them again when they differ; a statement that started
// with checks no longer current is prepared again by SQLite after they were made.
#pragma once
#include "sqlite/global_func_info.h"

#ifdef __cplusplus
extern "C" {
#endif

// Compares the checks of the connection with its catalogs and makes them again when they
// differ. *count (optional) receives the number of columns checked in SCHEMA (null: in every
// database). A column whose table is missing, a view or a virtual table is left alone. Answers
// a SQLite code.
int S_refresh_column_checks(sqlite3* db, GlobalFuncInfo* info, const WChar* schema, int* count);

// Installs the statement hook that keeps the checks current and makes the checks; at start-up.
// Out of memory (SQLITE_NOMEM), it makes none and installs no hook.
int S_start_column_checks(sqlite3* db, GlobalFuncInfo* info);

// GeometryColumnCheck(g, check[, written]): the test of a value written into a registered
// column, whose declaration (names, form, base type, z and m, SRID) the connection's checks
// know by the number CHECK their triggers pass. 0 when the value is stored as it is, 1 when it is
// to be rewritten (or is a value a check is writing itself), an error for a value the column
// refuses: another kind, another SRID, a blob of the other catalog form, a blob that does not
// read whole or no geometry at all. With WRITTEN 0 (before the write): 0 at once for a value
// shaped as the native column's check constraint asks (a blob of at least 18 bytes whose first
// byte is 100), else the test, whose refusal then says why the constraint would refuse it.
// A number the connection does not know is an error.
void S_GeometryColumnCheck_function(sqlite3_context* context, int argc, sqlite3_value** argv);
// GeometryColumnShape(g, check, rowid): tests the value as GeometryColumnCheck does and writes it
// as the column stores it into the row (NULL), unless the check's own UPDATE wrote it; 2 for the
// value a check is writing into the row itself (its update check then ends the row's triggers).
// With a NULL rowid: the value as the column stores it, for the check's own UPDATE (whose
// trigger tested the value first).
void S_GeometryColumnShape_function(sqlite3_context* context, int argc, sqlite3_value** argv);
// GeometryColumnsChanged(): notes that a catalog changed (the catalog watches call it), so that
// the checks are compared with the catalogs after the statement.
void S_GeometryColumnsChanged_function(sqlite3_context* context, int argc, sqlite3_value** argv);
// RefreshGeometryColumnChecks([db]): makes the checks of every database again; the number of
// columns checked in DB, or in all.
void S_RefreshGeometryColumnChecks_function(sqlite3_context* context, int argc, sqlite3_value** argv);

// Notes that this connection changed (or is about to change) a catalog, a schema or the attached
// files: the checks are compared with them after the statement, and a check reads its column's
// declaration from the catalog until then. (The catalog watches and the authorizer call it.)
void S_note_schema_change(GlobalFuncInfo* info);

// A catalog call that began a transaction could not roll it back (memory ran out inside its
// statement, and SQLite then runs no SQL until that statement ends): the hook rolls it back when
// the statement ends, so that neither the half-made work nor the statements after it stay in a
// transaction the application did not begin.
void S_roll_back_at_statement_end(GlobalFuncInfo* info);

// 1 when VALUE is the value a column check is writing back into its row, while it writes it:
// ST_IsEmpty then answers NULL, so that a GeoPackage's index triggers, which ask it whether to
// write a box, leave the box the insert or update itself writes.
int S_value_being_rewritten(const GlobalFuncInfo* info, sqlite3_value* value);

// Frees the connection's record of its checks (with the connection's context).
void S_free_column_checks(struct ColumnCheckCache* cache);

#ifdef __cplusplus
}
#endif
