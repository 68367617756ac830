// Horizons of the Berghaus star and the Cube, which PROJ does not carry: the star's cuts are
// checked against great circles and distances computed with GeographicLib (on the rectifying
// sphere, its latitudes from GeographicLib's rectifying latitude), the Cube's outlines and seams
// against the layout of its faces and the projection's own images of the face corners.
#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/Geodesic.hpp>

#include "hzn_fixture.h"

#include "crs/core/qo_convert.h"
#include "crs/core/qo_parameter.h"

using namespace hzn_test;

namespace {

constexpr double kWgsA = 6378137.0;
constexpr double kWgsF = 1 / 298.257223563;
// The squared eccentricity, f (2 - f) for the flattening above; qo_spheroid_ae takes it beside the
// semi-major axis, while GeographicLib takes the flattening itself.
constexpr double kWgsE2 = 0.0066943799901413165;

// The lookup result is dereferenced at once, so the code has to be one that the horizon list
// holds.
const qo_hzn_vector& vec(int code) { return *qo_horzlist_from_code(code); }

// Signed area by the shoelace sum, positive for a counterclockwise ring and negative for a
// clockwise one. No edge is added from the last point to the first, so the ring has to repeat its
// first point at the end: (0,0), (1,0), (1,1), (0,1), (0,0) sums to 2 and gives 1. The tests use
// only the sign.
double ring_area(const qo_horizon* h)
{
    double s = 0.0;
    for (int i = 0; i + 1 < h->npoints; ++i)
        s += x(h, i) * y(h, i + 1) - x(h, i + 1) * y(h, i);
    return s / 2;
}

// As vectors, the points of a great circle lie in a plane through the origin whose normal is the
// cross product of two of them, so the distance of a point from the circle needs only a dot
// product with that normal.
struct Vec3 {
    double x, y, z;
};
// Takes radians, so the degrees that GeographicLib returns have to be multiplied by kDegree first.
Vec3 unit(double lon, double lat) { return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)}; }
Vec3 cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// Bit 0x10 of the flags depends on the rotation: 0, 180 and -180 degrees set it, 45 degrees clears
// it, and 1e-16 degrees counts as no rotation. The preset 0x30 coming out as 0x25 shows 0x10 being
// cleared actively while 0x20, which the routine does not own, survives.
TEST(BerghausStarHorizon, InformationAndDefaults)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const struct {
        double phi0, rotation;
        int preset, poles, flags;
    } cases[] = {{90, 0, 0, 0x56, 0x15},   {90, 45, 0, 0x56, 0x05},  {90, 180, 0, 0x56, 0x15},
                 {90, -180, 0, 0x56, 0x15}, {0, 0, 0, 0x65, 0x15},   {-30, 0, 0, 0x60, 0x15},
                 {-90, 0, 0, 0x60, 0x15},  {45, 45, 0x30, 0x66, 0x25}, {45, 1e-16, 0, 0x66, 0x15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phi0 << " " << c.rotation);
        qo_pcsinfo info = {};
        info.flags = static_cast<unsigned char>(c.preset);
        // Slot 2 holds the central meridian, 6 the latitude of origin and 14 the rotation, all in
        // radians; the record gives the meridian back in units of kDegree, hence 12.
        const Parms p = Parms().at(2, 12 * kDegree).at(6, c.phi0 * kDegree).at(14, c.rotation * kDegree);
        ASSERT_EQ(vec(43060).info(&info, nullptr, &sph, p.v, kDegree), 0);
        EXPECT_EQ(info.pole_codes, c.poles);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_DOUBLE_EQ(info.central_meridian, 12.0);
    }
    Ptr<qo_projection> prj(qo_projection_new("Berghaus_Star"));
    qo_parameter* slots[QO_PARM_COUNT] = {};
    ASSERT_EQ(qo_projection_defaults(prj.get(), slots), 5);
    // Five defaults and five slots named here, so no other slot may count: the two false origins,
    // the central meridian, the latitude of origin and the rotation.
    for (int s : {0, 1, 2, 6, 14})
        EXPECT_NE(slots[s], nullptr) << s;
    for (qo_parameter* p : slots)
        qo_parameter_del(p);
}

