// Statements whose work has fallbacks that a refused allocation must not take: area cleaning that
// keeps every lobe, touching holes written apart on a grid of 1e-3 (alone, united and aggregated),
// the geodetic area in metres and the simplicity of rings. Each runs with its k-th allocation
// refused, for every k of its allocations, in this process (the program's own allocator): it
// answers as without refusals or fails for want of memory, and run again without
// refusals it answers as before.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

#define HOLES                                                                                                \
    "ST_GeomFromText('POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (5 5, 10 5, 10 10, 5 5), (10 10, 15 10, 15 15, " \
    "10 10))', 300001)"
#define SQUARE "ST_GeomFromText('POLYGON ((30 0, 40 0, 40 10, 30 10, 30 0))', 300001)"

struct Case {
    const char* what;
    const char* sql;
};

const Case kCases[] = {
    // Its bow tie is rebuilt by the loops of its rings: a refusal among them left the triangle alone.
    {"lobes kept",
     "SELECT ST_AsText(ST_GeomFromText('MULTIPOLYGON (((9.808534 49.312618, 9.741313 49.220561, 9.755336 "
     "49.240563, 9.770237 49.214347, 9.786621 49.236709, 9.808534 49.312618)), ((10.2 49.2, 10.3 49.2, 10.3 49.3, "
     "10.2 49.2)))', 4326))"},
    // Holes that touch at a vertex are one joined run inside: a refusal while looking for it wrote
    // one self-touching hole.
    {"touching holes", "SELECT ST_AsText(" HOLES ")"},
    {"touching holes united", "SELECT ST_AsText(ST_Union(" HOLES ", " SQUARE "))"},
    {"touching holes aggregated",
     "SELECT ST_AsText(ST_Aggr_Union(g)) FROM (SELECT " HOLES " AS g UNION ALL SELECT " SQUARE ")"},
    {"touching holes simple", "SELECT ST_IsSimple(" HOLES ")"},
    // A refusal in the walk of the ring answered NULL.
    {"geodetic area", "SELECT ST_Area(ST_GeomFromText('POLYGON ((7 46, 8 46, 8 47, 7 47, 7 46))', 4326), 'meter')"},
};

// Column c of the row as text, read without an allocation of SQLite's (numbers formatted here,
// blobs in hexadecimal): a refusal while the answer is read would be the reader's, not the
// statement's.
template <typename Add>
void add_value(sqlite3_stmt* stmt, int c, Add add)
{
    char number[40];
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_NULL: add("NULL"); break;
    case SQLITE_INTEGER: snprintf(number, sizeof number, "%lld", sqlite3_column_int64(stmt, c)), add(number); break;
    case SQLITE_FLOAT: snprintf(number, sizeof number, "%.15g", sqlite3_column_double(stmt, c)), add(number); break;
    case SQLITE_BLOB: {
        const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, c));
        for (int i = 0; i < sqlite3_column_bytes(stmt, c); ++i) snprintf(number, sizeof number, "%02x", b[i]), add(number);
        break;
    }
    default: {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        add(text ? reinterpret_cast<const char*>(text) : "NULL");
        break;
    }
    }
}

// The answer of one run of sql into out, whose room is reserved beforehand so that the answer
// takes no allocation while they are refused: the rows' values, or the error; its code in *code.
void answer(sqlite3* db, const char* sql, int* code, std::string& out)
{
    out.clear();
    const auto add = [&out](const char* text) { out.append(text, std::min(strlen(text), out.capacity() - out.size())); };
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        if ((rc = sqlite3_step(stmt)) != SQLITE_ROW) break;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            add_value(stmt, c, add);
            add("|");
        }
        add(";");
    }
    *code = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
    if (*code != SQLITE_OK) {
        out.clear();
        add("error: ");
        add(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
}

TEST(RefusedAllocation, EachPointErrsOrAnswersAsWithoutRefusals)
{
    if (!qtest_owns_allocator()) GTEST_SKIP() << "the sanitizers own the allocator";
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(conn.query("SELECT CreateOGCTables()"), "3");
    ASSERT_EQ(conn.query("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, "
                         "xyunits) VALUES ('grid', 1, 'UNKNOWN', -1000000, -1000000, 1000);"
                         "SELECT srid FROM st_spatial_reference_systems WHERE auth_name = 'grid'"),
              "300001");
    std::string during, again;
    during.reserve(1 << 12);
    again.reserve(1 << 12);
    for (const Case& c : kCases) {
        // Twice: the first run fills the connection's caches, which the second finds.
        int code = 0;
        std::string base;
        base.reserve(1 << 12);
        answer(conn.db(), c.sql, &code, base);
        answer(conn.db(), c.sql, &code, base);
        ASSERT_EQ(code, SQLITE_OK) << c.what << ": " << base;
        qtest_refuse_allocations(0, 0);
        answer(conn.db(), c.sql, &code, during);
        const long requests = qtest_stop_refusing();
        ASSERT_EQ(during, base) << c.what;
        std::vector<std::string> faults;
        long refused = 0;
        for (long k = 1; k <= requests; ++k) {
            int during_code = 0, again_code = 0;
            qtest_refuse_allocations(k, 0);
            answer(conn.db(), c.sql, &during_code, during);
            qtest_stop_refusing();
            answer(conn.db(), c.sql, &again_code, again);
            const std::string at = "k=" + std::to_string(k) + ": ";
            // SQLite's out-of-memory error, or the database error -12 of the blob and byte-string
            // readers whose buffer could not grow.
            if (during_code == SQLITE_NOMEM || during.find("KIV error -12:'Out of server memory'") != std::string::npos)
                ++refused;
            else if (during_code != SQLITE_OK) faults.push_back(at + "failed with " + during);
            else if (during != base) faults.push_back(at + "answered " + during);
            if (again != base) faults.push_back(at + "again " + again);
        }
        std::string listed;
        for (size_t i = 0; i < faults.size() && i < 8; ++i) listed += faults[i] + "\n";
        EXPECT_TRUE(faults.empty()) << c.what << ": " << faults.size() << " faults of " << requests
                                    << " points, instead of " << base << ":\n"
                                    << listed;
        // The refusals reached the statement's work.
        EXPECT_GT(refused, 0) << c.what;
    }
}

}  // namespace
