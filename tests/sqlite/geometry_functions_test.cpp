// Geometry constructors and output through the real SQLite with the built libquillet
// loaded: native and GeoPackage blobs, well-known binary built by hand from the OGC layout,
// GeoPackage blobs written by ogr2ogr, the exact error texts and the per-statement caches.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_shape.h"
#include "sqlite/geometry_types.h"
#include "sqlite/geopackage_blob.h"
#include "sqlite/native_blob.h"
#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;
using Bytes = std::vector<unsigned char>;

// A reference row without a coordinate system: these functions need only its units.
const char* kNoSystem = "UNKNOWN";

// ISO well-known binary, little-endian, written from the OGC layout.
struct Wkb {
    Bytes b;
    Wkb& u8(int v) { b.push_back(static_cast<unsigned char>(v)); return *this; }
    Wkb& i32(uint32_t v) { for (int i = 0; i < 4; ++i) u8((v >> (8 * i)) & 0xFF); return *this; }
    Wkb& f64(double d)
    {
        uint64_t v;
        memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) u8(static_cast<int>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Wkb& head(uint32_t type) { return u8(1).i32(type); }
    std::string hex() const
    {
        std::string s;
        char buf[3];
        for (unsigned char c : b) {
            snprintf(buf, sizeof buf, "%02X", c);
            s += buf;
        }
        return s;
    }
};

Bytes column_blob(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    Bytes out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
        out.assign(p, p + sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return out;
}

class NativeGeometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        exec("CREATE TABLE st_spatial_reference_systems(srid INTEGER, falsex REAL, falsey REAL, xyunits REAL,"
             " falsez REAL, zunits REAL, falsem REAL, munits REAL, object_flags INTEGER, srtext TEXT)");
        add_srid(4326, kNoSystem);
        add_srid(7, "not a definition");
    }
    void add_srid(int srid, const char* text)
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(conn_.db(),
                                     "INSERT INTO st_spatial_reference_systems VALUES"
                                     "(?, -400, -400, 1000000000, -100000, 10000, -100000, 10000, 1, ?)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int(st, 1, srid);
        sqlite3_bind_text(st, 2, text, -1, SQLITE_STATIC);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    void exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(conn_.db(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    std::string q(const std::string& sql) { return conn_.query(sql); }

    SqliteWithQuillet conn_;
};

TEST_F(NativeGeometry, WellKnownBinaryFollowsTheOgcLayout)
{
    struct Case {
        const char* wkt;
        Wkb want;
    };
    const Case cases[] = {
        {"POINT (1 2)", Wkb().head(1).f64(1).f64(2)},
        {"LINESTRING (1 2, 3 4)", Wkb().head(2).i32(2).f64(1).f64(2).f64(3).f64(4)},
        {"POLYGON Z ((0 0 1, 4 0 2, 4 4 3, 0 0 1))",
         Wkb().head(1003).i32(1).i32(4).f64(0).f64(0).f64(1).f64(4).f64(0).f64(2).f64(4).f64(4).f64(3).f64(0).f64(0).f64(1)},
        {"MULTIPOINT ((1 2))", Wkb().head(4).i32(1).head(1).f64(1).f64(2)},
        {"POINT M (1 2 5)", Wkb().head(2001).f64(1).f64(2).f64(5)},
        {"LINESTRING EMPTY", Wkb().head(2).i32(0)},
        // An empty point is a point of NaN coordinates, as other writers and readers take it.
        {"POINT EMPTY", Wkb().head(1).f64(NAN).f64(NAN)},
        {"POINT Z EMPTY", Wkb().head(1001).f64(NAN).f64(NAN).f64(NAN)},
        {"POINT ZM EMPTY", Wkb().head(3001).f64(NAN).f64(NAN).f64(NAN).f64(NAN)},
        {"MULTIPOINT M EMPTY", Wkb().head(2004).i32(0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(q(std::string("SELECT hex(ST_AsBinary(ST_GeomFromText('") + c.wkt + "', 4326)))"), c.want.hex())
            << c.wkt;
    }
}

TEST_F(NativeGeometry, BinaryAndTextRoundTrip)
{
    const char* texts[] = {"POINT (1.5 -2.25)", "MULTILINESTRING ((0 0, 1 1), (2 2, 3 5))",
                           "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2))",
                           "POINT ZM (1 2 3 4)"};
    for (const char* t : texts) {
        const std::string g = std::string("ST_GeomFromText('") + t + "', 4326)";
        EXPECT_EQ(q("SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(" + g + "), 4326)) = ST_AsText(" + g + ")"), "1") << t;
        EXPECT_EQ(q("SELECT hex(ST_AsBinary(ST_GeomFromWKB(ST_AsBinary(" + g + "), 4326))) = hex(ST_AsBinary(" + g +
                    "))"),
                  "1")
            << t;
    }
    EXPECT_EQ(q("SELECT ST_AsText(ST_GeomFromText('LINESTRING EMPTY', 4326))"), "LINESTRING EMPTY");
    EXPECT_EQ(q("SELECT ST_AsText(ST_GeomFromText('POINT EMPTY', 4326))"), "POINT EMPTY");
}

TEST_F(NativeGeometry, NativeBlobHeader)
{
    // 'd', SRID 4326 as E6 10 00, one point, kind 4 (point), entity 1.
    EXPECT_EQ(q("SELECT hex(substr(ST_GeomFromText('POINT (1 2)', 4326), 1, 10))"), "64E6100001000000" "0401");
    // A multipart area: kind 24, entity 264 folded to 72 (0x48); 9 points with the separator.
    EXPECT_EQ(q("SELECT hex(substr(ST_GeomFromText('MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))',"
                " 4326), 5, 6))"),
              "090000001848");
    // Z and M: kind 7 for a point ZM.
    EXPECT_EQ(q("SELECT hex(substr(ST_GeomFromText('POINT ZM (1 2 3 4)', 4326), 9, 1))"), "07");
}

TEST_F(NativeGeometry, EnvelopeAndPartTableInTheBlob)
{
    auto line = [](int n) {
        std::string t = "LINESTRING (";
        for (int i = 0; i < n; ++i) t += (i ? ", " : "") + std::to_string(i) + " " + std::to_string(i * i % 7);
        return t + ")";
    };
    SgCoordRef* cr = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&cr), 0);
    ASSERT_EQ(SgCoordRefSetXY(cr, -400, -400, 1e9), 0);
    for (int n : {10, 11}) {
        Bytes blob = column_blob(conn_.db(), "SELECT ST_GeomFromText('" + line(n) + "', 4326)");
        ASSERT_GT(blob.size(), 18u);
        comp_feature f{};
        f.feature_shape.coordref = cr;
        ASSERT_EQ(db_blob_to_compressed_feature(blob.data(), blob.size(), &f, nullptr), 0);
        EXPECT_EQ((f.feature_shape.flags & 0x8) != 0, n > 10) << n;  // stored envelope only above 10 points
        f.feature_shape.coordref = nullptr;
        JXS_comp_feature_free(&f);
        SgEnvelope e;
        ASSERT_EQ(db_geometry_blob_get_extent(blob.data(), blob.size(), cr, &e), 0);
        EXPECT_DOUBLE_EQ(e.minx, 0);
        EXPECT_DOUBLE_EQ(e.maxx, n - 1);
        EXPECT_DOUBLE_EQ(e.miny, 0);
        EXPECT_DOUBLE_EQ(e.maxy, 4);
        // Every reader refuses another magic byte.
        blob[0] = 'e';
        GeometryBlobHeader h;
        comp_feature g{};
        EXPECT_EQ(db_blob_get_compressed_feature_header(blob.data(), blob.size(), &h), -27);
        EXPECT_EQ(db_geometry_blob_get_extent(blob.data(), blob.size(), cr, &e), -27);
        EXPECT_EQ(db_blob_to_compressed_feature(blob.data(), blob.size(), &g, nullptr), -27);
        JXS_comp_feature_free(&g);
    }
    // Two-part area of 4 + 4 points: separator count 1, first part 4 points + separator.
    Bytes two = column_blob(conn_.db(),
                            "SELECT ST_GeomFromText('MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))', 4326)");
    ASSERT_GT(two.size(), 12u);
    EXPECT_EQ(two[10], 1);
    EXPECT_EQ(two[11], 5);
    // A blob cut inside its byte string is refused, not read past its end.
    Bytes cut(two.begin(), two.begin() + 16);
    comp_feature g{};
    EXPECT_EQ(db_blob_to_compressed_feature(cut.data(), cut.size(), &g, nullptr), -27);
    JXS_comp_feature_free(&g);
    // A parametric area of 9 points keeps no envelope: the extent comes from its parameters.
    for (const char* sql : {"SELECT ST_Geometry(10, 20, NULL, NULL, 5, 9, 4326)",
                            "SELECT ST_Geometry(10, 20, NULL, NULL, 5, 40, 4326)"}) {
        Bytes circle = column_blob(conn_.db(), sql);
        ASSERT_GT(circle.size(), 18u) << sql;
        SgEnvelope c;
        ASSERT_EQ(db_geometry_blob_get_extent(circle.data(), circle.size(), cr, &c), 0) << sql;
        EXPECT_NEAR(c.minx, 5, 1e-9) << sql;
        EXPECT_NEAR(c.maxx, 15, 1e-9) << sql;
        EXPECT_NEAR(c.miny, 15, 1e-9) << sql;
        EXPECT_NEAR(c.maxy, 25, 1e-9) << sql;
    }
    // An empty blob's extent is the inverted envelope.
    Bytes empty = column_blob(conn_.db(), "SELECT ST_GeomFromText('POLYGON EMPTY', 4326)");
    SgEnvelope e;
    ASSERT_EQ(db_geometry_blob_get_extent(empty.data(), empty.size(), cr, &e), 0);
    EXPECT_EQ(e.minx, 9.999e35);
    EXPECT_EQ(e.maxx, -9.999e35);
    SgCoordRefFree(cr);
}

TEST_F(NativeGeometry, ErrorTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT ST_GeomFromText(NULL, 'anything')", ""},
        {"SELECT ST_GeomFromWKB(x'', 4326)", "ERROR: Invalid wkb blob for ST_GeomFromWKB"},
        {"SELECT ST_GeomFromWKB('POINT (1 2)', 4326)", "ERROR: Invalid type for argument 1 for ST_GeomFromWKB"},
        {"SELECT ST_GeomFromText('POINT (1 2)', 4326.0)", "ERROR: Invalid type for argument 2 for ST_GeomFromText"},
        {"SELECT ST_GeomFromText('POINT (1 2)', '4326')", "ERROR: Invalid type for argument 2 for ST_GeomFromText"},
        {"SELECT ST_PointFromText('LINESTRING (0 0, 1 1)', 4326)",
         "ERROR: ST_PointFromText: Generated geometry type doesn't match function type"},
        {"SELECT ST_BdPolyFromWKB(ST_AsBinary(ST_GeomFromText('POLYGON ((0 0, 1 0, 1 1, 0 0))', 4326)), 4326)",
         "ERROR: ST_BdPolyFromWKB: Generated geometry type doesn't match function type"},
        {"SELECT ST_GeomFromText('POINT (1 2)', 999)",
         "ERROR: ST_GeomFromText failed with KIV error -255:'Spatial reference entry does not exist: srid 999':[1]"},
        {"SELECT ST_GeomFromText('POINT (1 2)', 7)",
         "ERROR: ST_GeomFromText failed with KIV error -143:'The coordinate system description is invalid':[1]"},
        {"SELECT ST_GeomFromText('POINT ((1 2)', 4326)",
         "ERROR: ST_GeomFromText failed with KIV error -207:'Found parentheses mismatch when parsing shape text':[4]"},
        {"SELECT ST_GeomFromWKB(x'0201000000', 4326)",
         "ERROR: ST_GeomFromWKB failed with KIV error -198:'Invalid byte order for OGC Well-Known Binary shape':[4]"},
        {"SELECT ST_AsText(1)", "ERROR: Invalid argument 1 type, ST_AsText"},
        {"SELECT ST_AsText(x'64')", "ERROR: Invalid geometry blob ST_AsText"},
        {"SELECT ST_AsBinary(zeroblob(18))", "ERROR: ST_AsBinary failed with KIV error -27:'Invalid shape':[1]"},
        {"SELECT ST_AsText(NULL)", ""},
        {"SELECT ST_AsText(x'64E7030001000000040100000000000000000000')",
         "ERROR: ST_AsText failed with KIV error -255:'Spatial reference entry does not exist: srid 999':[1]"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
    // A type word with the Z flag in its high bit names the kind its ISO word does: the typed
    // constructor of that kind takes it, another refuses it.
    const std::string flagged = Wkb().head(0x80000002u).i32(2).f64(0).f64(0).f64(1).f64(1).f64(1).f64(2).hex();
    EXPECT_EQ(q("SELECT ST_AsText(ST_LineFromWKB(x'" + flagged + "', 4326))"), "LINESTRING Z ( 0.0 0.0 1.0, 1.0 1.0 2.0)");
    EXPECT_EQ(q("SELECT ST_PointFromWKB(x'" + flagged + "', 4326)"),
              "ERROR: ST_PointFromWKB: Generated geometry type doesn't match function type");
    EXPECT_EQ(q("SELECT ST_AsText(ST_GeomFromWKB(x'" + flagged + "', 4326))"), "LINESTRING Z ( 0.0 0.0 1.0, 1.0 1.0 2.0)");
    EXPECT_EQ(q("SELECT hex(substr(ST_GeomFromWKB(x'" + flagged + "', 4326), 9, 1))"), "0E");
    // Other writers encode the empty point as x and y NaN; one NaN alone, or an infinity, is
    // no number; a finite value beyond the grid is out of range.
    const std::string no_number =
        "ERROR: ST_GeomFromWKB failed with KIV error -139:'The specified coordinate exceeds the valid coordinate "
        "range: a coordinate is not a number (NaN or infinite)':[4]";
    const std::pair<std::string, std::string> nan_points[] = {
        {Wkb().head(1).f64(NAN).f64(NAN).hex(), "POINT EMPTY|1"},
        {Wkb().head(1001).f64(NAN).f64(NAN).f64(NAN).hex(), "POINT Z EMPTY|1"},
        {Wkb().head(1).f64(NAN).f64(0).hex(), no_number},
        {Wkb().head(1001).f64(1).f64(0).f64(NAN).hex(), no_number},
        {Wkb().head(2).i32(2).f64(1).f64(0).f64(INFINITY).f64(0).hex(), no_number},
        {Wkb().head(2002).i32(2).f64(1).f64(0).f64(-INFINITY).f64(2).f64(0).f64(3).hex(), no_number},
        // A NaN measure is a point without a measure, as the WKB writer writes one.
        {Wkb().head(2002).i32(2).f64(1).f64(0).f64(1).f64(2).f64(0).f64(NAN).hex(), "LINESTRING M ( 1.0 0.0 1.0, 2.0 0.0 NaN)|0"},
        {Wkb().head(3001).f64(1).f64(0).f64(2).f64(NAN).hex(), "POINT ZM ( 1.0 0.0 2.0 NaN)|0"},
        {Wkb().head(1).f64(1e300).f64(0).hex(),
         "ERROR: ST_GeomFromWKB failed with KIV error -139:'The specified coordinate exceeds the valid coordinate range':[4]"},
    };
    for (const auto& [wkb, want] : nan_points)
        EXPECT_EQ(q("SELECT ST_AsText(g), ST_IsEmpty(g) FROM (SELECT ST_GeomFromWKB(x'" + wkb + "', 4326) AS g)"), want)
            << wkb;
}

// WKB cut anywhere before its end says the blob is truncated, as a GeoPackage blob cut short
// does, whatever part of the geometry the cut falls in (type word, a count, a member's header,
// a coordinate); the whole WKB reads.
TEST_F(NativeGeometry, CutWkbSaysTheBlobIsTruncated)
{
    const std::string truncated = "failed with KIV error -28:'Geometry blob is truncated':[4]";
    std::vector<std::string> whole;
    for (const char* text : {"POINT (1 2)", "LINESTRING Z (0 0 1, 1 1 2, 2 0 3)", "MULTIPOINT ((1 1), (2 2))",
                             "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2))",
                             "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3, 4 2))",
                             "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))"})
        whole.push_back(q(std::string("SELECT hex(ST_AsBinary(ST_GeomFromText('") + text + "', 4326)))"));
    // The Z flag in the type word's high bit.
    whole.push_back(Wkb().head(0x80000002u).i32(2).f64(0).f64(0).f64(1).f64(1).f64(1).f64(2).hex());
    for (const std::string& wkb : whole) {
        ASSERT_GT(wkb.size(), 10u) << wkb;
        EXPECT_EQ(q("SELECT ST_AsText(ST_GeomFromWKB(x'" + wkb + "', 4326)) IS NOT NULL"), "1") << wkb;
        for (size_t bytes = 1; bytes < wkb.size() / 2; ++bytes) {
            const std::string cut = wkb.substr(0, 2 * bytes);
            EXPECT_EQ(q("SELECT ST_GeomFromWKB(x'" + cut + "', 4326)"), "ERROR: ST_GeomFromWKB " + truncated) << cut;
        }
    }
    // The typed and area-building constructors read through the same reader.
    const std::string square = q("SELECT hex(ST_AsBinary(ST_GeomFromText('POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))', 4326)))");
    const std::string cut = square.substr(0, square.size() - 2);
    EXPECT_EQ(q("SELECT ST_PolyFromWKB(x'" + cut + "', 4326)"), "ERROR: ST_PolyFromWKB " + truncated);
    EXPECT_EQ(q("SELECT ST_BdPolyFromWKB(x'" + cut + "', 4326)"), "ERROR: ST_BdPolyFromWKB " + truncated);
}

// A polygon ring that is not closed leaves no area to build, and says so (GEOS refuses such
// rings too). Rings that still make an area, and too few points in all, keep their answers.
TEST_F(NativeGeometry, RingsThatCannotMakeAnAreaSayWhy)
{
    const std::string ring_fault = "failed with KIV error -150:'Polygon does not close properly':[4]";
    // An open square ring, as WKB (ISO and with the high-bit Z flag).
    Wkb open, open_z;
    open.head(3).i32(1).i32(4);
    open_z.head(0x80000003u).i32(1).i32(4);
    const std::pair<double, double> corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& [x, y] : corners) {
        open.f64(x).f64(y);
        open_z.f64(x).f64(y).f64(5);
    }
    const std::string open_wkb = open.hex(), open_wkb_z = open_z.hex();
    const std::pair<std::string, std::string> cases[] = {
        {"SELECT ST_GeomFromText('POLYGON ((0 0, 1 0, 1 1, 0 1))', 4326)", "ERROR: ST_GeomFromText " + ring_fault},
        {"SELECT ST_PolyFromText('POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0.5))', 4326)",
         "ERROR: ST_PolyFromText " + ring_fault},
        {"SELECT ST_GeomFromText('POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 3 2, 3 3, 2 3))', 4326)",
         "ERROR: ST_GeomFromText " + ring_fault},
        {"SELECT ST_GeomFromText('MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)), ((5 5, 6 5, 6 6, 5 6)))', 4326)",
         "ERROR: ST_GeomFromText " + ring_fault},
        {"SELECT ST_GeomFromWKB(x'" + open_wkb + "', 4326)", "ERROR: ST_GeomFromWKB " + ring_fault},
        {"SELECT ST_GeomFromWKB(x'" + open_wkb_z + "', 4326)", "ERROR: ST_GeomFromWKB " + ring_fault},
        // Too few points in all keeps its own number; a closed ring and a dropped collapsed hole
        // still make areas; an open line is a line.
        {"SELECT ST_GeomFromText('POLYGON ((0 0, 1 0, 1 1))', 4326)",
         "ERROR: ST_GeomFromText failed with KIV error -148:'The number of points is less than required for "
         "feature':[4]"},
        {"SELECT ST_AsText(ST_GeomFromText('POLYGON ((0 0, 1 0, 1 1, 0 0))', 4326))",
         "POLYGON (( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 0.0))"},
        {"SELECT ST_AsText(ST_GeomFromText('POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 3 3, 2 2))', 4326))",
         "POLYGON (( 0.0 0.0, 10.0 0.0, 10.0 10.0, 0.0 10.0, 0.0 0.0))"},
        {"SELECT ST_AsText(ST_GeomFromText('POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (1 1, 1 1, 1 1, 1 1))', 4326))",
         "POLYGON (( 0.0 0.0, 10.0 0.0, 10.0 10.0, 0.0 10.0, 0.0 0.0))"},
        {"SELECT ST_AsText(ST_GeomFromText('LINESTRING (0 0, 1 0, 1 1, 0 1)', 4326))",
         "LINESTRING ( 0.0 0.0, 1.0 0.0, 1.0 1.0, 0.0 1.0)"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

// An area that cannot be built says what is wrong with the input, as verification found it, not
// what went wrong repairing it: a ring crossing itself (GEOS: Self-intersection) whose repair on
// a grid of one unit leaves nothing, a ring whose points lie on one line (GEOS: Self-intersection;
// it has no area), a ring that does not close, a ring of too few points. The fixed texts stay.
TEST(GeometryFromTextFaults, TheInputsFaultIsTheAnswer)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(conn.query("SELECT CreateOGCTables()"), "3");
    ASSERT_EQ(conn.query("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, "
                         "xyunits) VALUES ('grid', 1, 'UNKNOWN', -45035997, -45035997, 1)"),
              "");
    const std::string crossing = "failed with KIV error -155:'Linestring or poly boundary is self-intersecting':[4]";
    const std::string flat = "failed with KIV error -152:'Polygon shell has no area':[4]";
    const std::pair<const char*, std::string> cases[] = {
        {"POLYGON ((22 10, 72 30, 23 10, 55 13, 50 11, 36 37, -12 37, -25 32, -51 5, -22 -24, 22 10))", crossing},
        {"POLYGON ((20 19, 0 30, -23 22, 12 29, -10 12, -28 30, 21 -5, 29 18, 29 21, -19 20, 19 5, 20 19))", crossing},
        {"POLYGON ((17 -23, -3 -3, -30 24, -9 -26, 17 -10, 6 16, -7 -26, -3 8, 17 -23))", crossing},
        {"POLYGON ((2 0, -1 -3, 1 -1, 2 0))", flat},
        {"POLYGON ((0 0, 1 1, 2 2, 0 0))", flat},
        // (5 0.4) lies on the line through the others once on the grid.
        {"POLYGON ((0 0, 10 0, 5 0.4, 0 0))", flat},
        {"POLYGON ((0 0, 10 0, 10 10, 0 10))", "failed with KIV error -150:'Polygon does not close properly':[4]"},
        {"POLYGON ((0 0, 10 0, 0 0, 10 0, 0 0))",
         "failed with KIV error -148:'The number of points is less than required for feature':[4]"},
    };
    for (const auto& [wkt, fault] : cases) {
        const std::string got = conn.query(std::string("SELECT ST_AsText(ST_GeomFromText('") + wkt + "', 300001))");
        // A crossing ring repaired is as good an answer; a failure must name the input's fault.
        if (got.rfind("ERROR", 0) == 0) EXPECT_EQ(got, "ERROR: ST_GeomFromText " + fault) << wkt;
        else EXPECT_EQ(fault, crossing) << wkt << ": " << got;
    }
}

TEST_F(NativeGeometry, BoundaryConstructorsBuildAreas)
{
    EXPECT_EQ(q("SELECT ST_AsText(ST_BdPolyFromText('MULTILINESTRING ((0 0, 4 0, 4 4, 0 4, 0 0))', 4326)) ="
                " ST_AsText(ST_GeomFromText('POLYGON ((0 0, 4 0, 4 4, 0 4, 0 0))', 4326))"),
              "1");
    const char* two = "'MULTILINESTRING ((0 0, 1 0, 1 1, 0 1, 0 0), (5 5, 6 5, 6 6, 5 6, 5 5))'";
    EXPECT_EQ(q(std::string("SELECT ST_BdPolyFromText(") + two + ", 4326)"),
              "ERROR: ST_BdPolyFromText: Error, resulting polygon is multipart.");
    EXPECT_EQ(q(std::string("SELECT hex(substr(ST_BdMPolyFromText(") + two + ", 4326), 9, 2))"), "1848");
}

TEST_F(NativeGeometry, NumericConstructors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT hex(ST_AsBinary(ST_Point(1, 2, 4326)))", "0101000000000000000000F03F0000000000000040"},
        {"SELECT hex(ST_Point(1, 2, NULL, NULL, 4326)) = hex(ST_Point(1, 2, 4326))", "1"},
        {"SELECT hex(substr(ST_Point(1, 2, 3, NULL, 4326), 9, 1))", "06"},
        {"SELECT hex(ST_Point('1.5', 2, 4326)) = hex(ST_GeomFromText('POINT (1.5 2)', 4326))", "1"},
        {"SELECT ST_Point('a', 2, 4326)", "ERROR: ST_Point: Invalid X coordinate"},
        {"SELECT ST_Point(1, x'00', 4326)", "ERROR: ST_Point: Invalid Y coordinate"},
        {"SELECT ST_Point(1, 2, 'z', NULL, 4326)", "ERROR: ST_Point: Invalid Z coordinate"},
        {"SELECT ST_Geometry(0, 0, 'z', NULL, 5, NULL, 4326)", "ERROR: ST_Geometry: Invalid Z coordinate"},
        {"SELECT ST_Point(1, 2, NULL)", "ERROR: ST_Point: Invalid srid"},
        {"SELECT ST_Point(1, 2, 999)",
         "ERROR: ST_Geometry failed with KIV error -255:'Spatial reference entry does not exist: srid 999':[1]"},
        {"SELECT ST_Geometry(0, 0, NULL, NULL, 5, 8, 4326)",
         "ERROR: ST_geometry failed with KIV error -66:'Invalid parameter value passed to function':[4]"},
        {"SELECT ST_Geometry(0, 0, NULL, NULL, 3, 5, 0, 20, 4326)",
         "ERROR: ST_geometry failed with KIV error -66:'Invalid parameter value passed to function':[4]"},
        {"SELECT ST_Geometry(0, 0, NULL, NULL, 10, 10, 5, NULL, 20, 4326)",
         "ERROR: ST_geometry failed with KIV error -66:'Invalid parameter value passed to function':[4]"},
        {"SELECT ST_Geometry(0, 0, NULL, NULL, 5, 20.0, 4326)", "ERROR: ST_Geometry: Invalid Number of Points"},
        {"SELECT ST_Geometry(0, 0, NULL, NULL, 'r', 20, 4326)", "ERROR: ST_Geometry: Invalid Radius value"},
        {"SELECT ST_Geometry(0, 0, NULL, NULL, 5, 20, NULL)", "ERROR: ST_Geometry: Invalid srid"},
        {"SELECT ST_Geometry(0, 0, NULL, NULL, 0, 90, 5, 'x', 20, 4326)", "ERROR: ST_Geometry: Invalid Inner Radius"},
        // A circle is an area (kind 16, entity 8).
        {"SELECT hex(substr(ST_Geometry(0, 0, NULL, NULL, 5, NULL, 4326), 9, 2))", "1008"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

// A circle, ellipse or wedge reaching beyond the reference's range is refused at construction,
// as a point there is, instead of being stored as a shape that cannot be read back.
TEST_F(NativeGeometry, ParametricShapesBeyondTheRangeAreRefused)
{
    const std::string beyond =
        "ERROR: ST_geometry failed with KIV error -139:'The specified coordinate exceeds the valid coordinate range':[4]";
    const std::pair<const char*, std::string> cases[] = {
        {"ST_Geometry(0, 0, NULL, NULL, 1e10, NULL, 4326)", beyond},
        {"ST_Geometry(0, 0, NULL, NULL, 1000, NULL, 4326)", beyond},
        {"ST_Geometry(0, 0, NULL, NULL, 1e10, 1, 0, NULL, 4326)", beyond},
        {"ST_Geometry(0, 0, NULL, NULL, 1000, 10, 30, NULL, 4326)", beyond},
        {"ST_Geometry(0, 0, NULL, NULL, 0, 90, 1e10, 1, NULL, 4326)", beyond},
        {"ST_Geometry(0, 0, NULL, NULL, 0, 90, 1000, NULL, NULL, 4326)", beyond},
        {"ST_Geometry(170, 80, NULL, NULL, 5, NULL, 4326)", "80"},
        {"ST_Geometry(0, 0, NULL, NULL, 10, 5, 30, NULL, 4326)", "80"},
    };
    for (const auto& [geometry, want] : cases) {
        const std::string sql = std::string("SELECT ST_NumPoints(") + geometry + ")";
        EXPECT_EQ(q(sql), want) << sql;
    }
}

TEST_F(NativeGeometry, CircleGeneratesItsPoints)
{
    // 80 points by default, the closing point among them.
    const std::string wkb = q("SELECT hex(substr(ST_AsBinary(ST_Geometry(10, 20, NULL, NULL, 5, NULL, 4326)), 10, 4))");
    EXPECT_EQ(wkb, "50000000");
    // A wedge with a NULL inner radius is a sector reaching the centre.
    EXPECT_NE(q("SELECT hex(ST_AsBinary(ST_Geometry(0, 0, NULL, NULL, 0, 90, 5, NULL, 20, 4326)))")
                  .find("00000000000000000000000000000000"),
              std::string::npos);
}

TEST_F(NativeGeometry, ConstantArgumentsAreBuiltOncePerStatement)
{
    exec("CREATE TABLE t(i INTEGER)");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) INSERT INTO t SELECT i FROM n");
    EXPECT_EQ(q("SELECT count(DISTINCT hex(ST_GeomFromText('POINT (1 2)', 4326))) FROM t"), "1");
    // A varying SRID gives each row its own coordinate reference.
    add_srid(3, kNoSystem);
    EXPECT_EQ(q("SELECT group_concat(hex(substr(ST_Point(1, 2, CASE WHEN i % 2 THEN 4326 ELSE 3 END), 2, 3)), ',')"
                " FROM t WHERE i <= 4"),
              "E61000,030000,E61000,030000");
    // A failed lookup caches nothing: the row inserted later is found.
    EXPECT_EQ(q("SELECT ST_GeomFromText('POINT (1 2)', 12)"),
              "ERROR: ST_GeomFromText failed with KIV error -255:'Spatial reference entry does not exist: srid 12':[1]");
    add_srid(12, kNoSystem);
    EXPECT_EQ(q("SELECT hex(substr(ST_GeomFromText('POINT (1 2)', 12), 1, 4))"), "640C0000");
}

// Once the SRID's coordinate reference is cached, the functions called per row reuse the
// connection's storage: the rows after the first allocate nothing.
TEST_F(NativeGeometry, RowsAfterTheFirstAllocateNothing)
{
    // The plain form of the program counts its own allocations; the sanitizers own the allocator.
    if (!qtest_owns_allocator()) GTEST_SKIP() << "the sanitizers own the allocator";
    exec("CREATE TABLE p(x REAL, y REAL, t TEXT, g BLOB, gz BLOB)");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
         " INSERT INTO p SELECT i * 0.37 - 50, i * 0.11, printf('POINT (%!.9f %!.9f)', i * 0.37 - 50, i * 0.11),"
         " ST_Point(i * 0.37 - 50, i * 0.11, 4326), ST_Point(i, i, i, i, 4326) FROM n");
    // A point column registered by hand, whose checks are called below as its triggers call them
    // on each row written, by the number the triggers pass.
    exec("CREATE TABLE st_geometry_columns (gcid INTEGER PRIMARY KEY AUTOINCREMENT, f_table_name CLOB NOT NULL,"
         " f_geometry_column CLOB NOT NULL, geometry_type INT32, coord_dimension INT32, srid INTEGER NOT NULL,"
         " spatial_index_type CLOB, CONSTRAINT gc_uk UNIQUE (f_table_name, f_geometry_column))");
    exec("CREATE TABLE pc(g BLOB)");
    exec("INSERT INTO st_geometry_columns (f_table_name, f_geometry_column, geometry_type, coord_dimension, srid,"
         " spatial_index_type) VALUES ('pc', 'g', 1, 2, 4326, 'NONE')");
    const std::string check = q("SELECT CAST(substr(sql, instr(sql, 'GeometryColumnShape(NEW.\"g\",') + 28) AS INTEGER)"
                                " FROM temp.sqlite_master WHERE name = 'st_colcheck insert 4:main.pc.g'");
    ASSERT_GT(std::stoi(check), 0);
    const std::string check_sql = "SELECT GeometryColumnCheck(g, " + check + ") FROM p";
    const std::string shape_sql = "SELECT GeometryColumnShape(g, " + check + ", rowid) FROM p";
    const char* statements[] = {
        "SELECT ST_X(g), ST_Y(g) FROM p",
        "SELECT ST_AsText(g) FROM p",
        "SELECT ST_AsBinary(g) FROM p",
        "SELECT ST_Point(x, y, 4326) FROM p",
        "SELECT ST_Geometry(t, 4326) FROM p",
        "SELECT ST_PointFromText(t, 4326) FROM p",
        "SELECT ST_GeomFromWKB(ST_AsBinary(g), 4326) FROM p",
        "SELECT ST_Z(gz), ST_M(gz), ST_AsText(gz), ST_MaxZ(gz) FROM p",
        "SELECT ST_Point(x, y, x, y, 4326) FROM p",
        "SELECT ST_X(g, 1.5) FROM p",
        check_sql.c_str(),
        shape_sql.c_str(),
    };
    for (const char* sql : statements) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(conn_.db(), sql, -1, &st, nullptr), SQLITE_OK) << sql;
        // The first rows fill the SRID cache and size the kept storage.
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << sql << ": " << sqlite3_errmsg(conn_.db());
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << sql;
        int rows = 0, rc;
        const long before = qtest_allocations();
        qtest_count_allocations(1);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) ++rows;
        qtest_count_allocations(0);
        EXPECT_EQ(rc, SQLITE_DONE) << sql << ": " << sqlite3_errmsg(conn_.db());
        EXPECT_EQ(rows, 298) << sql;
        // A text longer than any before it may still grow SQLite's own result memory once.
        EXPECT_LE(qtest_allocations() - before, 2) << sql;
        sqlite3_finalize(st);
    }
}

// A lookup that runs SQL calling geometry functions of its own, while the outer call holds the
// connection's kept storage: the inner calls work on storage of their own and the outer
// geometry comes through intact.
TEST_F(NativeGeometry, NestedCallsWorkOnTheirOwnStorage)
{
    EXPECT_EQ(q("SELECT ST_AsText(ST_Point(1, 2, 4326))"), "POINT ( 1.0 2.0)");
    exec("CREATE TABLE srs_base AS SELECT * FROM st_spatial_reference_systems");
    exec("INSERT INTO srs_base SELECT 5, falsex, falsey, xyunits, falsez, zunits, falsem, munits, object_flags,"
         " srtext FROM srs_base WHERE srid = 4326");
    exec("DROP TABLE st_spatial_reference_systems");
    exec("CREATE VIEW st_spatial_reference_systems AS SELECT srid,"
         " ST_X(ST_Point(falsex, 0, 4326)) AS falsex, ST_Y(ST_Point(0, falsey, 4326)) AS falsey, xyunits,"
         " falsez, zunits, falsem, munits, object_flags, srtext FROM srs_base");
    Bytes blob = column_blob(conn_.db(), "SELECT ST_Point(12.5, -7.25, 4326)");
    ASSERT_GT(blob.size(), 4u);
    blob[1] = 5, blob[2] = 0, blob[3] = 0;  // SRID 5, not yet cached
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn_.db(), "SELECT ST_AsText(?1), ST_X(?1)", -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << sqlite3_errmsg(conn_.db());
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "POINT ( 12.5 -7.25)");
    EXPECT_EQ(sqlite3_column_double(st, 1), 12.5);
    sqlite3_finalize(st);
}

// The connection's kept storage carries bytes from row to row: a geometry built after a larger
// one must store exactly the bytes it stores on a fresh connection.
TEST_F(NativeGeometry, EqualGeometriesStoreEqualBytesWhateverCameBefore)
{
    const std::string point = "SELECT hex(ST_GeomFromText('POINT (1 2)', 4326))";
    const std::string fresh = q(point);
    const char* before[] = {
        "SELECT ST_GeomFromText('POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2))', 4326)",
        "SELECT ST_Point(1, 2, 3, 4, 4326)",
        "SELECT ST_Geometry('LINESTRING (0 0, 100 100, 200 0, 300 100, 400 0, 500 100, 600 0)', 4326)",
    };
    for (const char* sql : before) {
        q(sql);
        EXPECT_EQ(q(point), fresh) << "after " << sql;
        EXPECT_EQ(q("SELECT hex(ST_Point(1, 2, 4326))"), fresh) << "after " << sql;
    }
}

// Plain points are read and written without building a shape: the results must be those of
// the general decoder and writer (the setters and the envelope readers take those).
TEST_F(NativeGeometry, PlainPointsGiveWhatTheGeneralPathGives)
{
    exec("CREATE TABLE r(x REAL, y REAL)");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
         " INSERT INTO r SELECT (abs(random()) % 360000000000) / 1e9 - 180 + (random() % 1000) / 1e13,"
         " (abs(random()) % 170000000000) / 1e9 - 85 FROM n");
    // The grid's ends: the origin, the largest stored value, the halves around them.
    exec("INSERT INTO r VALUES (-400, -400), (-400.0000000004, 0), (0, -399.9999999996), (9006799.254740991, 0),"
         " (0, 9006799.2547409915), (1e-10, -1e-10), (0, 0)");
    EXPECT_EQ(q("SELECT count(*) FROM r WHERE ST_Point(x, y, 4326) <> ST_Y(ST_X(ST_Point(0, 0, 4326), x), y)"), "0");
    EXPECT_EQ(q("SELECT count(*) FROM (SELECT ST_Point(x, y, 4326) AS g, ST_Point(x, y, x, y, 4326) AS zm FROM r)"
                " WHERE ST_X(g) IS NOT ST_MinX(g) OR ST_Y(g) IS NOT ST_MaxY(g) OR ST_X(zm) IS NOT ST_MinX(zm)"
                " OR ST_Y(zm) IS NOT ST_MinY(zm)"),
              "0");
    // Well-known binary: byte order, type 1 and the coordinates the envelope readers decode.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn_.db(),
                                 "SELECT ST_AsBinary(g), ST_MinX(g), ST_MaxY(g) FROM (SELECT ST_Point(x, y, 4326) AS g"
                                 " FROM r WHERE x >= -400.0000000001 AND y >= -400.0000000001 AND x < 9e6 AND y < 9e6)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, 0));
        const Bytes wkb(p, p + sqlite3_column_bytes(st, 0));
        ASSERT_EQ(wkb, Wkb().head(1).f64(sqlite3_column_double(st, 1)).f64(sqlite3_column_double(st, 2)).b) << rows;
        ++rows;
    }
    sqlite3_finalize(st);
    EXPECT_GE(rows, 3000);
    // What the short path does not take goes the general way, with its messages.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT ST_Point(-401, 0, 4326)",
         "ERROR: ST_geometry failed with KIV error -139:'The specified coordinate exceeds the valid coordinate range':[4]"},
        {"SELECT ST_Point(0, 1e300, 4326)",
         "ERROR: ST_geometry failed with KIV error -139:'The specified coordinate exceeds the valid coordinate range':[4]"},
        {"SELECT ST_X(ST_Geometry('LINESTRING (1 2, 3 4)', 4326))", "ERROR: ST_X: Operation not valid on supplied shape type"},
        {"SELECT ST_Y(ST_Geometry('MULTIPOINT ((1 2))', 4326))", "ERROR: ST_Y: Operation not valid on supplied shape type"},
        {"SELECT quote(ST_X(ST_Geometry('POINT EMPTY', 4326)))", "NULL"},
        {"SELECT ST_X(substr(ST_Point(1, 2, 4326), 1, 20))", "ERROR: ST_X failed with KIV error -27:'Invalid shape':[1]"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(q(sql), expected) << sql;
}

