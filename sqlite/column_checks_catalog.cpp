// The column checks' reading of the catalogs: the databases of the connection, the registered
// columns of each catalog (native or GeoPackage) and whether their tables and columns exist,
// which together make the checks the connection should have.
#include <string.h>
#include <strings.h>
#include <unicode/ustring.h>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

// What one database's schema says of the names a registered column needs, read in one pass of
// its sqlite_master (a query per column would read the whole of it for each): its tables and
// views by folded name, with the text of each table, and the names of its triggers.
struct SchemaNames {
    struct Entry {
        bool plain = false;  // a table that is neither a view nor a virtual table
        Text sql;            // the table's statement, which the facts of its columns follow
    };
    std::unordered_map<Text, Entry> tables;
    std::unordered_set<Text> triggers;
};

int S_read_schema_names(sqlite3* db, const Text& schema, bool with_triggers, SchemaNames* out)
{
    Statement q;
    int rc = q.prepare(db, u"SELECT type,name,CASE WHEN type = 'table' THEN sql END FROM " +
                               S_qualified(schema, u"sqlite_master") +
                               (with_triggers ? u" WHERE type IN ('table','view','trigger')"
                                              : u" WHERE type IN ('table','view')"));
    while (rc == SQLITE_OK && (rc = q.step()) == SQLITE_ROW) {
        sqlite3_stmt* s = q.get();
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const Text name = S_ascii_lower(S_column_text(s, 1));
        rc = SQLITE_OK;
        if (!type) continue;
        if (!strcmp(type, "trigger")) {
            out->triggers.insert(name);
            continue;
        }
        SchemaNames::Entry e;
        e.sql = S_column_text(s, 2);
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        e.plain = !strcmp(type, "table") && !(sql && !strncasecmp(sql, "CREATE VIRTUAL", 14));
        // (Two rows of one folded name cannot be: SQLite refuses the second.)
        out->tables.emplace(name, std::move(e));
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The columns of a GeoPackage's gpkg_extensions that carry an R-tree, as "table\0column", folded.
int S_geopackage_indexed_columns(sqlite3* db, const Text& schema, std::unordered_set<Text>* out)
{
    int exists = 0;
    int rc = S_test_for_tables(db, schema.c_str(), u"gpkg_extensions", nullptr, nullptr, &exists, nullptr, nullptr);
    if (rc != SQLITE_OK || !exists) return rc;
    Statement q;
    rc = q.prepare(db, u"SELECT table_name,column_name FROM " + S_qualified(schema, u"gpkg_extensions") +
                           u" WHERE extension_name = 'gpkg_rtree_index'");
    while (rc == SQLITE_OK && (rc = q.step()) == SQLITE_ROW) {
        out->insert(S_ascii_lower(S_column_text(q.get(), 0)) + u'\0' + S_ascii_lower(S_column_text(q.get(), 1)));
        rc = SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The name of the insert trigger of the column's spatial index.
Text S_index_trigger_name(const Column& c)
{
    return c.facts.geopackage ? u"rtree_" + c.table + u"_" + c.column + u"_insert"
                              : u"st_insert_trigger_" + c.table + u"_" + c.column;
}

// Whether the column is in the table, is generated, and whether the table is WITHOUT ROWID: read
// from SQLite once per text of the table's statement, which they follow (an ADD COLUMN changes
// the text), and kept in CACHE for the comparisons after.
int S_column_facts(sqlite3* db, const Text& schema, const Text& table, const Text& sql, const Text& column,
                   TableFactsCache::Table* cached, bool* has_column, bool* generated, bool* without_rowid)
{
    if (cached->sql != sql || !cached->known) {
        cached->sql = sql;
        cached->known = false;
        cached->columns.clear();
        if (int rc = S_without_rowid(db, schema, table, &cached->without_rowid)) return rc;
        cached->known = true;
    }
    const Text key = S_ascii_lower(column);
    auto it = cached->columns.find(key);
    if (it == cached->columns.end()) {
        TableFactsCache::ColumnKind kind;
        if (int rc = S_column_kind(db, schema, table, column, &kind.exists, &kind.generated)) return rc;
        it = cached->columns.emplace(key, kind).first;
    }
    *has_column = it->second.exists;
    *generated = it->second.generated;
    *without_rowid = cached->without_rowid;
    return SQLITE_OK;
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

int S_wanted_checks(sqlite3* db, const std::vector<DatabaseStamp>& databases, TableFactsCache* cache, CheckSet* out)
{
    // The TEMP tables and views, which an unqualified name finds before those of main.
    SchemaNames temp;
    bool temp_read = false;
    for (const DatabaseStamp& d : databases) {
        const Text& schema = d.name;
        int native = 0, geopackage = 0;
        int rc = S_test_for_tables(db, schema.c_str(), u"st_geometry_columns", u"gpkg_geometry_columns", nullptr,
                                   &native, &geopackage, nullptr);
        if (rc != SQLITE_OK) return rc;
        SchemaNames names;
        if ((native || geopackage) && (rc = S_read_schema_names(db, schema, true, &names)) != SQLITE_OK) return rc;
        const bool main = S_equal_nocase(schema, "main");
        if (main && !temp_read && (native || geopackage)) {
            if ((rc = S_read_schema_names(db, u"temp", false, &temp)) != SQLITE_OK) return rc;
            temp_read = true;
        }
        // The facts kept for this database's tables; those of tables no longer registered go.
        auto& kept = cache->schemas[schema];
        std::unordered_map<Text, TableFactsCache::Table> used;
        // Columns seen, as "table\0column" folded: a second registration of one column (names
        // differing in case) keeps the checks of the first.
        std::unordered_set<Text> seen;
        for (const bool gpkg : {false, true}) {
            if (!(gpkg ? geopackage : native)) continue;
            out->watched.emplace_back(schema, gpkg);
            std::vector<Column> registered;
            if ((rc = S_registered_columns(db, schema, gpkg, &registered)) != SQLITE_OK) return rc;
            std::unordered_set<Text> indexed;
            if (gpkg && (rc = S_geopackage_indexed_columns(db, schema, &indexed)) != SQLITE_OK) return rc;
            for (Column& c : registered) {
                const Text table = S_ascii_lower(c.table);
                const Text key = table + u'\0' + S_ascii_lower(c.column);
                const auto found = names.tables.find(table);
                if (found == names.tables.end() || !found->second.plain || seen.count(key)) continue;
                auto in_use = used.find(table);
                if (in_use == used.end()) {
                    auto old = kept.find(table);
                    in_use = used.emplace(table, old != kept.end() ? old->second : TableFactsCache::Table())
                                 .first;
                }
                bool has_column = false;
                rc = S_column_facts(db, schema, c.table, found->second.sql, c.column, &in_use->second, &has_column,
                                    &c.generated, &c.without_rowid);
                if (rc != SQLITE_OK) return rc;
                if (!has_column) continue;
                seen.insert(key);
                if (gpkg) c.indexed = indexed.count(key) > 0;
                // An index the catalog declares whose triggers went with the table (dropped and
                // made again): writes are refused until the index is made again.
                c.index_lost = c.indexed && !names.triggers.count(S_ascii_lower(S_index_trigger_name(c)));
                if (main) c.shadowed = temp.tables.count(table) > 0;
                out->columns.push_back(c);
            }
        }
        kept = std::move(used);
    }
    return SQLITE_OK;
}

}  // namespace column_checks
