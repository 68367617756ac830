// What a registered geometry column declares holds on every write. Each connection keeps, for
// every geometry column of the catalogs of main and the attached databases (native
// st_geometry_columns, GeoPackage gpkg_geometry_columns), TEMP triggers after an INSERT and
// after an UPDATE of the column: they refuse a value of another kind, of another SRID or a blob
// of the other catalog form, and rewrite a value the column holds in another shape (a single
// part into the multi kind of a multi column, z and m as the column has them, an empty
// geometry as the column's kind and SRID). TEMP triggers belong to the connection and are never
// stored in the file, so another program that writes a GeoPackage meets nothing of ours.
// Triggers on the catalog tables make the checks read a changed registration again; a column
// registered by hand (an INSERT into the catalog) is checked once RefreshGeometryColumnChecks or
// one of the catalog functions has run, or on the next connection.
#pragma once
#include "sqlite/global_func_info.h"

#ifdef __cplusplus
extern "C" {
#endif

// Re-creates the checks of the geometry columns of SCHEMA (null: main and every attached
// database) and the triggers that watch its catalog. *count (optional) receives the number of
// columns checked. A column whose table is missing, a view or a virtual table is left alone.
// Answers a SQLite code: the first failure, after the other columns were done.
int S_refresh_column_checks(sqlite3* db, const WChar* schema, int* count);

// 1 when TRIGGER is a column check that rewrites its row and DATABASE, where the rewrite's
// unqualified table name (or its R-tree's) was found, is not the check's own database.
int S_check_rewrites_elsewhere(const char* trigger, const char* database);

// GeometryColumnCheck(g, db, table, column): the test of a value written into a registered
// column (the registration looked up once and kept until a catalog of the connection changes).
// 0 when the value is stored as it is, 1 when it is to be rewritten, an error for a value the
// column refuses: another kind, another SRID, a blob of the other catalog form or no geometry.
void S_GeometryColumnCheck_function(sqlite3_context* context, int argc, sqlite3_value** argv);
// GeometryColumnShape(g, db, table, column): the value as the column stores it. With two more
// arguments (rowid, R-tree or NULL) it writes that value into the row itself and takes the
// row's box out of the R-tree.
void S_GeometryColumnShape_function(sqlite3_context* context, int argc, sqlite3_value** argv);
// GeometryColumnsChanged(): forgets the registrations looked up (the catalog watches call it).
void S_GeometryColumnsChanged_function(sqlite3_context* context, int argc, sqlite3_value** argv);
// RefreshGeometryColumnChecks([db]): S_refresh_column_checks for one database or all; the
// number of columns checked.
void S_RefreshGeometryColumnChecks_function(sqlite3_context* context, int argc, sqlite3_value** argv);

// Forgets the registrations a connection's checks looked up, so the next check reads its
// catalog again (a database was attached or detached, or a catalog changed); runs no SQL.
void S_forget_column_facts(GlobalFuncInfo* info);
// Frees the registrations a connection's checks looked up (with the connection's context).
void S_free_column_checks(struct ColumnCheckCache* cache);

#ifdef __cplusplus
}
#endif
