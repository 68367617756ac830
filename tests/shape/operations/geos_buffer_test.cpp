/* Buffers beside GEOS (24 segments a quadrant, round caps and joins, as 96 points a circle):
 * points, multipoints, lines with zigzags and corners, and areas with holes, grown and shrunk.
 * The symmetric difference must be at most a thousandth of the buffer's area, with the same
 * numbers of parts and holes. */
#include <geos_c.h>

#include <cmath>
#include <sstream>
#include <string>

#include "geos_counts.h"
#include "overlay_fixtures.h"
#include "shape/operations/sg_buffer.h"

namespace {

using namespace ovtest;

/* Our area as GEOS WKT: parts split at separators, rings at the last repetition of their first
 * point. */
std::string area_wkt(const SgShape* s)
{
    std::ostringstream o;
    o << "MULTIPOLYGON(";
    bool first_part = true;
    for (const Ring& part : parts_of(s)) {
        o << (first_part ? "(" : ",(");
        first_part = false;
        bool first_ring = true;
        for (size_t i = 0; i < part.size();) {
            size_t j = part.size() - 1;
            while (j > i && !(part[j].x == part[i].x && part[j].y == part[i].y)) --j;
            o << (first_ring ? "(" : ",(");
            first_ring = false;
            for (size_t k = i; k <= j; ++k) o << (k > i ? "," : "") << part[k].x << " " << part[k].y;
            o << ")";
            i = j + 1;
        }
        o << ")";
    }
    o << ")";
    return o.str();
}

struct Case {
    const char* name;
    const char* wkt;
    double distance;
};

TEST(BufferBesideGeos, SymmetricDifferenceIsSmall)
{
    const Case cases[] = {
        {"point", "POINT(10000 10000)", 500},
        {"multipoint", "MULTIPOINT((10000 10000),(10700 10000),(14000 14000))", 500},
        /* Many corridors joined pairwise: a ring of circles closes around a hole, a cluster
         * merges in parts. */
        {"ring and cluster of points",
         "MULTIPOINT((210000 200000),(208660 205000),(205000 208660),(200000 210000),(195000 208660),"
         "(191340 205000),(190000 200000),(191340 195000),(195000 191340),(200000 190000),(205000 191340),"
         "(208660 195000),(315595 338839),(335666 308547),(324245 339578),(331067 341007),(338066 304294),"
         "(339688 300862),(359560 354884),(330751 316997),(336096 315357),(312566 346999),(330819 335453),"
         "(354818 336020),(331218 326026),(341881 356427),(309870 315199),(341606 309936),(356888 334287),"
         "(325554 348578),(300992 344001),(350936 304196),(310446 349691),(338738 302804),(319743 351123),"
         "(302032 353973),(356723 317657))",
         3000},
        /* Offsets round to the grid, and arcs take the radius of their rounded start: at this
         * scale that costs about half a unit along the whole outline. */
        {"zigzag", "LINESTRING(100000 100000,110000 130000,120000 100000,130000 130000,140000 100000,150000 130000)",
         4000},
        {"L", "LINESTRING(10000 10000,14000 10000,14000 14000)", 600},
        {"two lines", "MULTILINESTRING((10000 10000,14000 10000),(10000 11000,14000 12000))", 300},
        {"holes grown",
         "POLYGON((10000 10000,20000 10000,20000 20000,10000 20000,10000 10000),"
         "(12000 12000,12000 15000,15000 15000,15000 12000,12000 12000),"
         "(16000 16000,16000 16500,18000 16500,18000 16000,16000 16000))",
         400},
        {"holes shrunk",
         "POLYGON((10000 10000,20000 10000,20000 20000,10000 20000,10000 10000),"
         "(12000 12000,12000 15000,15000 15000,15000 12000,12000 12000),"
         "(16000 16000,16000 16500,18000 16500,18000 16000,16000 16000))",
         -400},
        {"concave shrunk", "POLYGON((10000 10000,20000 10000,20000 20000,18000 20000,18000 12000,10000 12000,10000 10000))",
         -300},
        {"two parts shrunk",
         "MULTIPOLYGON(((10000 10000,14000 10000,14000 14000,10000 14000,10000 10000)),"
         "((20000 10000,22000 10000,22000 12000,20000 12000,20000 10000)))",
         -500},
    };
    GEOSContextHandle_t h = GEOS_init_r();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShapePtr in = wkt(c.wkt);
        ASSERT_NE(in, nullptr);
        ShapePtr out = empty_shape();
        ASSERT_EQ(SgShapeGenerateBuffer(in.get(), 100000, out.get(), c.distance), SG_SUCCESS);
        ASSERT_EQ(out->entity & 0xFF, SG_ENTITY_AREA);
        GEOSGeometry* g_in = GEOSGeomFromWKT_r(h, c.wkt);
        GEOSGeometry* expected = GEOSBufferWithStyle_r(h, g_in, c.distance, 24, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
        GEOSGeometry* ours = GEOSGeomFromWKT_r(h, area_wkt(out.get()).c_str());
        ASSERT_NE(ours, nullptr);
        GEOSGeometry* diff = GEOSSymDifference_r(h, ours, expected);
        double area = 0, diff_area = 0;
        GEOSArea_r(h, expected, &area);
        GEOSArea_r(h, diff, &diff_area);
        EXPECT_LE(diff_area, 1e-3 * area) << area_wkt(out.get());
        const Counts a = counts(h, ours), b = counts(h, expected);
        EXPECT_EQ(a.parts, b.parts);
        EXPECT_EQ(a.holes, b.holes);
        for (GEOSGeometry* g : {g_in, expected, ours, diff}) GEOSGeom_destroy_r(h, g);
    }
    GEOS_finish_r(h);
}

/* Lines long enough that their corridors are united over many levels of partial unions, each
 * meeting the next in a small region or crossing it all along: a wavy line, a spiral whose
 * turns come near but stay apart, and a Lissajous figure crossing itself everywhere, whose
 * buffer keeps holes. Compared with GEOS as above. */
std::string line_wkt(const char* kind, int n)
{
    std::ostringstream o;
    o.precision(17);
    o << "LINESTRING(";
    double theta = 0;
    for (int i = 0; i < n; ++i) {
        double x = 0, y = 0;
        if (std::string(kind) == "wavy") {
            x = 100000 + 50.0 * i;
            y = 300000 + 3000 * std::sin(i / 50.0) + 200 * std::sin(i / 6.2);
        } else if (std::string(kind) == "spiral") {
            const double r = 5000 + 4000 * theta / (2 * M_PI);
            x = 300000 + r * std::cos(theta), y = 300000 + r * std::sin(theta);
            theta += 200 / r;
        } else {
            const double t = 2 * M_PI * i / (n - 1);
            x = 300000 + 100000 * std::sin(5 * t), y = 300000 + 100000 * std::sin(4 * t);
        }
        o << (i ? "," : "") << std::round(x) << " " << std::round(y);
    }
    o << ")";
    return o.str();
}

TEST(BufferBesideGeos, LongLinesMatch)
{
    struct LongCase {
        const char* kind;
        int vertices;
        double distance;
    };
    const LongCase cases[] = {{"wavy", 6000, 1000}, {"spiral", 6000, 1000}, {"lissajous", 4000, 1500}};
    GEOSContextHandle_t h = GEOS_init_r();
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string text = line_wkt(c.kind, c.vertices);
        const ShapePtr in = wkt(text);
        ASSERT_NE(in, nullptr);
        ShapePtr out = empty_shape();
        int32_t room = c.vertices * 10 + 100;
        SgStatus st;
        while ((st = SgShapeGenerateBuffer(in.get(), room, out.get(), c.distance)) == SG_TOO_MANY_POINTS) room *= 2;
        ASSERT_EQ(st, SG_SUCCESS);
        ASSERT_EQ(out->entity & 0xFF, SG_ENTITY_AREA);
        GEOSGeometry* g_in = GEOSGeomFromWKT_r(h, text.c_str());
        GEOSGeometry* expected = GEOSBufferWithStyle_r(h, g_in, c.distance, 24, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
        GEOSGeometry* ours = GEOSGeomFromWKT_r(h, area_wkt(out.get()).c_str());
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(GEOSisValid_r(h, ours), 1);
        GEOSGeometry* diff = GEOSSymDifference_r(h, ours, expected);
        double area = 0, diff_area = 0;
        GEOSArea_r(h, expected, &area);
        GEOSArea_r(h, diff, &diff_area);
        EXPECT_LE(diff_area, 1e-3 * area);
        const Counts a = counts(h, ours), b = counts(h, expected);
        EXPECT_EQ(a.parts, b.parts);
        EXPECT_EQ(a.holes, b.holes);
        if (std::string(c.kind) == "lissajous") {
            EXPECT_GT(b.holes, 10);
        }
        for (GEOSGeometry* g : {g_in, expected, ours, diff}) GEOSGeom_destroy_r(h, g);
    }
    GEOS_finish_r(h);
}

} // namespace
