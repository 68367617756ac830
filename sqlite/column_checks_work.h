// What the files of the column checks share: the facts of a registered column and of a value,
// the connection's record of the checks it made and of the state they were made from, and what
// one file calls in another. column_checks.cpp names and creates the triggers and holds the SQL
// functions; column_checks_catalog.cpp reads the catalogs into the checks the connection should
// have; column_checks_hooks.cpp follows the statements of the connection and remakes the checks
// when the catalogs, the tables or the attached files changed; column_checks_values.cpp reads a
// value, judges it against its column and writes it in the column's shape.
#pragma once
#include <stdint.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "sqlite/catalog_sql.h"
#include "sqlite/global_func_info.h"

namespace column_checks {

using namespace catalog_sql;

// A column's base type: the ISO code of the type it is declared with, 0 (geometry) .. 7
// (collection), or kNoKindBase for a declared type that no geometry of ours is (a circular
// string, a compound curve).
constexpr int kCollectionBase = 7;
constexpr int kNoKindBase = 8;
// The base kinds a column of the base type takes (bits as S_declared_type_kinds gives them).
unsigned S_base_kinds(int base);

// What a registered column holds: base type, z and m 0 prohibited / 1 mandatory / 2 optional,
// SRID and catalog form.
struct ColumnFacts {
    int base = 0;
    int z = 2, m = 2;
    int srid = 0;
    bool geopackage = false;
    bool operator==(const ColumnFacts&) const = default;
};

// What a value's header says.
struct ValueFacts {
    bool geopackage = false;
    int family = 0;  // ShapeSqlType family (4 point ... 28 collection), 0 unknown
    bool z = false, m = false;
    int srid = 0;
    bool empty = false;
};

// A registered column of a table that exists, as its checks are made.
struct Column {
    Text schema, table, column;
    ColumnFacts facts;
    bool indexed = false;     // the catalog declares a spatial index
    bool index_lost = false;  // ... whose triggers are gone (the table was made again)
    bool generated = false;      // a generated column (registered by hand): checked, never rewritten
    bool without_rowid = false;  // a column of a WITHOUT ROWID table: checked, never rewritten
    bool shadowed = false;       // a table of main whose name a TEMP table or view also has
    bool operator==(const Column&) const = default;
};

// The checks a connection should have: the checked columns and the databases whose catalog
// tables are watched (the form of each: GeoPackage or native).
struct CheckSet {
    std::vector<Column> columns;
    std::vector<std::pair<Text, bool>> watched;
    bool operator==(const CheckSet&) const = default;
};

// What the checks read of a registered column's table through SQLite's pragmas (whether it has the
// column, whether the column is generated, whether the table is WITHOUT ROWID), kept per database
// and table with the text of the table's statement, which they follow; read again when it changes.
struct TableFactsCache {
    struct ColumnKind {
        bool exists = false, generated = false;
    };
    struct Table {
        Text sql;
        bool known = false;
        bool without_rowid = false;
        std::unordered_map<Text, ColumnKind> columns;  // by folded name
    };
    std::unordered_map<Text, std::unordered_map<Text, Table>> schemas;  // by database, then folded table
};

// The shape the column stores a value in: its family, z and m.
struct Target {
    int family;
    bool z, m;
};

// What the checks of one database were last compared under: the file, the version SQLite keeps
// of the file's content (SQLITE_FCNTL_DATA_VERSION: every commit of any connection, as this
// connection last saw the file), the count of other connections' commits (PRAGMA data_version)
// and a digest of what the checks are made from (schema version, catalog rows). VERIFIED says
// whether the checks were found current under FILE_VERSION; a database that could not be read
// when it changed keeps its checks and is compared at the next moment it can be read.
struct DatabaseStamp {
    Text name;
    std::string name8, file;  // the name in UTF-8, and the file
    uint32_t file_version = 0;
    int64_t data_version = -1;
    int64_t schema_version = -1;  // the schema cookie, which a copy into the file (a backup) changes
    std::shared_ptr<const std::string> digest;  // shared: a stamp is copied at every statement that writes
    bool verified = false;
    bool operator==(const DatabaseStamp&) const = default;
};

// A column's declaration as its catalog holds it now, read by a check while its statement holds
// the write lock, for the file version and catalog-change count it was read under.
struct Declaration {
    Text schema, table, column;
    uint32_t file_version = 0;
    uint64_t touches = 0;
    bool registered = false;
    ColumnFacts facts;
};

// The numbers by which the checks' triggers name their columns' declarations: a trigger passes
// the number to the check functions instead of the names and facts, which keeps the triggers
// short (SQLite parses every TEMP trigger again at each ALTER TABLE of the connection). A
// declaration keeps its number while the record lives, so that a trigger a rollback brings back
// finds the declaration it was made with; numbers are never given twice.
struct CheckNumbers {
    std::unordered_map<int64_t, std::shared_ptr<const Column>> columns;  // by number
    std::unordered_map<Text, int64_t> numbers;                           // by declaration
    int64_t last = 0;
};

// A rewrite statement of a GeoPackage column kept while a top-level statement runs: an UPDATE of
// the column by row id.
struct RowWrite {
    Text schema, table, column;
    sqlite3_stmt* stmt = nullptr;
};

// A value a check is writing into its column, while it writes it: the checks of the write then
// stop the table's other triggers (column_checks_values.cpp).
struct RowMark {
    Text schema, table, column;
    std::vector<unsigned char> value;
    bool written = false;  // the column's update check saw it written
};

}  // namespace column_checks

