// Creating, dropping and rebuilding the R-tree spatial index of a geometry column, in the
// native catalog and in a GeoPackage: CreateSpatialIndex makes and loads the R-tree and its
// triggers and records the index; DropSpatialIndex removes them; RebuildSpatialIndex reloads
// one R-tree from its table; RebuildAllSpatialIndexes reloads every index of a database.
// A catalog write that a trigger ignores fails the call. Names enter the statements as quoted
// identifiers, values as bound parameters.
#include <string.h>
#include <strings.h>
#include <vector>
#include "shape/model/sg_status_map.h"
#include "shape/model/support/jxs_wstring.h"
#include "sqlite/catalog_functions.h"
#include "sqlite/catalog_names.h"
#include "sqlite/catalog_sql.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/db_queries.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_catalog.h"
#include "sqlite/geometry_columns.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"
#include "sqlite/spindex_names.h"
#include "sqlite/sql_identifiers.h"

namespace spatial_index_functions {

using namespace catalog_sql;

// One geometry column of a call: where it is, and what the catalog says of it.
struct Target {
    // The fields fill in stages: S_target sets the mode and the catalog name, S_read_names the
    // three names, S_test_tables the two table flags, and S_lookup the id, the index and
    // registered. The create, drop and rebuild bodies call them in that order, and a field means
    // nothing before its stage has run.
    sqlite3_context* context = nullptr;
    sqlite3* db = nullptr;
    GlobalFuncInfo* info = nullptr;
    bool gpkg = false;
    const char* function = nullptr;
    // S_lookup may replace table and column with the spelling of the GeoPackage catalog, so
    // statements that must carry the registered names are built after it.
    Text schema, table, column;
    Text catalog;  // bare name of the catalog table of the mode
    // The id that the three functions return to SQL on success; it stays 0 for a column that is
    // not registered.
    int gcid = 0;
    SpatialIndexInfo index{};
    bool has_table = false, has_catalog = false, registered = false;

