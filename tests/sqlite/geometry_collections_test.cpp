// Geometry collections: the shape library holds none, so no reader reads one. A GeoPackage
// written by ogr2ogr with collections (two members, with z, and empty) is asked through every
// registered function that takes a geometry; each refuses every collection with the decoder's
// error, ST_IsValid calls it invalid, and no write stores one. The same functions answer for a
// polygon of the same file. Text, WKB and GML collections are refused by the constructors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sqlite/function_registry.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

constexpr const char* kRefused = "-29:'Invalid entity type'";

// A value for each argument name of the registry's argument lists; G stands for the geometry.
std::string argument(const std::string& name, const std::string& g)
{
    static const std::map<std::string, std::string> kValues = {
        {"unit", "'meter'"},    {"n", "1"},           {"x", "1"},           {"y", "1"},
        {"z", "1"},             {"m", "1"},           {"srid", "4326"},     {"transformation", "0"},
        {"minx", "0"},          {"miny", "0"},        {"maxx", "9"},        {"maxy", "9"},
        {"measure", "1"},       {"gml_id", "'a'"},    {"from_measure", "0"}, {"to_measure", "1"},
        {"distance", "1"},      {"matrix", "'T********'"}};
    if (name == "g" || name == "g1" || name == "g2") return g;
    const auto it = kValues.find(name);
    return it == kValues.end() ? "" : it->second;
}

struct Call {
    std::string function;
    std::string sql;  // with {} where the geometry goes
};

// Every registered function whose first argument is a geometry, called with the geometry in
// every geometry argument (and, for two, once beside a point).
std::vector<Call> geometry_calls()
{
    std::vector<Call> calls;
    for (const FunctionRow& row : S_function_rows()) {
        const std::string args = row.arguments ? row.arguments : "";
        if (args.rfind("g", 0) != 0 || args.rfind("gml", 0) == 0) continue;
        std::vector<std::string> names;
        std::stringstream in(args);
        for (std::string a; std::getline(in, a, ',');) names.push_back(a.substr(a.find_first_not_of(' ')));
        bool known = true;
        std::string list;
        for (const std::string& a : names) {
            const std::string v = argument(a, "{}");
            known = known && !v.empty();
            list += (list.empty() ? "" : ", ") + v;
        }
        if (!known) continue;  // the column-check helpers of the write paths: covered by the writes below
        calls.push_back({row.name, std::string(row.name) + "(" + list + ")"});
        if (names.size() > 1 && names[1] == "g2")
            calls.push_back({row.name, std::string(row.name) + "(ST_GeomFromText('POINT (1 1)', 4326)" +
                                           list.substr(list.find(',')) + ")"});
    }
    return calls;
}

std::string with(const std::string& sql, const std::string& g)
{
    std::string out = sql;
    for (size_t at; (at = out.find("{}")) != std::string::npos;) out.replace(at, 2, g);
    return out;
}

class GeometryCollections : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("quillet_collections_" + std::to_string(getpid())));
        std::filesystem::remove_all(*dir_);
        std::filesystem::create_directories(*dir_);
        std::ofstream(*dir_ / "c.geojson")
            << R"({"type":"FeatureCollection","features":[)"
            << R"({"type":"Feature","properties":{"k":"two"},"geometry":{"type":"GeometryCollection","geometries":[)"
            << R"({"type":"Point","coordinates":[1,2]},{"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,4],[0,0]]]}]}},)"
            << R"({"type":"Feature","properties":{"k":"z"},"geometry":{"type":"GeometryCollection","geometries":[)"
            << R"({"type":"LineString","coordinates":[[0,0,1],[3,3,2]]}]}},)"
            << R"({"type":"Feature","properties":{"k":"polygon"},"geometry":{"type":"Polygon","coordinates":[[[0,0],[4,0],[4,4],[0,4],[0,0]]]}})"
            << "]}";
        // The empty collection alone in a layer of its own: in a layer of mixed kinds GDAL writes it NULL.
        std::ofstream(*dir_ / "e.geojson")
            << R"({"type":"FeatureCollection","features":[)"
            << R"({"type":"Feature","properties":{"k":"empty"},"geometry":{"type":"GeometryCollection","geometries":[]}}]})";
        const std::string cmd = "cd '" + dir_->string() +
                                "' && ogr2ogr -nlt GEOMETRY -nln c c.gpkg c.geojson 2>&1 && ogr2ogr -update -nln c_empty "
                                "c.gpkg e.geojson 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*dir_);
        delete dir_;
    }
    static std::filesystem::path* dir_;
};
std::filesystem::path* GeometryCollections::dir_ = nullptr;