TEST(BerghausStarHorizon, ProjectedStar)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const struct {
        double phi0;
        // Five equal stretches from tip to tip and the repeated first point: 3601 = 5 * 720 + 1,
        // 9001 = 5 * 1800 + 1, 36001 = 5 * 7200 + 1. The rings get finer for oblique centres and
        // finest for those close to a pole, while the exact poles keep the coarsest.
        int npoints;
    } cases[] = {{90, 3601}, {-90, 3601}, {45, 9001}, {-45, 9001}, {88, 36001}, {-85.5, 36001}, {0, 9001}};
    // The reference ring, with the same rotation as the rings below but no central meridian given.
    // They take 1 radian, so their agreement also shows that the meridian does not move the
    // projected star.
    HorizonPtr north(vec(43060).horizon_pcs(&sph, Parms().at(6, kHalfPi).at(14, 0.3).v));
    ASSERT_NE(north, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phi0);
        HorizonPtr h(vec(43060).horizon_pcs(&sph, Parms().at(2, 1.0).at(6, c.phi0 * kDegree).at(14, 0.3).v));
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->npoints, c.npoints);
        EXPECT_EQ(h->inclusive, 1);
        // Compared exactly, not within a tolerance: the closing point has to be a copy of the
        // first one, or the ring would not be closed.
        EXPECT_EQ(x(h.get(), 0), x(h.get(), c.npoints - 1));
        EXPECT_EQ(y(h.get(), 0), y(h.get(), c.npoints - 1));
        // Drawn for the north-polar aspect: the same star whatever the centre, only finer; the
        // polar ring starts at the tip on the central meridian, the finer one two tips west.
        const int tip_step = (c.npoints - 1) / 5, first = c.npoints == 3601 ? 0 : 2;
        // The offset turns the five tips cyclically. For a finer ring, k = 4 gives (4 + 2) % 5 =
        // 1, so its last tip is compared with point 720 of the reference.
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(x(h.get(), k * tip_step), x(north.get(), (k + first) % 5 * 720), 1e-6) << k;
            EXPECT_NEAR(y(h.get(), k * tip_step), y(north.get(), (k + first) % 5 * 720), 1e-6) << k;
        }
        for (int i = 0; i < h->npoints; ++i)
            ASSERT_TRUE(std::isfinite(x(h.get(), i)) && std::isfinite(y(h.get(), i))) << i;
        EXPECT_LT(ring_area(h.get()), 0.0);  // clockwise on the map
    }
    // The extent is that of the five tips, turned and moved as the system places them.
    auto pcs = system("Berghaus_Star", {{"Central_Meridian", 30.0}, {"Latitude_Of_Origin", 20.0},
                                        {"XY_Plane_Rotation", 10.0}, {"False_Easting", 1000.0}});
    ASSERT_NE(pcs, nullptr);
    InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 3));
    ASSERT_NE(info, nullptr);
    HorizonPtr h(qo_horizon_pcs_generate(pcs.get()));
    ASSERT_NE(h, nullptr);
    // The bounds start inverted, so the first point of the ring replaces all four of them.
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int i = 0; i < h->npoints; ++i) {
        lo[0] = std::min(lo[0], x(h.get(), i));
        hi[0] = std::max(hi[0], x(h.get(), i));
        lo[1] = std::min(lo[1], y(h.get(), i));
        hi[1] = std::max(hi[1], y(h.get(), i));
    }
    EXPECT_NEAR(info->minx, lo[0], 1e-6);
    EXPECT_NEAR(info->maxx, hi[0], 1e-6);
    EXPECT_NEAR(info->miny, lo[1], 1e-6);
    EXPECT_NEAR(info->maxy, hi[1], 1e-6);
}

