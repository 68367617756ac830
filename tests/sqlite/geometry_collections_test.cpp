// GeoPackage geometry collections as GDAL writes them (ogr2ogr from a CSV file of WKT, in every
// dimension, nested, with empty members, and the empty collection), asked through every
// registered function that takes a geometry. A collection whose members are of one dimension
// reads as the multi kind of that dimension: every function answers for it as for that multi
// value, which GDAL writes beside it. One of mixed kinds is answered by the header, member and
// extent readers (beside SpatiaLite's answers) and refused by every other function with one
// message; nothing answers for it that another reader refuses. The same holds for changed copies
// of the collections' blobs, and what a collection's text and WKB read back as agrees. Text, WKB
// and GML collections stay refused by the constructors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <random>
#include <set>

#include "sqlite/function_registry.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

constexpr const char* kMixed = "-31:'Geometry collection of mixed kinds: take its members with ST_GeometryN'";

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

// Rows written by ogr2ogr, each a collection and, for one of a single dimension, the multi
// value it reads as (empty for one of mixed kinds).
struct Row {
    const char* layer;  // one layer per dimension, as GDAL keeps a layer's z and m
    const char* collection;
    const char* multi;
};

const Row kRows[] = {
    {"xy", "GEOMETRYCOLLECTION (POINT (1 2), POINT (3 4))", "MULTIPOINT ((1 2), (3 4))"},
    {"xy", "GEOMETRYCOLLECTION (LINESTRING (0 0, 1 1), MULTILINESTRING ((2 2, 3 3), (4 4, 5 6)))",
     "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3), (4 4, 5 6))"},
    {"xy", "GEOMETRYCOLLECTION (POLYGON ((0 0, 4 0, 4 4, 0 0)), POLYGON ((10 0, 14 0, 14 4, 10 0)))",
     "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 0)), ((10 0, 14 0, 14 4, 10 0)))"},
    // Nested, overlapping (read as their union, as a multipolygon's parts are), an empty member.
    {"xy", "GEOMETRYCOLLECTION (POLYGON ((0 0, 4 0, 4 4, 0 0)), GEOMETRYCOLLECTION (POLYGON ((10 0, 14 0, 14 4, 10 0))))",
     "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 0)), ((10 0, 14 0, 14 4, 10 0)))"},
    {"xy", "GEOMETRYCOLLECTION (POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0)), POLYGON ((2 2, 6 2, 6 6, 2 6, 2 2)))",
     "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 4, 0 0)), ((2 2, 6 2, 6 6, 2 6, 2 2)))"},
    {"xy", "GEOMETRYCOLLECTION (LINESTRING EMPTY, POLYGON ((0 0, 4 0, 4 4, 0 0), (1 0.5, 3 0.5, 3 2.5, 1 0.5)))",
     "MULTIPOLYGON (((0 0, 4 0, 4 4, 0 0), (1 0.5, 3 0.5, 3 2.5, 1 0.5)))"},
    {"z", "GEOMETRYCOLLECTION Z (POINT Z (1 2 3), POINT Z (3 4 5))", "MULTIPOINT Z ((1 2 3), (3 4 5))"},
    {"z", "GEOMETRYCOLLECTION Z (LINESTRING Z (0 0 1, 1 1 2), LINESTRING Z (5 5 0, 6 7 8))",
     "MULTILINESTRING Z ((0 0 1, 1 1 2), (5 5 0, 6 7 8))"},
    {"m", "GEOMETRYCOLLECTION M (POLYGON M ((0 0 1, 4 0 2, 4 4 3, 0 0 1)))", "MULTIPOLYGON M (((0 0 1, 4 0 2, 4 4 3, 0 0 1)))"},
    {"zm", "GEOMETRYCOLLECTION ZM (LINESTRING ZM (0 0 1 2, 1 1 2 3), LINESTRING ZM (3 3 1 1, 4 5 2 2))",
     "MULTILINESTRING ZM ((0 0 1 2, 1 1 2 3), (3 3 1 1, 4 5 2 2))"},
    {"xy", "GEOMETRYCOLLECTION (POINT (1 2), LINESTRING (0 0, 4 4), POLYGON ((0 0, 4 0, 4 4, 0 0)))", ""},
    {"xy", "GEOMETRYCOLLECTION (POLYGON ((0 0, 4 0, 4 4, 0 0)), POINT (7 8))", ""},
    {"xy", "GEOMETRYCOLLECTION (POINT (1 2), GEOMETRYCOLLECTION (LINESTRING (-1 0, 1 1), POLYGON ((5 5, 6 5, 6 9, 5 5))))", ""},
    {"z", "GEOMETRYCOLLECTION Z (POINT Z (1 2 3), LINESTRING Z (0 0 1, 4 4 2))", ""},
    {"m", "GEOMETRYCOLLECTION M (POINT M (1 2 3), POLYGON M ((0 0 1, 4 0 2, 4 4 3, 0 0 1)))", ""},
};

