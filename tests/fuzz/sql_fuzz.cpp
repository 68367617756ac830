// libFuzzer target of the SQL layer: random and mutated blobs and texts handed to every
// registered one-geometry function through real SQLite, on a native and on a GeoPackage
// connection. Input: a control byte (bit 0 the GeoPackage connection, bit 1 bind as text,
// bit 2 a call of several arguments), a byte choosing the function, then the value. A function
// of two arguments gets SRID 4326 as its second. A call of several arguments (3 to 10: the
// numeric constructors among them) reads each argument from the input as a kind byte and its
// value (NULL, a small integer, an int64, a double, or a short text). Findings: a call that
// answers anything but a row or an error ("out of memory" for these small values among them),
// a statement running for more than 5 seconds, and a geometry that a function returns and
// ST_AsText cannot read back. The functions are those the connection lists as registered by
// the extension.
#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"

extern "C" int KIV_SQL_funcs_init(sqlite3* db, char** pzErrMsg, const sqlite3_api_routines* pApi);

namespace {

struct Call {
    std::string name;
    sqlite3_stmt* stmt;
};

struct Connection {
    sqlite3* db = nullptr;
    std::vector<Call> calls;
    std::vector<Call> many;  // calls of 3 to 10 arguments
    sqlite3_stmt* as_text = nullptr;
};

// The statement's start, watched by the progress handler: one over its time is a finding.
using Clock = std::chrono::steady_clock;
constexpr auto kStatementLimit = std::chrono::seconds(5);
Clock::time_point statement_start;
bool statement_slow = false;

int watch(void*)
{
    if (Clock::now() - statement_start <= kStatementLimit) return 0;
    statement_slow = true;
    return 1;  // interrupts the statement
}

bool ready = false;
Connection connections[2];       // native, GeoPackage
sqlite3* gpkg_keeper = nullptr;  // holds the shared in-memory GeoPackage open

void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "setup failed: %s: %s\n", sql, err ? err : "?");
        std::abort();
    }
}

sqlite3* open_with_extension(const char* path, int flags)
{
    auto entry = reinterpret_cast<void (*)(void)>(KIV_SQL_funcs_init);
    sqlite3_auto_extension(entry);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path, &db, flags, nullptr);
    sqlite3_cancel_auto_extension(entry);
    FUZZ_CHECK(rc == SQLITE_OK);
    return db;
}

// One statement per geometry function of one argument, or of a value and an SRID or
// coordinate, as the extension registered them; nothing callable only from top-level SQL
// (those reach files or the connection's configuration).
void prepare(Connection& c)
{
    sqlite3_stmt* list = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(c.db,
                                  "SELECT DISTINCT name, narg FROM pragma_function_list WHERE builtin = 0"
                                  " AND type = 's' AND name LIKE 'st\\_%' ESCAPE '\\' AND narg IN (1, 2)"
                                  " AND (flags & 0x80000) = 0 ORDER BY name, narg",
                                  -1, &list, nullptr) == SQLITE_OK);
    while (sqlite3_step(list) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
        const std::string sql = "SELECT " + name + (sqlite3_column_int(list, 1) == 1 ? "(?)" : "(?, 4326)");
        sqlite3_stmt* st = nullptr;
        FUZZ_CHECK(sqlite3_prepare_v2(c.db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK);
        c.calls.push_back(Call{name, st});
    }
    sqlite3_finalize(list);
    FUZZ_CHECK(!c.calls.empty());
    FUZZ_CHECK(sqlite3_prepare_v2(c.db,
                                  "SELECT DISTINCT name, narg FROM pragma_function_list WHERE builtin = 0"
                                  " AND type = 's' AND name LIKE 'st\\_%' ESCAPE '\\' AND narg BETWEEN 3 AND 10"
                                  " AND (flags & 0x80000) = 0 ORDER BY name, narg",
                                  -1, &list, nullptr) == SQLITE_OK);
    while (sqlite3_step(list) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
        std::string sql = "SELECT " + name + "(?";
        for (int k = 1; k < sqlite3_column_int(list, 1); ++k) sql += ", ?";
        sql += ")";
        sqlite3_stmt* st = nullptr;
        FUZZ_CHECK(sqlite3_prepare_v2(c.db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK);
        c.many.push_back(Call{name, st});
    }
    sqlite3_finalize(list);
    FUZZ_CHECK(!c.many.empty());
    sqlite3_progress_handler(c.db, 1000, watch, nullptr);
    FUZZ_CHECK(sqlite3_prepare_v2(c.db, "SELECT ST_AsText(?)", -1, &c.as_text, nullptr) == SQLITE_OK);
}

void setup()
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI;
    connections[0].db = open_with_extension(":memory:", flags);
    exec(connections[0].db,
         "CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, xyunits REAL,"
         " falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, srtext TEXT);"
         "INSERT INTO st_spatial_reference_systems VALUES"
         "(4326, -400, -400, 1000000000, -100000, 10000, -100000, 10000, 1, 'UNKNOWN')");

    // The GeoPackage test runs at start-up, so the tables exist before the extension opens it.
    const char* gpkg = "file:sql_fuzz_gpkg?mode=memory&cache=shared";
    FUZZ_CHECK(sqlite3_open_v2(gpkg, &gpkg_keeper, flags, nullptr) == SQLITE_OK);
    exec(gpkg_keeper,
         "CREATE TABLE gpkg_contents(table_name TEXT, data_type TEXT, identifier TEXT, srs_id INTEGER);"
         "CREATE TABLE gpkg_spatial_ref_sys(srs_name TEXT, srs_id INTEGER, organization TEXT,"
         " organization_coordsys_id INTEGER, definition TEXT, description TEXT);"
         "INSERT INTO gpkg_spatial_ref_sys VALUES('undefined cartesian', -1, 'NONE', -1, 'undefined', NULL),"
         "('undefined geographic', 0, 'NONE', 0, 'undefined', NULL),"
         "('WGS 84', 4326, 'EPSG', 4326, 'GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
         "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
         "UNIT[\"Degree\",0.0174532925199433]]', NULL)");
    connections[1].db = open_with_extension(gpkg, flags);
    for (Connection& c : connections) prepare(c);
    ready = true;
}

