// libFuzzer target of the SQL layer: random and mutated blobs and texts handed to every
// registered one-geometry function through real SQLite, on a native and on a GeoPackage
// connection. Input: a control byte (bit 0 the GeoPackage connection, bit 1 bind as text),
// a byte choosing the function, then the value. A function of two arguments gets SRID 4326
// as its second. Every call must answer a row or an error, never "out of memory" for these
// small values, and a geometry a function returns must read back through ST_AsText. The
// functions are those the connection lists as registered by the extension.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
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
    sqlite3_stmt* as_text = nullptr;
};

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

// Runs a prepared call with the value bound; answers the step's code, keeping a returned blob.
int run(sqlite3_stmt* st, const uint8_t* value, size_t size, bool text, std::vector<unsigned char>* blob)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (text) sqlite3_bind_text(st, 1, reinterpret_cast<const char*>(value), static_cast<int>(size), SQLITE_TRANSIENT);
    else if (size == 0) sqlite3_bind_zeroblob(st, 1, 0);  // an empty blob, not NULL
    else sqlite3_bind_blob(st, 1, value, static_cast<int>(size), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && blob && sqlite3_column_type(st, 0) == SQLITE_BLOB) {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
        blob->assign(p, p + sqlite3_column_bytes(st, 0));
    }
    sqlite3_reset(st);
    return rc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 16)) return 0;
    if (!ready) setup();
    Connection& c = connections[data[0] & 1];
    const bool text = data[0] & 2;
    const Call& call = c.calls[data[1] % c.calls.size()];
    std::vector<unsigned char> made;
    const int rc = run(call.stmt, data + 2, size - 2, text, &made);
    // Malformed values are errors of the function; a small value never exhausts memory.
    if (rc != SQLITE_ROW && rc != SQLITE_ERROR)
        std::fprintf(stderr, "%s answered %d: %s\n", call.name.c_str(), rc, sqlite3_errmsg(c.db));
    FUZZ_CHECK(rc == SQLITE_ROW || rc == SQLITE_ERROR);
    // A geometry the layer made must read back. ST_AsBinary's blob is WKB, not a geometry.
    const std::string& name = call.name;
    if (rc == SQLITE_ROW && !made.empty() && name != "st_asbinary") {
        const int back = run(c.as_text, made.data(), made.size(), false, nullptr);
        if (back != SQLITE_ROW) std::fprintf(stderr, "%s made a blob ST_AsText refuses: %s\n", name.c_str(),
                                             sqlite3_errmsg(c.db));
        FUZZ_CHECK(back == SQLITE_ROW);
    }
    return 0;
}
