// Change of coordinate reference: the densified rings and seam replicas of the horizon clips,
// re-expression between coordinate references of one system, the checks of the entry point,
// and conversions between factory systems compared with PROJ's cs2cs and cct.
#include <gtest/gtest.h>

#include <math.h>
#include <unistd.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "crs/core/qo_memory.h"
#include "crs/db/qo_factory.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/sg_coordref.h"
#include "shape/model/sg_generate.h"
#include "shape/model/sg_shape.h"
#include "shape/kernel/sg_polygons_from_rings.h"
#include "shape/kernel/sg_verify.h"
#include "shape/operations/sg_reproject.h"
#include "shape/operations/sg_reproject_work.h"

namespace {

struct CrFree {
    void operator()(SgCoordRef* c) const { SgCoordRefFree(c); }
};
using Cr = std::unique_ptr<SgCoordRef, CrFree>;
struct ShFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using Sh = std::unique_ptr<SgShape, ShFree>;

Cr coordref_by_id(int code)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    EXPECT_EQ(SgCoordRefSetById(cr, code), SG_SUCCESS) << code;
    // Fine integer coding: a nanodegree, or a tenth of a millimetre.
    if (qo_projcs_p(cr->coordsys)) SgCoordRefSetXY(cr, -30000000, -30000000, 1e4);
    else SgCoordRefSetXY(cr, -400, -400, 1e9);
    return Cr(cr);
}

Cr plain_coordref(double falsex, double falsey, double units)
{
    SgCoordRef* cr = nullptr;
    SgCoordRefCreate(&cr);
    SgCoordRefSetXY(cr, falsex, falsey, units);
    SgCoordRefSetZ(cr, -100, 1000);
    SgCoordRefSetM(cr, -100, 1000);
    return Cr(cr);
}

Sh shape_in(const SgCoordRef* cr)
{
    SgShape* s = nullptr;
    SgShapeCreate(cr, &s);
    return Sh(s);
}

std::vector<SgSimplePoint> points_of(SgShape* s)
{
    int32_t n = 0;
    SgShapeGetNumPoints(s, 0, 0, &n);
    std::vector<SgSimplePoint> pts(static_cast<size_t>(n));
    if (n) SgShapeGetAllPoints(s, 0, nullptr, nullptr, pts.data(), nullptr, nullptr);
    return pts;
}

// Every expected point has a vertex of the result within the tolerance.
void expect_vertices(SgShape* s, const std::vector<SgSimplePoint>& expected, double tol)
{
    const auto got = points_of(s);
    for (const auto& e : expected) {
        double best = HUGE_VAL;
        for (const auto& g : got) best = fmin(best, hypot(g.x - e.x, g.y - e.y));
        EXPECT_LT(best, tol) << e.x << " " << e.y;
    }
}

Sh polygon(const SgCoordRef* cr, std::vector<SgSimplePoint> ring)
{
    Sh s = shape_in(cr);
    EXPECT_EQ(SgShapeGeneratePolygon(static_cast<int32_t>(ring.size()), 1, nullptr, ring.data(), nullptr, nullptr,
                                     s.get()),
              SG_SUCCESS);
    return s;
}

TEST(HorizonClip, DensifiedRingCounts)
{
    const Cr cr = plain_coordref(-400, -400, 1e6);
    qo_horizon rec{1, QO_HORIZON_ENVELOPE, 1, 0, 2, nullptr};
    struct Case {
        SgEnvelope box;
        int32_t points;
    } cases[] = {
        {{0, 0, 10.3, 5.7}, 33},  // 9 and 5 intermediate points a side
        {{0, 0, 0.4, 5.7}, 15},   // under half a degree wide: 2 * 5 + 5
        {{0, 0, 1.2, 1.2}, 9},    // one step: one point a side
    };
    for (const Case& c : cases) {
        const SgHorizonEntry entry{&rec, 1, c.box};
        SgShape* out = nullptr;
        ASSERT_EQ(S_HorizonEntry2Shape(&entry, cr.get(), SG_ENTITY_AREA, &out, M_PI / 180), SG_SUCCESS);
        Sh s(out);
        EXPECT_EQ(static_cast<int32_t>(points_of(s.get()).size()), c.points) << c.box.maxx;
        EXPECT_TRUE(s->flags & SG_FLAG_POINTS_GENERATED);
    }
    // Not an area: the plain rectangle.
    const SgHorizonEntry entry{&rec, 1, {0, 0, 10.3, 5.7}};
    SgShape* out = nullptr;
    ASSERT_EQ(S_HorizonEntry2Shape(&entry, cr.get(), SG_ENTITY_LINE, &out, M_PI / 180), SG_SUCCESS);
    Sh s(out);
    EXPECT_EQ(points_of(s.get()).size(), 5u);
}

TEST(HorizonClip, ReplicateShiftsAndOwnsCopies)
{
    double pts[] = {-180, -80, 180, 80};
    qo_horizon rec{1, QO_HORIZON_ENVELOPE, 1, QO_HORIZON_REPLICATE_BOTH, 2, pts};
    auto* list = static_cast<SgHorizonEntry*>(malloc(sizeof(SgHorizonEntry)));
    list[0] = SgHorizonEntry{&rec, 1, {-180, -80, 180, 80}};
    int32_t length = 1;
    ASSERT_EQ(S_ReplicateHorizon(0, 1, &list, &length, M_PI / 180), SG_SUCCESS);
    ASSERT_EQ(S_ReplicateHorizon(0, 2, &list, &length, M_PI / 180), SG_SUCCESS);
    EXPECT_EQ(S_ReplicateHorizon(0, 3, &list, &length, M_PI / 180), SG_INVALID_PARAM_VALUE);
    ASSERT_EQ(length, 3);
    EXPECT_NEAR(list[1].envelope.minx, -540, 1e-9);
    EXPECT_NEAR(list[1].horizon->points[2], -180, 1e-9);
    EXPECT_NEAR(list[2].envelope.maxx, 540, 1e-9);
    EXPECT_EQ(list[2].horizon->replicate, 0);
    EXPECT_EQ(list[2].borrowed, 0);
    EXPECT_EQ(pts[0], -180);  // the borrowed record is untouched
    S_FreeHorizonList(list, length);
}

// A horizon array built by hand: one element per entry, points copied into the array's own
// storage (the clips free it).
struct Element {
    int kind, inclusive, replicate;
    std::vector<double> points;
};

qo_horizon* hand_horizon(const std::vector<Element>& elements)
{
    qo_horizon* h = qo_horizon_allocate(static_cast<int>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        h[i].kind = e.kind;
        h[i].inclusive = e.inclusive;
        h[i].replicate = e.replicate;
        h[i].npoints = static_cast<int>(e.points.size() / 2);
        h[i].points = static_cast<double*>(qo_allocate_rtn(e.points.size() * sizeof(double), 0, 0));
        memcpy(h[i].points, e.points.data(), e.points.size() * sizeof(double));
    }
    return h;
}

SgEnvelope extent_of(SgShape* s)
{
    SgEnvelope e{};
    EXPECT_EQ(SgShapeGetExtent(s, 0, &e), SG_SUCCESS);
    return e;
}

