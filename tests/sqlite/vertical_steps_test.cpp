// Areas whose rings step vertically (consecutive points with one x and y and different heights)
// or repeat a vertex in place, through every way a value comes in: ST_GeomFromText,
// ST_GeomFromWKB, a native column, a GeoPackage column holding the bytes as GDAL writes them, and
// a stored native blob. From each start vertex of the ring, in a shell and in a hole, the value
// reads as the same outline (the step one vertex with its highest z), ST_IsValid answers 1, and
// ST_AsText, ST_Area, ST_NumPoints, ST_Intersects and the ST_AsBinary → ST_GeomFromWKB round trip
// answer for it;
// GEOS reads each input as a valid area of the same size.
#include <geos_c.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;
using V = std::array<double, 3>;
using Cycle = std::vector<V>;  // a ring's points without its closing point

// The ring started at point k, closed on it.
Cycle ring_from(const Cycle& c, size_t k)
{
    Cycle r;
    for (size_t i = 0; i <= c.size(); ++i) r.push_back(c[(k + i) % c.size()]);
    return r;
}

std::string number(double v)
{
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return b;
}

std::string wkt(const std::vector<Cycle>& rings, bool z)
{
    std::string t = z ? "POLYGON Z (" : "POLYGON (";
    for (size_t i = 0; i < rings.size(); ++i) {
        t += i ? ",(" : "(";
        for (size_t k = 0; k < rings[i].size(); ++k) {
            const V& v = rings[i][k];
            t += (k ? ", " : "") + number(v[0]) + " " + number(v[1]) + (z ? " " + number(v[2]) : "");
        }
        t += ")";
    }
    return t + ")";
}

void put32(std::string& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Little-endian WKB of the polygon (ISO type codes).
std::string wkb(const std::vector<Cycle>& rings, bool z)
{
    std::string b(1, '\x01');
    put32(b, z ? 1003 : 3);
    put32(b, static_cast<uint32_t>(rings.size()));
    for (const Cycle& r : rings) {
        put32(b, static_cast<uint32_t>(r.size()));
        for (const V& v : r) {
            for (int d = 0; d < (z ? 3 : 2); ++d) {
                char raw[8];
                memcpy(raw, &v[d], 8);
                b.append(raw, 8);
            }
        }
    }
    return b;
}

std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : bytes) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

// A GeoPackage geometry as GDAL writes a polygon without an envelope: magic, version 0,
// flags 1 (little-endian), the SRID, then the WKB.
std::string gpkg(const std::vector<Cycle>& rings, bool z, int srid)
{
    std::string b = "GP";
    b += '\0';
    b += '\x01';
    put32(b, static_cast<uint32_t>(srid));
    return b + wkb(rings, z);
}