    // Built afresh from the current names at each call, so after S_lookup it follows the
    // registered spelling.
    Text rtree() const { return S_qualified(schema, S_rtree_name(gpkg, table, column)); }
};

Target S_target(sqlite3_context* context, const char* function)
{
    Target t;
    t.context = context;
    t.db = sqlite3_context_db_handle(context);
    t.info = S_info(context);
    t.function = function;
    t.gpkg = t.info->is_geopackage != 0;
    // The null schema asks for the table name alone; the schema of the call is joined to it later,
    // by S_qualified or as an argument of its own.
    WChar name[64];
    if (t.gpkg) db_make_geopackage_geocol_table_name(nullptr, name);
    else db_make_geocol_table_name(nullptr, name);
    t.catalog = name;
    return t;
}

// Database (TEXT or NULL), table and column arguments. 0, or the body's code after reporting.
int S_read_names(Target& t, sqlite3_value** argv)
{
    char message[96];
    auto fail = [&](const char* format) {
        snprintf(message, sizeof message, format, t.function);
        return S_fail(t.context, message);
    };
    // NULL and the empty string both mean the main database; a value of another type, such as a
    // number, is an error.
    ArgState a = S_text_argument(argv[0], &t.schema);
    // Running out of memory returns the bare code without a message, here and for the two names
    // below.
    if (a == ArgState::kNoMemory) return SQLITE_NOMEM;
    if (a == ArgState::kNull || (a == ArgState::kText && t.schema.empty())) t.schema = u"main";
    else if (a != ArgState::kText) return fail("Invalid type for argument 1 for %s");
    if ((a = S_text_argument(argv[1], &t.table)) == ArgState::kNoMemory) return SQLITE_NOMEM;
    if (a != ArgState::kText) return fail("Invalid type for argument 2 for %s");
    // The limits count UTF-16 units, not characters: a character outside the basic plane takes
    // two.
    if (t.table.size() > kTableNameUnits) return fail("Table name too long for %s");
    if ((a = S_text_argument(argv[2], &t.column)) == ArgState::kNoMemory) return SQLITE_NOMEM;
    if (a != ArgState::kText) return fail("Invalid type for argument 3 for %s");
    if (t.column.size() > kColumnNameUnits) return fail("Column name too long for %s");
    return SQLITE_OK;
}

// The step number goes into the report to tell the failing places of one function apart. Some
// places share a number, as the checks at step 2 of CreateSpatialIndex do.
int S_step_failure(const Target& t, int rc, int step) { return S_fail_sqlite(t.context, t.function, rc, step); }

// Which of the user table and the catalog table exist.
int S_test_tables(Target& t)
{
    int table = 0, catalog = 0;
    // Both counts start at 0, so after a failure the flags read as absent; callers must look at
    // the returned code before they trust them.
    const int rc = S_test_for_tables(t.db, t.schema.c_str(), t.table.c_str(), t.catalog.c_str(), nullptr, &table,
                                     &catalog, nullptr);
    t.has_table = table != 0;
    t.has_catalog = catalog != 0;
    return rc;
}

// The GeoPackage catalog's own spelling of the table and column, so that the R-tree, its
// triggers and the extension row carry the registered names.
int S_registered_names(Target& t)
{
    Statement query;
    // Both comparisons ignore ASCII case, so a call that names ROADS finds a row registered as
    // roads and goes on with the latter spelling.
    int rc = query.prepare(t.db, u"SELECT table_name,column_name FROM " + S_qualified(t.schema, t.catalog) +
                                     u" WHERE table_name = ? COLLATE nocase AND column_name = ? COLLATE nocase");
    if (rc == SQLITE_OK) rc = query.bind(1, t.table);
    if (rc == SQLITE_OK) rc = query.bind(2, t.column);
    if (rc == SQLITE_OK) rc = query.step();
    // No row is not a failure: the names then stay as the caller wrote them.
    if (rc == SQLITE_DONE) return SQLITE_OK;
    if (rc != SQLITE_ROW) return rc;
    const auto* table = static_cast<const char16_t*>(sqlite3_column_text16(query.get(), 0));
    const auto* column = static_cast<const char16_t*>(sqlite3_column_text16(query.get(), 1));
    // The WHERE clause matched both columns, so neither can be NULL in the row; a null pointer
    // here means that the text could not be allocated.
    if (!table || !column) return SQLITE_NOMEM;
    t.table = table;
    t.column = column;
    return SQLITE_OK;
}

// The catalog entry of the column. The native catalog answers by table; a registered column
// other than the one named does not count as the named column.
int S_lookup(Target& t)
{
    int type = 0, dimension = 0, status = 0;
    // Starts from a blank record so that nothing from an earlier lookup shows through.
    t.index = SpatialIndexInfo{};
    int rc = t.gpkg ? S_geocol_from_geopackage(t.db, t.schema.c_str(), t.table.c_str(), t.column.c_str(), t.info,
                                               &t.gcid, &type, &dimension, &t.index, &status)
                    : S_gcid_from_geocols(t.db, t.schema.c_str(), t.table.c_str(), &t.gcid, &type, &dimension,
                                          &t.index, &status);
    if (rc != SQLITE_OK) return rc;
    // The native lookup is given no column name, so the comparison is made here: with shape
    // registered, a call that names SHAPE matches, and one that names geom2 does not.
    t.registered = status == 0 && (t.gpkg || S_ascii_casecmpW(t.index.column, t.column.c_str()) == 0);
    if (!t.registered) {
        // The lookup may have filled in the id and index of another column of the table. They are
        // cleared because DropSpatialIndex reads the index type even for an unregistered column
        // and must then see none.
        t.gcid = 0;
        t.index.index_type = SPINDEX_NONE;
        return SQLITE_OK;
    }
    return t.gpkg ? S_registered_names(t) : SQLITE_OK;
}

// Gives main.roads.shape, without quotes: meant for messages, where statements take S_qualified
// and S_ident instead.
Text S_column_path(const Target& t) { return S_fill("%U.%U.%U", {t.schema, t.table, t.column}); }

// Texts of the loader's failures, which differ between the functions that load an R-tree.
struct LoadTexts {
    const char* short_blob;  // a blob too short to be a geometry
    const char* bad_header;  // the first row's header
    const char* bad_extent;  // a row's extent
    // The step numbers reported when reading the rows, preparing the insert, resolving the SRID,
    // querying for it, or writing a box fails.
    int select_step, insert_step, status_step, lookup_step, write_step;
    bool detailed_write;  // the write failure names the row and its box
};

// The values follow the order of the fields: three messages, five step numbers, then the flag. A
// failed write thus reports step 10 here and step 9 in a rebuild.
constexpr LoadTexts kCreateTexts = {"CreateSpatialIndex: Invalid geometry blob", "CreateSpatialIndex:Invalid geometry blob.",
                                    "CreateSpatialIndex:Invalid geometry blob.", 5, 6, 7, 8, 10, true};
constexpr LoadTexts kRebuildTexts = {"RebuildSpatialIndex: Invalid geometry blob",
                                     "RebuildSpatialIndex:Invalid geometry blob.",
                                     "RebuildSpatialIndex:Invalid geometry blob ", 5, 6, 6, 7, 9, false};

// The coordinate reference of the first row's SRID, which serves every row.
int S_first_row_coordref(Target& t, const LoadTexts& texts, const unsigned char* blob, int64_t length,
                         SgCoordRef** cr)
{
    int srid = 0;
    // The two blob formats keep the SRID in different headers, and either header reader returns
    // nonzero for a header it cannot read.
    if (t.gpkg) {
        GeoPackageBlobHeader h;
        if (db_geopackage_blob_get_geometry_header(blob, length, &h)) return S_fail(t.context, texts.bad_header);
        srid = h.srs_id;
    } else {
        GeometryBlobHeader h;
        if (db_blob_get_compressed_feature_header(blob, length, &h)) return S_fail(t.context, texts.bad_header);
        srid = h.srid;
    }
    int status = 0;
    // Two results come back: rc tells whether the queries ran, and status whether they led to a
    // usable reference. Each has its own step number in the report.
    const int rc = S_coordref_from_srid_in(t.db, t.info, t.schema.c_str(), srid, cr, &status);
    if (rc != SQLITE_OK) return S_step_failure(t, rc, texts.lookup_step);
    if (status != 0) {
        // DB_SRID_NOT_FOUND is reported as it is, while other statuses are first mapped from the
        // shape library's numbers.
        const int number = status == DB_SRID_NOT_FOUND ? status : JXS_map_shape_error_to_kiv(status);
        db_report_kiv_error(t.context, t.function, number, texts.status_step);
        // The number -999 is handed on as SQLITE_NOMEM, so that callers see it as the same
        // condition as a failed allocation in SQLite.
        return number == -999 ? SQLITE_NOMEM : SQLITE_ERROR;
    }
    return SQLITE_OK;
}

// Fills the R-tree with the box of every row whose geometry is not NULL and not empty.
int S_load(Target& t, const LoadTexts& texts)
{
    Statement rows, insert;
    const Text c = S_ident(t.column);
    // The row id is read with each geometry because it becomes the key of the box in the R-tree.
    int rc = rows.prepare(t.db, u"SELECT _ROWID_," + c + u" FROM " + S_qualified(t.schema, t.table) + u" WHERE " + c +
                                    u" IS NOT NULL");
    if (rc != SQLITE_OK) return S_step_failure(t, rc, texts.select_step);
    // The five parameters are the row id, then minx, maxx, miny and maxy: SQLite's R-tree wants
    // the minimum and maximum of each dimension side by side.
    if ((rc = insert.prepare(t.db, u"INSERT INTO " + t.rtree() + u" VALUES (?,?,?,?,?) ")) != SQLITE_OK)
        return S_step_failure(t, rc, texts.insert_step);
    // Stays null until the first row is read, so a reference is looked up once for the whole load.
    SgCoordRef* cr = nullptr;
    sqlite3_stmt* s = insert.get();
    while ((rc = rows.step()) == SQLITE_ROW) {
        const sqlite3_int64 rowid = sqlite3_column_int64(rows.get(), 0);
        const auto* blob = static_cast<const unsigned char*>(sqlite3_column_blob(rows.get(), 1));
        const int64_t length = sqlite3_column_bytes(rows.get(), 1);
        // The length is tested before the pointer because SQLite returns a null pointer for a blob
        // of length zero. Such a blob is reported as too short, and a null pointer with enough
        // bytes can then only mean that memory ran out.
        if (length < (t.gpkg ? GEOPACKAGE_BLOB_MIN : NATIVE_BLOB_MIN)) return S_fail(t.context, texts.short_blob);
        if (!blob) return SQLITE_NOMEM;
        if (!cr) {
            // The failure has been reported by the callee, so only its code is passed up.
            if (int failed = S_first_row_coordref(t, texts, blob, length, &cr)) return failed;
        }
        SgEnvelope e;
        const int st = t.gpkg ? db_geopackage_blob_get_extent(blob, length, cr, &e)
                              : db_geometry_blob_get_extent(blob, length, cr, &e);
        if (st) return S_fail(t.context, texts.bad_extent);
        // An empty geometry has an inverted box and gets no entry. The test comes before the
        // bindings, so the insert statement is left untouched.
        if (e.minx > e.maxx || e.miny > e.maxy) continue;
        // Each binding runs only if the one before it succeeded, and the step only if all five
        // did, so rc holds the first failure.
        rc = sqlite3_bind_int64(s, 1, rowid);
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(s, 2, e.minx);
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(s, 3, e.maxx);
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(s, 4, e.miny);
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(s, 5, e.maxy);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // without this the second row would fail. The reset keeps the old bindings, and the
            // next row overwrites all five.
            sqlite3_reset(s);
            continue;
        }
        // Out of memory takes the short report in either mode, since the detailed one needs an
        // allocation of its own.
        if (rc == SQLITE_NOMEM || !texts.detailed_write) return S_step_failure(t, rc, texts.write_step);
        // For row 7 with the box 0 to 10 by 0 to 5, the message ends in
        // :7,0.000000,10.000000,0.000000,5.000000:[10].
        char* message = sqlite3_mprintf("%s failed with SQLite error %d:'%s':%d,%lf,%lf,%lf,%lf:[%d]", t.function, rc,
                                        sqlite3_errmsg(t.db), static_cast<int>(rowid), e.minx, e.maxx, e.miny, e.maxy,
                                        texts.write_step);
        if (!message) return SQLITE_NOMEM;
        S_fail(t.context, message);
        // The text from sqlite3_mprintf belongs to this function, so it is released here once
        // S_fail has been given it.
        sqlite3_free(message);
        return SQLITE_ERROR;
    }
    // The loop ends on any code but SQLITE_ROW. Only SQLITE_DONE means that every row was read;
    // anything else is a read failure.
    return rc == SQLITE_DONE ? SQLITE_OK : S_step_failure(t, rc, texts.select_step);
}

