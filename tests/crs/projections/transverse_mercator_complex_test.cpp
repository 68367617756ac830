// Transverse_Mercator_Complex: validation reports, the constants (with the northing of the
// origin), and how points whose Newton iteration does not settle are marked and counted.
#include <gtest/gtest.h>

#include <cmath>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_deflists.h"
#include "crs/math/qo_ellipsoid.h"
#include "tests/crs/projections/projection_record_support.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kWgs84E2 = 0.0066943799901413165;
const qo_prj_vector& rec = qo_prj_transverse_mercator_complex_vector;

TEST(TransverseMercatorComplex, ValidationNeedsOnlyTheCentralMeridian)
{
    prjrec::Slots none({});
    const auto [ok, missing] = prjrec::validate(rec, none);
    EXPECT_EQ(ok, 0);
    const std::vector<std::string> expected = {"2:False_Easting", "2:False_Northing", "2:Scale_Factor",
                                               "4:Central_Meridian", "2:Latitude_Of_Origin"};
    EXPECT_EQ(missing, expected);
    prjrec::Slots centre_only({{"Central_Meridian", 9}});
    EXPECT_EQ(prjrec::validate(rec, centre_only).first, 1);
}

TEST(TransverseMercatorComplex, ConstantsHoldTheOriginNorthing)
{
    double parm[QO_PARM_COUNT] = {};
    parm[2] = 10 * kDeg;
    parm[5] = 0.9996;
    parm[6] = 40 * kDeg;
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    qo_constants* c = qo_constants_new();
    ASSERT_EQ(rec.constfunc(c, &sph, parm), 25);
    const double* d = qo_constants_dvals(c);
    EXPECT_EQ(qo_constants_ivals(c)[1], 25);
    EXPECT_EQ(d[0], 0.9996 * 6378137.0);
    EXPECT_EQ(d[1], 1 - kWgs84E2);
    EXPECT_EQ(d[2], std::sqrt(kWgs84E2));
    EXPECT_EQ(d[3], std::ldexp(1.0, -53));
    EXPECT_EQ(d[4], std::ldexp(1.0, -52));
    EXPECT_EQ(d[5], 1.0536712127723509e-08);
    // M0 is the northing of (lambda0, phi0) with the latitude of origin at 0: 0.9996 times the
    // meridian arc to 40 degrees.
    EXPECT_NEAR(d[6], 0.9996 * qo_q(6378137.0, kWgs84E2, 40 * kDeg), 2e-6);

    // The origin maps to (0, 0); with loaded and with temporary constants alike.
    double xy[2] = {10 * kDeg, 40 * kDeg};
    ASSERT_EQ(rec.forward(&sph, parm, 1, xy, qo_constants_ivals(c), d), 1);
    EXPECT_NEAR(xy[0], 0.0, 1e-9);
    EXPECT_NEAR(xy[1], 0.0, 1e-8);
    double again[2] = {10 * kDeg, 40 * kDeg};
    ASSERT_EQ(rec.forward(&sph, parm, 1, again, nullptr, nullptr), 1);
    EXPECT_EQ(again[0], xy[0]);
    EXPECT_EQ(again[1], xy[1]);
    qo_constants_del(c);

    // A latitude of origin of 0 stores no northing; a sphere stores two values.
    parm[6] = 0.0;
    c = qo_constants_new();
    ASSERT_EQ(rec.constfunc(c, &sph, parm), 25);
    EXPECT_EQ(qo_constants_dvals(c)[6], 0.0);
    const qo_spheroid_ae sphere{6371000.0, std::ldexp(1.0, -49)};
    ASSERT_EQ(rec.constfunc(c, &sphere, parm), 2);
    EXPECT_EQ(qo_constants_dvals(c)[0], 0.9996 * 6371000.0);
    EXPECT_EQ(qo_constants_dvals(c)[1], 0.5 * 0.9996 * 6371000.0);
    qo_constants_del(c);
}

TEST(TransverseMercatorComplex, UnsettledPointsAreNaNAndNotCounted)
{
    double parm[QO_PARM_COUNT] = {};
    parm[5] = 1.0;
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    // The middle point lies on the branch cut of the equator past 90 (1 - e) degrees.
    double xy[] = {10 * kDeg, 20 * kDeg, 88 * kDeg, 0.0, -30 * kDeg, -50 * kDeg};
    EXPECT_EQ(rec.forward(&sph, parm, 3, xy, nullptr, nullptr), 2);
    EXPECT_TRUE(std::isnan(xy[2]) && std::isnan(xy[3]));
    EXPECT_TRUE(std::isfinite(xy[0]) && std::isfinite(xy[1]));
    EXPECT_TRUE(std::isfinite(xy[4]) && std::isfinite(xy[5]));

    // The inverse of the two good points still converts; a NaN point is not counted.
    double back[] = {xy[0], xy[1], std::nan(""), std::nan(""), xy[4], xy[5]};
    EXPECT_EQ(rec.inverse(&sph, parm, 3, back, nullptr, nullptr), 2);
    EXPECT_NEAR(back[0] / kDeg, 10, 1e-10);
    EXPECT_NEAR(back[5] / kDeg, -50, 1e-10);
    EXPECT_TRUE(std::isnan(back[2]) && std::isnan(back[3]));

    // On a sphere every point counts.
    const qo_spheroid_ae sphere{6378137.0, 0.0};
    double s[] = {88 * kDeg, 0.0, 90 * kDeg, 0.0};
    EXPECT_EQ(rec.forward(&sphere, parm, 2, s, nullptr, nullptr), 2);
    EXPECT_TRUE(std::isfinite(s[2]));
}

}  // namespace
