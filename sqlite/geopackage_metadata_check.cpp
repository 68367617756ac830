// CheckGpkgMetadata: audits the GeoPackage catalog of one schema against the compiled-in
// expected schema (columns, types, NOT NULL, defaults, primary keys, foreign keys, UNIQUE
// constraints; what the standard's versions and GDAL's validator allow passes), runs SQLite's foreign-key and integrity checks, and checks the
// catalog's contents: the required spatial-reference rows (and on request every definition),
// the tables of gpkg_contents, the R-tree tables gpkg_extensions promises, and every
// gpkg_geometry_columns row with, on request, the geometries themselves. Names read from the
// file reach SQL only as quoted identifiers or bound values.
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <span>
#include <string>
#include <vector>
#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_memory.h"
#include "crs/core/qo_metadata.h"
#include "crs/core/qo_object.h"
#include "crs/db/qo_factory.h"
#include "sqlite/catalog_sql.h"
#include "sqlite/db_queries.h"
#include "sqlite/error_reporting.h"
#include "sqlite/geopackage_checks.h"
#include "sqlite/sql_identifiers.h"

namespace geopackage_metadata_check {

using namespace catalog_sql;

// What a column's default must be: none, default_text, or default_text or none (the standard
// writes the default; tables of older versions, ours included, have none).
constexpr int kNoDefault = 0, kDefault = 1, kDefaultOrNone = 2;

// An expected column. The standard allows id of gpkg_metadata with or without AUTOINCREMENT:
// nothing is asked of it beyond its primary-key position.
struct ExpectedColumn {
    // Compared without regard to case, like the type.
    const char* name;
    const char* type;
    // Where this is 0 the column must allow NULL: a stricter declaration is reported too.
    int not_null;
    int has_default;  // kNoDefault, kDefault or kDefaultOrNone
    // Compared exactly, case and spacing included, after the quotes are taken off the declared
    // default. It is ignored when has_default is kNoDefault.
    const char* default_text;
    int pk;  // primary-key position, 0 for none
    // A column found under either name counts as present. If neither is there, the report asks for
    // the first name.
    const char* other_name = nullptr;  // the column's name in other versions of the standard
};

struct ExpectedForeignKey {
    // The parent table. from is the column of the checked table and to the column of the parent.
    const char* table;
    const char* from;
    const char* to;
    bool optional = false;  // the standard's later versions leave it out: checked only when present
};

// Written without outer parentheses, the way SQLite's table_info gives the text of an expression
// default.
const char* const kTimestampDefault = "strftime('%Y-%m-%dT%H:%M:%fZ','now')";

// A row reads name, type, NOT NULL, default code, default text and primary-key position. Here the
// key is (table_name, column_name) at positions 1 and 2.
constexpr ExpectedColumn Geocol_Column_List[] = {
    {"table_name", "TEXT", 1, 0, "", 1},     {"column_name", "TEXT", 1, 0, "", 2},
    {"geometry_type_name", "TEXT", 1, 0, "", 0}, {"srs_id", "INTEGER", 1, 0, "", 0},
    {"z", "TINYINT", 1, 0, "", 0},           {"m", "TINYINT", 1, 0, "", 0}};
const ExpectedColumn Spatref_Column_List[] = {
    {"srs_name", "TEXT", 1, 0, "", 0},    {"srs_id", "INTEGER", 1, 0, "", 1},
    {"organization", "TEXT", 1, 0, "", 0}, {"organization_coordsys_id", "INTEGER", 1, 0, "", 0},
    {"definition", "TEXT", 1, 0, "", 0},   {"description", "TEXT", 0, 0, "", 0}};
const ExpectedColumn Contents_Column_List[] = {
    {"table_name", "TEXT", 1, 0, "", 1},  {"data_type", "TEXT", 1, 0, "", 0},
    {"identifier", "TEXT", 0, 0, "", 0},  {"description", "TEXT", 0, 1, "", 0},
    {"last_change", "DATETIME", 1, 1, kTimestampDefault, 0},
    {"min_x", "DOUBLE", 0, 0, "", 0},     {"min_y", "DOUBLE", 0, 0, "", 0},
    {"max_x", "DOUBLE", 0, 0, "", 0},     {"max_y", "DOUBLE", 0, 0, "", 0},
    {"srs_id", "INTEGER", 0, 0, "", 0}};
// No primary key is expected. Uniqueness is asked for through Extensions_UC_List instead.
const ExpectedColumn Extensions_Column_List[] = {
    {"table_name", "TEXT", 0, 0, "", 0}, {"column_name", "TEXT", 0, 0, "", 0},
    {"extension_name", "TEXT", 1, 0, "", 0}, {"definition", "TEXT", 1, 0, "", 0},
    {"scope", "TEXT", 1, 0, "", 0}};
const ExpectedColumn Datacol_Column_List[] = {
    {"table_name", "TEXT", 1, 0, "", 1}, {"column_name", "TEXT", 1, 0, "", 2},
    {"name", "TEXT", 0, 0, "", 0},       {"title", "TEXT", 0, 0, "", 0},
    {"description", "TEXT", 0, 0, "", 0}, {"mime_type", "TEXT", 0, 0, "", 0},
    {"constraint_name", "TEXT", 0, 0, "", 0}};
// The two inclusive flags are accepted in either spelling through other_name.
const ExpectedColumn Constraints_Column_List[] = {
    {"constraint_name", "TEXT", 1, 0, "", 0}, {"constraint_type", "TEXT", 1, 0, "", 0},
    {"value", "TEXT", 0, 0, "", 0},           {"min", "NUMERIC", 0, 0, "", 0},
    {"minIsInclusive", "BOOLEAN", 0, 0, "", 0, "min_is_inclusive"}, {"max", "NUMERIC", 0, 0, "", 0},
    {"maxIsInclusive", "BOOLEAN", 0, 0, "", 0, "max_is_inclusive"}, {"description", "TEXT", 0, 0, "", 0}};
// id asks for NOT NULL, yet a plain INTEGER PRIMARY KEY passes, because S_check_column_definitions
// treats a lone row-id key as not null.
const ExpectedColumn Metadata_Column_List[] = {
    {"id", "INTEGER", 1, 0, "", 1},           {"md_scope", "TEXT", 1, 1, "dataset", 0},
    {"md_standard_uri", "TEXT", 1, 0, "", 0}, {"mime_type", "TEXT", 1, 1, "text/xml", 0},
    {"metadata", "TEXT", 1, kDefaultOrNone, "", 0}};
const ExpectedColumn Metadataref_Column_List[] = {
    {"reference_scope", "TEXT", 1, 0, "", 0}, {"table_name", "TEXT", 0, 0, "", 0},
    {"column_name", "TEXT", 0, 0, "", 0},     {"row_id_value", "INTEGER", 0, 0, "", 0},
    {"timestamp", "DATETIME", 1, 1, kTimestampDefault, 0},
    {"md_file_id", "INTEGER", 1, 0, "", 0},   {"md_parent_id", "INTEGER", 0, 0, "", 0}};
const ExpectedColumn Tileset_Column_List[] = {
    {"table_name", "TEXT", 1, 0, "", 1}, {"srs_id", "INTEGER", 1, 0, "", 0},
    {"min_x", "DOUBLE", 1, 0, "", 0},    {"min_y", "DOUBLE", 1, 0, "", 0},
    {"max_x", "DOUBLE", 1, 0, "", 0},    {"max_y", "DOUBLE", 1, 0, "", 0}};
// The key is (table_name, zoom_level), so a table that declares them in the reverse order is
// reported when positions are checked.
const ExpectedColumn Tilematrix_Column_List[] = {
    {"table_name", "TEXT", 1, 0, "", 1},      {"zoom_level", "INTEGER", 1, 0, "", 2},
    {"matrix_width", "INTEGER", 1, 0, "", 0}, {"matrix_height", "INTEGER", 1, 0, "", 0},
    {"tile_width", "INTEGER", 1, 0, "", 0},   {"tile_height", "INTEGER", 1, 0, "", 0},
    {"pixel_x_size", "DOUBLE", 1, 0, "", 0},  {"pixel_y_size", "DOUBLE", 1, 0, "", 0}};

const ExpectedForeignKey Geocol_FK_List[] = {{"gpkg_contents", "table_name", "table_name"},
                                             {"gpkg_spatial_ref_sys", "srs_id", "srs_id"}};
const ExpectedForeignKey Contents_FK_List[] = {{"gpkg_spatial_ref_sys", "srs_id", "srs_id"}};
// A missing key is accepted here, but one that is present has to match and may not carry an
// action.
const ExpectedForeignKey Datacol_FK_List[] = {{"gpkg_contents", "table_name", "table_name", true}};
// Both keys lead to the same parent column and are told apart by the from column.
const ExpectedForeignKey Metadataref_FK_List[] = {{"gpkg_metadata", "md_file_id", "id"},
                                                  {"gpkg_metadata", "md_parent_id", "id"}};
const ExpectedForeignKey Tileset_FK_List[] = {{"gpkg_contents", "table_name", "table_name"},
                                              {"gpkg_spatial_ref_sys", "srs_id", "srs_id"}};
const ExpectedForeignKey Tilematrix_FK_List[] = {{"gpkg_contents", "table_name", "table_name"}};

// table_name alone has to be unique, in addition to the two-column primary key. The index of that
// primary key does not satisfy this entry.
const char* const Geocol_UC_List[] = {"table_name"};
const char* const Extensions_UC_List[] = {"table_name", "column_name", "extension_name"};
const char* const Constraints_UC_List[] = {"constraint_name", "constraint_type", "value"};
// An INTEGER PRIMARY KEY has no index to list, so this is usually met through S_primary_key_is.
const char* const Metadata_UC_List[] = {"id"};

// The spans point at the static lists above. An empty foreign_keys or unique span makes
// S_run_checks leave the table out of that pass, so a stray foreign key on such a table is not
// looked for.
struct CatalogTableCheck {
    const char* name;
    std::span<const ExpectedColumn> columns;
    std::span<const ExpectedForeignKey> foreign_keys;
    std::span<const char* const> unique;
};

// These values index both kTables and Check::present, so the order here and the order of the rows
// in kTables must change together. A new table also needs a place in the groups of S_run_checks,
// or it stays marked absent and is not checked.
enum { kGeocols, kSpatref, kContents, kExtensions, kDatacols, kConstraints, kMetadata, kMetadataref, kTileset,
       kTilematrix, kTableCount };

const CatalogTableCheck kTables[kTableCount] = {
    {"gpkg_geometry_columns", Geocol_Column_List, Geocol_FK_List, Geocol_UC_List},
    {"gpkg_spatial_ref_sys", Spatref_Column_List, {}, {}},
    {"gpkg_contents", Contents_Column_List, Contents_FK_List, {}},
    {"gpkg_extensions", Extensions_Column_List, {}, Extensions_UC_List},
    {"gpkg_data_columns", Datacol_Column_List, Datacol_FK_List, {}},
    {"gpkg_data_column_constraints", Constraints_Column_List, {}, Constraints_UC_List},
    {"gpkg_metadata", Metadata_Column_List, {}, Metadata_UC_List},
    {"gpkg_metadata_reference", Metadataref_Column_List, Metadataref_FK_List, {}},
    {"gpkg_tile_matrix_set", Tileset_Column_List, Tileset_FK_List, {}},
    {"gpkg_tile_matrix", Tilematrix_Column_List, Tilematrix_FK_List, {}},
};

// Both spellings of the collection name pass. A name outside this list is reported as invalid, and
// its geometries are not counted.
const char* const kGeometryTypeNames[] = {"point",           "linestring",   "polygon",
                                          "multipoint",      "multilinestring", "multipolygon",
                                          "geometrycollection", "geomcollection", "geometry"};

// Markers of the failure message, by step.
enum Marker { kTableTests = 1, kColumns, kForeignKeys, kUniques, kForeignKeyCheck = 6, kIntegrity, kSpatrefRows,
              kContentsRows, kRtrees, kGeocolRows };

// One run of the check: the connection, the schema and the report (UTF-8).
struct Check {
    // Borrowed from the SQL function's context and not closed here.
    sqlite3* db;
    Text schema;
    // The checks append whole lines. If it is still empty at the end, the function answers NULL.
    std::string report;
    // Filled by the first step of S_run_checks. The later steps read it to leave out tables that
    // are not there.
    bool present[kTableCount] = {};
};

bool S_nocase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Text of a column as UTF-8; a NULL value reads as the empty text. False only when SQLite
// could not produce the text of a value (out of memory).
bool S_text(sqlite3_stmt* st, int i, std::string* out)
{
    if (sqlite3_column_type(st, i) == SQLITE_NULL) {
        out->clear();
        return true;
    }
    // The text is asked for before the byte count, because the count refers to the form the value
    // was last converted to. The pointer lasts until the next step, hence the copy.
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    if (!t) return false;
    out->assign(t, static_cast<size_t>(sqlite3_column_bytes(st, i)));
    return true;
}

// The same as UTF-16, for names that go back into SQL.
bool S_text16(sqlite3_stmt* st, int i, Text* out)
{
    if (sqlite3_column_type(st, i) == SQLITE_NULL) {
        out->clear();
        return true;
    }
    const auto* t = static_cast<const char16_t*>(sqlite3_column_text16(st, i));
    if (!t) return false;
    // SQLite counts bytes while the string counts two-byte units: 10 bytes are 5 units.
    out->assign(t, static_cast<size_t>(sqlite3_column_bytes16(st, i)) / 2);
    return true;
}

// A step answer that ends a loop: SQLITE_DONE becomes 0, anything but a row stays.
int S_end(int rc) { return rc == SQLITE_DONE ? SQLITE_OK : rc; }

// Whether a prepare failed for a missing column ("no such column:", any case).
bool S_no_such_column(sqlite3* db) { return strncasecmp(sqlite3_errmsg(db), "no such column:", 15) == 0; }

// A catalog table without the needed columns is a finding, not a failure: the callers add this
// line and answer SQLITE_OK so that the later checks still run.
void S_unable(Check& c, const char* table)
{
    c.report += std::string("Unable to examine contents of the \"") + table + "\" due to missing column or columns\n";
}

int S_table_exists(Check& c, const Text& table, bool* exists)
{
    // Looks for one name, so the other two slots are null. After an error the answer reads as
    // false, so callers test the code first.
    int found = 0;
    const int rc = S_test_for_tables(c.db, c.schema.c_str(), table.c_str(), nullptr, nullptr, &found, nullptr, nullptr);
    *exists = found != 0;
    return rc;
}

// Prepares a pragma table function with (object name, schema) bound.
int S_pragma(Check& c, Statement& st, const char16_t* sql, const Text& object)
{
    // The SQL must use ?1 for the object and ?2 for the schema. Numbered parameters let one text
    // name them more than once, as the column query does.
    int rc = st.prepare(c.db, sql);
    if (rc == SQLITE_OK) rc = st.bind(1, object);
    if (rc == SQLITE_OK) rc = st.bind(2, c.schema);
    return rc;
}

// Walks the columns the table really has, compares each with its expected entry, and then reports
// the expected ones that were not met. With positions false, only membership of the primary key is
// compared, not the place in it.
int S_check_column_definitions(Check& c, const CatalogTableCheck& t, bool positions)
{
    Statement st;
    // The subquery repeats the number of key columns in every row as result column 5. It is needed
    // to tell a lone INTEGER PRIMARY KEY from a member of a longer key.
    int rc = S_pragma(c, st,
                      u"SELECT name,type,\"notnull\",dflt_value,pk,(SELECT count(*) FROM pragma_table_info(?1,?2) "
                      u"WHERE pk > 0) FROM pragma_table_info(?1,?2)",
                      S_ascii(t.name));
    if (rc != SQLITE_OK) return rc;
    std::vector<bool> seen(t.columns.size(), false);
    const std::string table = t.name;
    while ((rc = st.step()) == SQLITE_ROW) {
        sqlite3_stmt* s = st.get();
        std::string name, type;
        if (!S_text(s, 0, &name) || !S_text(s, 1, &type)) return SQLITE_NOMEM;
        size_t i = 0;
        // Stops at the first entry that has the name in either spelling. If none has it, i ends at
        // the list's size.
        while (i < t.columns.size() && !S_nocase(name, t.columns[i].name) &&
               !(t.columns[i].other_name && S_nocase(name, t.columns[i].other_name)))
            ++i;
        if (i == t.columns.size()) {
            c.report += "Unexpected column \"" + name + "\" encountered in GeoPackage table \"" + table + "\"\n";
            // There is nothing to compare an unknown column with, so it gets this one line. It is
            // not marked in seen.
            continue;
        }
        seen[i] = true;
        const ExpectedColumn& e = t.columns[i];
        // Ends inside an open quotation mark: each message below begins with the closing one.
        const std::string head = "Column \"" + name + "\" encountered in GeoPackage table \"" + table;
        if (!S_nocase(type, e.type))
            c.report += head + "\" is expected to be type \"" + e.type + "\" but is defined as type \"" + type + "\"\n";
        const int pk = sqlite3_column_int(s, 4);
        // A lone INTEGER PRIMARY KEY is the row id, which holds no NULL whatever it declares.
        const bool row_id = pk == 1 && sqlite3_column_int(s, 5) == 1 && S_nocase(type, "INTEGER");
        // For "id INTEGER PRIMARY KEY" the notnull column is 0 but row_id holds, so the value is 1
        // and no line is written. In a key of two columns row_id is false and the declaration
        // decides.
        const int not_null = sqlite3_column_int(s, 2) || row_id;
        if (e.not_null && !not_null) c.report += head + "\" is expected to disallow NULLS but allows them\n";
        if (!e.not_null && not_null) c.report += head + "\" is expected to allow NULLS but disallows them\n";
        // The default arrives as SQL source text, so a string default still has its quotes:
        // 'dataset' is nine characters here and seven in default_text. The quotes have to go
        // before the comparison.
        if (sqlite3_column_type(s, 3) == SQLITE_TEXT) {
            std::string raw;
            if (!S_text(s, 3, &raw)) return SQLITE_NOMEM;
            // One byte more than the source leaves room for the terminator. The string is then cut
            // to the length really written, since trailing zeros would make the comparison fail.
            std::string dequoted(raw.size() + 1, '\0');
            S_dequote_and_copy(raw.c_str(), dequoted.data());
            dequoted.resize(strlen(dequoted.c_str()));
            if (e.has_default != kNoDefault && dequoted != e.default_text)
                c.report += head + "\" is expected have a default value of \"" + e.default_text + "\" but has one of \"" +
                            dequoted + "\"\n";
            if (e.has_default == kNoDefault)
                c.report += head + "\" is not expected to have a default value, but has one of \"" + dequoted + "\"\n";
        } else if (sqlite3_column_type(s, 3) == SQLITE_NULL && e.has_default == kDefault) {
            // Absence is reported for kDefault alone. kDefaultOrNone accepts it and compares the
            // text just when there is one.
            c.report += head + "\" is expected have a default value of \"" + e.default_text + "\" but has none\n";
        }
        // If zoom_level stands first in the key, pk is 1 where 2 is expected and both numbers are
        // reported. If one side is 0, the column is missing from the key or does not belong in it,
        // and the message says which.
        if (positions && pk != e.pk) {
            if (pk && e.pk)
                c.report += head + "\" is expected have a primary key position of " + std::to_string(e.pk) +
                            " but has one of " + std::to_string(pk) + "\n";
            else if (e.pk)
                c.report += head + "\" is expected have a primary key position of " + std::to_string(e.pk) +
                            " but is not a member of the primary key\n";
            else
                c.report += head + "\" not is expected to be a member of the primary key, but has a primary key position of " +
                            std::to_string(pk) + "\n";
        } else if (!positions && (pk != 0) != (e.pk != 0)) {
            c.report += head + (e.pk ? "\" is expected to be a member of the primary key, but is not\n"
                                     : "\" not is expected to be a member of the primary key, but is\n");
        }
    }
    // A loop that ended for another reason than the last row stops here, as columns not yet read
    // would otherwise be reported as missing.
    if ((rc = S_end(rc)) != SQLITE_OK) return rc;
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (!seen[i])
            c.report += std::string("Required column \"") + t.columns[i].name + "\" not found in GeoPackage table \"" +
                        table + "\"\n";
    return SQLITE_OK;
}

// For example FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id). Found and required
// keys go through here, so they read alike in the report.
std::string S_key_text(const std::string& from, const std::string& table, const std::string& to)
{
    return "FOREIGN KEY (" + from + ") REFERENCES " + table + " (" + to + ")";
}

// Works like the column check: keys that are present are matched against the list, then the list
// is searched for entries not met. A match needs parent, from and to together, any case.
int S_check_fk_definitions(Check& c, const CatalogTableCheck& t)
{
    Statement st;
    int rc = S_pragma(c, st, u"SELECT \"table\",\"from\",\"to\",on_update,on_delete FROM pragma_foreign_key_list(?1,?2)",
                      S_ascii(t.name));
    if (rc != SQLITE_OK) return rc;
    std::vector<bool> seen(t.foreign_keys.size(), false);
    const std::string table = t.name;
    while ((rc = st.step()) == SQLITE_ROW) {
        // A key that names no parent column ("to" NULL) refers to the parent's primary key.
        std::string parent, from, to, on_update, on_delete;
        sqlite3_stmt* s = st.get();
        if (!S_text(s, 0, &parent) || !S_text(s, 1, &from) || !S_text(s, 2, &to) || !S_text(s, 3, &on_update) ||
            !S_text(s, 4, &on_delete))
            return SQLITE_NOMEM;
        const std::string key = S_key_text(from, parent, to);
        size_t i = 0;
        while (i < t.foreign_keys.size() &&
               !(S_nocase(parent, t.foreign_keys[i].table) && S_nocase(from, t.foreign_keys[i].from) &&
                 S_nocase(to, t.foreign_keys[i].to)))
            ++i;
        if (i == t.foreign_keys.size()) {
            c.report += "Unexpected foreign key \"" + key + "\" encountered in GeoPackage table \"" + table + "\"\n";
            // The actions of an unknown key are not examined, as the key itself is already
            // reported.
            continue;
        }
        seen[i] = true;
        const std::string head = "Foreign key \"" + key + "\" encountered in GeoPackage table \"" + table;
        // SQLite lists NO ACTION when a key declares no clause, so a line appears just for a key
        // that asks for something else, such as CASCADE.
        if (!S_nocase(on_update, "NO ACTION")) c.report += head + "\" has an unexpected ON UPDATE action\n";
        if (!S_nocase(on_delete, "NO ACTION")) c.report += head + "\" has an unexpected ON DELETE action\n";
    }
    if ((rc = S_end(rc)) != SQLITE_OK) return rc;
    // Optional keys that are absent are passed over in silence.
    for (size_t i = 0; i < t.foreign_keys.size(); ++i)
        if (!seen[i] && !t.foreign_keys[i].optional) {
            const ExpectedForeignKey& k = t.foreign_keys[i];
            c.report += "Required foreign key \"" + S_key_text(k.from, k.table, k.to) +
                        "\" not found in GeoPackage table \"" + table + "\"\n";
        }
    return SQLITE_OK;
}

// Pairs of equal names (any case) between an index's columns and a list of names.
size_t S_pairs(const std::vector<std::string>& columns, const std::vector<const char*>& names)
{
    // With distinct names on both sides and equal sizes, as many pairs as names means the same set
    // in whatever order. An index on (extension_name, table_name, column_name) makes three pairs
    // with the list of gpkg_extensions and matches. One on (table_name, scope, extension_name)
    // makes two and does not.
    size_t n = 0;
    for (const std::string& column : columns)
        for (const char* name : names) n += S_nocase(column, name);
    return n;
}

std::string S_joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}