// Whether the column holds any geometry: the load runs only then.
int S_has_geometry(Target& t, bool* any)
{
    const Text c = S_ident(t.column);
    int no_row = 1;
    // The search stops at the first value that is not NULL. An empty geometry also counts, so the
    // load may run and still leave the R-tree without boxes.
    const int rc = S_run(t.db, u"SELECT 1 FROM " + S_qualified(t.schema, t.table) + u" WHERE " + c +
                                   u" IS NOT NULL LIMIT 1", {}, &no_row);
    *any = !no_row;
    return rc;
}

// CREATE VIRTUAL TABLE of the R-tree; an R-tree of that name left behind is emptied and used.
int S_create_rtree(Target& t)
{
    // The first unit is zeroed so that a builder that writes nothing can be told from one that
    // wrote a statement; an empty text is answered with SQLITE_TOOBIG.
    std::vector<WChar> text(DB_SPINDEX_DDL_UNITS);
    text[0] = 0;
    if (t.gpkg) db_make_geopackage_spindex_rtree_create_statement(t.schema.c_str(), t.table.c_str(), t.column.c_str(),
                                                                  text.data());
    else db_make_spindex_rtree_create_statement(t.schema.c_str(), t.table.c_str(), t.column.c_str(), text.data());
    if (!text[0]) return SQLITE_TOOBIG;
    int rc = S_run(t.db, text.data());
    // SQLITE_ERROR covers many failures, so the message decides whether the table merely exists.
    // It is read before the next statement runs, because that would replace it.
    if (rc == SQLITE_ERROR) {
        const char* message = sqlite3_errmsg(t.db);
        // The result of the DELETE takes the place of the failed creation: once the old R-tree is
        // emptied, the caller sees success and loads it like a new one.
        if (S_starts_with(message, "table ", false) && strstr(message, "already exists"))
            rc = S_run(t.db, u"DELETE FROM " + t.rtree());
    }
    return rc;
}