// Around the north pole the cuts leave at 36, 108 and 180 degrees either side of the central
// meridian, around the south pole at 0, 72 and 144: a meridian of 36 gives 36, 108, -36, 180 and
// -108. The replicate code follows the longitude of the cut itself: 1 for a positive one, 2 for a
// negative one and 3 for zero.
TEST(BerghausStarHorizon, PolarSlits)
{
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const struct {
        double phi0, cm;
        double cuts[5];
        int replicate[5];
    } cases[] = {{90, 0, {36, -36, 108, -108, 180}, {1, 2, 1, 2, 1}},
                 {-90, 36, {36, 108, -36, 180, -108}, {1, 1, 2, 1, 2}},
                 {-90, 0, {0, 72, -72, 144, -144}, {3, 1, 2, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phi0);
        HorizonPtr g(vec(43060).horizon_gcs(&sph, Parms().at(2, c.cm * kDegree).at(6, c.phi0 * kDegree).v));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->count, 5);
        for (int e = 0; e < 5; ++e) {
            const qo_horizon* s = &g.get()[e];
            ASSERT_EQ(s->npoints, 722);
            EXPECT_EQ(s->inclusive, 0);
            EXPECT_EQ(s->replicate, c.replicate[e]) << e;
            EXPECT_NEAR(x(s, 0), c.cuts[e] * kDegree, 1e-15) << e;
            EXPECT_EQ(y(s, 0), 0.0);
            // Point 0 is the tip on the equator, and points 1 and 720 face each other across the
            // slit, 4e-7 radian apart. The sign changes with the pole because a slit running north
            // has to start up its west side to stay clockwise, as the area check below demands.
            EXPECT_NEAR(x(s, 1) - x(s, 720), c.phi0 > 0 ? 4e-7 : -4e-7, 1e-15);
            EXPECT_EQ(y(s, 360), c.phi0 > 0 ? -kHalfPi : kHalfPi);  // to the far pole
            EXPECT_LT(ring_area(s), 0.0);
        }
    }
    auto pcs = system("Berghaus_Star", {{"Central_Meridian", 0.0}, {"Latitude_Of_Origin", 90.0}, {"XY_Plane_Rotation", 0.0}});
    ASSERT_NE(pcs, nullptr);
    // Relation 0 is outside and 4 inside. The cut on meridian 36 exists only south of the equator,
    // so the same longitude is outside at -45 and inside at 45.
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 36.0, -45.0), 0);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 36.0, 45.0), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 37.0, -45.0), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 180.0, -10.0), 0);
}

