// AddGeometryColumn: adds a geometry column to an existing table and registers it in the
// native catalog (st_geometry_columns, a BLOB column whose check admits only native geometry
// blobs) or, in a GeoPackage, in gpkg_geometry_columns with a gpkg_contents row (names in
// SQLite's ASCII lower case). Every check runs before the first change; the savepoint undoes a
// failure after it, also a catalog write that a trigger ignored. Names enter the statements as
// quoted identifiers, values as bound parameters.
#include <string.h>
#include <strings.h>
#include "sqlite/catalog_names.h"
#include "sqlite/catalog_sql.h"
#include "sqlite/column_checks.h"
#include "sqlite/db_queries.h"
#include "sqlite/geometry_catalog.h"

namespace add_geometry_column {

using namespace catalog_sql;

constexpr const char* kFunction = "AddGeometryColumn";

// Base geometry kinds by ISO code; the column types that can be added are bases 0 to 6.
constexpr const char* kBaseNames[] = {"geometry", "point", "linestring", "polygon", "multipoint", "multilinestring",
                                      "multipolygon", "geomcollection"};
constexpr const char* kRecognisedOnly[] = {"curve", "surface", "polyhedralsurface"};  // 13, 14, 15
constexpr const char* kGeoPackageNames[] = {"GEOMETRY", "POINT", "LINESTRING", "POLYGON", "MULTIPOINT",
                                            "MULTILINESTRING", "MULTIPOLYGON"};
constexpr const char* kVariantSuffix[] = {"", "z", "m", "zm"};  // thousands digit 0 .. 3

bool S_recognised(int code)
{
    if (code < 0 || code > 3015) return false;
    const int base = code % 1000;
    return base <= 7 || (base >= 13 && base <= 15);
}

// The ISO code of a type name (any case, an optional leading "ST_"), -1 when unknown.
int S_code_of_name(const char* name)
{
    if (!strncasecmp(name, "ST_", 3)) name += 3;
    for (int variant = 0; variant < 4; ++variant) {
        auto matches = [&](const char* base) {
            const size_t n = strlen(base);
            return !strncasecmp(name, base, n) && !strcasecmp(name + n, kVariantSuffix[variant]);
        };
        for (int base = 0; base < 8; ++base)
            if (matches(kBaseNames[base])) return variant * 1000 + base;
        for (int i = 0; i < 3; ++i)
            if (matches(kRecognisedOnly[i])) return variant * 1000 + 13 + i;
    }
    return -1;
}

// Dimension code: 2 XY, 3 XYZ, 4 XYZM, 5 XYM; a null option: 1 NOT NULL, 0 NULL.
int S_dimension_word(const char* word)
{
    static const struct {
        const char* word;
        int code;
    } kWords[] = {{"xy", 2}, {"xyz", 3}, {"xyzm", 4}, {"xym", 5}};
    for (const auto& w : kWords)
        if (!strcasecmp(word, w.word)) return w.code;
    return 0;
}

int S_null_option(const char* word)
{
    if (!strcasecmp(word, "NOT NULL")) return 1;
    if (!strcasecmp(word, "NULL")) return 0;
    return -1;
}

struct Request {
    Text schema, table, column;
    int srid = 0;
    int code = 0;  // ISO geometry type
    bool z = false, m = false;
    int dimension = 2;
    bool not_null = false;
};

// An error in the arguments' count or types, followed by the form of the call: a call written
// for a catalog whose functions take no schema (the table first) fails here, and the message
// should say how to write it.
int S_fail_usage(sqlite3_context* context, const char* message)
{
    char* text = sqlite3_mprintf("%s; expected AddGeometryColumn(schema, table, column, srid, geometry type"
                                 "[, dimension][, null option]), the schema first (NULL for main), e.g. "
                                 "AddGeometryColumn(NULL, 'places', 'geom', 4326, 'POINT', 'XY')",
                                 message);
    if (!text) return SQLITE_NOMEM;
    S_fail(context, text);
    sqlite3_free(text);
    return SQLITE_ERROR;
}

// Steps 1 to 8: the arguments. 0, or the body's code after reporting.
int S_read_arguments(sqlite3_context* context, int argc, sqlite3_value** argv, Request* r)
{
    if (argc < 5 || argc > 7) return S_fail_usage(context, "Invalid number of arguments for AddGeometryColumn");
    ArgState a = S_text_argument(argv[0], &r->schema);
    if (a == ArgState::kNoMemory) return SQLITE_NOMEM;
    if (a == ArgState::kNull || (a == ArgState::kText && r->schema.empty())) r->schema = u"main";
    else if (a != ArgState::kText) return S_fail_usage(context, "Invalid type for argument 1 for AddGeometryColumn");
    if ((a = S_text_argument(argv[1], &r->table)) == ArgState::kNoMemory) return SQLITE_NOMEM;
    if (a != ArgState::kText) return S_fail_usage(context, "Invalid type for argument 2 for AddGeometryColumn");
    if (r->table.size() > kTableNameUnits) return S_fail(context, "Table name too long for AddGeometryColumn");
    if ((a = S_text_argument(argv[2], &r->column)) == ArgState::kNoMemory) return SQLITE_NOMEM;
    if (a != ArgState::kText) return S_fail_usage(context, "Invalid type for argument 3 for AddGeometryColumn");
    if (r->column.size() > kColumnNameUnits) return S_fail(context, "Column name too long for AddGeometryColumn");
    if (sqlite3_value_type(argv[3]) != SQLITE_INTEGER)
        return S_fail_usage(context, "Invalid type for argument 4 for AddGeometryColumn");
    const sqlite3_int64 srid = sqlite3_value_int64(argv[3]);
    r->srid = srid == -1 ? 0 : static_cast<int>(srid);

    const int type = sqlite3_value_type(argv[4]);
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 code = sqlite3_value_int64(argv[4]);
        r->code = code >= 0 && code <= 3015 ? static_cast<int>(code) : -1;
        if (!S_recognised(r->code)) r->code = -1;
    } else if (type == SQLITE_TEXT) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[4]));
        if (!name) return SQLITE_NOMEM;
        r->code = S_code_of_name(name);
    } else {
        return S_fail_usage(context, "Invalid type for argument 5 for AddGeometryColumn");
    }
    if (r->code < 0) return S_fail(context, "Unrecognized geometry type for AddGeometryColumn");
    if (r->code % 1000 > 6) return S_fail(context, "Unsupported geometry type for AddGeometryColumn");
    const int variant = r->code / 1000;
    r->z = variant == 1 || variant == 3;
    r->m = variant == 2 || variant == 3;
    const int derived = r->z ? (r->m ? 4 : 3) : (r->m ? 5 : 2);
    r->dimension = derived;

    if (argc >= 6) {
        int dimension = 0;
        bool option_given = false;
        const int t6 = sqlite3_value_type(argv[5]);
        if (t6 == SQLITE_INTEGER) {
            const sqlite3_int64 d = sqlite3_value_int64(argv[5]);
            if (d < 2 || d > 5) return S_fail(context, "Invalid dimension for AddGeometryColumn");
            dimension = static_cast<int>(d);
        } else if (t6 == SQLITE_TEXT) {
            const auto* word = reinterpret_cast<const char*>(sqlite3_value_text(argv[5]));
            if (!word) return SQLITE_NOMEM;
            const int option = S_null_option(word);
            if (option >= 0) {
                r->not_null = option == 1;
                option_given = true;
            } else if (!(dimension = S_dimension_word(word))) {
                return S_fail(context, "Invalid dimension for AddGeometryColumn");
            }
        } else {
            return S_fail_usage(context, "Invalid type for argument 6 for AddGeometryColumn");
        }
        if (!option_given && dimension != derived)
            return S_fail(context, "Dimension and geometry type mismatch for AddGeometryType");
    }
    if (argc == 7) {
        if (sqlite3_value_type(argv[6]) != SQLITE_TEXT)
            return S_fail(context, "Invalid type for not_null for AddGeometryColumn");
        const auto* word = reinterpret_cast<const char*>(sqlite3_value_text(argv[6]));
        if (!word) return SQLITE_NOMEM;
        const int option = S_null_option(word);
        if (option < 0) return S_fail(context, "Invalid not_null option for AddGeometryColumn");
        r->not_null = option == 1;
    }
    return SQLITE_OK;
}

