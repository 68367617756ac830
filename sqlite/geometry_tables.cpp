// Keeping the spatial catalog in step when a geometry table goes or changes its name:
// DropGeometryMetadata removes a table's index tables, index triggers and catalog rows (in a
// GeoPackage also its rows of the other gpkg_ tables) and leaves the table; RenameGeometryTable
// renames the table and carries its catalog rows, R-tree and triggers over to the new name.
// A catalog write that a trigger ignores fails the call, and the savepoint undoes the rest.
// Names enter the statements as quoted identifiers, values as bound parameters.
#include <string.h>
#include <strings.h>
#include <vector>
#include "sqlite/catalog_names.h"
#include "sqlite/catalog_functions.h"
#include "sqlite/catalog_sql.h"
#include "sqlite/column_checks.h"
#include "sqlite/db_queries.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_catalog.h"
#include "sqlite/geometry_columns.h"
#include "sqlite/spindex_names.h"

namespace geometry_tables {

using namespace catalog_sql;

// A registered geometry column of a table and its index type.
struct Column {
    Text name;
    // The catalog's index code decides the cleanup: SPINDEX_RTREEXY has an R-tree table to drop or
    // rename, while 1 and SPINDEX_VIRTUALXY have no triggers to drop.
    int index_type;
};

// The geometry columns registered for TABLE (at most one in either catalog).
int S_registered_columns(sqlite3* db, const GlobalFuncInfo* info, const Text& schema, const Text& table,
                         std::vector<Column>* out)
{
    // Both callers take an empty list to mean that the table is not registered and answer 0, so
    // nothing from an earlier call may stay in it.
    out->clear();
    if (info->is_geopackage) {
        SpatialIndexInfo* list = nullptr;
        int count = 0;
        const int rc = S_geopackage_geocols(db, schema.c_str(), table.c_str(), info, &list, &count);
        for (int i = 0; i < count && rc == SQLITE_OK; ++i) out->push_back({Text(list[i].column), list[i].index_type});
        // Freed on failure too: the list starts as nullptr and sqlite3_free does nothing with a
        // null pointer. The loop above has finished with it by now.
        sqlite3_free(list);
        return rc;
    }
    int gcid = 0, type = 0, dimension = 0, status = 0;
    SpatialIndexInfo index{};
    const int rc = S_gcid_from_geocols(db, schema.c_str(), table.c_str(), &gcid, &type, &dimension, &index, &status);
    // A nonzero status with SQLITE_OK is not an error here: the list stays empty and the SQL
    // function answers 0.
    if (rc == SQLITE_OK && status == 0) out->push_back({Text(index.column), index.index_type});
    return rc;
}

// Schema (TEXT or NULL) and a table name argument. 0, or the body's code after reporting.
int S_schema_argument(sqlite3_context* context, sqlite3_value* value, const char* function, Text* schema)
{
    const ArgState a = S_text_argument(value, schema);
    if (a == ArgState::kNoMemory) return SQLITE_NOMEM;
    // NULL and '' both select main, so ('', 'roads') and (NULL, 'roads') act on the same table. A
    // number or a blob goes on to the type message below.
    if (a == ArgState::kNull || (a == ArgState::kText && schema->empty())) *schema = u"main";
    else if (a != ArgState::kText) {
        db_report_message(context, "Invalid type for argument 1 for %s", function);
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

// Unlike the schema, NULL is refused here, with the type message. Length is counted in Text units,
// and a name of exactly kTableNameUnits still passes.
int S_table_argument(sqlite3_context* context, sqlite3_value* value, const char* type_message,
                     const char* length_message, Text* table)
{
    const ArgState a = S_text_argument(value, table);
    if (a == ArgState::kNoMemory) return SQLITE_NOMEM;
    if (a != ArgState::kText) return S_fail(context, type_message);
    if (table->size() > kTableNameUnits) return S_fail(context, length_message);
    return SQLITE_OK;
}

// The bare catalog name without a schema. Callers need it in that form for S_test_for_tables, and
// add the schema through S_qualified when they build a statement.
Text S_catalog_name(bool gpkg)
{
    WChar name[64];
    if (gpkg) db_make_geopackage_geocol_table_name(nullptr, name);
    else db_make_geocol_table_name(nullptr, name);
    return name;
}

// A failure of a statement on an optional GeoPackage table that is not there is none.
bool S_missing_table(sqlite3* db, int rc)
{
    // sqlite3_errmsg describes the latest failure on the connection, so this must be asked before
    // another statement runs on it. Running out of memory is excluded first, so it cannot pass for
    // a missing table.
    return rc != SQLITE_OK && rc != SQLITE_NOMEM && S_starts_with(sqlite3_errmsg(db), "no such table:", true);
}

// Works from the catalog outwards: it reads the registered columns, drops their R-trees and
// triggers, and then deletes the rows that named them. Reading must come first, because the R-tree
// and trigger names are built from the column names in those rows. argv[0] and argv[1] are read
// without looking at the argument count.
int S_drop_geometry_metadata(sqlite3_context* context, int, sqlite3_value** argv)
{
    constexpr const char* kFunction = "DropGeometryMetadata";
    Text schema, table;
    int rc = S_schema_argument(context, argv[0], kFunction, &schema);
    if (rc == SQLITE_OK)
        rc = S_table_argument(context, argv[1], "Invalid type for argument 2 for DropGeometryMetadata",
                              "Table name too long for DropGeometryMetadata", &table);
    if (rc != SQLITE_OK) return rc;
    sqlite3* db = sqlite3_context_db_handle(context);
    const GlobalFuncInfo* info = S_info(context);
    const bool gpkg = info->is_geopackage != 0;
    const Text catalog = S_catalog_name(gpkg);
    int has_table = 0, has_catalog = 0;
    // The flags come back in the order of the names passed: here the table and then the catalog,
    // in the rename function the catalog first.
    rc = S_test_for_tables(db, schema.c_str(), table.c_str(), catalog.c_str(), nullptr, &has_table, &has_catalog,
                           nullptr);
    // The last argument is a number for the failing step, 1 to 11 in this function, so a new step
    // needs a number of its own.
    if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 1);
    // Without a catalog there is nothing to remove, and the answer is 0 rather than an error. A
    // missing table does not stop the call: rows left behind by a dropped table can still be
    // cleared.
    if (!has_catalog) {
        sqlite3_result_int(context, 0);
        return SQLITE_OK;
    }
    std::vector<Column> columns;
    if ((rc = S_registered_columns(db, info, schema, table, &columns)) != SQLITE_OK)
        return S_fail_sqlite(context, kFunction, rc, 2);
    if (columns.empty()) {
        sqlite3_result_int(context, 0);
        return SQLITE_OK;
    }
    // A busy or locked database keeps the R-tree: a failure, not a success that leaves it.
    for (const Column& c : columns) {
        // SQLite's version number is major * 1000000 + minor * 1000 + release: 3.7.17 gives
        // 3007017 and skips the drop, 3.8.0 gives 3008000 and does it.
        if (sqlite3_libversion_number() <= 3007999 || c.index_type != SPINDEX_RTREEXY) continue;
        // IF EXISTS lets a registered index whose R-tree table is already gone pass, so that the
        // catalog rows can still be cleared.
        rc = S_run(db, u"DROP TABLE IF EXISTS " + S_qualified(schema, S_rtree_name(gpkg, table, c.name)));
        if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 3);
    }
    for (const Column& c : columns) {
        // SQLite drops a table's triggers together with the table, so without the table none are
        // left to remove. The test does not ask for an R-tree: a column of any index type other
        // than these two goes on to the trigger drop.
        if (!has_table || c.index_type == 1 || c.index_type == SPINDEX_VIRTUALXY) continue;
        if ((rc = S_drop_index_triggers(db, gpkg, schema, table, c.name)) != SQLITE_OK)
            return S_fail_sqlite(context, kFunction, rc, 4);
    }
    const Text where = gpkg ? u" WHERE table_name = ? COLLATE nocase" : u" WHERE f_table_name = ? COLLATE nocase";
    // Holds the count of the latest counted delete, and is the function's result at the end.
    int64_t changes = 0;
    if ((rc = S_run_counted(db, u"DELETE FROM " + S_qualified(schema, catalog) + where, {table}, &changes)) != SQLITE_OK)
        return S_fail_sqlite(context, kFunction, rc, 5);
    // The lookup above found at least one row for this table, so a count of 0 means that the
    // delete was not carried out, not that there was nothing to delete.
    if (changes == 0) return S_fail_unwritten(context, kFunction, schema, catalog);
    if (gpkg) {
        WChar extensions[64], data_columns[64], constraints[64], references[64], contents[64];
        db_make_geopackage_extensions_table_name(nullptr, extensions);
        db_make_geopackage_datacol_table_name(nullptr, data_columns);
        db_make_geopackage_constraints_table_name(nullptr, constraints);
        db_make_geopackage_metadataref_table_name(nullptr, references);
        db_make_geopackage_contents_table_name(nullptr, contents);
        // Read twice in the statement below. If table A uses constraints c1 and c2 and table B
        // uses c2, dropping A removes c1 alone. The IS NOT NULL test is essential: one NULL in a
        // NOT IN list keeps the condition from being true, so a single column without a constraint
        // would keep them all.
        const Text d = S_qualified(schema, data_columns);
        // A constraint that a column of another table still uses is kept.
        const Text constraint_delete =
            u"DELETE FROM " + S_qualified(schema, constraints) +
            u" WHERE  constraint_name IN (SELECT constraint_name  FROM   " + d +
            u"  WHERE  table_name = ? COLLATE nocase) AND constraint_name NOT IN (SELECT constraint_name FROM " + d +
            u" WHERE NOT (table_name = ? COLLATE nocase) AND constraint_name IS NOT NULL)";
        struct Optional {
            Text sql;
            int parameters;
            int site;
        };
        // The order matters: the constraints are found through the table's data-column rows, so
        // they must be deleted (7) before those rows are (8).
        const Optional optional[] = {
            {u"DELETE FROM " + S_qualified(schema, extensions) + where, 1, 6},
            {constraint_delete, 2, 7},
            {u"DELETE FROM " + d + where, 1, 8},
            {u"DELETE FROM " + S_qualified(schema, references) + where, 1, 9},
        };
        for (const Optional& o : optional) {
            // The number of bound values has to equal the number of question marks, and the
            // constraint statement has two for the same table name.
            rc = o.parameters == 2 ? S_run(db, o.sql, {table, table}) : S_run(db, o.sql, {table});
            if (rc != SQLITE_OK && !S_missing_table(db, rc)) return S_fail_sqlite(context, kFunction, rc, o.site);
        }
        // One text serves the SELECT and the DELETE, so both see the same row. A contents row of
        // another data_type stays. This comes after the geometry catalog's delete, because
        // gpkg_geometry_columns refers to gpkg_contents by a foreign key.
        const Text features = S_qualified(schema, contents) + where + u" AND data_type = 'features' COLLATE nocase";
        // Separates two cases that both delete nothing: no features row at all, which is accepted,
        // and a row that is there but was not deleted, which fails below.
        int no_row = 1;
        if ((rc = S_run(db, u"SELECT 1 FROM " + features, {table}, &no_row)) == SQLITE_OK)
            rc = S_run_counted(db, u"DELETE FROM " + features, {table}, &changes);
        if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 10);
        if (!no_row && changes == 0) return S_fail_unwritten(context, kFunction, schema, contents);
    }
    // Runs after the deletes, so the checks are worked out from the catalog as it now stands.
    if ((rc = S_refresh_column_checks(db, S_info(context), schema.c_str(), nullptr)) != SQLITE_OK)
        return S_fail_sqlite(context, kFunction, rc, 11);
    // For a GeoPackage this is the number of contents rows deleted, since that delete reused the
    // variable; otherwise it is the number of geometry catalog rows.
    sqlite3_result_int64(context, changes);
    return SQLITE_OK;
}

