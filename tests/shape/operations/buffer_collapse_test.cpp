/* Buffers beside GEOS (24 segments a quadrant, as 96 points a circle) at the distances where
 * strips between holes and shells, necks, walls, notches, slots and gaps close, and just either
 * side of them. There the offsets of the boundary touch or coincide, and the rings on either
 * side of a meeting point must come out as rings of their own: the result must be valid and
 * have GEOS's parts, holes and area. */
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geos_counts.h"
#include "overlay_fixtures.h"
#include "shape/kernel/sg_verify.h"
#include "shape/operations/sg_buffer.h"

namespace {

using namespace ovtest;

/* Plane units of a ten-thousandth: offsets rounded to the grid stay far below the tolerance. */
constexpr double kUnits = 1e4;

CoordRefPtr fine_coordref()
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, 0, 0, kUnits);
    return CoordRefPtr(cr);
}

ShapePtr read(const SgCoordRef* cr, const std::string& text)
{
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    ShapePtr shape(s);
    int32_t found = 0;
    EXPECT_EQ(SgShapeFromText(0, text.c_str(), &found, s), SG_SUCCESS) << text;
    return shape;
}

struct Case {
    std::string name, wkt;
    double distance;
    /* Excused from the counts of parts and holes: a round corner that meets a straight offset
     * at its extreme point, at the distance of the collapse. Whether the two polygons drawn
     * for them touch there is decided below the grid: GEOS starts the arc around a vertex at
     * the normal of the edge before it, so that its chords pass inside the extreme point
     * unless the edges lie at 45 degrees; ours has the extreme point as a vertex, but an arc
     * not split there takes the radius of its rounded start and falls short of it by up to a
     * unit. Either way a sliver of 1e-4 joins or parts what touches in the other. The areas
     * and the validity are still compared. */
    bool arc_touch = false;
};

template <class... Values>
std::string fmt(const char* pattern, Values... values)
{
    char buf[512];
    snprintf(buf, sizeof buf, pattern, static_cast<double>(values)...);
    return buf;
}

/* Each shape with the distance that closes its feature of width w: w/2 exactly, and 1% short
 * and beyond, shrinking (sign -1) or growing (+1). */
void around(std::vector<Case>& cases, const std::string& name, const std::string& wkt, double w, int sign,
            bool arc_touch = false)
{
    for (double f : {0.99, 1.0, 1.01})
        cases.push_back({name + fmt(" at %g", f), wkt, sign * f * w / 2, arc_touch && f == 1.0});
}