// Whether the table's row ids are those of an INTEGER PRIMARY KEY: a primary key that needs an
// index of its own (origin 'pk') is no row-id alias, and without an alias VACUUM may renumber
// the rows under the boxes the index keys on them.
int S_has_rowid_key(Target& t, bool* stable)
{
    Statement query;
    // The numbered parameters are each used twice, so two bindings serve both counts. INTEGER
    // PRIMARY KEY gives 1 and 0, which is stable; TEXT PRIMARY KEY gives 1 and 1, and a table
    // without a key 0 and 0, which are not.
    int rc = query.prepare(t.db, u"SELECT (SELECT count(*) FROM pragma_table_info(?1, ?2) WHERE pk > 0), (SELECT "
                                 u"count(*) FROM pragma_index_list(?1, ?2) WHERE origin = 'pk')");
    if (rc == SQLITE_OK) rc = query.bind(1, t.table);
    if (rc == SQLITE_OK) rc = query.bind(2, t.schema);
    if (rc == SQLITE_OK && (rc = query.step()) == SQLITE_ROW) {
        *stable = sqlite3_column_int(query.get(), 0) > 0 && sqlite3_column_int(query.get(), 1) == 0;
        // Callers take any nonzero code for a failure, so the row that was found must become
        // SQLITE_OK.
        rc = SQLITE_OK;
    }
    return rc;
}

// The gpkg_extensions row of the index, with the older layouts of that table that lack the
// definition or the scope column.
int S_register_gpkg_extension(Target& t)
{
    WChar extensions[64];
    db_make_geopackage_extensions_table_name(nullptr, extensions);
    // OR REPLACE lets a row left by an earlier index of the column give way where the table has a
    // uniqueness rule, instead of stopping the call.
    const Text head = u"INSERT OR REPLACE INTO " + S_qualified(t.schema, extensions);
    int rc = S_run(t.db, head + u" (table_name,column_name,extension_name,definition,scope) VALUES (?,?,"
                                u"'gpkg_rtree_index','Rtree Spatial Index Extension','write-only')",
                   {t.table, t.column});
    if (rc == SQLITE_OK || rc == SQLITE_NOMEM) return rc;
    // Saved now because rc may be overwritten by the second attempt, while the third still depends
    // on how the first one failed.
    const bool first_was_error = rc == SQLITE_ERROR;
    // The missing column is known only from SQLite's message, which names the first one it fails
    // to find. With both absent it names definition, and the attempt without it then fails on
    // scope.
    if (first_was_error && strstr(sqlite3_errmsg(t.db), "has no column named definition")) {
        rc = S_run(t.db, head + u" (table_name,column_name,extension_name,scope) VALUES (?,?,'gpkg_rtree_index',"
                                u"'write-only')",
                   {t.table, t.column});
        if (rc == SQLITE_OK || rc == SQLITE_NOMEM) return rc;
    }
    // The message is that of the latest attempt. A table that lacks only scope comes here straight
    // from the first one, and a table that lacks both comes here from the second. An unrelated
    // error matches neither text and is returned as it is.
    if (first_was_error && strstr(sqlite3_errmsg(t.db), "has no column named scope"))
        rc = S_run(t.db, head + u" (table_name,column_name,extension_name) VALUES (?,?,'gpkg_rtree_index')",
                   {t.table, t.column});
    return rc;
}

