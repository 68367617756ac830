// Polyconic record: validation reports, the equator and pole special cases, and the inverse
// of a point on the equator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_deflist_rows.h"
#include "record_test_support.h"

namespace {

using rectest::kDeg;
using rectest::kWgs84;
using rectest::Parm;

const qo_prj_vector& poly = qo_prj_polyconic_vector;

TEST(Polyconic, ValidationReports)
{
    EXPECT_EQ(rectest::validate(poly, {}),
              std::make_pair(0, std::vector<std::string>{"2:False_Easting", "2:False_Northing", "4:Central_Meridian",
                                                         "2:Latitude_Of_Origin"}));
    EXPECT_EQ(rectest::validate(poly, {{"Central_Meridian", -96}}).first, 1);
}

TEST(Polyconic, EquatorPolesAndCentralMeridian)
{
    for (const qo_spheroid_ae& sph : {qo_spheroid_ae{6371000.0, 0.0}, kWgs84}) {
        SCOPED_TRACE(sph.e2);
        const Parm parm = Parm().deg(2, -96).deg(6, 30);
        // The equator: x = a dlam, y = -M0 for every longitude; the inverse of such a point gives
        // latitude 0 and the longitude back.
        double eq[2][2] = {{-96 * kDeg, 0.0}, {-6 * kDeg, 0.0}};
        ASSERT_EQ(poly.forward(&sph, parm.v, 2, &eq[0][0], nullptr, nullptr), 2);
        const double m0 = -eq[0][1];
        EXPECT_EQ(eq[0][0], 0.0);
        EXPECT_NEAR(eq[1][0], sph.a * 90 * kDeg, 1e-8);
        EXPECT_EQ(eq[1][1], -m0);
        ASSERT_EQ(poly.inverse(&sph, parm.v, 1, &eq[1][0], nullptr, nullptr), 1);
        EXPECT_NEAR(eq[1][0], -6 * kDeg, 1e-15);
        EXPECT_EQ(eq[1][1], 0.0);
        // A pole maps to x = 0 whatever its longitude; a meridian point to x = 0 as well.
        double pole[3][2] = {{10 * kDeg, 90 * kDeg}, {-170 * kDeg, 90 * kDeg}, {-96 * kDeg, 60 * kDeg}};
        ASSERT_EQ(poly.forward(&sph, parm.v, 3, &pole[0][0], nullptr, nullptr), 3);
        EXPECT_EQ(pole[0][0], 0.0);
        EXPECT_EQ(pole[1][0], 0.0);
        EXPECT_EQ(pole[0][1], pole[1][1]);
        EXPECT_NEAR(pole[2][0], 0.0, 1e-9);
        if (sph.e2 == 0.0) {
            EXPECT_NEAR(pole[0][1], (90 - 30) * kDeg * sph.a, 1e-8);
        }
    }
    double untouched[2] = {1.0, 2.0};
    EXPECT_EQ(poly.inverse(&kWgs84, Parm().v, 0, untouched, nullptr, nullptr), 0);
    EXPECT_EQ(untouched[0], 1.0);
}

}  // namespace