// A centre at or north of the equator gives six elements, five slits and the disc; one south of it
// gives two more. Along azimuth 0 the north pole is 90 - phi0 degrees from the centre, and the cut
// covers 90 to 180. From -30 the pole is at 120, on the cut; from 45 it is at 45, before the cut
// begins.
TEST(BerghausStarHorizon, ObliqueSlitsFollowTheCuts)
{
    // On WGS 84 the cuts are great circles of the rectifying sphere: each slit lies D = R 1e-5
    // either side of the arc from the body's edge to the antipode, the disc D about the antipode.
    const GeographicLib::Ellipsoid ell(kWgsA, kWgsF);
    // The radius of the sphere whose quarter circle is as long as the ellipsoid's quarter
    // meridian. With rectifying latitudes on it, distances along meridians equal those on the
    // ellipsoid.
    const double R = ell.QuarterMeridian() / kHalfPi;
    const GeographicLib::Geodesic sphere(R, 0.0);
    const qo_spheroid_ae sph{kWgsA, kWgsE2};
    const struct {
        double phi0, cm;
        int count;
    } cases[] = {{45, 20, 6}, {-30, -100, 8}, {0, 170, 6}, {87, -60, 6}, {-60, 0, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phi0);
        HorizonPtr g(vec(43060).horizon_gcs(&sph, Parms().at(2, c.cm * kDegree).at(6, c.phi0 * kDegree).v));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->count, c.count);
        const double mu0 = ell.RectifyingLatitude(c.phi0);
        const double az[5] = {0, 72, -72, 144, -144};
        double zlat, zlon;
        // Half the circumference from the centre, in whatever direction, ends at the antipode,
        // where the five cuts meet.
        sphere.Direct(mu0, c.cm, 0, kPi * R, zlat, zlon);
        for (int k = 1; k < 5; ++k) {  // the cuts that never pass over a pole
            SCOPED_TRACE(k);
            const qo_horizon* s = &g.get()[k];
            EXPECT_EQ(s->inclusive, 0);
            double tlat, tlon;
            sphere.Direct(mu0, c.cm, az[k], kHalfPi * R, tlat, tlon);
            // The normal of the cut's plane, from its tip and the antipode. They are a quarter
            // circle apart, so the product is well defined; the centre and its antipode would give
            // a zero vector.
            const Vec3 n = cross(unit(tlon * kDegree, tlat * kDegree), unit(zlon * kDegree, zlat * kDegree));
            const double nn = std::sqrt(dot(n, n));
            EXPECT_NEAR(ell.RectifyingLatitude(y(s, 0) / kDegree), tlat, 1e-9);
            // The first and last points are left out because the ring begins at the tip, which
            // lies on the great circle itself and not beside it.
            for (int i = 1; i < s->npoints - 1; i += 7) {
                const double mu = ell.RectifyingLatitude(y(s, i) / kDegree) * kDegree;
                // The sine of the angle between a point and the great circle is its dot product
                // with the unit normal. The expected 1e-5 radian is about 64 m on this sphere.
                const double off = std::asin(std::fabs(dot(unit(x(s, i), mu), n)) / nn);
                ASSERT_NEAR(off, 1e-5, 1e-10) << i;
            }
        }
        const qo_horizon* disc = &g.get()[c.count - 1];
        ASSERT_EQ(disc->npoints, 361);
        // Of the 361 points the last closes the ring, so the loop stays below 360 and takes every
        // thirtieth.
        for (int i = 0; i < 360; i += 30) {
            double d;
            sphere.Inverse(zlat, zlon, ell.RectifyingLatitude(y(disc, i) / kDegree), x(disc, i) / kDegree, d);
            EXPECT_NEAR(d, R * 1e-5, 1e-6) << i;
        }
        if (c.count == 8) {  // the strip along the north pole line
            const qo_horizon* cap = &g.get()[6];
            EXPECT_EQ(cap->npoints, 724);
            EXPECT_EQ(cap->replicate, 0);
            // The strip runs westward over two full turns, from 2 pi to -2 pi, and carries
            // replicate code 0.
            EXPECT_NEAR(x(cap, 0), kTwoPi, 1e-15);
            EXPECT_NEAR(x(cap, 720), -kTwoPi, 1e-15);
        }
    }
    // A point on a cut is outside, one a hundredth of a degree beside it inside.
    auto pcs = system("Berghaus_Star", {{"Central_Meridian", 20.0}, {"Latitude_Of_Origin", 45.0}, {"XY_Plane_Rotation", 0.0}});
    ASSERT_NE(pcs, nullptr);
    const double mu0 = ell.RectifyingLatitude(45.0);
    double lat, lon, azi;
    // Three quarters of a half circle is 135 degrees from the centre, midway between the tip at 90
    // and the antipode at 180. The result is a rectifying latitude and has to be turned back into
    // a geographic one before the system sees it.
    sphere.Direct(mu0, 20.0, 72.0, 0.75 * kPi * R, lat, lon, azi);
    const double phi = ell.InverseRectifyingLatitude(lat);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, lon, phi), 0);
    // A hundredth of a degree is some 17 times the slit's half width of 1e-5 radian, so a small
    // slant of the cut does not bring the point back into it.
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, lon + 0.01, phi), 4);
    EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), nullptr, QO_POINT_GEOGRAPHIC, 20.0, 45.0), 4);
    // Latitudes of origin that are no latitudes give no horizon.
    EXPECT_EQ(vec(43060).horizon_gcs(&sph, Parms().at(6, std::nan("")).v), nullptr);
    EXPECT_EQ(vec(43060).horizon_gcs(&sph, Parms().at(6, 1e300).v), nullptr);
}

TEST(BerghausStarHorizon, EveryCutIsExcludedWhereverTheCentre)
{
    // The middle of each cut (three quarters of a half circle from the centre along its
    // azimuth) lies in the geographic horizon's excluded area, a point a hundredth of a degree
    // to its side in the valid area, for centres all round the globe.
    const GeographicLib::Ellipsoid ell(kWgsA, kWgsF);
    const double R = ell.QuarterMeridian() / kHalfPi;
    const GeographicLib::Geodesic sphere(R, 0.0);
    const double az[5] = {0, 72, -72, 144, -144};
    for (double phi0 : {60.0, 20.0, 0.0, -10.0, -50.0, -84.0, 89.0}) {
        for (double cm : {-179.0, -120.0, -30.0, 0.0, 45.0, 100.0, 180.0}) {
            SCOPED_TRACE(testing::Message() << phi0 << " " << cm);
            auto pcs = system("Berghaus_Star", {{"Central_Meridian", cm}, {"Latitude_Of_Origin", phi0}, {"XY_Plane_Rotation", 0.0}});
            ASSERT_NE(pcs, nullptr);
            HorizonPtr g(qo_horizon_gcs_generate(pcs.get()));
            ASSERT_NE(g, nullptr);
            const double mu0 = ell.RectifyingLatitude(phi0);
            // Azimuth 0 is included here, unlike in the comparison of slits above, so for southern
            // centres the cut that passes over the north pole is tested too.
            for (int k = 0; k < 5; ++k) {
                double lat, lon, azi, olat, olon;
                sphere.Direct(mu0, cm, az[k], 0.75 * kPi * R, lat, lon, azi);
                // azi is the direction of the cut at the point reached, not at the centre, so
                // adding 90 degrees steps off at a right angle. The step is about 1.1 km.
                sphere.Direct(lat, lon, azi + 90, 0.01 * kDegree * R, olat, olon);
                EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, lon,
                                                       ell.InverseRectifyingLatitude(lat)), 0)
                    << k;
                EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, olon,
                                                       ell.InverseRectifyingLatitude(olat)), 4)
                    << k;
            }
            EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, cm, phi0), 4);
        }
    }
}