// The projected clip: entries that miss the shape, a single inclusive envelope, one outline
// intersected or subtracted; the first record decides when nothing is left.
TEST(HorizonClip, ProjectedEntriesDecideCopyEmptyOrCut)
{
    const Cr cr = plain_coordref(-1000, -1000, 1000);
    const std::vector<SgSimplePoint> square{{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
    const std::vector<double> far_box{200, 200, 300, 300};
    const std::vector<double> right_ring{15, 0, 40, 0, 40, 40, 15, 40, 15, 0};
    struct Case {
        const char* what;
        std::vector<Element> horizon;
        int32_t points;  // 0: empty result
        double maxx;
    } cases[] = {
        {"strictly inside an inclusive envelope", {{QO_HORIZON_ENVELOPE, 1, 0, {0, 0, 100, 100}}}, 5, 20},
        {"missing every entry, first inclusive", {{QO_HORIZON_ENVELOPE, 1, 0, far_box}}, 0, 0},
        {"missing every entry, first exclusive", {{QO_HORIZON_ENVELOPE, 0, 0, far_box}}, 5, 20},
        {"cut by an inclusive envelope", {{QO_HORIZON_ENVELOPE, 1, 0, {0, 0, 15, 100}}}, 5, 15},
        {"an exclusive polygon subtracted", {{QO_HORIZON_POLYGON, 0, 0, right_ring}}, 5, 15},
        {"an envelope inside another dropped", {{QO_HORIZON_ENVELOPE, 1, 0, {0, 0, 100, 100}},
                                                 {QO_HORIZON_ENVELOPE, 1, 0, {5, 5, 15, 15}}}, 5, 20},
    };
    for (const Case& c : cases) {
        Sh src = polygon(cr.get(), square);
        Sh r = shape_in(cr.get());
        ASSERT_EQ(sgreproj::clip_projected_to(hand_horizon(c.horizon), src.get(), r.get()), SG_SUCCESS) << c.what;
        EXPECT_EQ(static_cast<int32_t>(points_of(r.get()).size()), c.points) << c.what;
        if (c.points) {
            EXPECT_DOUBLE_EQ(extent_of(r.get()).maxx, c.maxx) << c.what;
        }
    }
    // No horizon at all: the shape passes unclipped.
    Sh src = polygon(cr.get(), square);
    Sh r = shape_in(cr.get());
    ASSERT_EQ(sgreproj::clip_projected_to(nullptr, src.get(), r.get()), SG_SUCCESS);
    EXPECT_EQ(points_of(r.get()).size(), 5u);
}

// A horizon reaching 12.3 units below the source's false origin lowers the result's false
// origin by 13, so that its range holds the outline's lowest corner.
TEST(HorizonClip, ProjectedClipWidensFalseOrigin)
{
    const Cr cr = plain_coordref(-1000, -1000, 1000);
    Sh src = polygon(cr.get(), {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}});
    Sh r = shape_in(cr.get());
    const std::vector<double> ring{-1012.3, -500, 15, -500, 15, 500, -1012.3, 500, -1012.3, -500};
    ASSERT_EQ(sgreproj::clip_projected_to(hand_horizon({{QO_HORIZON_POLYGON, 1, 0, ring}}), src.get(), r.get()),
              SG_SUCCESS);
    EXPECT_DOUBLE_EQ(r->coordref->falsex, -1013);
    EXPECT_DOUBLE_EQ(r->coordref->falsey, -1000);
    const SgEnvelope e = extent_of(r.get());
    EXPECT_DOUBLE_EQ(e.minx, 10);
    EXPECT_DOUBLE_EQ(e.maxx, 15);
}

// An element valid also a turn east and west: a shape over 170 to 190 degrees meets the
// element and its eastern copy, whose union cuts it once, so nothing is lost at 180.
TEST(HorizonClip, GeographicReplicasKeepSeamCrossingShapes)
{
    const Cr cr = plain_coordref(-600, -100, 1e6);
    const std::vector<Element> world{{QO_HORIZON_ENVELOPE, 1, QO_HORIZON_REPLICATE_BOTH, {-180, -80, 180, 80}}};
    Sh area = polygon(cr.get(), {{170, 0}, {190, 0}, {190, 10}, {170, 10}, {170, 0}});
    Sh r = shape_in(cr.get());
    ASSERT_EQ(sgreproj::clip_geographic_to(hand_horizon(world), M_PI / 180, area.get(), r.get()), SG_SUCCESS);
    SgEnvelope e = extent_of(r.get());
    EXPECT_DOUBLE_EQ(e.minx, 170);
    EXPECT_DOUBLE_EQ(e.maxx, 190);
    double a = 0;
    SgShapeGetArea(r.get(), 0, &a);
    EXPECT_NEAR(a, 200, 1e-6);
    // Without the replicas the same area stops at 180.
    const std::vector<Element> plain{{QO_HORIZON_ENVELOPE, 1, 0, {-180, -80, 180, 80}}};
    ASSERT_EQ(sgreproj::clip_geographic_to(hand_horizon(plain), M_PI / 180, area.get(), r.get()), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(extent_of(r.get()).maxx, 180);
}

// The world box of a geographic system starts at its false origin when that lies inside the
// half turn; origins are in the system's unit, here radians.
TEST(HorizonClip, WorldBoxInTheSystemsUnit)
{
    SgCoordRef* raw = nullptr;
    SgCoordRefCreate(&raw);
    Cr cr(raw);
    ASSERT_EQ(SgCoordRefSetByDescription(cr.get(), "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID["
                                                   "\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                                                   "UNIT[\"Radian\",1.0]]"),
              SG_SUCCESS);
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), -4, -2, 1e9), SG_SUCCESS);
    Sh line = shape_in(cr.get());
    const SgSimplePoint pts[] = {{-3.5, 0.1}, {3.5, 0.2}};
    ASSERT_EQ(SgShapeGenerateLine(2, 1, nullptr, pts, nullptr, nullptr, line.get()), SG_SUCCESS);
    Sh r = shape_in(cr.get());
    ASSERT_EQ(S_ClipGeographicToHorizon(line.get(), r.get()), SG_SUCCESS);
    const SgEnvelope e = extent_of(r.get());
    EXPECT_NEAR(e.minx, -M_PI, 1e-8);
    EXPECT_NEAR(e.maxx, M_PI, 1e-8);
}

// Unprojected longitudes run on across the seam: a zone-60 line from 179 to 181 degrees east
// stays whole in the intermediate of a projected target, and for a geographic target it is
// appended once more a turn west, so that the world clip keeps both halves.
TEST(ShapeProjection, UnwrapsAndReplicatesAcrossTheSeam)
{
    const Cr z60 = coordref_by_id(32660);
    Sh src = shape_in(z60.get());
    const SgSimplePoint pts[] = {{722561.7365, 110597.9725}, {945396.684, 110801.8325}};
    ASSERT_EQ(SgShapeGenerateLine(2, 1, nullptr, pts, nullptr, nullptr, src.get()), SG_SUCCESS);
    const Cr merc = coordref_by_id(3857);
    Sh g = shape_in(merc.get());
    ASSERT_EQ(S_ShapeProjectToGCS(src.get(), merc.get(), nullptr, SG_DATUM_NONE, g.get()), SG_SUCCESS);
    auto got = points_of(g.get());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].x, 179, 1e-6);
    EXPECT_NEAR(got[1].x, 181, 1e-6);
    const Cr geo = coordref_by_id(4326);
    Cr wide = coordref_by_id(4326);
    SgCoordRefSetXY(wide.get(), -600, -400, 1e9);
    Sh g2 = shape_in(geo.get());
    ASSERT_EQ(S_ShapeProjectToGCS(src.get(), wide.get(), nullptr, SG_DATUM_NONE, g2.get()), SG_SUCCESS);
    EXPECT_EQ(g2->entity, SG_ENTITY_MULTIPART | SG_ENTITY_LINE);
    const SgEnvelope e = extent_of(g2.get());
    EXPECT_NEAR(e.minx, -181, 1e-6);
    EXPECT_NEAR(e.maxx, 181, 1e-6);
}

TEST(ChangeCoordRef, EntryChecksAndNil)
{
    const Cr geo = coordref_by_id(4326);
    const Cr plain = plain_coordref(0, 0, 1000);
    Sh src = shape_in(geo.get());
    const SgSimplePoint p{9, 45};
    ASSERT_EQ(SgShapeGeneratePoint(1, &p, nullptr, nullptr, src.get()), SG_SUCCESS);
    Sh out = shape_in(plain.get());
    // One side without a system: refused, result untouched.
    EXPECT_EQ(SgShapeChangeCoordRef(src.get(), plain.get(), nullptr, out.get()), SG_COORDREFS_INCOMPATIBLE);
    EXPECT_EQ(SgShapeChangeCoordRef(src.get(), geo.get(), nullptr, src.get()), SG_INVALID_POINTER);
    // A nil source gives a nil result in the target coordinate reference.
    Sh nil = shape_in(geo.get());
    const Cr utm = coordref_by_id(32632);
    Sh r = shape_in(geo.get());
    EXPECT_EQ(SgShapeChangeCoordRef(nil.get(), utm.get(), nullptr, r.get()), SG_SUCCESS);
    EXPECT_EQ(r->entity, SG_ENTITY_NIL);
    EXPECT_TRUE(qo_projcs_p(r->coordref->coordsys));
    // Different geographic systems without a transformation.
    const Cr nad27 = coordref_by_id(4267);
    EXPECT_EQ(SgShapeChangeCoordRef(src.get(), nad27.get(), nullptr, r.get()), SG_COORDREFS_INCOMPATIBLE);
    EXPECT_EQ(r->entity, SG_ENTITY_NIL);
}

// The transformation takes part only where it connects the two sides: between equal systems
// it goes unused, and one side without a system leaves the result as it was.
TEST(ChangeCoordRef, TransformationUseAndUntouchedResult)
{
    auto* gt = static_cast<qo_geogtran*>(qo_factory_geogtran(1173));  // NAD27 -> WGS 84
    ASSERT_NE(gt, nullptr);
    const Cr a = coordref_by_id(4326);
    Cr b = coordref_by_id(4326);
    SgCoordRefSetXY(b.get(), -200, -100, 1e7);
    Sh src = shape_in(a.get());
    const SgSimplePoint p{-100, 40};
    ASSERT_EQ(SgShapeGeneratePoint(1, &p, nullptr, nullptr, src.get()), SG_SUCCESS);
    Sh r = shape_in(a.get());
    ASSERT_EQ(SgShapeChangeCoordRef(src.get(), b.get(), gt, r.get()), SG_SUCCESS);
    auto pts = points_of(r.get());
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_DOUBLE_EQ(pts[0].x, -100);
    EXPECT_DOUBLE_EQ(pts[0].y, 40);
    // A target without a system: -2020 and the result keeps its point.
    const Cr plain = plain_coordref(-1000, -1000, 1000);
    EXPECT_EQ(SgShapeChangeCoordRef(src.get(), plain.get(), gt, r.get()), SG_COORDREFS_INCOMPATIBLE);
    EXPECT_EQ(points_of(r.get()).size(), 1u);
    // A point on the antimeridian is cut off before the datum change; the other one moves.
    const Cr nad27 = coordref_by_id(4267);
    Sh multi = shape_in(nad27.get());
    const SgSimplePoint mp[] = {{-100, 40}, {180, 10}};
    ASSERT_EQ(SgShapeGeneratePoint(2, mp, nullptr, nullptr, multi.get()), SG_SUCCESS);
    ASSERT_EQ(SgShapeChangeCoordRef(multi.get(), a.get(), gt, r.get()), SG_SUCCESS);
    pts = points_of(r.get());
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0].x, -100.000417622, 1e-8);
    qo_geogtran_del(gt);
}

TEST(ChangeCoordRef, SameSystemRecodesIntegersOnly)
{
    Cr a = coordref_by_id(4326);
    SgCoordRefSetZ(a.get(), -100, 1000);
    Cr b = coordref_by_id(4326);
    SgCoordRefSetXY(b.get(), -200, -100, 1e7);
    SgCoordRefSetZ(b.get(), -50, 10);
    Sh src = shape_in(a.get());
    const SgSimplePoint p{9.25, 45.5};
    const double z = 12.5;
    ASSERT_EQ(SgShapeGeneratePoint(1, &p, &z, nullptr, src.get()), SG_SUCCESS);
    Sh r = shape_in(a.get());
    ASSERT_EQ(SgShapeChangeCoordRef(src.get(), b.get(), nullptr, r.get()), SG_SUCCESS);
    EXPECT_EQ(r->points[0].x, static_cast<int64_t>((9.25 + 200) * 1e7 + 0.5));
    EXPECT_EQ(r->zvalues[0], static_cast<int64_t>((12.5 + 50) * 10 + 0.5));
    // A value outside the target's range.
    Cr narrow = coordref_by_id(4326);
    SgCoordRefSetXY(narrow.get(), 20, 0, 1e7);
    EXPECT_EQ(SgShapeChangeCoordRef(src.get(), narrow.get(), nullptr, r.get()), SG_COORD_OUT_OF_RANGE);
    EXPECT_EQ(r->entity, SG_ENTITY_NIL);
}

