// Horizons of the transverse Mercator family: Gauss-Kruger's ellipsoidal envelope and
// spherical excluded ring (singular circles and far-equator strip), the information
// records by figure of the earth, the default parameters, Transverse_Mercator's routing
// to Gauss-Kruger, the complex form's envelope and the NGA envelope and width factor.
// Projected outlines and extents need the projections' forward routines and skip
// until those are in the build.
#include <vector>

#include "hzn_fixture.h"

#include "crs/core/qo_parameter.h"
#include "crs/math/qo_ellipsoid.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
// First eccentricity squared, e2 = f(2 - f). With f = 1/298.257223563 that gives 0.00669438, so
// tests that pass this value and tests that use the inverse flattening describe the same
// ellipsoid.
constexpr double kWgsE2 = 0.0066943799901413165;
// PROJ: echo "0 90" | proj +proj=tmerc +k=0.9996 +ellps=WGS84
constexpr double kQuadrantK = 9997964.9430;
// PROJ: echo "45 0" | proj +proj=tmerc +k=0.9996 +ellps=WGS84
constexpr double kX45 = 5625021.0039;

// The lookup returns null for a code that has no record, and this dereferences it at once, so pass
// only codes present in the horizon list.
const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

// Takes the central meridian in degrees and stores it in slot 2 in radians, with a scale factor of
// 1 in slot 5. The returned pointer owns the horizon and can be null, so callers assert on it
// before reading points.
HorizonPtr gcs(int code, double a, double e2, double cm_deg)
{
    const qo_spheroid_ae sph{a, e2};
    Parms p;
    p.at(2, cm_deg * kDegree).at(5, 1.0);
    return HorizonPtr(vec(code).horizon_gcs(&sph, p.v));
}

// Unlike gcs(), this takes the central meridian in radians; factor is the angular unit in which
// the record reports it. The record starts zeroed, so the flags that come back owe nothing to
// preset bits.
qo_pcsinfo info_of(int code, double e2, double cm_rad, double factor)
{
    qo_pcsinfo info = {};
    const qo_spheroid_ae sph{kWgsA, e2};
    Parms p;
    p.at(2, cm_rad);
    EXPECT_EQ(vec(code).info(&info, nullptr, &sph, p.v, factor), 0);
    return info;
}

}  // namespace

TEST(GaussKrugerHorizon, EllipsoidEnvelopeIs45DegreesEachSide)
{
    // Bounds are the central meridian plus and minus 45, after it is brought into range: 280
    // becomes -80 and gives -125 to -35. In these rows replicate is 1 when the whole range is east
    // of zero, 2 when it is all west, and 3 when it touches or spans zero.
    const struct {
        double cm, west, east;
        int replicate;
    } cases[] = {{0, -45, 45, 3}, {100, 55, 145, 1}, {-100, -145, -55, 2}, {45, 0, 90, 3}, {280, -125, -35, 2}};
    for (const auto& c : cases) {
        auto h = gcs(43005, kWgsA, kWgsE2, c.cm);
        ASSERT_NE(h, nullptr);
        SCOPED_TRACE(c.cm);
        EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
        EXPECT_EQ(h->inclusive, 1);
        EXPECT_EQ(h->replicate, c.replicate);
        // An envelope holds two corners: point 0 is the south-west one and point 1 the north-east
        // one.
        EXPECT_NEAR(x(h.get(), 0) / kDegree, c.west, 1e-12);
        EXPECT_NEAR(x(h.get(), 1) / kDegree, c.east, 1e-12);
        EXPECT_EQ(y(h.get(), 0), -kHalfPi);
        EXPECT_EQ(y(h.get(), 1), kHalfPi);
    }
}