// Whether the table's primary key is made of exactly the NAMES: an INTEGER PRIMARY KEY (the
// row id, as GDAL writes gpkg_metadata's id) is unique without an index of its own.
int S_primary_key_is(Check& c, const CatalogTableCheck& t, const std::vector<const char*>& names, bool* is)
{
    Statement st;
    int rc = S_pragma(c, st, u"SELECT name FROM pragma_table_info(?1,?2) WHERE pk > 0", S_ascii(t.name));
    if (rc != SQLITE_OK) return rc;
    // The order of the key does not matter here, since S_pairs compares sets.
    std::vector<std::string> key;
    while ((rc = st.step()) == SQLITE_ROW) {
        std::string column;
        if (!S_text(st.get(), 0, &column)) return SQLITE_NOMEM;
        key.push_back(column);
    }
    if ((rc = S_end(rc)) != SQLITE_OK) return rc;
    *is = key.size() == names.size() && S_pairs(key, names) == names.size();
    return SQLITE_OK;
}

// Sorts the unique indexes of the table into the required one, the one behind the primary key, and
// unexpected ones. The required one may also be the primary key itself, which is tried last.
int S_check_uc_definitions(Check& c, const CatalogTableCheck& t)
{
    std::vector<const char*> key, expected(t.unique.begin(), t.unique.end());
    // The expected primary key is collected because SQLite lists the automatic index behind it
    // along with the others, and that index must not be reported as unexpected.
    for (const ExpectedColumn& e : t.columns)
        if (e.pk) key.push_back(e.name);
    Statement list;
    int rc = S_pragma(c, list, u"SELECT name,\"unique\" FROM pragma_index_list(?1,?2)", S_ascii(t.name));
    if (rc != SQLITE_OK) return rc;
    bool found = false;
    while ((rc = list.step()) == SQLITE_ROW) {
        // Ordinary indexes are free to exist, so they are passed over.
        if (!sqlite3_column_int(list.get(), 1)) continue;
        Text index;
        if (!S_text16(list.get(), 0, &index)) return SQLITE_NOMEM;
        // The index name comes from the file: it is bound, never pasted into the text.
        Statement info;
        int irc = S_pragma(c, info, u"SELECT name FROM pragma_index_info(?1,?2)", index);
        if (irc != SQLITE_OK) return irc;
        std::vector<std::string> columns;
        while ((irc = info.step()) == SQLITE_ROW) {
            std::string column;  // an expression column has no name: the empty text
            if (!S_text(info.get(), 0, &column)) return SQLITE_NOMEM;
            columns.push_back(column);
        }
        if ((irc = S_end(irc)) != SQLITE_OK) return irc;
        // In gpkg_geometry_columns a unique index on (table_name) is the required one, and one on
        // (table_name, column_name) equals the key and passes silently. A unique index on (srs_id)
        // is neither and is reported.
        if (columns.size() == expected.size() && S_pairs(columns, expected) == expected.size()) {
            found = true;
        } else if (!(columns.size() == key.size() && S_pairs(columns, key) == key.size())) {
            c.report += "Unexpected UNIQUE constraint or index on (" + S_joined(columns) +
                        ") encountered in GeoPackage table \"" + std::string(t.name) + "\"\n";
        }
    }
    if ((rc = S_end(rc)) != SQLITE_OK) return rc;
    // Asked just when no index matched. A row-id key has no entry in the index list, so without
    // this a valid gpkg_metadata would be reported as lacking its constraint.
    if (!found && (rc = S_primary_key_is(c, t, expected, &found)) != SQLITE_OK) return rc;
    if (!found) {
        std::vector<std::string> names(expected.begin(), expected.end());
        c.report += "Required UNIQUE constraint or index on (" + S_joined(names) + ") missing from GeoPackage table \"" +
                    std::string(t.name) + "\"\n";
    }
    return SQLITE_OK;
}

