// The checks of registered geometry columns at the write: the TEMP triggers a connection keeps
// on each column and on each geometry-column catalog, the SQL functions they call, and the
// rewrite of a value into the shape its column stores. Names enter the trigger texts as quoted
// identifiers, and as quoted string literals where a function takes them as values.
#include "sqlite/column_checks.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <new>
#include <string>
#include <vector>
#include "shape/model/sg_parametric.h"
#include "shape/model/sg_shape.h"
#include "shape/model/sg_status_map.h"
#include "sqlite/catalog_sql.h"
#include "sqlite/coordref_from_srid.h"
#include "sqlite/db_queries.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geometry_args.h"
#include "sqlite/geometry_columns.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"

namespace column_checks {

using namespace catalog_sql;

// Every trigger of ours begins so; the check of a column then names its event and the column
// as "<n>:<schema>.<table>.<column>" (n the UTF-8 length of the schema), a catalog's watch
// "catalog <event> <n>:<schema>.<catalog table>".
constexpr char kPrefix[] = "st_colcheck ";
constexpr char kWatchWord[] = "catalog ";

// ShapeSqlType family of a column's base type 0 (geometry) to 6 (multipolygon).
constexpr int kFamilyOfBase[] = {GEO_KIND_GEOMETRY,   GEO_KIND_POINT,           GEO_KIND_LINESTRING,  GEO_KIND_POLYGON,
                                 GEO_KIND_MULTIPOINT, GEO_KIND_MULTILINESTRING, GEO_KIND_MULTIPOLYGON};
constexpr const char* kGeoPackageBaseNames[] = {"GEOMETRY", "POINT", "LINESTRING", "POLYGON", "MULTIPOINT",
                                                "MULTILINESTRING", "MULTIPOLYGON"};
// Envelope bytes of a GeoPackage header by its envelope indicator 0 .. 4.
constexpr int kEnvelopeBytes[] = {0, 32, 48, 48, 64};

// What a registered column holds: base type 0 .. 6, z and m 0 prohibited / 1 mandatory /
// 2 optional, SRID and catalog form.
struct ColumnFacts {
    int base = 0;
    int z = 2, m = 2;
    int srid = 0;
    bool geopackage = false;
};

// What a value's header says.
struct ValueFacts {
    bool geopackage = false;
    int family = 0;  // ShapeSqlType family (4 point ... 28 collection), 0 unknown
    bool z = false, m = false;
    int srid = 0;
    bool empty = false;
};

struct Column {
    Text table, column;
    ColumnFacts facts;
};

}  // namespace column_checks

// The registrations the checks of a connection have looked up, by the database, table and column
// names their triggers pass (UTF-8, as the trigger holds them); emptied whenever a catalog of the
// connection changes.
struct ColumnCheckCache {
    struct Entry {
        std::string schema, table, column;
        bool registered;
        column_checks::ColumnFacts facts;
    };
    std::vector<Entry> entries;
};

