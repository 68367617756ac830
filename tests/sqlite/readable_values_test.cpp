// Values that do not read whole, through the real SQLite with the built libquillet loaded: each
// blob is written into a registered column of its kind (refused with the reason), and handed to
// the readers, which all refuse it with the decoder's error (ST_IsValid answers 0), so that no
// reader answers for a value another refuses. Native blobs whose rings enclose no area, a line of
// one point repeated, an open ring, a box that overflows; GeoPackage blobs whose coordinates lie
// outside their system, through every write path (INSERT, UPDATE, UPSERT, INSERT ... SELECT and
// an OGR layer table). A value that reads goes in, and every reader answers for it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

// The readers asked of every value; {} marks where the blob goes.
const char* const kReaders[] = {
    "SELECT ST_AsText({})",
    "SELECT hex(ST_AsBinary({}))",
    "SELECT ST_NumPoints({})",
    "SELECT ST_MinX({})",
    "SELECT ST_MaxY({})",
    "SELECT hex(ST_Envelope({}))",
    "SELECT ST_EnvIntersects({}, 0, 0, 5, 5)",
    "SELECT ST_Intersects({}, ST_Envelope({}))",
    "SELECT ST_Intersects({}, ST_Point(1000, 1000, ST_SRID({})))",
    "SELECT ST_SRID({})",
    "SELECT ST_GeometryType({})",
    "SELECT ST_Dimension({})",
    "SELECT ST_CoordDim({})",
    "SELECT ST_Is3D({})",
    "SELECT ST_IsMeasured({})",
    "SELECT ST_IsEmpty({})",
};

std::string with_blob(const std::string& sql, const std::string& blob)
{
    std::string out = sql;
    for (size_t at; (at = out.find("{}")) != std::string::npos;) out.replace(at, 2, blob);
    return out;
}

class ReadableValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("quillet_readable_" + std::to_string(getpid()) + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::unique_ptr<SqliteWithQuillet> open(const char* name, const char* catalog)
    {
        auto conn = std::make_unique<SqliteWithQuillet>((dir_ / name).string().c_str());
        EXPECT_TRUE(conn->loaded()) << conn->load_error();
        EXPECT_EQ(conn->query(std::string("SELECT ") + catalog + "()").rfind("ERROR", 0), std::string::npos);
        return conn;
    }
    static void column(SqliteWithQuillet& c, const std::string& table, int srid, const std::string& type)
    {
        ASSERT_EQ(c.query("CREATE TABLE " + table + "(id INTEGER PRIMARY KEY)"), "");
        ASSERT_EQ(c.query("SELECT AddGeometryColumn(NULL, '" + table + "', 'g', " + std::to_string(srid) + ", '" +
                          type + "')")
                      .rfind("ERROR", 0),
                  std::string::npos);
    }
    // Every reader refuses BLOB with the decoder's error number, and ST_IsValid calls it invalid.
    static void refused_everywhere(SqliteWithQuillet& c, const std::string& blob, int error, const std::string& name)
    {
        const std::string kiv = "failed with KIV error " + std::to_string(error) + ":";
        for (const char* reader : kReaders) {
            const std::string answer = c.query(with_blob(reader, blob));
            EXPECT_NE(answer.find(kiv), std::string::npos) << name << ": " << with_blob(reader, blob) << " -> " << answer;
        }
        // Parts are counted and taken of the value too, whatever kind its header names (a
        // GeoPackage blob whose WKB's counts do not read is refused by the count of members first).
        for (const char* reader : {"SELECT ST_NumGeometries({})", "SELECT hex(ST_GeometryN({}, 1))"}) {
            const std::string answer = c.query(with_blob(reader, blob));
            EXPECT_TRUE(answer.find(kiv) != std::string::npos || answer == "ERROR: Invalid geometry type ST_NumGeometries")
                << name << ": " << with_blob(reader, blob) << " -> " << answer;
        }
        if (blob.rfind("x'64", 0) == 0) {
            const std::string entity = c.query("SELECT ST_Entity(" + blob + ")");
            EXPECT_NE(entity.find(kiv), std::string::npos) << name << ": ST_Entity -> " << entity;
        }
        EXPECT_EQ(c.query("SELECT ST_IsValid(" + blob + ")"), "0") << name;
    }

    std::filesystem::path dir_;
};

std::string refusal(const char* reason)
{
    return std::string("ERROR: ST_Geometry: the geometry blob does not read whole (") + reason +
           ") and cannot be stored in a geometry column";
}

// WKB (little-endian, hex) of a polygon or multipolygon given as text: polygons split by "|",
// their rings by ";", points by ",".
std::string area_wkb(const std::string& polygons, bool multi)
{
    std::string out;
    const auto u32 = [&](uint32_t v) {
        char b[9];
        std::snprintf(b, sizeof b, "%02X%02X%02X%02X", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
        out += b;
    };
    const auto f64 = [&](double d) {
        unsigned char b[8];
        std::memcpy(b, &d, 8);
        for (unsigned char c : b) {
            char h[3];
            std::snprintf(h, sizeof h, "%02X", c);
            out += h;
        }
    };
    const auto split = [](const std::string& text, char by) {
        std::vector<std::string> pieces;
        std::stringstream in(text);
        for (std::string piece; std::getline(in, piece, by);) pieces.push_back(piece);
        return pieces;
    };
    const std::vector<std::string> parts = split(polygons, '|');
    if (multi) out += "01", u32(6), u32(static_cast<uint32_t>(parts.size()));
    for (const std::string& part : parts) {
        out += "01", u32(3);
        const std::vector<std::string> rings = split(part, ';');
        u32(static_cast<uint32_t>(rings.size()));
        for (const std::string& ring : rings) {
            const std::vector<std::string> points = split(ring, ',');
            u32(static_cast<uint32_t>(points.size()));
            for (const std::string& point : points) {
                double x = 0, y = 0;
                std::stringstream(point) >> x >> y;
                f64(x), f64(y);
            }
        }
    }
    return out;
}

// The rings of each polygon of an area's text, each as its point list "( x y, ...)".
std::vector<std::vector<std::string>> rings_of(const std::string& text)
{
    std::vector<std::vector<std::string>> polygons;
    const int polygon_depth = text.rfind("MULTI", 0) == 0 ? 2 : 1;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            if (++depth == polygon_depth) polygons.emplace_back();
            if (depth == polygon_depth + 1) start = i;
        } else if (text[i] == ')') {
            if (depth == polygon_depth + 1) polygons.back().push_back(text.substr(start, i - start + 1));
            --depth;
        }
    }
    return polygons;
}

const char* const kIntegrity = "Shape integrity error";
const char* const kTooFew = "The number of points is less than required for feature";
const char* const kInvalid = "Invalid shape";
const char* const kOutOfRange = "The specified coordinate exceeds the valid coordinate range";

TEST_F(ReadableValues, NativeBlobsThatDoNotReadAreStoredNowhereAndReadByNoOne)
{
    auto c = open("native.db", "CreateOGCTables");
    column(*c, "polys", 4326, "polygon");
    column(*c, "lines", 4326, "linestring");
    column(*c, "mpolys", 3857, "multipolygon");
    column(*c, "anything", 4326, "geometry");
    column(*c, "zm", 4326, "multipolygonzm");
    const struct {
        const char* name;
        const char* table;
        const char* hex;
        int error;
        const char* reason;
    } cases[] = {
        // Rings that enclose no area: four equal points, there and back, three points on a line.
        {"ring of equal points", "polys", "64E61000040000001008120000000000000080A8B3D7AB1780D08991B317000000000000", -82,
         kIntegrity},
        {"ring there and back", "polys",
         "64E61000030000001008180000000000000080A8B3D7AB1780D08991B31780D0ACF30E00C0D0ACF30E00", -82, kIntegrity},
        {"collinear ring", "anything",
         "64E610000400000010081E0000000000000080A8B3D7AB1780D08991B31780A8D6B9070080A8D6B90700C0D0ACF30E00", -82,
         kIntegrity},
        // A line of one point repeated: its text LINESTRING (1 2, 1 2) reads back as nothing.
        {"line of no length", "lines", "64E61000020000000C040E0000000000000080A8B3D7AB1780D08991B3170000", -148, kTooFew},
        // Five points at the origin stored as a multipolygon of 3857, with bytes after its byte string.
        {"multipolygon of one point", "mpolys",
         "64110f000500000018081c0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000ff000000",
         -27, kInvalid},
        // A point of 4326 with four bytes after its byte string: every rewrite would drop them.
        {"point with bytes after it", "anything", "64E610000100000004010C0000000000000080A8B3D7AB1780D08991B31700000000", -27, kInvalid},
        // A ring whose closing point's z is not its first point's: its text reads back closed.
        {"ring open in z", "zm",
         "64E61000070000001B0880010000000300009CC5C5D88E1188A8E7E7D21798C5058440B49105949508F4E2038CEC03E8D80984BA02D4"
         "BD03CCE605A4A106DC950980A801B907000000000000410000000000",
         -82, kIntegrity},
        // A ring that does not close: the box readers answered 1.0 and a polygon for it.
        {"open ring", "polys",
         "64E61000040000001008220000000000000080A8B3D7AB1780D08991B31780D0ACF30E000080D0ACF30EC0D0ACF30EC0A8D6B907", -82,
         kIntegrity},
        // Coordinates past the system's range, whose rectangle overflowed a signed difference.
        {"line far out", "lines",
         "64E61000020000000C041500000000000000C0A0E1E392989DC2DF0100C090DFC08090DFC04A00", -27, kInvalid},
        // A polygon kind with no z or m whose parametric record generates points with both: its
        // text wrote four ordinates under a 2-D tag.
        {"2-D parametric with z and m", "mpolys",
         "64110F00AD0000001008B6A7AC92F114A7CFB5FB9D078FEAA4E5F1149AB2E7899F073C0000000017000100000003000000000000005389"
         "2589F60000001CF4E590464012EB713B2D8ED83FE99421B98BD58C00000000052F10990000000000000000000000AD",
         -27, kInvalid},
    };
    for (const auto& k : cases) {
        const std::string blob = std::string("x'") + k.hex + "'";
        EXPECT_EQ(c->query(std::string("INSERT INTO ") + k.table + "(g) VALUES (" + blob + ")"), refusal(k.reason))
            << k.name;
        refused_everywhere(*c, blob, k.error, k.name);
    }
    EXPECT_EQ(c->query("SELECT (SELECT count(*) FROM polys) + (SELECT count(*) FROM lines) + "
                       "(SELECT count(*) FROM mpolys) + (SELECT count(*) FROM anything) + (SELECT count(*) FROM zm)"),
              "0");
    // A value that reads goes in, and every reader answers for it.
    const std::string square = "ST_GeomFromText('POLYGON ((1 2, 3 2, 3 4, 1 4, 1 2))', 4326)";
    ASSERT_EQ(c->query("INSERT INTO polys(id, g) SELECT 1, " + square), "");
    for (const char* reader : kReaders) {
        const std::string sql = with_blob(reader, "(SELECT g FROM polys WHERE id = 1)");
        EXPECT_EQ(c->query(sql).rfind("ERROR", 0), std::string::npos) << sql;
    }
    EXPECT_EQ(c->query("SELECT ST_MinX(g), ST_MaxY(g), ST_IsValid(g), ST_EnvIntersects(g, 0, 0, 5, 5) FROM polys"),
              "1.0|4.0|1|1");
}