// The connection's record of its column checks (column_checks_hooks.cpp keeps it).
struct ColumnCheckCache {
    column_checks::CheckSet made;                       // the checks in temp now, as made
    column_checks::TableFactsCache tables;              // what the checks read of the tables
    uint32_t generation = 0;                            // written into temp.user_version with them
    std::vector<column_checks::DatabaseStamp> stamps;   // per database, what they were compared under
    bool catalog_touched = false;   // this connection changed a catalog or a schema since the last comparison
    uint64_t touches = 0;           // counts the changes noted in catalog_touched
    bool in_hook = false;           // the hook runs statements of its own
    bool starts_off = false;        // the hook does not follow statement starts while one writes
    bool made_inside = false;       // checks made inside a transaction or statement that may roll back
    bool stamped_in_transaction = false;  // the stamps were taken inside a write transaction
    bool make_failed = false;       // memory ran out while the checks were made: they are made again
    bool compare_owed = false;      // memory ran out while they were compared after a statement
    bool rollback_pending = false;  // a catalog call could not end its transaction: ended with its statement
    sqlite3_stmt* sent_back = nullptr;  // the statement sent back to be prepared again, until its failed start ends
    std::vector<sqlite3_stmt*> running;  // top-level statements started and not yet ended
    sqlite3_stmt* awaiting = nullptr;    // ended as SQLite may prepare it again and run it once more
    std::vector<column_checks::RowWrite> writes;  // kept while a statement in running runs
    std::vector<column_checks::Declaration> declarations;  // read by checks under the write lock
    column_checks::CheckNumbers numbers;  // the declarations the triggers name by number
    // The connection's message at the first check that the last making could not make (the
    // checks made after it replace the connection's own message); empty when all were made.
    std::string failure;
    std::vector<column_checks::Text> unmade;  // the checks the last making could not make, made again at the next
    std::string alter_guard;      // the TEMP trigger refusing the ALTER TABLE that runs, if any
    std::string alter_guard_sql;  // ... its statement, until it is made
    bool alter_guard_left = false;  // ... left by a statement SQLite did not run again
    // The value a check is writing back into its row, while it writes it (host memory).
    const unsigned char* rewriting = nullptr;
    int64_t rewriting_length = 0;
    // The values the checks are writing into their rows (innermost last).
    std::vector<column_checks::RowMark> marks;
};