// The catalog made by CreateOGCTables stores the degree systems' units as computed from the
// angle unit, two ulps short of 1e9: values on the grid still come back as written.
TEST(CatalogUnits, GridValuesDecodeExactlyUnderComputedDegreeUnits)
{
    SqliteWithQuillet conn;
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(conn.query("SELECT CreateOGCTables()"), "3");
    ASSERT_EQ(conn.query("SELECT xyunits <> 1e9 AND abs(xyunits - 1e9) < 1e-6 FROM st_spatial_reference_systems"
                         " WHERE srid = 4326"),
              "1");
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT ST_AsText(ST_Point(1, 2, 4326))", "POINT ( 1.0 2.0)"},
        {"SELECT ST_AsText(ST_Geometry('POINT (2.65186973 5.568710808)', 4326))", "POINT ( 2.65186973 5.568710808)"},
        {"SELECT ST_X(ST_Point(-179.999999999, 0, 4326)) = -179.999999999, ST_Y(ST_Point(0, 89.123456789, 4326))",
         "1|89.123456789"},
        {"SELECT ST_MinX(g), ST_MaxY(g) FROM (SELECT ST_Geometry('LINESTRING (0.1 0.2, 1.3 4.5)', 4326) AS g)",
         "0.1|4.5"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(conn.query(sql), expected) << sql;
}

TEST_F(NativeGeometry, SameSridInTwoDatabasesHasTwoReferences)
{
    // The attached database keeps SRID 4326 at a resolution of 1e-3: an INSERT into it looks
    // the SRID up there, one into main in main, each cached under its own database.
    exec("ATTACH ':memory:' AS aux");
    exec("CREATE TABLE aux.st_spatial_reference_systems AS SELECT * FROM main.st_spatial_reference_systems WHERE 0");
    exec("INSERT INTO aux.st_spatial_reference_systems VALUES(4326, -1000, -1000, 1000, -100000, 10000, -100000, 10000,"
         " 1, 'UNKNOWN')");
    exec("CREATE TABLE aux.g(x REAL)");
    exec("CREATE TABLE main.g(x REAL)");
    // An INSERT looks its target column up in the catalog of the written database.
    exec("SELECT CreateOGCTables('aux'), CreateOGCTables('main')");
    for (const char* db : {"aux", "main", "aux", "main"})
        exec(std::string("INSERT INTO ") + db + ".g VALUES (ST_X(ST_Point(1.23456, 0, 4326)))");
    EXPECT_EQ(q("SELECT group_concat((round((x) * 1e6) / 1e6)) FROM aux.g"), "1.235,1.235");
    EXPECT_EQ(q("SELECT group_concat((round((x) * 1e6) / 1e6)) FROM main.g"), "1.23456,1.23456");
}

TEST_F(NativeGeometry, HeaderProperties)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT ST_Dimension(ST_GeomFromText('POLYGON EMPTY', 4326))", "-1"},
        {"SELECT ST_Dimension(ST_GeomFromText('MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)))', 4326))", "2"},
        {"SELECT ST_Dimension(ST_GeomFromText('MULTILINESTRING ((0 0, 1 1))', 4326))", "1"},
        {"SELECT ST_CoordDim(ST_GeomFromText('POINT ZM (1 2 3 4)', 4326))", "4"},
        {"SELECT ST_CoordDim(ST_GeomFromText('POINT M (1 2 4)', 4326))", "3"},
        {"SELECT ST_CoordDim(ST_Point(1, 2, 4326))", "2"},
        {"SELECT ST_Is3D(NULL) || ST_IsMeasured(NULL) || quote(ST_SRID(NULL))", "00NULL"},
        {"SELECT ST_Is3D(ST_GeomFromText('POINT Z (1 2 3)', 4326)), ST_IsMeasured(ST_GeomFromText('POINT Z (1 2 3)', 4326))",
         "1|0"},
        {"SELECT ST_Entity(ST_GeomFromText('MULTIPOINT ((1 2), (3 4))', 4326))", "257"},
        {"SELECT ST_GeometryType(ST_GeomFromText('MULTILINESTRING ((0 0, 1 1))', 4326))", "ST_MULTILINESTRING"},
        // The type and the SRID are answered only for a value that reads: a bare 10-byte header
        // is refused as the box readers refuse it.
        {"SELECT ST_GeometryType(x'64390300010000000001')", "ERROR: ST_GeometryType: Invalid geometry type "},
        {"SELECT ST_SRID(x'64390300010000000001')", "ERROR: ST_SRID: Invalid geometry type "},
        {"SELECT ST_IsEmpty(ST_GeomFromText('LINESTRING EMPTY', 4326)), ST_IsEmpty(ST_Point(1, 2, 4326))", "1|0"},
        {"SELECT ST_SRID('text')", "ERROR: Invalid argument type, ST_SRID"},
        {"SELECT ST_Dimension(x'65390300010000000001')", "ERROR: Invalid geometry blob ST_Dimension"},
        {"SELECT ST_Is3D(x'643903')", "ERROR: Invalid geometry type ST_Is3D"},
        {"SELECT ST_Entity(7)", "ERROR: Invalid argument type, ST_Entity"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

TEST_F(NativeGeometry, CoordinatesAndExtrema)
{
    const char* line = "ST_GeomFromText('LINESTRING ZM (1 -2 3 10, 5 7 -1 30)', 4326)";
    const std::pair<std::string, const char*> cases[] = {
        {std::string("SELECT ST_MinX(") + line + "), ST_MaxX(" + line + "), ST_MinY(" + line + "), ST_MaxY(" + line + ")",
         "1.0|5.0|-2.0|7.0"},
        {std::string("SELECT ST_MinZ(") + line + "), ST_MaxZ(" + line + "), ST_MinM(" + line + "), ST_MaxM(" + line + ")",
         "-1.0|3.0|10.0|30.0"},
        {"SELECT quote(ST_MinX(ST_GeomFromText('POINT EMPTY', 4326))), quote(ST_MinZ(ST_Point(1, 2, 4326)))",
         "NULL|NULL"},
        {"SELECT ST_MinX(5)", "ERROR: Invalid argument 1 type, ST_MinX"},
        {"SELECT ST_X(ST_Point(1.25, -3.5, 4326)), ST_Y(ST_Point(1.25, -3.5, 4326))", "1.25|-3.5"},
        // Kept to the coordinate reference's resolution (1e-9 of a unit).
        {"SELECT abs(ST_X(ST_Point(0.1234567890123, 0, 4326)) - 0.123456789) < 1e-13", "1"},
        // Values on the grid come back as written, not short by the digits a large origin takes.
        {"SELECT ST_AsText(ST_Geometry('POINT (2.65186973 5.568710808)', 4326))", "POINT ( 2.65186973 5.568710808)"},
        {"SELECT ST_X(ST_Point(-179.999999999, 0, 4326)) = -179.999999999, ST_Y(ST_Point(0, 89.123456789, 4326))",
         "1|89.123456789"},
        {"SELECT quote(ST_Z(ST_Point(1, 2, 4326))), ST_Z(ST_Point(1, 2, 3, NULL, 4326))", "NULL|3.0"},
        {"SELECT quote(ST_X(ST_GeomFromText('POINT EMPTY', 4326)))", "NULL"},
        {"SELECT ST_X(ST_GeomFromText('MULTIPOINT ((1 2))', 4326))",
         "ERROR: ST_X: Operation not valid on supplied shape type"},
        {"SELECT ST_X(ST_X(ST_Point(1, 2, 4326), 10)), ST_Y(ST_X(ST_Point(1, 2, 4326), 10))", "10.0|2.0"},
        {"SELECT ST_X(ST_Point(1, 2, 4326), NULL)", "ERROR: ST_X: Invalid coordinate value"},
        {"SELECT ST_X(ST_Point(1, 2, 4326), 'east')", "ERROR: ST_X: Invalid coordinate value"},
        {"SELECT ST_M(ST_GeomFromText('POINT EMPTY', 4326), 1)", "ERROR: ST_M: Operation not valid on empty geometry"},
        {"SELECT ST_Z(ST_Z(ST_Point(1, 2, 4326), 5)), ST_Is3D(ST_Z(ST_Point(1, 2, 4326), 5))", "5.0|1"},
        {"SELECT quote(ST_Z(ST_Z(ST_Point(1, 2, 3, NULL, 4326), NULL))), ST_Is3D(ST_Z(ST_Point(1, 2, 3, NULL, 4326), NULL))",
         "NULL|0"},
        {"SELECT ST_X(ST_Point(1, 2, 4326), 1e12)",
         "ERROR: ST_X failed with KIV error -139:'The specified coordinate exceeds the valid coordinate range':[3]"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

// Stored values anyone can write: empty blobs, parametric shapes asking for more points than
// any real one has, and a multipolygon read back from its WKB.
TEST_F(NativeGeometry, BadInputAtTheBoundary)
{
    // A circle's blob ends with its record's point count; bytes 4-7 hold the blob's own count.
    const std::string circle = q("SELECT hex(ST_Geometry(10, 20, NULL, NULL, 5, NULL, 4326))");
    ASSERT_EQ(circle.substr(8, 8), "50000000");
    ASSERT_EQ(circle.substr(circle.size() - 8), "00000050");
    const auto with_record_count = [&circle](const char* hex) {
        return "x'" + circle.substr(0, circle.size() - 8) + hex + "'";
    };
    const std::string header_count = "x'" + circle.substr(0, 8) + "FFFFFF7F" + circle.substr(16) + "'";
    const char* squares = "'MULTIPOLYGON (((0 0, 10 0, 10 10, 0 10, 0 0)), ((20 20, 30 20, 30 30, 20 30, 20 20)))'";
    const std::pair<std::string, std::string> cases[] = {
        // A zero-length blob is an empty blob, not a failed allocation.
        {"SELECT ST_Y(x'')", "ERROR: Invalid geometry blob ST_Y"},
        {"SELECT ST_AsText(zeroblob(0))", "ERROR: Invalid geometry blob ST_AsText"},
        {"SELECT ST_AsBinary(x'')", "ERROR: Invalid geometry blob ST_AsBinary"},
        {"SELECT ST_SRID(x'')", "ERROR: Invalid geometry type ST_SRID"},
        {"SELECT ST_IsEmpty(zeroblob(0))", "ERROR: Invalid geometry type ST_IsEmpty"},
        {"SELECT ST_MinX(x'')", "ERROR: ST_MinX: Invalid geometry type "},
        {"SELECT ST_X(x'', 1)", "ERROR: Invalid geometry blob ST_X"},
        {"SELECT ST_PolyFromWKB(zeroblob(0), 4326)", "ERROR: Invalid wkb blob for ST_PolyFromWKB"},
        {"SELECT ST_GeomFromText(x'', 4326)",
         "ERROR: ST_GeomFromText failed with KIV error -204:'Found syntax error in the supplied shape text':[4]"},
        // Point counts of stored parametric shapes are bounded; the envelope in the header is
        // answered only when the parameters give it, so a record that does not read has none.
        {"SELECT length(ST_AsText(" + with_record_count("00000050") + ")) > 0", "1"},
        {"SELECT ST_AsText(" + with_record_count("7FFFFFFF") + ")",
         "ERROR: ST_AsText failed with KIV error -36:'Shape has too many points':[2]"},
        {"SELECT ST_AsBinary(" + with_record_count("000186A1") + ")",
         "ERROR: ST_AsBinary failed with KIV error -36:'Shape has too many points':[2]"},
        {"SELECT ST_AsText(" + header_count + ")",
         "ERROR: ST_AsText failed with KIV error -36:'Shape has too many points':[2]"},
        {"SELECT ST_MaxX(" + with_record_count("00000050") + ")", "15.0"},
        {"SELECT ST_MaxX(" + with_record_count("7FFFFFFF") + ")",
         "ERROR: ST_MaxX failed with KIV error -36:'Shape has too many points':[2]"},
        {"SELECT ST_Geometry(0, 0, NULL, NULL, 5, 100001, 4326)",
         "ERROR: ST_geometry failed with KIV error -36:'Shape has too many points':[4]"},
        // Polygons of equal size come back from WKB in their own order.
        {std::string("SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(ST_Geometry(") + squares + ", 4326)), 4326))",
         "MULTIPOLYGON ((( 0.0 0.0, 10.0 0.0, 10.0 10.0, 0.0 10.0, 0.0 0.0)),"
         "(( 20.0 20.0, 30.0 20.0, 30.0 30.0, 20.0 30.0, 20.0 20.0)))"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(q(sql), want) << sql;
}

// Holes that cross themselves, or cross or collapse once rounded to the grid, read from text and
// from binary into a new catalog: the unknown plane reference 500000 (a 1e-7 grid) and a grid
// of one unit (SRID 300001). Areas and parts as GEOS's repair has them: a bow-tie hole takes out
// both its triangles, a hole with a loop keeps the loop as land, the valid polygon whose hole
// crosses itself once rounded keeps its loop (its crossing falls on the vertex (3 2) of the
// grid: 47), and a hole smaller than a cell vanishes as one thinner than a cell does, instead
// of failing.
class CatalogRings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(conn_.query("SELECT CreateOGCTables()"), "3");
        ASSERT_EQ(conn_.query("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, falsey, "
                              "xyunits) VALUES ('grid', 1, 'UNKNOWN', -45035997, -45035997, 1)"),
                  "");
        ASSERT_EQ(conn_.query("SELECT srid FROM st_spatial_reference_systems WHERE auth_name = 'grid'"), "300001");
    }
    SqliteWithQuillet conn_;
};

// The little-endian WKB of a polygon given as rings of x, y pairs.
std::string polygon_wkb_hex(const std::vector<std::vector<double>>& rings)
{
    Wkb w;
    w.head(3).i32(static_cast<uint32_t>(rings.size()));
    for (const auto& r : rings) {
        w.i32(static_cast<uint32_t>(r.size() / 2));
        for (double v : r) w.f64(v);
    }
    return w.hex();
}

TEST_F(CatalogRings, SelfCrossingAndSubCellHolesKeepTheirArea)
{
    const std::vector<double> square = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    struct Case {
        const char* name;
        std::vector<std::vector<double>> rings;
        int srid;
        const char* want; // area to six decimals, number of parts, equal to GEOS's answer
        const char* equal_to;
    };
    const Case cases[] = {
        {"bow-tie hole", {square, {2, 2, 8, 8, 8, 2, 2, 8, 2, 2}}, 500000, "82.000000|1|1",
         "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 5 5, 2 8, 2 2), (8 2, 8 8, 5 5, 8 2))"},
        {"hole with a loop", {square, {1, 1, 2, 1, 6, 6, 7, 4, 4, 4, 8, 1, 9, 1, 9, 9, 1, 9, 1, 1}}, 500000,
         "47.075000|3|1",
         "MULTIPOLYGON (((4 4, 4.4 4, 4.25 3.8125, 4 4)), ((10 0, 0 0, 0 10, 10 10, 10 0), (8 1, 9 1, 9 9, 1 9, 1 1, 2 1, "
         "4.25 3.8125, 8 1)), ((4.4 4, 6 6, 7 4, 4.4 4)))"},
        {"valid hole crossing itself on a grid of one unit",
         {{9, 0, 0, 0, 0, 8, 9, 8, 9, 0}, {2, 1, 3.1, 1, 4, 6, 7, 5, 7, 3, 3.4, 2.2, 4, 1, 8, 1, 8, 7, 2, 7, 2, 1}},
         300001, "47.000000|2|1",
         "MULTIPOLYGON (((0 0, 9 0, 9 8, 0 8, 0 0), (2 1, 2 7, 8 7, 8 1, 4 1, 3 2, 3 1, 2 1)), ((3 2, 7 3, 7 5, 4 6, 3 2)))"},
        {"hole smaller than a cell",
         {square, {5.00000002, 5.00000002, 4.99999999, 5.00000001, 5.00000002, 5.00000001, 5.00000002, 5.00000002}},
         500000, "100.000000|1|1", "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"hole thinner than a cell", {square, {5, 5, 6, 5.00000001, 7, 5, 5, 5}}, 500000, "100.000000|1|1",
         "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
    };
    for (const Case& c : cases) {
        std::string wkt = "POLYGON (";
        char buf[64];
        for (size_t r = 0; r < c.rings.size(); ++r) {
            wkt += r ? ", (" : "(";
            for (size_t i = 0; i < c.rings[r].size(); i += 2) {
                snprintf(buf, sizeof buf, "%s%.10g %.10g", i ? ", " : "", c.rings[r][i], c.rings[r][i + 1]);
                wkt += buf;
            }
            wkt += ")";
        }
        wkt += ")";
        const std::string srid = std::to_string(c.srid);
        const std::string equal = "ST_Equals(g, ST_GeomFromText('" + std::string(c.equal_to) + "', " + srid + "))";
        for (const std::string& read : {"ST_GeomFromText('" + wkt + "', " + srid + ")",
                                        "ST_GeomFromWKB(x'" + polygon_wkb_hex(c.rings) + "', " + srid + ")"}) {
            EXPECT_EQ(conn_.query("SELECT printf('%.6f', ST_Area(g)), CASE ST_GeometryType(g) WHEN 'ST_POLYGON' THEN 1 "
                                  "ELSE ST_NumGeometries(g) END, " + equal + " FROM (SELECT " + read + " g)"),
                      c.want)
                << c.name << ": " << read;
        }
    }
}

// A GeoPackage connection reads an empty blob as malformed too.
TEST(GeoPackageConnection, EmptyBlobsAreInvalidGeometries)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quillet_empty_" + std::to_string(getpid()) + ".gpkg")).string();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE gpkg_contents(table_name TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    {
        SqliteWithQuillet conn(path.c_str());
        ASSERT_TRUE(conn.loaded()) << conn.load_error();
        const std::pair<const char*, const char*> cases[] = {
            {"SELECT ST_AsText(x'')", "ERROR: Invalid geometry blob ST_AsText"},
            {"SELECT ST_Y(zeroblob(0))", "ERROR: Invalid geometry blob ST_Y"},
            {"SELECT ST_SRID(x'')", "ERROR: Invalid geometry type ST_SRID"},
            {"SELECT ST_MinY(x'')", "ERROR: ST_MinY: Invalid geometry type "},
        };
        for (const auto& [sql, want] : cases) EXPECT_EQ(conn.query(sql), want) << sql;
    }
    std::filesystem::remove(path);
}

TEST(GeometryTypeCodes, Maps)
{
    EXPECT_EQ(S_WkbTypeToShapeSqlType(3006), 27);
    EXPECT_EQ(S_ShapeSqlTypeToWkbType(27), 3006);
    EXPECT_EQ(S_WkbTypeToShapeSqlType(1007), 29);
    EXPECT_EQ(S_WkbTypeToShapeSqlType(2007), 30);
    EXPECT_EQ(S_WkbTypeToShapeSqlType(8), 0);
    EXPECT_EQ(S_ShapeSqlTypeToWkbType(28), 1);
    EXPECT_EQ(S_ShapeSqlTypeToWkbType(5), 2001);
    EXPECT_EQ(S_ShapeSqlTypeToWkbType(10), 1004);
    EXPECT_EQ(S_EntityTypeToShapeSqlType(260, 1, 0), 22);
    EXPECT_EQ(S_EntityTypeToShapeSqlType(0, 1, 1), 0);
    EXPECT_EQ(S_EflagsFromShapeSqlType(27), 0x90000);
    EXPECT_EQ(S_EflagsFromShapeSqlType(29), 0);
    EXPECT_EQ(db_ogc_to_shape_sql_type(7, 0, 1), 9);
    EXPECT_EQ(db_ogc_to_shape_sql_type(0, 1, 1), 0);
    int ogc = -1, dim = -1;
    db_new_geo_type_to_old(3003, &ogc, &dim);
    EXPECT_EQ(ogc, 5);
    EXPECT_EQ(dim, 4);
    db_new_geo_type_to_old(1007, &ogc, &dim);
    EXPECT_EQ(ogc, 0);
    EXPECT_EQ(dim, 4);
    db_new_geo_type_to_old(2004, &ogc, &dim);
    EXPECT_EQ(ogc, 7);
    EXPECT_EQ(dim, 5);
    // Every WKB code of the table maps back to itself through the ShapeSqlType.
    for (int range : {0, 1000, 2000, 3000})
        for (int base = 1; base <= 6; ++base)
            EXPECT_EQ(S_ShapeSqlTypeToWkbType(S_WkbTypeToShapeSqlType(range + base)), range + base);
}

TEST(NativeBlobFolding, EntityByte)
{
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {8, 8}, {257, 65}, {258, 66}, {260, 68}, {264, 72},
                                         {1001, 101}, {1264, 172}};
    for (auto [entity, byte] : cases) {
        EXPECT_EQ(S_fold_entity(entity), byte) << entity;
        EXPECT_EQ(S_unfold_entity(byte), entity) << byte;
    }
    unsigned char big[10] = {100, 0, 0, 0, 1, 0, 0, 0, 4, 1};
    GeometryBlobHeader h;
    S_harray_to_header(big, &h);
    EXPECT_EQ(h.srid, 0);  // 16,777,216 keeps only its low 24 bits
}

// The envelope and part table written ahead of the byte string are the varints of the
// envelope, the separator count and each part's point count (separator included), each as the
// varint encoder writes it alone: tables short and long, entries of every coded length up to
// ten bytes, with and without an envelope.
TEST(NativeBlobTables, EntriesAreTheVarintsOfEnvelopeAndParts)
{
    auto varints = [](const std::vector<int64_t>& values) {
        Bytes out;
        for (int64_t v : values) {
            unsigned char b[16];
            out.insert(out.end(), b, JXS_encode_varINT64(v, b));
        }
        return out;
    };
    // Neighbouring coordinates differ by less than 2^63, so the differences stay in range.
    const int64_t big = int64_t{1} << 56, huge = (int64_t{1} << 62) - 5;
    struct Case {
        const char* name;
        std::vector<int> parts;  // points of each part, separators not counted
        int64_t low, high;       // coordinates run between these
    };
    const Case cases[] = {
        {"one short part", {5}, 3, 90},
        {"single part, envelope", {12}, 0, (int64_t{1} << 27) + 1},
        {"single part, ten-byte envelope", {11}, -huge, huge},
        {"two parts", {6, 7}, 100, 1000},
        {"three parts, 2^55 edges", {4, 4, 4}, (int64_t{1} << 55) - 1, int64_t{1} << 55},
        {"four parts, table at the stack's limit", {3, 3, 3, 3}, 7, big},
        {"five parts, table past it", {3, 3, 3, 3, 3}, 7, big},
        {"many parts", std::vector<int>(40, 2), -big, big},
    };
    for (const Case& c : cases) {
        comp_feature f{};
        SgShape& s = f.feature_shape;
        SgsShapeInit(nullptr, &s);
        int32_t n = -1;
        for (int k : c.parts) n += k + 1;
        ASSERT_EQ(SgsShapeAllocate(&s, n, 0, 0), 0) << c.name;
        std::vector<int64_t> sizes;
        int64_t minx = INT64_MAX, miny = INT64_MAX, maxx = INT64_MIN, maxy = INT64_MIN;
        int32_t i = 0;
        for (size_t part = 0; part < c.parts.size(); ++part) {
            if (part > 0) s.points[i++] = SgSimpleIntPoint{-1, 0};
            for (int k = 0; k < c.parts[part]; ++k, ++i) {
                const bool odd = (i * 7 + k) % 3 == 0;
                const int64_t x = odd ? c.high - i : c.low + i, y = odd ? c.low + 2 * k : c.high - k;
                s.points[i] = SgSimpleIntPoint{x, y};
                minx = std::min(minx, x), maxx = std::max(maxx, x);
                miny = std::min(miny, y), maxy = std::max(maxy, y);
            }
            if (part + 1 < c.parts.size()) sizes.push_back(c.parts[part] + 1);
        }
        s.numpts = n;
        s.entity = c.parts.size() > 1 ? 260 : 4;
        ASSERT_EQ(JXS_comp_feature_alloc(&f, n, 0, 0), 0) << c.name;
        ASSERT_EQ(JXS_feature_compress(&f, 0), 0) << c.name;
        std::vector<int64_t> entries;
        if (n > 10) entries = {minx, miny, maxx, maxy};
        if (c.parts.size() > 1) {
            entries.push_back(static_cast<int64_t>(sizes.size()));
            entries.insert(entries.end(), sizes.begin(), sizes.end());
        }
        const Bytes want = varints(entries);
        unsigned char* buffer = nullptr;
        int64_t capacity = 0, length = 0;
        ASSERT_EQ(db_compressed_feature_to_blob(&f, 0, [](void* p, int size) { return realloc(p, static_cast<size_t>(size)); },
                                                &buffer, &capacity, &length),
                  0)
            << c.name;
        const int64_t body = JXS_get_compressed_buffer_size(&f);
        ASSERT_EQ(length, 10 + static_cast<int64_t>(want.size()) + body) << c.name;
        EXPECT_EQ(Bytes(buffer + 10, buffer + 10 + want.size()), want) << c.name;
        EXPECT_EQ(Bytes(buffer + 10 + want.size(), buffer + length), Bytes(f.buffer, f.buffer + body)) << c.name;
        free(buffer);
        SgCoordRef* cr = s.coordref;
        JXS_comp_feature_free(&f);
        SgCoordRefFree(cr);
    }
}

// The row-shape helper of the SQL layer; its header brings the extension's call table, which
// this program, linked with SQLite itself, does not use.
extern "C" int S_ShapeInit(SgCoordRef* coordref, SgShape* shape);

// Readying a row's shape empties it under the given reference: a shape without arrays gets a
// point array alone, and arrays a shape already has (points, z, measures, of any capacity)
// stay as they are, contents too, for the reader to reuse.
TEST(RowShape, InitKeepsArraysItHasAndMakesThePointArray)
{
    struct Case {
        const char* name;
        int32_t capacity;  // 0: no arrays yet
        int z, m;
    };
    const Case cases[] = {{"fresh", 0, 0, 0}, {"points", 3, 0, 0}, {"points and z", 80, 1, 0},
                          {"points, z and measures", 51, 1, 1}, {"points and measures", 1, 0, 1}};
    SgCoordRef* cr = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&cr), 0);
    for (const Case& c : cases) {
        SgShape s{};
        if (c.capacity > 0) {
            ASSERT_EQ(SgsShapeAllocate(&s, c.capacity, c.z, c.m), 0) << c.name;
            s.points[0] = SgSimpleIntPoint{7, 9};
            s.numpts = 1;
            s.entity = 1;
        }
        const SgShape before = s;
        ASSERT_EQ(S_ShapeInit(cr, &s), 0) << c.name;
        EXPECT_EQ(s.coordref, cr) << c.name;
        EXPECT_EQ(s.numpts, 0) << c.name;
        EXPECT_EQ(s.entity, 0) << c.name;
        EXPECT_TRUE(SgsShapeIsActive(&s)) << c.name;
        ASSERT_NE(s.points, nullptr) << c.name;
        if (c.capacity > 0) {
            EXPECT_EQ(s.points, before.points) << c.name;
            EXPECT_EQ(s.capacity, before.capacity) << c.name;
            EXPECT_EQ(s.points[0].x, 7) << c.name;
        } else {
            EXPECT_EQ(s.capacity, SG_SHAPE_CAPACITY_STEP) << c.name;
        }
        EXPECT_EQ(s.zvalues, before.zvalues) << c.name;
        EXPECT_EQ(s.mvalues, before.mvalues) << c.name;
        s.coordref = nullptr;
        SgsShapeFree(&s);
    }
    SgCoordRefFree(cr);
}

// GeoPackages written by ogr2ogr: our blobs carry the same WKB and srs_id, and we read theirs.
class GeoPackageGeometry : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("quillet_gpkg_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        const auto json = dir_ / "in.geojson";
        std::ofstream(json) << R"({"type":"FeatureCollection","features":[)"
                            << R"({"type":"Feature","properties":{"id":1},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4.5],[-7,0.25]]}},)"
                            << R"({"type":"Feature","properties":{"id":2},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,0]]]}},)"
                            << R"({"type":"Feature","properties":{"id":3},"geometry":{"type":"Point","coordinates":[5,6]}}]})";
        gpkg_ = (dir_ / "out.gpkg").string();
        const std::string cmd = "ogr2ogr -f GPKG -nln t '" + gpkg_ + "' '" + json.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    std::string gpkg_;
};

TEST_F(GeoPackageGeometry, BlobsMatchThoseOfOgr2ogr)
{
    SqliteWithQuillet conn(gpkg_.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    // Coordinates are stored in integer steps of the reference's resolution (1e-9 degree), so
    // they are compared to that resolution; every other byte must be equal.
    struct Row {
        int id;
        const char* wkt;
        size_t coordinates_at;  // offset of the first double in the WKB
    };
    const Row rows[] = {{1, "LINESTRING (1 2, 3 4.5, -7 0.25)", 9}, {2, "POLYGON ((0 0, 10 0, 10 10, 0 0))", 13},
                        {3, "POINT (5 6)", 5}};
    for (const Row& r : rows) {
        Bytes theirs = column_blob(conn.db(), "SELECT geom FROM t WHERE id = " + std::to_string(r.id));
        ASSERT_GT(theirs.size(), 8u);
        const int envelope[] = {0, 32, 48, 48, 64};
        const Bytes their_wkb(theirs.begin() + 8 + envelope[(theirs[3] >> 1) & 7], theirs.end());
        Bytes ours = column_blob(conn.db(), std::string("SELECT ST_GeomFromText('") + r.wkt + "', 4326)");
        ASSERT_GT(ours.size(), 8u) << conn.query(std::string("SELECT ST_GeomFromText('") + r.wkt + "', 4326)");
        // Header: magic, version 0, little-endian without envelope, srs_id as ogr2ogr wrote it.
        EXPECT_EQ(Bytes(ours.begin(), ours.begin() + 4), (Bytes{'G', 'P', 0, 1})) << r.wkt;
        EXPECT_EQ(Bytes(ours.begin() + 4, ours.begin() + 8), Bytes(theirs.begin() + 4, theirs.begin() + 8)) << r.wkt;
        const Bytes our_wkb(ours.begin() + 8, ours.end());
        ASSERT_EQ(our_wkb.size(), their_wkb.size()) << r.wkt;
        EXPECT_EQ(Bytes(our_wkb.begin(), our_wkb.begin() + r.coordinates_at),
                  Bytes(their_wkb.begin(), their_wkb.begin() + r.coordinates_at))
            << r.wkt;
        for (size_t at = r.coordinates_at; at + 8 <= our_wkb.size(); at += 8) {
            double a, b;
            memcpy(&a, &our_wkb[at], 8);
            memcpy(&b, &their_wkb[at], 8);
            EXPECT_NEAR(a, b, 1e-9) << r.wkt << " at " << at;
        }
        // Their blob, envelope and all, reads back as the same geometry.
        EXPECT_EQ(conn.query("SELECT ST_AsText(geom) = ST_AsText(ST_GeomFromText('" + std::string(r.wkt) +
                             "', 4326)) FROM t WHERE id = " + std::to_string(r.id)),
                  "1")
            << r.wkt;
    }
    // An empty point is written with the empty flag and NaN coordinates.
    EXPECT_EQ(conn.query("SELECT hex(ST_GeomFromText('POINT EMPTY', 4326))"),
              "47500011E61000000101000000000000000000F87F000000000000F87F");
    EXPECT_EQ(conn.query("SELECT ST_AsText(ST_GeomFromText('POINT EMPTY', 4326))"), "POINT EMPTY");
    // A point stored as a multipoint kind.
    EXPECT_EQ(conn.query("SELECT hex(substr(ST_MPointFromText('MULTIPOINT ((1 2))', 4326), 9, 5))"), "0104000000");
    EXPECT_EQ(conn.query("SELECT ST_AsText(x'4750000100000000')"), "ERROR: Invalid geometry blob ST_AsText");
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT ST_SRID(geom), ST_Dimension(geom), ST_GeometryType(geom) FROM t WHERE id = 2", "4326|2|ST_POLYGON"},
        {"SELECT ST_Entity(geom) FROM t WHERE id = 1", "ERROR: ST_Entity is not defined for GeoPackage geometries"},
        {"SELECT ST_Dimension(ST_GeomFromText('POLYGON EMPTY', 4326))", "-1"},
        {"SELECT (round((ST_MinX(geom)) * 1e9) / 1e9), (round((ST_MaxX(geom)) * 1e9) / 1e9), (round((ST_MinY(geom)) * 1e9) / 1e9), (round((ST_MaxY(geom)) * 1e9) / 1e9)"
         " FROM t WHERE id = 1", "-7.0|3.0|0.25|4.5"},
        {"SELECT (round((ST_X(geom)) * 1e9) / 1e9), (round((ST_Y(geom)) * 1e9) / 1e9) FROM t WHERE id = 3", "5.0|6.0"},
        {"SELECT ST_AsText(ST_Y(geom, 8)) = ST_AsText(ST_GeomFromText('POINT (5 8)', 4326)) FROM t WHERE id = 3", "1"},
    };
    for (const auto& [sql, want] : cases) EXPECT_EQ(conn.query(sql), want) << sql;
    // srs_id -1 is ogr2ogr's undefined Cartesian row (organization NONE): the unknown reference.
    EXPECT_EQ(conn.query("SELECT ST_SRID(ST_Point(1, 2, -1)), (round((ST_X(ST_Point(1, 2, -1))) * 1e6) / 1e6)"), "-1|1.0");
    // A GeoPackage's missing system is named, with where EPSG's systems come from.
    EXPECT_EQ(conn.query("SELECT ST_Point(1, 2, 5)"),
              "ERROR: ST_Geometry failed with KIV error -255:'Spatial reference entry does not exist: srid 5 (not in gpkg_spatial_ref_sys; a "
              "GeoPackage made with CreateGpkgTables(NULL, 'epsg') holds every EPSG system)':[1]");
}

// A NaN measure in a blob's WKB is a point without a measure (other programs write a missing
// measure so); a NaN z is refused.
TEST_F(GeoPackageGeometry, NaNMeasuresReadAsNoMeasure)
{
    SqliteWithQuillet conn(gpkg_.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    const std::string header = "47500001E6100000"; /* little-endian, no envelope, 4326 */
    const std::string refused =
        "ERROR: ST_AsText failed with KIV error -139:'The specified coordinate exceeds the valid coordinate range':[1]";
    const std::pair<std::string, std::string> cases[] = {
        {Wkb().head(2002).i32(2).f64(1).f64(0).f64(1).f64(2).f64(0).f64(5).hex(), "LINESTRING M ( 1.0 0.0 1.0, 2.0 0.0 5.0)"},
        {Wkb().head(2002).i32(2).f64(1).f64(0).f64(1).f64(2).f64(0).f64(NAN).hex(), "LINESTRING M ( 1.0 0.0 1.0, 2.0 0.0 NaN)"},
        {Wkb().head(3001).f64(1).f64(0).f64(2).f64(NAN).hex(), "POINT ZM ( 1.0 0.0 2.0 NaN)"},
        {Wkb().head(1001).f64(1).f64(0).f64(NAN).hex(), refused},
    };
    for (const auto& [wkb, want] : cases)
        EXPECT_EQ(conn.query("SELECT ST_AsText(x'" + header + wkb + "')"), want) << wkb;
}

// EPSG codes beyond the library's fixed code ranges (here a projected system of 2013) are found
// by code once the reference-system table names them without a definition.
TEST_F(GeoPackageGeometry, EpsgCodesBeyondTheCodeRangesAreFound)
{
    SqliteWithQuillet conn(gpkg_.c_str());
    ASSERT_TRUE(conn.loaded()) << conn.load_error();
    ASSERT_EQ(sqlite3_exec(conn.db(),
                           "INSERT INTO gpkg_spatial_ref_sys(srs_name, srs_id, organization, organization_coordsys_id,"
                           " definition) VALUES('SIRGAS-Chile 2013 / UTM zone 18S', 9149, 'EPSG', 9149, 'undefined')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(conn.query("SELECT ST_SRID(ST_Point(500000, 5000000, 9149)),"
                         " (round(ST_X(ST_Point(500000, 5000000, 9149)) * 1e3) / 1e3)"),
              "9149|500000.0");
}

// GeoPackage blobs built byte by byte from the GeoPackage binary layout.
Bytes gpkg_blob(int flags, int32_t srs_id, const Bytes& envelope, const Wkb& wkb)
{
    Wkb head;
    head.u8('G').u8('P').u8(0).u8(flags).i32(static_cast<uint32_t>(srs_id));
    Bytes out = head.b;
    out.insert(out.end(), envelope.begin(), envelope.end());
    out.insert(out.end(), wkb.b.begin(), wkb.b.end());
    return out;
}

Wkb square(double x, double y) { return Wkb().head(3).i32(1).i32(4).f64(x).f64(y).f64(x + 1).f64(y).f64(x + 1).f64(y + 1).f64(x).f64(y); }

class GeoPackageBlobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SgCoordRefCreate(&cr_), 0);
        ASSERT_EQ(SgCoordRefSetXY(cr_, -400, -400, 1e9), 0);
    }
    void TearDown() override { SgCoordRefFree(cr_); }
    // Decodes part/wanted; answers the status, the entity type and the WKB type found.
    int decode(const Bytes& blob, int part, int wanted, int* entity = nullptr, int* type = nullptr)
    {
        comp_feature f{};
        f.feature_shape.coordref = cr_;
        int found = 0;
        const int st = db_geopackage_blob_part_to_compressed_feature(blob.data(), blob.size(), part, wanted, 1, &f, &found);
        if (entity) *entity = f.feature_shape.entity;
        if (type) *type = found;
        f.feature_shape.coordref = nullptr;
        JXS_comp_feature_free(&f);
        return st;
    }
    SgCoordRef* cr_ = nullptr;
};