// Runs a query with bound values and steps it once: SQLITE_ROW, SQLITE_DONE or an error.
int S_probe(sqlite3* db, Statement& stmt, const Text& sql, std::initializer_list<Value> values)
{
    int rc = stmt.prepare(db, sql);
    int index = 0;
    for (const Value& v : values) {
        if (rc != SQLITE_OK) break;
        ++index;
        rc = v.kind == Value::kText ? stmt.bind(index, v.text) : stmt.bind(index, v.integer);
    }
    return rc == SQLITE_OK ? stmt.step() : rc;
}

// Steps 9 to 14: the catalog, the table as stored, and the rules a new column must meet.
int S_check_target(sqlite3_context* context, Request& r, const Text& geocols, const Text& spatref)
{
    sqlite3* db = sqlite3_context_db_handle(context);
    const bool gpkg = S_info(context)->is_geopackage;
    int has_geocols = 0, has_spatref = 0, has_table = 0;
    int rc = S_test_for_tables(db, r.schema.c_str(), geocols.c_str(), spatref.c_str(), r.table.c_str(), &has_geocols,
                               &has_spatref, &has_table);
    if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 1);
    if (!has_table) return S_fail16(context, S_fill("AddGeometryColumn: Table %U.%U not found.", {r.schema, r.table}));
    if (!has_geocols || !has_spatref)
        return S_fail(context, gpkg ? "OGC metadata tables not found, invalid or damaged GeoPackage database"
                                    : "OGC metadata tables not found, run CreateOGCTables before AddGeometryColumn");
    const Text master = S_ident(r.schema) + u".sqlite_master";
    Statement stmt;
    rc = S_probe(db, stmt, u"SELECT name FROM " + master + u" WHERE name = ? COLLATE nocase", {r.table});
    if (rc == SQLITE_ROW) {
        const auto* stored = static_cast<const char16_t*>(sqlite3_column_text16(stmt.get(), 0));
        if (!stored) return SQLITE_NOMEM;
        const Text name(stored);
        if (name.size() <= kTableNameUnits) r.table = name;
    } else if (rc != SQLITE_DONE) {
        return S_fail_sqlite(context, kFunction, rc, 2);
    }
    if (sqlite3_libversion_number() > 3008001) {
        if ((rc = stmt.prepare(db, u"SELECT lower(sql) FROM " + master + u" WHERE name = ? COLLATE nocase")) ||
            (rc = stmt.bind(1, r.table)))
            return S_fail_sqlite(context, kFunction, rc, 3);
        rc = stmt.step();
        if (rc == SQLITE_DONE) return S_fail(context, "AddGeometryColumn: table not found.");
        if (rc != SQLITE_ROW) return S_fail_sqlite(context, kFunction, rc, 4);
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        if (sql && (strstr(sql, "without rowid") || strstr(sql, "without  rowid")))
            return S_fail(context, "WITHOUT ROWID tables may not have geometry columns.");
    }
    // The checks of a column rewrite values by row id, which a WITHOUT ROWID table lacks however
    // its text spells the clause (a line break between the words, a comment).
    bool without_rowid = false;
    if ((rc = S_without_rowid(db, r.schema, r.table, &without_rowid)) != SQLITE_OK)
        return S_fail_sqlite(context, kFunction, rc, 4);
    if (without_rowid) return S_fail(context, "WITHOUT ROWID tables may not have geometry columns.");
    // A generated column of the name: its value is computed, never written, so the column could
    // be neither checked nor indexed as it changes.
    bool exists = false, generated = false;
    if ((rc = S_column_kind(db, r.schema, r.table, r.column, &exists, &generated)) != SQLITE_OK)
        return S_fail_sqlite(context, kFunction, rc, 4);
    if (generated)
        return S_fail16(context, S_fill("AddGeometryColumn: %U of %U.%U is a generated column; a geometry column holds "
                                        "the values written into it",
                                        {r.column, r.schema, r.table}));
    if (r.not_null) {
        rc = S_probe(db, stmt, u"SELECT 1 FROM " + S_qualified(r.schema, r.table) + u" LIMIT 1", {});
        if (rc == SQLITE_ROW) return S_fail(context, "AddGeometryColumn: NOT NULL can only be specified for empty tables");
        if (rc != SQLITE_DONE) return S_fail_sqlite(context, kFunction, rc, 5);
    }
    rc = S_probe(db, stmt,
                 u"SELECT 1 FROM " + S_qualified(r.schema, geocols) +
                     (gpkg ? u" WHERE table_name = ? COLLATE nocase LIMIT 1" : u" WHERE f_table_name = ? COLLATE nocase LIMIT 1"),
                 {r.table});
    if (rc == SQLITE_ROW) return S_fail(context, "AddGeometryColumn: Only 1 geometry column is currently allowed per table");
    if (rc != SQLITE_DONE) return S_fail_sqlite(context, kFunction, rc, 6);
    rc = stmt.prepare(db, (gpkg ? u"SELECT organization_coordsys_id,description FROM " : u"SELECT auth_srid,srtext FROM ") +
                              S_qualified(r.schema, spatref) + (gpkg ? u" WHERE srs_id = ?" : u" WHERE srid = ?"));
    if (rc == SQLITE_OK) rc = stmt.bind(1, static_cast<int64_t>(r.srid));
    if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 7);
    rc = stmt.step();
    if (rc == SQLITE_DONE) return S_fail(context, "AddGeometryColumn: srid not found.");
    if (rc != SQLITE_ROW) return S_fail_sqlite(context, kFunction, rc, 8);
    return SQLITE_OK;
}