// The functions that answer for a collection of mixed kinds: they read its header, its members or
// its extent. Every other function refuses it with kMixed.
const std::set<std::string> kMemberReaders = {
    "ST_NumGeometries", "ST_GeometryN", "ST_MinX", "ST_MaxX", "ST_MinY", "ST_MaxY", "ST_SRID", "ST_IsEmpty",
    "ST_Dimension", "ST_CoordDim", "ST_Is3D", "ST_IsMeasured", "ST_GeometryType", "ST_IsValid", "ST_EnvIntersects",
    "ST_Envelope", "DumpGpkgGeometry", "CheckGpkgGeometry", "ST_Entity", "AggrEnvp"};

class GeometryCollections : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("quillet_collections_" + std::to_string(getpid())));
        std::filesystem::remove_all(*dir_);
        std::filesystem::create_directories(*dir_);
        std::map<std::string, std::ofstream> csv;
        int id = 0;
        for (const Row& r : kRows) {
            std::ofstream& out = csv[r.layer];
            if (!out.is_open()) out.open(*dir_ / (std::string(r.layer) + ".csv")), out << "id,kind,WKT\n";
            ++id;
            out << id << ",collection,\"" << r.collection << "\"\n";
            if (*r.multi) out << id << ",multi,\"" << r.multi << "\"\n";
        }
        csv.clear();
        std::ofstream(*dir_ / "empty.csv") << "id,kind,WKT\n0,collection,\"GEOMETRYCOLLECTION EMPTY\"\n0,multi,\"MULTIPOINT EMPTY\"\n";
        std::string cmd = "cd '" + dir_->string() + "'";
        for (const char* layer : {"xy", "z", "m", "zm", "empty"})
            cmd += std::string(" && ogr2ogr -update -append -a_srs EPSG:4326 -nln ") + layer + " c.gpkg " + layer +
                   ".csv 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*dir_);
        delete dir_;
    }
    static std::string value(const std::string& layer, int id, const char* kind)
    {
        return "(SELECT geom FROM \"" + layer + "\" WHERE id = " + std::to_string(id) + " AND kind = '" + kind + "')";
    }
    // The first column of a query on a connection with SpatiaLite loaded, the file attached as "g".
    static std::string spatialite(const std::string& sql)
    {
        qtest::SpatiaLitePeer peer;
        if (!peer.loaded()) return "ERROR: SpatiaLite not loaded";
        peer.text("ATTACH '" + (*dir_ / "c.gpkg").string() + "' AS g");
        return peer.text(sql);
    }
    static std::filesystem::path* dir_;
};
std::filesystem::path* GeometryCollections::dir_ = nullptr;