namespace {

// Distance of (px, py) from the line through (x0, y0) and (x1, y1).
double off_line(double px, double py, double x0, double y0, double x1, double y1)
{
    // Twice the area of the triangle formed with the two points, divided by the length of its
    // base. The line has no ends here, and its two points have to differ.
    return std::fabs((x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)) / std::hypot(x1 - x0, y1 - y0);
}

// The point is inside when it is on the same side of all three edges. Either sign will do, so the
// direction of the ring does not matter, and a zero counts as inside, so edges belong to the
// triangle. Points 0 to 3 are read, which needs a closed ring of four points.
bool in_triangle(double px, double py, const qo_horizon* t)
{
    double s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = (x(t, i + 1) - x(t, i)) * (py - y(t, i)) - (y(t, i + 1) - y(t, i)) * (px - x(t, i));
    return (s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0);
}

}  // namespace

TEST(CubeHorizon, InformationOptionsAndDefaults)
{
    const qo_spheroid_ae sph{kWgsA, 0.0};
    qo_pcsinfo info = {};
    info.flags = 0xFF;
    ASSERT_EQ(vec(43055).info(&info, nullptr, &sph, Parms().at(2, -kHalfPi).v, kDegree), 0);
    EXPECT_EQ(info.pole_codes, 0x66);
    EXPECT_EQ(info.flags, 0xEF);  // 0x10 cleared, 0x80 and 0x20 kept
    EXPECT_DOUBLE_EQ(info.central_meridian, -90.0);
    // The option as a layout: rounded up from just below, clamped, hemispheres apart.
    const struct {
        double option;
        int layout;  // 4 r + c, or 901/902
    } cases[] = {{1.9995, 2}, {-3, 0}, {20, 15}, {15, 15}, {901, 901}, {902.4, 902}, {903, 15},
                 {std::nan(""), 0}, {1e300, 15}, {-1e300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        HorizonPtr g(vec(43055).horizon_gcs(&sph, Parms().at(15, c.option).v));
        HorizonPtr h(vec(43055).horizon_pcs(&sph, Parms().at(15, c.option).v));
        ASSERT_NE(g, nullptr);
        ASSERT_NE(h, nullptr);
        if (c.layout > 15) {
            // A hemisphere's geographic horizon is an envelope and four meridians, its projected
            // one an envelope and two diagonals.
            EXPECT_EQ(g->count, 5);
            EXPECT_EQ(h->count, 3);
            EXPECT_EQ(y(g.get(), 1), c.layout == 901 ? kHalfPi : 0.0);
            continue;
        }
        // r is the column that carries the north face, col the one that carries the south face.
        // Two or more columns between them add a ring: layout 2 has r = 0 and col = 2 and gives 12
        // elements, layout 15 has 3 and 3 and gives 11.
        const int r = c.layout / 4, col = c.layout % 4;
        EXPECT_EQ(g->count, std::abs(r - col) >= 2 ? 12 : 11);
        ASSERT_EQ(h->count, 5);
        ASSERT_EQ(h->npoints, 15);
        // The north face's bump over column r.
        EXPECT_NEAR(x(h.get(), r + 1), -kPi * kWgsA + r * kHalfPi * kWgsA, 1e-6);
        // The side faces reach up to pi a / 4 and the polar face adds pi a / 2, so its far edge
        // lies at 0.75 pi a.
        EXPECT_NEAR(y(h.get(), r + 1), 0.75 * kPi * kWgsA, 1e-6);
    }
    Ptr<qo_projection> prj(qo_projection_new("Cube"));
    qo_parameter* slots[QO_PARM_COUNT] = {};
    ASSERT_EQ(qo_projection_defaults(prj.get(), slots), 4);
    for (int s : {0, 1, 2, 15})
        EXPECT_NE(slots[s], nullptr) << s;
    for (qo_parameter* p : slots)
        qo_parameter_del(p);
}

TEST(CubeHorizon, SeamsOfEveryLayout)
{
    // Each polar face is cut from the three columns it does not hang on, and the net from the
    // antimeridian: points on those seams are outside, points on the faces inside.
    for (int layout = 0; layout < 16; ++layout) {
        for (double cm : {0.0, 30.0, -100.0, 180.0, 135.0}) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << " cm " << cm);
            auto pcs = system("Cube", {{"Central_Meridian", cm}, {"Option", static_cast<double>(layout)}}, 1.0,
                              kDegree, 0.0);
            ASSERT_NE(pcs, nullptr);
            HorizonPtr g(qo_horizon_gcs_generate(pcs.get()));
            ASSERT_NE(g, nullptr);
            // The excluded polygons, one or two by the distance between the attached columns, come
            // first; the ten segments follow. Code that picks a segment has to count from the
            // number of rings.
            const int r = layout / 4, c = layout % 4;
            const int rings = std::abs(r - c) >= 2 ? 2 : 1;
            EXPECT_EQ(g->count, rings + 10);
            for (int e = 0; e < g->count; ++e) {
                EXPECT_EQ(g.get()[e].kind, e < rings ? QO_HORIZON_POLYGON : QO_HORIZON_SEGMENT) << e;
                EXPECT_EQ(g.get()[e].inclusive, e < rings ? 0 : 1) << e;
            }
            for (int k = 0; k < 4; ++k) {
                // The middle of column k, counted from the west edge of the net at cm - 180. It is
                // not brought back into -180 to 180: cm = 180 gives 315 for k = 3, and the
                // relation has to cope with that.
                const double mid = cm - 135 + 90 * k;
                // Latitude 45 is the edge between a side face and the north face. Only the column
                // that the face hangs on is joined there, so only that one is inside.
                EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, mid, 45.0),
                          k == r ? 4 : 0) << "north, column " << k;
                EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, mid, -45.0),
                          k == c ? 4 : 0) << "south, column " << k;
                EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, mid, 44.99), 4);
                EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, mid + 20, -45.01), 4);
            }
            EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, cm + 180, 10.0), 0);
            EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, cm + 179.99, 10.0), 4);
            // The cut along the antimeridian ends at the polar faces: at latitude 80 the same
            // longitude is inside.
            EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, cm + 180, 80.0), 4);
            EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), g.get(), QO_POINT_GEOGRAPHIC, cm, 89.0), 4);
        }
    }
}