// Native areas that read but do not verify: their text and WKB read back as another kind or
// area, so no write path stores them, and each is refused with the verification's reason.
TEST_F(ReadableValues, NativeAreasThatDoNotVerifyAreRefusedOnEveryWritePath)
{
    auto c = open("areas.db", "CreateOGCTables");
    column(*c, "t", 4326, "polygon");
    const std::string square = "ST_GeomFromText('POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))', 4326)";
    ASSERT_EQ(c->query("INSERT INTO t(id, g) VALUES (1, " + square + ")"), "");
    const struct {
        const char* name;
        const char* hex;
        const char* area;     // ST_Area of the stored value
        const char* back;     // ST_Area of its text read back
        const char* reason;
    } cases[] = {
        // The square 0 0 .. 2 2 with the hole 5 5, 6 6, 6 5 outside it: its text reads back as a
        // multipolygon of two parts.
        {"hole outside its shell",
         "64E6100009000000100884010000000000008080DD9DA4178080DD9DA41780D0ACF30E000080D0ACF30EC0D0ACF30E0000C0D0ACF3"
         "0E80C8AFA02580C8AFA02580A8D6B90780A8D6B90700C0A8D6B907C0A8D6B90700",
         "3.5", "4.5", "A polygon outer shell does not completely enclose all donuts for the part"},
        // The ring 0 0, 4 0, 4 4, 2 4, 2 -1, 0 0 crosses itself.
        {"ring crossing itself",
         "64E610000600000010082E000000000000008080DD9DA4178080DD9DA41780A0D9E61D000080A0D9E61DC0D0ACF30E0000C0C8AFA0"
         "25C0D0ACF30E80A8D6B907",
         "7.0", "9.0", "Linestring or poly boundary is self-intersecting"},
    };
    for (const auto& k : cases) {
        const std::string blob = std::string("x'") + k.hex + "'";
        EXPECT_EQ(c->query("SELECT ST_Area(" + blob + "), ST_Area(ST_GeomFromText(ST_AsText(" + blob +
                           "), 4326)), ST_IsValid(" + blob + ")"),
                  std::string(k.area) + "|" + k.back + "|0")
            << k.name;
        // Read as stored, its shell is the line its text shows, crossing itself or not.
        EXPECT_EQ(c->query("SELECT ST_AsText(ST_ExteriorRing(" + blob + "))"),
                  "LINESTRING " + rings_of(c->query("SELECT ST_AsText(" + blob + ")"))[0][0])
            << k.name;
        const std::string refused = std::string("ERROR: ST_Geometry: the geometry blob's area does not verify (") +
                                    k.reason + ") and cannot be stored in a geometry column";
        const std::string writes[] = {
            "INSERT INTO t(g) VALUES (" + blob + ")",
            "INSERT INTO t(g) SELECT " + blob,
            "UPDATE t SET g = " + blob + " WHERE id = 1",
            "INSERT INTO t(id, g) VALUES (1, " + square + ") ON CONFLICT(id) DO UPDATE SET g = " + blob,
        };
        for (const std::string& sql : writes) EXPECT_EQ(c->query(sql), refused) << k.name << ": " << sql;
    }
    EXPECT_EQ(c->query("SELECT count(*), ST_AsText(g) FROM t"), "1|POLYGON (( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 1.0, 0.0 0.0))");

    // An OGR layer table over a polygon layer refuses them with the same reason.
    const std::string layer = (dir_ / "areas.gpkg").string();
    std::ofstream(dir_ / "areas.geojson")
        << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"k":1},)"
        << R"("geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]}}]})";
    const std::string command = "ogr2ogr -nln areas -nlt POLYGON -a_srs EPSG:4326 '" + layer + "' '" +
                                (dir_ / "areas.geojson").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "ogr2ogr (Debian gdal-bin) is needed: " << command;
    ASSERT_EQ(c->query("CREATE VIRTUAL TABLE v USING ST_VOGR('" + layer + "','areas')"), "");
    for (const auto& k : cases) {
        const std::string answer = c->query(std::string("INSERT INTO v(k, geom) VALUES (2, x'") + k.hex + "')");
        EXPECT_NE(answer.find(std::string("Error ") + k.reason + " ("), std::string::npos) << k.name << ": " << answer;
        EXPECT_NE(answer.find("when converting a geometry blob"), std::string::npos) << k.name << ": " << answer;
    }
    ASSERT_EQ(c->query("INSERT INTO v(k, geom) VALUES (3, " + square + ")"), "");
    EXPECT_EQ(c->query("SELECT count(*) FROM v"), "2");
}

TEST_F(ReadableValues, GeoPackageValuesOutsideTheirSystemAreRefusedOnEveryWritePath)
{
    auto c = open("values.gpkg", "CreateGpkgTables");
    column(*c, "t", 4326, "point");
    // GeoPackage points as GDAL writes them (no envelope), labelled 4326.
    const std::string west = "x'47500001E610000001010000000000000000407FC00000000000804640'";    // POINT (-500 45)
    const std::string north = "x'47500001E610000001010000000000000080841E4100000000D0127341'";   // POINT (500000 20000000)
    const std::string inside = "x'47500001E610000001010000000000000000001C400000000000804640'";  // POINT (7 45)
    ASSERT_EQ(c->query("INSERT INTO t(id, g) VALUES (1, " + inside + ")"), "");
    for (const std::string& far : {west, north}) {
        const std::string writes[] = {
            "INSERT INTO t(g) VALUES (" + far + ")",
            "INSERT INTO t(g) SELECT " + far,
            "UPDATE t SET g = " + far + " WHERE id = 1",
            "INSERT INTO t(id, g) VALUES (1, " + inside + ") ON CONFLICT(id) DO UPDATE SET g = " + far,
        };
        for (const std::string& sql : writes) EXPECT_EQ(c->query(sql), refusal(kOutOfRange)) << sql;
        const std::string answer = c->query("SELECT ST_AsText(" + far + ")");
        EXPECT_NE(answer.find("failed with KIV error -139:"), std::string::npos) << answer;
        EXPECT_EQ(c->query("SELECT ST_IsValid(" + far + "), ST_IsValid(" + inside + ")"), "0|1") << far;
    }
    EXPECT_EQ(c->query("SELECT id, ST_AsText(g) FROM t"), "1|POINT ( 7.0 45.0)");

    // An OGR layer table over a GeoPackage layer of the same system refuses them as well.
    const std::string layer = (dir_ / "layer.gpkg").string();
    std::ofstream(dir_ / "layer.geojson") << R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                                          << R"("properties":{"k":1},"geometry":{"type":"Point","coordinates":[7,45]}}]})";
    const std::string command = "ogr2ogr -nln pts -nlt POINT -a_srs EPSG:4326 '" + layer + "' '" +
                                (dir_ / "layer.geojson").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "ogr2ogr (Debian gdal-bin) is needed: " << command;
    auto native = open("native.db", "CreateOGCTables");
    ASSERT_EQ(native->query("CREATE VIRTUAL TABLE v USING ST_VOGR('" + layer + "','pts')"), "");
    auto gpkg_conn = open("other.gpkg", "CreateGpkgTables");
    ASSERT_EQ(gpkg_conn->query("CREATE VIRTUAL TABLE temp.v USING ST_VOGR('" + layer + "','pts')"), "");
    for (const std::string& far : {west, north}) {
        const std::string answer = gpkg_conn->query("INSERT INTO v(k, geom) VALUES (2, " + far + ")");
        EXPECT_NE(answer.find("(-139) when converting a geometry blob"), std::string::npos) << answer;
    }
    // A native blob that does not read is refused by the layer table with the decoder's error.
    const std::string open_ring =
        "x'64E61000040000001008220000000000000080A8B3D7AB1780D08991B31780D0ACF30E000080D0ACF30EC0D0ACF30EC0A8D6B907'";
    EXPECT_NE(native->query("INSERT INTO v(k, geom) VALUES (3, " + open_ring + ")").find("(-82)"), std::string::npos);
    EXPECT_EQ(gpkg_conn->query("SELECT count(*) FROM v"), "1");
}

