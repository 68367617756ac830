// The column checks' reading of the catalogs: the databases of the connection, the registered
// columns of each catalog (native or GeoPackage) and whether their tables and columns exist,
// which together make the checks the connection should have.
#include <string.h>
#include <strings.h>
#include <unicode/ustring.h>
#include <string>
#include <vector>
#include "sqlite/column_checks_work.h"
#include "sqlite/db_queries.h"
#include "sqlite/geometry_types.h"
#include "sqlite/sql_identifiers.h"

namespace column_checks {

// ---- Catalog reading ----

// Names as SQLite compares them: ASCII letters without regard to case.
bool S_names_match(const Text& a, const Text& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (S_ascii_fold(a[i]) != S_ascii_fold(b[i])) return false;
    }
    return true;
}

// A column's facts from an st_geometry_columns geometry_type (ISO code 0 geometry .. 7
// collection, 1000 Z, 2000 M); an unknown code checks the SRID and form only.
ColumnFacts S_native_facts(int code, int srid)
{
    ColumnFacts f;
    f.srid = srid;
    const int base = code % 1000, range = code / 1000;
    if (code < 0 || code > 3007 || base > kCollectionBase) return f;
    f.base = base;
    f.z = range == 1 || range == 3;
    f.m = range == 2 || range == 3;
    return f;
}

// A GeoPackage column's facts: the declared type name stands for the base whose kinds it takes
// (a CURVEPOLYGON or SURFACE column takes what a POLYGON column takes), a curved type that takes
// no kind of ours for kNoKindBase; a name that is no geometry type checks the SRID and form only.
ColumnFacts S_geopackage_facts(const char* name, int z, int m, int srid)
{
    ColumnFacts f;
    f.geopackage = true;
    f.srid = srid;
    f.z = z >= 0 && z <= 2 ? z : 2;
    f.m = m >= 0 && m <= 2 ? m : 2;
    const int kinds = S_declared_type_kinds(name);
    if (kinds == 0) f.base = kNoKindBase;
    for (int base = 0; base <= kCollectionBase && kinds > 0; ++base)
        if (S_base_kinds(base) == static_cast<unsigned>(kinds)) f.base = base;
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
        sql = u"SELECT f_table_name,f_geometry_column,geometry_type,srid,spatial_index_type FROM " +
              S_qualified(schema, u"st_geometry_columns");
    }
    Statement rows;
    int rc = rows.prepare(db, sql);
    while (rc == SQLITE_OK && (rc = rows.step()) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.get();
        Column c{schema, S_column_text(s, 0), S_column_text(s, 1), {}};
        if (geopackage) {
            c.facts = S_geopackage_facts(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)),
                                         sqlite3_column_int(s, 3), sqlite3_column_int(s, 4), sqlite3_column_int(s, 5));
        } else {
            c.facts = S_native_facts(sqlite3_column_int(s, 2), sqlite3_column_int(s, 3));
            const auto* index = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
            c.indexed = index && strcasecmp(index, "RTREEXY") == 0;
        }
        if (!c.table.empty() && !c.column.empty()) out->push_back(c);
        rc = SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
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

// Whether a GeoPackage's gpkg_extensions registers an R-tree for the column.
int S_geopackage_indexed(sqlite3* db, const Text& schema, const Column& c, bool* indexed)
{
    *indexed = false;
    int exists = 0;
    int rc = S_test_for_tables(db, schema.c_str(), u"gpkg_extensions", nullptr, nullptr, &exists, nullptr, nullptr);
    if (rc != SQLITE_OK || !exists) return rc;
    Statement q;
    rc = q.prepare(db, u"SELECT 1 FROM " + S_qualified(schema, u"gpkg_extensions") +
                           u" WHERE table_name = ? COLLATE nocase AND column_name = ? COLLATE nocase AND "
                           u"extension_name = 'gpkg_rtree_index'");
    if (rc == SQLITE_OK) rc = q.bind(1, c.table);
    if (rc == SQLITE_OK) rc = q.bind(2, c.column);
    if (rc == SQLITE_OK) rc = q.step();
    *indexed = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Whether SCHEMA holds the insert trigger of the column's spatial index.
int S_index_trigger_exists(sqlite3* db, const Text& schema, const Column& c, bool* exists)
{
    const Text name = c.facts.geopackage ? u"rtree_" + c.table + u"_" + c.column + u"_insert"
                                         : u"st_insert_trigger_" + c.table + u"_" + c.column;
    Statement q;
    int rc = q.prepare(db, u"SELECT 1 FROM " + S_qualified(schema, u"sqlite_master") +
                               u" WHERE type = 'trigger' AND name = ? COLLATE nocase");
    if (rc == SQLITE_OK) rc = q.bind(1, name);
    if (rc == SQLITE_OK) rc = q.step();
    *exists = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A UTF-8 name as UTF-16 (a malformed sequence becomes U+FFFD).
Text S_utf8_to_text(const char* name)
{
    Text out;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, name, -1, 0xFFFD, nullptr, &status);
    out.resize(static_cast<size_t>(length));
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, &length, name, -1, 0xFFFD, nullptr, &status);
    return U_FAILURE(status) ? Text() : out;
}