TEST(GaussKrugerHorizon, SphereExcludesTheSingularPointsAndTheFarEquator)
{
    const double a = 6371000.0;
    // The singular points lie 90 degrees from the central meridian, and the one-degree circles
    // widen the range by 1 at each end. For 0 the centres are -270 and -90, giving -271 to -89;
    // for -10 they are 80 and 260, giving 79 to 261. Longitudes may pass 180 so that the ring
    // stays in one piece.
    const struct {
        double cm, lo, hi;
        int replicate;
    } cases[] = {{0, -271, -89, 2}, {-10, 79, 261, 1}, {89, -182, 0, 3}, {-89, 0, 182, 3}};
    for (const auto& c : cases) {
        auto h = gcs(43005, a, 0.0, c.cm);
        ASSERT_NE(h, nullptr);
        SCOPED_TRACE(c.cm);
        EXPECT_EQ(h->kind, QO_HORIZON_POLYGON);
        EXPECT_EQ(h->inclusive, 0);
        EXPECT_EQ(h->replicate, c.replicate);
        ASSERT_EQ(h->npoints, 2883);
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i < h->npoints; ++i) {
            lo = std::min(lo, x(h.get(), i));
            hi = std::max(hi, x(h.get(), i));
        }
        EXPECT_NEAR(lo / kDegree, c.lo, 1e-9);
        EXPECT_NEAR(hi / kDegree, c.hi, 1e-9);
        // The last point repeats the first exactly, not just within a tolerance, so the ring is
        // closed.
        EXPECT_EQ(x(h.get(), 2882), x(h.get(), 0));
        EXPECT_EQ(y(h.get(), 2882), y(h.get(), 0));
    }
    // The first ring's samples lie one degree of arc from the eastern singular point;
    // then the strip runs along the far equator 2e-7 rad north of it.
    auto h = gcs(43005, a, 0.0, 0.0);
    // -270 is the meridian of 90 east, written in the ring's own unwrapped range.
    const double singular = -270 * kDegree;
    for (int i = 0; i < 1439; ++i)
        ASSERT_NEAR(arc(singular, 0.0, x(h.get(), i), y(h.get(), i)), kDegree, 1e-12) << i;
    // The strip's northern edge runs from one degree inside the first circle's centre (-270 + 1)
    // to one degree short of the second's (-90 - 1), so it meets both circles at their facing
    // sides.
    EXPECT_NEAR(x(h.get(), 1439) / kDegree, -269.0, 1e-12);
    EXPECT_EQ(y(h.get(), 1439), 2e-7);
    EXPECT_NEAR(x(h.get(), 1440) / kDegree, -91.0, 1e-12);
}

TEST(GaussKrugerHorizon, InformationByFigureOfTheEarth)
{
    // The trailing 0.0 makes the figure a sphere; the other system keeps the default ellipsoid.
    // The same projection must then report different pole codes and flags.
    auto sphere = system("Gauss_Kruger", {{"Central_Meridian", -75.0}}, 1.0, kDegree, 0.0);
    auto ellipsoid = system("Gauss_Kruger", {{"Central_Meridian", -75.0}});
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(ellipsoid, nullptr);
    InfoPtr s(qo_pcsinfo_generate_extended(sphere.get(), 0));
    InfoPtr e(qo_pcsinfo_generate_extended(ellipsoid.get(), 0));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(s->pole_codes, 0x66);
    EXPECT_EQ(s->flags, 0x16);
    EXPECT_EQ(e->pole_codes, 0x55);
    EXPECT_EQ(e->flags, 0x18);
    EXPECT_DOUBLE_EQ(e->central_meridian, -75.0);
    EXPECT_EQ(e->flags2, 0);
}

TEST(GaussKrugerHorizon, DefaultsInTheirSlots)
{
    for (const char* name : {"Gauss_Kruger", "Transverse_Mercator", "Transverse_Mercator_Complex",
                             "Transverse_Mercator_NGA_2014"}) {
        SCOPED_TRACE(name);
        Ptr<qo_projection> prj(qo_projection_new(name));
        ASSERT_NE(prj, nullptr);
        // Left uninitialised on purpose of the check below: the call itself must write null into
        // the slots it doesn't fill, because the loop reads every one.
        qo_parameter* slots[QO_PARM_COUNT];
        ASSERT_EQ(qo_projection_defaults(prj.get(), slots), 5);
        // Parameters sit at fixed indices, not packed together: five are returned, but slots 3 and
        // 4 stay empty. Entries past the listed seven would be null through aggregate
        // initialisation.
        const char* expected[QO_PARM_COUNT] = {"False_Easting", "False_Northing", "Central_Meridian", nullptr,
                                               nullptr, "Scale_Factor", "Latitude_Of_Origin"};
        for (int i = 0; i < QO_PARM_COUNT; ++i) {
            if (!expected[i]) {
                EXPECT_EQ(slots[i], nullptr) << i;
                continue;
            }
            ASSERT_NE(slots[i], nullptr) << i;
            char buf[80];
            EXPECT_STREQ(qo_parameter_name(slots[i], buf), expected[i]);
            // The caller owns each default parameter and has to delete it.
            qo_parameter_del(slots[i]);
        }
    }
}