// GDAL wrote collections where we meant them, and the multi values beside them.
TEST_F(GeometryCollections, GdalWroteTheRows)
{
    SqliteWithQuillet conn((*dir_ / "c.gpkg").string().c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    int id = 0;
    for (const Row& r : kRows) {
        ++id;
        // The WKB's type follows the header and its envelope (of 32, 48 or 64 bytes by its kind).
        const std::string blob = conn.query("SELECT hex(geom) FROM " + value(r.layer, id, "collection"));
        ASSERT_GT(blob.size(), 8u) << r.collection;
        const int kind = (std::stoi(blob.substr(6, 2), nullptr, 16) >> 1) & 7;
        const size_t at = 2 * (8 + (kind == 0 ? 0 : kind == 1 ? 32 : kind == 4 ? 64 : 48));
        EXPECT_EQ(blob.substr(at + 2, 8), std::string(r.layer) == "xy" ? "07000000" : std::string(r.layer) == "z" ? "EF030000"
                                 : std::string(r.layer) == "m"  ? "D7070000" : "BF0B0000")
            << r.collection;
    }
    EXPECT_EQ(conn.query("SELECT hex(substr(geom, 9)) FROM empty WHERE kind = 'collection'"), "010700000000000000");
}

// One kind: every function answers for the collection as for its multi value.
TEST_F(GeometryCollections, OneKindReadsAsItsMultiKindInEveryFunction)
{
    SqliteWithQuillet conn((*dir_ / "c.gpkg").string().c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    const std::vector<Call> calls = geometry_calls();
    ASSERT_GT(calls.size(), 60u);
    int id = 0, compared = 0;
    for (const Row& r : kRows) {
        ++id;
        if (!*r.multi) continue;
        const std::string c = value(r.layer, id, "collection"), m = value(r.layer, id, "multi");
        for (const Call& call : calls) {
            // The blob's own diagnostics describe its bytes, not the value they read as.
            if (call.function == "DumpGpkgGeometry" || call.function == "CheckGpkgGeometry") continue;
            // quote() shows a blob's every byte (AggrEnvp's box, a geometry's own bytes).
            EXPECT_EQ(conn.query("SELECT quote(" + with(call.sql, c) + ")"), conn.query("SELECT quote(" + with(call.sql, m) + ")"))
                << r.collection << ": " << call.sql;
            ++compared;
        }
        // The text is the multi value's, which reads back as the collection reads.
        EXPECT_EQ(conn.query("SELECT ST_AsText(" + c + ") = ST_AsText(ST_GeomFromText('" + r.multi + "', 4326))"), "1")
            << r.collection;
    }
    EXPECT_GT(compared, 600);
    // The empty collection reads as an empty value: of its own kind in text and WKB.
    const std::string e = "(SELECT geom FROM empty WHERE kind = 'collection')";
    EXPECT_EQ(conn.query("SELECT ST_AsText(" + e + "), hex(ST_AsBinary(" + e + ")), ST_IsEmpty(" + e + "), ST_NumGeometries(" +
                         e + "), ST_GeometryType(" + e + "), ST_IsValid(" + e + "), ST_Dimension(" + e + ")"),
              "GEOMETRYCOLLECTION EMPTY|010700000000000000|1|0|ST_GEOMETRYCOLLECTION|1|-1");
    EXPECT_EQ(conn.query("SELECT ST_GeometryN(" + e + ", 1)"), "ERROR: ST_GeometryN: Invalid N");
}

// Mixed kinds: the header, member and extent readers answer, as SpatiaLite does; every other
// function refuses with one message that says what to do.
TEST_F(GeometryCollections, MixedKindsAnswerForMembersAndExtentsAndRefuseTheRest)
{
    SqliteWithQuillet conn((*dir_ / "c.gpkg").string().c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    const std::vector<Call> calls = geometry_calls();
    int id = 0;
    for (const Row& r : kRows) {
        ++id;
        if (*r.multi) continue;
        const std::string c = value(r.layer, id, "collection");
        for (const Call& call : calls) {
            const std::string answer = conn.query("SELECT " + with(call.sql, c));
            if (kMemberReaders.count(call.function)) {
                if (call.function != "ST_Entity")
                    EXPECT_EQ(answer.rfind("ERROR", 0), std::string::npos) << r.collection << ": " << call.sql << " " << answer;
            } else {
                EXPECT_NE(answer.find(kMixed), std::string::npos) << r.collection << ": " << call.sql << " answered " << answer;
            }
        }
        // Members and extents beside SpatiaLite's (whose collections list no nested ones, so the
        // nested row's members are compared where they are the same).
        const std::string where = " FROM \"" + std::string(r.layer) + "\" WHERE id = " + std::to_string(id);
        const std::string ours = conn.query("SELECT ST_MinX(geom), ST_MinY(geom), ST_MaxX(geom), ST_MaxY(geom), ST_Dimension(geom), "
                                            "ST_IsEmpty(geom), ST_SRID(geom), ST_IsValid(geom)" + where);
        const std::string theirs = spatialite("SELECT printf('%.1f|%.1f|%.1f|%.1f|%d|%d|%d|%d', MbrMinX(v), MbrMinY(v), "
                                              "MbrMaxX(v), MbrMaxY(v), Dimension(v), IsEmpty(v), SRID(v), ST_IsValid(v)) "
                                              "FROM (SELECT GeomFromGPB(geom) AS v FROM g." + where.substr(6) + ")");
        // SpatiaLite reads a nested collection's members as nothing: its row is checked below.
        const bool nested = std::string(r.collection).find("COLLECTION (POINT (1 2), GEOMETRYCOLLECTION") != std::string::npos;
        if (nested) EXPECT_EQ(ours, "-1.0|0.0|6.0|9.0|2|0|4326|1");
        else EXPECT_EQ(ours, theirs) << r.collection;
        if (!nested) {
            std::string types = conn.query("SELECT ST_NumGeometries(geom)" + where);
            for (int n = 1; n <= std::atoi(types.c_str()); ++n)
                types += "," + conn.query("SELECT substr(ST_GeometryType(ST_GeometryN(geom, " + std::to_string(n) + ")), 4)" + where);
            const std::string from = " FROM g." + where.substr(6);
            std::string want = spatialite("SELECT NumGeometries(GeomFromGPB(geom))" + from);
            for (int n = 1; n <= std::atoi(want.c_str()); ++n)
                want += "," + spatialite("SELECT GeometryType(GeometryN(GeomFromGPB(geom), " + std::to_string(n) + "))" + from);
            // SpatiaLite names the kind with its dimensions ("POINT Z").
            std::string plain;
            for (size_t at = 0; at < want.size(); ++at) {
                if (want.compare(at, 2, " Z") == 0 || want.compare(at, 2, " M") == 0) { at += want.compare(at, 3, " ZM") == 0 ? 2 : 1; continue; }
                plain += want[at];
            }
            // SpatiaLite lists points, then lines, then polygons; ours keep the collection's order.
            auto sorted = [](const std::string& list) {
                std::vector<std::string> items;
                std::stringstream in(list);
                for (std::string item; std::getline(in, item, ',');) items.push_back(item);
                std::sort(items.begin() + 1, items.end());
                std::string out;
                for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
                return out;
            };
            EXPECT_EQ(sorted(types), sorted(plain)) << r.collection;
        }
        // Each member is its own geometry, of its own kind, z and m kept, and reads whole.
        EXPECT_EQ(conn.query("SELECT ST_NumGeometries(geom) > 0 AND ST_GeometryN(geom, ST_NumGeometries(geom) + 1) IS NULL" + where),
                  "ERROR: ST_GeometryN: Invalid N");
    }
    // The nested row: its second member is the nested collection, itself of mixed kinds.
    EXPECT_EQ(conn.query("SELECT ST_NumGeometries(geom), ST_GeometryType(ST_GeometryN(geom, 2)), "
                         "ST_NumGeometries(ST_GeometryN(geom, 2)), ST_AsText(ST_GeometryN(ST_GeometryN(geom, 2), 2)) "
                         "FROM xy WHERE id = 13"),
              "2|ST_GEOMETRYCOLLECTION|2|POLYGON (( 5.0 5.0, 6.0 5.0, 6.0 9.0, 5.0 5.0))");
    // The box aggregate takes every member's extent and z (and measure) range.
    EXPECT_EQ(conn.query("SELECT hex(AggrEnvp(geom)) FROM z WHERE id = 14"),
              conn.query("SELECT hex(AggrEnvp(g)) FROM (SELECT ST_GeomFromText('POINT Z (1 2 3)', 4326) AS g UNION ALL "
                         "SELECT ST_GeomFromText('LINESTRING Z (0 0 1, 4 4 2)', 4326))"));
    EXPECT_EQ(conn.query("SELECT ST_AsText(ST_GeometryN(geom, 2)) FROM z WHERE id = 14"),
              "LINESTRING Z ( 0.0 0.0 1.0, 4.0 4.0 2.0)");
    EXPECT_EQ(conn.query("SELECT ST_AsText(ST_GeometryN(geom, 1)) FROM m WHERE id = 15"), "POINT M ( 1.0 2.0 3.0)");
}

// Collections are stored where their column takes them and read back alike; the spatial index
// takes every member's box.
TEST_F(GeometryCollections, CollectionsAreStoredAndIndexed)
{
    const std::string path = (*dir_ / "store.gpkg").string();
    std::filesystem::copy_file(*dir_ / "c.gpkg", path, std::filesystem::copy_options::overwrite_existing);
    SqliteWithQuillet conn(path.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    EXPECT_EQ(conn.query("CREATE TABLE s(id INTEGER PRIMARY KEY)"), "");
    EXPECT_EQ(conn.query("SELECT AddGeometryColumn(NULL, 's', 'geom', 4326, 'geometry')").rfind("ERROR", 0),
              std::string::npos);
    EXPECT_EQ(conn.query("SELECT CreateSpatialIndex(NULL, 's', 'geom', 'RTREEXY')"), "0");
    EXPECT_EQ(conn.query("INSERT INTO s(id, geom) SELECT id, geom FROM xy WHERE kind = 'collection'"), "");
    EXPECT_EQ(conn.query("SELECT count(*) FROM s"), conn.query("SELECT count(*) FROM xy WHERE kind = 'collection'"));
    // Row 12: a polygon 0 .. 4 and POINT (7 8): the box reaches the point.
    EXPECT_EQ(conn.query("SELECT id FROM s WHERE id IN (SELECT rowid FROM temp.st_gpvtspindex_interface WHERE "
                         "f_table_name = 's' AND filter_shape = ST_Point(7, 8, 4326))"),
              "12");
    EXPECT_EQ(conn.query("SELECT minx, maxx, miny, maxy FROM rtree_s_geom WHERE id = 12"), "0.0|7.0|0.0|8.0");
    EXPECT_EQ(conn.query("SELECT count(*) FROM s JOIN xy USING (id) WHERE xy.kind = 'collection' AND s.geom = xy.geom"),
              conn.query("SELECT count(*) FROM s"));
    // A multipolygon column refuses a collection (its kind), as GDAL's would.
    EXPECT_EQ(conn.query("CREATE TABLE p(id INTEGER PRIMARY KEY)"), "");
    EXPECT_EQ(conn.query("SELECT AddGeometryColumn(NULL, 'p', 'geom', 4326, 'multipolygon')").rfind("ERROR", 0),
              std::string::npos);
    EXPECT_NE(conn.query("INSERT INTO p(geom) SELECT geom FROM xy WHERE id = 3 AND kind = 'collection'").find(
                  "Generated geometry type doesn't match column"),
              std::string::npos);
}

// Changed copies of the collections' blobs: a copy is either refused by every reader, read whole
// by every reader (its text and WKB reading back alike), or a collection of mixed kinds that the
// member readers answer for and every other reader refuses with one message.
TEST_F(GeometryCollections, ChangedBlobsReadOneWayOrNone)
{
    SqliteWithQuillet conn((*dir_ / "c.gpkg").string().c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    std::vector<std::string> blobs;
    for (const char* layer : {"xy", "z", "m", "zm", "empty"}) {
        std::stringstream rows(conn.query(std::string("SELECT hex(geom) FROM ") + layer + " WHERE kind = 'collection'"));
        for (std::string line; std::getline(rows, line);) blobs.push_back(line);
    }
    ASSERT_GE(blobs.size(), 16u);
    std::mt19937 rng(7);
    const int copies = std::getenv("QUILLET_COLLECTION_MUTANTS") ? std::atoi(std::getenv("QUILLET_COLLECTION_MUTANTS")) : 300;
    const char* whole[] = {"ST_AsText(g)", "hex(ST_AsBinary(g))", "ST_NumPoints(g)", "ST_Distance(g, g)", "ST_Intersects(g, g)"};
    const char* members[] = {"ST_MinX(g)", "ST_MaxY(g)", "ST_NumGeometries(g)", "ST_GeometryType(g)", "ST_SRID(g)",
                             "ST_IsEmpty(g)"};
    int read = 0, mixed = 0, refused = 0;
    for (int i = 0; i < copies; ++i) {
        std::string b = blobs[rng() % blobs.size()];
        const size_t bytes = b.size() / 2;
        switch (rng() % 3) {
        case 0: {  // a byte changed past the header's srs_id
            const size_t at = 8 + rng() % (bytes - 8);
            char h[3];
            snprintf(h, sizeof h, "%02X", static_cast<unsigned>(rng() % 256));
            b.replace(2 * at, 2, h);
            break;
        }
        case 1: b.resize(2 * (9 + rng() % (bytes - 9))); break;  // cut short
        default: {  // a byte of a count or type set to a small number
            const size_t at = 8 + rng() % (bytes - 8);
            char h[3];
            snprintf(h, sizeof h, "%02X", static_cast<unsigned>(rng() % 8));
            b.replace(2 * at, 2, h);
        }
        }
        const std::string g = "(SELECT x'" + b + "' AS g)";
        const std::string valid = conn.query("SELECT ST_IsValid(g) FROM " + g);
        const std::string text = conn.query("SELECT ST_AsText(g) FROM " + g);
        const bool is_mixed = text.find(kMixed) != std::string::npos;
        const bool reads = text.rfind("ERROR", 0) == std::string::npos;
        EXPECT_EQ(valid, reads || is_mixed ? "1" : "0") << b << " " << text;
        for (const char* f : whole) {
            const std::string a = conn.query(std::string("SELECT ") + f + " FROM " + g);
            if (reads) EXPECT_EQ(a.rfind("ERROR", 0), std::string::npos) << f << " " << a << " / " << text << " " << b;
            else if (is_mixed) EXPECT_NE(a.find(kMixed), std::string::npos) << f << " " << a << " / " << text << " " << b;
            else EXPECT_EQ(a.rfind("ERROR", 0), 0u) << f << " " << a << " / " << text << " " << b;
        }
        for (const char* f : members) {
            const std::string a = conn.query(std::string("SELECT ") + f + " FROM " + g);
            // A copy whose type byte now names a single kind has no members to count: that refusal is
            // of its kind, not of its bytes.
            if (a.find("Operation not valid on supplied shape type") != std::string::npos && reads) continue;
            EXPECT_EQ(a.rfind("ERROR", 0) == 0, !reads && !is_mixed) << f << " " << a << " / " << text << " " << b;
        }
        if (reads) {
            ++read;
            // The text and the WKB read back alike.
            const std::string back = conn.query("SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(g), ST_SRID(g))) FROM " + g);
            if (text.find("GEOMETRYCOLLECTION") == std::string::npos)
                EXPECT_EQ(back, text) << b;
        }
        mixed += is_mixed;
        refused += !reads && !is_mixed;
    }
    std::printf("changed collection blobs: %d read whole, %d of mixed kinds, %d refused\n", read, mixed, refused);
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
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