void S_database_files(sqlite3* db, std::vector<DatabaseStamp>* out)
{
    out->clear();
    for (int i = 0;; ++i) {
        const char* name = sqlite3_db_name(db, i);
        if (!name) break;
        if (i == 1) continue;  // temp
        DatabaseStamp d;
        d.name = S_utf8_to_text(name);
        d.name8 = name;
        const char* file = sqlite3_db_filename(db, name);
        d.file = file ? file : "";
        out->push_back(d);
    }
}

// Every row of one table of SCHEMA, each value quoted, appended to OUT.
int S_table_rows(sqlite3* db, const Text& schema, const char* table, std::string* out)
{
    Statement rows;
    int rc = rows.prepare(db, u"SELECT * FROM " + S_qualified(schema, S_ascii(table)));
    while (rc == SQLITE_OK && (rc = rows.step()) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.get();
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
            const int n = sqlite3_column_bytes(s, i);
            *out += std::to_string(sqlite3_column_type(s, i)) + ":" + std::to_string(n) + ":";
            if (v) out->append(v, static_cast<size_t>(n));
        }
        *out += '\n';
        rc = SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int S_catalog_digest(sqlite3* db, const Text& schema, std::string* out)
{
    out->clear();
    Statement version;
    int rc = version.prepare(db, u"PRAGMA " + S_ident(schema) + u".schema_version");
    if (rc == SQLITE_OK && (rc = version.step()) == SQLITE_ROW) {
        *out = std::to_string(sqlite3_column_int64(version.get(), 0)) + "\n";
        rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
    int native = 0, geopackage = 0, extensions = 0;
    rc = S_test_for_tables(db, schema.c_str(), u"st_geometry_columns", u"gpkg_geometry_columns", u"gpkg_extensions",
                           &native, &geopackage, &extensions);
    if (rc == SQLITE_OK && native) rc = S_table_rows(db, schema, "st_geometry_columns", out);
    if (rc == SQLITE_OK && geopackage) rc = S_table_rows(db, schema, "gpkg_geometry_columns", out);
    if (rc == SQLITE_OK && geopackage && extensions) rc = S_table_rows(db, schema, "gpkg_extensions", out);
    return rc;
}

int S_read_declaration(sqlite3* db, const Text& schema, const Text& table, const Text& column, bool* registered,
                       ColumnFacts* facts)
{
    *registered = false;
    int native = 0, geopackage = 0;
    int rc = S_test_for_tables(db, schema.c_str(), u"st_geometry_columns", u"gpkg_geometry_columns", nullptr, &native,
                               &geopackage, nullptr);
    for (const bool gpkg : {false, true}) {
        if (rc != SQLITE_OK || !(gpkg ? geopackage : native)) continue;
        std::vector<Column> columns;
        rc = S_registered_columns(db, schema, gpkg, &columns);
        for (const Column& c : columns) {
            if (*registered || !S_names_match(c.table, table) || !S_names_match(c.column, column)) continue;
            *registered = true;
            *facts = c.facts;
        }
    }
    return rc;
}

int S_wanted_checks(sqlite3* db, const std::vector<DatabaseStamp>& databases, CheckSet* out)
{
    for (const DatabaseStamp& d : databases) {
        const Text& schema = d.name;
        int native = 0, geopackage = 0;
        int rc = S_test_for_tables(db, schema.c_str(), u"st_geometry_columns", u"gpkg_geometry_columns", nullptr,
                                   &native, &geopackage, nullptr);
        if (rc != SQLITE_OK) return rc;
        for (const bool gpkg : {false, true}) {
            if (!(gpkg ? geopackage : native)) continue;
            out->watched.emplace_back(schema, gpkg);
            std::vector<Column> registered;
            if ((rc = S_registered_columns(db, schema, gpkg, &registered)) != SQLITE_OK) return rc;
            for (Column& c : registered) {
                bool found = false, plain = false, has_column = false;
                rc = S_find_table(db, schema, c.table, &found, &plain);
                if (rc == SQLITE_OK && plain) rc = S_column_kind(db, schema, c.table, c.column, &has_column, &c.generated);
                if (rc == SQLITE_OK && has_column) rc = S_without_rowid(db, schema, c.table, &c.without_rowid);
                if (rc != SQLITE_OK) return rc;
                // A second registration of one column (names differing in case) keeps the
                // checks of the first.
                bool twice = false;
                for (const Column& o : out->columns)
                    twice = twice || (o.schema == schema && S_names_match(o.table, c.table) &&
                                      S_names_match(o.column, c.column));
                if (!has_column || twice) continue;
                // An index the catalog declares whose triggers went with the table (dropped and
                // made again): writes are refused until the index is made again.
                if (gpkg && (rc = S_geopackage_indexed(db, schema, c, &c.indexed)) != SQLITE_OK) return rc;
                bool triggers = true;
                if (c.indexed && (rc = S_index_trigger_exists(db, schema, c, &triggers)) != SQLITE_OK) return rc;
                c.index_lost = c.indexed && !triggers;
                // A TEMP table or view of the name, which an unqualified name finds first.
                if (S_equal_nocase(schema, "main")) {
                    bool temp_found = false, temp_plain = false;
                    if ((rc = S_find_table(db, u"temp", c.table, &temp_found, &temp_plain)) != SQLITE_OK) return rc;
                    c.shadowed = temp_found;
                }
                out->columns.push_back(c);
            }
        }
    }
    return SQLITE_OK;
}

}  // namespace column_checks