TEST_F(GeoPackageBlobs, HeaderChecks)
{
    const Wkb point = Wkb().head(1).f64(1).f64(2);
    const Bytes env64(64, 0);
    // Envelope kind 4 (64 bytes) needs 9 bytes of WKB behind it: the header of 81 bytes reads,
    // that of 80 does not; a blob is valid only when it holds its whole point (93 bytes).
    Bytes zm = gpkg_blob(0x09, 4326, env64, point);
    EXPECT_EQ(zm.size(), 93u);
    EXPECT_EQ(db_geopackage_is_valid(zm.data(), 93), 1);
    EXPECT_EQ(db_geopackage_is_valid(zm.data(), 92), 0);
    EXPECT_EQ(db_geopackage_is_valid(zm.data(), 81), 0);
    EXPECT_EQ(db_geopackage_is_valid(zm.data(), 80), 0);
    GeoPackageBlobHeader h;
    EXPECT_EQ(db_geopackage_blob_get_geometry_header(zm.data(), 81, &h), 0);
    EXPECT_EQ(db_geopackage_blob_get_geometry_header(zm.data(), 80, &h), -27);
    EXPECT_EQ(db_geopackage_is_valid(gpkg_blob(0x01, -1, {}, point).data(), 29), 1);
    EXPECT_EQ(db_geopackage_is_valid(gpkg_blob(0x01, -2, {}, point).data(), 29), 0);
    Bytes extended = gpkg_blob(0x21, 4326, {}, point);
    EXPECT_EQ(db_geopackage_blob_get_geometry_header(extended.data(), extended.size(), &h), -29);
    Bytes big_endian_header = gpkg_blob(0x00, 0, {}, point);
    big_endian_header[7] = 0x2A;  // srs_id 42 read big-endian
    ASSERT_EQ(db_geopackage_blob_get_geometry_header(big_endian_header.data(), big_endian_header.size(), &h), 0);
    EXPECT_EQ(h.srs_id, 42);
    EXPECT_EQ(h.wkb_type, 1);
}