// Vertices of cs2cs EPSG:32632 EPSG:32633 (and EPSG:4326 EPSG:32632) of the corners used.
TEST(ChangeCoordRef, UtmZonesAgreeWithProj)
{
    const Cr z32 = coordref_by_id(32632);
    const Cr z33 = coordref_by_id(32633);
    Sh src = polygon(z32.get(), {{697038.328, 4985991.017}, {775853.729, 4988911.839}, {771007.383, 5100005.452},
                                 {693578.719, 5097086.384}, {697038.328, 4985991.017}});
    Sh r = shape_in(z33.get());
    ASSERT_EQ(SgShapeChangeCoordRef(src.get(), z33.get(), nullptr, r.get()), SG_SUCCESS);
    expect_vertices(r.get(), {{224146.271, 4988911.839}, {302961.672, 4985991.017}, {306421.281, 5097086.384},
                              {228992.617, 5100005.452}},
                    0.01);
    const Cr geo = coordref_by_id(4326);
    Sh g = polygon(geo.get(), {{11.5, 45}, {12.5, 45}, {12.5, 46}, {11.5, 46}, {11.5, 45}});
    ASSERT_EQ(SgShapeChangeCoordRef(g.get(), z32.get(), nullptr, r.get()), SG_SUCCESS);
    expect_vertices(r.get(), {{697038.328, 4985991.017}, {775853.729, 4988911.839}, {771007.383, 5100005.452},
                              {693578.719, 5097086.384}},
                    0.001);
}

// Lines and areas between factory systems beside cs2cs (EPSG axis order swapped to x/y): each
// vertex within 1 mm plus one system unit, by the default route and by the simple one. The
// geographic intermediate of both routes is a 64-bit coding: coded in 32 bits, its 1082-degree
// range leaves steps of about 5 cm, and vertices moved by up to 3 cm.
TEST(ChangeCoordRef, VerticesAgreeWithCs2cs)
{
    struct Case {
        int from, to;
        bool area;
        std::vector<SgSimplePoint> in, out;
    } cases[] = {
        {4326, 32632, false, {{6.25, 44.5}, {8.75, 47.25}, {11.9, 41.1}, {13.6, 52.3}},
         {{281379.6051, 4931087.9424}, {481082.4474, 5232976.6195}, {743539.7495, 4553911.5873},
          {813592.2046, 5804375.5519}}},
        {4326, 32632, true, {{11.5, 45}, {12.5, 45}, {12.5, 46}, {11.5, 46}, {11.5, 45}},
         {{697038.3282, 4985991.0174}, {775853.7290, 4988911.8386}, {771007.3829, 5100005.4520},
          {693578.7190, 5097086.3841}}},
        {4326, 3857, false, {{-170.5, -60.25}, {-45.3, 10.7}, {9, 45}, {120.75, 70.5}},
         {{-18979973.1803, -8455609.2034}, {-5042772.9329, 1198103.0406}, {1001875.4171, 5621521.4862},
          {13441828.5133, 11233438.6799}}},
        {32632, 4326, false, {{250000.5, 4500000.25}, {705000.75, 5210000.5}, {520000, 6950000}, {300000, 5000000}},
         {{6.0448276978, 40.6130326825}, {11.6971309249, 47.0117488409}, {9.3905798124, 62.6800257389},
          {6.4568765102, 45.1251538476}}},
    };
    for (const bool simple : {false, true}) {
        if (simple) setenv(SG_ENV_SIMPLE_PROJECT, "1", 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << (simple ? " simple" : ""));
            const Cr a = coordref_by_id(c.from);
            const Cr b = coordref_by_id(c.to);
            Sh src = shape_in(a.get());
            const auto n = static_cast<int32_t>(c.in.size());
            ASSERT_EQ(c.area ? SgShapeGeneratePolygon(n, 1, nullptr, c.in.data(), nullptr, nullptr, src.get())
                             : SgShapeGenerateLine(n, 1, nullptr, c.in.data(), nullptr, nullptr, src.get()),
                      SG_SUCCESS);
            Sh r = shape_in(b.get());
            ASSERT_EQ(SgShapeChangeCoordRef(src.get(), b.get(), nullptr, r.get()), SG_SUCCESS);
            // A millimetre in degrees is about 9e-9; one system unit is 1e-9 degree or 0.1 mm.
            expect_vertices(r.get(), c.out, c.to == 4326 ? 1e-8 : 1.1e-3);
        }
        unsetenv(SG_ENV_SIMPLE_PROJECT);
    }
}

// Zone 32's geographic horizon runs from -36 degrees, zone 33's from -30: an area from -33 to
// -25 degrees passes into zone 32 whole and is cut at -30 degrees on its way into zone 33.
TEST(ChangeCoordRef, PartOutsideTheTargetsHorizonIsCut)
{
    const Cr geo = coordref_by_id(4326);
    const Cr z32 = coordref_by_id(32632);
    const Cr z33 = coordref_by_id(32633);
    Sh src = polygon(geo.get(), {{-33, 10}, {-25, 10}, {-25, 20}, {-33, 20}, {-33, 10}});
    Sh in32 = shape_in(z32.get()), in33 = shape_in(z33.get()), back = shape_in(geo.get());
    ASSERT_EQ(SgShapeChangeCoordRef(src.get(), z32.get(), nullptr, in32.get()), SG_SUCCESS);
    ASSERT_EQ(SgShapeChangeCoordRef(in32.get(), geo.get(), nullptr, back.get()), SG_SUCCESS);
    EXPECT_NEAR(extent_of(back.get()).minx, -33, 1e-6);
    ASSERT_EQ(SgShapeChangeCoordRef(in32.get(), z33.get(), nullptr, in33.get()), SG_SUCCESS);
    ASSERT_EQ(SgShapeChangeCoordRef(in33.get(), geo.get(), nullptr, back.get()), SG_SUCCESS);
    const SgEnvelope e = extent_of(back.get());
    EXPECT_NEAR(e.minx, -30, 1e-6);
    EXPECT_NEAR(e.maxx, -25, 1e-6);
    EXPECT_NEAR(e.maxy, 20, 1e-6);
}

TEST(ChangeCoordRef, GeographicAreaCutAtSeamForGeographicTarget)
{
    // A projected line across the antimeridian comes back as two pieces on either side.
    const Cr merc = coordref_by_id(3857);
    const Cr geo = coordref_by_id(4326);
    Sh src = polygon(merc.get(), {{18924313.4, 1000000}, {20037508.34 + 1113194.9, 1000000},
                                  {20037508.34 + 1113194.9, 2000000}, {18924313.4, 2000000}, {18924313.4, 1000000}});
    Sh r = shape_in(geo.get());
    const SgStatus st = SgShapeChangeCoordRef(src.get(), geo.get(), nullptr, r.get());
    if (st == SG_SUCCESS) {
        SgEnvelope e;
        SgShapeGetExtent(r.get(), 0, &e);
        EXPECT_LE(e.maxx, 180.0 + 1e-6);
        EXPECT_GE(e.minx, -180.0 - 1e-6);
    }
}

TEST(ChangeCoordRef, DatumChangeThroughTransformation1173)
{
    const Cr nad27 = coordref_by_id(4267);
    const Cr wgs = coordref_by_id(4326);
    auto* gt = static_cast<qo_geogtran*>(qo_factory_geogtran(1173));
    ASSERT_NE(gt, nullptr);
    Sh src = shape_in(nad27.get());
    const SgSimplePoint p{-100, 40};
    ASSERT_EQ(SgShapeGeneratePoint(1, &p, nullptr, nullptr, src.get()), SG_SUCCESS);
    Sh r = shape_in(wgs.get());
    ASSERT_EQ(SgShapeChangeCoordRef(src.get(), wgs.get(), gt, r.get()), SG_SUCCESS);
    const auto pts = points_of(r.get());
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0].x, -100.000417622, 1e-8);
    EXPECT_NEAR(pts[0].y, 40.000009483, 1e-8);
    // Reverse direction, and a transformation that matches neither side.
    ASSERT_EQ(SgShapeChangeCoordRef(r.get(), nad27.get(), gt, src.get()), SG_SUCCESS);
    const Cr etrs = coordref_by_id(4258);
    EXPECT_EQ(SgShapeChangeCoordRef(r.get(), etrs.get(), gt, src.get()), SG_COORDREFS_INCOMPATIBLE);
    qo_geogtran_del(gt);
}