int S_foreign_key_check(Check& c)
{
    Statement st;
    int rc = st.prepare(c.db, u"PRAGMA " + S_ident(c.schema) + u".foreign_key_check");
    if (rc != SQLITE_OK) return rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        std::string table, parent;
        // The result columns are the child table, the row id, the parent table and the number of
        // the key. The row id is NULL for a table without row ids and then reads as 0.
        if (!S_text(st.get(), 0, &table) || !S_text(st.get(), 2, &parent)) return SQLITE_NOMEM;
        c.report += "Invalid Foreign Key value in table \"" + table + "\", rowid " +
                    std::to_string(sqlite3_column_int64(st.get(), 1)) + " referencing table \"" + parent + "\"\n";
    }
    return S_end(rc);
}

int S_integrity_check(Check& c)
{
    Statement st;
    int rc = st.prepare(c.db, u"PRAGMA " + S_ident(c.schema) + u".integrity_check");
    if (rc != SQLITE_OK) return rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        std::string line;
        if (!S_text(st.get(), 0, &line)) return SQLITE_NOMEM;
        // A sound database gives the single row "ok". Otherwise the rows describe problems, and
        // each becomes a line of the report.
        if (line == "ok") return SQLITE_OK;
        // A page SQLite could not read for want of memory is no damage of the file.
        if (line.find("error code=" + std::to_string(SQLITE_NOMEM)) != std::string::npos) return SQLITE_NOMEM;
        c.report += line + "\n";
    }
    return S_end(rc);
}