// Makes all its checks first, then creates the R-tree, loads it, adds the triggers and records the
// index last. No step here undoes an earlier one. It returns the column's id, or 0 where the
// database has no geometry catalog.
int S_create_spatial_index(sqlite3_context* context, sqlite3_value** argv)
{
    Target t = S_target(context, "CreateSpatialIndex");
    int rc = S_read_names(t, argv);
    if (rc != SQLITE_OK) return rc;
    if (sqlite3_value_type(argv[3]) != SQLITE_TEXT)
        return S_fail(context, "Invalid type for argument 4 for CreateSpatialIndex");
    const auto* kind = reinterpret_cast<const char*>(sqlite3_value_text(argv[3]));
    // The type is known to be TEXT, so a null pointer can only mean that memory ran out.
    if (!kind) return SQLITE_NOMEM;
    if (strcasecmp(kind, "RTREEXY") != 0) return S_fail(context, "CreateSpatialIndex: Unsuppported Spatial Index type");

    if ((rc = S_test_tables(t)) != SQLITE_OK) return S_step_failure(t, rc, 1);
    // The catalog is tested before the table: without a catalog the answer is 0 and no error, even
    // if the table is missing too.
    if (!t.has_catalog) {
        sqlite3_result_int(context, 0);
        return SQLITE_OK;
    }
    if (!t.has_table) return S_fail16(context, S_fill("CreateSpatialIndex: Table %U.%U not found.", {t.schema, t.table}));
    if ((rc = S_lookup(t)) != SQLITE_OK) return S_step_failure(t, rc, 2);
    if (!t.registered)
        return S_fail16(context, u"CreateSpatialIndex: Column " + S_column_path(t) +
                                     u" not is registered in the GEOMETRY COLUMNS table.");
    // Any type but none is refused, so a column of a virtual table that counts as indexed cannot
    // get a second index.
    if (t.index.index_type != SPINDEX_NONE)
        return S_fail16(context, u"CreateSpatialIndex: Column " + S_column_path(t) + u" already has a spatial index.");
    // An index follows the writes of its column: a generated column changes with the columns it
    // is computed from, which the index triggers do not watch.
    bool exists = false, generated = false, without_rowid = false;
    if ((rc = S_column_kind(t.db, t.schema, t.table, t.column, &exists, &generated)) != SQLITE_OK ||
        (rc = S_without_rowid(t.db, t.schema, t.table, &without_rowid)) != SQLITE_OK)
        return S_step_failure(t, rc, 2);
    // A registered column that the table no longer has (dropped by a program that left the
    // catalog as it was): its name would read as a text constant, never as a geometry.
    if (!exists)
        return S_fail16(context, u"CreateSpatialIndex: Column " + S_column_path(t) +
                                     u" is registered in the GEOMETRY COLUMNS table but not found in the table.");
    if (generated)
        return S_fail16(context, u"CreateSpatialIndex: Column " + S_column_path(t) +
                                     u" is a generated column: its index would keep the box of the value first "
                                     u"written when the columns it is computed from change.");
    if (without_rowid)
        return S_fail16(context, S_fill("CreateSpatialIndex: Table %U.%U is a WITHOUT ROWID table: the index keys its "
                                        "boxes on the row id.",
                                        {t.schema, t.table}));
    bool stable = false;
    // Tables without row ids have been turned away above, so the key counts are read only for
    // tables whose rows have one.
    if ((rc = S_has_rowid_key(t, &stable)) != SQLITE_OK) return S_step_failure(t, rc, 2);
    if (!stable)
        return S_fail16(context, S_fill("CreateSpatialIndex: Table %U.%U needs an INTEGER PRIMARY KEY column: the "
                                        "index keys its boxes on the row id, which VACUUM may renumber in a table "
                                        "without one.",
                                        {t.schema, t.table}));

    // The first write of the call: a refusal above this line leaves the database unchanged.
    if ((rc = S_create_rtree(t)) != SQLITE_OK) return S_step_failure(t, rc, 3);
    bool any = false;
    if ((rc = S_has_geometry(t, &any)) != SQLITE_OK) return S_step_failure(t, rc, 4);
    // S_load reports its own failures, so its code is returned without a second report.
    if (any && (rc = S_load(t, kCreateTexts)) != SQLITE_OK) return rc;
    // Native triggers refer to the row through _ROWID_, while GeoPackage triggers get the name of
    // the column that is its alias.
    Text id_column = u"_ROWID_";
    if (t.gpkg) {
        WChar alias[ROWID_ALIAS_NAME_UNITS];
        int flag = 0;
        if ((rc = S_table_has_rowid_alias(t.db, t.schema.c_str(), t.table.c_str(), &flag, alias)) != SQLITE_OK)
            return S_step_failure(t, rc, 11);
        id_column = alias;
    }
    // The load covers the rows already in the table; from here on the triggers carry later writes
    // into the R-tree.
    if ((rc = S_create_index_triggers(t.db, t.gpkg, t.schema, t.table, t.column, id_column)) != SQLITE_OK)
        return S_step_failure(t, rc, 12);
    if (!t.gpkg) {
        int64_t changed = 0;
        rc = S_run_counted(t.db, u"UPDATE " + S_qualified(t.schema, t.catalog) +
                                     u" SET spatial_index_type = 'RTREEXY' WHERE gcid = ?",
                           {t.gcid}, &changed);
        if (rc != SQLITE_OK) return S_step_failure(t, rc, 13);
        // The lookup found a catalog row with this id, so an update that changes no row was
        // suppressed, and the index would go unrecorded.
        if (changed == 0) return S_fail_unwritten(context, t.function, t.schema, t.catalog);
    } else {
        if ((rc = S_register_gpkg_extension(t)) != SQLITE_OK) return S_step_failure(t, rc, 14);
        // sqlite3_changes speaks of the last completed write on the connection, so no other write
        // may come between the registration and this test.
        if (sqlite3_changes(t.db) == 0) return S_fail_unwritten(context, t.function, t.schema, u"gpkg_extensions");
    }
    sqlite3_result_int(context, t.gcid);
    return SQLITE_OK;
}

