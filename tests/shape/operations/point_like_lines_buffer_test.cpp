/* Buffers of lines whose vertices coincide in x and y, stepping only in z or m: for the buffer
 * such a line (or such a part of a line) is its point, and its buffer the disk around it. The
 * offsets of a segment of no length have no direction; the corridor once read them unset and
 * answered an empty or a wrong shape. Each buffer must be valid, have GEOS's area and the area
 * of our own buffer of the point. */
#include <geos_c.h>

#include <cmath>
#include <string>

#include "overlay_fixtures.h"
#include "shape/kernel/sg_verify.h"
#include "shape/operations/sg_buffer.h"

namespace point_like_lines {

using namespace ovtest;

/* A ten-thousandth a unit, so that a disk of radius 1 has 96 well-placed points. */
CoordRefPtr fine_coordref()
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, -100, -100, 1e4);
    SgCoordRefSetZ(cr, 0, 1000);
    SgCoordRefSetM(cr, 0, 1000);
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
    const char* line;
    const char* same_in_plane; /* the line with its point-like parts as points, for GEOS */
    double distance;
};

const Case kCases[] = {
    {"LINESTRING M (1 2 3, 1 2 4)", "POINT (1 2)", 1},
    {"LINESTRING Z (1 2 3, 1 2 4)", "POINT (1 2)", 1},
    {"LINESTRING ZM (1 2 3 5, 1 2 4 6)", "POINT (1 2)", 1},
    {"LINESTRING M (1 2 3, 1 2 4, 1 2 5)", "POINT (1 2)", 0.5},
    {"LINESTRING Z (1 2 3, 1 2 4)", "POINT (1 2)", 3},
    {"MULTILINESTRING M ((1 2 3, 1 2 4), (5 5 0, 8 5 1))",
     "GEOMETRYCOLLECTION (POINT (1 2), LINESTRING (5 5, 8 5))", 1},
    {"MULTILINESTRING Z ((1 2 3, 1 2 4), (1.5 2 0, 4 2 1))",
     "GEOMETRYCOLLECTION (POINT (1 2), LINESTRING (1.5 2, 4 2))", 1},
};

/* Our buffer of the text's points, lines and polygons, united. */
double our_area(const SgCoordRef* cr, const std::string& text, double d)
{
    const ShapePtr in = read(cr, text);
    ShapePtr out = read(cr, "POINT EMPTY");
    EXPECT_EQ(SgShapeGenerateBuffer(in.get(), 100000, out.get(), d), SG_SUCCESS) << text;
    return SgsShapeArea(out.get()) / 1e8;
}

TEST(PointLikeLineBuffer, IsTheDiskOfItsPoint)
{
    const CoordRefPtr cr = fine_coordref();
    GEOSContextHandle_t h = GEOS_init_r();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.distance));
        const ShapePtr in = read(cr.get(), c.line);
        ShapePtr out = read(cr.get(), "POINT EMPTY");
        ASSERT_EQ(SgShapeGenerateBuffer(in.get(), 100000, out.get(), c.distance), SG_SUCCESS);
        EXPECT_EQ(out->entity & 0xff, SG_ENTITY_AREA);
        EXPECT_EQ(SgsShapeVerify(out.get()), SG_SUCCESS);
        const double area = SgsShapeArea(out.get()) / 1e8;

        GEOSGeometry* plane = GEOSGeomFromWKT_r(h, c.same_in_plane);
        ASSERT_NE(plane, nullptr);
        /* A line that is one point: exactly our buffer of the point. */
        if (GEOSGeomTypeId_r(h, plane) == GEOS_POINT) EXPECT_EQ(area, our_area(cr.get(), c.same_in_plane, c.distance));

        /* GEOS at 24 segments a quadrant, as our 96 points a circle. */
        GEOSGeometry* ref = GEOSBufferWithStyle_r(h, plane, c.distance, 24, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
        double geos_area = 0;
        GEOSArea_r(h, ref, &geos_area);
        EXPECT_NEAR(area, geos_area, 1e-4 * geos_area);
        GEOSGeom_destroy_r(h, ref);
        GEOSGeom_destroy_r(h, plane);
    }
    GEOS_finish_r(h);
}

}  // namespace point_like_lines