TEST_F(ReadableValues, NativeValuesReadAsTheirTextAndWkbReadBack)
{
    auto c = open("native_back.db", "CreateOGCTables");
    column(*c, "polys", 4326, "polygon");
    // A point of SRID 999, which the connection does not know: no reader reads it, ST_SRID and
    // ST_GeometryType included, and it is not valid.
    refused_everywhere(*c, "x'64E703000100000004010C0000000000000080A8B3D7AB1780D08991B317'", -255, "unknown SRID");
    // The stored ring 1 2, 3 2, 3 2, 3 4, 1 2 reads with its repeat as one vertex, the four points
    // its text and its WKB read back with; a column stores it and it reads back alike.
    const std::string repeat =
        "x'64E61000050000001008240000000000000080A8B3D7AB1780D08991B31780D0ACF30E0000000080D0ACF30EC0D0ACF30E"
        "C0D0ACF30E'";
    const std::string text = "POLYGON (( 1.0 2.0, 3.0 2.0, 3.0 4.0, 1.0 2.0))";
    ASSERT_EQ(c->query("INSERT INTO polys(id, g) VALUES (1, " + repeat + ")"), "");
    for (const std::string& g : {repeat, std::string("(SELECT g FROM polys WHERE id = 1)")}) {
        EXPECT_EQ(c->query("SELECT ST_NumPoints(" + g + "), ST_AsText(" + g + "), ST_IsValid(" + g + ")"),
                  "4|" + text + "|1");
        EXPECT_EQ(c->query("SELECT ST_NumPoints(w), ST_AsText(w) FROM (SELECT ST_GeomFromText(ST_AsText(" + g +
                           "), 4326) w)"),
                  "4|" + text);
        EXPECT_EQ(c->query("SELECT ST_NumPoints(w), ST_AsText(w) FROM (SELECT ST_GeomFromWKB(ST_AsBinary(" + g +
                           "), 4326) w)"),
                  "4|" + text);
    }
}

TEST_F(ReadableValues, GeoPackageBlobsThatDoNotReadAreRefusedWithTheDecodersError)
{
    auto c = open("refused.gpkg", "CreateGpkgTables");
    const struct {
        const char* name;
        const char* hex;
        int error;
    } cases[] = {
        // A header flagged empty over a body cut short: the box readers answered NULL for it.
        {"empty header, truncated body", "47500011E610000001BE0B00001C000000", -28},
        // A multipolygon of 4326 cut inside its first ring.
        {"truncated ring", "47500001E610000001BE0B00000100000001BB0B00000100000005000000A38FF980C00052C0", -28},
        // A line of one point repeated, as GDAL writes it.
        {"line of no length",
         "47500001E6100000010200000002000000000000000000001C400000000000000840000000000000001C400000000000000840", -148},
        // A point of srs_id 3857, which this catalog does not hold.
        {"unknown srs_id", "47500001110F0000010100000000000000000000000000000000000000", -255},
        // POINT (-500 45) labelled 4326.
        {"point outside its system", "47500001E610000001010000000000000000407FC00000000000804640", -139},
        // A collection whose member has no type of its own.
        {"member of no type",
         "47500001E610000001BC0B00460100000001B90B00000000000000001C4000000000000008400000000000000000000000000000F87F",
         -29},
        // Headers flagged empty over bodies that do not read: a WKB type no decoder knows (ST_AsBinary
        // and ST_NumPoints answered for it), the same behind an envelope with a type of 0, and a
        // line whose point count is negative (ST_AsText answered LINESTRING EMPTY).
        {"empty header, unknown type", "47500011E610000001130B000000000000", -29},
        {"empty header with envelope, type 0",
         "47500013E610000001BC0B00000100000001B90B00000000000000001C4000000000000008400000000000000000000000000000F87F",
         -29},
        {"empty header, negative count", "47500011E61000000102000000FFFFFFFF", -27},
    };
    for (const auto& k : cases) refused_everywhere(*c, std::string("x'") + k.hex + "'", k.error, k.name);
}

TEST_F(ReadableValues, GeoPackageValuesReadAsTheirTextAndWkbReadBack)
{
    SqliteWithQuillet c((dir_ / "back.gpkg").string().c_str());
    ASSERT_TRUE(c.loaded()) << c.load_error();
    ASSERT_EQ(c.query("SELECT CreateGpkgTables(NULL, 'epsg')").rfind("ERROR", 0), std::string::npos);
    column(c, "polys", 4326, "polygon");
    column(c, "mpolys", 4326, "multipolygon");
    column(c, "anything", 4326, "geometry");
    // POLYGON ((0 0, 2 2, 2 0, 0 2, 0 0)), a ring that crosses itself, as GDAL writes it: it reads
    // as the two triangles its ring is cleaned into, a multipolygon, which ST_GeometryType says as
    // its text and WKB do (it said ST_POLYGON). A polygon column refuses it as it refuses the same
    // text; a multipolygon column and a geometry column store it, and it reads back alike.
    const std::string bowtie =
        "x'47500001E610000001030000000100000005000000000000000000000000000000000000000000000000000040000000000000004"
        "0000000000000004000000000000000000000000000000000000000000000004000000000000000000000000000000000'";
    const std::string text = "MULTIPOLYGON ((( 1.0 1.0, 2.0 0.0, 2.0 2.0, 1.0 1.0)),(( 0.0 0.0, 1.0 1.0, 0.0 2.0, 0.0 0.0)))";
    const std::string why = ": Generated geometry type doesn't match column: the value is a multipolygon, which a polygon "
                            "column does not take (a polygon whose ring crosses itself reads as a multipolygon)";
    const std::string mismatch = "ERROR: ST_Geometry" + why;
    EXPECT_EQ(c.query("INSERT INTO polys(id, g) VALUES (1, " + bowtie + ")"), mismatch);
    EXPECT_EQ(c.query("INSERT INTO polys(id, g) VALUES (1, ST_GeomFromText('POLYGON ((0 0, 2 2, 2 0, 0 2, 0 0))', 4326))"),
              "ERROR: ST_GeomFromText" + why);
    EXPECT_EQ(c.query("INSERT INTO polys(id, g) VALUES (1, NULL); UPDATE polys SET g = " + bowtie), mismatch);
    ASSERT_EQ(c.query("INSERT INTO mpolys(id, g) VALUES (1, " + bowtie + ")"), "");
    ASSERT_EQ(c.query("INSERT INTO anything(id, g) VALUES (1, " + bowtie + ")"), "");
    EXPECT_EQ(c.query("SELECT count(g) FROM polys"), "0");
    for (const std::string& g : {bowtie, std::string("(SELECT g FROM mpolys)"), std::string("(SELECT g FROM anything)")}) {
        EXPECT_EQ(c.query("SELECT ST_GeometryType(" + g + "), ST_NumPoints(" + g + "), ST_Area(" + g + "), ST_AsText(" +
                          g + "), ST_IsValid(" + g + ")"),
                  "ST_MULTIPOLYGON|8|2.0|" + text + "|1") << g;
        // Its parts are the two triangles, counted and taken as its text shows them (the raw
        // polygon had no parts to count, the stored multipolygon one member).
        EXPECT_EQ(c.query("SELECT ST_NumGeometries(" + g + "), ST_Dimension(" + g + "), ST_IsEmpty(" + g +
                          "), ST_AsText(ST_GeometryN(" + g + ", 1)), ST_AsText(ST_GeometryN(" + g + ", 2))"),
                  "2|2|0|POLYGON (( 1.0 1.0, 2.0 0.0, 2.0 2.0, 1.0 1.0))|POLYGON (( 0.0 0.0, 1.0 1.0, 0.0 2.0, 0.0 0.0))")
            << g;
        EXPECT_EQ(c.query("SELECT ST_GeometryN(" + g + ", 3)"), "ERROR: ST_GeometryN: Invalid N") << g;
        for (const char* back : {"ST_GeomFromText(ST_AsText(", "ST_GeomFromWKB(ST_AsBinary("})
            EXPECT_EQ(c.query("SELECT ST_GeometryType(w), ST_NumPoints(w), ST_AsText(w) FROM (SELECT " +
                              std::string(back) + g + "), 4326) w)"),
                      "ST_MULTIPOLYGON|8|" + text) << back << g;
    }
    // Values whose header's kind, member count or emptiness is not what they read as, as other
    // programs write them: every header reader answers as the text the value reads as, and as that
    // text read back.
    const struct {
        const char* name;
        const char* hex;
        const char* facts;  // type, parts (multi kinds), dimension, empty, the first part's text ("" none)
    } read_as[] = {
        // Two overlapping squares read as their union, one polygon.
        {"overlapping members",
         "47500001E6100000010600000002000000010300000001000000050000000000000000000000000000000000000000000000000000"
         "4000000000000000000000000000000040000000000000004000000000000000000000000000000040000000000000000000000000"
         "0000000001030000000100000005000000000000000000F03F000000000000F03F0000000000000840000000000000F03F00000000"
         "000008400000000000000840000000000000F03F0000000000000840000000000000F03F000000000000F03F",
         "ST_MULTIPOLYGON|1|2|0|POLYGON (( 0.0 0.0, 2.0 0.0, 2.0 1.0, 3.0 1.0, 3.0 3.0, 1.0 3.0, 1.0 2.0, 0.0 2.0, 0.0 0.0))"},
        // A polygon whose second ring lies outside the first reads as two shells.
        {"ring outside the shell",
         "47500001E6100000010300000002000000050000000000000000000000000000000000000000000000000000400000000000000000"
         "0000000000000040000000000000004000000000000000000000000000000040000000000000000000000000000000000500000000"
         "0000000000144000000000000014400000000000001840000000000000144000000000000018400000000000001840000000000000"
         "1440000000000000184000000000000014400000000000001440",
         "ST_MULTIPOLYGON|2|2|0|POLYGON (( 0.0 0.0, 2.0 0.0, 2.0 2.0, 0.0 2.0, 0.0 0.0))"},
        // Bodies without coordinates, the header's empty flag not set: empty geometries of their kind.
        {"empty polygon, no flag", "47500001E6100000010300000000000000", "ST_POLYGON||-1|1|"},
        {"empty multipolygon, no flag", "47500001E6100000010600000000000000", "ST_MULTIPOLYGON|0|-1|1|"},
        {"empty point, no flag", "47500001E61000000101000000000000000000F87F000000000000F87F", "ST_POINT||-1|1|"},
    };
    const std::string facts = "SELECT ST_GeometryType(g), CASE WHEN ST_GeometryType(g) LIKE 'ST_MULTI%' THEN "
                              "ST_NumGeometries(g) END, ST_Dimension(g), ST_IsEmpty(g), CASE WHEN NOT ST_IsEmpty(g) THEN "
                              "ST_AsText(ST_GeometryN(g, 1)) END FROM (SELECT {} AS g)";
    for (const auto& k : read_as) {
        const std::string blob = std::string("x'") + k.hex + "'";
        EXPECT_EQ(c.query(with_blob(facts, blob)), k.facts) << k.name;
        EXPECT_EQ(c.query(with_blob(facts, "ST_GeomFromText(ST_AsText(" + blob + "), 4326)")), k.facts) << k.name;
    }

    // A square of 32754, whose range holds no point near (0, 0): every reader answers for it,
    // while a window at (0, 0) and the point (1000, 1000) are refused as outside the system.
    const std::string south =
        "x'47500001F27F0000010300000001000000050000000000000080841E4100000000D012534100000000A8841E4100000000D01253"
        "4100000000A8841E4100000080D21253410000000080841E4100000080D21253410000000080841E4100000000D0125341'";
    for (const char* reader : kReaders) {
        const std::string sql = with_blob(reader, south);
        const std::string answer = c.query(sql);
        if (sql.find("5, 5)") != std::string::npos || sql.find("ST_Point(1000") != std::string::npos)
            EXPECT_NE(answer.find("failed with KIV error -139:"), std::string::npos) << sql << " -> " << answer;
        else
            EXPECT_EQ(answer.rfind("ERROR", 0), std::string::npos) << sql << " -> " << answer;
    }
    EXPECT_EQ(c.query("SELECT ST_Intersects(" + south + ", ST_GeomFromText('POLYGON ((0 0, 5 0, 5 5, 0 5, 0 0))', 32754))")
                  .find("failed with KIV error -139:"),
              std::string("ERROR: ST_GeomFromText ").size());
    EXPECT_EQ(c.query("SELECT ST_EnvIntersects(" + south + ", 499000, 4999000, 500005, 5000005), ST_IsValid(" + south + ")"),
              "1|1");
}