TEST(TransverseMercatorHorizon, SameAsGaussKruger)
{
    for (double e2 : {kWgsE2, 0.0}) {
        for (double cm : {0.0, 120.0, -60.0}) {
            // Coordinates are compared exactly below, since both codes should run the same
            // computation; a tolerance would hide a separate implementation that merely comes
            // close.
            auto tm = gcs(43006, kWgsA, e2, cm), gk = gcs(43005, kWgsA, e2, cm);
            ASSERT_NE(tm, nullptr);
            ASSERT_NE(gk, nullptr);
            ASSERT_EQ(tm->npoints, gk->npoints);
            EXPECT_EQ(tm->replicate, gk->replicate);
            EXPECT_EQ(tm->inclusive, gk->inclusive);
            for (int i = 0; i < 2 * tm->npoints; ++i)
                ASSERT_EQ(tm->points[i], gk->points[i]);
        }
        const qo_pcsinfo a = info_of(43006, e2, 0.5, kDegree), b = info_of(43005, e2, 0.5, kDegree);
        EXPECT_EQ(a.pole_codes, b.pole_codes);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.central_meridian, b.central_meridian);
    }
}

TEST(TransverseMercatorHorizon, ExtentInFeetReachesThePolesAnd45Degrees)
{
    // The linear unit is the foot, so the metric PROJ values are divided by kFoot, while the false
    // easting is already in feet and is used as it stands. The easting check allows 0.2 percent,
    // about 11,250 m at 45 degrees.
    HZN_NEEDS_FORWARD(43006);
    auto pcs = system("Transverse_Mercator", {{"Central_Meridian", -75.0}, {"Scale_Factor", 0.9996},
                                              {"False_Easting", 1000000.0}},
                      kFoot);
    ASSERT_NE(pcs, nullptr);
    InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 3));
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->flags & QO_PCSINFO_HAS_EXTENT);
    EXPECT_NEAR(info->maxy, kQuadrantK / kFoot, 1e-3);
    EXPECT_NEAR(info->miny, -kQuadrantK / kFoot, 1e-3);
    // The two sides are symmetric about the false easting, so their sum is twice that value.
    EXPECT_NEAR(info->minx + info->maxx, 2 * 1000000.0, 1e-3);
    // The series form parts from the exact transverse Mercator far from the meridian.
    EXPECT_NEAR((info->maxx - 1000000.0) * kFoot, kX45, kX45 * 2e-3);
}

TEST(TransverseMercatorHorizon, EllipsoidOutlineIsTheSameForEveryCentralMeridian)
{
    HZN_NEEDS_FORWARD(43005);
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    Parms p0, p1;
    // The two sets differ only in central meridian, 0 against 1.2 radians. Eastings are measured
    // from that meridian, so it must drop out completely.
    p0.at(5, 0.9996);
    p1.at(5, 0.9996).at(2, 1.2);
    HorizonPtr a(vec(43005).horizon_pcs(&sph, p0.v)), b(vec(43005).horizon_pcs(&sph, p1.v));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Two sides of 180 degrees at a quarter-degree step make 1440 intervals, plus the closing
    // point.
    ASSERT_EQ(a->npoints, 1441);
    for (int i = 0; i < 2 * 1441; ++i)
        ASSERT_EQ(a->points[i], b->points[i]);
    EXPECT_NEAR(x(a.get(), 0), 0.0, 1e-6);
    EXPECT_NEAR(y(a.get(), 0), kQuadrantK, 1e-3);
    // The walk goes down the east side and returns up the west, so k and 1440 - k share a
    // latitude: 1 and 1439 are both at 89.75 north. The loop covers the northern half, stopping
    // short of the equator at 360.
    for (int k = 1; k < 360; ++k) {
        ASSERT_NEAR(x(a.get(), k), -x(a.get(), 1440 - k), 1e-6) << k;
        ASSERT_NEAR(y(a.get(), k), y(a.get(), 1440 - k), 1e-6) << k;
    }
}

