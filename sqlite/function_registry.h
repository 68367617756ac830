// The registry of the SQL functions of the extension: one row per registration (name,
// argument count, flags, user data, handlers), in the order start-up registers them.
#pragma once
#include <bitset>
#include <span>
#include "sqlite/global_func_info.h"

// When start-up registers a row: right after the authorizer, with the OGR information
// functions after the first modules, or with all other functions at the end.
enum class FunctionStage { AfterAuthorizer, OgrInformation, Remaining };

// What a row says of its function, one bit each.
enum FunctionFlag : unsigned {
    kDeterministic = 1u << 0,  // the same arguments give the same result within a statement
    kContext = 1u << 1,        // user data is the connection's context
    kTopLevelOnly = 1u << 2,   // callable only from top-level SQL, not from views, triggers or schema
    // Free of side effects and answering from its arguments alone (an argument's SRID resolved to
    // its coordinate system counting as the argument): usable from views, triggers and schema
    // also when the connection does not trust the schema (PRAGMA trusted_schema=OFF).
    kInnocuous = 1u << 3,
    kGeoPackageOnly = 1u << 4,  // registered only when the main database is a GeoPackage
};

struct FunctionRow {
    FunctionStage stage;
    const char* name;  // UTF-8, as SQL writes it
    int arg_count;     // -1: any number
    unsigned flags;    // FunctionFlag bits
    void (*scalar)(sqlite3_context*, int, sqlite3_value**);
    void (*step)(sqlite3_context*, int, sqlite3_value**);
    void (*final)(sqlite3_context*);
    // The arguments by name, as the README's function list shows them ("g, srid"; "[db]" for an
    // optional one); tools/gen_function_list.py reads them from this table.
    const char* arguments;

    bool deterministic() const { return flags & kDeterministic; }
    bool with_context() const { return flags & kContext; }
    bool top_level_only() const { return flags & kTopLevelOnly; }
    bool innocuous() const { return flags & kInnocuous; }
    bool geopackage_only() const { return flags & kGeoPackageOnly; }
};

// Every row, in registration order.
std::span<const FunctionRow> S_function_rows();

// Registration flags of a row on a host of the given version number.
int S_function_flags(const FunctionRow& row, int host_version);

// Which rows of S_function_rows() a load has registered, by index (room for more rows than the
// table holds; the table checks it fits).
constexpr size_t kFunctionRowRoom = 512;
using FunctionsRegistered = std::bitset<kFunctionRowRoom>;

// Registers the rows of one stage (every handler behind the firewall of the C boundary) and marks
// them in REGISTERED. Answers SQLite's code at the first refusal; the rows registered before it
// stay registered and are marked with the refused one, for S_remove_functions.
int S_register_function_stage(sqlite3* db, GlobalFuncInfo* info, FunctionStage stage, FunctionsRegistered* registered);
// Removes the rows marked, except those that replace a function of SQLite's own of the same name
// and argument count (removing ours would not give SQLite's back).
void S_remove_functions(sqlite3* db, const FunctionsRegistered& registered);
// Registers the GeoPackage-only rows, for a connection that has just installed a GeoPackage, from
// within the statement that installed it. A row already registered (by an earlier call that
// failed part way) is kept: SQLite refuses to replace or remove a function while statements run.
// Answers SQLite's code of the first row it could not register.
int S_register_geopackage_functions(sqlite3* db, GlobalFuncInfo* info);