TEST(CubeHorizon, LinesAndOutlineFollowTheProjection)
{
    HZN_NEEDS_FORWARD(43055);
    const double a = kWgsA;
    for (int layout : {1, 5, 6, 11, 13}) {
        SCOPED_TRACE(layout);
        auto pcs = system("Cube", {{"Central_Meridian", 0.0}, {"Option", static_cast<double>(layout)}}, 1.0, kDegree, 0.0);
        ASSERT_NE(pcs, nullptr);
        HorizonPtr g(qo_horizon_gcs_generate(pcs.get()));
        HorizonPtr h(qo_horizon_pcs_generate(pcs.get()));
        ASSERT_NE(g, nullptr);
        ASSERT_NE(h, nullptr);
        // Ten segments end the list whatever the layout, so the rest are rings; layout 13, with
        // columns 3 and 1, has two of them.
        const int rings = g->count - 10;
        // The meridians of the diagonals project onto the polar faces' diagonals.
        for (int j = 0; j < 8; ++j) {
            const qo_horizon* m = &g.get()[rings + j];
            ASSERT_EQ(m->kind, QO_HORIZON_SEGMENT);
            // The first four meridians belong to the north face and the next four to the south
            // face, so each is sampled at 60 degrees on its own side, well within the face.
            double xy[2] = {x(m, 0), j < 4 ? 60.0 : -60.0};
            ASSERT_EQ(qo_geog_to_proj(pcs.get(), 1, xy), 1);
            const qo_horizon* d1 = &h.get()[j < 4 ? 1 : 3];
            const qo_horizon* d2 = &h.get()[j < 4 ? 2 : 4];
            // Which of the two diagonals a meridian falls on is left open; the nearer one decides.
            const double off = std::min(off_line(xy[0], xy[1], x(d1, 0), y(d1, 0), x(d1, 1), y(d1, 1)),
                                        off_line(xy[0], xy[1], x(d2, 0), y(d2, 0), x(d2, 1), y(d2, 1)));
            EXPECT_LT(off, 1e-6 * a) << j;
        }
        // The attached edges project onto the faces' attached edges: the south face's, then the
        // north face's, both along y = -+a pi / 4.
        for (int e = 0; e < 2; ++e) {
            const qo_horizon* s = &g.get()[rings + 8 + e];
            // The ends are drawn in by one degree so that the points stay off the face corners,
            // where the strict column bounds below could fail.
            double xy[4] = {x(s, 0) + 1, y(s, 0), x(s, 1) - 1, y(s, 1)};  // degrees
            ASSERT_EQ(qo_geog_to_proj(pcs.get(), 2, xy), 2);
            const int col = e == 0 ? layout % 4 : layout / 4;
            for (int p = 0; p < 2; ++p) {
                EXPECT_NEAR(xy[2 * p + 1], (e == 0 ? -1 : 1) * kPi * a / 4, 1e-6 * a);
                EXPECT_GT(xy[2 * p], -kPi * a + col * kHalfPi * a);
                EXPECT_LT(xy[2 * p], -kPi * a + (col + 1) * kHalfPi * a);
            }
        }
        // Face points lie inside the outline, the empty corners of the net outside.
        for (double lon : {-170.0, -100.0, -10.0, 80.0, 170.0}) {
            for (double lat : {-80.0, -30.0, 0.0, 50.0, 85.0}) {
                double xy[2] = {lon, lat};
                ASSERT_EQ(qo_geog_to_proj(pcs.get(), 1, xy), 1);
                EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), h.get(), QO_POINT_PROJECTED, xy[0], xy[1]), 4)
                    << lon << " " << lat;
            }
        }
        // The column after the north face's has nothing above its side face. The point is taken at
        // its middle and at half the height of a polar face; layout 13 has r = 3, so the free
        // column wraps to 0.
        const int free_column = (layout / 4 + 1) % 4;
        EXPECT_EQ(qo_point_to_horizon_relation(pcs.get(), h.get(), QO_POINT_PROJECTED,
                                               -kPi * a + (free_column + 0.5) * kHalfPi * a, kHalfPi * a), 0);
    }
    // The extent of every layout is that of layout 0, false origin applied; its top and bottom
    // from points 2e-10 rad into the polar faces.
    for (double option : {0.0, 7.0, 15.0}) {
        auto pcs = system("Cube", {{"Central_Meridian", 20.0}, {"Option", option}, {"False_Easting", 100.0}}, 1.0,
                          kDegree, 0.0);
        InfoPtr info(qo_pcsinfo_generate_extended(pcs.get(), 3));
        ASSERT_NE(info, nullptr);
        EXPECT_NEAR(info->minx, 100.0 - kPi * a, 1e-6);
        EXPECT_NEAR(info->maxx, 100.0 + kPi * a, 1e-6);
        // The looser tolerance, about 1.3 mm, is the projected size of the 2e-10 radian step into
        // the faces; the sides are held to 1e-6.
        EXPECT_NEAR(info->miny, -0.75 * kPi * a, 2e-10 * a);
        EXPECT_NEAR(info->maxy, 0.75 * kPi * a, 2e-10 * a);
    }
}