// The boxes of the simple route: replicas a turn west and east, clamped at 361 degrees and
// dropped when nothing is left there; excluded regions and polygon horizons give no box.
TEST(SimpleRoute, HorizonBoxes)
{
    struct Case {
        const char* what;
        std::vector<Element> horizon;
        std::vector<SgEnvelope> boxes;
    } cases[] = {
        {"world, both replicas", {{QO_HORIZON_ENVELOPE, 1, QO_HORIZON_REPLICATE_BOTH, {-180, -80, 180, 80}}},
         {{-180, -80, 180, 80}, {-361, -80, -180, 80}, {180, -80, 361, 80}}},
        {"east replica beyond 361 dropped", {{QO_HORIZON_ENVELOPE, 1, QO_HORIZON_REPLICATE_EAST, {100, 0, 200, 10}}},
         {{100, 0, 200, 10}}},
        {"east replica straddling 361 cut", {{QO_HORIZON_ENVELOPE, 1, QO_HORIZON_REPLICATE_EAST, {-20, 0, 50, 10}}},
         {{-20, 0, 50, 10}, {340, 0, 361, 10}}},
        {"corners in any order", {{QO_HORIZON_ENVELOPE, 1, 0, {50, 10, -20, 0}}}, {{-20, 0, 50, 10}}},
        {"excluded region left out", {{QO_HORIZON_ENVELOPE, 1, 0, {-20, 0, 50, 10}},
                                      {QO_HORIZON_ENVELOPE, 0, QO_HORIZON_REPLICATE_BOTH, {0, 0, 10, 10}}},
         {{-20, 0, 50, 10}}},
        {"polygon first", {{QO_HORIZON_POLYGON, 1, 0, {0, 0, 10, 0, 10, 10, 0, 0}},
                           {QO_HORIZON_ENVELOPE, 1, 0, {-20, 0, 50, 10}}},
         {}},
    };
    for (const Case& c : cases) {
        const auto boxes = sgreproj::simple_route_boxes(hand_horizon(c.horizon), M_PI / 180);
        ASSERT_EQ(boxes.size(), c.boxes.size()) << c.what;
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_NEAR(boxes[i].minx, c.boxes[i].minx, 1e-9) << c.what << " " << i;
            EXPECT_NEAR(boxes[i].maxx, c.boxes[i].maxx, 1e-9) << c.what << " " << i;
            EXPECT_EQ(boxes[i].miny, c.boxes[i].miny) << c.what << " " << i;
            EXPECT_EQ(boxes[i].maxy, c.boxes[i].maxy) << c.what << " " << i;
        }
    }
}

// The simple route: 32632's geographic horizon is the box -36 to 54 degrees, valid also a turn
// east and west; an orthographic view's is a polygon, which gives no box.
TEST(SimpleRoute, PartsCutPerBoxOrProjectedWhole)
{
    setenv(SG_ENV_SIMPLE_PROJECT, "1", 1);
    const Cr geo = coordref_by_id(4326);
    const Cr utm = coordref_by_id(32632);
    // A line from 340 to 360.5 degrees meets only the eastern copy, cut at 361 to fit the
    // temporary coding.
    Sh line = shape_in(geo.get());
    const SgSimplePoint lp[] = {{340, 45}, {360.5, 45}};
    ASSERT_EQ(SgShapeGenerateLine(2, 1, nullptr, lp, nullptr, nullptr, line.get()), SG_SUCCESS);
    Sh r = shape_in(utm.get());
    EXPECT_EQ(SgShapeChangeCoordRef(line.get(), utm.get(), nullptr, r.get()), SG_SUCCESS);
    EXPECT_NEAR(extent_of(r.get()).maxx, -169925.9030, 0.01);  // cs2cs of (45, 0.5)
    // Two parts: the first meets the box and its eastern copy, the second the box alone.
    Sh area = shape_in(geo.get());
    const SgSimplePoint ap[] = {{50, 0}, {330, 0}, {330, 10}, {50, 10}, {50, 0},
                                {0, 20}, {10, 20}, {10, 30}, {0, 30}, {0, 20}};
    const int32_t offsets[] = {0, 5};
    ASSERT_EQ(SgShapeGeneratePolygon(10, 2, offsets, ap, nullptr, nullptr, area.get()), SG_SUCCESS);
    ASSERT_EQ(SgShapeChangeCoordRef(area.get(), utm.get(), nullptr, r.get()), SG_SUCCESS);
    int32_t parts = 0, rings = 0;
    SgShapeGetNumParts(r.get(), &parts, &rings);
    EXPECT_EQ(parts, 3);
    // No boxes: the part is projected whole, every vertex kept.
    const std::string gcs = "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                            "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    const Cr ortho = plain_coordref(-7e6, -7e6, 1e4);
    ASSERT_EQ(SgCoordRefSetByDescription(ortho.get(), ("PROJCS[\"Ortho\"," + gcs +
                                                       ",PROJECTION[\"Orthographic\"],PARAMETER[\"False_Easting\","
                                                       "0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\""
                                                       "Longitude_Of_Center\",10.0],PARAMETER[\"Latitude_Of_Center\","
                                                       "50.0],UNIT[\"Meter\",1.0]]")
                                                          .c_str()),
              SG_SUCCESS);
    const Cr wgs = plain_coordref(-400, -400, 1e9);
    ASSERT_EQ(SgCoordRefSetByDescription(wgs.get(), gcs.c_str()), SG_SUCCESS);
    Sh box = polygon(wgs.get(), {{-5, 40}, {25, 40}, {25, 60}, {-5, 60}, {-5, 40}});
    Sh r2 = shape_in(ortho.get());
    EXPECT_EQ(SgShapeChangeCoordRef(box.get(), ortho.get(), nullptr, r2.get()), SG_SUCCESS);
    EXPECT_EQ(points_of(r2.get()).size(), 5u);
    unsetenv(SG_ENV_SIMPLE_PROJECT);
}

}  // namespace

