// The SQL function registry walked against the complete table of registrations: order, argument
// counts, flags, user data and kinds of every row, and what a loaded connection then offers
// (counts, overloads, GeoPackage-only rows, flags as SQLite reports them). Every registered
// function is called with NULL arguments once, and once from a view of a connection that does not
// trust the schema, where SQLite refuses exactly the rows not marked innocuous.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include "sqlite/function_registry.h"
#include "sqlite/static_extension.h"
#include "support/sqlite_fixture.h"

namespace {

// One expected registration. The tests compare it with the registry's own row and then with what
// SQLite reports, so a change to a function's flags has to be made here as well as in the
// registry.
struct TableRow {
    // The row's position in the table, counted from 1. It labels failure messages and names the
    // row's view in the last test, so it has to be unique.
    int number;
    // Spelled as registered, case included, because the walk compares with strcmp. Names repeat
    // where a function has overloads, so a row is identified by name and argument count together.
    const char* name;
    // The count given to SQLite, where -1 means any number of arguments. Such a row is one
    // registration, however many argument counts the function accepts.
    int arg_count;
    // The table's own value. The checks go through S_deterministic, which lets an entry of
    // kDeviations replace it.
    bool deterministic;
    bool context;
    // True when the registry row must carry a step and a final function and no scalar one; false
    // when it must carry a scalar one.
    bool aggregate;
    // True for rows offered only on a GeoPackage file. The tests skip them on a plain database,
    // where SQLite would not know the name.
    bool geopackage_only;
};

// The order counts: S_walk pairs this table with the registry position by position. Adding or
// removing a row also means renumbering the rows after it and changing the literal counts in the
// tests: 176 rows in all, 171 without the five GeoPackage-only rows (50 to 54), and 7 aggregates
// (32 to 34, 80, and 161 to 163).
const TableRow kTable[] = {
        {1, "GetAuthorizerInfo", 1, false, true, false, false},
        {2, "ActualMainIsReadOnly", 0, true, true, false, false},
        {3, "ST_VogrListLayers", 1, false, true, false, false},
        {4, "ST_VogrLayerInfo", 2, false, true, false, false},
        {5, "ST_VogrLayerExtent", -1, false, true, false, false},
        {6, "ST_VogrListDrivers", 0, false, true, false, false},
        {7, "ST_VogrTableDataSource", 1, true, true, false, false},
        {8, "ST_VogrTableDataSource", 2, true, true, false, false},
        {9, "ST_VogrTableLayer", 1, true, true, false, false},
        {10, "ST_VogrTableLayer", 2, true, true, false, false},
        {11, "pdl_transaction_time", 0, false, false, false, false},
        {12, "lower", 1, true, false, false, false},
        {13, "upper", 1, true, false, false, false},
        {14, "acos", 1, true, false, false, false},
        {15, "asin", 1, true, false, false, false},
        {16, "atan", 1, true, false, false, false},
        {17, "cos", 1, true, false, false, false},
        {18, "cosh", 1, true, false, false, false},
        {19, "sin", 1, true, false, false, false},
        {20, "sinh", 1, true, false, false, false},
        {21, "tan", 1, true, false, false, false},
        {22, "tanh", 1, true, false, false, false},
        {23, "sign", 1, true, false, false, false},
        {24, "ceiling", 1, true, false, false, false},
        {25, "floor", 1, true, false, false, false},
        {26, "log", 1, true, false, false, false},
        {27, "log10", 1, true, false, false, false},
        {28, "mod", 2, true, false, false, false},
        {29, "round", 2, true, false, false, false},
        {30, "truncate", 2, true, false, false, false},
        {31, "power", 2, true, false, false, false},
        {32, "stddev", 1, true, false, true, false},
        {33, "stddev_samp", 1, true, false, true, false},
        {34, "stddev_pop", 1, true, false, true, false},
        {35, "CreateOGCTables", -1, false, true, false, false},
        {36, "ST_IsValid", 1, true, true, false, false},
        {37, "AddGeometryColumn", -1, false, true, false, false},
        {38, "DropGeometryMetadata", 2, false, true, false, false},
        {39, "RenameGeometryTable", 3, false, true, false, false},
        {40, "RenameGeometryTable", 4, false, true, false, false},
        {41, "CreateSpatialIndex", 4, false, true, false, false},
        {42, "RebuildSpatialIndex", 3, false, true, false, false},
        {43, "RebuildAllSpatialIndexes", -1, false, true, false, false},
        {44, "DropSpatialIndex", 3, false, true, false, false},
        {45, "InsertIndexEntry", 4, false, true, false, false},
        {46, "UpdateIndexEntry", 4, false, true, false, false},
        {47, "UpdateIndexEntry", 5, false, true, false, false},
        {48, "ApproxEq", 2, true, false, false, false},
        {49, "CreateGpkgTables", -1, false, true, false, false},
        {50, "EnterGpkgContents", -1, false, true, false, true},
        {51, "CheckGpkgMetadata", -1, true, true, false, true},
        {52, "GPKG_IsAssignable", 2, true, true, false, true},
        {53, "DumpGpkgGeometry", 1, true, true, false, true},
        {54, "CheckGpkgGeometry", 1, true, true, false, true},
        {55, "ST_IsEmpty", 1, true, true, false, false},
        {56, "ST_SRID", 1, true, true, false, false},
        {57, "ST_GeometryType", 1, true, true, false, false},
        {58, "ST_Entity", 1, true, true, false, false},
        {59, "ST_Is3D", 1, true, true, false, false},
        {60, "ST_IsMeasured", 1, true, true, false, false},
        {61, "ST_NumPoints", 1, true, true, false, false},
        {62, "ST_GeomFromText", 2, true, true, false, false},
        {63, "ST_PointFromText", 2, true, true, false, false},
        {64, "ST_LineFromText", 2, true, true, false, false},
        {65, "ST_PolyFromText", 2, true, true, false, false},
        {66, "ST_MPointFromText", 2, true, true, false, false},
        {67, "ST_MLineFromText", 2, true, true, false, false},
        {68, "ST_MPolyFromText", 2, true, true, false, false},
        {69, "ST_BdPolyFromText", 2, true, true, false, false},
        {70, "ST_BdMPolyFromText", 2, true, true, false, false},
        {71, "ST_GeomFromWKB", 2, true, true, false, false},
        {72, "ST_PointFromWKB", 2, true, true, false, false},
        {73, "ST_LineFromWKB", 2, true, true, false, false},
        {74, "ST_PolyFromWKB", 2, true, true, false, false},
        {75, "ST_MPointFromWKB", 2, true, true, false, false},
        {76, "ST_MLineFromWKB", 2, true, true, false, false},
        {77, "ST_MPolyFromWKB", 2, true, true, false, false},
        {78, "ST_BdPolyFromWKB", 2, true, true, false, false},
        {79, "ST_BdMPolyFromWKB", 2, true, true, false, false},
        {80, "AggrEnvp", 1, true, true, true, false},
        {81, "ST_Area", 1, true, true, false, false},
        {82, "ST_Area", 2, true, true, false, false},
        {83, "ST_Length", 1, true, true, false, false},
        {84, "ST_Length", 2, true, true, false, false},
        {85, "ST_Perimeter", 1, true, true, false, false},
        {86, "ST_Perimeter", 2, true, true, false, false},
        {87, "ST_IsSimple", 1, true, true, false, false},
        {88, "ST_AsText", 1, true, true, false, false},
        {89, "ST_AsBinary", 1, true, true, false, false},
        {90, "ST_Boundary", 1, true, true, false, false},
        {91, "ST_Buffer", 2, true, true, false, false},
        {92, "ST_Buffer", 3, true, true, false, false},
        {93, "ST_ConvexHull", 1, true, true, false, false},
        {94, "ST_Envelope", 1, true, true, false, false},
        {95, "ST_Centroid", 1, true, true, false, false},
        {96, "ST_PointOnSurface", 1, true, true, false, false},
        {97, "ST_StartPoint", 1, true, true, false, false},
        {98, "ST_EndPoint", 1, true, true, false, false},
        {99, "ST_PointN", 2, true, true, false, false},
        {100, "ST_Contains", 2, true, true, false, false},
        {101, "ST_Crosses", 2, true, true, false, false},
        {102, "ST_Disjoint", 2, true, true, false, false},
        {103, "ST_Equals", 2, true, true, false, false},
        {104, "ST_Intersects", 2, true, true, false, false},
        {105, "ST_Overlaps", 2, true, true, false, false},
        {106, "ST_Relate", 3, true, true, false, false},
        {107, "ST_Touches", 2, true, true, false, false},
        {108, "ST_Within", 2, true, true, false, false},
        {109, "ST_EnvIntersects", 2, true, true, false, false},
        {110, "ST_EnvIntersects", 5, true, true, false, false},
        {111, "ST_Distance", 2, true, true, false, false},
        {112, "ST_Distance", 3, true, true, false, false},
        {113, "ST_CoordDim", 1, true, true, false, false},
        {114, "ST_Dimension", 1, true, true, false, false},
        {115, "ST_Difference", 2, true, true, false, false},
        {116, "ST_Intersection", 2, true, true, false, false},
        {117, "ST_SymDifference", 2, true, true, false, false},
        {118, "ST_SymmetricDiff", 2, true, true, false, false},
        {119, "ST_Union", 2, true, true, false, false},
        {120, "ST_Geometry", 2, true, true, false, false},
        {121, "ST_Geometry", 7, true, true, false, false},
        {122, "ST_Geometry", 9, true, true, false, false},
        {123, "ST_Geometry", 10, true, true, false, false},
        {124, "ST_Point", 2, true, true, false, false},
        {125, "ST_Point", 3, true, true, false, false},
        {126, "ST_Point", 5, true, true, false, false},
        {127, "ST_LineString", 2, true, true, false, false},
        {128, "ST_Curve", 2, true, true, false, false},
        {129, "ST_Polygon", 2, true, true, false, false},
        {130, "ST_Surface", 2, true, true, false, false},
        {131, "ST_MultiPoint", 2, true, true, false, false},
        {132, "ST_MultiLineString", 2, true, true, false, false},
        {133, "ST_MultiPolygon", 2, true, true, false, false},
        {134, "ST_Transform", 2, true, true, false, false},
        {135, "ST_Transform", 3, true, true, false, false},
        {136, "ST_X", 1, true, true, false, false},
        {137, "ST_X", 2, true, true, false, false},
        {138, "ST_Y", 1, true, true, false, false},
        {139, "ST_Y", 2, true, true, false, false},
        {140, "ST_Z", 1, true, true, false, false},
        {141, "ST_Z", 2, true, true, false, false},
        {142, "ST_M", 1, true, true, false, false},
        {143, "ST_M", 2, true, true, false, false},
        {144, "ST_MinX", 1, true, true, false, false},
        {145, "ST_MaxX", 1, true, true, false, false},
        {146, "ST_MinY", 1, true, true, false, false},
        {147, "ST_MaxY", 1, true, true, false, false},
        {148, "ST_MinZ", 1, true, true, false, false},
        {149, "ST_MaxZ", 1, true, true, false, false},
        {150, "ST_MinM", 1, true, true, false, false},
        {151, "ST_MaxM", 1, true, true, false, false},
        {152, "ST_IsClosed", 1, true, true, false, false},
        {153, "ST_IsRing", 1, true, true, false, false},
        {154, "ST_NumGeometries", 1, true, true, false, false},
        {155, "ST_GeometryN", 2, true, true, false, false},
        {156, "ST_Numinteriorring", 1, true, true, false, false},
        {157, "ST_InteriorRingN", 2, true, true, false, false},
        {158, "ST_ExteriorRing", 1, true, true, false, false},
        {159, "ST_LocateAlong", 2, true, true, false, false},
        {160, "ST_LocateBetween", 3, true, true, false, false},
        {161, "ST_Aggr_Intersection", 1, true, true, true, false},
        {162, "ST_Aggr_Union", 1, true, true, true, false},
        {163, "ST_Aggr_ConvexHull", 1, true, true, true, false},
        {164, "ST_AsGML", 1, true, true, false, false},
        {165, "ST_AsGML", 2, true, true, false, false},
        {166, "ST_GeomFromGML", 1, true, true, false, false},
        {167, "ST_GeomFromGML", 2, true, true, false, false},
        {168, "Next_RowID", 2, false, false, false, false},
        {169, "Next_RowID", 1, false, false, false, false},
        {170, "Next_GlobalID", 0, false, false, false, false},
        {171, "PondrelType", -1, true, true, false, false},
        {172, "GeometryColumnCheck", 2, false, true, false, false},
        {173, "GeometryColumnCheck", 3, false, true, false, false},
        {174, "GeometryColumnShape", 3, false, true, false, false},
        {175, "GeometryColumnsChanged", 0, false, true, false, false},
        {176, "RefreshGeometryColumnChecks", -1, false, true, false, false},
};

// Rows whose flags deliberately differ from the table, and why.
const struct {
    // Matched by name alone, so an entry applies to every overload of that name.
    const char* name;
    // The value the registry must have in place of the table's. CheckGpkgMetadata is true in row
    // 51, for example, but the registry and SQLite must both report false.
    bool deterministic;
    const char* why;
} kDeviations[] = {
    // Callable from the schema (it is not top-level only): a deterministic function there could
    // sit in an index expression, a generated column or a CHECK constraint.
    {"CheckGpkgMetadata", false, "reads the catalog tables of the file it checks"},
};

// The names whose rows are not innocuous, each with its reason; every other row is, so that views,
// triggers and schema can call it also under PRAGMA trusted_schema=OFF. An innocuous function has
// no side effects and answers from its arguments: the geometry functions count the coordinate
// system of an SRID carried or given by an argument (a native blob cannot be read without it) and
// the declared type of the column the running statement writes as part of their arguments.
const struct {
    // Matched by exact spelling and without the argument count, so one entry covers all overloads:
    // RenameGeometryTable stands for rows 39 and 40. A name that matches no row has no effect, and
    // the function it was meant for is then expected to be innocuous.
    const char* name;
    const char* why;
} kNotInnocuous[] = {
    {"GetAuthorizerInfo", "answers the connection's statement record"},
    {"ActualMainIsReadOnly", "changes the connection; top-level only"},
    {"ST_VogrListLayers", "opens files through GDAL; top-level only"},
    {"ST_VogrLayerInfo", "opens files through GDAL; top-level only"},
    {"ST_VogrLayerExtent", "opens files through GDAL; top-level only"},
    {"ST_VogrListDrivers", "loads GDAL; top-level only"},
    {"ST_VogrTableDataSource", "answers from the stored definition of a table it names"},
    {"ST_VogrTableLayer", "answers from the stored definition of a table it names"},
    {"pdl_transaction_time", "runs a statement of its own, rewriting the statement record"},
    {"CreateOGCTables", "writes the catalog; top-level only"},
    {"AddGeometryColumn", "writes the catalog; top-level only"},
    {"DropGeometryMetadata", "writes the catalog; top-level only"},
    {"RenameGeometryTable", "writes the catalog; top-level only"},
    {"CreateSpatialIndex", "writes the catalog; top-level only"},
    {"RebuildSpatialIndex", "writes the index; top-level only"},
    {"RebuildAllSpatialIndexes", "writes the indexes; top-level only"},
    {"DropSpatialIndex", "writes the catalog; top-level only"},
    {"InsertIndexEntry", "writes the index"},
    {"UpdateIndexEntry", "writes the index"},
    {"CreateGpkgTables", "writes the catalog; top-level only"},
    {"EnterGpkgContents", "writes the catalog; top-level only"},
    {"CheckGpkgMetadata", "reads the catalog tables"},
    {"ST_AsGML", "goes through GDAL; top-level only"},
    {"ST_GeomFromGML", "goes through GDAL; top-level only"},
    {"Next_RowID", "consumes generator ids; top-level only"},
    {"PondrelType", "answers from the tables of a database it names"},
    {"GeometryColumnCheck", "top-level only: the column checks of the connection's own temp triggers"},
    {"GeometryColumnShape", "top-level only: rewrites rows through the connection's own temp triggers"},
    {"GeometryColumnsChanged", "top-level only: changes the connection's state"},
    {"RefreshGeometryColumnChecks", "top-level only: rewrites the connection's temp triggers"},
};

// The expected innocuous flag, derived from kNotInnocuous because the table has no column for it.
// A new function is therefore expected to be innocuous until its name is listed there with a
// reason.
bool S_innocuous(const TableRow& row)
{
    for (const auto& n : kNotInnocuous)
        if (strcmp(n.name, row.name) == 0) return false;
    return true;
}

// The expected deterministic flag: the deviation's value if the name has one, otherwise the
// table's. Both the registry walk and the check of SQLite's flags use it, so the two cannot
// disagree about a deviation.
bool S_deterministic(const TableRow& row)
{
    for (const auto& d : kDeviations)
        if (strcmp(d.name, row.name) == 0) return d.deterministic;
    return row.deterministic;
}

// The table rows present in the registry, in order; fails on any other difference.
std::vector<const TableRow*> S_walk()
{
    // Pointers into kTable, which has static storage, so they stay valid after the function
    // returns. The result is a leading run of the table: complete when everything matched, shorter
    // when the walk stopped.
    std::vector<const TableRow*> present;
    const auto rows = S_function_rows();
    // The registry position. It moves only after a match, so it equals the number of table rows
    // matched so far.
    size_t j = 0;
    for (const TableRow& t : kTable) {
        // The bounds test comes first because the registry may end before the table does. The
        // argument count is part of the match, so swapped overloads such as ST_X/1 and ST_X/2 are
        // reported as out of order.
        const bool here = j < rows.size() && strcmp(rows[j].name, t.name) == 0 && rows[j].arg_count == t.arg_count;
        EXPECT_TRUE(here) << "row " << t.number << " " << t.name << "/" << t.arg_count << " missing or out of order; found "
                          << (j < rows.size() ? rows[j].name : "(end)");
        // After one missing or extra row, the two lists are shifted against each other and the
        // later comparisons would only repeat the same failure. Stopping here leaves one message
        // that names the first difference.
        if (!here) return present;
        const FunctionRow& r = rows[j++];
        EXPECT_EQ(r.deterministic(), S_deterministic(t)) << t.number << " " << t.name;
        EXPECT_EQ(r.with_context(), t.context) << t.number << " " << t.name;
        // An aggregate needs both callbacks: SQLite calls step for each input row and final once
        // for the result.
        EXPECT_EQ(r.step != nullptr && r.final != nullptr, t.aggregate) << t.number << " " << t.name;
        // Together with the check above, this holds a row to one kind: an aggregate has no scalar
        // callback, and any other row must have one.
        EXPECT_EQ(r.scalar != nullptr, !t.aggregate) << t.number << " " << t.name;
        EXPECT_EQ(r.geopackage_only(), t.geopackage_only) << t.number << " " << t.name;
        EXPECT_EQ(r.innocuous(), S_innocuous(t)) << t.number << " " << t.name;
        // The two flags contradict each other: innocuous allows calls from views and triggers
        // under an untrusted schema, while top-level only forbids calls from views and triggers
        // altogether.
        EXPECT_FALSE(r.innocuous() && r.top_level_only()) << t.number << " " << t.name;
        present.push_back(&t);
    }
    // Reached only when every table row was found. It catches registrations added at the end of
    // the registry without a table row, which the loop above never looks at.
    EXPECT_EQ(j, rows.size()) << "rows beyond the table";
    return present;
}

// The registry header reaches SQLite through the extension's routine table: running the
// linked-in start-up once sets it, so direct SQLite calls of this file work.
void S_bind_routines()
{
    // Opening this connection is what runs the linked-in start-up; the connection itself is not
    // needed afterwards. Tests that call sqlite3 functions directly have to call this helper
    // first.
    sqlite3* db = qtest::open_with_linked_extension();
    // ASSERT_NE returns from this helper only, which is why the helper returns void. The calling
    // test is marked as failed but continues.
    ASSERT_NE(db, nullptr);
    sqlite3_close(db);
}

std::string S_lower(std::string s)
{
    // tolower is undefined for negative values other than EOF, and a plain char can be negative,
    // hence the cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(FunctionRegistry, WalksTheCompleteTable)
{
    // The later tests calculate with the literal 176, so the size of the table is checked before
    // anything relies on it.
    ASSERT_EQ(sizeof kTable / sizeof kTable[0], 176u);
    // The walk returns all 176 rows only if each was found in order. Differences in flags do not
    // shorten the result; they are reported inside the walk.
    EXPECT_EQ(S_walk().size(), 176u);
}

// A plain database file and a GeoPackage: what SQLite lists after loading.
TEST(FunctionRegistry, LoadedConnectionsOfferTheTable)
{
    S_bind_routines();
    const auto present = S_walk();
    // The expected counts shrink by the rows the walk did not reach. If it stopped at row 100, 99
    // rows are present and 77 are missing, so a GeoPackage is expected to list 99.
    size_t missing = 176 - present.size(), missing_aggregates = 0;
    for (const TableRow& t : kTable) missing_aggregates += t.aggregate ? 1 : 0;
    // Starts from all 7 aggregates and takes away those present. With a stop at row 100, rows 32
    // to 34 and 80 were reached, which leaves 3 missing and 4 expected.
    for (const TableRow* t : present) missing_aggregates -= t->aggregate ? 1 : 0;
    // Counts overloads separately, so ST_X/1 and ST_X/2 are two. DISTINCT is needed because SQLite
    // can list the same name and argument count more than once, for different text encodings.
    const char* count = "SELECT count(DISTINCT name||'/'||narg) FROM pragma_function_list WHERE builtin = 0";
    // Counting by name alone is enough here, since each aggregate in the table has a single row.
    const char* aggregates = "SELECT count(DISTINCT name) FROM pragma_function_list WHERE builtin = 0 AND type = 'a'";
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &plain), SQLITE_OK);
    // Gives the first column of the first row as an integer, or -1 if the statement cannot be
    // prepared or has no row. Finalizing is harmless after a failed prepare, because st is then
    // still null.
    auto number = [](sqlite3* db, const char* sql) {
        sqlite3_stmt* st = nullptr;
        int value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return value;
    };
    // A connection without the extension may already list functions that are not built in,
    // depending on how SQLite was built. These baselines are subtracted below so that only the
    // extension's own registrations are counted.
    const int before = number(plain, count), aggregates_before = number(plain, aggregates);
    sqlite3_close(plain);
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::string dir = (std::filesystem::temp_directory_path() / ("quillet_registry_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    {
        // The GeoPackage is made in a scope of its own, so the connection checked in the loop
        // loads the extension on a file that already has its catalog.
        qtest::SqliteWithQuillet gpkg((dir + "/made.gpkg").c_str());
        // The query helper returns errors as text beginning with ERROR. Searching backwards from
        // position 0 tests that prefix alone, so the word further on in an answer would not count.
        ASSERT_EQ(gpkg.query("SELECT CreateGpkgTables()").rfind("ERROR", 0), std::string::npos);
    }
    for (const bool geopackage : {false, true}) {
        const std::string file = dir + (geopackage ? "/made.gpkg" : "/plain.db");
        qtest::SqliteWithQuillet conn(file.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        // With nothing missing, the extension must add exactly 176 registrations on a GeoPackage
        // and 171 on a plain file. If the baseline is 10, for example, the totals are 186 and 181.
        EXPECT_EQ(std::stoi(conn.query(count)) - before, static_cast<int>((geopackage ? 176 : 171) - missing)) << file;
        EXPECT_EQ(std::stoi(conn.query(aggregates)) - aggregates_before, static_cast<int>(7 - missing_aggregates));
        // Rows 124 to 126 register ST_Point three times. The list shows that a later registration
        // adds an overload and does not replace an earlier one.
        EXPECT_EQ(conn.query("SELECT group_concat(narg) FROM (SELECT DISTINCT narg FROM pragma_function_list WHERE name = "
                             "'st_point' ORDER BY narg)"),
                  "2,3,5");
        // Row 50 is a single variadic registration, so it counts as one argument count on a
        // GeoPackage and none on a plain file.
        EXPECT_EQ(conn.query("SELECT count(DISTINCT narg) FROM pragma_function_list WHERE name = 'entergpkgcontents'"),
                  geopackage ? "1" : "0");
        for (const TableRow* t : present) {
            if (t->geopackage_only && !geopackage) continue;
            // The two masks pick the deterministic and innocuous bits out of SQLite's flags.
            // DISTINCT folds entries for several encodings into one row if their bits agree; if
            // they differ, a second row appears and the comparison fails.
            const std::string flags = conn.query(
                "SELECT DISTINCT flags & 2048, flags & 2097152 FROM pragma_function_list WHERE builtin = 0 AND "
                "name = '" + S_lower(t->name) + "' AND narg = " + std::to_string(t->arg_count));
            // The query helper separates columns with a bar. ST_Area must give 2048|2097152,
            // CreateSpatialIndex 0|0, and ST_AsGML 2048|0.
            EXPECT_EQ(flags, std::string(S_deterministic(*t) ? "2048" : "0") + (S_innocuous(*t) ? "|2097152" : "|0"))
                << t->number << " " << t->name;
        }
    }
    std::filesystem::remove_all(dir);
}

// Every registered function answers NULL arguments (a value or an error), on both catalog kinds.
TEST(FunctionRegistry, EveryRowAnswersNullArguments)
{
    // Some of the functions called below go through GDAL, so the library's location is set before
    // the first connection is opened.
    setenv("KIVGDALLIB", QUILLET_GDAL_LIB, 1);
    S_bind_routines();
    const auto present = S_walk();
    const std::string dir = (std::filesystem::temp_directory_path() / ("quillet_nulls_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    for (const bool geopackage : {false, true}) {
        const std::string file = dir + (geopackage ? "/n.gpkg" : "/n.db");
        // Only the GeoPackage needs preparing. The plain file does not exist yet and is created
        // empty when the connection below opens it.
        if (geopackage) {
            qtest::SqliteWithQuillet setup(file.c_str());
            ASSERT_EQ(setup.query("SELECT CreateGpkgTables()").rfind("ERROR", 0), std::string::npos);
        }
        qtest::SqliteWithQuillet conn(file.c_str());
        ASSERT_TRUE(conn.loaded());
        for (const TableRow* t : present) {
            // On a plain file these names are not registered, so preparing the call would fail and
            // the assertion below would end the test.
            if (t->geopackage_only && !geopackage) continue;
            // Changing the connection's read-only state would only hide the rest.
            if (strcmp(t->name, "ActualMainIsReadOnly") == 0) continue;
            // A fixed row can be called with its own count only. A variadic row is tried with
            // several, including none, because SQLite passes any number through and the function
            // has to check it itself.
            const std::vector<int> counts = t->arg_count >= 0 ? std::vector<int>{t->arg_count} : std::vector<int>{0, 1, 2, 3, 5, 9};
            for (const int n : counts) {
                std::string sql = std::string("SELECT ") + t->name + "(";
                // Builds the argument list without a leading comma: n = 0 gives an empty list, and
                // n = 3 gives NULL,NULL,NULL.
                for (int i = 0; i < n; ++i) sql += i ? ",NULL" : "NULL";
                sql += ")";
                sqlite3_stmt* st = nullptr;
                // Preparing must succeed even for top-level only functions, since the call stands
                // directly in the statement and not in a view or trigger.
                ASSERT_EQ(sqlite3_prepare_v2(conn.db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
                const int rc = sqlite3_step(st);
                // A row or an ordinary error both count as an answer. Other results, such as
                // SQLITE_MISUSE, fail the check. An aggregate without a FROM clause also gives one
                // row, so it needs no special case.
                EXPECT_TRUE(rc == SQLITE_ROW || rc == SQLITE_ERROR) << sql << ": " << rc;
                sqlite3_finalize(st);
            }
        }
    }
    std::filesystem::remove_all(dir);
}

// Every row called from a view of a connection that does not trust the schema: SQLite refuses
// exactly the rows not marked innocuous; the others answer NULL arguments with a value or an error
// of their own.
TEST(FunctionRegistry, UntrustedSchemaRefusesExactlyTheRowsNotInnocuous)
{
    S_bind_routines();
    const auto present = S_walk();
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("quillet_trust_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    for (const bool geopackage : {false, true}) {
        const std::string file = dir + (geopackage ? "/t.gpkg" : "/t.db");
        if (geopackage) {
            qtest::SqliteWithQuillet setup(file.c_str());
            ASSERT_EQ(setup.query("SELECT CreateGpkgTables()").rfind("ERROR", 0), std::string::npos);
        }
        qtest::SqliteWithQuillet conn(file.c_str());
        ASSERT_TRUE(conn.loaded());
        // Each row is kept with the name of its view, because the views are queried in a second
        // pass once all of them exist.
        std::vector<std::pair<const TableRow*, std::string>> views;
        // One transaction around all the CREATE VIEW statements saves a commit to disk for each of
        // them.
        ASSERT_EQ(conn.query("BEGIN"), "");
        for (const TableRow* t : present) {
            // SQLite stores a view without looking up its functions, so an unregistered name would
            // show only when the view is queried, as an error other than the refusal tested here.
            if (t->geopackage_only && !geopackage) continue;
            // A variadic row gets a single NULL: the refusal depends on the function's flags, not
            // on how many arguments it is given.
            const int n = t->arg_count >= 0 ? t->arg_count : 1;
            std::string call = std::string(t->name) + "(";
            for (int i = 0; i < n; ++i) call += i ? ",NULL" : "NULL";
            call += ")";
            // Named by row number because overloads share a function name: ST_X/1 becomes v136 and
            // ST_X/2 becomes v137.
            const std::string view = "v" + std::to_string(t->number);
            ASSERT_EQ(conn.query("CREATE VIEW " + view + " AS SELECT " + call), "") << call;
            views.emplace_back(t, view);
        }
        ASSERT_EQ(conn.query("COMMIT"), "");
        // The setting belongs to the connection and is consulted when a statement using the view
        // is prepared, so it also governs views created before it was switched off.
        ASSERT_EQ(conn.query("PRAGMA trusted_schema=OFF"), "");
        for (const auto& [t, view] : views) {
            // ActualMainIsReadOnly needs no exception here: SQLite must refuse it while preparing
            // the statement, before the function can run and change the connection.
            const std::string got = conn.query("SELECT * FROM " + view);
            // The whole message is compared, so an error raised by the function itself over its
            // NULL arguments is not taken for a refusal by SQLite.
            const std::string refusal = std::string("ERROR: unsafe use of ") + t->name + "()";
            // Comparing two truth values checks both directions: PondrelType fails if it is let
            // through, and ST_Area fails if it is refused.
            EXPECT_EQ(got == refusal, !S_innocuous(*t)) << t->number << " " << t->name << ": " << got;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