// The code a parsed definition identifies: the factory's, else its authority's.
int S_identified_code(void* object)
{
    // 0 stands for no code found: the callers report it as an unidentifiable definition. The
    // authority is asked just when the factory gives 0, and it may be absent.
    int code = qo_factory_code(object);
    if (code == 0) {
        if (qo_authority* a = qo_object_authority(object)) code = qo_authority_authcode(a);
    }
    return code;
}

// A definition parsed quietly (problems stay in the local record, not the log).
void* S_parse(const std::string& definition, const char* authority)
{
    // The error record lives only for this call, so callers learn of a failure through the null
    // result and not through its reason.
    qo_errext err{};
    return qo_coordsys_from_string_auth_errext(definition.c_str(), authority, &err);
}

struct ObjectHolder {
    // May be null. Holding the object here frees it on the early returns too. The holder must not
    // be copied, as both copies would delete the same object.
    void* object;
    ~ObjectHolder()
    {
        if (object) qo_object_del(object);
    }
};

// Handles the two kinds of rows that the required query selects: the undefined systems -1 and 0,
// which are compared field by field, and EPSG 4326, whose definition has to parse and identify as
// that code.
void S_required_row(Check& c, int64_t srs_id, const std::string& organization, int64_t code,
                    const std::string& definition)
{
    if (srs_id == -1 || srs_id == 0) {
        // These comparisons are exact, case included. For -1 and 0 the organization's code must
        // equal the srs_id itself.
        const bool org_bad = organization != "NONE", code_bad = code != srs_id, def_bad = definition != "undefined";
        if (!org_bad && !code_bad && !def_bad) return;
        std::string line = "Required record with an srs_id of " + std::to_string(srs_id) + " has ";
        if (org_bad) {
            line += "an incorrect organization of \"" + organization;
            // The bad fields are joined into one line, and the last of them writes the line's end.
            // With all three bad, the organization is followed by a comma, the code by "and", and
            // the definition closes the line.
            line += code_bad && def_bad ? "\", " : code_bad || def_bad ? "\"and " : "\"\n";
        }
        if (code_bad) line += "an incorrect organization_coordsys_id of " + std::to_string(code) + (def_bad ? " and " : "\n");
        if (def_bad) line += "an incorrect definition of \"" + definition + "\"\n";
        c.report += line;
        return;
    }
    // A row gets here through its organization and code, so its srs_id can be another number. That
    // is why the message names organization_coordsys_id.
    const char* head = "Required spatial reference system record with a organization_coordsys_id of 4326 has ";
    ObjectHolder parsed{S_parse(definition, "EPSG")};
    if (!parsed.object) {
        c.report += std::string(head) + "an unparsable definition field\n";
        return;
    }
    // The code is asked for just when this status bit is set. Otherwise it counts as 0, which is
    // reported as parsable but unidentifiable.
    const int identified = (qo_object_status(parsed.object) & 2) ? S_identified_code(parsed.object) : 0;
    if (identified == 0) c.report += std::string(head) + "a parsable, but unidentifiable definition\n";
    else if (identified != 4326)
        c.report += std::string(head) + "a parsable definition, but identifies as sys_id " + std::to_string(identified) + "\n";
}

