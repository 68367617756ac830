/* The boundary of a shape beside GEOS's GEOSBoundary: the ends of open line parts that occur
 * an odd number of times, the rings of areas, nothing for points and closed lines. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "shape/kernel/edit_fixtures.h"
#include "shape/kernel/geos_polygons.h"
#include "shape/kernel/sg_part_ops.h"

namespace {

using edtest::make;
using edtest::Part;
using edtest::square;
using edtest::text;

const Part kLine = {{10, 10}, {20, 10}, {20, 20}};

edtest::ShapePtr empty_shape()
{
    SgShape* raw = nullptr;
    SgShapeCreate(nullptr, &raw);
    return edtest::ShapePtr(raw);
}

// Boundary beside GEOS: our result's coordinates and GEOS's, both in a canonical order.
using Coords = std::vector<std::pair<int64_t, int64_t>>;

// Flattens the members into one list laid out like a shape's point array, with (-1, 0) between
// line parts and nothing between points. Two square rings thus give 5 + 1 + 5 = 11 entries, and an
// empty boundary gives none. The members and their sequences belong to geom and must not be
// destroyed here. The casts lose nothing because the test coordinates are whole numbers.
Coords geos_coords(const k1test::Geos& g, const GEOSGeometry* geom)
{
    Coords out;
    const int n = GEOSGetNumGeometries_r(g.h(), geom);
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* member = GEOSGetGeometryN_r(g.h(), geom, i);
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(g.h(), member);
        unsigned size = 0;
        if (!seq || !GEOSCoordSeq_getSize_r(g.h(), seq, &size)) continue;
        for (unsigned k = 0; k < size; ++k) {
            double x = 0, y = 0;
            GEOSCoordSeq_getX_r(g.h(), seq, k, &x);
            GEOSCoordSeq_getY_r(g.h(), seq, k, &y);
            out.emplace_back(static_cast<int64_t>(x), static_cast<int64_t>(y));
        }
        if (i + 1 < n && GEOSGeomTypeId_r(g.h(), member) != GEOS_POINT) out.emplace_back(-1, 0);
    }
    return out;
}

// Part separators are copied along with the vertices, so a wrong split into parts also shows up as
// a difference.
Coords our_coords(const SgShape* s)
{
    Coords out;
    for (int32_t i = 0; i < s->numpts; ++i) out.emplace_back(s->points[i].x, s->points[i].y);
    return out;
}

// Always writes the multipart form, even for one part: two lines become MULTILINESTRING ((1 1, 5
// 1), (5 1, 9 9)). For areas each part turns into a polygon with a single ring, so a part that
// carries a hole cannot be expressed this way and its case has to bring its own text.
std::string wkt_of(int entity, const std::vector<Part>& parts)
{
    auto ring = [](const Part& p) {
        std::string t = "(";
        for (size_t i = 0; i < p.size(); ++i) t += (i ? ", " : "") + std::to_string(p[i].x) + " " + std::to_string(p[i].y);
        return t + ")";
    };
    std::string t;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string r = ring(parts[i]);
        t += (i ? ", " : "") + (entity == SG_ENTITY_AREA ? "(" + r + ")" : r);
    }
    switch (entity) {
    case SG_ENTITY_POINT: return "MULTIPOINT (" + t + ")";
    case SG_ENTITY_AREA: return "MULTIPOLYGON (" + t + ")";
    default: return "MULTILINESTRING (" + t + ")";
    }
}

TEST(ShapeBoundary, AgreesWithGeos)
{
    struct Case {
        const char* name;
        int entity;
        std::vector<Part> parts;
        bool nil;
        const char* wkt = nullptr;  // when the parts alone do not give it
    };
    const Case cases[] = {
        {"a single open line: its two ends", SG_ENTITY_LINE, {{{9, 9}, {5, 1}, {1, 5}}}, false},
        {"A-B and B-C: B drops out", SG_ENTITY_LINE, {{{1, 1}, {5, 1}}, {{5, 1}, {9, 9}}}, false},
        {"three parts ending at P: P stays", SG_ENTITY_LINE,
         {{{1, 1}, {5, 5}}, {{9, 1}, {5, 5}}, {{5, 9}, {5, 5}}}, false},
        {"a closed simple line", SG_ENTITY_SIMPLE_LINE, {{{1, 1}, {5, 1}, {5, 5}, {1, 1}}}, true},
        {"every part closed", SG_ENTITY_LINE, {square(1, 1, 4, 4), square(6, 6, 8, 8)}, true},
        {"a multipoint", SG_ENTITY_POINT, {{{1, 1}}, {{2, 2}}}, true},
        {"a polygon with a hole", SG_ENTITY_AREA,
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}}}, false,
         "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2))"},
        {"two polygons", SG_ENTITY_AREA, {square(0, 0, 10, 10), square(20, 0, 30, 10)}, false},
    };
    k1test::Geos g;
    for (const Case& c : cases) {
        auto s = make(c.entity, c.parts);
        ASSERT_TRUE(s) << c.name;
        // The result starts out as a line with z and m values, so anything the call fails to
        // replace shows up in the checks below.
        auto result = make(SG_ENTITY_LINE, {kLine}, edtest::kZM);
        // Marks the source, so that the srid of the result tells whose coordinate reference it
        // ended up with.
        SgCoordRefSetSrId(s->coordref, 4326);
        ASSERT_EQ(SgShapeGenerateBoundary(s.get(), result.get()), 0) << c.name;
        auto geom = g.read(c.wkt ? c.wkt : wkt_of(c.entity, c.parts));
        ASSERT_TRUE(geom.g) << c.name;
        k1test::Geos::Geom boundary{g.h(), GEOSBoundary_r(g.h(), geom.g)};
        ASSERT_TRUE(boundary.g) << c.name;
        EXPECT_EQ(GEOSisEmpty_r(g.h(), boundary.g) == 1, c.nil) << c.name;
        Coords want = geos_coords(g, boundary.g);
        // Only the GEOS side is sorted, so the call itself must deliver end points in ascending x,
        // then y. The first case runs from (9,9) to (1,5) and has to come out as (1,5), (9,9).
        // Rings keep their vertex order, which must match that of GEOS.
        if (c.entity != SG_ENTITY_AREA) std::sort(want.begin(), want.end());
        EXPECT_EQ(our_coords(result.get()), want) << c.name;
        if (c.nil) {
            EXPECT_EQ(result->entity, SG_ENTITY_NIL) << c.name;
            // Points hand their coordinate reference on; closed lines leave the result's own.
            EXPECT_EQ(result->coordref->srid, c.entity == SG_ENTITY_POINT ? 4326 : 0) << c.name;
        } else if (c.entity == SG_ENTITY_AREA) {
            // Masking to the low byte accepts one ring and several alike, since the multipart flag
            // lies above it.
            EXPECT_EQ(result->entity & 0xFF, SG_ENTITY_SIMPLE_LINE) << c.name;
        } else {
            EXPECT_EQ(result->entity, SG_ENTITY_POINT | SG_ENTITY_MULTIPART) << c.name;
            EXPECT_EQ(result->zvalues, nullptr) << c.name;
            EXPECT_EQ(result->coordref->srid, 4326) << c.name;
        }
    }
}

// All three parts end at (5,5), an odd count, so the point stays, once, with the largest of its z
// values 4, 8 and 2. The other ends occur once and keep their own z. The expected text also fixes
// the order by x, then y.
TEST(ShapeBoundary, EqualEndsKeepTheGreatestZ)
{
    auto s = make(SG_ENTITY_LINE, {{{1, 1, 3}, {5, 5, 4}}, {{9, 1, 5}, {5, 5, 8}}, {{5, 9, 6}, {5, 5, 2}}}, edtest::kZ);
    ASSERT_TRUE(s);
    auto result = empty_shape();
    ASSERT_EQ(SgShapeGenerateBoundary(s.get(), result.get()), 0);
    EXPECT_EQ(text(result.get()), "(1,1,3)(5,5,8)(5,9,6)(9,1,5)");
}

// Each flag is cleared before the next check, so every refusal has a single cause. A read-only
// source is refused just like a read-only result, so callers must unlock both.
TEST(ShapeBoundary, Refusals)
{
    auto line = make(SG_ENTITY_LINE, {kLine});
    auto result = empty_shape();
    SgShapeSetReadOnly(result.get(), 1);
    EXPECT_EQ(SgShapeGenerateBoundary(line.get(), result.get()), SG_READ_ONLY_SHAPE);
    SgShapeSetReadOnly(result.get(), 0);
    SgShapeSetReadOnly(line.get(), 1);
    EXPECT_EQ(SgShapeGenerateBoundary(line.get(), result.get()), SG_READ_ONLY_SHAPE);
    SgShapeSetReadOnly(line.get(), 0);
    EXPECT_EQ(SgShapeGenerateBoundary(line.get(), nullptr), SG_INVALID_SHAPE_OBJECT);
}

}  // namespace