// An area read from the value its text and WKB write: rings, points and parts counted and taken
// by every reader as the text shows them, where a ring that crosses or touches itself is cleaned
// into a hole touching another (two holes in the text) or into two shells (a multipolygon).
// Each value is given as text, as WKB, as a GeoPackage blob, and read back from a column.
TEST_F(ReadableValues, RingsAndPartsAreCountedAndTakenAsTheTextShowsThem)
{
    const std::string square = "0 0, 10 0, 10 10, 0 10, 0 0";
    const std::string figure8_hole = "POLYGON (( 0.0 0.0, 10.0 0.0, 10.0 10.0, 0.0 10.0, 0.0 0.0),( 2.0 2.0, 2.0 8.0, "
                                     "5.0 5.0, 2.0 2.0),( 5.0 5.0, 8.0 8.0, 8.0 2.0, 5.0 5.0))";
    const std::string two_triangles =
        "MULTIPOLYGON ((( 5.0 5.0, 10.0 0.0, 10.0 10.0, 5.0 5.0)),(( 0.0 0.0, 5.0 5.0, 0.0 10.0, 0.0 0.0)))";
    const struct {
        const char* name;
        std::string rings;  // polygons by "|", rings by ";"
        bool multi;
        std::string text;
        const char* area;  // the square less two triangles of 9, or the triangles of 25 less those of 0.5
    } cases[] = {
        {"hole crossing itself", square + "; 2 2, 8 8, 8 2, 2 8, 2 2", false, figure8_hole, "82.0"},
        {"hole touching itself", square + "; 5 5, 2 2, 2 8, 5 5, 8 8, 8 2, 5 5", false, figure8_hole, "82.0"},
        {"shell crossing itself", "0 0, 10 10, 10 0, 0 10, 0 0", false, two_triangles, "50.0"},
        {"shell touching itself", "5 5, 0 0, 0 10, 5 5, 10 10, 10 0, 5 5", false, two_triangles, "50.0"},
        {"shell and hole crossing themselves", "0 0, 10 10, 10 0, 0 10, 0 0; 1 4, 2 6, 2 4, 1 6, 1 4", false,
         "MULTIPOLYGON ((( 5.0 5.0, 10.0 0.0, 10.0 10.0, 5.0 5.0)),(( 0.0 0.0, 5.0 5.0, 0.0 10.0, 0.0 0.0),( 1.0 4.0, "
         "1.0 6.0, 1.5 5.0, 1.0 4.0),( 1.5 5.0, 2.0 6.0, 2.0 4.0, 1.5 5.0)))",
         "49.0"},
        {"member with a hole touching itself", square + "; 5 5, 2 2, 2 8, 5 5, 8 8, 8 2, 5 5 | 20 0, 30 0, 30 10, 20 0",
         true,
         "MULTIPOLYGON ((( 0.0 0.0, 10.0 0.0, 10.0 10.0, 0.0 10.0, 0.0 0.0),( 2.0 2.0, 2.0 8.0, 5.0 5.0, 2.0 2.0),( 5.0 "
         "5.0, 8.0 8.0, 8.0 2.0, 5.0 5.0)),(( 20.0 0.0, 30.0 0.0, 30.0 10.0, 20.0 0.0)))",
         "132.0"},
    };
    for (const bool geopackage : {false, true}) {
        auto c = open(geopackage ? "rings.gpkg" : "rings.db", geopackage ? "CreateGpkgTables" : "CreateOGCTables");
        column(*c, "polys", 4326, "polygon");
        column(*c, "mpolys", 4326, "multipolygon");
        int id = 0;
        for (const auto& k : cases) {
            const std::string wkb = area_wkb(k.rings, k.multi);
            std::string wkt = k.multi ? "MULTIPOLYGON (" : "POLYGON ";
            wkt += "((";
            for (char ch : k.rings) wkt += ch == '|' ? std::string(")), ((") : ch == ';' ? std::string("), (") : std::string(1, ch);
            wkt += k.multi ? ")))" : "))";
            std::vector<std::string> values = {"ST_GeomFromText('" + wkt + "', 4326)", "ST_GeomFromWKB(x'" + wkb + "', 4326)"};
            if (geopackage) values.push_back("x'47500001E6100000" + wkb + "'");
            const std::vector<std::vector<std::string>> polygons = rings_of(k.text);
            const bool multi_text = k.text.rfind("MULTI", 0) == 0;
            const std::string table = multi_text ? "mpolys" : "polys";
            for (size_t v = 0, n = values.size(); v < n; ++v) {
                ASSERT_EQ(c->query("INSERT INTO " + table + "(id, g) VALUES (" + std::to_string(++id) + ", " + values[v] + ")"), "")
                    << k.name << ": " << values[v];
                values.push_back("(SELECT g FROM " + table + " WHERE id = " + std::to_string(id) + ")");
            }
            for (const std::string& g : values) {
                const std::string where = std::string(geopackage ? "GeoPackage, " : "native, ") + k.name + ": " + g;
                int points = 0;
                for (const auto& rings : polygons)
                    for (const std::string& ring : rings) points += 1 + static_cast<int>(std::count(ring.begin(), ring.end(), ','));
                EXPECT_EQ(c->query("SELECT ST_AsText(" + g + "), ST_NumPoints(" + g + "), ST_Area(" + g + ")"),
                          k.text + "|" + std::to_string(points) + "|" + k.area) << where;
                if (!multi_text) {
                    const std::vector<std::string>& rings = polygons[0];
                    const std::string n = std::to_string(rings.size());
                    EXPECT_EQ(c->query("SELECT ST_NumInteriorRing(" + g + "), ST_AsText(ST_ExteriorRing(" + g + ")), ST_InteriorRingN(" +
                                       g + ", " + n + ")"),
                              "ERROR: ST_InteriorRingN: Invalid N") << where;
                    EXPECT_EQ(c->query("SELECT ST_NumInteriorRing(" + g + "), ST_AsText(ST_ExteriorRing(" + g + "))"),
                              std::to_string(rings.size() - 1) + "|LINESTRING " + rings[0]) << where;
                    for (size_t r = 1; r < rings.size(); ++r)
                        EXPECT_EQ(c->query("SELECT ST_AsText(ST_InteriorRingN(" + g + ", " + std::to_string(r) + "))"),
                                  "LINESTRING " + rings[r]) << where << ", ring " << r;
                    EXPECT_EQ(c->query("SELECT ST_InteriorRingN(" + g + ", " + std::to_string(rings.size() + 1) + ")"),
                              "ERROR: ST_InteriorRingN: Invalid N") << where;
                    continue;
                }
                EXPECT_EQ(c->query("SELECT ST_NumGeometries(" + g + ")"), std::to_string(polygons.size())) << where;
                for (size_t p = 0; p < polygons.size(); ++p) {
                    std::string polygon = "POLYGON (";
                    for (size_t r = 0; r < polygons[p].size(); ++r) polygon += (r ? "," : "") + polygons[p][r];
                    const std::string part = "ST_GeometryN(" + g + ", " + std::to_string(p + 1) + ")";
                    EXPECT_EQ(c->query("SELECT ST_AsText(" + part + "), ST_NumInteriorRing(" + part + ")"),
                              polygon + ")|" + std::to_string(polygons[p].size() - 1)) << where << ", part " << p + 1;
                }
                EXPECT_EQ(c->query("SELECT ST_GeometryN(" + g + ", " + std::to_string(polygons.size() + 1) + ")"),
                          "ERROR: ST_GeometryN: Invalid N") << where;
            }
        }
    }
    // A GeoPackage multipoint's members are its points, as its text shows them (the member reader
    // gave the whole multipoint for 1 and a multipoint of one point for 2).
    auto c = open("points.gpkg", "CreateGpkgTables");
    const std::string points = "x'47500001E610000001EC0300000200000001E9030000000000000000F03F00000000000000400000000000001440"
                               "01E9030000000000000000084000000000000010400000000000001840'";
    EXPECT_EQ(c->query("SELECT ST_AsText(" + points + "), ST_NumGeometries(" + points + "), ST_AsText(ST_GeometryN(" + points +
                       ", 1)), ST_AsText(ST_GeometryN(" + points + ", 2))"),
              "MULTIPOINT Z ( 1.0 2.0 5.0, 3.0 4.0 6.0)|2|POINT Z ( 1.0 2.0 5.0)|POINT Z ( 3.0 4.0 6.0)");
    EXPECT_EQ(c->query("SELECT ST_GeometryN(" + points + ", 3)"), "ERROR: ST_GeometryN: Invalid N");
}