namespace {

// The two results hold the same shape, byte for byte: type, points, z and m, envelope, flags
// and the integer coding of their coordinate references.
void expect_identical(const SgShape* a, const SgShape* b)
{
    ASSERT_EQ(a->entity, b->entity);
    ASSERT_EQ(a->numpts, b->numpts);
    EXPECT_EQ(a->flags, b->flags);
    EXPECT_EQ(memcmp(&a->area, &b->area, sizeof a->area), 0) << a->area << " " << b->area;
    EXPECT_EQ(memcmp(&a->length, &b->length, sizeof a->length), 0) << a->length << " " << b->length;
    EXPECT_EQ(memcmp(&a->envelope, &b->envelope, sizeof a->envelope), 0);
    const size_t n = static_cast<size_t>(a->numpts);
    if (n) {
        EXPECT_EQ(memcmp(a->points, b->points, n * sizeof *a->points), 0);
    }
    ASSERT_EQ(a->zvalues == nullptr, b->zvalues == nullptr);
    if (n && a->zvalues) {
        EXPECT_EQ(memcmp(a->zvalues, b->zvalues, n * sizeof *a->zvalues), 0);
    }
    ASSERT_EQ(a->mvalues == nullptr, b->mvalues == nullptr);
    if (n && a->mvalues) {
        EXPECT_EQ(memcmp(a->mvalues, b->mvalues, n * sizeof *a->mvalues), 0);
    }
    const SgCoordRef& ca = *a->coordref;
    const SgCoordRef& cb = *b->coordref;
    EXPECT_EQ(ca.falsex, cb.falsex);
    EXPECT_EQ(ca.falsey, cb.falsey);
    EXPECT_EQ(ca.xyunits, cb.xyunits);
    EXPECT_EQ(ca.falsez, cb.falsez);
    EXPECT_EQ(ca.zunits, cb.zunits);
    EXPECT_EQ(ca.precision_flags, cb.precision_flags);
    EXPECT_TRUE(qo_coordsys_eq(ca.coordsys, cb.coordsys));
}

struct ShapeCase {
    const char* what;
    int32_t entity;  // base type: 1 points, 2 line, 4 simple line, 8 area
    std::vector<int32_t> offsets;
    std::vector<SgSimplePoint> points;  // degrees
    bool measured = false;              // points: with z and m values
    bool in_zone_32 = false;            // points in metres of zone 32, for routes out of it only
};

Sh build(const SgCoordRef* cr, const ShapeCase& c)
{
    Sh s = shape_in(cr);
    const auto n = static_cast<int32_t>(c.points.size());
    const auto parts = static_cast<int32_t>(c.offsets.size());
    std::vector<double> z(c.points.size());
    for (size_t i = 0; i < z.size(); ++i) z[i] = 10.0 * static_cast<double>(i);
    SgStatus st = SG_SUCCESS;
    std::vector<double> m(c.points.size(), 7.5);
    if (c.entity == SG_ENTITY_POINT)
        st = SgShapeGeneratePoint(n, c.points.data(), c.measured ? z.data() : nullptr, c.measured ? m.data() : nullptr,
                                  s.get());
    else if (c.entity == SG_ENTITY_LINE)
        st = SgShapeGenerateLine(n, parts, c.offsets.data(), c.points.data(), z.data(), nullptr, s.get());
    else if (c.entity == SG_ENTITY_SIMPLE_LINE)
        st = SgShapeGenerateSimpleLine(n, parts, c.offsets.data(), c.points.data(), nullptr, nullptr, s.get());
    else st = SgShapeGeneratePolygon(n, parts, c.offsets.data(), c.points.data(), nullptr, nullptr, s.get());
    EXPECT_EQ(st, SG_SUCCESS) << c.what;
    return s;
}

// Horizons and outlines kept from one call to the next, and the short cuts for shapes well
// inside a horizon, change nothing: every shape, converted again and again through one cache
// (so that later calls meet what earlier ones kept), equals the conversion made afresh, on
// the default route and, in the middle one of three rounds, on the simple route.
TEST(ChangeCoordRef, CachedHorizonsGiveIdenticalResults)
{
    const std::vector<ShapeCase> shapes = {
        {"point inside", 1, {0}, {{9, 45}}},
        {"point outside zone 32", 1, {0}, {{100, 45}}},
        {"point near the pole", 1, {0}, {{9, 84.5}}},
        {"point with z and m", 1, {0}, {{9.5, 45.5}}, true},
        {"points off the coding grid", 1, {0}, {{9.123456789012345, 45.98765432109876}}},
        {"point off the coding grid, with z and m", 1, {0}, {{7.3, 44.1}}, true},
        {"point outside zone 32, with z and m", 1, {0}, {{100, 45}}, true},
        {"point on the antimeridian", 1, {0}, {{180, 0}}},
        {"point on the antimeridian, west", 1, {0}, {{-180, 0}}},
        {"point at the pole", 1, {0}, {{9, 90}}},
        {"point far south", 1, {0}, {{12, -89.5}}},
        {"point on the equator at the zone's edge", 1, {0}, {{12, 0}}},
        {"point at the origin", 1, {0}, {{0, 0}}},
        {"zone 32 point east of its horizon", 1, {0}, {{7000000, 1000000}}, false, true},
        {"zone 32 point in its horizon's box, off its ring", 1, {0}, {{6000000, 9000000}}, false, true},
        {"zone 32 point far east within its horizon", 1, {0}, {{4500000, 5000000}}, false, true},
        {"zone 32 point far north", 1, {0}, {{500000, 9990000}}, false, true},
        {"zone 32 point within", 1, {0}, {{612345.678, 5012345.678}}, false, true},
        {"zone 32 point within, with z and m", 1, {0}, {{612345.678, 5012345.678}}, true, true},
        {"zone 32 point far east within its horizon, with z and m", 1, {0}, {{4500000, 5000000}}, true, true},
        {"zone 32 point east of its horizon, with z and m", 1, {0}, {{7000000, 1000000}}, true, true},
        {"zone 32 points inside, near the edge and outside, with z and m", 1, {0},
         {{612345.678, 5012345.678}, {4500000, 5000000}, {7000000, 1000000}, {-2500000, 3000000}}, true, true},
        {"zone 32 area with a hole", 8, {0, 5},
         {{400000, 4900000}, {700000, 4900000}, {700000, 5200000}, {400000, 5200000}, {400000, 4900000},
          {500000, 5000000}, {500000, 5100000}, {600000, 5100000}, {600000, 5000000}, {500000, 5000000}},
         false, true},
        {"zone 32 area far east, near its horizon's ring", 8, {0},
         {{4400000, 4900000}, {4600000, 4900000}, {4600000, 5100000}, {4400000, 5100000}, {4400000, 4900000}},
         false, true},
        {"zone 32 line reaching past its horizon", 2, {0}, {{500000, 5000000}, {6500000, 5000000}}, false, true},
        {"zone 32 lines, one within and one far east", 2, {0, 2},
         {{450000, 4950000}, {550000, 5050000}, {4400000, 4900000}, {4500000, 5000000}}, false, true},
        {"multipoint, one outside", 1, {0}, {{9, 45}, {10.5, 46}, {60, 45}, {8, 44}}},
        {"line inside", 2, {0}, {{8, 44}, {10, 46}, {9, 47}}},
        {"line straddling", 2, {0}, {{40, 45}, {70, 45.5}}},
        {"two lines", 2, {0, 2}, {{7, 40}, {8, 41}, {12, 50}, {11, 51}}},
        {"area with a hole", 8, {0, 5},
         {{8, 44}, {11, 44}, {11, 47}, {8, 47}, {8, 44}, {9, 45}, {9, 46}, {10, 46}, {10, 45}, {9, 45}}},
        {"two areas", 8, {0, 5},
         {{7, 40}, {8, 40}, {8, 41}, {7, 41}, {7, 40}, {12, 50}, {13, 50}, {13, 51}, {12, 51}, {12, 50}}},
        {"areas listed north first, rings begun at their top right, a hole in the second", 8, {0, 5, 10},
         {{13, 51}, {12, 51}, {12, 50}, {13, 50}, {13, 51}, {10, 46}, {6, 46}, {6, 41}, {10, 41}, {10, 46},
          {9, 45}, {9, 43}, {7, 43}, {7, 45}, {9, 45}}},
        {"area straddling", 8, {0}, {{40, 10}, {70, 10}, {70, 20}, {40, 20}, {40, 10}}},
        {"area outside", 8, {0}, {{100, 10}, {110, 10}, {110, 20}, {100, 20}, {100, 10}}},
    };
    struct Route {
        int from, to;
    } routes[] = {{4326, 32632}, {4326, 3857}, {32632, 4326}, {32632, 32633}, {32632, 3857}};
    const Cr geo = coordref_by_id(4326);
    SgHorizonCache* cache = nullptr;
    ASSERT_EQ(SgsHorizonCacheCreate(&cache), SG_SUCCESS);
    for (int round = 0; round < 3; ++round) {
        for (const Route& r : routes) {
            const Cr from = coordref_by_id(r.from);
            const Cr to = coordref_by_id(r.to);
            for (const ShapeCase& c : shapes) {
                if (c.in_zone_32 && r.from != 32632) continue;
                SCOPED_TRACE(testing::Message() << r.from << " -> " << r.to << ", " << c.what << ", round " << round);
                Sh src = build(c.in_zone_32 ? from.get() : geo.get(), c);
                if (r.from != 4326 && !c.in_zone_32) {
                    Sh moved = shape_in(from.get());
                    ASSERT_EQ(SgShapeChangeCoordRef(src.get(), from.get(), nullptr, moved.get()), SG_SUCCESS);
                    src = std::move(moved);
                }
                // Both routes: the second round takes the simple one.
                if (round == 1) setenv(SG_ENV_SIMPLE_PROJECT, "1", 1);
                Sh fresh = shape_in(to.get());
                Sh kept = shape_in(to.get());
                const SgStatus want = SgShapeChangeCoordRef(src.get(), to.get(), nullptr, fresh.get());
                const SgStatus got = SgShapeChangeCoordRefCached(src.get(), to.get(), nullptr, kept.get(), cache);
                // A source whose extent is marked stale is read through a copy, not in place.
                Sh stale = shape_in(src->coordref);
                ASSERT_EQ(SgsShapeDuplicate(src.get(), stale.get()), SG_SUCCESS);
                SgsShapeSetExtentFlag(stale.get(), 0);
                Sh copied = shape_in(to.get());
                const SgStatus via_copy = SgShapeChangeCoordRef(stale.get(), to.get(), nullptr, copied.get());
                unsetenv(SG_ENV_SIMPLE_PROJECT);
                ASSERT_EQ(got, want);
                expect_identical(fresh.get(), kept.get());
                ASSERT_EQ(via_copy, want);
                expect_identical(fresh.get(), copied.get());
            }
        }
    }
    SgsHorizonCacheFree(cache);
}

// A converted shape is left as verification leaves a shape: verifying it once more changes
// nothing, neither its entries nor its type, envelope, length, area or flags (where it holds
// them). A point or line converted whole skips the final verification, so this holds only if
// building it left the same record.
TEST(ChangeCoordRef, ResultIsAsVerificationLeavesIt)
{
    const std::vector<ShapeCase> shapes = {
        {"point", 1, {0}, {{9, 45}}},
        {"multipoint", 1, {0}, {{9, 45}, {10.5, 46}, {8, 44}}},
        {"line", 2, {0}, {{8, 44}, {10, 46}, {9, 47}}},
        {"line with repeated points", 2, {0}, {{8, 44}, {8, 44}, {10, 46}, {10, 46}, {10, 46}, {9, 47}}},
        {"line crossing itself", 2, {0}, {{8, 44}, {10, 46}, {10, 44}, {8, 46}}},
        {"two lines", 2, {0, 2}, {{7, 40}, {8, 41}, {12, 50}, {11, 51}}},
        {"simple line", 4, {0}, {{8, 44}, {9, 44.5}, {10, 46}, {9, 47}}},
        {"line straddling", 2, {0}, {{40, 45}, {70, 45.5}}},
        {"area with a hole", 8, {0, 5},
         {{8, 44}, {11, 44}, {11, 47}, {8, 47}, {8, 44}, {9, 45}, {9, 46}, {10, 46}, {10, 45}, {9, 45}}},
        {"area, ring begun at its top right, listed clockwise", 8, {0},
         {{11, 47}, {11, 44}, {8, 44}, {8, 47}, {11, 47}}},
        {"two areas, north first", 8, {0, 5},
         {{12, 50}, {13, 50}, {13, 51}, {12, 51}, {12, 50}, {7, 40}, {8, 40}, {8, 41}, {7, 41}, {7, 40}}},
        {"area straddling", 8, {0}, {{40, 10}, {70, 10}, {70, 20}, {40, 20}, {40, 10}}},
    };
    struct Route {
        int from, to;
    } routes[] = {{4326, 32632}, {4326, 3857}, {32632, 4326}, {32632, 32633}, {3857, 32632}};
    const Cr geo = coordref_by_id(4326);
    for (const Route& r : routes) {
        const Cr from = coordref_by_id(r.from);
        const Cr to = coordref_by_id(r.to);
        for (const ShapeCase& c : shapes) {
            SCOPED_TRACE(testing::Message() << r.from << " -> " << r.to << ", " << c.what);
            Sh src = build(geo.get(), c);
            if (r.from != 4326) {
                Sh moved = shape_in(from.get());
                ASSERT_EQ(SgShapeChangeCoordRef(src.get(), from.get(), nullptr, moved.get()), SG_SUCCESS);
                src = std::move(moved);
            }
            Sh out = shape_in(to.get());
            ASSERT_EQ(SgShapeChangeCoordRef(src.get(), to.get(), nullptr, out.get()), SG_SUCCESS);
            Sh again = shape_in(to.get());
            ASSERT_EQ(SgsShapeDuplicate(out.get(), again.get()), SG_SUCCESS);
            ASSERT_EQ(SgsShapeVerify(again.get()), SG_SUCCESS);
            if (!(out->flags & SG_FLAG_CALC_MASK)) {
                // Derived values left uncomputed (as the geographic clip leaves them): only
                // the entries, type and envelope are compared.
                again->flags = out->flags;
                again->area = out->area;
                again->length = out->length;
            }
            expect_identical(out.get(), again.get());
            EXPECT_FALSE(out->entity == SG_ENTITY_NIL);
        }
    }
}

}  // namespace


namespace {

struct Measured {
    std::vector<SgSimplePoint> xy;
    std::vector<double> z, m;
};

Measured measured_points_of(SgShape* s)
{
    int32_t n = 0;
    SgShapeGetNumPoints(s, 0, 0, &n);
    Measured out{std::vector<SgSimplePoint>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n)),
                 std::vector<double>(static_cast<size_t>(n))};
    if (n) {
        EXPECT_EQ(SgShapeGetAllPoints(s, 0, nullptr, nullptr, out.xy.data(), out.z.data(), out.m.data()), SG_SUCCESS);
    }
    return out;
}

