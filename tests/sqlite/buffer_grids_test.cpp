// Buffers on coarse and fine grids beside GEOS, through the real SQLite: on user systems of one
// unit, a thousandth and 1e-7 per cell, on 3857 and on 4326, each case's operand as stored (read
// back with ST_AsBinary) is buffered by GEOS and ST_Buffer's answer must lie within a cell per cell
// of boundary of it (plus a cell per vertex and the arcs' chords), be valid and, for a positive
// distance, cover the operand. GEOS's own buffer simplifies its input by a hundredth of the
// distance and misdraws lines that close on themselves and multipolygons whose parts touch, so
// the reference is made of GEOS's buffers of single points and segments: their union for points
// and lines, with the area added (grown) or taken from the area (shrunk). The distance is the
// one the grid carries: a whole number of cells.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/sqlite_fixture.h"

namespace {

using qtest::SqliteWithQuillet;

class BufferGrids : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(conn_.loaded()) << conn_.load_error();
        ASSERT_EQ(q("SELECT CreateOGCTables()"), "3");
        for (const char* grid : {"-45035997, -45035997, 1", "-1000000, -1000000, 1000", "-1000, -1000, 10000000"})
            ASSERT_EQ(q(std::string("INSERT INTO st_spatial_reference_systems (auth_name, auth_srid, srtext, falsex, "
                                    "falsey, xyunits) VALUES ('grid', 1, 'UNKNOWN', ") +
                        grid + ")"),
                      "");
        ASSERT_EQ(q("SELECT group_concat(srid) FROM st_spatial_reference_systems WHERE auth_name = 'grid'"),
                  "300001,300002,300003");
        h_ = GEOS_init_r();
    }
    void TearDown() override { GEOS_finish_r(h_); }
    std::string q(const std::string& sql) { return conn_.query(sql); }

    SqliteWithQuillet conn_;
    GEOSContextHandle_t h_ = nullptr;
};

struct Case {
    int srid;
    const char* wkt;
    double distance;
};

double cell_of(int srid)
{
    switch (srid) {
    case 300001: return 1;
    case 300002: return 1e-3;
    case 300003: return 1e-7;
    case 3857: return 1e-4;
    default: return 1e-9; /* 4326 */
    }
}