std::vector<Case> family()
{
    std::vector<Case> cases;
    /* A square hole in a square shell, its strips to the four sides of widths a, b, c, d. */
    const double strips[][4] = {{20, 20, 20, 20}, {20, 30, 40, 50}, {30, 20, 30, 60}, {16, 40, 16, 40}};
    for (const auto& s : strips) {
        const std::string wkt =
            fmt("POLYGON((100 100,400 100,400 400,100 400,100 100),(%g %g,%g %g,", 100 + s[0], 100 + s[1],
                100 + s[0], 400 - s[3]) +
            fmt("%g %g,%g %g,%g %g))", 400 - s[2], 400 - s[3], 400 - s[2], 100 + s[1], 100 + s[0], 100 + s[1]);
        for (double w : {s[0], s[1], s[2], s[3]}) around(cases, fmt("strips %g", w), wkt, w, -1);
    }
    /* A diamond hole whose corners come within a, b, c, d of the sides: the corners' arcs
     * meet the sides' offsets at one point each. Its sides at 45 degrees, or not. */
    const double corners[][4] = {{20, 20, 20, 20}, {20, 30, 80, 70}, {12, 40, 188, 12}, {20, 30, 40, 50}};
    for (const auto& s : corners) {
        const std::string wkt =
            fmt("POLYGON((100 100,400 100,400 400,100 400,100 100),(%g %g,%g %g,", 100 + s[0], (500 + s[1] - s[3]) / 2,
                (500 + s[0] - s[2]) / 2, 100 + s[1]) +
            fmt("%g %g,%g %g,", 400 - s[2], (500 + s[1] - s[3]) / 2, (500 + s[0] - s[2]) / 2, 400 - s[3]) +
            fmt("%g %g))", 100 + s[0], (500 + s[1] - s[3]) / 2);
        for (double w : {s[0], s[1], s[2], s[3]}) around(cases, fmt("corners %g", w), wkt, w, -1, true);
    }
    /* A hole with a V-shaped notch in its top, 20 from the shell, and the same with other strips
     * and notches: the sides of the V at 45 degrees, or steeper or flatter. */
    const double notches[][2] = {{20, 80}, {30, 70}, {24, 76}, {20, 40}, {30, 80}, {24, 120}};
    for (const auto& n : notches) {
        const double g = n[0], v = n[1];
        const std::string wkt =
            fmt("POLYGON((80 300,280 300,280 80,80 80,80 300),(%g %g,180 %g,%g %g,", 280 - g, 300 - g, 300 - g - v,
                80 + g, 300 - g) +
            fmt("%g %g,%g %g,", 80 + g, 80 + g, 280 - g, 80 + g) + fmt("%g %g))", 280 - g, 300 - g);
        around(cases, fmt("notch %g", g), wkt, g, -1, true);
    }
    /* Two squares joined by a neck of width w. */
    for (double w : {10.0, 16.0, 30.0})
        for (double len : {40.0, 90.0}) {
            const double y0 = 150 - w / 2, y1 = 150 + w / 2, x1 = 200 + len;
            const std::string wkt =
                fmt("POLYGON((100 100,200 100,200 %g,%g %g,%g 100,", y0, x1, y0, x1) +
                fmt("%g 100,%g 200,%g 200,%g %g,", x1 + 100, x1 + 100, x1, x1, y1) +
                fmt("200 %g,200 200,100 200,100 100))", y1);
            around(cases, fmt("neck %g", w), wkt, w, -1);
        }
    /* Two holes apart by a wall of width w, shrunk until the wall goes. */
    for (double w : {12.0, 30.0}) {
        const std::string wkt = fmt("POLYGON((100 100,400 100,400 300,100 300,100 100),(150 150,150 250,%g 250,%g "
                                    "150,150 150),",
                                    250 - w / 2, 250 - w / 2) +
                                fmt("(%g 150,%g 250,350 250,350 150,%g 150))", 250 + w / 2, 250 + w / 2, 250 + w / 2);
        around(cases, fmt("wall %g", w), wkt, w, -1);
    }
    /* Grown until a gap closes: two squares apart, a slot in a U, a hole of width w. */
    for (double w : {10.0, 24.0}) {
        around(cases, fmt("gap %g", w),
               fmt("MULTIPOLYGON(((100 100,200 100,200 200,100 200,100 100)),((%g 100,%g 100,%g 200,%g 200,%g 100)))",
                   200 + w, 300 + w, 300 + w, 200 + w, 200 + w),
               w, 1);
        around(cases, fmt("slot %g", w),
               fmt("POLYGON((100 100,300 100,300 300,%g 300,%g 150,%g 150,", 200 + w / 2, 200 + w / 2, 200 - w / 2) +
                   fmt("%g 300,100 300,100 100))", 200 - w / 2),
               w, 1);
        around(cases, fmt("hole %g", w),
               fmt("POLYGON((100 100,300 100,300 300,100 300,100 100),(150 150,150 %g,250 %g,250 150,150 150))",
                   150 + w, 150 + w),
               w, 1);
    }
    /* Grown until the round corners at the ends of a C meet and close it around a hole. */
    for (double g : {20.0, 40.0})
        around(cases, fmt("C %g", g),
               fmt("POLYGON((100 100,300 100,300 200,%g 200,%g 140,140 140,140 %g,", 200 + g, 200 + g, 200 + g) +
                   fmt("200 %g,200 300,100 300,100 100))", 200 + g),
               g * std::sqrt(2.0), 1, true);
    /* Grown until the round corners of two squares apart on a diagonal meet. */
    for (double g : {10.0, 30.0})
        around(cases, fmt("diagonal %g", g),
               fmt("MULTIPOLYGON(((100 100,200 100,200 200,100 200,100 100)),((%g %g,%g %g,", 200 + g, 200 + g, 300 + g,
                   200 + g) +
                   fmt("%g %g,%g %g,%g %g)))", 300 + g, 300 + g, 200 + g, 300 + g, 200 + g, 200 + g),
               g * std::sqrt(2.0), 1, true);
    return cases;
}

TEST(BufferAtCollapse, AgreesWithGeos)
{
    const CoordRefPtr cr = fine_coordref();
    GEOSContextHandle_t h = GEOS_init_r();
    for (const Case& c : family()) {
        SCOPED_TRACE(c.name + ": " + c.wkt + " by " + std::to_string(c.distance));
        const ShapePtr in = read(cr.get(), c.wkt);
        ASSERT_NE(in, nullptr);
        SgShape* raw = nullptr;
        SgShapeCreate(cr.get(), &raw);
        ShapePtr out(raw);
        const SgStatus st = SgShapeGenerateBuffer(in.get(), 200000, out.get(), c.distance);
        EXPECT_EQ(st, SG_SUCCESS);
        if (st != SG_SUCCESS) continue;
        GEOSGeometry* g_in = GEOSGeomFromWKT_r(h, c.wkt.c_str());
        GEOSGeometry* expected = GEOSBufferWithStyle_r(h, g_in, c.distance, 24, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
        double area = 0;
        GEOSArea_r(h, expected, &area);
        if (out->entity == SG_ENTITY_NIL) {
            EXPECT_EQ(area, 0);
        } else {
            const std::string ours_wkt = text_of(out.get());
            GEOSGeometry* ours = GEOSGeomFromWKT_r(h, ours_wkt.c_str());
            ASSERT_NE(ours, nullptr);
            EXPECT_EQ(GEOSisValid_r(h, ours), 1) << ours_wkt;
            GEOSGeometry* diff = GEOSSymDifference_r(h, ours, expected);
            double diff_area = 0;
            GEOSArea_r(h, diff, &diff_area);
            EXPECT_LE(diff_area, 1e-3 * area) << ours_wkt;
            const Counts a = counts(h, ours), b = counts(h, expected);
            if (!c.arc_touch) {
                EXPECT_EQ(a.parts, b.parts) << ours_wkt;
                EXPECT_EQ(a.holes, b.holes) << ours_wkt;
            }
            for (GEOSGeometry* g : {ours, diff}) GEOSGeom_destroy_r(h, g);
        }
        for (GEOSGeometry* g : {g_in, expected}) GEOSGeom_destroy_r(h, g);
    }
    GEOS_finish_r(h);
}

} // namespace