// Rows of an organization other than EPSG and TOLV just have to parse. For those two, the code
// that the definition identifies is also compared with organization_coordsys_id.
void S_any_row(Check& c, int64_t srs_id, const std::string& organization, int64_t code, const std::string& definition)
{
    const std::string head = "Spatial reference system record with a srs_id of " + std::to_string(srs_id);
    const bool epsg = S_nocase(organization, "EPSG");
    if (!epsg && !S_nocase(organization, "TOLV")) {
        ObjectHolder parsed{S_parse(definition, nullptr)};
        if (!parsed.object) c.report += head + " has an unparsable definition field\n";
        return;
    }
    // EPSG is passed on as the authority for the parse. TOLV rows are parsed without one.
    ObjectHolder parsed{S_parse(definition, epsg ? "EPSG" : nullptr)};
    if (!parsed.object) {
        c.report += head + " has an unparsable definition field\n";
        return;
    }
    // Any of the low seven status bits is enough here, which is wider than the single bit
    // S_required_row asks for.
    const int identified = (qo_object_status(parsed.object) & 0x7F) ? S_identified_code(parsed.object) : 0;
    if (identified == 0) {
        c.report += head + " has a parsable, but unidentifiable definition\n";
        return;
    }
    // A code can have been replaced by another. When the identified code differs from srs_id, the
    // code-change lookup may supply a second number. The row passes if organization_coordsys_id
    // equals the identified code or that second one.
    int64_t alternative = -1;
    if (identified != srs_id) {
        qo_codechange_auth old_side{}, new_side{};
        if (qo_factory_codechange_lookup_old(3, identified, &old_side, &new_side) == 0) alternative = new_side.code;
    }
    if (code != identified && code != alternative)
        c.report += head + " has an organization_coordsys_id of " + std::to_string(code) +
                    " but matches organization_coordsys_id of " + std::to_string(identified) + "\n";
}