// Steps a bound statement under the watch; answers the step's code, keeping a returned blob.
int step(sqlite3_stmt* st, std::vector<unsigned char>* blob)
{
    statement_start = Clock::now();
    statement_slow = false;
    const int rc = sqlite3_step(st);
    if (statement_slow) std::fprintf(stderr, "%s ran for more than 5 s\n", sqlite3_sql(st));
    FUZZ_CHECK(!statement_slow);
    if (rc == SQLITE_ROW && blob && sqlite3_column_type(st, 0) == SQLITE_BLOB) {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
        blob->assign(p, p + sqlite3_column_bytes(st, 0));
    }
    sqlite3_reset(st);
    return rc;
}

// Runs a prepared call with the value bound; answers the step's code, keeping a returned blob.
int run(sqlite3_stmt* st, const uint8_t* value, size_t size, bool text, std::vector<unsigned char>* blob)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (text) sqlite3_bind_text(st, 1, reinterpret_cast<const char*>(value), static_cast<int>(size), SQLITE_TRANSIENT);
    else if (size == 0) sqlite3_bind_zeroblob(st, 1, 0);  // an empty blob, not NULL
    else sqlite3_bind_blob(st, 1, value, static_cast<int>(size), SQLITE_TRANSIENT);
    return step(st, blob);
}

// Binds every parameter of a call of several arguments from the input: a kind byte, then the
// value. Missing input binds NULL.
void bind_arguments(sqlite3_stmt* st, const uint8_t* p, const uint8_t* end)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (int k = 1; k <= sqlite3_bind_parameter_count(st) && p < end; ++k) {
        const uint8_t kind = *p++ % 5;
        if (kind == 1 && p < end) {
            sqlite3_bind_int(st, k, static_cast<int8_t>(*p++));
        } else if ((kind == 2 || kind == 3) && end - p >= 8) {
            uint64_t bits;
            std::memcpy(&bits, p, 8);
            p += 8;
            if (kind == 2) sqlite3_bind_int64(st, k, static_cast<int64_t>(bits));
            else {
                double v;
                std::memcpy(&v, &bits, 8);
                sqlite3_bind_double(st, k, v);
            }
        } else if (kind == 4 && p < end) {
            const size_t n = std::min<size_t>(*p++ % 32, static_cast<size_t>(end - p));
            sqlite3_bind_text(st, k, reinterpret_cast<const char*>(p), static_cast<int>(n), SQLITE_TRANSIENT);
            p += n;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 16)) return 0;
    if (!ready) setup();
    Connection& c = connections[data[0] & 1];
    const bool text = data[0] & 2;
    const bool several = data[0] & 4;
    const Call& call = several ? c.many[data[1] % c.many.size()] : c.calls[data[1] % c.calls.size()];
    std::vector<unsigned char> made;
    int rc;
    if (several) {
        bind_arguments(call.stmt, data + 2, data + size);
        rc = step(call.stmt, &made);
    } else {
        rc = run(call.stmt, data + 2, size - 2, text, &made);
    }
    // Malformed values are errors of the function; a small value never exhausts memory.
    if (rc != SQLITE_ROW && rc != SQLITE_ERROR)
        std::fprintf(stderr, "%s answered %d: %s\n", call.name.c_str(), rc, sqlite3_errmsg(c.db));
    FUZZ_CHECK(rc == SQLITE_ROW || rc == SQLITE_ERROR);
    // A geometry the layer made must read back. ST_AsBinary's blob is WKB, not a geometry.
    const std::string& name = call.name;
    // A function may hand back a blob it was given; one that does not read back itself is no
    // finding of the function.
    const bool given_reads_back = several || text || run(c.as_text, data + 2, size - 2, false, nullptr) == SQLITE_ROW;
    if (rc == SQLITE_ROW && !made.empty() && name != "st_asbinary" && given_reads_back) {
        const int back = run(c.as_text, made.data(), made.size(), false, nullptr);
        if (back != SQLITE_ROW) std::fprintf(stderr, "%s made a blob ST_AsText refuses: %s\n", name.c_str(),
                                             sqlite3_errmsg(c.db));
        FUZZ_CHECK(back == SQLITE_ROW);
    }
    return 0;
}