std::string number(double v)
{
    char text[32];
    snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::vector<unsigned char> unhex(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// GEOS geometries freed with their context's handle.
class Geos {
public:
    explicit Geos(GEOSContextHandle_t h) : h_(h) {}
    ~Geos()
    {
        for (GEOSGeometry* g : owned_) GEOSGeom_destroy_r(h_, g);
    }
    GEOSGeometry* keep(GEOSGeometry* g)
    {
        if (g) owned_.push_back(g);
        return g;
    }
    GEOSGeometry* from_hex(const std::string& hex)
    {
        const std::vector<unsigned char> wkb = unhex(hex);
        return keep(GEOSGeomFromWKB_buf_r(h_, wkb.data(), wkb.size()));
    }
    GEOSGeometry* unite(GEOSGeometry* a, GEOSGeometry* b) { return a ? keep(GEOSUnion_r(h_, a, b)) : b; }
    GEOSGeometry* round_buffer(const GEOSGeometry* g, double d)
    {
        return keep(GEOSBufferWithStyle_r(h_, g, d, 24, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5));
    }

    // The union of GEOS's buffers of the points and segments of g's linework at distance |d|.
    GEOSGeometry* pieces_buffer(const GEOSGeometry* g, double d, GEOSGeometry* acc = nullptr)
    {
        const int type = GEOSGeomTypeId_r(h_, g);
        if (type == GEOS_MULTIPOINT || type == GEOS_MULTILINESTRING || type == GEOS_MULTIPOLYGON ||
            type == GEOS_GEOMETRYCOLLECTION) {
            for (int i = 0; i < GEOSGetNumGeometries_r(h_, g); ++i) acc = pieces_buffer(GEOSGetGeometryN_r(h_, g, i), d, acc);
            return acc;
        }
        if (type == GEOS_POINT) return unite(acc, round_buffer(g, d));
        if (type == GEOS_POLYGON) {
            acc = pieces_buffer(GEOSGetExteriorRing_r(h_, g), d, acc);
            for (int i = 0; i < GEOSGetNumInteriorRings_r(h_, g); ++i)
                acc = pieces_buffer(GEOSGetInteriorRingN_r(h_, g, i), d, acc);
            return acc;
        }
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h_, g);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(h_, seq, &n);
        for (unsigned i = 0; i + 1 < n; ++i) {
            double x0, y0, x1, y1;
            GEOSCoordSeq_getXY_r(h_, seq, i, &x0, &y0);
            GEOSCoordSeq_getXY_r(h_, seq, i + 1, &x1, &y1);
            GEOSCoordSequence* s = GEOSCoordSeq_create_r(h_, 2, 2);
            GEOSCoordSeq_setXY_r(h_, s, 0, x0, y0);
            GEOSCoordSeq_setXY_r(h_, s, 1, x1, y1);
            GEOSGeometry* segment = keep(GEOSGeom_createLineString_r(h_, s));
            acc = unite(acc, round_buffer(segment, d));
        }
        return acc;
    }

    // The buffer of g at d by its definition: points and lines by |d|; an area grown by the
    // band along its boundary, or shrunk by it.
    GEOSGeometry* reference(const GEOSGeometry* g, double d)
    {
        GEOSGeometry* band = pieces_buffer(g, fabs(d));
        if (GEOSGetNumGeometries_r(h_, g) == 0 || !band) return band;
        const int type = GEOSGeomTypeId_r(h_, g);
        if (type != GEOS_POLYGON && type != GEOS_MULTIPOLYGON) return band;
        return keep(d > 0 ? GEOSUnion_r(h_, const_cast<GEOSGeometry*>(g), band)
                          : GEOSDifference_r(h_, const_cast<GEOSGeometry*>(g), band));
    }

private:
    GEOSContextHandle_t h_;
    std::vector<GEOSGeometry*> owned_;
};

double area(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    double a = 0;
    GEOSArea_r(h, g, &a);
    return a;
}

double boundary_length(GEOSContextHandle_t h, const GEOSGeometry* g)
{
    double l = 0;
    GEOSLength_r(h, g, &l);
    return l;
}

// The cases (areas and lines on coarse grids, valid lines refused), the shortest
// failures a random run against GEOS found (slivers, spikes, lines turning back, touching
// parts), and what rounding back to the grid makes meet: tangent circles, necks of a cell.
const Case kCases[] = {
    {300001, "POLYGON ((6 3, 11 3, 16 7, 9 9, -7 8, 7 -5, 5 -12, 6 3))", 3},
    {300001, "MULTIPOLYGON (((-10 3, -10 -4, 4 11, -10 3)), ((-14 8, -12 5, -12 -8, -9 5, 4 4, -14 8)))", 1},
    {300001,
     "MULTIPOLYGON (((-153 -173, -148 -285, 1 -144, -153 -173)), ((80 127, 120 65, 113 74, 80 127)), ((-156 -184, "
     "-103 -213, -52 -176, -156 -184)))",
     -1},
    {300002, "POLYGON ((-0.005 0.008, 0.004 0.003, 0.005 0.007, 0.006 0.005, 0.008 0.007, -0.005 0.008))", 0.001},
    {300001, "LINESTRING (0 -3, 0 3, 2 -1)", 1},
    {300001, "LINESTRING (25 -11, 0 0, 12 -6)", 5},
    {300001, "LINESTRING (2 2, 3 6, 4 2)", 1},
    {300001, "LINESTRING (0 0, 2 0, 0 0)", 1},
    {300001, "LINESTRING (-7 -6, -24 -23, -12 -9, -6 -5)", 10},
    {300001, "MULTILINESTRING ((2 -1, 2 -3, 5 -3, 2 -1), (-1 3, 3 7))", 20},
    {300001, "LINESTRING (1 -4, 2 3, 3 -4, 4 3, 5 -4, 6 3, 7 -4, 8 3, 9 -4, 10 3, 11 -4)", 20},
    {300001, "LINESTRING (1 -4, 2 3, 3 -4, 4 3, 5 -4, 6 3, 7 -4, 8 3, 9 -4, 10 3)", 20},
    {300001, "POLYGON ((-56 -56, 56 -56, 56 56, -56 56, 54 54, 54 -55, -56 -56))", 0.8},
    {300001, "POLYGON ((-99 -99, 100 -99, 100 100, -99 100, 98 98, 98 -98, -99 -99))", 1.1},
    {300001, "LINESTRING (0 0, 1 -2, 0 0)", 7},
    {300001, "POLYGON ((3 47, 0 98, -3 38, 111 -37, 3 47))", 3},
    {300001, "POLYGON ((3 47, 0 98, -3 38, -92 -75, 111 -37, 3 47))", -3},
    {300001, "POLYGON ((12 18, -13 20, -7 8, -14 9, 21 -5, 12 18), (15 8, 13 2, 6 8, 15 8))", -1.2},
    {300002, "LINESTRING (0.004 0.005, 0.002 0.008, 0.004 0.005)", 0.0024},
    {300002,
     "POLYGON ((-0.058 -0.058, 0.058 -0.058, 0.058 0.058, -0.058 0.058, 0.056 0.056, 0.056 -0.057, -0.058 -0.058))",
     0.0005},
    {300002, "LINESTRING (0 0, -0.005 -0.002, -0.001 0)", 0.0151},
    {300002, "POLYGON ((-0.023 0.008, 0 -0.01, 0.021 -0.006, 0.012 0.016, 0.004 0.008, -0.012 0.013, -0.009 0.008, "
             "-0.023 0.008))",
     -0.004},
    {300003,
     "POLYGON ((-0.0000041 -0.0000041, 0.0000041 -0.0000041, 0.0000041 0.0000041, -0.0000041 0.0000041, 0.0000039 "
     "0.0000039, 0.0000039 -0.000004, -0.0000041 -0.0000041))",
     1e-07},
    {300003, "LINESTRING (0 0, 0.0000002 0.0000003, -0.0000001 0.0000001)", 1.61e-06},
    {300003, "POLYGON ((-0.0000052 0.0000233, -0.0000024 0.0000107, -0.0000023 0.0000107, -0.0000052 0.0000233))",
     1.62e-06},
    {300003,
     "MULTIPOLYGON (((-0.0000101 -0.0000054, 0.0000075 0.0000017, 0.0000069 0.0000054, -0.0000101 -0.0000054)), "
     "((0.0000075 0.0000017, 0.0000183 0.0000016, 0.0000252 0.0000103, 0.0000128 0.0000124, 0.0000075 0.0000017)), "
     "((0.0000253 0.0000104, 0.0000322 0.0000156, 0.0000306 0.0000153, 0.0000253 0.0000104)))",
     -7e-08},
    {4326, "POLYGON ((7.3929 46.912, 7.391 46.9083, 7.390999986 46.908300022, 7.3913 46.8876, 7.3929 46.912))",
     -1.3045e-05},
    /* Shapes that fold onto a segment beside the distance, drawn along it: a hair-thin triangle
     * and a spike that run down to the right (the other diagonal of their envelope), a closed
     * line around a sliver. */
    {4326,
     "POLYGON ((7.380121961 46.902860496, 7.385387476 46.901335701, 7.385387471 46.901335703, 7.380121961 "
     "46.902860496))",
     0.001636878},
    {4326,
     "POLYGON ((7.382700018 46.902499973, 7.386881169 46.901068093, 7.382700085 46.902499971, 7.382700018 "
     "46.902499973))",
     0.00271909},
    {300002, "LINESTRING (-0.014 0.009, 0.017 -0.015, 0.021 -0.018, -0.014 0.009)", 0.0296},
    /* Near-coincident vertices and narrow places where GEOS's own buffer, which simplifies its
     * input by a hundredth of the distance, drops a vertex a few cells off an edge or loses the
     * last bit of area of a shrunk polygon (its inscribed circle just wider than the distance). */
    {4326,
     "POLYGON ((7.3919 46.9048, 7.3868 46.905, 7.386800022 46.904999994, 7.394149991 46.898350008, 7.3919 46.9048))",
     5.624e-06},
    {4326,
     "POLYGON ((7.384268776 46.897174844, 7.394150025 46.890170225, 7.39415007 46.890170262, 7.392648476 "
     "46.897308302, 7.384268776 46.897174844))",
     -2.4183e-05},
    {4326,
     "POLYGON ((7.3902 46.9002, 7.3901 46.9002, 7.3899 46.9, 7.3898 46.9, 7.3901 46.8999, 7.3902 46.8999, 7.3902 "
     "46.9002))",
     -9.9452e-05},
    /* An inscribed circle between the distance and the distance as the grid carries it: -5. */
    {300001, "POLYGON ((-4 23, -10 20, -13 -2, -9 -3, 18 -7, 22 -7, -4 23))", -5.4},
    /* Rounding back to the grid makes these meet or fold. */
    {300001, "MULTIPOINT (2 12, 18 0)", 10},
    {300001, "MULTIPOINT (10 -12, 2 12, -3 13, 18 0, 20 -12, -11 -4)", 10},
    {300001, "MULTILINESTRING ((-5 -1, -1 1, 1 1, -3 6, 1 5, 4 1), (0 3, -1 2))", 1},
    {300001, "MULTILINESTRING ((3 1, 8 2, 7 4, 6 -1, 9 -3), (5 0, 5 1, 2 -4, 5 -3, 1 1))", 1},
    {300002, "MULTILINESTRING ((0.050 -0.036, 0.050 -0.037), (0.000 -0.005, -0.021 0.016, -0.034 0.011, 0.018 -0.050, "
             "0.008 -0.023))",
     0.005},
    {300001, "MULTIPOLYGON (((10 3, -18 37, -9 -17, 10 3)), ((50 12, 2 47, 10 1, 50 12)))", -1},
    {300001, "POLYGON ((26 -4, 13 -5, 7 10, 1 -2, 5 -12, 9 -13, 13 -15, 26 -4))", -5},
    {300001, "POLYGON ((0 2, 2 6, -5 4, -7 3, -15 -2, -9 -2, -3 -5, -2 -1, 0 2))", -3},
    /* Lines that fold straight back over themselves once the working grid's filter drops a
     * vertex a fraction of a cell off the fold: the fold's tip needs its arc. */
    {300002, "LINESTRING (0 0, 0.001 0.005, 0 0.001, -0.001 -0.005)", 0.0023},
    {300002, "LINESTRING (-0.001 -0.001, 0.005 -0.002, 0.009 -0.003, 0.004 -0.002)", 0.0045},
    {300001, "LINESTRING (1 -1, -4 0, 2 -1, 6 -2)", 4.1},
    {300001, "LINESTRING (-1 -1, 4 0, -5 -2, -6 -2, -4 -3)", 4},
    /* Lines turning back sharply twice within the distance: the offsets on the inner side of
     * the turns never meet, and the line is outlined by its pieces. */
    {300001, "LINESTRING (-2 2, -1 2, -4 1, 1 4, 3 1)", 2.2},
    {300002, "LINESTRING (0.000 0.001, -0.007 0.004, -0.008 0.000, -0.006 0.002, -0.007 0.002)", 0.0015},
    /* A line whose far end comes back beside its middle from beyond a bend: the corridor walk
     * missed the crossing of the end cap with the inner offset along the middle, on a fine grid
     * as on a coarse one. */
    {3857, "LINESTRING (5 -10, -17 -23, -20 -28, -26 -8, 13 -8)", 11},
    {300001, "LINESTRING (5 -10, -17 -23, -20 -28, -26 -8, 13 -8)", 11.2},
    /* A line narrower than twice the distance one way whose end circles meet across its open
     * side: the corridor closes off a hole there. */
    {3857, "LINESTRING (-19 13, -30 -16, 29 -15, 15 16)", 17.1},
    /* A shape of a few cells beside a distance ten thousand times larger. */
    {300001, "LINESTRING (0 0, 2 7, 3 0, 5 7, 6 0, 7 7, 9 0)", 100000},
    {4326, "LINESTRING (7.399999996 7.4, 7.399999997 7.400000007, 7.399999999 7.4, 7.4 7.400000007, 7.400000001 7.4)",
     0.1},
};

TEST_F(BufferGrids, BesideGeosOnTheStoredOperand)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.wkt) + " by " + number(c.distance));
        const std::string in = "ST_GeomFromText('" + std::string(c.wkt) + "', " + std::to_string(c.srid) + ")";
        const std::string stored = q("SELECT hex(ST_AsBinary(" + in + "))");
        const std::string ours = q("SELECT hex(ST_AsBinary(ST_Buffer(" + in + ", " + number(c.distance) + ")))");
        ASSERT_EQ(ours.rfind("ERROR", 0), std::string::npos) << ours;
        Geos geos(h_);
        GEOSGeometry* operand = geos.from_hex(stored);
        GEOSGeometry* answer = geos.from_hex(ours);
        ASSERT_NE(operand, nullptr);
        ASSERT_NE(answer, nullptr);
        const double cell = cell_of(c.srid);
        const double d = std::round(c.distance / cell) * cell;
        GEOSGeometry* want = geos.reference(operand, d);
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(GEOSisValid_r(h_, answer), 1);
        if (d > 0) {
            EXPECT_EQ(GEOSCovers_r(h_, answer, operand), 1);
        }
        GEOSGeometry* apart = geos.keep(GEOSSymDifference_r(h_, answer, want));
        ASSERT_NE(apart, nullptr);
        GEOSGeometry* rim = geos.keep(GEOSBoundary_r(h_, want));
        const double length = rim ? boundary_length(h_, rim) : 0;
        const double tolerance =
            cell * length + cell * cell * GEOSGetNumCoordinates_r(h_, answer) + 1e-3 * fabs(d) * length;
        EXPECT_LE(area(h_, apart), tolerance) << "ours " << area(h_, answer) << ", GEOS " << area(h_, want);
    }
}