// Runs a spatial-reference query and hands each row to VISIT.
template <typename Visit>
int S_srs_rows(Check& c, const Text& sql, Visit visit)
{
    Statement st;
    int rc = st.prepare(c.db, sql);
    if (rc != SQLITE_OK) return rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        std::string organization, definition;
        if (!S_text(st.get(), 1, &organization) || !S_text(st.get(), 3, &definition)) return SQLITE_NOMEM;
        visit(sqlite3_column_int64(st.get(), 0), organization, sqlite3_column_int64(st.get(), 2), definition);
    }
    return S_end(rc);
}

// Runs the required rows first and the full pass just on request. The second pass visits the
// required 4326 row again, so a definition that cannot be parsed can be reported by both.
int S_check_spatref_rows(Check& c, bool test_srs)
{
    const Text table = S_qualified(c.schema, u"gpkg_spatial_ref_sys");
    const Text required = u"SELECT srs_id,organization,organization_coordsys_id,definition FROM   " + table +
                          u" WHERE  srs_id IN (0,-1) OR (organization_coordsys_id = 4326 AND organization = 'EPSG' "
                          u"COLLATE NOCASE) ORDER BY organization_coordsys_id";
    int rc = S_srs_rows(c, required, [&](int64_t id, const std::string& org, int64_t code, const std::string& def) {
        S_required_row(c, id, org, code, def);
    });
    // The missing column would stop the second query as well, so this also ends the optional pass.
    // Other errors go up as failures.
    if (rc == SQLITE_ERROR && S_no_such_column(c.db)) {
        S_unable(c, "gpkg_spatial_ref_sys");
        return SQLITE_OK;
    }
    if (rc != SQLITE_OK || !test_srs) return rc;
    // Rows whose definition is the word undefined have nothing to parse and are left out by the
    // query.
    const Text all = u"SELECT srs_id,organization,organization_coordsys_id,definition FROM   " + table +
                     u" WHERE  definition <> 'undefined'ORDER BY srs_id";
    return S_srs_rows(c, all, [&](int64_t id, const std::string& org, int64_t code, const std::string& def) {
        S_any_row(c, id, org, code, def);
    });
}

// A definition that memory kept from being parsed or identified is no finding about its row.
int S_check_spatref_contents(Check& c, bool test_srs)
{
    // The parser answers null for a bad definition and for lack of memory alike. Comparing the
    // count of refused allocations before and after tells them apart: if it changed, the whole
    // step fails with SQLITE_NOMEM and its lines do not reach the user.
    const unsigned long refusals = qo_mem_refusals();
    const int rc = S_check_spatref_rows(c, test_srs);
    return rc == SQLITE_OK && qo_mem_refusals() != refusals ? SQLITE_NOMEM : rc;
}

int S_check_contents(Check& c)
{
    Statement st;
    int rc = st.prepare(c.db, u"SELECT table_name,data_type FROM   " + S_qualified(c.schema, u"gpkg_contents") + u" ");
    // Preparing is where SQLite resolves column names, so a missing column shows up here and not
    // while stepping.
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_ERROR && S_no_such_column(c.db)) {
            S_unable(c, "gpkg_contents");
            return SQLITE_OK;
        }
        return rc;
    }
    while ((rc = st.step()) == SQLITE_ROW) {
        Text table;
        std::string data_type;
        if (!S_text16(st.get(), 0, &table) || !S_text(st.get(), 1, &data_type)) return SQLITE_NOMEM;
        bool exists = false;
        // A NULL name reads as empty and counts as not found without a lookup.
        if (table.empty()) exists = false;
        else if (int trc = S_table_exists(c, table, &exists)) return trc;
        if (!exists)
            c.report += "Table \"" + S_utf8(table) + "\" of type \"" + data_type +
                        "\" is referenced in gpkg_contents but is not found in database\n";
    }
    return S_end(rc);
}

int S_check_rtrees(Check& c)
{
    Statement st;
    int rc = st.prepare(c.db, u"SELECT table_name,column_name FROM   " + S_qualified(c.schema, u"gpkg_extensions") +
                                  u" WHERE  extension_name = 'gpkg_rtree_index'");
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_ERROR && S_no_such_column(c.db)) {
            S_unable(c, "gpkg_extensions");
            return SQLITE_OK;
        }
        return rc;
    }
    while ((rc = st.step()) == SQLITE_ROW) {
        Text table, column;
        if (!S_text16(st.get(), 0, &table) || !S_text16(st.get(), 1, &column)) return SQLITE_NOMEM;
        // The index table's name is not stored in the catalog row. It is built from the table and
        // column names, and the existence test then uses that name.
        const Text rtree = S_rtree_name(true, table, column);
        bool exists = false;
        if (int trc = S_table_exists(c, rtree, &exists)) return trc;
        if (!exists)
            c.report += "Table \"" + S_utf8(table) + "\" is supposed to have a spatial index table for geometry column\"" +
                        S_utf8(column) + "\" but spatial index table \"" + S_utf8(rtree) + "\" is not found in database\n";
    }
    return S_end(rc);
}

// The declared type of the column (at most 32 characters); *column_found false when the
// table has no such column, *table_missing when the table has no columns and does not exist.
int S_declared_type(Check& c, const Text& table, const std::string& column, std::string* declaration,
                    bool* column_found, bool* table_missing)
{
    // The outputs are reset first, so they hold defined values on the error returns as well.
    declaration->clear();
    *column_found = *table_missing = false;
    Statement st;
    int rc = S_pragma(c, st, u"SELECT name,type FROM pragma_table_info(?1,?2)", table);
    // Lack of memory is the one code given back here. After another failed prepare the loop does
    // not run, and the existence test below decides.
    if (rc == SQLITE_NOMEM) return rc;
    bool any = false;
    while (rc == SQLITE_OK && (rc = st.step()) == SQLITE_ROW) {
        // The loop condition wants SQLITE_OK before it steps again, so the row code is set back
        // each time round.
        rc = SQLITE_OK;
        any = true;
        std::string name, type;
        if (!S_text(st.get(), 0, &name) || !S_text(st.get(), 1, &type)) return SQLITE_NOMEM;
        // The first column of that name wins. The cut at 32 characters leaves the known type names
        // whole, the longest being geometrycollection with 18.
        if (!*column_found && S_nocase(name, column.c_str())) {
            *column_found = true;
            *declaration = type.substr(0, 32);
        }
    }
    rc = S_end(rc);
    if (rc == SQLITE_NOMEM) return rc;
    // No rows can mean that the table is absent or that its columns could not be listed. Just the
    // first sets table_missing, so existence is looked up separately. An empty name counts as
    // missing without a lookup.
    if (!any) {
        bool exists = false;
        if (int trc = table.empty() ? SQLITE_OK : S_table_exists(c, table, &exists)) return trc;
        *table_missing = !exists;
    }
    return SQLITE_OK;
}