// A line's points compare by z, and a simple line with z is one that does not cross itself in
// three dimensions: a column without z stores the line tested again in x and y, as its text
// reads back (a vertex repeated in x and y dropped, a simple line that crosses itself there a
// line, never closed), and a line of one point in x and y is refused by the reader, as its
// two-dimensional text is.
TEST_F(ReadableValues, LinesWhoseZAColumnDropsOrAddsReadAsTheirTextReadsBack)
{
    const struct {
        const char* name;
        const char* wkt;
        const char* table;
        const char* text;   // stored, "" for a refusal
        const char* facts;  // ST_IsClosed, ST_IsSimple, ST_NumPoints of the stored value
    } cases[] = {
        {"closed, crossing itself in x and y only", "LINESTRING Z (0 0 1, 1 1 2, 0 1 3, 1 0 4, 0 0 1)", "l",
         "LINESTRING ( 0.0 0.0, 1.0 1.0, 0.0 1.0, 1.0 0.0, 0.0 0.0)", "0|0|5"},
        {"the same in a geometry column", "LINESTRING Z (0 0 1, 1 1 2, 0 1 3, 1 0 4, 0 0 1)", "gg",
         "LINESTRING ( 0.0 0.0, 1.0 1.0, 0.0 1.0, 1.0 0.0, 0.0 0.0)", "0|0|5"},
        {"going back over itself", "LINESTRING ZM (0 0 1 5, 1 0 2 6, 0 0 3 7, 1 0 4 8)", "l",
         "LINESTRING ( 0.0 0.0, 1.0 0.0, 0.0 0.0, 1.0 0.0)", "0|0|4"},
        {"vertical step", "LINESTRING Z (0 0 1, 1 1 2, 1 1 7, 2 2 4)", "l", "LINESTRING ( 0.0 0.0, 1.0 1.0, 2.0 2.0)", "0|1|3"},
        {"closed in x and y, not in z", "LINESTRING Z (0 0 1, 1 0 2, 1 1 3, 0 0 9)", "l",
         "LINESTRING ( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 0.0)", "1|1|4"},
        {"a closed part crossing itself in x and y", "MULTILINESTRING Z ((0 0 1, 1 1 2, 0 1 3, 1 0 4, 0 0 1), (5 5 1, 6 5 1, 6 6 1, 5 5 2))",
         "ml", "MULTILINESTRING (( 0.0 0.0, 1.0 1.0, 0.0 1.0, 1.0 0.0, 0.0 0.0),( 5.0 5.0, 6.0 5.0, 6.0 6.0, 5.0 5.0))", "0|0|9"},
        {"closed parts", "MULTILINESTRING Z ((0 0 1, 1 0 2, 1 1 3, 0 0 1), (5 5 1, 6 5 1, 6 6 1, 5 5 2))", "ml",
         "MULTILINESTRING (( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 0.0),( 5.0 5.0, 6.0 5.0, 6.0 6.0, 5.0 5.0))", "1|1|8"},
        {"one point in x and y", "LINESTRING Z (1 1 1, 1 1 2)", "l", "", ""},
    };
    for (const bool geopackage : {false, true}) {
        auto c = open(geopackage ? "lines.gpkg" : "lines.db", geopackage ? "CreateGpkgTables" : "CreateOGCTables");
        column(*c, "l", 4326, "linestring");
        column(*c, "ml", 4326, "multilinestring");
        column(*c, "gg", 4326, "geometry");
        int id = 0;
        for (const auto& k : cases) {
            const std::string where = std::string(geopackage ? "GeoPackage, " : "native, ") + k.name;
            const std::string value = std::string("ST_GeomFromText('") + k.wkt + "', 4326)";
            const std::string insert = std::string("INSERT INTO ") + k.table + "(id, g) VALUES (" + std::to_string(++id) + ", " + value + ")";
            if (!*k.text) {
                EXPECT_EQ(c->query(insert),
                          "ERROR: ST_GeomFromText failed with KIV error -148:'The number of points is less than required for feature':[4]")
                    << where;
                continue;
            }
            ASSERT_EQ(c->query(insert), "") << where;
            const std::string g = std::string("(SELECT g FROM ") + k.table + " WHERE id = " + std::to_string(id) + ")";
            const std::string back = "ST_GeomFromText(ST_AsText(" + g + "), 4326)";
            const auto facts = [&](const std::string& v) {
                return "ST_IsClosed(" + v + "), ST_IsSimple(" + v + "), ST_NumPoints(" + v + ")" +
                       (geopackage ? "" : ", ST_Entity(" + v + ")");
            };
            EXPECT_EQ(c->query("SELECT ST_AsText(" + g + "), ST_IsClosed(" + g + "), ST_IsSimple(" + g + "), ST_NumPoints(" + g + ")"),
                      std::string(k.text) + "|" + k.facts) << where;
            EXPECT_EQ(c->query("SELECT " + facts(g)), c->query("SELECT " + facts(back))) << where << ": its text read back";
        }
    }
    // A stored simple line without z that crosses itself (as a column dropping z stored it) is a
    // line to ST_IsClosed, as its text reads back, and a z column adding z of 0 stores it as a
    // line; a closed simple line stays closed.
    auto c = open("stale.db", "CreateOGCTables");
    column(*c, "lz", 4326, "linestringz");
    const struct {
        const char* hex;
        const char* closed;
    } stored[] = {
        {"64E61000050000000C042C000000000000008080DD9DA4178080DD9DA41780A8D6B90780A8D6B907C0A8D6B9070080A8D6B907C0A8D6"
         "B907C0A8D6B90700", "0"},
        {"64E61000050000000C0424000000000000008080DD9DA4178080DD9DA41780A8D6B907000080A8D6B907C0A8D6B9070000C0A8D6B907", "1"},
    };
    for (const auto& k : stored) {
        const std::string blob = std::string("x'") + k.hex + "'";
        const std::string back = "ST_GeomFromText(ST_AsText(" + blob + "), 4326)";
        EXPECT_EQ(c->query("SELECT ST_IsClosed(" + blob + "), ST_IsRing(" + blob + "), ST_IsClosed(" + back + ")"),
                  std::string(k.closed) + "|" + k.closed + "|" + k.closed) << k.hex;
        ASSERT_EQ(c->query("DELETE FROM lz; INSERT INTO lz(id, g) VALUES (1, " + blob + ")"), "") << k.hex;
        EXPECT_EQ(c->query("SELECT ST_IsClosed(g), ST_Entity(g), ST_Is3D(g) FROM lz"),
                  std::string(k.closed) + (*k.closed == '1' ? "|4|1" : "|2|1")) << k.hex;
    }
}

}  // namespace

namespace {

using Ring = std::vector<const char*>;

// The ring closed on its first point, started at point START.
std::string ring_from(const Ring& r, size_t start)
{
    std::string out = "(";
    for (size_t i = 0; i <= r.size(); ++i) out += std::string(i ? ", " : "") + r[(start + i) % r.size()];
    return out + ")";
}

TEST_F(ReadableValues, AStepInAHoleOfAShellCrossingItselfReadsTheSameFromEveryStart)
{
    // The shell crosses itself at (10 10) and is cleaned into two areas; the holes step
    // vertically, one at a vertex of its own, one at the crossing where it touches itself. The
    // step is one vertex, the highest, from every start of the hole and of the shell.
    const Ring shell = {"0 20 57", "20 0 40", "20 20 99", "0 0 73"};
    const struct {
        const char* name;
        Ring hole;
        const char* text;
    } cases[] = {
        {"step at a vertex of its own", {"4 10 50", "4 10 77", "3 11 65", "3 9 5"},
         "MULTIPOLYGON Z ((( 10.0 10.0 48.5, 20.0 0.0 40.0, 20.0 20.0 99.0, 10.0 10.0 48.5)),(( 0.0 0.0 73.0, 10.0 10.0 "
         "48.5, 0.0 20.0 57.0, 0.0 0.0 73.0),( 3.0 9.0 5.0, 3.0 11.0 65.0, 4.0 10.0 77.0, 3.0 9.0 5.0)))"},
        {"step where the hole touches itself at the crossing",
         {"10 10 50", "10 10 77", "9 11 65", "9 9 5", "10 10 21", "11 9 29", "11 11 90"},
         "MULTIPOLYGON Z ((( 11.0 9.0 29.0, 20.0 0.0 40.0, 20.0 20.0 99.0, 11.0 11.0 90.0, 11.0 9.0 29.0)),(( 0.0 0.0 "
         "73.0, 9.0 9.0 5.0, 9.0 11.0 49.35, 0.0 20.0 57.0, 0.0 0.0 73.0)))"},
    };
    auto c = open("steps.db", "CreateOGCTables");
    for (const auto& k : cases) {
        for (size_t s = 0; s < shell.size(); s += 2) {
            for (size_t h = 0; h < k.hole.size(); ++h) {
                const std::string wkt = "POLYGON Z (" + ring_from(shell, s) + ", " + ring_from(k.hole, h) + ")";
                const std::string value = "ST_GeomFromText('" + wkt + "', 4326)";
                EXPECT_EQ(c->query("SELECT ST_AsText(" + value + ")"), k.text) << k.name << ": " << wkt;
                EXPECT_EQ(c->query("SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(" + value + "), 4326))"), k.text)
                    << k.name << ": " << wkt;
            }
        }
    }
}

}  // namespace