TEST(CubeHorizon, Hemispheres)
{
    const qo_spheroid_ae sph{2.0, 0.0};
    for (int layout : {901, 902}) {
        SCOPED_TRACE(layout);
        HorizonPtr h(vec(43055).horizon_pcs(&sph, Parms().at(15, layout).v));
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->count, 3);
        EXPECT_EQ(h->kind, QO_HORIZON_ENVELOPE);
        // Given as minimum x, minimum y, maximum x, maximum y for a radius of 2: a square of side
        // pi a = 2 pi, above the x axis for 901 and below it for 902.
        const double want[4] = {layout == 901 ? -5 * kPi / 2 : -3 * kPi / 2, layout == 901 ? 0.0 : -2 * kPi,
                                layout == 901 ? -kPi / 2 : kPi / 2, layout == 901 ? 2 * kPi : 0.0};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(h->points[i], want[i], 1e-15) << i;
        EXPECT_EQ(h.get()[1].kind, QO_HORIZON_SEGMENT);
        EXPECT_EQ(h.get()[2].points[1], want[3]);  // the other diagonal starts at the top
        HorizonPtr g(vec(43055).horizon_gcs(&sph, Parms().at(2, kHalfPi).at(15, layout).v));
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->count, 5);
        // The same codes as for the polar slits of the star: 3 on meridian zero, 1 for a positive
        // longitude including 180, 2 for a negative one. The central meridian of 90 makes all
        // three occur.
        const int replicate[4] = {3, 1, 1, 2};  // meridians 0, 90, 180, -90
        for (int i = 1; i < 5; ++i) {
            EXPECT_EQ(g.get()[i].kind, QO_HORIZON_SEGMENT);
            EXPECT_EQ(g.get()[i].replicate, replicate[i - 1]) << i;
        }
    }
}