// Runs a query that yields one number. The values are bound from parameter 1 on in list order, and
// the first failure ends the binding. After a failure n is 0, so the code has to be looked at.
int S_count(Check& c, const Text& sql, std::initializer_list<Value> values, int64_t* n)
{
    Statement st;
    int rc = st.prepare(c.db, sql);
    int index = 0;
    for (const Value& v : values) {
        if (rc != SQLITE_OK) break;
        rc = v.kind == Value::kText ? st.bind(++index, v.text) : st.bind(++index, v.integer);
    }
    if (rc == SQLITE_OK) rc = st.step();
    *n = rc == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Counts four kinds of problem with one query each and reports them in a single line. The queries
// run over the whole table, which is why the caller asks for this just on request.
int S_geometry_counts(Check& c, const Text& table, const Text& column, const Text& type_name, int64_t srs_id,
                      const std::string& head)
{
    const Text from = u"SELECT COUNT(*) FROM " + S_qualified(c.schema, table) + u" WHERE ";
    // Table and column names come from the file and cannot be bound, so they go in quoted. The
    // srs_id and the type name are values and are bound.
    const Text col = S_ident(column);
    int64_t counts[4] = {0, 0, 0, 0};
    // The other three queries ask for ST_IsValid first, so a shape counted here is not counted
    // again below. A valid shape can still appear in more than one of those three.
    int rc = S_count(c, from + u"NOT ST_IsValid (" + col + u")", {}, &counts[0]);
    if (rc == SQLITE_OK)
        rc = S_count(c, from + u"ST_IsValid (" + col + u") AND (ST_SRID(" + col + u") <> ?)", {Value(srs_id)}, &counts[1]);
    if (rc == SQLITE_OK)
        rc = S_count(c, from + u"ST_IsValid (" + col + u") AND NOT GPKG_IsAssignable (?,ST_GeometryType(" + col + u"))",
                     {Value(type_name)}, &counts[2]);
    if (rc == SQLITE_OK)
        rc = S_count(c, from + u"ST_IsValid (" + col + u") AND CheckGpkgGeometry (" + col + u") != 'OK' ", {},
                     &counts[3]);
    if (rc != SQLITE_OK) return rc;
    // In the order of counts, which the loop below pairs by index.
    static const char* const kWords[4] = {" invalid shapes", " shapes with the wrong srs_id",
                                          " shapes with the wrong geometry type",
                                          " shapes that violate OGC geometry assertions"};
    std::string found;
    // Counts of 0 are left out. With counts of 2, 1, 0 and 0 the text is "2 invalid shapes, 1
    // shapes with the wrong srs_id".
    for (int i = 0; i < 4; ++i)
        if (counts[i] > 0) found += (found.empty() ? "" : ", ") + std::to_string(counts[i]) + kWords[i];
    if (!found.empty())
        c.report += "The contents of the geometry column for table \"" + head + " has the following problems: " + found + "\n";
    return SQLITE_OK;
}

// For each catalog row, gathers the problems of the entry itself into one line and then, on
// request, has the geometries of that column counted. The name of the type column is passed in and
// not fixed here.
int S_check_geocol_contents(Check& c, const char* type_column, bool test_geometries)
{
    Statement st;
    int rc = st.prepare(c.db, u"SELECT table_name,column_name," + S_ident(S_ascii(type_column)) + u",z,m,srs_id FROM   " +
                                  S_qualified(c.schema, u"gpkg_geometry_columns") + u" ");
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_ERROR && S_no_such_column(c.db)) {
            S_unable(c, "gpkg_geometry_columns");
            return SQLITE_OK;
        }
        return rc;
    }
    while ((rc = st.step()) == SQLITE_ROW) {
        sqlite3_stmt* s = st.get();
        Text table16, column16, type16;
        // The UTF-16 forms go back into SQL and lookups. The UTF-8 copies made below serve
        // comparisons and the report.
        if (!S_text16(s, 0, &table16) || !S_text16(s, 1, &column16) || !S_text16(s, 2, &type16)) return SQLITE_NOMEM;
        const std::string table = S_utf8(table16), column = S_utf8(column16), type = S_utf8(type16);
        const int z = sqlite3_column_int(s, 3), m = sqlite3_column_int(s, 4);
        const int64_t srs_id = sqlite3_column_int64(s, 5);
        std::string declaration;
        bool column_found = false, table_missing = false;
        if (int drc = S_declared_type(c, table16, column, &declaration, &column_found, &table_missing)) return drc;
        bool known_type = false;
        for (const char* name : kGeometryTypeNames) known_type = known_type || S_nocase(type, name);
        std::vector<std::string> problems;
        if (table_missing) problems.push_back("table does not exist");
        if (table_missing) problems.push_back("column not present in table");
        if (!known_type) problems.push_back("invalid geometry type name \"" + type + "\"");
        // Compared without regard to case. A column that was not found leaves the declaration
        // empty, so it shows up here as a mismatch with an empty declaration.
        if (!table_missing && !S_nocase(declaration, type.c_str()))
            problems.push_back("geometry type name \"" + type + "\" doesn't match column declaration \"" + declaration +
                               "\"");
        // The cast lets one comparison cover both ends: -1 becomes 4294967295 and is reported like
        // 3.
        if (static_cast<unsigned>(z) > 2) problems.push_back("z code should be 0, 1 or 2, but is " + std::to_string(z));
        if (static_cast<unsigned>(m) > 2) problems.push_back("m code should be 0, 1 or 2, but is " + std::to_string(m));
        // The opening quotation mark before the table name stands in the messages that use this
        // text, here and in S_geometry_counts.
        const std::string head = table + "\", column \"" + column + "\"";
        if (!problems.empty()) {
            std::string joined;
            for (const std::string& p : problems) joined += (joined.empty() ? "" : ", ") + p;
            c.report += "The gpkg_geometry_columns entry for table \"" + head + " has the following problems: " +
                        joined + "\n";
        }
        // Geometries are counted only in a column that is there.
        if (test_geometries && !table_missing && known_type && column_found) {
            if (int grc = S_geometry_counts(c, table16, column16, type16, srs_id, head)) return grc;
        }
    }
    return S_end(rc);
}

// Argument 2 or 3: a number whose integer value is 0 or 1.
bool S_flag_argument(sqlite3_value* arg, bool* flag)
{
    // Text that looks like a number counts as one, so '1' is accepted, while NULL is refused. A
    // value of 0.5 has the integer value 0 and reads as false.
    const int type = sqlite3_value_numeric_type(arg);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
    const int64_t v = sqlite3_value_int64(arg);
    *flag = v == 1;
    return v == 0 || v == 1;
}