namespace {

TEST_F(ReadableValues, BoundaryGivesTheRingsAsTheRingReadersGiveThem)
{
    // Holes that touch themselves or each other: the boundary's lines are the exterior ring and
    // the interior rings, one for one, as ST_ExteriorRing and ST_InteriorRingN take them.
    const char* const polygons[] = {
        "POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0),(10 10, 9 11, 9 9, 10 10, 11 9, 11 11, 10 10))",
        "POLYGON Z ((0 0 1, 20 0 1, 20 20 1, 0 20 1, 0 0 1),(10 10 4, 9 11 5, 9 9 5, 10 10 4, 11 9 5, 11 11 5, 10 10 4))",
        "POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0),(5 5, 6 5, 6 6, 5 5),(6 6, 7 6, 7 7, 6 6))",
    };
    for (const bool geopackage : {false, true}) {
        auto c = open(geopackage ? "boundary.gpkg" : "boundary.db", geopackage ? "CreateGpkgTables" : "CreateOGCTables");
        for (const char* wkt : polygons) {
            const std::string where = std::string(geopackage ? "GeoPackage, " : "native, ") + wkt;
            const std::string g = std::string("ST_GeomFromText('") + wkt + "', 4326)";
            const std::string b = "ST_Boundary(" + g + ")";
            const std::string holes = c->query("SELECT ST_NumInteriorRing(" + g + ")");
            ASSERT_EQ(c->query("SELECT ST_NumGeometries(" + b + ") - 1"), holes) << where;
            EXPECT_EQ(c->query("SELECT ST_AsText(ST_GeometryN(" + b + ", 1))"),
                      c->query("SELECT ST_AsText(ST_ExteriorRing(" + g + "))")) << where;
            for (int n = 1; n <= std::atoi(holes.c_str()); ++n) {
                EXPECT_EQ(c->query("SELECT ST_AsText(ST_GeometryN(" + b + ", " + std::to_string(n + 1) + "))"),
                          c->query("SELECT ST_AsText(ST_InteriorRingN(" + g + ", " + std::to_string(n) + "))"))
                    << where << ", ring " << n;
            }
        }
    }
}

}  // namespace

namespace {

TEST_F(ReadableValues, AStoredPlainLineIsSimpleAndClosedAsItsTextReadsBack)
{
    // Native lines whose entity says plain line: ST_IsSimple and ST_IsClosed answer as the text
    // read back does, simple when the line crosses itself nowhere.
    const struct {
        const char* name;
        const char* hex;
        const char* facts;  // ST_IsSimple, ST_IsClosed
    } cases[] = {
        {"closed triangle", "64E61000040000000C0222000000000000008080DD9DA4178080DD9DA41780A8D6B907000080A8D6B907C0A8D6B907C0A8D6B907",
         "1|1"},
        {"open bend", "64E61000030000000C0218000000000000008080DD9DA4178080DD9DA41780A8D6B907000080A8D6B907", "1|0"},
        {"closed, crossing itself",
         "64E61000050000000C022C000000000000008080DD9DA4178080DD9DA41780A8D6B90780A8D6B907C0A8D6B9070080A8D6B907C0A8D6"
         "B907C0A8D6B90700",
         "0|0"},
    };
    auto c = open("plain.db", "CreateOGCTables");
    for (const auto& k : cases) {
        const std::string b = std::string("x'") + k.hex + "'";
        const std::string back = "ST_GeomFromText(ST_AsText(" + b + "), 4326)";
        EXPECT_EQ(c->query("SELECT ST_IsSimple(" + b + "), ST_IsClosed(" + b + ")"), k.facts) << k.name;
        EXPECT_EQ(c->query("SELECT ST_IsSimple(" + back + "), ST_IsClosed(" + back + ")"), k.facts) << k.name;
    }
}

}  // namespace

namespace {

// A shell touching itself at one vertex, T = (47.5622541 -46.0715086), in a figure 8 of two
// triangles of area 100 each, with one of its vertices repeated, or stepping vertically. From
// every start, run either way, plain, with m and with z, through the text and through its WKB
// read again, it reads as those two triangles: area 200, 8 points, 2 parts, each vertex with its
// own measure or height (a step with the higher). T is passed twice, with 256 and 991; each
// triangle takes one of them, which the text shows as "T h".
TEST_F(ReadableValues, AFigureEightWithARepeatedVertexReadsTheSameFromEveryStart)
{
    using Vertex = std::pair<const char*, const char*>;  // x y, m or z
    const Vertex t1 = {"47.5622541 -46.0715086", "256"}, t2 = {"47.5622541 -46.0715086", "991"};
    const Vertex a = {"37.5622541 -56.0715086", "939"}, b = {"37.5622541 -36.0715086", "712"};
    const Vertex c = {"57.5622541 -36.0715086", "97"}, c_up = {"57.5622541 -36.0715086", "98"};
    const Vertex d = {"57.5622541 -56.0715086", "818"};
    const char* const all[] = {"", "M", "Z"};
    const char* const z_only[] = {"Z"};
    const struct {
        const char* name;
        std::vector<Vertex> cycle;  // without the closing point
        std::span<const char* const> dims;
        const char* at_c;  // c's measure or height as read
    } cases[] = {
        {"repeat right after the touch", {t1, a, b, t2, c, c, d}, all, "97.0"},
        {"repeat right before the touch", {t1, a, b, t2, c, d, d}, all, "97.0"},
        {"repeat in the lobe started first", {t1, a, a, b, t2, c, d}, all, "97.0"},
        {"repeat of the touching vertex", {t1, a, b, t2, t2, c, d}, all, "97.0"},
        {"step right after the touch", {t1, a, b, t2, c, c_up, d}, z_only, "98.0"},
        {"step right after the touch, down", {t1, a, b, t2, c_up, c, d}, z_only, "98.0"},
    };
    const std::string xy =
        "MULTIPOLYGON ((( 47.5622541 -46.0715086, 57.5622541 -56.0715086, 57.5622541 -36.0715086, 47.5622541 "
        "-46.0715086)),(( 37.5622541 -56.0715086, 47.5622541 -46.0715086, 37.5622541 -36.0715086, 37.5622541 "
        "-56.0715086)))";
    const auto with_h = [](const std::string& dim, const std::string& at_c) {
        return "MULTIPOLYGON " + dim + " ((( T h, 57.5622541 -56.0715086 818.0, 57.5622541 -36.0715086 " + at_c +
               ", T h)),(( 37.5622541 -56.0715086 939.0, T h, 37.5622541 -36.0715086 712.0, 37.5622541 -56.0715086 "
               "939.0)))";
    };
    const std::string facts = "200.000000|8|2";
    auto conn = open("figure8.db", "CreateOGCTables");
    for (const auto& k : cases) {
        const size_t n = k.cycle.size();
        for (const std::string dim : k.dims) {
            for (bool backward : {false, true}) {
                for (size_t s = 0; s < n; ++s) {
                    std::string wkt = "POLYGON " + dim + (dim.empty() ? "((" : " ((");
                    for (size_t i = 0; i <= n; ++i) {
                        const Vertex& v = k.cycle[backward ? (s + n - i % n) % n : (s + i) % n];
                        wkt += std::string(i ? ", " : "") + v.first + (dim.empty() ? "" : std::string(" ") + v.second);
                    }
                    wkt += "))";
                    const std::string text = "ST_GeomFromText('" + wkt + "', 4326)";
                    for (const std::string& g : {text, "ST_GeomFromWKB(ST_AsBinary(" + text + "), 4326)"}) {
                        EXPECT_EQ(conn->query("SELECT printf('%.6f', ST_Area(" + g + ")), ST_NumPoints(" + g +
                                              "), ST_NumGeometries(" + g + ")"),
                                  facts)
                            << k.name << ": " << g;
                        const std::string shown =
                            dim.empty() ? "ST_AsText(" + g + ")"
                                        : "replace(replace(ST_AsText(" + g + "), '" + t1.first + " 256.0', 'T h'), '" +
                                              t2.first + " 991.0', 'T h')";
                        EXPECT_EQ(conn->query("SELECT " + shown), dim.empty() ? xy : with_h(dim, k.at_c))
                            << k.name << ": " << g;
                    }
                }
            }
        }
    }
}

}  // namespace