// The outline is the geographic lune of 45 degrees either side of the meridian, projected,
// up to the poles: unprojected, every point other than the poles lies on +-45 degrees, at the
// latitudes of a quarter-degree walk round the lune, so a point the forward takes from inside
// the lune lies inside the outline.
TEST(TransverseMercatorHorizon, EllipsoidOutlineIsTheProjectedLune)
{
    HZN_NEEDS_FORWARD(43005);
    if (!has_inverse(43005))
        GTEST_SKIP() << "projection 43005 has no inverse routine in this build yet";
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    Parms p;
    p.at(5, 0.9996);
    HorizonPtr h(vec(43005).horizon_pcs(&sph, p.v));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->npoints, 1441);
    // The inverse overwrites its coordinates in place, so it works on a copy of the outline.
    std::vector<double> ll(h->points, h->points + 2 * h->npoints);
    ASSERT_EQ(qo_projlist_from_code(43005)->inverse(&sph, p.v, h->npoints, ll.data(), nullptr, nullptr),
              h->npoints);
    // Indices 0, 720 and 1440 are left out because longitude has no meaning at a pole. The equator
    // falls at 360 (89.75 - 0.25 * 359 = 0) and again at 1080.
    const struct {
        int first, last;
        double lon, lat0, step;  // lon in degrees; lat = lat0 + step * (i - first)
    } sides[] = {{1, 360, 45, 89.75, -0.25},
                 {361, 719, 45, -0.25, -0.25},
                 {721, 1080, -45, -89.75, 0.25},
                 {1081, 1439, -45, 0.25, 0.25}};
    for (const auto& side : sides)
        for (int i = side.first; i <= side.last; ++i) {
            ASSERT_NEAR(ll[2 * i] / kDegree, side.lon, 1e-9) << i;
            ASSERT_NEAR(ll[2 * i + 1] / kDegree, side.lat0 + side.step * (i - side.first), 1e-9) << i;
        }
    for (int i : {0, 720, 1440})
        EXPECT_NEAR(std::fabs(ll[2 * i + 1]) / kDegree, 90.0, 1e-9) << i;
}

TEST(TransverseMercatorHorizon, SphereOutlineIsTheExcludedRingReversedAndProjected)
{
    HZN_NEEDS_FORWARD(43005);
    const qo_spheroid_ae sph{6371000.0, 0.0};
    Parms p;
    p.at(5, 1.0).at(2, 0.3);
    HorizonPtr h(vec(43005).horizon_pcs(&sph, p.v));
    ASSERT_NE(h, nullptr);
    // The geographic ring marks what is excluded (inclusive 0); its projected image bounds what is
    // allowed, hence 1 with the same number of points.
    EXPECT_EQ(h->inclusive, 1);
    EXPECT_EQ(h->npoints, 2883);
    // The spherical transverse Mercator goes to infinity at the singular points, so finite
    // coordinates show that the ring keeps clear of them.
    for (int i = 0; i < h->npoints; ++i)
        ASSERT_TRUE(std::isfinite(x(h.get(), i)) && std::isfinite(y(h.get(), i))) << i;
}

TEST(TransverseMercatorComplexHorizon, EllipsoidEnvelopeAndSphereFromGaussKruger)
{
    // This form reaches 80 degrees either side but stops at latitude 89, short of the poles,
    // unlike Gauss-Kruger's 45 degrees and full latitude range.
    const struct {
        double cm, west, east;
        int replicate;
    } cases[] = {{0, -80, 80, 3}, {90, 10, 170, 1}, {-90, -170, -10, 2}};
    for (const auto& c : cases) {
        auto h = gcs(43056, kWgsA, kWgsE2, c.cm);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->replicate, c.replicate);
        EXPECT_NEAR(x(h.get(), 0) / kDegree, c.west, 1e-12);
        EXPECT_NEAR(x(h.get(), 1) / kDegree, c.east, 1e-12);
        EXPECT_NEAR(y(h.get(), 1) / kDegree, 89.0, 1e-12);
    }
    // On the sphere the ring comes from Gauss-Kruger, so the size and a sample point must agree
    // exactly.
    auto s = gcs(43056, 6371000.0, 0.0, 20.0), g = gcs(43005, 6371000.0, 0.0, 20.0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->npoints, g->npoints);
    EXPECT_EQ(s->inclusive, 0);
    EXPECT_EQ(x(s.get(), 100), x(g.get(), 100));

    const qo_pcsinfo e = info_of(43056, kWgsE2, 0.0, kDegree), sp = info_of(43056, 0.0, 0.0, kDegree);
    EXPECT_EQ(e.pole_codes, 0x00);
    EXPECT_EQ(e.flags, 0x10);
    EXPECT_EQ(sp.pole_codes, 0x66);
    EXPECT_EQ(sp.flags, 0x16);
}