// A change of coordinate reference keeps every point's z and measure, whichever way the horizon
// clip goes: points of zone 32 spread inside its horizon ring, near its edge and outside it
// (so the clip keeps some and drops others), converted out of zone 32 without and with the
// statement cache, on the default and the simple route. Each kept point carries the z and m of
// the point it came from (z names it), and lies where that point converted alone lies.
TEST(ChangeCoordRef, PointsKeepZAndMThroughHorizonClips)
{
    const Cr z32 = coordref_by_id(32632);
    SgHorizonCache* cache = nullptr;
    ASSERT_EQ(SgsHorizonCacheCreate(&cache), SG_SUCCESS);
    for (const bool simple : {false, true}) {
        // The simple route has no clip to the source's horizon: its points stay near the zone,
        // where the target's horizons still cut.
        std::vector<SgSimplePoint> xy;
        std::vector<double> z, m;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 7; ++col) {
                xy.push_back(simple ? SgSimplePoint{-4e5 + 3e5 * col, 3e5 + 2.1e6 * row}
                                    : SgSimplePoint{-1.5e6 + 1.4e6 * col, 3e5 + 2.1e6 * row});
                z.push_back(10.0 * static_cast<double>(z.size()));
                m.push_back(1.0 + 3.0 * static_cast<double>(m.size()));
            }
        Sh src = shape_in(z32.get());
        ASSERT_EQ(SgShapeGeneratePoint(static_cast<int32_t>(xy.size()), xy.data(), z.data(), m.data(), src.get()),
                  SG_SUCCESS);
        for (const int to_id : {4326, 32633, 3857}) {
            const Cr to = coordref_by_id(to_id);
            for (const bool cached : {false, true}) {
                SCOPED_TRACE(testing::Message() << "32632 -> " << to_id << (simple ? ", simple route" : "")
                                                << (cached ? ", cached" : ", uncached"));
                if (simple) setenv(SG_ENV_SIMPLE_PROJECT, "1", 1);
                auto convert = [&](SgShape* s, SgShape* out) {
                    return cached ? SgShapeChangeCoordRefCached(s, to.get(), nullptr, out, cache)
                                  : SgShapeChangeCoordRef(s, to.get(), nullptr, out);
                };
                Sh all = shape_in(to.get());
                ASSERT_EQ(convert(src.get(), all.get()), SG_SUCCESS);
                // Each point alone: kept with its z and m, or dropped.
                std::vector<int> alone_kept;
                std::vector<SgSimplePoint> alone_xy;
                for (size_t i = 0; i < xy.size(); ++i) {
                    Sh one = shape_in(z32.get());
                    ASSERT_EQ(SgShapeGeneratePoint(1, &xy[i], &z[i], &m[i], one.get()), SG_SUCCESS);
                    Sh out = shape_in(to.get());
                    // A point outside the source's own horizon is refused alone (an empty
                    // source clip); in the multipoint it is dropped.
                    if (convert(one.get(), out.get()) != SG_SUCCESS) continue;
                    const Measured got = measured_points_of(out.get());
                    if (got.xy.empty()) continue;
                    ASSERT_EQ(got.xy.size(), 1u);
                    EXPECT_NE(out->zvalues, nullptr) << "point " << i;
                    EXPECT_NE(out->mvalues, nullptr) << "point " << i;
                    EXPECT_NEAR(got.z[0], z[i], 1e-6) << "point " << i;
                    EXPECT_NEAR(got.m[0], m[i], 1e-6) << "point " << i;
                    alone_kept.push_back(static_cast<int>(i));
                    alone_xy.push_back(got.xy[0]);
                }
                unsetenv(SG_ENV_SIMPLE_PROJECT);
                // The fixture shows the clip: some points kept, some dropped (on the default route).
                ASSERT_GE(alone_kept.size(), 2u);
                if (!simple) {
                    ASSERT_LT(alone_kept.size(), xy.size());
                }
                const Measured got = measured_points_of(all.get());
                ASSERT_EQ(got.xy.size(), alone_kept.size());
                ASSERT_NE(all->zvalues, nullptr);
                ASSERT_NE(all->mvalues, nullptr);
                for (size_t k = 0; k < got.xy.size(); ++k) {
                    const auto i = static_cast<size_t>(alone_kept[k]);
                    EXPECT_NEAR(got.z[k], z[i], 1e-6) << "kept point " << k;
                    EXPECT_NEAR(got.m[k], m[i], 1e-6) << "kept point " << k;
                    EXPECT_EQ(got.xy[k].x, alone_xy[k].x) << "kept point " << k;
                    EXPECT_EQ(got.xy[k].y, alone_xy[k].y) << "kept point " << k;
                }
            }
        }
    }
    SgsHorizonCacheFree(cache);
}

}  // namespace