// The checks in their order; answers 0 or the SQLite code with *marker the failing step.
int S_run_checks(Check& c, const GlobalFuncInfo& info, bool test_geometries, bool test_srs, int* marker)
{
    // SQLite numbers 3.7.16 as 3007016, so this holds from that version on. It decides whether key
    // positions are compared and whether foreign_key_check is run.
    const bool modern = sqlite3_libversion_number() > 3007015;
    *marker = kTableTests;
    // S_test_for_tables takes up to three names a call, so the ten tables go in four groups. The
    // -1 entries fill the last one and become null arguments.
    const int groups[4][3] = {{kGeocols, kSpatref, kContents},
                              {kExtensions, kDatacols, kMetadata},
                              {kMetadataref, kTileset, kTilematrix},
                              {kConstraints, -1, -1}};
    for (const auto& group : groups) {
        // The strings have to outlive the call, as it gets bare pointers into them.
        Text names[3];
        int found[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            if (group[i] >= 0) names[i] = S_ascii(kTables[group[i]].name);
        const int rc = S_test_for_tables(c.db, c.schema.c_str(), names[0].c_str(),
                                         group[1] >= 0 ? names[1].c_str() : nullptr,
                                         group[2] >= 0 ? names[2].c_str() : nullptr, &found[0],
                                         group[1] >= 0 ? &found[1] : nullptr, group[2] >= 0 ? &found[2] : nullptr);
        if (rc != SQLITE_OK) return rc;
        for (int i = 0; i < 3; ++i)
            if (group[i] >= 0) c.present[group[i]] = found[i] != 0;
    }
    // Of the ten tables just this one is reported when absent. The others are simply left out of
    // the checks that follow.
    if (!c.present[kSpatref])
        c.report += std::string("Required GeoPackage table \"") + kTables[kSpatref].name + "\" not found.\n";
    // One kind of definition check: the marker for failures, the check, and a test of whether a
    // table has anything to check. The lambdas capture nothing, so they convert to plain function
    // pointers.
    struct Pass {
        Marker marker;
        int (*run)(Check&, const CatalogTableCheck&, bool);
        bool (*applies)(const CatalogTableCheck&);
    };
    const Pass passes[] = {
        {kColumns, [](Check& ch, const CatalogTableCheck& t, bool p) { return S_check_column_definitions(ch, t, p); },
         [](const CatalogTableCheck&) { return true; }},
        {kForeignKeys, [](Check& ch, const CatalogTableCheck& t, bool) { return S_check_fk_definitions(ch, t); },
         [](const CatalogTableCheck& t) { return !t.foreign_keys.empty(); }},
        {kUniques, [](Check& ch, const CatalogTableCheck& t, bool) { return S_check_uc_definitions(ch, t); },
         [](const CatalogTableCheck& t) { return !t.unique.empty(); }},
    };
    // The pass is the outer loop, so the report groups the lines by kind of problem: columns of
    // the tables first, then foreign keys, then unique constraints. The marker is set before the
    // work, so a failure names the right step.
    for (const Pass& pass : passes) {
        *marker = pass.marker;
        for (int i = 0; i < kTableCount; ++i)
            if (c.present[i] && pass.applies(kTables[i]))
                if (int rc = pass.run(c, kTables[i], modern)) return rc;
    }
    *marker = kForeignKeyCheck;
    // Skipped on older libraries, which leaves broken references unreported there.
    if (modern)
        if (int rc = S_foreign_key_check(c)) return rc;
    *marker = kIntegrity;
    // Covers the whole schema, whichever catalog tables are present.
    if (int rc = S_integrity_check(c)) return rc;
    *marker = kSpatrefRows;
    if (c.present[kSpatref])
        if (int rc = S_check_spatref_contents(c, test_srs)) return rc;
    *marker = kContentsRows;
    if (c.present[kContents])
        if (int rc = S_check_contents(c)) return rc;
    *marker = kRtrees;
    if (c.present[kExtensions])
        if (int rc = S_check_rtrees(c)) return rc;
    *marker = kGeocolRows;
    // Comes last, as with test_geometries it reads the user's own tables.
    if (c.present[kGeocols])
        if (int rc = S_check_geocol_contents(c, info.geometry_type_column, test_geometries)) return rc;
    return SQLITE_OK;
}

// Reads the arguments, runs the checks and turns the collected lines into the result. A failed
// check discards the lines gathered so far and raises an SQL error that carries the marker.
void S_check_metadata(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc > 3) return db_report_message(context, "Too many arguments for CheckGpkgMetadata");
    // The schema is main unless argument 1 names another. A NULL there keeps main.
    Check c{sqlite3_context_db_handle(context), u"main", {}};
    if (argc >= 1 && sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        const ArgState a = S_text_argument(argv[0], &c.schema);
        if (a == ArgState::kNoMemory) return sqlite3_result_error_nomem(context);
        if (a != ArgState::kText) return db_report_message(context, "Invalid argument 1 for CheckGpkgMetadata");
    }
    // Both optional tests are off by default, as they can take long on large tables. Unlike
    // argument 1, a NULL flag is refused.
    bool test_geometries = false, test_srs = false;
    if (argc >= 2 && !S_flag_argument(argv[1], &test_geometries))
        return db_report_message(context, "CheckGpkgMetadata: Invalid test_geometries value");
    if (argc >= 3 && !S_flag_argument(argv[2], &test_srs))
        return db_report_message(context, "CheckGpkgMetadata: Invalid test_srs value");
    // The checks' own statements pass the authorizer: the statement record is put back after.
    const GlobalFuncInfo snapshot = *S_info(context);
    int marker = 0;
    const int rc = S_run_checks(c, snapshot, test_geometries, test_srs, &marker);
    // Comes before the code is examined, so a failed check puts the record back too.
    S_restore_execution_context(context, &snapshot);
    if (rc != SQLITE_OK) return db_report_sqlite_error(context, "CheckGpkgMetadata", rc, marker);
    // NULL means that the checks that ran had nothing to report.
    if (c.report.empty()) return sqlite3_result_null(context);
    // The report dies with this function, so SQLite has to copy it.
    sqlite3_result_text(context, c.report.c_str(), static_cast<int>(c.report.size()), SQLITE_TRANSIENT);
}

}  // namespace geopackage_metadata_check

using namespace geopackage_metadata_check;

extern "C" void S_CheckGpkgMetadata_function(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // SQLite calls this from C, and an exception must not pass through its frames. The strings and
    // vectors of the checks can throw bad_alloc, which becomes the usual out-of-memory error.
    try {
        S_check_metadata(context, argc, argv);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (...) {
        sqlite3_result_error(context, "CheckGpkgMetadata: internal error", -1);
    }
}