TEST_F(GeoPackageBlobs, PartsAndKindsOfCollections)
{
    const Bytes two = gpkg_blob(0x01, 4326, {}, Wkb().head(6).i32(2).u8(1).i32(3).i32(1).i32(4)
                                                     .f64(0).f64(0).f64(1).f64(0).f64(1).f64(1).f64(0).f64(0)
                                                     .head(3).i32(1).i32(4).f64(5).f64(5).f64(6).f64(5).f64(6).f64(6).f64(5).f64(5));
    int entity = -1, type = -1;
    EXPECT_EQ(decode(two, 3, -1), -135);
    EXPECT_EQ(decode(two, 2, -1, &entity, &type), 0);
    EXPECT_EQ(entity, 8);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(decode(two, 2, 6), -66);
    // A collection of point, polygon and linestring, asked by kind.
    Wkb members = Wkb().head(7).i32(3);
    members.b.insert(members.b.end(), {1, 1, 0, 0, 0});
    members.f64(9).f64(9);
    const Wkb sq = square(0, 0);
    members.b.insert(members.b.end(), sq.b.begin(), sq.b.end());
    const Wkb line = Wkb().head(2).i32(2).f64(0).f64(0).f64(3).f64(3);
    members.b.insert(members.b.end(), line.b.begin(), line.b.end());
    const Bytes collection = gpkg_blob(0x01, 4326, {}, members);
    EXPECT_EQ(decode(collection, -1, 6, &entity, &type), 0);
    EXPECT_EQ(entity, 8);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(decode(collection, -1, 5, &entity), 0);
    EXPECT_TRUE((entity & 0xFF) == 2 || (entity & 0xFF) == 4) << entity;  // a line or simple line
    EXPECT_EQ(decode(collection, -1, 4, &entity), 0);
    EXPECT_EQ(entity & 0xFF, 1);
    // Whole, a collection of mixed kinds is no shape; its extent is the union of its members'.
    SgEnvelope e;
    EXPECT_EQ(db_geopackage_blob_get_extent(collection.data(), collection.size(), cr_, &e), 0);
    EXPECT_NEAR(e.minx, 0, 1e-9);
    EXPECT_NEAR(e.maxx, 9, 1e-9);
    EXPECT_NEAR(e.maxy, 9, 1e-9);
    EXPECT_EQ(decode(collection, -1, -1), -31);
    // Member 3 is the line, read as its own geometry.
    EXPECT_EQ(decode(collection, 3, -1, &entity, &type), 0);
    EXPECT_EQ(type, 2);
    // Counts that the bytes cannot hold are refused, not read past the end.
    Bytes lying = collection;
    lying[8 + 5] = 0x7F;  // member count
    EXPECT_NE(decode(lying, -1, 6), 0);
    Bytes cut(collection.begin(), collection.end() - 20);
    EXPECT_NE(decode(cut, -1, 6), 0);
    EXPECT_NE(decode(cut, 3, -1), 0);
}

}  // namespace