TEST(TransverseMercatorComplexHorizon, EllipsoidOutline)
{
    HZN_NEEDS_FORWARD(43056);
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    Parms p;
    p.at(5, 1.0).at(2, 0.7);
    HorizonPtr h(vec(43056).horizon_pcs(&sph, p.v));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->npoints, 6761);
    EXPECT_EQ(x(h.get(), 6760), x(h.get(), 0));
    EXPECT_GT(x(h.get(), 0), 0.0);  // 80 degrees east first, clockwise
}

TEST(TransverseMercatorNgaHorizon, EnvelopeWidthGrowsWithFlattening)
{
    const double k0 = 0.9996;
    const double q = qo_q90(kWgsA, kWgsE2);
    // Width factor from the inverse flattening: 0.170026 * ln(298.257223563) = 0.968801, less
    // 0.0634, gives 0.905401.
    const double w = 0.170026 * std::log(298.257223563) - 0.0634;
    EXPECT_NEAR(w, 0.905401, 1e-6);
    // For flat, f = 1/1000 and e2 = 2f - f * f = 0.001999. The formula would give about 1.111
    // there, so the expected width of 1 shows the factor is capped; the sphere also uses 1.
    const qo_spheroid_ae ell{kWgsA, kWgsE2}, sph{kWgsA, 0.0}, flat{kWgsA, 2.0 / 1000.0 - 1.0 / 1e6};
    Parms p;
    p.at(5, k0);
    HorizonPtr h(vec(43081).horizon_pcs(&ell, p.v));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
    EXPECT_NEAR(x(h.get(), 1), 2 * q * k0 * w, 1e-3);
    // Northings reach two quarter meridians, scaled, less a margin of 0.005 * k0. With k0 = 0.9996
    // that is 19,995,929.886 m less 0.004998 m.
    EXPECT_NEAR(y(h.get(), 0), -2 * q * k0 + 0.005 * k0, 1e-6);
    EXPECT_NEAR(y(h.get(), 1), 2 * q * k0 - 0.005 * k0, 1e-6);
    HorizonPtr s(vec(43081).horizon_pcs(&sph, p.v));
    EXPECT_NEAR(x(s.get(), 1), 2 * qo_q90(kWgsA, 0.0) * k0, 1e-6);
    HorizonPtr f(vec(43081).horizon_pcs(&flat, p.v));  // inverse flattening 1000: w = 1
    EXPECT_NEAR(x(f.get(), 1), 2 * qo_q90(kWgsA, flat.e2) * k0, 1e-6);
    // The latitude of origin shifts the northings.
    p.at(6, 30 * kDegree);
    HorizonPtr o(vec(43081).horizon_pcs(&ell, p.v));
    EXPECT_NEAR(y(o.get(), 1), 2 * q * k0 - qo_q(kWgsA, kWgsE2, 30 * kDegree) * k0 - 0.005 * k0, 1e-6);

    qo_pcsinfo info = {};
    // A bit is set beforehand to show that the routine clears it: 0x9A doesn't contain 0x04.
    info.flags = 0x04;
    EXPECT_EQ(vec(43081).info(&info, nullptr, &ell, p.v, kDegree), 0);
    EXPECT_EQ(info.flags, 0x9A);
    EXPECT_EQ(info.pole_codes, 0x66);
}

TEST(TransverseMercatorNgaHorizon, ExcludedStripAndSideRegions)
{
    HZN_NEEDS_FORWARD(43081);
    if (!has_inverse(43081))
        GTEST_SKIP() << "projection 43081 has no inverse routine in this build yet";
    auto h0 = gcs(43081, kWgsA, kWgsE2, 0.0);
    ASSERT_NE(h0, nullptr);
    // The result is an array of three horizons, with count held in the first; npoints here
    // describes only that first one.
    ASSERT_EQ(h0->count, 3);
    EXPECT_EQ(h0->npoints, 1443);
    EXPECT_EQ(h0->replicate, 1);
    EXPECT_NEAR(x(h0.get(), 0) / kDegree, 90.0, 1e-9);
    EXPECT_NEAR(x(h0.get(), 720) / kDegree, 270.0, 1e-9);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h0.get()[i].inclusive, 0);
    // The strip begins 90 degrees east of the central meridian: 180 + 90 = 270, which is reported
    // as -90.
    auto h180 = gcs(43081, kWgsA, kWgsE2, 180.0);
    ASSERT_NE(h180, nullptr);
    EXPECT_EQ(h180->replicate, 3);
    EXPECT_NEAR(x(h180.get(), 0) / kDegree, -90.0, 1e-9);
}
