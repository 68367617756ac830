/* Buffers beside GEOS (24 segments a quadrant, round caps and joins, as 96 points a circle):
 * points, multipoints, lines with zigzags and corners, and areas with holes, grown and shrunk.
 * The symmetric difference must be at most a thousandth of the buffer's area, with the same
 * numbers of parts and holes. */
#include <geos_c.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "geos_counts.h"
#include "overlay_fixtures.h"
#include "shape/model/sg_coordref.h"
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

/* Buffers by a few units of shapes 2^51 to 2^53 units from the grid's origin: a grid of 1e-7
 * whose origin lies some 4.5e7 west and south (as SRID 500000's), shapes at x from 1e8 to 8e8.
 * Beyond 2^51 a double steps by half a unit or more: a crossing or an arc point rounded to the
 * grid after its offset was added to the absolute coordinate moved by a unit, the offsets on
 * the inner side of a reflex vertex then missed each other, and the outline cut straight across
 * the notch. Beside GEOS's buffer of the operand in units from its first vertex (where doubles
 * hold the units): within a unit per unit of outline and a unit square per vertex, covering the
 * operand. */
class FarFromTheOrigin : public ::testing::Test {
protected:
    void SetUp() override { h_ = GEOS_init_r(); }
    void TearDown() override { GEOS_finish_r(h_); }

    static ShapePtr far_shape(const std::string& text)
    {
        SgCoordRef* cr = nullptr;
        SgCoordRefCreate(&cr);
        SgCoordRefSetXY(cr, -45035996.0495, -45035996.0495, 1e7);
        SgShape* s = nullptr;
        SgShapeCreate(cr, &s);
        SgCoordRefFree(cr);
        ShapePtr shape(s);
        int32_t found = 0;
        if (!text.empty() && SgShapeFromText(0, text.c_str(), &found, shape.get()) != SG_SUCCESS) return nullptr;
        return shape;
    }
    /* A shape's rings or line in units from o. */
    static std::string wkt_from(const SgShape* s, const P& o)
    {
        std::ostringstream w;
        const bool line = (s->entity & 0xff) != SG_ENTITY_AREA;
        w << (line ? "LINESTRING(" : "MULTIPOLYGON(");
        bool first_part = true;
        for (const Ring& part : parts_of(s)) {
            w << (first_part ? "" : ",") << (line ? "" : "(");
            first_part = false;
            bool first_ring = true;
            for (size_t i = 0; i < part.size();) {
                size_t j = part.size() - 1;
                if (!line)
                    while (j > i && !(part[j].x == part[i].x && part[j].y == part[i].y)) --j;
                w << (first_ring ? "" : ",") << (line ? "" : "(");
                first_ring = false;
                for (size_t k = i; k <= j; ++k) w << (k > i ? "," : "") << part[k].x - o.x << " " << part[k].y - o.y;
                w << (line ? "" : ")");
                i = j + 1;
            }
            w << (line ? "" : ")");
        }
        w << ")";
        return w.str();
    }
    /* What is wrong with our buffer of text by units (a whole number) beside GEOS's, or "". */
    std::string fault(const std::string& text, int units)
    {
        const ShapePtr in = far_shape(text);
        if (!in) return "refused " + text;
        ShapePtr out = far_shape("");
        const SgStatus st = SgShapeGenerateBuffer(in.get(), 100000, out.get(), units * 1e-7);
        if (st != SG_SUCCESS) return "status " + std::to_string(st);
        if ((out->entity & 0xff) != SG_ENTITY_AREA) return "not an area";
        const P o = in->points[0];
        GEOSGeometry* operand = GEOSGeomFromWKT_r(h_, wkt_from(in.get(), o).c_str());
        GEOSGeometry* ours = GEOSGeomFromWKT_r(h_, wkt_from(out.get(), o).c_str());
        GEOSGeometry* want = GEOSBufferWithStyle_r(h_, operand, units, 24, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
        GEOSGeometry* apart = ours && want ? GEOSSymDifference_r(h_, ours, want) : nullptr;
        std::string why;
        if (!apart) {
            why = "unreadable";
        } else {
            double length = 0, off = 0, mine = 0, theirs = 0;
            GEOSLength_r(h_, want, &length);
            GEOSArea_r(h_, apart, &off);
            GEOSArea_r(h_, ours, &mine);
            GEOSArea_r(h_, want, &theirs);
            const double tolerance = length + GEOSGetNumCoordinates_r(h_, ours);
            if (GEOSisValid_r(h_, ours) != 1) why += " invalid;";
            if (GEOSCovers_r(h_, ours, operand) != 1) why += " does not cover the operand;";
            if (off > tolerance)
                why += " apart by " + std::to_string(off) + " > " + std::to_string(tolerance) + " (ours " +
                       std::to_string(mine) + ", GEOS " + std::to_string(theirs) + ")";
        }
        for (GEOSGeometry* g : {operand, ours, want, apart})
            if (g) GEOSGeom_destroy_r(h_, g);
        return why;
    }

    GEOSContextHandle_t h_ = nullptr;
};

TEST_F(FarFromTheOrigin, KeepsReflexVertices)
{
    const struct {
        const char* wkt;
        int units;
    } cases[] = {
        {"POLYGON((240900000 122700000,240500000 121300000,240000000 121000000,240000000 120000000,240900000 "
         "120000000,240900000 122700000))",
         1},
        {"POLYGON((100900000 102700000,100500000 101300000,100000000 101000000,100000000 100000000,100900000 "
         "100000000,100900000 102700000))",
         1},
        {"POLYGON((434600000 723200000,440100000 741900000,424200000 753400000,406200000 748500000,394100000 "
         "738000000,383700000 723200000,391600000 706700000,410400000 711000000,424400000 692500000,443400000 "
         "702100000,434600000 723200000))",
         1},
        {"LINESTRING(559300000 718900000,558800000 723900000,554700000 727400000,549800000 725400000,544300000 "
         "724400000,536100000 718900000)",
         3},
    };
    for (const auto& c : cases) EXPECT_EQ(fault(c.wkt, c.units), "") << c.wkt << " by " << c.units;
}

TEST_F(FarFromTheOrigin, RandomStarsMatchGeos)
{
    std::mt19937 rng(2405);
    int failures = 0;
    for (int k = 0; k < 200 && failures < 5; ++k) {
        /* A star of 5 to 12 points, 1e6 to 1e8 across, centred at x 1e8 .. 8e8, y 1e8 .. 7e8. */
        const double cx = 1e8 + 1e5 * static_cast<double>(rng() % 7000), cy = 1e8 + 1e5 * static_cast<double>(rng() % 6000);
        const int n = 5 + static_cast<int>(rng() % 8);
        const double radius = std::pow(10.0, 6 + static_cast<double>(rng() % 20) / 10);
        std::ostringstream w;
        w << std::fixed;
        w.precision(0);
        w << "POLYGON((";
        double fx = 0, fy = 0;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, r = radius * (0.3 + 0.7 * static_cast<double>(rng() % 1000) / 1000);
            const double x = std::round((cx + r * std::cos(a)) / 1e5) * 1e5, y = std::round((cy + r * std::sin(a)) / 1e5) * 1e5;
            if (i == 0) fx = x, fy = y;
            w << x << " " << y << ",";
        }
        w << fx << " " << fy << "))";
        const int units = k % 3 == 0 ? 1 : 1 + static_cast<int>(rng() % 50);
        const std::string why = fault(w.str(), units);
        EXPECT_EQ(why, "") << w.str() << " by " << units;
        failures += !why.empty();
    }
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