namespace {

// Rings read with the measures their vertices were given, the closing vertex's included, however
// many rings and parts the value has and whether they touch: a ring turned round to its
// orientation keeps them turned with it, and rings that touch at a vertex each keep their own
// there. Where rings are joined at a shared vertex (two holes, a hole and its shell), the joined
// ring's vertices keep the measure each ring had on leaving it. A ring open in z closes on its
// first height. Each value reads as its text, its text and its WKB read back as the same text, and
// a registered column stores it and reads it back alike. Blobs are native values of those kinds.
TEST_F(ReadableValues, RingsKeepTheirMeasuresAndReadBackAsThemselves)
{
    const auto text = [](const char* wkt) { return std::string("ST_GeomFromText('") + wkt + "', 4326)"; };
    const struct {
        const char* name;
        std::string value;
        const char* type;
        const char* text;
    } cases[] = {
        {"one ring closing on another measure", text("POLYGON M ((0 0 1, 10 0 2, 10 10 3, 0 10 3, 0 0 4))"),
         "polygonm", "POLYGON M (( 0.0 0.0 1.0, 10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 10.0 3.0, 0.0 0.0 4.0))"},
        {"the same ring with a hole turned round",
         text("POLYGON M ((0 0 1, 10 0 2, 10 10 3, 0 10 3, 0 0 4),(2 2 5, 4 2 5, 3 3 6, 2 2 8))"), "polygonm",
         "POLYGON M (( 0.0 0.0 1.0, 10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 10.0 3.0, 0.0 0.0 4.0),( 2.0 2.0 8.0, 3.0 3.0 6.0, "
         "4.0 2.0 5.0, 2.0 2.0 5.0))"},
        {"a shell turned round, with a hole",
         text("POLYGON M ((0 0 1, 0 10 3, 10 10 3, 10 0 2, 0 0 4),(2 2 5, 3 3 6, 4 2 5, 2 2 8))"), "polygonm",
         "POLYGON M (( 0.0 0.0 4.0, 10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 10.0 3.0, 0.0 0.0 1.0),( 2.0 2.0 5.0, 3.0 3.0 6.0, "
         "4.0 2.0 5.0, 2.0 2.0 8.0))"},
        {"two triangles meeting at a vertex, each closing on another measure",
         text("MULTIPOLYGON M (((0 0 1, 10 0 2, 5 5 3, 0 0 4)),((0 10 5, 5 5 6, 10 10 7, 0 10 8)))"), "multipolygonm",
         "MULTIPOLYGON M ((( 0.0 10.0 5.0, 5.0 5.0 6.0, 10.0 10.0 7.0, 0.0 10.0 8.0)),(( 0.0 0.0 1.0, 10.0 0.0 2.0, 5.0 "
         "5.0 3.0, 0.0 0.0 4.0)))"},
        {"the same triangles stored",
         "x'64E610000900000019480105B9010000000200008080DD9DA4178090BCDEEE1780C8AFA025C0C8AFA02580C8AFA02580C8AFA025C0"
         "90DFC04A00C180DD9DA417C090BCDEEE178180DD9DA4178080DD9DA4178090DFC04A00C0C8AFA02580C8AFA025C0C8AFA025C0C8AFA0"
         "2590B5DCB907909C01909C01909C01C18AE0B90791C4D7B907909C01909C01909C01'",
         "multipolygonm",
         "MULTIPOLYGON M ((( 0.0 10.0 5.0, 5.0 5.0 6.0, 10.0 10.0 7.0, 0.0 10.0 8.0)),(( 0.0 0.0 1.0, 10.0 0.0 2.0, 5.0 "
         "5.0 3.0, 0.0 0.0 4.0)))"},
        {"the same triangles with z, stored",
         "x'64E61000090000001B4801059A020000000300008080DD9DA4178090BCDEEE1780C8AFA025C0C8AFA02580C8AFA02580C8AFA025C0"
         "90DFC04A00C180DD9DA417C090BCDEEE178180DD9DA4178080DD9DA4178090DFC04A00C0C8AFA02580C8AFA025C0C8AFA025C0C8AFA0"
         "2590B5DCB907909C01909C01E0B802D0B5DCB90790C4D7B907909C01909C01E0B80290B5DCB907909C01909C01909C01C18AE0B90791"
         "C4D7B907909C01909C01909C01'",
         "multipolygonzm",
         "MULTIPOLYGON ZM ((( 0.0 10.0 5.0 5.0, 5.0 5.0 6.0 6.0, 10.0 10.0 7.0 7.0, 0.0 10.0 5.0 8.0)),(( 0.0 0.0 1.0 "
         "1.0, 10.0 0.0 2.0 2.0, 5.0 5.0 3.0 3.0, 0.0 0.0 1.0 4.0)))"},
        {"two holes meeting at a vertex, each with its own measure there, in a shell closing on another",
         "x'64E610000C00000011088080DD9DA4178080DD9DA4178090BCDEEE178090BCDEEE1788020000000200008080DD9DA4178080DD9DA4"
         "178090DFC04A00008090DFC04AC090DFC04A0000C090DFC04A80D0ACF30E80D0ACF30E0080D0ACF30E80A8D6B907C0A8D6B90780A8D6"
         "B90780A8D6B90700C0D0ACF30EC0A8D6B90780A8D6B907C0A8D6B907C0A8D6B90790C4D7B907909C01909C01909C01909C01908D0690"
         "9C0190FE0A909C01909C01E09A0CE0B802'",
         "polygonm",
         "POLYGON M (( 0.0 0.0 1.0, 10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 10.0 4.0, 0.0 0.0 5.0),( 2.0 2.0 10.0, 2.0 4.0 "
         "11.0, 3.0 3.0 12.0, 2.0 2.0 10.0),( 3.0 3.0 20.0, 4.0 4.0 21.0, 4.0 2.0 22.0, 3.0 3.0 20.0))"},
        {"those holes beside a shell closing on another measure",
         "x'64E610001200000019488080DD9DA4178080DD9DA41780B0FADF83198090BCDEEE1701068E0300000002000080A09B9FB9188080DD"
         "9DA4178090DFC04A00008090DFC04AC090DFC04A0000C090DFC04AC1A09B9FB918C080DD9DA4178180DD9DA4178080DD9DA4178090DF"
         "C04A00008090DFC04AC090DFC04A0000C090DFC04A80D0ACF30E80D0ACF30E0080D0ACF30E80A8D6B907C0A8D6B90780A8D6B90780A8"
         "D6B90700C0D0ACF30EC0A8D6B90780A8D6B907C0A8D6B907C0A8D6B90790C4D7B907909C01909C01909C01909C01D1B5DCB90791C4D7"
         "B907909C01909C01909C01909C01908D06909C0190FE0A909C01909C01E09A0CE0B802'",
         "multipolygonm",
         "MULTIPOLYGON M ((( 20.0 0.0 1.0, 30.0 0.0 2.0, 30.0 10.0 3.0, 20.0 10.0 4.0, 20.0 0.0 5.0)),(( 0.0 0.0 1.0, "
         "10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 10.0 4.0, 0.0 0.0 5.0),( 2.0 2.0 10.0, 2.0 4.0 11.0, 3.0 3.0 12.0, 2.0 2.0 "
         "10.0),( 3.0 3.0 20.0, 4.0 4.0 21.0, 4.0 2.0 22.0, 3.0 3.0 20.0)))"},
        {"a hole starting where its shell does",
         text("POLYGON M ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 5),(0 0 6, 3 6 7, 6 3 8, 0 0 9))"), "polygonm",
         "POLYGON M (( 0.0 0.0 1.0, 10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 10.0 4.0, 0.0 0.0 1.0),( 0.0 0.0 6.0, 3.0 6.0 7.0, "
         "6.0 3.0 8.0, 0.0 0.0 6.0))"},
        {"a hole starting at a vertex of its shell",
         text("POLYGON M ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 5),(10 10 6, 4 3 7, 3 4 8, 10 10 9))"), "polygonm",
         "POLYGON M (( 0.0 0.0 1.0, 10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 10.0 4.0, 0.0 0.0 1.0),( 10.0 10.0 6.0, 4.0 3.0 "
         "7.0, 3.0 4.0 8.0, 10.0 10.0 6.0))"},
        {"one ring open in z", text("POLYGON Z ((0 0 1, 10 0 2, 10 10 3, 0 10 3, 0 0 4))"), "polygonz",
         "POLYGON Z (( 0.0 0.0 1.0, 10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 10.0 3.0, 0.0 0.0 1.0))"},
        {"rings open in z", text("POLYGON Z ((0 0 1, 10 0 2, 10 10 3, 0 10 4, 0 0 5),(2 2 10, 4 2 11, 3 3 12, 2 2 13))"),
         "polygonz",
         "POLYGON Z (( 0.0 0.0 1.0, 10.0 0.0 2.0, 10.0 10.0 3.0, 0.0 10.0 4.0, 0.0 0.0 1.0),( 2.0 2.0 10.0, 3.0 3.0 "
         "12.0, 4.0 2.0 11.0, 2.0 2.0 10.0))"},
    };
    auto native = open("measures.db", "CreateOGCTables");
    auto gpkg = open("measures.gpkg", "CreateGpkgTables");
    int table = 0;
    for (const auto& k : cases) {
        const bool blob = k.value.rfind("x'", 0) == 0;
        for (SqliteWithQuillet* c : {native.get(), gpkg.get()}) {
            if (blob && c == gpkg.get()) continue;
            const std::string t = "t" + std::to_string(++table);
            column(*c, t, 4326, k.type);
            ASSERT_EQ(c->query("INSERT INTO " + t + "(g) VALUES (" + k.value + ")"), "") << k.name;
            for (const std::string& g : {k.value, "(SELECT g FROM " + t + ")"}) {
                EXPECT_EQ(c->query("SELECT ST_AsText(" + g + ")"), k.text) << k.name << ": " << g;
                EXPECT_EQ(c->query("SELECT ST_AsText(ST_GeomFromText(ST_AsText(" + g + "), 4326))"), k.text)
                    << k.name << ": " << g;
                EXPECT_EQ(c->query("SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(" + g + "), 4326))"), k.text)
                    << k.name << ": " << g;
            }
        }
    }
}

}  // namespace

