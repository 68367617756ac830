// Transverse_Mercator_NGA_2014: validation reports, the series order and constants layout, the
// sphere switch, the origin, the poles and the singular point of the ellipsoid.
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
const qo_prj_vector& rec = qo_prj_transverse_mercator_nga_2014_vector;

TEST(TransverseMercatorNga2014, ValidationNeedsOnlyTheCentralMeridian)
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

TEST(TransverseMercatorNga2014, SeriesOrderFollowsTheFlattening)
{
    double parm[QO_PARM_COUNT] = {};
    parm[5] = 0.9996;
    struct Case {
        double e2;
        int count;
        int order;
    };
    const Case cases[] = {
        {kWgs84E2, 32, 6},
        {std::ldexp(1.0, -48), 24, 2},
        {std::nextafter(std::ldexp(1.0, -48), 0.0), 2, 0},
        {0.0, 2, 0},
        {0.5, 2 * 18 + 20, 18},  // a very flat ellipsoid: the order is capped at 18
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.e2);
        const qo_spheroid_ae sph{6378137.0, k.e2};
        qo_constants* c = qo_constants_new();
        ASSERT_EQ(rec.constfunc(c, &sph, parm), k.count);
        const int* iv = qo_constants_ivals(c);
        const double* d = qo_constants_dvals(c);
        if (k.order == 0) {
            EXPECT_EQ(iv[0], 2);
            EXPECT_EQ(iv[1], 2);
            EXPECT_EQ(d[0], 0.9996 * 6378137.0);
            EXPECT_EQ(d[1], 0.5 * 0.9996 * 6378137.0);
        } else {
            EXPECT_EQ(iv[0], 4);
            EXPECT_EQ(iv[1], k.count);
            EXPECT_EQ(iv[2], k.order);
            EXPECT_EQ(iv[3], 2 * k.order);
            EXPECT_DOUBLE_EQ(d[0], 0.9996 * qo_rect_r(6378137.0, k.e2));
            EXPECT_EQ(d[1], 0.0);  // xi0 of a latitude of origin 0
        }
        qo_constants_del(c);
    }

    // WGS 84: alpha_1 and b_1 from the third flattening.
    const qo_spheroid_ae wgs84{6378137.0, kWgs84E2};
    qo_constants* c = qo_constants_new();
    ASSERT_EQ(rec.constfunc(c, &wgs84, parm), 32);
    const double n = 0.0016792203863837047;
    const double* d = qo_constants_dvals(c);
    EXPECT_NEAR(d[2], n / 2 - 2 * n * n / 3 + 5 * n * n * n / 16 + 41 * std::pow(n, 4) / 180, 1e-14);
    EXPECT_NEAR(d[8], -n / 2 + 2 * n * n / 3 - 37 * n * n * n / 96 + std::pow(n, 4) / 360, 1e-14);
    qo_constants_del(c);
}

TEST(TransverseMercatorNga2014, OriginPolesAndTheSingularPoint)
{
    double parm[QO_PARM_COUNT] = {};
    parm[2] = -3 * kDeg;
    parm[5] = 0.9996;
    parm[6] = 49 * kDeg;
    for (double e2 : {kWgs84E2, 0.0}) {
        SCOPED_TRACE(e2);
        const qo_spheroid_ae sph{6378137.0, e2};
        double origin[2] = {-3 * kDeg, 49 * kDeg};
        ASSERT_EQ(rec.forward(&sph, parm, 1, origin, nullptr, nullptr), 1);
        EXPECT_NEAR(origin[0], 0.0, 1e-9);
        EXPECT_NEAR(origin[1], 0.0, 1e-8);
    }

    // Latitude +-90: next to the central meridian at the pole's northing, for any longitude.
    parm[6] = 0.0;
    const qo_spheroid_ae sph{6378137.0, kWgs84E2};
    const double quadrant = 0.9996 * qo_q90(6378137.0, kWgs84E2);
    double poles[] = {40 * kDeg, 90 * kDeg, -170 * kDeg, 90 * kDeg, 10 * kDeg, -90 * kDeg};
    ASSERT_EQ(rec.forward(&sph, parm, 3, poles, nullptr, nullptr), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(std::fabs(poles[2 * i]), 1e-6);
        EXPECT_NEAR(std::fabs(poles[2 * i + 1]), quadrant, 1e-6);
    }
    // Round trips close next to the pole too.
    double near[] = {20 * kDeg, 89.9999 * kDeg};
    ASSERT_EQ(rec.forward(&sph, parm, 1, near, nullptr, nullptr), 1);
    ASSERT_EQ(rec.inverse(&sph, parm, 1, near, nullptr, nullptr), 1);
    EXPECT_NEAR(near[0] / kDeg, 20, 1e-9);
    EXPECT_NEAR(near[1] / kDeg, 89.9999, 1e-13);

    // The equator 90 degrees from the meridian has no finite image on the ellipsoid; the point
    // is still counted, as every point is.
    double singular[] = {87 * kDeg, 0.0, 10 * kDeg, 10 * kDeg};
    ASSERT_EQ(rec.forward(&sph, parm, 2, singular, nullptr, nullptr), 2);
    EXPECT_FALSE(std::isfinite(singular[0]));
    EXPECT_TRUE(std::isfinite(singular[2]) && std::isfinite(singular[3]));
}

}  // namespace