namespace column_checks {

bool S_undefined(int srid) { return srid == 0 || srid == -1; }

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

// ---- Catalog reading ----

// A column's facts from an st_geometry_columns geometry_type (ISO code, 1000 Z, 2000 M); an
// unknown code checks the SRID and form only.
ColumnFacts S_native_facts(int code, int srid)
{
    ColumnFacts f;
    f.srid = srid;
    const int base = code % 1000, range = code / 1000;
    if (code < 0 || code > 3006 || base > 6) return f;
    f.base = base;
    f.z = range == 1 || range == 3;
    f.m = range == 2 || range == 3;
    return f;
}

ColumnFacts S_geopackage_facts(const char* name, int z, int m, int srid)
{
    ColumnFacts f;
    f.geopackage = true;
    f.srid = srid;
    f.z = z >= 0 && z <= 2 ? z : 2;
    f.m = m >= 0 && m <= 2 ? m : 2;
    for (int base = 0; base < 7; ++base)
        if (name && strcasecmp(name, kGeoPackageBaseNames[base]) == 0) f.base = base;
    return f;
}

Text S_column_text(sqlite3_stmt* stmt, int i)
{
    const auto* v = static_cast<const char16_t*>(sqlite3_column_text16(stmt, i));
    return v ? Text(v) : Text();
}

// The geometry-type column of a GeoPackage's gpkg_geometry_columns: the last whose name begins
// with "geometry_type", as start-up chooses it for main.
int S_type_column(sqlite3* db, const Text& schema, Text* out)
{
    *out = u"geometry_type_name";
    Statement list;
    int rc = list.prepare(db, u"SELECT name FROM pragma_table_info('gpkg_geometry_columns', ?) WHERE name LIKE "
                              u"'geometry_type%'");
    if (rc == SQLITE_OK) rc = list.bind(1, schema);
    while (rc == SQLITE_OK && (rc = list.step()) == SQLITE_ROW) {
        *out = S_column_text(list.get(), 0);
        rc = SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int S_registered_columns(sqlite3* db, const Text& schema, bool geopackage, std::vector<Column>* out)
{
    Text sql;
    if (geopackage) {
        Text type_column;
        if (int rc = S_type_column(db, schema, &type_column)) return rc;
        sql = u"SELECT table_name,column_name," + S_ident(type_column) + u",z,m,srs_id FROM " +
              S_qualified(schema, u"gpkg_geometry_columns");
    } else {
        sql = u"SELECT f_table_name,f_geometry_column,geometry_type,srid FROM " +
              S_qualified(schema, u"st_geometry_columns");
    }
    Statement rows;
    int rc = rows.prepare(db, sql);
    while (rc == SQLITE_OK && (rc = rows.step()) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.get();
        Column c{S_column_text(s, 0), S_column_text(s, 1), {}};
        if (geopackage) {
            c.facts = S_geopackage_facts(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)),
                                         sqlite3_column_int(s, 3), sqlite3_column_int(s, 4), sqlite3_column_int(s, 5));
        } else {
            c.facts = S_native_facts(sqlite3_column_int(s, 2), sqlite3_column_int(s, 3));
        }
        if (!c.table.empty() && !c.column.empty()) out->push_back(c);
        rc = SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The registration of TABLE.COLUMN in SCHEMA's catalog (native, else GeoPackage); *found false
// when there is none, or no catalog.
int S_lookup_facts(sqlite3* db, const Text& schema, const Text& table, const Text& column, bool* found,
                   ColumnFacts* facts)
{
    *found = false;
    int native = 0, geopackage = 0;
    int rc = S_test_for_tables(db, schema.c_str(), u"st_geometry_columns", u"gpkg_geometry_columns", nullptr, &native,
                               &geopackage, nullptr);
    // A database detached since its checks were made (SQLite then moves them onto a TEMP table of
    // the name, if one comes) registers nothing.
    if (rc == SQLITE_ERROR) return SQLITE_OK;
    if (rc != SQLITE_OK || !(native || geopackage)) return rc;
    Text sql;
    if (native) {
        sql = u"SELECT geometry_type,srid FROM " + S_qualified(schema, u"st_geometry_columns") +
              u" WHERE f_table_name = ? COLLATE nocase AND f_geometry_column = ? COLLATE nocase";
    } else {
        Text type_column;
        if ((rc = S_type_column(db, schema, &type_column)) != SQLITE_OK) return rc;
        sql = u"SELECT " + S_ident(type_column) + u",z,m,srs_id FROM " + S_qualified(schema, u"gpkg_geometry_columns") +
              u" WHERE table_name = ? COLLATE nocase AND column_name = ? COLLATE nocase";
    }
    Statement q;
    rc = q.prepare(db, sql);
    if (rc == SQLITE_OK) rc = q.bind(1, table);
    if (rc == SQLITE_OK) rc = q.bind(2, column);
    if (rc == SQLITE_OK && (rc = q.step()) == SQLITE_ROW) {
        sqlite3_stmt* r = q.get();
        *found = true;
        *facts = native ? S_native_facts(sqlite3_column_int(r, 0), sqlite3_column_int(r, 1))
                        : S_geopackage_facts(reinterpret_cast<const char*>(sqlite3_column_text(r, 0)),
                                             sqlite3_column_int(r, 1), sqlite3_column_int(r, 2),
                                             sqlite3_column_int(r, 3));
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Whether SCHEMA holds a table or view named NAME (any case); *is_plain_table says it is a
// table that is neither a view nor a virtual table.
int S_find_table(sqlite3* db, const Text& schema, const Text& name, bool* found, bool* is_plain_table)
{
    *found = *is_plain_table = false;
    Statement q;
    int rc = q.prepare(db, u"SELECT type,sql FROM " + S_qualified(schema, u"sqlite_master") +
                               u" WHERE type IN ('table','view') AND name = ? COLLATE nocase");
    if (rc == SQLITE_OK) rc = q.bind(1, name);
    if (rc == SQLITE_OK && (rc = q.step()) == SQLITE_ROW) {
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0));
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 1));
        *found = true;
        *is_plain_table = type && !strcmp(type, "table") && !(sql && !strncasecmp(sql, "CREATE VIRTUAL", 14));
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int S_has_column(sqlite3* db, const Text& schema, const Text& table, const Text& column, bool* found)
{
    Statement q;
    int rc = q.prepare(db, u"SELECT 1 FROM pragma_table_info(?, ?) WHERE name = ? COLLATE nocase");
    if (rc == SQLITE_OK) rc = q.bind(1, table);
    if (rc == SQLITE_OK) rc = q.bind(2, schema);
    if (rc == SQLITE_OK) rc = q.bind(3, column);
    if (rc == SQLITE_OK) rc = q.step();
    *found = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The databases of the connection in the order SQLite looks an unqualified name up: temp,
// main, then the attached ones as attached.
int S_search_order(sqlite3* db, std::vector<Text>* out)
{
    out->assign({u"temp"});
    Statement list;
    int rc = list.prepare(db, u"SELECT name FROM pragma_database_list WHERE name <> 'temp' ORDER BY seq");
    while (rc == SQLITE_OK && (rc = list.step()) == SQLITE_ROW) {
        out->push_back(S_column_text(list.get(), 0));
        rc = SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Whether the unqualified TABLE names SCHEMA's table: no database searched before it (ORDER,
// from S_search_order) holds a table or view of that name.
int S_resolves_to(sqlite3* db, const std::vector<Text>& order, const Text& schema, const Text& table, bool* own)
{
    *own = false;
    for (const Text& other : order) {
        if (S_equal_nocase(other, S_utf8(schema).c_str())) {
            *own = true;
            return SQLITE_OK;
        }
        bool found = false, plain = false;
        if (int rc = S_find_table(db, other, table, &found, &plain)) return rc;
        if (found) return SQLITE_OK;
    }
    return SQLITE_OK;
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

// ---- Values ----

// The header facts of a blob, read as the form its first bytes name (a blob of neither form as
// the column's); false when the header cannot be read.
bool S_read_value(const unsigned char* blob, int64_t length, bool column_geopackage, ValueFacts* v)
{
    v->geopackage = S_blob_is_geopackage(blob, length, column_geopackage);
    int sql_type = 0;
    if (v->geopackage) {
        GeoPackageBlobHeader h;
        if (length < GEOPACKAGE_BLOB_MIN || db_geopackage_blob_get_geometry_header(blob, length, &h)) return false;
        sql_type = S_WkbTypeToShapeSqlType(h.wkb_type);
        v->srid = h.srs_id;
        v->empty = h.empty;
        const int range = h.wkb_type / 1000;
        v->z = range == 1 || range == 3;
        v->m = range == 2 || range == 3;
    } else {
        GeometryBlobHeader h;
        if (length < NATIVE_BLOB_MIN || db_blob_get_compressed_feature_header(blob, length, &h)) return false;
        sql_type = h.sql_type;
        v->srid = h.srid;
        v->empty = h.entity == 0;
        v->z = sql_type >= GEO_KIND_POINT && S_kind_has_z(sql_type);
        v->m = sql_type >= GEO_KIND_POINT && S_kind_has_m(sql_type);
    }
    v->family = sql_type >= GEO_KIND_POINT && sql_type <= 31 ? S_kind_base(sql_type) : 0;
    return true;
}

// A single point, line or polygon in the multi column of its kind.
bool S_promotes(int family, int column_family)
{
    return family != column_family && S_kind_multi(family) == column_family;
}

bool S_axis_differs(int rule, bool has) { return (rule == 0 && has) || (rule == 1 && !has); }

bool S_srid_differs(const ColumnFacts& c, const ValueFacts& v)
{
    if (c.geopackage) return v.srid != c.srid && !(S_undefined(v.srid) && S_undefined(c.srid));
    return v.srid != (c.srid & 0xFFFFFF);
}

// The shape the column stores a value in: its family, z and m.
struct Target {
    int family;
    bool z, m;
};

// A value of a kind the shape library holds whole: a collection is decoded into shapes of one
// kind only, so it keeps the dimensions it was written with.
bool S_reshapeable(const ValueFacts& v) { return v.empty || S_kind_is_typed(v.family); }

Target S_target(const ColumnFacts& c, const ValueFacts& v)
{
    Target t{c.base == 0 ? v.family : kFamilyOfBase[c.base], c.z == 2 ? v.z : c.z == 1, c.m == 2 ? v.m : c.m == 1};
    // An empty geometry without a kind of its own is stored as an empty point.
    if (t.family == GEO_KIND_GEOMETRY && v.empty) t.family = GEO_KIND_POINT;
    if (!S_reshapeable(v)) t.z = v.z, t.m = v.m;
    return t;
}

// Whether the stored value must differ from the one written.
bool S_needs_shape(const ColumnFacts& c, const ValueFacts& v)
{
    const Target t = S_target(c, v);
    return t.family != v.family || t.z != v.z || t.m != v.m ||
           v.srid != (c.geopackage ? c.srid : c.srid & 0xFFFFFF);
}

// Reports a value the column refuses and answers false; true for one it takes.
bool S_accepts(sqlite3_context* context, const ColumnFacts& c, const ValueFacts& v, const char* maker)
{
    if (v.geopackage != c.geopackage) {
        db_report_message(context,
                          c.geopackage ? "%s: a native geometry blob cannot be stored in a GeoPackage column"
                                       : "%s: a GeoPackage geometry blob cannot be stored in a native geometry column",
                          maker);
        return false;
    }
    if (v.empty) return true;
    const int column_family = kFamilyOfBase[c.base];
    if (c.base != 0 && v.family != column_family && !S_promotes(v.family, column_family)) {
        db_report_message(context, "%s: Generated geometry type doesn't match column", maker);
        return false;
    }
    if (S_srid_differs(c, v)) {
        db_report_message(context, "%s: mismatch in coordinate reference systems (%d != %d)", maker, c.srid, v.srid);
        return false;
    }
    return true;
}

// The registration named by arguments 1 to 3 (database, table, column), from the connection's
// cache or its catalog. Answers 1 with *registered and *facts, 0 after reporting.
int S_column_facts(sqlite3_context* context, sqlite3_value** argv, const char* function, bool* registered,
                   ColumnFacts* facts)
{
    const char* names[3];
    for (int i = 0; i < 3; ++i) {
        if (sqlite3_value_type(argv[i + 1]) != SQLITE_TEXT) {
            db_report_message(context, "Invalid type for argument %d for %s", i + 2, function);
            return 0;
        }
        if (!(names[i] = reinterpret_cast<const char*>(sqlite3_value_text(argv[i + 1])))) {
            sqlite3_result_error_nomem(context);
            return 0;
        }
    }
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    if (!info->column_checks) info->column_checks = new ColumnCheckCache;
    for (const ColumnCheckCache::Entry& e : info->column_checks->entries) {
        if (e.schema == names[0] && e.table == names[1] && e.column == names[2]) {
            *registered = e.registered;
            *facts = e.facts;
            return 1;
        }
    }
    Text schema, table, column;
    for (int i = 0; i < 3; ++i) {
        Text* out = i == 0 ? &schema : i == 1 ? &table : &column;
        if (S_text_argument(argv[i + 1], out) == ArgState::kNoMemory) {
            sqlite3_result_error_nomem(context);
            return 0;
        }
    }
    // The lookup's statements pass the authorizer: the statement's record is put back after them.
    GlobalFuncInfo snapshot = *info;
    const int rc = S_lookup_facts(sqlite3_context_db_handle(context), schema, table, column, registered, facts);
    S_restore_execution_context(context, &snapshot);
    if (rc != SQLITE_OK) {
        db_report_sqlite_error(context, function, rc, 1);
        return 0;
    }
    info->column_checks->entries.push_back({names[0], names[1], names[2], *registered, *facts});
    return 1;
}

// The value argument's bytes and header facts; false after reporting.
bool S_value(sqlite3_context* context, sqlite3_value* arg, const ColumnFacts& c, const unsigned char** blob,
             int64_t* length, ValueFacts* v)
{
    const auto* info = static_cast<const GlobalFuncInfo*>(sqlite3_user_data(context));
    if (sqlite3_value_type(arg) != SQLITE_BLOB) {
        db_report_message(context, "Invalid geometry blob %s", "ST_Geometry");
        return false;
    }
    if (!(*blob = S_ValueBlob(arg, length))) {
        sqlite3_result_error_nomem(context);
        return false;
    }
    if (!S_read_value(*blob, *length, c.geopackage, v)) {
        db_report_message(context, "Invalid geometry blob %s", S_result_maker(info, *blob, *length));
        return false;
    }
    return true;
}

// ---- Rewrites ----

void S_put_srid(unsigned char* blob, bool geopackage, int srid)
{
    if (geopackage) {
        S_export_GP32i(blob + 4, srid, blob[3] & 1);
    } else {
        blob[1] = static_cast<unsigned char>(srid);
        blob[2] = static_cast<unsigned char>(srid >> 8);
        blob[3] = static_cast<unsigned char>(srid >> 16);
    }
}

// The value rewritten byte by byte when only its kind (a single part into its multi kind) and
// SRID change: the native kind byte, or a GeoPackage WKB wrapped as the one member of its multi
// kind (header and envelope as they are). Answers 1 with *out (host allocator), 0 when the
// rewrite takes more, -1 when memory runs out.
int S_rewrite_bytes(const unsigned char* blob, int64_t length, const ColumnFacts& c, const ValueFacts& v,
                    const Target& t, unsigned char** out, int64_t* out_length)
{
    if (v.empty || v.z != t.z || v.m != t.m) return 0;
    if (t.family != v.family && !S_promotes(v.family, t.family)) return 0;
    const bool wrap = c.geopackage && t.family != v.family;
    const int offset = 8 + kEnvelopeBytes[(blob[3] >> 1) & 7];
    int order = 0, type = 0;
    if (wrap) {
        order = blob[offset];
        type = S_import_GP32i(blob + offset + 1, order);
        if (type < 1 || type > 3003 || type % 1000 < 1 || type % 1000 > 3) return 0;
    }
    *out_length = length + (wrap ? 9 : 0);
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(*out_length)));
    if (!bytes) return -1;
    if (!wrap) {
        memcpy(bytes, blob, static_cast<size_t>(length));
        if (!c.geopackage && t.family != v.family)
            bytes[8] = static_cast<unsigned char>(S_kind_with_zm(t.family, t.z, t.m));
    } else {
        memcpy(bytes, blob, static_cast<size_t>(offset));
        bytes[offset] = static_cast<unsigned char>(order);
        S_export_GP32i(bytes + offset + 1, type + 3, order);
        S_export_GP32i(bytes + offset + 5, 1, order);
        memcpy(bytes + offset + 9, blob + offset, static_cast<size_t>(length - offset));
    }
    S_put_srid(bytes, c.geopackage, c.srid);
    *out = bytes;
    return 1;
}

// The value decoded and written again in the column's shape: z and m added (z 0, no measure) or
// dropped, an empty value as an empty geometry of the column's kind. Answers 1 with *blob
// (host allocator), or 0 with the error set.
int S_rewrite_shape(sqlite3_context* context, sqlite3_value** argv, const ColumnFacts& c, const ValueFacts& v,
                    const Target& t, const char* maker, unsigned char** blob, int64_t* length)
{
    auto* info = static_cast<GlobalFuncInfo*>(sqlite3_user_data(context));
    sqlite3* db = sqlite3_context_db_handle(context);
    Text schema;
    if (S_text_argument(argv[1], &schema) == ArgState::kNoMemory) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    // The value's own system decodes it; an empty value is built on the column's.
    const int srid = v.empty ? c.srid : v.srid;
    GlobalFuncInfo snapshot = *info;
    SgCoordRef* cr = nullptr;
    int status = 0;
    const int rc = S_coordref_from_srid_of(db, info, schema.c_str(), srid, c.geopackage, &cr, &status);
    S_restore_execution_context(context, &snapshot);
    if (!S_lookup_succeeded(context, maker, rc, status, 1)) return 0;
    comp_feature f{};
    if (v.empty) {
        if (SgStatus st = S_ShapeInit(cr, &f.feature_shape)) {
            db_report_shape_error(context, maker, st, 2);
            return 0;
        }
    } else if (!S_GeometryArg2Feature(context, argv, 0, cr, maker, &f, nullptr)) {
        return 0;
    }
    const int flags = (t.z ? GEO_EFLAG_Z : 0) | (t.m ? GEO_EFLAG_M : 0);
    int ok = 1;
    // A circle, ellipse or wedge holds its z and m in its parameters: it is stored as the
    // polygon of its points, which take the column's dimensions.
    SgStatus st = SgsShapeMakeNonParametric(&f.feature_shape);
    if (st == SG_SUCCESS) st = S_shape_to_column_dimensions(&f.feature_shape, flags);
    if (st != SG_SUCCESS) {
        db_report_shape_error(context, maker, st, 2);
        ok = 0;
    }
    const int sql_type = S_kind_with_zm(t.family, t.z, t.m);
    if (ok) ok = S_FeatureToBlobOfForm(context, maker, &f, sql_type, flags, c.geopackage, 3, blob, length);
    S_FeatureFree(&f);
    if (ok) S_put_srid(*blob, c.geopackage, c.srid);
    return ok;
}

// Writes VALUE into the row of a table whose unqualified name (or its R-tree's) finds another
// database's table: arguments 1 to 3 name the column, 4 the row id, 5 the R-tree whose box of
// the row is taken out (NULL: none).
int S_write_row(sqlite3_context* context, sqlite3_value** argv, const unsigned char* value, int64_t length)
{
    sqlite3* db = sqlite3_context_db_handle(context);
    Text schema, table, column, rtree;
    for (int i = 1; i <= 5; ++i) {
        if (i == 4) continue;
        Text* out = i == 1 ? &schema : i == 2 ? &table : i == 3 ? &column : &rtree;
        const ArgState a = S_text_argument(argv[i], out);
        if (a == ArgState::kNoMemory) return SQLITE_NOMEM;
        if (a != ArgState::kText && !(i == 5 && a == ArgState::kNull)) {
            db_report_message(context, "Invalid type for argument %d for %s", i + 1, "GeometryColumnShape");
            return SQLITE_ERROR;
        }
    }
    Statement write;
    int rc = write.prepare(db, u"UPDATE " + S_qualified(schema, table) + u" SET " + S_ident(column) +
                                   u" = ? WHERE _rowid_ = ?");
    if (rc == SQLITE_OK) rc = sqlite3_bind_blob64(write.get(), 1, value, static_cast<sqlite3_uint64>(length), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_bind_value(write.get(), 2, argv[4]);
    if (rc == SQLITE_OK && (rc = write.step()) == SQLITE_DONE) rc = SQLITE_OK;
    if (rc == SQLITE_OK && !rtree.empty()) {
        Statement unbox;
        rc = unbox.prepare(db, u"DELETE FROM " + S_qualified(schema, rtree) + u" WHERE id = ?");
        if (rc == SQLITE_OK) rc = sqlite3_bind_value(unbox.get(), 1, argv[4]);
        if (rc == SQLITE_OK && (rc = unbox.step()) == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) db_report_sqlite_error(context, "GeometryColumnShape", rc, 4);
    return rc;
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