namespace {

// A ZM multilinestring whose second part steps vertically, with a step in m too: (-5.3602315
// 55.5855059) twice, at z 10 and 15.
const char* const kSteppingParts =
    "x'64E610000A000000174401059A02000000030000B486D5FFFB16ACAFD4A6C21AD8A0E403F4B89208C48BCD08C096B4088CB3BC04F8"
    "DA66E58EE0F7FB16C086A795C21AB594A39CFC16ACAFD4A6C21A80DAC40980DAC4090000C0DAC4090080DAC409C0DAC409B0F585BA07F0"
    "B60D90CA45D0E014C0A9A9BA0780A8D6B907A09A0C908D06908D06A09A0CB090F4BC07D0C6EA0280EDA90290F8FA05F0AFAEC20780FD8A"
    "BB072FB281010080ECD601'";
const char* const kSteppingPartsIn2D =
    "MULTILINESTRING (( -5.4002315 55.5755059, -5.4041985 55.5669662, -5.4132186 55.5581502, -5.4085295 55.5573088),"
    "( -5.3702315 55.5755059, -5.3602315 55.5855059, -5.3702315 55.5855059, -5.3602315 55.5755059))";

// A vertex repeated in x and y is kept while its z or its measure differs from its neighbour's:
// a line whose z and measures a write drops (both, or its measures where z stays equal) is stored
// without the repeat, on every write path, with and without an index, and in a layer table, so
// that what is stored reads back through its text as itself; a line that keeps its measures keeps
// a step in m, as its text reads back too.
TEST_F(ReadableValues, LinesWhoseZAndMeasuresAWriteDropsLoseTheVertexTheirStepRepeats)
{
    const struct {
        const char* name;
        std::string value;
        bool native_only;
        const char* type;  // of the column
        const char* text;  // stored
    } cases[] = {
        {"a step in z and m, 2-D geometry column", kSteppingParts, true, "geometry", kSteppingPartsIn2D},
        {"a step in z and m, 2-D multiline column", kSteppingParts, true, "multilinestring", kSteppingPartsIn2D},
        {"a step in z and m, z column", kSteppingParts, true, "multilinestringz",
         "MULTILINESTRING Z (( -5.4002315 55.5755059 39.0, -5.4041985 55.5669662 28.0, -5.4132186 55.5581502 85.0, "
         "-5.4085295 55.5573088 68.0),( -5.3702315 55.5755059 0.0, -5.3602315 55.5855059 10.0, -5.3602315 55.5855059 15.0, "
         "-5.3702315 55.5855059 20.0, -5.3602315 55.5755059 30.0))"},
        {"text, a step in z and m", "ST_GeomFromText('MULTILINESTRING ZM ((0 0 1 1, 1 0 2 1, 2 1 3 1), (5 5 1 1, 6 6 1 2, 6 6 2 3, 7 6 1 4))', 4326)",
         false, "geometry", "MULTILINESTRING (( 0.0 0.0, 1.0 0.0, 2.0 1.0),( 5.0 5.0, 6.0 6.0, 7.0 6.0))"},
        {"a step in m only", "ST_GeomFromText('LINESTRING M (5 5 1, 6 6 2, 6 6 3, 7 6 4)', 4326)", false, "linestring",
         "LINESTRING ( 5.0 5.0, 6.0 6.0, 7.0 6.0)"},
        {"a step in m only, z added", "ST_GeomFromText('LINESTRING M (5 5 1, 6 6 2, 6 6 3, 7 6 4)', 4326)", false,
         "linestringz", "LINESTRING Z ( 5.0 5.0 0.0, 6.0 6.0 0.0, 7.0 6.0 0.0)"},
        {"a step in m, z kept equal", "ST_GeomFromText('LINESTRING ZM (5 5 1 1, 6 6 1 2, 6 6 1 3, 7 6 1 4)', 4326)", false,
         "linestringz", "LINESTRING Z ( 5.0 5.0 1.0, 6.0 6.0 1.0, 7.0 6.0 1.0)"},
        {"a step in z and m, m kept", "ST_GeomFromText('LINESTRING ZM (5 5 1 1, 6 6 1 2, 6 6 2 3, 7 6 1 4)', 4326)", false,
         "linestringm", "LINESTRING M ( 5.0 5.0 1.0, 6.0 6.0 2.0, 6.0 6.0 3.0, 7.0 6.0 4.0)"},
        {"a step in z and m, single part in a multiline column",
         "ST_GeomFromText('LINESTRING ZM (5 5 1 1, 6 6 1 2, 6 6 2 3, 7 6 1 4, 6 5 1 1)', 4326)", false, "multilinestring",
         "MULTILINESTRING (( 5.0 5.0, 6.0 6.0, 7.0 6.0, 6.0 5.0))"},
    };
    enum { kValues, kSelect, kUpdate, kUpsert };
    const char* const path_name[] = {"INSERT VALUES", "INSERT SELECT", "UPDATE", "UPSERT"};
    for (const bool geopackage : {false, true}) {
        auto c = open(geopackage ? "steps.gpkg" : "steps.db", geopackage ? "CreateGpkgTables" : "CreateOGCTables");
        std::vector<std::string> tables;
        int id = 0;
        for (const auto& k : cases) {
            if (geopackage && k.native_only) continue;
            for (const bool index : {false, true}) {
                const std::string table = std::string(k.type) + (index ? "_i" : "");
                if (std::find(tables.begin(), tables.end(), table) == tables.end()) {
                    tables.push_back(table);
                    column(*c, table, 4326, k.type);
                    if (index)
                        ASSERT_EQ(c->query("SELECT CreateSpatialIndex(NULL, '" + table + "', 'g', 'RTREEXY')").rfind("ERROR", 0),
                                  std::string::npos);
                }
                for (int path = kValues; path <= kUpsert; ++path) {
                    const std::string row = std::to_string(++id);
                    const std::string where = std::string(geopackage ? "GeoPackage, " : "native, ") + k.name + ", " + table +
                                              ", " + path_name[path];
                    // An UPSERT that updates a row of an indexed GeoPackage table fails in the
                    // index's own triggers: there it inserts.
                    const bool fresh = path == kValues || path == kSelect || (path == kUpsert && geopackage && index);
                    if (!fresh) ASSERT_EQ(c->query("INSERT INTO " + table + "(id) VALUES (" + row + ")"), "") << where;
                    const std::string sql =
                        path == kValues ? "INSERT INTO " + table + "(id, g) VALUES (" + row + ", " + k.value + ")"
                        : path == kSelect ? "INSERT INTO " + table + "(id, g) SELECT " + row + ", " + k.value
                        : path == kUpdate ? "UPDATE " + table + " SET g = " + k.value + " WHERE id = " + row
                                          : "INSERT INTO " + table + "(id, g) VALUES (" + row + ", " + k.value +
                                                ") ON CONFLICT(id) DO UPDATE SET g = excluded.g";
                    ASSERT_EQ(c->query(sql), "") << where;
                    const std::string g = "(SELECT g FROM " + table + " WHERE id = " + row + ")";
                    const std::string back = "ST_GeomFromText(ST_AsText(" + g + "), 4326)";
                    EXPECT_EQ(c->query("SELECT ST_AsText(" + g + ")"), k.text) << where;
                    // The stored bytes are those of its text read back: no vertex more.
                    EXPECT_EQ(c->query("SELECT ST_NumPoints(" + g + "), hex(" + g + ")"),
                              c->query("SELECT ST_NumPoints(" + back + "), hex(" + back + ")")) << where;
                }
            }
        }
        // A layer table writes a line without its z and measures into a 2-D line layer, and
        // the line it reads back is the one its text reads.
        const struct {
            const char* layer;
            const char* kind;
            const char* feature;
        } layers[] = {
            {"line", "LINESTRING", R"({"type":"LineString","coordinates":[[0,0],[1,1]]})"},
            {"mline", "MULTILINESTRING", R"({"type":"MultiLineString","coordinates":[[[0,0],[1,1]]]})"},
        };
        for (const auto& l : layers) {
            const std::string file = (dir_ / (std::string(l.layer) + ".gpkg")).string();
            if (!geopackage) {
                std::ofstream(dir_ / "layer.geojson") << R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                                                      << R"("properties":{"k":0},"geometry":)" << l.feature << "}]}";
                const std::string command = std::string("ogr2ogr -nln ") + l.layer + " -nlt " + l.kind + " -a_srs EPSG:4326 '" +
                                            file + "' '" + (dir_ / "layer.geojson").string() + "' 2>/dev/null";
                ASSERT_EQ(std::system(command.c_str()), 0) << "ogr2ogr (Debian gdal-bin) is needed: " << command;
            }
            const std::string v = std::string("v_") + l.layer;
            ASSERT_EQ(c->query("CREATE VIRTUAL TABLE " + std::string(geopackage ? "temp." : "") + v + " USING ST_VOGR('" + file +
                               "', '" + l.layer + "', 'geom')"),
                      "") << file;
            for (const auto& k : cases) {
                if ((geopackage && k.native_only) || strchr(k.text, 'Z') || strchr(k.text, 'M')) continue;
                if ((strcmp(l.kind, "LINESTRING") == 0) != (strncmp(k.text, "LINESTRING", 10) == 0)) continue;
                for (int path = kValues; path <= kUpdate; ++path) {
                    const std::string row = std::to_string(++id);
                    const std::string where = std::string(geopackage ? "GeoPackage, " : "native, ") + k.name + ", layer " +
                                              l.layer + ", " + path_name[path];
                    if (path == kUpdate) ASSERT_EQ(c->query("INSERT INTO " + v + "(k) VALUES (" + row + ")"), "") << where;
                    const std::string sql =
                        path == kValues ? "INSERT INTO " + v + "(k, geom) VALUES (" + row + ", " + k.value + ")"
                        : path == kSelect ? "INSERT INTO " + v + "(k, geom) SELECT " + row + ", " + k.value
                                          : "UPDATE " + v + " SET geom = " + k.value + " WHERE k = " + row;
                    ASSERT_EQ(c->query(sql), "") << where;
                    const std::string g = "(SELECT geom FROM " + v + " WHERE k = " + row + ")";
                    const std::string back = "ST_GeomFromText(ST_AsText(" + g + "), 4326)";
                    // A table shows a line layer as its multi kind.
                    const std::string text = strncmp(k.text, "LINESTRING (", 12) == 0
                                                 ? "MULTILINESTRING ((" + std::string(k.text + 12) + ")"
                                                 : std::string(k.text);
                    EXPECT_EQ(c->query("SELECT ST_AsText(" + g + ")"), text) << where;
                    EXPECT_EQ(c->query("SELECT ST_NumPoints(" + g + "), ST_NumPoints(" + back + ")"),
                              c->query("SELECT ST_NumPoints(" + back + "), ST_NumPoints(" + g + ")")) << where;
                }
            }
        }
    }
}

}  // namespace