// A distance that rounds to zero system units says so; half a cell rounds to one.
TEST_F(BufferGrids, DistanceBelowTheGrid)
{
    EXPECT_EQ(q("SELECT ST_Buffer(ST_GeomFromText('POINT (1 1)', 300001), 0.4)"),
              "ERROR: ST_Buffer: the distance 0.4 rounds to zero on the grid of this spatial reference system "
              "(resolution 1)");
    EXPECT_EQ(q("SELECT ST_Buffer(ST_GeomFromText('LINESTRING (1 1, 2 2)', 300002), -0.0004)"),
              "ERROR: ST_Buffer: the distance -0.0004 rounds to zero on the grid of this spatial reference system "
              "(resolution 0.001)");
    EXPECT_EQ(q("SELECT ST_Buffer(ST_Point(0, 0, 3857), 0.00001, 'Meter')"),
              "ERROR: ST_Buffer: the distance 1e-05 Meter rounds to zero on the grid of this spatial reference system "
              "(resolution 0.0001 in its own unit)");
    EXPECT_EQ(q("SELECT ST_Area(ST_Buffer(ST_GeomFromText('POINT (1 1)', 300001), 0.5))"), "4.0");
    EXPECT_EQ(q("SELECT ST_AsText(ST_Buffer(ST_GeomFromText('POINT (1 1)', 300001), 0))"), "POINT ( 1.0 1.0)");
}

} // namespace
