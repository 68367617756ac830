// Mercator family and Miller cylindrical records: validation reports of each record, the
// sphere/ellipsoid switch, the finite northings of the poles, and points beyond them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_tolerance.h"
#include "crs/math/qo_trig.h"
#include "record_test_support.h"

namespace {

using rectest::kDeg;
using rectest::kWgs84;
using rectest::Parm;
using Reports = std::vector<std::string>;

TEST(Mercator, ValidationReportsPerRecord)
{
    struct Case {
        const qo_prj_vector* rec;
        int ok;
        Reports reports;
    };
    const Case cases[] = {
        {&qo_prj_mercator_vector, 0,
         {"2:False_Easting", "2:False_Northing", "4:Central_Meridian", "4:Standard_Parallel_1"}},
        {&qo_prj_mercator_variant_a_vector, 0,
         {"2:False_Easting", "2:False_Northing", "4:Central_Meridian", "4:Scale_Factor"}},
        {&qo_prj_mercator_variant_c_vector, 0,
         {"2:False_Easting", "2:False_Northing", "2:Scale_Factor", "4:Central_Meridian", "4:Standard_Parallel_1",
          "4:Latitude_Of_Origin"}},
        {&qo_prj_miller_cylindrical_vector, 0, {"2:False_Easting", "2:False_Northing", "4:Central_Meridian"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rec->name);
        const auto [ok, reports] = rectest::validate(*c.rec, {});
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(reports, c.reports);
    }
    // The name reported for slot 2 is Central_Meridian whichever parameter fills it.
    EXPECT_EQ(rectest::validate(qo_prj_mercator_vector, {{"Longitude_Of_Origin", 1}, {"Standard_Parallel_1", 0}}),
              std::make_pair(1, Reports{"2:False_Easting", "2:False_Northing"}));
    // Variant C without a scale factor only warns; variant A without one is refused.
    qo_errext err{};
    EXPECT_EQ(rectest::validate(qo_prj_mercator_variant_c_vector,
                                {{"False_Easting", 0}, {"False_Northing", 0}, {"Central_Meridian", 0},
                                 {"Standard_Parallel_1", 0}, {"Latitude_Of_Origin", 0}},
                                &err).first,
              1);
    EXPECT_EQ(err.code, 347);
    EXPECT_EQ(err.level, QO_ERR_LEVEL_WARNING);
    EXPECT_EQ(rectest::validate(qo_prj_mercator_variant_a_vector, {{"Central_Meridian", 0}}).first, 0);
}

TEST(Mercator, SphereBelowTwoToMinus48)
{
    const Parm parm = Parm().set(5, 1.0);
    EXPECT_EQ(rectest::constants_count(qo_prj_mercator_vector, {6378137.0, 0.0}, parm.v), 2);
    EXPECT_EQ(rectest::constants_count(qo_prj_mercator_vector, {6378137.0, rectest::kE2Limit / 2}, parm.v), 2);
    EXPECT_EQ(rectest::constants_count(qo_prj_mercator_vector, {6378137.0, rectest::kE2Limit}, parm.v), 20);
}

TEST(Mercator, PolesMapToFiniteNorthingsAndBack)
{
    // Latitude of origin 10 degrees: the northings count from its isometric latitude, and the
    // conformal latitude of a pole is the pole, so sphere and ellipsoid share the pole's value.
    const Parm parm = Parm().set(5, 0.9996).deg(6, 10).deg(2, 20);
    for (const qo_spheroid_ae sph : {qo_spheroid_ae{6378137.0, 0.0}, kWgs84}) {
        SCOPED_TRACE(sph.e2);
        double origin[2] = {20 * kDeg, 10 * kDeg};
        ASSERT_EQ(qo_prj_mercator_vector.forward(&sph, parm.v, 1, origin, nullptr, nullptr), 1);
        EXPECT_NEAR(origin[0], 0.0, 1e-9);
        EXPECT_NEAR(origin[1], 0.0, 1e-8);
        double p[3][2] = {{220 * kDeg, 90 * kDeg}, {20 * kDeg, -90 * kDeg}, {20 * kDeg, 0}};
        ASSERT_EQ(qo_prj_mercator_vector.forward(&sph, parm.v, 3, &p[0][0], nullptr, nullptr), 3);
        const double c = sph.a * 0.9996;
        const double north = p[0][1], south = p[1][1], psi0 = -p[2][1] / c;
        EXPECT_NEAR(north, c * (38.025003373828866 - psi0), 1e-6);
        EXPECT_NEAR(south, c * (-38.025003373828866 - psi0), 1e-6);
        EXPECT_NEAR(p[0][0], -160 * kDeg * c, 1e-6);  // 220 degrees east is 160 west of the centre
        // Back to the poles exactly; beyond them the inverse stays on the pole.
        double q[4][2] = {{0, north}, {0, south}, {0, 10 * north}, {0, 10 * south}};
        ASSERT_EQ(qo_prj_mercator_vector.inverse(&sph, parm.v, 4, &q[0][0], nullptr, nullptr), 4);
        EXPECT_EQ(q[0][1], M_PI / 2);
        EXPECT_EQ(q[1][1], -M_PI / 2);
        EXPECT_EQ(q[2][1], M_PI / 2);
        EXPECT_EQ(q[3][1], -M_PI / 2);
    }
}

TEST(Mercator, AntimeridianAndEmptyCalls)
{
    const Parm parm = Parm().set(5, 1.0);
    double p[2][2] = {{M_PI, 0.0}, {-M_PI, 0.0}};
    ASSERT_EQ(qo_prj_mercator_vector.forward(&kWgs84, parm.v, 2, &p[0][0], nullptr, nullptr), 2);
    EXPECT_DOUBLE_EQ(p[0][0], M_PI * kWgs84.a);
    EXPECT_DOUBLE_EQ(p[1][0], -M_PI * kWgs84.a);
    // The inverse far beyond the map comes back within [-pi, pi].
    double far[2] = {7.5 * M_PI * kWgs84.a, 0.0};
    ASSERT_EQ(qo_prj_mercator_vector.inverse(&kWgs84, parm.v, 1, far, nullptr, nullptr), 1);
    EXPECT_NEAR(far[0], -0.5 * M_PI, 1e-12);
    double untouched[2] = {1.0, 0.5};
    EXPECT_EQ(qo_prj_mercator_variant_a_vector.forward(&kWgs84, parm.v, 0, untouched, nullptr, nullptr), 0);
    EXPECT_EQ(untouched[0], 1.0);
    EXPECT_EQ(untouched[1], 0.5);
}

TEST(Mercator, NorthingsEqualTheGuardedTangentsToTheBit)
{
    // On a sphere with origin and central meridian 0 the northing is c ln tan(pi/4 + phi/2)
    // through the guarded half-angle tangent and the easting c times the reduced longitude,
    // bit for bit: near the poles, at the switch between the plain and guarded forms, on
    // both sides of the equator and beyond a half turn of longitude.
    const Parm parm = Parm().set(5, 1.0);
    const qo_spheroid_ae sph{6378137.0, 0.0};
    const double lats[] = {0.0, -0.0, 1e-300, 0.3, -0.3, 0.855469, -0.855469, 1.2, -1.2, 1.4999999999999998, 1.5,
                           -1.5, 1.5000000000000002, -1.5000000000000002, 1.55, -1.56, QO_PI_2, -QO_PI_2,
                           1.5707963267948948, 2.0, -3.5};
    const double lons[] = {0.5, -3.0, QO_PI, -QO_PI, 3.2, -4.0, 7.0};
    auto check = [&](double lon, double lat) {
        SCOPED_TRACE(testing::Message() << lat << " " << lon);
        double p[2] = {lon, lat};
        ASSERT_EQ(qo_prj_mercator_vector.forward(&sph, parm.v, 1, p, nullptr, nullptr), 1);
        EXPECT_EQ(p[0], sph.a * qo_delta(lon));
        EXPECT_EQ(p[1], sph.a * (std::log(qo_tan_pid4_plus_phid2(0, 0, lat)) - 0.0));
    };
    for (const double lat : lats) {
        for (const double lon : lons) check(lon, lat);
    }
    // A sweep of latitudes, where a tangent taken in another order of operations parts from
    // the guarded one in the last bit now and then.
    for (int i = -4000; i <= 4000; ++i) check(0.25, i * 0.0004);
}

uint64_t bits(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The forward converts an array in blocks of points; every point of arrays of any length,
// across block boundaries, comes out as it does converted alone, to the bit: on a sphere and
// an ellipsoid, with an origin away from the equator, at and beyond the poles, at the switch
// to the guarded tangent, past a half turn of longitude, and with NaN and infinite values
// beside finite ones.
TEST(Mercator, ForwardOfAnArrayEqualsEachPointAlone)
{
    const double nan = std::nan(""), inf = INFINITY;
    const double table[][2] = {{7, 40},   {9, 90},   {9, -90},     {40, 89.99},   {-60, -89.5}, {189, -10},
                               {-171, 10}, {0, 0},    {0, -0.0},   {15, 1.5 / kDeg}, {15, -1.5 / kDeg},
                               {3, 86},   {nan, 30}, {8, nan},     {8, inf},      {-8, -inf},   {400, 95},
                               {7.2, 1e-300}, {1, 1.5000000000000002 / kDeg}, {2, -120}};
    constexpr int kTable = sizeof table / sizeof table[0];
    const Parm parms[] = {Parm().set(5, 1.0), Parm().set(5, 0.9996).deg(6, 10).deg(2, 20).deg(3, 30)};
    for (const qo_spheroid_ae sph : {qo_spheroid_ae{6378137.0, 0.0}, kWgs84}) {
        for (const Parm& parm : parms) {
            for (int n : {1, 2, 15, 16, 17, 31, 32, 33, 50}) {
                SCOPED_TRACE(testing::Message() << sph.e2 << " " << parm.v[5] << " " << n);
                std::vector<double> xy(2 * static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    xy[2 * i] = table[(i * 7) % kTable][0] * kDeg;
                    xy[2 * i + 1] = table[(i * 7) % kTable][1] * kDeg;
                }
                const std::vector<double> given = xy;
                ASSERT_EQ(qo_prj_mercator_vector.forward(&sph, parm.v, n, xy.data(), nullptr, nullptr), n);
                for (int i = 0; i < n; ++i) {
                    double alone[2] = {given[2 * i], given[2 * i + 1]};
                    ASSERT_EQ(qo_prj_mercator_vector.forward(&sph, parm.v, 1, alone, nullptr, nullptr), 1);
                    EXPECT_EQ(bits(xy[2 * i]), bits(alone[0])) << i;
                    EXPECT_EQ(bits(xy[2 * i + 1]), bits(alone[1])) << i;
                }
            }
        }
    }
}

TEST(MillerCylindrical, PolesAndEccentricityIgnored)
{
    const Parm parm;
    double p[2][2] = {{0, M_PI / 2}, {0, -M_PI / 2}};
    ASSERT_EQ(qo_prj_miller_cylindrical_vector.forward(&kWgs84, parm.v, 2, &p[0][0], nullptr, nullptr), 2);
    EXPECT_NEAR(p[0][1], 2.3034125433763 * kWgs84.a, 1e-4);
    EXPECT_NEAR(p[1][1], -2.3034125433763 * kWgs84.a, 1e-4);
    ASSERT_EQ(qo_prj_miller_cylindrical_vector.inverse(&kWgs84, parm.v, 2, &p[0][0], nullptr, nullptr), 2);
    EXPECT_NEAR(p[0][1], M_PI / 2, 1e-15);
    EXPECT_NEAR(p[1][1], -M_PI / 2, 1e-15);
    const qo_spheroid_ae sphere{kWgs84.a, 0.0};
    double e[2] = {2.0, 0.7}, s[2] = {2.0, 0.7};
    qo_prj_miller_cylindrical_vector.forward(&kWgs84, parm.v, 1, e, nullptr, nullptr);
    qo_prj_miller_cylindrical_vector.forward(&sphere, parm.v, 1, s, nullptr, nullptr);
    EXPECT_EQ(e[0], s[0]);
    EXPECT_EQ(e[1], s[1]);
}

}  // namespace
