// What the files of the column checks share: the facts of a registered column and of a value,
// the registrations a connection has looked up, and what one file calls in another.
// column_checks.cpp names and creates the triggers and holds the SQL functions;
// column_checks_catalog.cpp reads the catalogs and finds tables, columns and the databases an
// unqualified name searches; column_checks_values.cpp reads a value's header, judges it against
// its column and rewrites it into the column's shape.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "sqlite/catalog_sql.h"
#include "sqlite/global_func_info.h"

namespace column_checks {

using namespace catalog_sql;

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

// The shape the column stores a value in: its family, z and m.
struct Target {
    int family;
    bool z, m;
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

// Catalog reading (column_checks_catalog.cpp).
Text S_column_text(sqlite3_stmt* stmt, int i);
int S_registered_columns(sqlite3* db, const Text& schema, bool geopackage, std::vector<Column>* out);
// The registration of TABLE.COLUMN in SCHEMA's catalog (native, else GeoPackage); *found false
// when there is none, or no catalog.
int S_lookup_facts(sqlite3* db, const Text& schema, const Text& table, const Text& column, bool* found,
                   ColumnFacts* facts);
// Whether SCHEMA holds a table or view named NAME (any case); *is_plain_table says it is a
// table that is neither a view nor a virtual table.
int S_find_table(sqlite3* db, const Text& schema, const Text& name, bool* found, bool* is_plain_table);
int S_has_column(sqlite3* db, const Text& schema, const Text& table, const Text& column, bool* found);
// The databases of the connection in the order SQLite looks an unqualified name up: temp,
// main, then the attached ones as attached.
int S_search_order(sqlite3* db, std::vector<Text>* out);
// Whether the unqualified TABLE names SCHEMA's table: no database searched before it (ORDER,
// from S_search_order) holds a table or view of that name.
int S_resolves_to(sqlite3* db, const std::vector<Text>& order, const Text& schema, const Text& table, bool* own);

// Values and rewrites (column_checks_values.cpp).
// Whether the stored value must differ from the one written.
bool S_needs_shape(const ColumnFacts& c, const ValueFacts& v);
// Reports a value the column refuses and answers false; true for one it takes.
bool S_accepts(sqlite3_context* context, const ColumnFacts& c, const ValueFacts& v, const char* maker);
Target S_target(const ColumnFacts& c, const ValueFacts& v);
// The registration named by arguments 1 to 3 (database, table, column), from the connection's
// cache or its catalog. Answers 1 with *registered and *facts, 0 after reporting.
int S_column_facts(sqlite3_context* context, sqlite3_value** argv, const char* function, bool* registered,
                   ColumnFacts* facts);
// The value argument's bytes and header facts; false after reporting.
bool S_value(sqlite3_context* context, sqlite3_value* arg, const ColumnFacts& c, const unsigned char** blob,
             int64_t* length, ValueFacts* v);
// The value rewritten byte by byte when only its kind (a single part into its multi kind) and
// SRID change: the native kind byte, or a GeoPackage WKB wrapped as the one member of its multi
// kind (header and envelope as they are). Answers 1 with *out (host allocator), 0 when the
// rewrite takes more, -1 when memory runs out.
int S_rewrite_bytes(const unsigned char* blob, int64_t length, const ColumnFacts& c, const ValueFacts& v,
                    const Target& t, unsigned char** out, int64_t* out_length);
// The value decoded and written again in the column's shape: z and m added (z 0, no measure) or
// dropped, an empty value as an empty geometry of the column's kind. Answers 1 with *blob
// (host allocator), or 0 with the error set.
int S_rewrite_shape(sqlite3_context* context, sqlite3_value** argv, const ColumnFacts& c, const ValueFacts& v,
                    const Target& t, const char* maker, unsigned char** blob, int64_t* length);
// Writes VALUE into the row of a table whose unqualified name (or its R-tree's) finds another
// database's table: arguments 1 to 3 name the column, 4 the row id, 5 the R-tree whose box of
// the row is taken out (NULL: none).
int S_write_row(sqlite3_context* context, sqlite3_value** argv, const unsigned char* value, int64_t length);

}  // namespace column_checks