int S_drop_spatial_index(sqlite3_context* context, sqlite3_value** argv)
{
    Target t = S_target(context, "DropSpatialIndex");
    int rc = S_read_names(t, argv);
    if (rc != SQLITE_OK) return rc;
    if ((rc = S_test_tables(t)) != SQLITE_OK) return S_step_failure(t, rc, 1);
    if (!t.has_catalog) {
        sqlite3_result_int(context, 0);
        return SQLITE_OK;
    }
    if ((rc = S_lookup(t)) != SQLITE_OK) return S_step_failure(t, rc, 2);
    // S_lookup sets the type to none for an unregistered column, so the type can be used below
    // without testing registered again.
    const int type = t.index.index_type;
    // With the table gone there is work left only if the catalog still lists an index. In that
    // case the call goes on, to remove the R-tree and correct the catalog.
    if (!t.has_table && (!t.registered || type == SPINDEX_NONE)) {
        sqlite3_result_int(context, 0);
        return SQLITE_OK;
    }
    if (type == SPINDEX_VIRTUALXY)
        return S_fail16(context, S_fill("DropSpatialIndex: Table %U.%U is a Virtual CDF or OGR table, and may not have "
                                        "its index dropped.",
                                        {t.schema, t.table}));
    // A busy or locked database leaves the R-tree in place: that is a failure, as the catalog
    // would otherwise say NONE beside a table that still exists.
    if (sqlite3_libversion_number() > 3007999 && type != SPINDEX_NONE &&
        (rc = S_run(t.db, u"DROP TABLE IF EXISTS " + t.rtree())) != SQLITE_OK)
        return S_step_failure(t, rc, 3);
    // SQLite drops triggers along with their table, so there are none to remove once it is gone.
    // With no index recorded the step still runs and clears triggers that were left behind.
    if (t.has_table && (type == SPINDEX_NONE || type == SPINDEX_RTREEXY) &&
        (rc = S_drop_index_triggers(t.db, t.gpkg, t.schema, t.table, t.column)) != SQLITE_OK)
        return S_step_failure(t, rc, 4);
    // An unregistered column has no catalog entry to correct; the call ends with 0 after the
    // triggers are removed.
    if (!t.registered) {
        sqlite3_result_int(context, 0);
        return SQLITE_OK;
    }
    // The index row must go (GeoPackage: when the index was registered) or change.
    int64_t changed = 0;
    WChar extensions[64];
    db_make_geopackage_extensions_table_name(nullptr, extensions);
    if (t.gpkg) {
        // The names are matched without regard to case, because the extension row may be spelled
        // differently from the geometry catalog.
        rc = S_run_counted(t.db, u"DELETE FROM " + S_qualified(t.schema, extensions) +
                                     u" WHERE table_name = ? COLLATE nocase AND column_name = ? COLLATE nocase AND "
                                     u"extension_name = 'gpkg_rtree_index' COLLATE nocase",
                           {t.table, t.column}, &changed);
        if (rc != SQLITE_OK) return S_step_failure(t, rc, 6);
    } else {
        rc = S_run_counted(t.db, u"UPDATE " + S_qualified(t.schema, t.catalog) +
                                     u" SET spatial_index_type = 'NONE' WHERE gcid = ?",
                           {t.gcid}, &changed);
        if (rc != SQLITE_OK) return S_step_failure(t, rc, 5);
    }
    // In the native catalog the row with this id must change. In a GeoPackage, deleting nothing is
    // fine when no index was recorded, but an error when the type was RTREEXY.
    if (changed == 0 && (!t.gpkg || type == SPINDEX_RTREEXY))
        return S_fail_unwritten(context, t.function, t.schema, t.gpkg ? Text(extensions) : t.catalog);
    sqlite3_result_int(context, t.gcid);
    return SQLITE_OK;
}

