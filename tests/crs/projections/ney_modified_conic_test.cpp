// Ney Modified Conic: parallels put in order by the validation and compared in either order,
// parallels that make no cone refused, the tangent cone, the meridian behind the apex, the apex
// pole, and the polar case run through the Stereographic record.
#include <gtest/gtest.h>

#include <cmath>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_parameter.h"

namespace {

// Exercises the Ney record from validation through constants to both conversions. The parallels
// decide the path: a usable pair gives a cone, an unusable pair gives no constants and no
// converted points, and two parallels at the same pole hand the work to the Stereographic record.
// Conversions overwrite their points, so the inverse checks rely on the forward having run on the
// same array.
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = 0.017453292519943295;
constexpr double kWgs84E2 = 0.0066943799901413165;

const qo_prj_vector& ney() { return qo_prj_ney_vector; }

// Lays the values out by slot, with angles in radians; slots 0 and 1, the false easting and
// northing, stay zero so results are measured from the projection's own origin.
struct Parm {
    double v[QO_PARM_COUNT] = {};
    Parm(double phi1, double phi2, double phi0, double lam0 = 0.0, double k0 = 1.0)
    {
        v[2] = lam0;
        v[3] = phi1;
        v[4] = phi2;
        v[5] = k0;
        v[6] = phi0;
    }
};

TEST(NeyValid, PutsTheParallelsInAscendingOrder)
{
    const char* names[] = {"False_Easting", "False_Northing", "Central_Meridian", "Latitude_Of_Origin",
                           "Standard_Parallel_1", "Standard_Parallel_2"};
    const double values[] = {0.0, 0.0, 10.0, 70.0, 80.0, -60.0};
    qo_parameter* slots[QO_PARM_COUNT] = {};
    for (int i = 0; i < 6; ++i) {
        qo_parameter* p = qo_parameter_new(names[i], values[i]);
        // The slot index comes from the parameter's name, so the order of the names array does not
        // matter. Values here are in degrees.
        slots[qo_parameter_index(p)] = p;
    }
    EXPECT_EQ(ney().validfunc(slots, "Test", nullptr), 1);
    // 80 and -60 went in, and the signed smaller one must end up in slot 3.
    EXPECT_EQ(qo_parameter_value(slots[3]), -60.0);
    EXPECT_EQ(qo_parameter_value(slots[4]), 80.0);
    for (qo_parameter* p : slots)
        if (p) qo_parameter_del(p);
}

TEST(NeyComp, ParallelsInEitherOrderAreTheSameProjection)
{
    ASSERT_NE(ney().compfunc, nullptr);
    const double a[QO_PARM_COUNT] = {100, 200, 10, 60, 80, 1, 70};
    const double crossed[QO_PARM_COUNT] = {100, 200, 10, 80, 60, 1, 70};
    const double other_scale[QO_PARM_COUNT] = {100, 200, 10, 80, 60, 0.9996, 70};
    const double other_origin[QO_PARM_COUNT] = {100, 200, 10, 60, 80, 1, 71};
    EXPECT_EQ(ney().compfunc(a, crossed), 1);
    // Crossed parallels excuse no other difference: the scale of 0.9996 against 1 still makes the
    // projections unequal.
    EXPECT_EQ(ney().compfunc(a, other_scale), 0);
    EXPECT_EQ(ney().compfunc(a, other_origin), 0);
}

TEST(NeyParallels, NoConeNoConversion)
{
    // Parallels symmetric about the equator, or both on it, give a cone constant of 0. The others
    // put just one parallel at a pole, or the two at opposite poles.
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    for (const Parm& p : {Parm(-60 * kDeg, 60 * kDeg, 0.0), Parm(0.0, 0.0, 0.0), Parm(90 * kDeg, 80 * kDeg, 0.0),
                          Parm(70 * kDeg, 90 * kDeg, 0.0), Parm(-90 * kDeg, 90 * kDeg, 0.0)}) {
        qo_constants* c = qo_constants_new();
        EXPECT_EQ(ney().constfunc(c, &sph, p.v), -1);
        EXPECT_EQ(qo_constants_dvals(c), nullptr);
        qo_constants_del(c);
        double xy[2] = {0.2, 0.3};
        // With null constants the conversion meets the same refusal itself: it returns 0 and
        // leaves the point as it was.
        EXPECT_EQ(ney().forward(&sph, p.v, 1, xy, nullptr, nullptr), 0);
        EXPECT_EQ(ney().inverse(&sph, p.v, 1, xy, nullptr, nullptr), 0);
        EXPECT_EQ(xy[0], 0.2);
        EXPECT_EQ(xy[1], 0.3);
    }
}

TEST(NeyCone, TangentConeAndTheMeridianBehindTheApex)
{
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    const Parm p(70 * kDeg, 70 * kDeg, 60 * kDeg, 0.0, 0.9999);
    qo_constants* c = qo_constants_new();
    ASSERT_EQ(ney().constfunc(c, &sph, p.v), 21);
    const double* d = qo_constants_dvals(c);
    // With a single parallel the cone constant is its sine, about 0.94.
    EXPECT_EQ(d[0], std::sin(70 * kDeg));
    // 180 degrees from the central meridian: on the y axis beyond the apex, at rho0 + rho.
    double xy[2][2] = {{kPi, 75 * kDeg}, {0.0, 75 * kDeg}};
    ASSERT_EQ(ney().forward(&sph, p.v, 2, &xy[0][0], qo_constants_ivals(c), d), 2);
    // On the central meridian y = k0 (rho0 - rho), with rho0 in d[2] unscaled, so dividing y by
    // the scale recovers rho.
    const double rho = d[2] - xy[1][1] / 0.9999;  // from the point on the central meridian
    // The angle at the apex is the full 180 degrees, not 0.94 of it, which would be about 169. The
    // sine of kPi is not quite 0 in doubles, so an exact 0 needs the half turn treated apart.
    EXPECT_EQ(xy[0][0], 0.0);
    EXPECT_NEAR(xy[0][1], 0.9999 * (d[2] + rho), 1e-6);
    qo_constants_del(c);
}

TEST(NeyCone, ApexPoleIsJustOffTheApexAndInvertsToThePole)
{
    for (double e2 : {0.0, kWgs84E2}) {
        const qo_spheroid_ae sph{6378137.0, e2};
        for (const Parm& p : {Parm(60 * kDeg, 80 * kDeg, 70 * kDeg), Parm(-80 * kDeg, -60 * kDeg, -70 * kDeg)}) {
            // The apex lies over the pole of the parallels' own hemisphere, so the sign of either
            // parallel picks it.
            const double pole = p.v[3] > 0 ? kPi / 2 : -kPi / 2;
            double xy[2] = {0.3, pole};
            ASSERT_EQ(ney().forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
            ASSERT_TRUE(std::isfinite(xy[0]) && std::isfinite(xy[1]));
            ASSERT_EQ(ney().inverse(&sph, p.v, 1, xy, nullptr, nullptr), 1);
            EXPECT_NEAR(xy[1], pole, 1e-12);
        }
    }
}

// Both parallels at a pole: the polar stereographic projection, shifted so that the latitude of
// origin lies on the x axis.
TEST(NeyPolar, RunsTheStereographicRecordShiftedToTheLatitudeOfOrigin)
{
    if (!qo_prj_stereographic_vector.forward || !qo_prj_stereographic_vector.constfunc)
        GTEST_SKIP() << "the Stereographic record has no routines in this build";
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    for (double phi0 : {80 * kDeg, 90 * kDeg}) {
        const Parm p(90 * kDeg, 90 * kDeg, phi0, -45 * kDeg, 0.994);
        double stereo[QO_PARM_COUNT] = {};
        stereo[2] = -45 * kDeg;
        stereo[5] = 0.994;
        stereo[6] = 90 * kDeg;
        // Taken on the central meridian, so its northing is the shift that the Ney record must
        // subtract.
        double origin[2] = {-45 * kDeg, phi0};
        ASSERT_GE(qo_prj_stereographic_vector.forward(&sph, stereo, 1, origin, nullptr, nullptr), 1);
        double expected[2] = {10 * kDeg, 70 * kDeg};
        ASSERT_GE(qo_prj_stereographic_vector.forward(&sph, stereo, 1, expected, nullptr, nullptr), 1);
        double xy[2] = {10 * kDeg, 70 * kDeg};
        ASSERT_GE(ney().forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
        EXPECT_EQ(xy[0], expected[0]);
        // At 90 degrees the origin is the pole itself and the shift is exactly 0, not whatever
        // rounding leaves in origin[1].
        EXPECT_EQ(xy[1], expected[1] - (phi0 == 90 * kDeg ? 0.0 : origin[1]));
        qo_constants* c = qo_constants_new();
        ASSERT_GE(ney().constfunc(c, &sph, p.v), 0);
        // xy still holds the forward's result; the inverse must add the shift back before the
        // stereographic inverse, or the latitude comes out wrong for phi0 = 80.
        ASSERT_GE(ney().inverse(&sph, p.v, 1, xy, qo_constants_ivals(c), qo_constants_dvals(c)), 1);
        EXPECT_NEAR(xy[0], 10 * kDeg, 1e-12);
        EXPECT_NEAR(xy[1], 70 * kDeg, 1e-12);
        qo_constants_del(c);
    }
}

}  // namespace