TEST_F(GeometryCollections, EveryReaderRefusesAGeoPackageCollection)
{
    SqliteWithQuillet conn((*dir_ / "c.gpkg").string().c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    // GDAL wrote what we mean: collections of each form, and a polygon beside them.
    ASSERT_EQ(conn.query("SELECT k, instr(hex(geom), '0107000000') + instr(hex(geom), '01EF030000') > 0 FROM c "
                         "UNION ALL SELECT k, hex(geom) FROM c_empty"),
              "two|1\nz|1\npolygon|0\nempty|47500011E6100000010700000000000000");
    const std::vector<Call> calls = geometry_calls();
    ASSERT_GT(calls.size(), 60u);
    for (const char* k : {"two", "z", "empty"}) {
        const std::string g = std::string("(SELECT geom FROM ") + (k[0] == 'e' ? "c_empty" : "c") + " WHERE k = '" + k + "')";
        for (const Call& c : calls) {
            const std::string answer = conn.query("SELECT " + with(c.sql, g));
            // The blob's own diagnostics answer for its bytes, not for the value they read as: the
            // dump shows the structure, the check tells a well-formed GeoPackage geometry (GDAL's
            // collection is one). ST_Entity refuses every GeoPackage value.
            if (c.function == "DumpGpkgGeometry" || c.function == "CheckGpkgGeometry") continue;
            if (c.function == "ST_Entity") {
                EXPECT_EQ(answer, "ERROR: ST_Entity is not defined for GeoPackage geometries");
                continue;
            }
            if (c.function == "ST_IsValid") {
                EXPECT_EQ(answer, "0") << k << ": " << c.sql;
                continue;
            }
            EXPECT_EQ(answer.rfind("ERROR: ", 0), 0u) << k << ": " << c.sql << " answered " << answer;
            EXPECT_NE(answer.find(kRefused), std::string::npos) << k << ": " << c.sql << " answered " << answer;
        }
    }
    // The same calls answer for the file's polygon.
    const std::string polygon = "(SELECT geom FROM c WHERE k = 'polygon')";
    for (const Call& c : calls) {
        const std::string answer = conn.query("SELECT " + with(c.sql, polygon));
        EXPECT_EQ(answer.find(kRefused), std::string::npos) << c.sql << " answered " << answer;
    }
    EXPECT_EQ(conn.query("SELECT ST_AsText(geom) FROM c WHERE k = 'polygon'"),
              "POLYGON (( 0.0 0.0, 4.0 0.0, 4.0 4.0, 0.0 4.0, 0.0 0.0))");
    // No write stores one: what the column holds reads.
    const std::string copy = conn.query("INSERT INTO c(k, geom) SELECT 'copy', geom FROM c WHERE k = 'two'");
    EXPECT_NE(copy.find("does not read whole (Invalid entity type)"), std::string::npos) << copy;
    EXPECT_EQ(conn.query("SELECT count(*) FROM c WHERE k = 'copy'"), "0");
}

TEST_F(GeometryCollections, ConstructorsRefuseCollections)
{
    SqliteWithQuillet conn((*dir_ / "c.gpkg").string().c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    struct Case {
        std::string sql, want;
    };
    const Case cases[] = {
        {"SELECT ST_GeomFromText('GEOMETRYCOLLECTION (POINT (1 2))', 4326)",
         "ERROR: ST_GeomFromText failed with KIV error -199:'Shape type in the given shape is not a valid geometry "
         "type':[4]"},
        {"SELECT ST_GeomFromText('GEOMETRYCOLLECTION EMPTY', 4326)",
         "ERROR: ST_GeomFromText failed with KIV error -199:'Shape type in the given shape is not a valid geometry "
         "type':[4]"},
        // The WKB of a collection of one point, with and without z, and of the empty one.
        {"SELECT ST_GeomFromWKB(X'0107000000010000000101000000000000000000F03F0000000000000040', 4326)", ""},
        {"SELECT ST_GeomFromWKB(X'01EF0300000100000001E9030000000000000000F03F00000000000000400000000000000840', 4326)",
         ""},
        {"SELECT ST_GeomFromWKB(X'010700000000000000', 4326)", ""},
        {"SELECT ST_GeomFromGML('<gml:MultiGeometry srsName=\"EPSG:4326\"><gml:geometryMember><gml:Point>"
         "<gml:pos>1 2</gml:pos></gml:Point></gml:geometryMember></gml:MultiGeometry>')",
         ""},
    };
    for (const Case& c : cases) {
        const std::string answer = conn.query(c.sql);
        if (!c.want.empty()) EXPECT_EQ(answer, c.want) << c.sql;
        else EXPECT_EQ(answer.rfind("ERROR: ", 0), 0u) << c.sql << " answered " << answer;
    }
}

}  // namespace