// Empties the existing R-tree and loads it again from the table. Triggers and catalog stay as they
// are, so the column must already be registered and have an index that can be rebuilt.
int S_rebuild_spatial_index(sqlite3_context* context, sqlite3_value** argv)
{
    Target t = S_target(context, "RebuildSpatialIndex");
    int rc = S_read_names(t, argv);
    if (rc != SQLITE_OK) return rc;
    if ((rc = S_test_tables(t)) != SQLITE_OK) return S_step_failure(t, rc, 1);
    if (!t.has_catalog) {
        sqlite3_result_int(context, 0);
        return SQLITE_OK;
    }
    if (!t.has_table) return S_fail16(context, S_fill("RebuildSpatialIndex: Table %U.%U not found.", {t.schema, t.table}));
    if ((rc = S_lookup(t)) != SQLITE_OK) return S_step_failure(t, rc, 2);
    if (!t.registered)
        return S_fail16(context, u"RebuildSpatialIndex: Column " + S_column_path(t) +
                                     u" not is registered in the GEOMETRY COLUMNS table.");
    if (t.index.index_type == SPINDEX_NONE)
        return S_fail16(context, u"RebuildSpatialIndex: Column " + S_column_path(t) + u" doesn't have a spatial index.");
    if (t.index.index_type == SPINDEX_VIRTUALXY)
        return S_fail16(context, S_fill("RebuildSpatialIndex: Table %U.%U is a Virtual CDF or OGR table, and may not "
                                        "have its index rebuilt.",
                                        {t.schema, t.table}));
    bool exists = false, generated = false;
    if ((rc = S_column_kind(t.db, t.schema, t.table, t.column, &exists, &generated)) != SQLITE_OK)
        return S_step_failure(t, rc, 2);
    // Tested before the R-tree is emptied: SQLite may read the quoted name of a missing column as
    // a text constant, which would pass IS NOT NULL in every row.
    if (!exists)
        return S_fail16(context, u"RebuildSpatialIndex: Column " + S_column_path(t) +
                                     u" is registered in the GEOMETRY COLUMNS table but not found in the table.");
    // Emptying first removes boxes whose rows are gone and keeps the load from inserting a row id
    // that is already present.
    if ((rc = S_run(t.db, u"DELETE FROM " + t.rtree())) != SQLITE_OK) return S_step_failure(t, rc, 3);
    bool any = false;
    if ((rc = S_has_geometry(t, &any)) != SQLITE_OK) return S_step_failure(t, rc, 4);
    // With no geometry in the column the load is skipped, and the call succeeds with an empty
    // R-tree.
    if (any && (rc = S_load(t, kRebuildTexts)) != SQLITE_OK) return rc;
    sqlite3_result_int(context, t.gcid);
    return SQLITE_OK;
}