// Step 15: the column. A GeoPackage column carries its type name; an optional one has no
// default, so a row inserted without a geometry holds NULL, which readers and the R-tree
// triggers take as "no geometry". A native column admits only native geometry blobs.
Text S_alter_text(const Request& r, bool gpkg)
{
    const Text head = u"ALTER TABLE " + S_qualified(r.schema, r.table) + u" ADD " + S_ident(r.column);
    const Text c = S_ident(r.column);
    if (gpkg) {
        const Text type = S_ascii(kGeoPackageNames[r.code % 1000]);
        return head + u" " + type + (r.not_null ? u" not null default ''" : u"");
    }
    if (r.not_null)
        return S_fill("%U geometryblob not null check(typeof(%U) = 'blob' and length(%U) >= 18 and "
                      "cast(hex(substr(%U,1,1)) as integer) = 64)",
                      {head, c, c, c});
    return S_fill("%U geometryblob check((typeof(%U) = 'blob' and length(%U) >= 18 and cast(hex(substr(%U,1,1)) as "
                  "integer) = 64) or typeof(%U) = 'null')",
                  {head, c, c, c, c});
}

int S_add_geometry_column(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    Request r;
    int rc = S_read_arguments(context, argc, argv, &r);
    if (rc != SQLITE_OK) return rc;
    GlobalFuncInfo* info = S_info(context);
    const bool gpkg = info->is_geopackage;
    WChar geocols_name[64], spatref_name[64], contents_name[64];
    if (gpkg) {
        db_make_geopackage_geocol_table_name(nullptr, geocols_name);
        db_make_geopackage_spatref_table_name(nullptr, spatref_name);
    } else {
        db_make_geocol_table_name(nullptr, geocols_name);
        db_make_spatref_table_name(nullptr, spatref_name);
    }
    db_make_geopackage_contents_table_name(nullptr, contents_name);
    const Text geocols(geocols_name), spatref(spatref_name), contents(contents_name);
    if ((rc = S_check_target(context, r, geocols, spatref)) != SQLITE_OK) return rc;

    sqlite3* db = sqlite3_context_db_handle(context);
    if ((rc = S_run(db, S_alter_text(r, gpkg))) != SQLITE_OK) {
        if (rc == SQLITE_NOMEM) return rc;
        const Text message(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
        return S_fail16(context, S_fill("AddGeometryColumn: Unable to add column %U to %U.%U:", {r.column, r.schema, r.table}) +
                                     S_ascii(std::to_string(rc).c_str()) + u":'" + message + u"'");
    }
    int entered = 0;
    if (gpkg) {
        int no_row = 1;
        rc = S_run(db,
                   u"SELECT EnterGpkgContents (?,?,?) WHERE  (SELECT COUNT(*) FROM " + S_qualified(r.schema, contents) +
                       u" WHERE table_name = ? COLLATE nocase) = 0",
                   {r.schema, r.table, r.table, r.table}, &no_row);
        if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 9);
        entered = !no_row;
    }
    Statement insert;
    if (gpkg) {
        rc = insert.prepare(db, u"INSERT INTO " + S_qualified(r.schema, geocols) + u" (table_name,column_name," +
                                    S_ident(S_ascii(info->geometry_type_column)) +
                                    u",z,m,srs_id) values (?,?,?,?,?,?)");
    } else {
        rc = insert.prepare(db, u"INSERT INTO " + S_qualified(r.schema, geocols) +
                                    u" (f_table_name,f_geometry_column,geometry_type,coord_dimension,srid,"
                                    u"spatial_index_type) values (?,?,?,?,?,?)");
    }
    if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 10);
    rc = insert.bind(1, gpkg ? S_ascii_lower(r.table) : r.table);
    if (rc == SQLITE_OK) rc = insert.bind(2, gpkg ? S_ascii_lower(r.column) : r.column);
    if (gpkg) {
        if (rc == SQLITE_OK) rc = insert.bind(3, S_ascii(kGeoPackageNames[r.code % 1000]));
        if (rc == SQLITE_OK) rc = insert.bind(4, static_cast<int64_t>(r.z));
        if (rc == SQLITE_OK) rc = insert.bind(5, static_cast<int64_t>(r.m));
    } else {
        if (rc == SQLITE_OK) rc = insert.bind(3, static_cast<int64_t>(r.code));
        if (rc == SQLITE_OK) rc = insert.bind(4, static_cast<int64_t>(r.dimension == 5 ? 3 : r.dimension));
        if (rc == SQLITE_OK) rc = insert.bind(6, Text(u"NONE"));
    }
    if (rc == SQLITE_OK) rc = gpkg ? insert.bind(6, static_cast<int64_t>(r.srid)) : insert.bind(5, static_cast<int64_t>(r.srid));
    if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 11);
    rc = insert.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return S_fail_sqlite(context, kFunction, rc, 12);
    if (sqlite3_changes(db) == 0) return S_fail_unwritten(context, kFunction, r.schema, geocols);
    const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db);
    // The contents row entered above could not know the column's srs_id yet.
    if (entered) {
        int64_t changed = 0;
        rc = S_run_counted(db, u"UPDATE " + S_qualified(r.schema, contents) +
                                   u" SET srs_id = ? WHERE table_name = ? COLLATE nocase",
                           {static_cast<int64_t>(r.srid), r.table}, &changed);
        if (rc != SQLITE_OK) return S_fail_sqlite(context, kFunction, rc, 13);
        if (changed == 0) return S_fail_unwritten(context, kFunction, r.schema, contents);
    }
    // The column is checked at every write from now on (also when the catalog was installed on
    // this connection after it was opened, and is not watched yet).
    if ((rc = S_refresh_column_checks(db, S_info(context), r.schema.c_str(), nullptr)) != SQLITE_OK)
        return S_fail_sqlite(context, kFunction, rc, 14);
    sqlite3_result_int64(context, rowid);
    return SQLITE_OK;
}

}  // namespace add_geometry_column

using namespace add_geometry_column;

extern "C" int S_AddGeometryColumn_Main(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    return S_guarded(context, [&] { return S_add_geometry_column(context, argc, argv); });
}

extern "C" void S_AddGeometryColumn_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    S_run_catalog_function(context, argc, argv, S_AddGeometryColumn_Main, "AddGeometryColumn");
}