// Each ring of a polygon's or multipolygon's text as its sorted points without the closing one.
std::string outline(const std::string& text, bool z)
{
    std::vector<Cycle> rings;
    std::vector<double> nums;
    bool in_ring = false;
    for (const char* p = text.c_str(); *p;) {
        if (*p == '(') {
            in_ring = true;
            nums.clear();
            ++p;
        } else if (*p == ')') {
            if (in_ring && !nums.empty()) {
                Cycle r;
                const size_t dims = z ? 3 : 2;
                for (size_t i = 0; i + dims <= nums.size(); i += dims)
                    r.push_back({nums[i], nums[i + 1], z ? nums[i + 2] : 0});
                if (!r.empty()) r.pop_back();
                std::sort(r.begin(), r.end());
                rings.push_back(r);
            }
            in_ring = false;
            ++p;
        } else if (strchr("-0123456789.", *p)) {
            char* end = nullptr;
            nums.push_back(strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    std::string out;
    for (const Cycle& r : rings) {
        out += "(";
        for (const V& v : r) out += " " + number(v[0]) + " " + number(v[1]) + (z ? " " + number(v[2]) : "");
        out += ")";
    }
    return out;
}

struct Case {
    const char* name;
    bool z;
    std::vector<Cycle> rings;  // shell then hole, each as given; the last is started at each point
    std::vector<Cycle> want;   // each ring's points, in any order
    double area;
    int points;  // ST_NumPoints of what the readers keep
    V inside;    // a point inside the area
};

const Cycle kShell = {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}};
const Cycle kHole = {{2, 2, 1}, {2, 4, 1}, {4, 4, 1}, {4, 2, 1}};  // clockwise

const std::vector<Case> kCases = {
    {"step in a shell", true, {{{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {10, 10, 2}, {0, 10, 1}}},
     {{{0, 0, 1}, {10, 0, 1}, {10, 10, 2}, {0, 10, 1}}}, 100, 5, {1, 1, 0}},
    {"step in a clockwise shell", true, {{{0, 0, 1}, {0, 10, 1}, {10, 10, 2}, {10, 10, 1}, {10, 0, 1}}},
     {{{0, 0, 1}, {10, 0, 1}, {10, 10, 2}, {0, 10, 1}}}, 100, 5, {1, 1, 0}},
    {"three heights at one vertex", true,
     {{{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {10, 10, 4}, {10, 10, 2}, {0, 10, 1}}},
     {{{0, 0, 1}, {10, 0, 1}, {10, 10, 4}, {0, 10, 1}}}, 100, 5, {1, 1, 0}},
    {"step in a hole", true, {kShell, {{2, 2, 1}, {2, 4, 1}, {4, 4, 1}, {4, 4, 3}, {4, 2, 1}}},
     {kShell, {{2, 2, 1}, {2, 4, 1}, {4, 4, 3}, {4, 2, 1}}}, 96, 10, {1, 1, 0}},
    {"step in a shell with a hole", true, {kHole, {{0, 0, 1}, {10, 0, 1}, {10, 0, 5}, {10, 10, 1}, {0, 10, 1}}},
     {{{0, 0, 1}, {10, 0, 5}, {10, 10, 1}, {0, 10, 1}}, kHole}, 96, 10, {1, 1, 0}},
    {"repeated vertex", false, {{{1, 2, 0}, {3, 2, 0}, {3, 2, 0}, {3, 4, 0}}}, {{{1, 2, 0}, {3, 2, 0}, {3, 4, 0}}}, 2, 4,
     {2.5, 2.5, 0}},
};

class VerticalSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(native_.loaded()) << native_.load_error();
        ASSERT_TRUE(geopackage_.loaded()) << geopackage_.load_error();
        ASSERT_EQ(native_.query("SELECT CreateOGCTables()"), "3");
        ASSERT_EQ(geopackage_.query("SELECT CreateGpkgTables()").rfind("ERROR", 0), std::string::npos);
        for (SqliteWithQuillet* c : {&native_, &geopackage_}) {
            for (const char* kind : {"polygon", "polygonz"}) {
                const std::string table = std::string("t_") + kind;
                ASSERT_EQ(c->query("CREATE TABLE " + table + "(id INTEGER PRIMARY KEY)"), "");
                ASSERT_EQ(c->query("SELECT AddGeometryColumn(NULL, '" + table + "', 'geom', 4326, '" + kind + "')")
                              .rfind("ERROR", 0),
                          std::string::npos);
            }
        }
        geos_ = GEOS_init_r();
    }
    void TearDown() override { GEOS_finish_r(geos_); }

    // Validity, area, point count, outline and outline after the WKB round trip of value v.
    void check(SqliteWithQuillet& c, const std::string& v, const Case& k, const std::string& where)
    {
        const std::string got = c.query("SELECT ST_IsValid(" + v + "), ST_Area(" + v + "), ST_NumPoints(" + v +
                                        "), ST_AsText(" + v + "), ST_AsText(ST_GeomFromWKB(ST_AsBinary(" + v +
                                        "), 4326)), ST_Intersects(" + v + ", ST_GeomFromText('POINT (" +
                                        number(k.inside[0]) + " " + number(k.inside[1]) + ")', 4326))");
        std::string want_outline;
        for (const Cycle& r : k.want) {
            Cycle s = r;
            std::sort(s.begin(), s.end());
            want_outline += "(";
            for (const V& p : s)
                want_outline += " " + number(p[0]) + " " + number(p[1]) + (k.z ? " " + number(p[2]) : "");
            want_outline += ")";
        }
        const size_t a = got.find('|'), b = got.find('|', a + 1), d = got.find('|', b + 1), e = got.find('|', d + 1);
        ASSERT_NE(e, std::string::npos) << where << ": " << got;
        EXPECT_EQ(got.substr(0, a), "1") << where;
        EXPECT_DOUBLE_EQ(atof(got.substr(a + 1, b - a - 1).c_str()), k.area) << where;
        EXPECT_EQ(atoi(got.substr(b + 1, d - b - 1).c_str()), k.points) << where;
        EXPECT_EQ(outline(got.substr(d + 1, e - d - 1), k.z), want_outline) << where << ": " << got;
        const size_t f = got.find('|', e + 1);
        ASSERT_NE(f, std::string::npos) << where << ": " << got;
        EXPECT_EQ(outline(got.substr(e + 1, f - e - 1), k.z), want_outline) << where << ": " << got;
        EXPECT_EQ(got.substr(f + 1), "1") << where << ": " << got;
    }

    SqliteWithQuillet native_;
    SqliteWithQuillet geopackage_;
    GEOSContextHandle_t geos_ = nullptr;
};

TEST_F(VerticalSteps, EveryReaderReadsTheSameOutlineFromEveryStart)
{
    int id = 0;
    for (const Case& k : kCases) {
        const Cycle& stepped = k.rings.back();
        const std::string table = k.z ? "t_polygonz" : "t_polygon";
        for (size_t start = 0; start < stepped.size(); ++start) {
            std::vector<Cycle> rings;
            for (size_t i = 0; i + 1 < k.rings.size(); ++i) rings.push_back(ring_from(k.rings[i], 0));
            rings.push_back(ring_from(stepped, start));
            // A hole given first is the shell's hole: the polygon lists the shell first.
            if (k.rings.size() == 2 && k.rings[0] == kHole) std::swap(rings[0], rings[1]);
            const std::string text = wkt(rings, k.z);
            const std::string where = std::string(k.name) + ", start " + std::to_string(start) + ": " + text;

            GEOSGeometry* peer = GEOSGeomFromWKT_r(geos_, text.c_str());
            ASSERT_NE(peer, nullptr) << where;
            double peer_area = 0;
            EXPECT_EQ(GEOSisValid_r(geos_, peer), 1) << where;
            GEOSArea_r(geos_, peer, &peer_area);
            EXPECT_DOUBLE_EQ(peer_area, k.area) << where;
            GEOSGeom_destroy_r(geos_, peer);

            const std::string from_text = "ST_GeomFromText('" + text + "', 4326)";
            const std::string from_wkb = "ST_GeomFromWKB(x'" + hex(wkb(rings, k.z)) + "', 4326)";
            check(native_, from_text, k, where + " (text)");
            check(native_, from_wkb, k, where + " (WKB)");
            check(geopackage_, from_text, k, where + " (text, GeoPackage)");
            ++id;
            ASSERT_EQ(native_.query("INSERT INTO " + table + "(id, geom) VALUES (" + std::to_string(id) + ", " +
                                    from_wkb + ")"),
                      "")
                << where;
            check(native_, "(SELECT geom FROM " + table + " WHERE id = " + std::to_string(id) + ")", k,
                  where + " (native column)");
            ASSERT_EQ(geopackage_.query("INSERT INTO " + table + "(id, geom) VALUES (" + std::to_string(id) + ", x'" +
                                        hex(gpkg(rings, k.z, 4326)) + "')"),
                      "")
                << where;
            check(geopackage_, "(SELECT geom FROM " + table + " WHERE id = " + std::to_string(id) + ")", k,
                  where + " (GeoPackage column)");
        }
    }
}

// Two polygons, the first stepping where its ring starts, the second's shell started at each of
// its points and its hole stepping too: text and WKB read the same outlines.
TEST_F(VerticalSteps, MultipolygonsReadTheSameFromEveryStart)
{
    const Cycle shell = {{20, 0, 1}, {30, 0, 1}, {30, 10, 1}, {20, 10, 1}, {20, 0, 2}};
    const std::string want = outline(
        "MULTIPOLYGON Z (((0 0 3, 10 0 1, 10 10 1, 0 10 1, 0 0 3)),((20 0 2, 30 0 1, 30 10 1, 20 10 1, 20 0 2),"
        "(22 2 1, 22 4 1, 24 4 1, 24 2 7, 22 2 1)))",
        true);
    for (size_t start = 0; start < shell.size(); ++start) {
        std::string ring;
        for (const V& v : ring_from(shell, start))
            ring += (ring.empty() ? "" : ", ") + number(v[0]) + " " + number(v[1]) + " " + number(v[2]);
        const std::string text = "MULTIPOLYGON Z (((0 0 1, 0 0 3, 10 0 1, 10 10 1, 0 10 1, 0 0 1)),((" + ring +
                                 "),(22 2 1, 22 4 1, 24 4 1, 24 2 1, 24 2 7, 22 2 1)))";
        const std::string v = "ST_GeomFromText('" + text + "', 4326)";
        EXPECT_EQ(outline(native_.query("SELECT ST_AsText(" + v + ")"), true), want) << text;
        EXPECT_EQ(outline(native_.query("SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(" + v + "), 4326))"), true), want)
            << text;
        EXPECT_EQ(native_.query("SELECT ST_Area(" + v + ")"), "196.0") << text;
    }
}

// A stored native blob repeating a vertex in place reads as its one ring, whose text and WKB
// read back.
TEST_F(VerticalSteps, StoredRepeatedVertexReadsAsOneRing)
{
    // The stored ring 1 2, 3 2, 3 2, 3 4, 1 2 reads with the repeat as one vertex, as its WKB reads.
    const std::string blob =
        "x'64E61000050000001008240000000000000080A8B3D7AB1780D08991B31780D0ACF30E0000000080D0ACF30EC0D0ACF30E"
        "C0D0ACF30E'";
    EXPECT_EQ(native_.query("SELECT ST_IsValid(" + blob + "), ST_NumPoints(" + blob + "), ST_Area(" + blob +
                            "), ST_AsText(" + blob + ")"),
              "1|4|2.0|POLYGON (( 1.0 2.0, 3.0 2.0, 3.0 4.0, 1.0 2.0))");
    EXPECT_EQ(native_.query("SELECT ST_AsText(ST_GeomFromWKB(ST_AsBinary(" + blob + "), 4326)), ST_Area(" +
                            "ST_GeomFromWKB(ST_AsBinary(" + blob + "), 4326))"),
              "POLYGON (( 1.0 2.0, 3.0 2.0, 3.0 4.0, 1.0 2.0))|2.0");
}

}  // namespace