TEST(CubeHorizon, RasterTilesOfLayoutOne)
{
    const qo_spheroid_ae sph{kWgsA, 0.0};
    // Tiles exist for option 1 with a central meridian of zero only. Option 17 gives none either,
    // although as an outline it would be clamped to 15.
    EXPECT_EQ(vec(43055).raster_gcs(&sph, Parms().at(15, 0).v), nullptr);
    EXPECT_EQ(vec(43055).raster_pcs(&sph, Parms().at(15, 0).v), nullptr);
    EXPECT_EQ(vec(43055).raster_gcs(&sph, Parms().at(15, 1).at(2, 10 * kDegree).v), nullptr);
    EXPECT_EQ(vec(43055).raster_pcs(&sph, Parms().at(15, 17).v), nullptr);
    HorizonPtr g(vec(43055).raster_gcs(&sph, Parms().at(15, 1).v));
    HorizonPtr h(vec(43055).raster_pcs(&sph, Parms().at(15, 1).at(0, 500.0).at(1, -20.0).v));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(h, nullptr);
    // Element 0 covers the side faces; then come four tiles of the north face and four of the
    // south face, in the same order in both lists.
    ASSERT_EQ(g->count, 9);
    ASSERT_EQ(h->count, 9);
    // Each geographic tile projects into its own net tile.
    auto pcs = system("Cube", {{"Central_Meridian", 0.0}, {"Option", 1.0}, {"False_Easting", 500.0},
                               {"False_Northing", -20.0}}, 1.0, kDegree, 0.0);
    ASSERT_NE(pcs, nullptr);
    for (int i = 1; i < 9; ++i) {
        const qo_horizon* tile = &g.get()[i];
        ASSERT_EQ(tile->npoints, 5);
        const double lon = (x(tile, 0) + x(tile, 1)) / 2 / kDegree;
        // The middle of the tile's first edge gives the longitude, and 60 degrees north or south a
        // latitude inside the polar face.
        double xy[2] = {lon, i < 5 ? 60.0 : -60.0};
        ASSERT_EQ(qo_geog_to_proj(pcs.get(), 1, xy), 1);
        const qo_horizon* net = &h.get()[i];
        ASSERT_EQ(net->npoints, 4);
        EXPECT_TRUE(in_triangle(xy[0], xy[1], net)) << i;
        // The other seven triangles must not hold the point, so tiles that overlap or come in a
        // different order fail here.
        for (int j = 1; j < 9; ++j) {
            if (j != i) {
                EXPECT_FALSE(in_triangle(xy[0], xy[1], &h.get()[j])) << i << " in " << j;
            }
        }
    }
    // The raster net carries the false origin itself: its lower left corner is that of the side
    // faces, moved by 500 and -20.
    EXPECT_NEAR(h->points[0], 500.0 - kPi * kWgsA, 1e-6);
    EXPECT_NEAR(h->points[1], -20.0 - kPi * kWgsA / 4, 1e-6);
}