namespace {

// The z and measure ranges, which expect_identical leaves out.
void expect_same_ranges(const SgShape* a, const SgShape* b)
{
    EXPECT_EQ(a->zmin, b->zmin);
    EXPECT_EQ(a->zmax, b->zmax);
    EXPECT_EQ(a->mmin, b->mmin);
    EXPECT_EQ(a->mmax, b->mmax);
}

// A one-part line's intermediate may be built with its length left pending: the steps of the
// route then give what they give with the intermediate verified whole. Each line goes through
// the conversion into the intermediate, the target's horizon clip and the projection both ways;
// the statuses, the intermediates (once settled), the clipped lines and the results agree byte
// for byte, and the whole change of coordinate reference gives the long path's result.
TEST(ChangeCoordRef, LineIntermediateWithPendingLengthEqualsVerifiedOne)
{
    struct LineCase {
        const char* what;
        std::vector<int32_t> offsets;
        std::vector<SgSimplePoint> points;  // degrees
        bool z = false, m = false;
        double units = 1e9;  // source coding, units per degree
    };
    const std::vector<LineCase> cases = {
        {"short line", {0}, {{8, 44}, {10, 46}}},
        {"line", {0}, {{8, 44}, {10, 46}, {9, 47}, {11, 49}}},
        {"line with repeated points", {0}, {{8, 44}, {8, 44}, {10, 46}, {10, 46}, {10, 46}, {9, 47}}},
        {"repeated points apart in z", {0}, {{8, 44}, {8, 44}, {10, 46}, {10, 46}, {9, 47}}, true},
        {"closing line", {0}, {{8, 44}, {10, 44}, {10, 46}, {8, 44}}},
        {"line with z and m", {0}, {{8, 44}, {9, 45}, {10, 46}, {9, 47}}, true, true},
        {"line with m", {0}, {{8, 44}, {9, 45}, {10, 46}}, false, true},
        {"two lines", {0, 2}, {{7, 40}, {8, 41}, {12, 50}, {11, 51}}},
        {"two lines with z and m", {0, 3}, {{7, 40}, {8, 41}, {8, 41}, {12, 50}, {11, 51}}, true, true},
        {"line crossing the horizon", {0}, {{40, 45}, {70, 45.5}}},
        {"line beyond the horizon", {0}, {{100, 45}, {110, 46}}},
        {"line across the antimeridian, east of it", {0}, {{170, 10}, {190, 12}}},
        {"line across the antimeridian, both signs", {0}, {{179, 10}, {-179, 12}, {-178, 13}}},
        {"line near the pole", {0}, {{9, 84}, {9.5, 89.9}}},
        {"points that meet in the intermediate, one left", {0}, {{8, 44}, {8 + 1e-13, 44}}, false, false, 1e13},
        {"points that meet in the intermediate, middle one", {0}, {{8, 44}, {8 + 1e-13, 44}, {9, 45}}, false, true,
         1e13},
        {"points that meet in the intermediate apart in z", {0}, {{8, 44}, {8 + 1e-13, 44}, {9, 45}}, true, false,
         1e13},
    };
    struct Route {
        int from, to;
    } routes[] = {{4326, 32632}, {4326, 3857}, {32632, 32633}, {3857, 32632}};
    bool pending_seen = false;
    for (const Route& r : routes) {
        const Cr from = coordref_by_id(r.from);
        const Cr to = coordref_by_id(r.to);
        for (const LineCase& c : cases) {
            SCOPED_TRACE(testing::Message() << r.from << " -> " << r.to << ", " << c.what);
            Cr geo = coordref_by_id(4326);
            SgCoordRefSetXY(geo.get(), -400, -400, c.units);
            SgCoordRefSetZ(geo.get(), -100, 1000);
            SgCoordRefSetM(geo.get(), -100, 1000);
            Sh src = shape_in(geo.get());
            std::vector<double> z, m;
            for (size_t i = 0; i < c.points.size(); ++i) {
                z.push_back(i % 2 ? 5.0 : 10.0 * static_cast<double>(i));
                m.push_back(1.5 * static_cast<double>(i));
            }
            ASSERT_EQ(SgShapeGenerateLine(static_cast<int32_t>(c.points.size()), static_cast<int32_t>(c.offsets.size()),
                                          c.offsets.data(), c.points.data(), c.z ? z.data() : nullptr,
                                          c.m ? m.data() : nullptr, src.get()),
                      SG_SUCCESS);
            if (r.from != 4326) {
                Sh moved = shape_in(from.get());
                if (SgShapeChangeCoordRef(src.get(), from.get(), nullptr, moved.get()) != SG_SUCCESS) continue;
                src = std::move(moved);
            }
            Sh g_long = shape_in(to.get());
            Sh g_short = shape_in(to.get());
            bool pending = false;
            const SgStatus st_long = sgreproj::project_to_gcs(src.get(), to.get(), nullptr, SG_DATUM_NONE, g_long.get(),
                                                              nullptr);
            const SgStatus st_short = sgreproj::project_to_gcs(src.get(), to.get(), nullptr, SG_DATUM_NONE,
                                                               g_short.get(), nullptr, &pending);
            ASSERT_EQ(st_short, st_long);
            Sh whole = shape_in(to.get());
            const SgStatus st_whole = SgShapeChangeCoordRef(src.get(), to.get(), nullptr, whole.get());
            if (st_long != SG_SUCCESS) {
                EXPECT_FALSE(pending);
                if (r.from == 4326) EXPECT_EQ(st_whole, st_long);
                continue;
            }
            pending_seen = pending_seen || pending;
            EXPECT_EQ(pending, !(g_short->flags & SG_FLAG_LENGTH_VALID));
            if (c.offsets.size() > 1) EXPECT_FALSE(pending);
            // The clip settles a pending intermediate before it reads more than its extent.
            Sh k_long = shape_in(g_long->coordref);
            Sh k_short = shape_in(g_short->coordref);
            bool kept_long = false, kept_short = false;
            ASSERT_EQ(sgreproj::clip_geographic(g_short.get(), k_short.get(), nullptr, &kept_short, pending),
                      sgreproj::clip_geographic(g_long.get(), k_long.get(), nullptr, &kept_long));
            ASSERT_EQ(kept_short, kept_long);
            if (!kept_short) {
                expect_identical(k_long.get(), k_short.get());
                expect_same_ranges(k_long.get(), k_short.get());
            }
            // Still pending only where the clip kept the line in place or gave nothing.
            if (pending && !(g_short->flags & SG_FLAG_LENGTH_VALID)) {
                EXPECT_TRUE(kept_short || k_short->entity == SG_ENTITY_NIL);
                EXPECT_EQ(g_short->numpts, g_long->numpts);
                sgreproj::settle_line_measures(g_short.get());
            }
            expect_identical(g_long.get(), g_short.get());
            expect_same_ranges(g_long.get(), g_short.get());
            // The projection of what the clip gave, and the whole change along the long path.
            Sh r_long = shape_in(to.get());
            Sh r_short = shape_in(to.get());
            const SgStatus p_long = S_ShapeProjectToPCS(kept_long ? g_long.get() : k_long.get(), to.get(), 0,
                                                        r_long.get());
            ASSERT_EQ(S_ShapeProjectToPCS(kept_short ? g_short.get() : k_short.get(), to.get(), 0, r_short.get()),
                      p_long);
            expect_identical(r_long.get(), r_short.get());
            expect_same_ranges(r_long.get(), r_short.get());
            if (r.from == 4326) {
                ASSERT_EQ(st_whole, p_long);
                expect_identical(r_long.get(), whole.get());
                expect_same_ranges(r_long.get(), whole.get());
            }
        }
    }
    EXPECT_TRUE(pending_seen);
}

TEST(Reproject, SeamClassOfUnwrappedPartsFollowsTheLibraryMinimumAndMaximum)
{
    // The seam class answered for a part equals the one read from fmin and fmax over the
    // longitudes it leaves (in degrees: 1 reaches west of -180, 2 east of 180), with NaN, zeros
    // of both signs, infinities, single crossings and a ring round a pole among the parts.
    const double nan = NAN, inf = INFINITY;
    struct Case {
        bool area;
        std::vector<double> xy;
    };
    const Case cases[] = {
        {false, {170, 0, 179, 1, -179, 2, -170, 3}},
        {false, {-170, 0, -179, 1, 179, 2, 170, 3}},
        {false, {nan, 0, 10, 1, 20, 2}},
        {false, {nan, 0, 170, 1, -170, 2}},
        {false, {10, 0, nan, 1, 175, 2, -175, 3}},
        {false, {0.0, 0, -0.0, 1, 0.0, 2}},
        {false, {-0.0, 0, 0.0, 1}},
        {false, {-inf, 0, 10, 1}},
        {false, {inf, 0, -10, 1, 200, 2}},
        {true, {170, 10, -170, 10, -170, 20, 170, 20, 170, 10}},
        {true, {0, 80, 120, 80, -120, 80, 0, 80}},
        {true, {-60, 85, 60, 85, 179, 85, -179, 86, -60, 85}},
        {true, {nan, 0, nan, 1, nan, 0}},
    };
    for (const Case& c : cases) {
        std::vector<double> xy = c.xy;
        const int32_t n = static_cast<int32_t>(xy.size() / 2);
        SCOPED_TRACE(testing::Message() << "first " << c.xy[0] << " n " << n);
        const int seam = sgreproj::project_detail::unwrap_longitudes(xy.data(), n, c.area, M_PI / 180.0);
        double minx = xy[0], maxx = xy[0];
        for (int32_t i = 1; i < n; ++i) minx = fmin(minx, xy[2 * i]), maxx = fmax(maxx, xy[2 * i]);
        const int expected = minx < -180 && maxx > -180 ? 1 : maxx > 180 && minx < 180 ? 2 : 0;
        EXPECT_EQ(seam, expected);
    }
}

TEST(Reproject, PartRangesAreTheRunsBetweenSeparators)
{
    // Runs between separator entries, empty ones included (a leading, doubled or trailing
    // separator), one run a point for point types, none for an empty or miscounted record.
    const SgSimpleIntPoint a{5, 6}, sep{-1, 0}, lookalike{-1, 1};
    struct Case {
        int16_t entity;
        std::vector<SgSimpleIntPoint> points;
        int32_t numpts;  // -1: the points' count
        std::vector<std::pair<int32_t, int32_t>> ranges;
    };
    const Case cases[] = {
        {SG_ENTITY_LINE, {a, a, a}, -1, {{0, 3}}},
        {SG_ENTITY_LINE, {a, a, sep, a, a, a}, -1, {{0, 2}, {3, 3}}},
        {SG_ENTITY_LINE, {sep, a, a}, -1, {{0, 0}, {1, 2}}},
        {SG_ENTITY_LINE, {a, a, sep, sep, a, a}, -1, {{0, 2}, {3, 0}, {4, 2}}},
        {SG_ENTITY_LINE, {a, a, sep}, -1, {{0, 2}, {3, 0}}},
        {SG_ENTITY_LINE, {a, lookalike, a}, -1, {{0, 3}}},
        {SG_ENTITY_LINE, {a, a, sep, a}, 2, {{0, 2}}},
        {SG_ENTITY_LINE, {}, -1, {{0, 0}}},
        {SG_ENTITY_LINE, {a}, -3, {}},
        {static_cast<int16_t>(SG_ENTITY_POINT | SG_ENTITY_MULTIPART), {a, a, a}, -1, {{0, 1}, {1, 1}, {2, 1}}},
        {SG_ENTITY_NIL, {a, a}, -1, {}},
    };
    for (const Case& c : cases) {
        std::vector<SgSimpleIntPoint> pts = c.points;
        SgShape s{};
        s.entity = c.entity;
        s.points = pts.data();
        s.numpts = c.numpts == -1 ? static_cast<int32_t>(pts.size()) : c.numpts;
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const sgreproj::PartRange& r : sgreproj::part_ranges(&s)) got.emplace_back(r.first, r.count);
        EXPECT_EQ(got, c.ranges) << "entity " << c.entity << " numpts " << s.numpts;
    }
}

}  // namespace

