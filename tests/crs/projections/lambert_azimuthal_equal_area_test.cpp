// Lambert Azimuthal Equal Area records: validation reports, the antipode (NaN, not counted),
// the choice of aspect near the equator, the rim clamp of the inverse, and the auxiliary
// sphere types.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "projection_record_support.h"

namespace {

using prjrec::kDeg;
using prjrec::Parm;
using prjrec::Slots;

// Compares two related records: laea works on the spheroid it is given, while auxs first lets the
// type in slot 12 decide between spherical formulas and authalic latitudes. Slot 2 holds the
// central meridian and slot 6 the latitude of origin, whose value selects the polar, equatorial or
// oblique aspect. The tests concentrate on places where the plain formulas would divide by zero or
// leave the domain of the arcsine: the centre, the antipode and the rim.
const qo_prj_vector& laea = qo_prj_lambert_azimuthal_eqarea_vector;
const qo_prj_vector& auxs = qo_prj_lambert_azimuthal_eqarea_auxs_vector;
const qo_spheroid_ae kWgs84{6378137.0, 0.0066943799901413165};
const qo_spheroid_ae kSphere{6371000.0, 0.0};

TEST(LambertAzimuthalEqualArea, ValidationReports)
{
    {
        Slots s({{"Latitude_Of_Origin", 10}});
        const auto [ok, reports] = prjrec::validate(laea, s);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(reports, (std::vector<std::string>{"2:False_Easting", "2:False_Northing", "4:Central_Meridian"}));
    }
    {
        Slots s({{"False_Easting", 0}, {"False_Northing", 0}, {"Central_Meridian", 3}});
        const auto [ok, reports] = prjrec::validate(auxs, s);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(reports, (std::vector<std::string>{"4:Auxiliary_Sphere_Type", "2:Latitude_Of_Origin"}));
    }
    {
        // The sphere type is required by auxs, as the failure above shows; with it and the central
        // meridian present, the remaining omissions are reported but accepted.
        Slots s({{"Central_Meridian", 3}, {"Auxiliary_Sphere_Type", 3}});
        const auto [ok, reports] = prjrec::validate(auxs, s);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(reports,
                  (std::vector<std::string>{"2:False_Easting", "2:False_Northing", "2:Latitude_Of_Origin"}));
    }
}

TEST(LambertAzimuthalEqualArea, AntipodeIsNanAndNotCounted)
{
    for (const qo_spheroid_ae& sph : {kWgs84, kSphere}) {
        for (double phi0 : {0.0, 40.0}) {
            SCOPED_TRACE(std::to_string(sph.e2) + " " + std::to_string(phi0));
            const Parm p = Parm().deg(2, 10).deg(6, phi0);
            // The antipode of (10, phi0) is (-170, -phi0). It sits between two ordinary points, so
            // a finite last pair shows that the loop carries on after it.
            double xy[6] = {10 * kDeg, 20 * kDeg, -170 * kDeg, -phi0 * kDeg, 50 * kDeg, 0.0};
            EXPECT_EQ(laea.forward(&sph, p.v, 3, xy, nullptr, nullptr), 2);
            EXPECT_TRUE(std::isnan(xy[2]) && std::isnan(xy[3]));
            EXPECT_TRUE(std::isfinite(xy[0]) && std::isfinite(xy[5]));
        }
    }
}

TEST(LambertAzimuthalEqualArea, PolarAntipodeIsTheRim)
{
    const Parm p = Parm().deg(6, 90);
    double xy[2] = {0.3, -90 * kDeg};
    // In the polar aspect longitude still gives a direction, so the opposite pole has a definite
    // place. Its distance is 2R sin(180/2) = 2R, or 12742000 m, and hypot leaves the direction out
    // of the check.
    ASSERT_EQ(laea.forward(&kSphere, p.v, 1, xy, nullptr, nullptr), 1);
    EXPECT_NEAR(std::hypot(xy[0], xy[1]), 2 * kSphere.a, 1e-6);
}

TEST(LambertAzimuthalEqualArea, EquatorialAspectOnlyWithinTwoToTheMinus48)
{
    // On the equatorial aspect a point of the equator has y exactly 0.
    for (const auto& [phi0, equatorial] : {std::pair{1e-16, true}, std::pair{1e-14, false}}) {
        const Parm p = Parm().set(6, phi0);
        double xy[2] = {30 * kDeg, 0.0};
        ASSERT_EQ(laea.forward(&kWgs84, p.v, 1, xy, nullptr, nullptr), 1);
        if (equatorial)
            EXPECT_EQ(xy[1], 0.0);
        else
            EXPECT_NE(xy[1], 0.0);
    }
}

TEST(LambertAzimuthalEqualArea, InverseOfTheCentreAndBeyondTheRim)
{
    for (const qo_spheroid_ae& sph : {kWgs84, kSphere}) {
        const Parm p = Parm().deg(2, 190).deg(6, 33);
        double c[2] = {0.0, 0.0};
        ASSERT_EQ(laea.inverse(&sph, p.v, 1, c, nullptr, nullptr), 1);
        // At radius 0 a division by the radius would be 0/0, so the centre is returned exactly.
        // Its longitude comes back reduced by qo_delta, not as the 190 degrees supplied.
        EXPECT_EQ(c[0], qo_delta(190 * kDeg));
        EXPECT_EQ(c[1], 33 * kDeg);
    }
    // Farther than the diameter: the rim of the disc, not NaN.
    double far[2] = {3 * kSphere.a, 0.0};
    const Parm oblique = Parm().deg(6, 33);
    ASSERT_EQ(laea.inverse(&kSphere, oblique.v, 1, far, nullptr, nullptr), 1);
    EXPECT_TRUE(std::isfinite(far[0]) && std::isfinite(far[1]));
    // Polar aspects: farther than 2 Rq is the opposite pole.
    const Parm north = Parm().deg(6, 90);
    double pole[2] = {1e8, 1e8};
    ASSERT_EQ(laea.inverse(&kWgs84, north.v, 1, pole, nullptr, nullptr), 1);
    EXPECT_NEAR(pole[1], -90 * kDeg, 1e-12);
}

TEST(LambertAzimuthalEqualArea, AuxiliarySphereTypes)
{
    const Parm base = Parm().deg(2, 10).deg(6, 52);
    const struct {
        double type;
        int size;
    } rows[] = {{0, 3}, {1, 3}, {2, 3}, {3, 21}, {2.9999, 21}, {7, 3}, {1e300, 3}, {-1e300, 3}};
    for (const auto& r : rows) {
        Parm p = base;
        p.set(12, r.type);
        qo_constants* c = qo_constants_new();
        EXPECT_EQ(auxs.constfunc(c, &kWgs84, p.v), r.size) << r.type;
        qo_constants_del(c);
        qo_constants* s = qo_constants_new();
        // On a sphere authalic and geodetic latitudes coincide, so type 3 needs no extra constants
        // either.
        EXPECT_EQ(auxs.constfunc(s, &kSphere, p.v), 3) << r.type;
        qo_constants_del(s);
    }
    // Type 0: the spherical formulas on a sphere of radius a.
    Parm t0 = base;
    t0.set(12, 0);
    double a[2] = {5 * kDeg, 50 * kDeg}, b[2] = {5 * kDeg, 50 * kDeg};
    const qo_spheroid_ae on_a{kWgs84.a, 0.0};
    ASSERT_EQ(auxs.forward(&kWgs84, t0.v, 1, a, nullptr, nullptr), 1);
    ASSERT_EQ(laea.forward(&on_a, t0.v, 1, b, nullptr, nullptr), 1);
    // Exact equality holds because type 0 ignores the flattening and uses geodetic latitudes
    // unchanged.
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    // Type 3: authalic latitudes both ways, so the round trip returns the input.
    Parm t3 = base;
    t3.set(12, 3);
    const double pts[][2] = {{5, 50}, {10, 52}, {-120, -70}, {10, 90}};
    for (const auto& pt : pts) {
        double xy[2] = {pt[0] * kDeg, pt[1] * kDeg};
        ASSERT_EQ(auxs.forward(&kWgs84, t3.v, 1, xy, nullptr, nullptr), 1);
        ASSERT_EQ(auxs.inverse(&kWgs84, t3.v, 1, xy, nullptr, nullptr), 1);
        if (pt[1] != 90) {
            EXPECT_NEAR(xy[0], pt[0] * kDeg, 1e-12);
        }
        EXPECT_NEAR(xy[1], pt[1] * kDeg, 1e-12);
    }
    // Its centre maps to (0, 0) and back to the geodetic latitude of origin.
    double centre[2] = {10 * kDeg, 52 * kDeg};
    ASSERT_EQ(auxs.forward(&kWgs84, t3.v, 1, centre, nullptr, nullptr), 1);
    EXPECT_NEAR(centre[0], 0.0, 1e-9);
    EXPECT_NEAR(centre[1], 0.0, 1e-9);
    double zero[2] = {0.0, 0.0};
    ASSERT_EQ(auxs.inverse(&kWgs84, t3.v, 1, zero, nullptr, nullptr), 1);
    // An inverse that stopped at the authalic latitude would give about 51.88 degrees here instead
    // of 52.
    EXPECT_NEAR(zero[1], 52 * kDeg, 1e-15);
}

}  // namespace