// "<function>: Unable to rename table <schema>.<from> to <to>:<code>:'<message>'".
int S_rename_failure(sqlite3_context* context, int rc, const Text& schema, const Text& from, const Text& to)
{
    // Building the message would itself need memory, so this code is handed back without one.
    if (rc == SQLITE_NOMEM) return rc;
    sqlite3* db = sqlite3_context_db_handle(context);
    // Taken before any other call on the connection, since SQLite may overwrite the text on the
    // next one.
    const Text message(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
    return S_fail16(context, S_fill("RenameGeometryTable: Unable to rename table %U.%U to %U:", {schema, from, to}) +
                                 S_ascii(std::to_string(rc).c_str()) + u":'" + message + u"'");
}

// Renames the table if asked, then moves each thing that carries the old name: contents row,
// geometry catalog row, R-tree, triggers, extension row and the optional tables. The first three
// arguments are read without looking at argc; the fourth is read when argc is 4.
int S_rename_geometry_table(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    constexpr const char* kFunction = "RenameGeometryTable";
    Text schema, from, to, option;
    int rc = S_schema_argument(context, argv[0], kFunction, &schema);
    if (rc == SQLITE_OK)
        rc = S_table_argument(context, argv[1], "Invalid type for argument 2 for RenameGeometryTable",
                              "Old Table name too long for RenameGeometryTable", &from);
    if (rc == SQLITE_OK)
        rc = S_table_argument(context, argv[2], "Invalid type for argument 3 for RenameGeometryTable",
                              "New Table name too long for RenameGeometryTable", &to);
    if (rc != SQLITE_OK) return rc;
    bool rename_table = true;
    if (argc == 4) {
        const ArgState a = S_text_argument(argv[3], &option);
        if (a == ArgState::kNoMemory) return SQLITE_NOMEM;
        if (a != ArgState::kText) return S_fail(context, "Invalid type for argument 4 for RenameGeometryTable");
        // Any other text is accepted without an error and means the same as leaving the argument
        // out.
        rename_table = !S_equal_nocase(option, "NORENAMETABLE");
    }
    sqlite3* db = sqlite3_context_db_handle(context);
    const GlobalFuncInfo* info = S_info(context);
    const bool gpkg = info->is_geopackage != 0;
    const Text catalog = S_catalog_name(gpkg);
    int has_catalog = 0, has_from = 0, has_to = 0;
    rc = S_test_for_tables(db, schema.c_str(), catalog.c_str(), from.c_str(), to.c_str(), &has_catalog, &has_from,
                           &has_to);
    if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 1);
    // If just the new name exists, the table was renamed earlier: this step is skipped and the
    // catalog is still brought over.
    if (has_from && !has_to && rename_table) {
        // SQLite takes a bare name after RENAME TO and keeps the table in its schema, so the new
        // name is quoted but not qualified.
        rc = S_run(db, u"ALTER TABLE " + S_qualified(schema, from) + u" RENAME TO " + S_ident(to));
        if (rc != SQLITE_OK) return S_rename_failure(context, rc, schema, from, to);
    }
    // The flags date from before the ALTER, so after a rename they are still 1 and 0 and the call
    // goes on. Both tables present, or neither, leaves no clear move and gives 0. With no catalog
    // the result is also 0, although the table itself may just have been renamed.
    if (!has_catalog || has_from == has_to) {
        sqlite3_result_int(context, 0);
        return SQLITE_OK;
    }
    std::vector<Column> columns;
    // Looked up under the old name, which the catalog rows carry until the update further down.
    if ((rc = S_registered_columns(db, info, schema, from, &columns)) != SQLITE_OK)
        return S_fail_sqlite(context, kFunction, rc, 2);
    if (columns.empty()) {
        sqlite3_result_int(context, 0);
        return SQLITE_OK;
    }
    // A GeoPackage registers table names in SQLite's (ASCII) lower case: the catalog rows, the
    // R-tree and its triggers all take that form, so the foreign keys of the catalog keep
    // matching and the name still finds the table.
    const Text registered = gpkg ? S_ascii_lower(to) : to;
    WChar contents_name[64], extensions_name[64], data_columns_name[64], references_name[64];
    db_make_geopackage_contents_table_name(nullptr, contents_name);
    db_make_geopackage_extensions_table_name(nullptr, extensions_name);
    db_make_geopackage_datacol_table_name(nullptr, data_columns_name);
    db_make_geopackage_metadataref_table_name(nullptr, references_name);
    const Text contents = S_qualified(schema, contents_name);
    // Stays 0 outside a GeoPackage and for a table without a contents row; the final delete uses
    // it to know whether an old row must go.
    int64_t entered = 0;
    if (gpkg) {
        // The contents row is copied, not renamed, so that the old and the new parent row both
        // exist while the rows that refer to them are moved. There is no column list, so the ten
        // values must follow the table's column order. For the new name Roads, table_name becomes
        // roads and identifier Roads.
        rc = S_run_counted(db,
                           u"INSERT INTO " + contents +
                               u" SELECT ?,data_type,?,description, strftime('%Y-%m-%dT%H:%M:%fZ','now'), "
                               u"min_x,min_y,max_x,max_y,srs_id FROM " +
                               contents + u" WHERE table_name = ? COLLATE nocase",
                           {registered, to, from}, &entered);
        if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 3);
        // A table without a contents row may go on; one whose row exists but was not copied fails.
        int no_row = 1;
        if ((rc = S_run(db, u"SELECT 1 FROM " + contents + u" WHERE table_name = ? COLLATE nocase", {from}, &no_row)) !=
            SQLITE_OK)
            return S_fail_sqlite(context, kFunction, rc, 3);
        if (!no_row && entered == 0) return S_fail_unwritten(context, kFunction, schema, contents_name);
    }
    const Text column_word = gpkg ? u"table_name" : u"f_table_name";
    int64_t moved = 0;
    // Must follow the insert above, so that in a GeoPackage the new name already has its contents
    // row.
    rc = S_run_counted(db, u"UPDATE " + S_qualified(schema, catalog) + u" SET " + column_word + u" = ? WHERE " +
                               column_word + u" = ? COLLATE nocase",
                       {registered, from}, &moved);
    if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 4);
    if (moved == 0) return S_fail_unwritten(context, kFunction, schema, catalog);
    for (const Column& c : columns) {
        if (c.index_type != SPINDEX_RTREEXY) continue;
        // The column keeps its name; the table part alone differs. The new name is built from the
        // registered form, the one the triggers below are created with.
        const Text old_rtree = S_rtree_name(gpkg, from, c.name), new_rtree = S_rtree_name(gpkg, registered, c.name);
        rc = S_run(db, u"ALTER TABLE " + S_qualified(schema, old_rtree) + u" RENAME TO " + S_ident(new_rtree));
        if (rc != SQLITE_OK) return S_rename_failure(context, rc, schema, old_rtree, new_rtree);
        // Outside a GeoPackage the triggers address rows by this built-in name; for a GeoPackage
        // the table is asked which alias it has.
        Text id_column = u"_ROWID_";
        if (gpkg) {
            WChar alias[ROWID_ALIAS_NAME_UNITS];
            int flag = 0;
            if ((rc = S_table_has_rowid_alias(db, schema.c_str(), registered.c_str(), &flag, alias)) != SQLITE_OK)
                return S_fail_sqlite(context, kFunction, rc, 5);
            id_column = alias;
        }
        // SQLite keeps triggers attached to a renamed table under their old trigger names, so they
        // are dropped by the old table name before the new set is created.
        if ((rc = S_drop_index_triggers(db, gpkg, schema, from, c.name)) != SQLITE_OK)
            return S_fail_sqlite(context, kFunction, rc, 6);
        if ((rc = S_create_index_triggers(db, gpkg, schema, registered, c.name, id_column)) != SQLITE_OK)
            return S_fail_sqlite(context, kFunction, rc, 7);
        if (gpkg) {
            // The column's index is known from its gpkg_extensions row: that row must move.
            int64_t changed = 0;
            rc = S_run_counted(db, u"UPDATE " + S_qualified(schema, extensions_name) +
                                       u" SET table_name = ? WHERE table_name = ? COLLATE nocase AND column_name = ? "
                                       u"COLLATE nocase",
                               {registered, from, c.name}, &changed);
            if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 8);
            if (changed == 0) return S_fail_unwritten(context, kFunction, schema, extensions_name);
        }
    }
    if (gpkg) {
        const struct {
            const WChar* table;
            int site;
        } optional[] = {{data_columns_name, 9}, {references_name, 10}};
        // A missing optional table is passed over, as in DropGeometryMetadata; any other failure
        // ends the call.
        for (const auto& o : optional) {
            rc = S_run(db, u"UPDATE " + S_qualified(schema, o.table) +
                               u" SET table_name = ? WHERE table_name = ? COLLATE nocase ",
                       {registered, from});
            if (rc != SQLITE_OK && !S_missing_table(db, rc)) return S_fail_sqlite(context, kFunction, rc, o.site);
        }
        int64_t removed = 0;
        // The old parent row goes after the rows that referred to it have been moved; earlier,
        // foreign keys could refuse the delete.
        rc = S_run_counted(db, u"DELETE FROM " + contents + u" WHERE table_name = ? COLLATE nocase", {from}, &removed);
        if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 11);
        // A copied row proves that an old one existed, so removing none would leave the table
        // listed under both names. With nothing copied there is nothing to remove.
        if (entered > 0 && removed == 0) return S_fail_unwritten(context, kFunction, schema, contents_name);
    }
    // The renamed table's checks, with its index triggers as they now are.
    if ((rc = S_refresh_column_checks(db, S_info(context), schema.c_str(), nullptr)) != SQLITE_OK)
        return S_fail_sqlite(context, kFunction, rc, 12);
    // The number of geometry catalog rows updated. It is at least 1 here, because 0 has already
    // failed above.
    sqlite3_result_int64(context, moved);
    return SQLITE_OK;
}

}  // namespace geometry_tables

using namespace geometry_tables;

extern "C" int S_DropGeometryMetadata_Main(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    return S_guarded(context, [&] { return S_drop_geometry_metadata(context, argc, argv); });
}

extern "C" void S_DropGeometryMetadata_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_run_catalog_function(context, argc, argv, S_DropGeometryMetadata_Main, "DropGeometryMetadata");
}

extern "C" int S_RenameGeometryTable_Main(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    return S_guarded(context, [&] { return S_rename_geometry_table(context, argc, argv); });
}

extern "C" void S_RenameGeometryTable_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_run_catalog_function(context, argc, argv, S_RenameGeometryTable_Main, "RenameGeometryTable");
}