namespace column_checks {

// ---- Catalog reading (column_checks_catalog.cpp) ----
Text S_column_text(sqlite3_stmt* stmt, int i);
// The databases of the connection (temp excluded), in SQLite's order, with their files; reads
// nothing from the files.
void S_database_files(sqlite3* db, std::vector<DatabaseStamp>* out);
// The checks the connection should have: every registered column of every database's catalog
// whose table is a plain table that has the column, and the catalogs to watch (appended to OUT).
int S_wanted_checks(sqlite3* db, const std::vector<DatabaseStamp>& databases, TableFactsCache* cache, CheckSet* out);
// The rows of the catalogs of SCHEMA and its schema version, as one text: what the checks of the
// database are made from, apart from the tables themselves (which the schema version covers).
int S_catalog_digest(sqlite3* db, const Text& schema, std::string* out);
// The declaration of one column as the catalog of its database holds it now; *registered false
// when the catalog no longer lists it.
int S_read_declaration(sqlite3* db, const Text& schema, const Text& table, const Text& column, bool* registered,
                       ColumnFacts* facts);

// ---- Triggers (column_checks.cpp) ----
// Makes the checks of SET. With MADE (the checks in temp now, as they were made), only those of
// the tables and catalogs whose checks differ, and those named in UNMADE; without, every check is
// dropped and made again. UNMADE receives the keys of the checks that could not be made; NUMBERS
// gives the numbers the triggers pass.
int S_make_checks(sqlite3* db, const CheckSet* made, const CheckSet& set, std::vector<Text>* unmade,
                  std::string* failure, CheckNumbers* numbers);
// Forgets the numbers of declarations no check of MADE has, once the triggers in temp are those of
// MADE and no rollback can bring back others.
void S_forget_check_numbers(CheckNumbers* numbers, const CheckSet& made);
// Drops every check and watch of the connection's own in temp. A SQLite code.
int S_drop_all_checks(sqlite3* db);

// ---- State (column_checks_hooks.cpp) ----
// The connection's record, made on first use.
ColumnCheckCache* S_check_state(GlobalFuncInfo* info);
// Finalizes the kept rewrite statements.
void S_drop_row_writes(ColumnCheckCache* state);
// Compares the checks with the catalogs of every database that can be read now without opening
// a transaction that outlives the statements running, and remakes them when they differ (or
// FORCE). *set (optional) receives the checks as they now are.
int S_bring_checks_up_to_date(sqlite3* db, GlobalFuncInfo* info, bool force, CheckSet* set);
// The declaration a check of column C judges by: the one its trigger names while the column's
// database has not changed since its checks were compared, else the catalog's as it is now (read
// under the statement's write lock). Answers 1 with *facts set, 0 when the column is no longer
// registered (the value is then stored as it is), -1 after reporting an error.
int S_current_declaration(sqlite3_context* context, const Column& c, ColumnFacts* facts);

// ---- Schema changes refused (column_checks_alter.cpp) ----
// At the start of top-level statement STMT: when it is an ALTER TABLE that renames a table
// holding a registered column of the checks made, or renames or drops that column, notes the
// TEMP trigger that has SQLite refuse it with the reason and the function to call instead. True
// when noted: the statement is then to be prepared again, and the trigger made once its first
// start is rolled back (made inside that start, the rollback would take it back).
bool S_plan_alter_guard(sqlite3* db, ColumnCheckCache* state, sqlite3_stmt* stmt);
// Makes the trigger noted; true when made.
bool S_make_alter_guard(sqlite3* db, ColumnCheckCache* state);
// Drops that trigger, when there is one.
void S_unguard_alter(sqlite3* db, ColumnCheckCache* state);

// ---- Values and rewrites (column_checks_values.cpp) ----
// Whether the stored value must differ from the one written.
bool S_needs_shape(const ColumnFacts& c, const ValueFacts& v);
// Reports a value the column refuses and answers false; true for one it takes.
bool S_accepts(sqlite3_context* context, const Column& c, const ValueFacts& v, const char* maker);
Target S_target(const ColumnFacts& c, const ValueFacts& v);
// The value argument's bytes and header facts, the value read whole unless a function of the
// connection just made it; false after reporting.
bool S_value(sqlite3_context* context, sqlite3_value* arg, const Column& c, const unsigned char** blob,
             int64_t* length, ValueFacts* v);
// Reports a blob that does not read whole and answers false: one its decoder refuses, whose
// rings do not close, or whose GeoPackage header calls it empty when its geometry is not (or the
// other way round), or a GeoPackage polygon that reads as a multipolygon (its rings cleaned into
// several shells) where the column C takes no multipolygon. A value a function of the connection
// just made (MAKER is then the noted name) passes unread.
bool S_reads_whole(sqlite3_context* context, sqlite3_value** argv, const ValueFacts& v, const unsigned char* blob,
                   int64_t length, const char* maker, const ColumnFacts& c);
// The value rewritten byte by byte when only its kind (a single part into its multi kind) and
// SRID change: the native kind byte, or a GeoPackage WKB wrapped as the one member of its multi
// kind (header and envelope as they are). Answers 1 with *out (host allocator), 0 when the
// rewrite takes more, -1 when memory runs out.
int S_rewrite_bytes(const unsigned char* blob, int64_t length, const ColumnFacts& c, const ValueFacts& v,
                    const Target& t, unsigned char** out, int64_t* out_length);
// The value decoded and written again in the column's shape: z and m added (z 0, no measure) or
// dropped, an empty value as an empty geometry of the column's kind. Answers 1 with *blob
// (host allocator), or 0 with the error set.
int S_rewrite_shape(sqlite3_context* context, sqlite3_value** argv, const Column& c, const ValueFacts& v,
                    const Target& t, const char* maker, unsigned char** blob, int64_t* length);
// Whether VALUE is one the checks are writing into a row (any column's).
bool S_marked(const ColumnCheckCache* state, sqlite3_value* value);
// The index of the mark of VALUE being written into the column C, or -1.
int S_mark_of(const ColumnCheckCache* state, const Column& c, sqlite3_value* value);
// Removes the last mark of the bytes being written into C: 1 when the row was written with them
// (the column's update check saw the check's own UPDATE write them), else 0.
int S_take_mark(ColumnCheckCache* state, const Column& c, const unsigned char* bytes, int64_t length);
// Writes VALUE into the column of the row ROWID (an argument value) without firing the table's
// triggers. A SQLite code, the error set.
int S_write_row(sqlite3_context* context, const Column& c, sqlite3_value* rowid, const unsigned char* value,
                int64_t length);

}  // namespace column_checks