// RebuildAllSpatialIndexes: the indexed columns of the database's own catalog.
void S_rebuild_all(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    constexpr const char* kFunction = "RebuildAllSpatialIndexes";
    if (argc > 1) return sqlite3_result_error(context, "Too many arguments for RebuildAllSpatialIndexes", -1);
    Text schema = u"main";
    // An explicit NULL is an error here, unlike the database argument of the other functions; no
    // argument or an empty string means main.
    if (argc == 1) {
        const ArgState a = S_text_argument(argv[0], &schema);
        if (a == ArgState::kNoMemory) return sqlite3_result_error_nomem(context);
        if (a != ArgState::kText) return sqlite3_result_error(context, "Invalid argument type for RebuildAllSpatialIndexes", -1);
        if (schema.empty()) schema = u"main";
    }
    sqlite3* db = sqlite3_context_db_handle(context);
    const bool gpkg = S_info(context)->is_geopackage != 0;
    WChar catalog[64];
    if (gpkg) db_make_geopackage_geocol_table_name(nullptr, catalog);
    else db_make_geocol_table_name(nullptr, catalog);
    // The catalog of the database named, so that its own tables are rebuilt.
    Statement columns;
    // Only the native catalog has a column for the index type. In a GeoPackage the loop looks for
    // the R-tree itself instead.
    int rc = columns.prepare(db, (gpkg ? u"SELECT table_name,column_name FROM "
                                       : u"SELECT f_table_name,f_geometry_column,spatial_index_type FROM ") +
                                     S_qualified(schema, catalog));
    if (rc != SQLITE_OK) return db_report_sqlite_error(context, kFunction, rc, 1);
    int count = 0;
    while ((rc = columns.step()) == SQLITE_ROW) {
        const auto* table_text = static_cast<const char16_t*>(sqlite3_column_text16(columns.get(), 0));
        const auto* column_text = static_cast<const char16_t*>(sqlite3_column_text16(columns.get(), 1));
        if (!table_text || !column_text) return sqlite3_result_error_nomem(context);
        const Text table(table_text), column(column_text);
        if (gpkg) {
            // The name is made from the catalog's own spelling, and its presence in the database
            // is what marks the column as indexed.
            const Text rtree = S_rtree_name(true, table, column);
            int exists = 0;
            if ((rc = S_test_for_tables(db, schema.c_str(), rtree.c_str(), nullptr, nullptr, &exists, nullptr,
                                        nullptr)) != SQLITE_OK)
                return db_report_sqlite_error(context, kFunction, rc, 2);
            if (!exists) continue;
        } else {
            const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 2));
            // Columns without an index and those of virtual tables are passed over, since
            // RebuildSpatialIndex would refuse them and end the whole run. A NULL type is not
            // passed over.
            if (kind && (!strcasecmp(kind, "NONE") || !strcasecmp(kind, "VIRTUALXY"))) continue;
        }
        int has_alias = 0;
        if ((rc = S_table_has_rowid_alias(db, schema.c_str(), table.c_str(), &has_alias, nullptr)) != SQLITE_OK)
            return db_report_sqlite_error(context, kFunction, rc, 3);
        // VACUUM keeps the row ids of a table that has an alias for them, so its boxes still match
        // their rows. Such a table is skipped and not counted.
        if (has_alias) continue;
        // The rebuild goes through SQL, so each column passes the same argument checks and wrapper
        // as a direct call. The first failure ends the run, and the remaining columns are not
        // visited.
        if ((rc = S_run(db, u"SELECT RebuildSpatialIndex (?,?,?)", {schema, table, column})) != SQLITE_OK)
            return db_report_sqlite_error(context, kFunction, rc, 4);
        ++count;
    }
    // The body reuses rc, but the loop condition sets it again, so here it holds the last step of
    // the catalog query and anything but SQLITE_DONE is a read error.
    if (rc != SQLITE_DONE) return db_report_sqlite_error(context, kFunction, rc, 5);
    sqlite3_result_int(context, count);
}

}  // namespace spatial_index_functions

using namespace spatial_index_functions;

// The body builds strings and vectors, which can throw, so it is run through S_guarded at this C
// boundary; its code then goes back to the caller.
extern "C" int S_CreateSpatialIndex_Main(sqlite3_context* context, int, sqlite3_value** argv)
{
    return S_guarded(context, [&] { return S_create_spatial_index(context, argv); });
}

extern "C" void S_CreateSpatialIndex_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // The catalog wrapper gets the body as a function pointer, along with the name of the
    // function.
    S_run_catalog_function(context, argc, argv, S_CreateSpatialIndex_Main, "CreateSpatialIndex");
}

extern "C" int S_DropSpatialIndex_Main(sqlite3_context* context, int, sqlite3_value** argv)
{
    return S_guarded(context, [&] { return S_drop_spatial_index(context, argv); });
}

extern "C" void S_DropSpatialIndex_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_run_catalog_function(context, argc, argv, S_DropSpatialIndex_Main, "DropSpatialIndex");
}

extern "C" int S_RebuildSpatialIndex_Main(sqlite3_context* context, int, sqlite3_value** argv)
{
    return S_guarded(context, [&] { return S_rebuild_spatial_index(context, argv); });
}

extern "C" void S_RebuildSpatialIndex_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_run_catalog_function(context, argc, argv, S_RebuildSpatialIndex_Main, "RebuildSpatialIndex");
}

extern "C" void S_RebuildAllSpatialIndexes_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // The rebuilds run as nested SQL calls on this connection, so the function's shared record is
    // copied first and handed back for restoring once they are done.
    auto* snapshot = static_cast<GlobalFuncInfo*>(sqlite3_malloc(sizeof(GlobalFuncInfo)));
    if (!snapshot) return sqlite3_result_error_nomem(context);
    *snapshot = *S_info(context);
    // No exception may cross into SQLite's C code. Whatever is thrown is reported as out of
    // memory, and control still reaches the restore below.
    try {
        S_rebuild_all(context, argc, argv);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
    // Every return of S_rebuild_all, early errors included, leads here. The copy is released only
    // after it has been used.
    S_restore_execution_context(context, snapshot);
    sqlite3_free(snapshot);
}