namespace {

// A shape record written entry by entry, as a caller of the library may hand one over: x/y in
// degrees coded with the coordinate reference, kSep a separator, kDel a deleted mark and kNeg a
// point coded with a negative x, out of the coding's range.
constexpr double kSep = 1e300, kDel = -1e300, kNeg = -2e300;

struct RawCase {
    const char* what;
    int16_t entity;
    std::vector<SgSimplePoint> points;
    bool settled;                  // read in place: normalising changes nothing
    bool with_z = false, with_m = false;
    std::vector<double> z = {};    // per entry when given, else 10 * index
    int64_t separator_z = 0;
};

Sh raw_shape(const SgCoordRef* cr, const RawCase& c)
{
    Sh s = shape_in(cr);
    const auto n = static_cast<int32_t>(c.points.size());
    EXPECT_EQ(SgsShapeAllocate(s.get(), n, c.with_z, c.with_m), SG_SUCCESS);
    for (int32_t i = 0; i < n; ++i) {
        const SgSimplePoint p = c.points[static_cast<size_t>(i)];
        const double z = c.z.empty() ? 10.0 * i : c.z[static_cast<size_t>(i)], m = 2.5 * i;
        int64_t zi = 0, mi = 0;
        if (p.x == kNeg) {
            s->points[i] = SgSimpleIntPoint{-5, 440000000000};
        } else if (p.x == kSep || p.x == kDel) {
            s->points[i] = p.x == kSep ? SgSimpleIntPoint{-1, 0} : SgSimpleIntPoint{-1, -1};
            zi = p.x == kSep ? c.separator_z : 0;
        } else {
            EXPECT_EQ(SgsSimplePointsToSystem(cr, 1, &p, c.with_z ? &z : nullptr, c.with_m ? &m : nullptr,
                                              &s->points[i], c.with_z ? &zi : nullptr, c.with_m ? &mi : nullptr),
                      SG_SUCCESS);
        }
        if (c.with_z) s->zvalues[i] = zi;
        if (c.with_m) s->mvalues[i] = mi;
    }
    s->numpts = n;
    s->entity = c.entity;
    s->flags = 0;
    return s;
}

// The entries, type, flags and envelope of a shape record.
std::vector<unsigned char> record_bytes(const SgShape* s)
{
    std::vector<unsigned char> b;
    auto add = [&b](const void* p, size_t size) {
        const auto* c = static_cast<const unsigned char*>(p);
        b.insert(b.end(), c, c + size);
    };
    add(&s->entity, sizeof s->entity);
    add(&s->numpts, sizeof s->numpts);
    add(&s->flags, sizeof s->flags);
    add(&s->envelope, sizeof s->envelope);
    const size_t n = static_cast<size_t>(s->numpts > 0 ? s->numpts : 0);
    add(s->points, n * sizeof *s->points);
    if (s->zvalues) add(s->zvalues, n * sizeof *s->zvalues);
    if (s->mvalues) add(s->mvalues, n * sizeof *s->mvalues);
    return b;
}

// A longitude/latitude source whose extent is stale is read in place, with its extent taken
// without normalising it, only where normalising would change none of its entries nor its type:
// the extent then equals the one a normalised copy gives, and the copy's entries are the
// source's. Either way the source is left untouched, and its conversions equal those of the
// normalised copy (read in place as a shape with a current extent), or fail as its
// normalisation does.
TEST(ChangeCoordRef, StaleSourceReadInPlaceOnlyWhereNormalisingChangesNothing)
{
    const SgSimplePoint S{kSep, 0}, D{kDel, 0};
    const std::vector<RawCase> cases = {
        {"area with a hole", 8,
         {{8, 44}, {8, 47}, {11, 47}, {11, 44}, {8, 44}, {9, 45}, {10, 45}, {10, 46}, {9, 46}, {9, 45}}, true},
        {"line", 2, {{8, 44}, {10, 46}, {9, 47}}, true},
        {"simple line with z and measures", 4, {{8, 44}, {9, 44.5}, {10, 46}, {9, 47}}, true, true, true},
        {"line with a repeated point", 2, {{8, 44}, {10, 46}, {10, 46}, {9, 47}}, false},
        {"line with z repeating a point at another height", 2, {{8, 44}, {10, 46}, {10, 46}, {9, 47}}, true, true},
        {"line with z repeating a point at the same height", 2, {{8, 44}, {10, 46}, {10, 46}, {9, 47}}, false, true,
         false, {0, 5, 5, 7}},
        {"two areas", 264,
         {{7, 40}, {7, 41}, {8, 41}, {8, 40}, {7, 40}, S, {12, 50}, {12, 51}, {13, 51}, {13, 50}, {12, 50}}, true},
        {"two areas without the multipart bit", 8,
         {{7, 40}, {7, 41}, {8, 41}, {8, 40}, {7, 40}, S, {12, 50}, {12, 51}, {13, 51}, {13, 50}, {12, 50}}, false},
        {"one area with the multipart bit", 264, {{7, 40}, {7, 41}, {8, 41}, {8, 40}, {7, 40}}, false},
        {"two lines with z", 258, {{7, 40}, {8, 41}, S, {12, 50}, {11, 51}}, true, true},
        {"two lines, the separator carrying z", 258, {{7, 40}, {8, 41}, S, {12, 50}, {11, 51}}, false, true, false,
         {}, 5},
        {"two lines, repeated separators", 258, {{7, 40}, {8, 41}, S, S, {12, 50}, {11, 51}}, false},
        {"line ending in a separator", 2, {{7, 40}, {8, 41}, {9, 40}, S}, false},
        {"line beginning with a separator", 2, {S, {7, 40}, {8, 41}, {9, 40}}, false},
        {"line with a deleted mark", 2, {{7, 40}, {8, 41}, D, {9, 40}}, false},
        {"area of three entries", 8, {{7, 40}, {7, 41}, {8, 41}}, false},
        {"lines, the second of one point", 258, {{7, 40}, {8, 41}, S, {9, 40}}, false},
        {"line of one point", 2, {{7, 40}}, false},
        {"area near the pole", 8, {{0, 84}, {0, 89.9}, {40, 89.9}, {40, 84}, {0, 84}}, true},
        {"area across the seam", 8, {{170, 10}, {170, 20}, {190, 20}, {190, 10}, {170, 10}}, true},
        {"area reaching past the south pole", 8, {{7, -89}, {7, -91}, {9, -91}, {9, -89}, {7, -89}}, true},
        {"line out of the coding range", 2, {{8, 41}, {kNeg, 0}, {9, 40}}, false},
        {"points", 1, {{7, 40}, {8, 41}}, false},
    };
    const Cr geo = coordref_by_id(4326);
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.what);
        Sh raw = raw_shape(geo.get(), c);
        const std::vector<unsigned char> before = record_bytes(raw.get());
        SgEnvelope e{};
        const bool settled = sgreproj::settled_extent(raw.get(), &e);
        EXPECT_EQ(settled, c.settled);
        EXPECT_EQ(record_bytes(raw.get()), before);
        Sh copy = shape_in(geo.get());
        ASSERT_EQ(SgsShapeDuplicate(raw.get(), copy.get()), SG_SUCCESS);
        SgEnvelope en{};
        const SgStatus normalised = SgShapeGetExtent(copy.get(), 0, &en);
        if (settled) {
            ASSERT_EQ(normalised, SG_SUCCESS);
            EXPECT_EQ(memcmp(&e, &en, sizeof e), 0);
            EXPECT_EQ(copy->entity, raw->entity);
            ASSERT_EQ(copy->numpts, raw->numpts);
            const size_t n = static_cast<size_t>(raw->numpts);
            EXPECT_EQ(memcmp(copy->points, raw->points, n * sizeof *raw->points), 0);
            if (raw->zvalues) {
                EXPECT_EQ(memcmp(copy->zvalues, raw->zvalues, n * sizeof *raw->zvalues), 0);
            }
            if (raw->mvalues) {
                EXPECT_EQ(memcmp(copy->mvalues, raw->mvalues, n * sizeof *raw->mvalues), 0);
            }
        }
        for (int code : {32632, 3857}) {
            SCOPED_TRACE(code);
            const Cr to = coordref_by_id(code);
            Sh from_raw = shape_in(to.get());
            const SgStatus got = SgShapeChangeCoordRef(raw.get(), to.get(), nullptr, from_raw.get());
            EXPECT_EQ(record_bytes(raw.get()), before);
            if (normalised != SG_SUCCESS) {
                EXPECT_EQ(got, normalised);
                continue;
            }
            Sh from_copy = shape_in(to.get());
            ASSERT_EQ(SgShapeChangeCoordRef(copy.get(), to.get(), nullptr, from_copy.get()), got);
            expect_identical(from_copy.get(), from_raw.get());
        }
    }
}

}  // namespace

namespace {

// Allocations the coordinate-system library's hooks still grant before refusing one; -1: refuse
// none, -2: one was refused.
long g_grant = -1;

bool refuse_now()
{
    if (g_grant == 0) {
        g_grant = -2;
        return true;
    }
    if (g_grant > 0) --g_grant;
    return false;
}

void* refusing_alloc(void*, size_t n) { return refuse_now() ? nullptr : malloc(n); }
void* refusing_realloc(void*, void* p, size_t n) { return refuse_now() ? nullptr : realloc(p, n); }
void plain_free(void*, void* p) { free(p); }

bool same_result(const SgShape* a, const SgShape* b)
{
    const size_t n = static_cast<size_t>(a->numpts);
    return a->entity == b->entity && a->numpts == b->numpts &&
           memcmp(&a->envelope, &b->envelope, sizeof a->envelope) == 0 &&
           (n == 0 || memcmp(a->points, b->points, n * sizeof *a->points) == 0);
}

// Each conversion again with the k-th allocation of the coordinate-system library refused, for
// every k until the conversion makes fewer, with a horizon cache kept across the tries (what a
// statement keeps): each try answers out of memory or the shape of a conversion with memory
// to spare, never a shape clipped or cut as if the system had no extent or no pole of its own;
// and the cache, once a try has failed, still gives the right shape.
void refused_allocations_never_give_another_shape()
{
    qo_memsetfunc(nullptr, refusing_alloc, refusing_realloc, plain_free);
    struct Case {
        int from, to;
        std::vector<SgSimplePoint> ring;
    } cases[] = {
        {32632, 4326, {{400000, 4900000}, {700000, 4900000}, {700000, 5200000}, {400000, 5200000}, {400000, 4900000}}},
        {32632, 4326, {{4400000, 4900000}, {4600000, 4900000}, {4600000, 5100000}, {4400000, 5100000}, {4400000, 4900000}}},
        {3413, 4326, {{-900000, -900000}, {900000, -900000}, {900000, 900000}, {-900000, 900000}, {-900000, -900000}}},
        {3857, 4326, {{18924313.4, 1000000}, {21150703.2, 1000000}, {21150703.2, 2000000}, {18924313.4, 2000000},
                      {18924313.4, 1000000}}},
        {4326, 32632, {{40, 10}, {70, 10}, {70, 20}, {40, 20}, {40, 10}}},
    };
    const int last = qtest_sanitized() ? 2 : static_cast<int>(std::size(cases));  // the sanitizer build runs some twenty times slower: the zone's two areas
    int index = 0;
    for (const Case& c : cases) {
        if (++index > last) break;
        const Cr from = coordref_by_id(c.from);
        const Cr to = coordref_by_id(c.to);
        Sh src = polygon(from.get(), c.ring);
        Sh expected = shape_in(to.get());
        if (SgShapeChangeCoordRef(src.get(), to.get(), nullptr, expected.get()) != SG_SUCCESS) _exit(10 + index);
        SgHorizonCache* cache = nullptr;
        if (SgsHorizonCacheCreate(&cache) != SG_SUCCESS) _exit(2);
        for (long k = 0;; ++k) {
            Sh fresh = shape_in(to.get()), kept = shape_in(to.get());
            g_grant = k;
            const SgStatus plain = SgShapeChangeCoordRef(src.get(), to.get(), nullptr, fresh.get());
            const bool refused = g_grant == -2;
            g_grant = k;
            const SgStatus cached = SgShapeChangeCoordRefCached(src.get(), to.get(), nullptr, kept.get(), cache);
            g_grant = -1;
            if (plain == SG_SUCCESS && !same_result(fresh.get(), expected.get())) _exit(30 + index);
            if (cached == SG_SUCCESS && !same_result(kept.get(), expected.get())) _exit(50 + index);
            Sh again = shape_in(to.get());
            if (SgShapeChangeCoordRefCached(src.get(), to.get(), nullptr, again.get(), cache) != SG_SUCCESS ||
                !same_result(again.get(), expected.get()))
                _exit(70 + index);
            if (!refused) break;
        }
        SgsHorizonCacheFree(cache);
    }
    _exit(0);
}

}  // namespace

TEST(ChangeCoordRefMemoryDeathTest, RefusedAllocationsNeverGiveAnotherShape)
{
    // A fresh process: the hooks can be installed only before the library's first allocation.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(refused_allocations_never_give_another_shape(), testing::ExitedWithCode(0), "");
}
