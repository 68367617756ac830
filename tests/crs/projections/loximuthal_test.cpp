// Loximuthal record: validation reports, the central parallel, the pole clamp, and an inverse
// carried beyond the pole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_deflist_rows.h"
#include "projection_record_support.h"

namespace {

using prjrec::kDeg;
using prjrec::Parm;
using prjrec::Slots;

// Checks the Loximuthal record against its closed formulas: y is the radius times the latitude
// difference from the central parallel, and x is the longitude difference times y over the
// difference of isometric latitudes. The tests aim at the places where that quotient is delicate,
// the central parallel and the poles. Slot 2 holds the central meridian and slot 6 the central
// parallel, in radians.
const qo_prj_vector& loxim = qo_prj_loximuthal_vector;
const qo_spheroid_ae kSphere{6371000.0, 0.0};
const qo_spheroid_ae kWgs84{6378137.0, 0.0066943799901413165};

TEST(Loximuthal, ValidationReports)
{
    Slots none({});
    const auto [ok, reports] = prjrec::validate(loxim, none);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(reports, (std::vector<std::string>{"2:False_Easting", "2:False_Northing", "4:Central_Meridian",
                                                 "4:Central_Parallel"}));
    // A value of 0 is still a given parameter, so only the missing parallel keeps its report
    // beginning with 4.
    Slots cm({{"Central_Meridian", 0}});
    EXPECT_EQ(prjrec::validate(loxim, cm).second,
              (std::vector<std::string>{"2:False_Easting", "2:False_Northing", "4:Central_Parallel"}));
}

TEST(Loximuthal, KnownValues)
{
    const double a = kSphere.a;
    // Central parallel at the equator, 45 degrees north and 90 east of the centre.
    const Parm eq = Parm().deg(6, 0);
    double p[2] = {90 * kDeg, 45 * kDeg};
    ASSERT_EQ(loxim.forward(&kSphere, eq.v, 1, p, nullptr, nullptr), 1);
    EXPECT_NEAR(p[1], a * M_PI / 4, 1e-8);
    EXPECT_NEAR(p[0], a * (M_PI / 2) * (M_PI / 4) / std::log(std::tan(67.5 * kDeg)), 1e-8);
    // On the central parallel: x = a dlam cos(phi1), y = 0, and back.
    const Parm c = Parm().deg(2, 10).deg(6, 40);
    double q[2] = {70 * kDeg, 40 * kDeg};
    ASSERT_EQ(loxim.forward(&kSphere, c.v, 1, q, nullptr, nullptr), 1);
    // Here the quotient is 0/0, and its limit cos(phi1) has to be used; the longitude difference
    // is 70 - 10 = 60 degrees.
    EXPECT_NEAR(q[0], a * 60 * kDeg * std::cos(40 * kDeg), 1e-8);
    EXPECT_EQ(q[1], 0.0);
    ASSERT_EQ(loxim.inverse(&kSphere, c.v, 1, q, nullptr, nullptr), 1);
    EXPECT_NEAR(q[0], 70 * kDeg, 1e-14);
    EXPECT_EQ(q[1], 40 * kDeg);
    // An ellipsoid is the sphere of its semi-major axis.
    double e[2] = {33 * kDeg, -20 * kDeg}, s[2] = {33 * kDeg, -20 * kDeg};
    const qo_spheroid_ae on_a{kWgs84.a, 0.0};
    loxim.forward(&kWgs84, c.v, 1, e, nullptr, nullptr);
    loxim.forward(&on_a, c.v, 1, s, nullptr, nullptr);
    EXPECT_EQ(e[0], s[0]);
    EXPECT_EQ(e[1], s[1]);
}

TEST(Loximuthal, PolesStayFinite)
{
    const Parm c = Parm().deg(6, 40);
    double xy[4] = {120 * kDeg, 90 * kDeg, -120 * kDeg, -90 * kDeg};
    ASSERT_EQ(loxim.forward(&kSphere, c.v, 2, xy, nullptr, nullptr), 2);
    for (double v : xy) EXPECT_TRUE(std::isfinite(v));
    // Northings count from the parallel at 40: 90 - 40 = 50 degrees to the north pole, -90 - 40 =
    // -130 to the south.
    EXPECT_NEAR(xy[1], kSphere.a * 50 * kDeg, 1e-6);
    EXPECT_NEAR(xy[3], -kSphere.a * 130 * kDeg, 1e-6);
    EXPECT_GT(xy[0], 0.0);
    EXPECT_LT(xy[2], 0.0);
}

TEST(Loximuthal, InverseBeyondThePoleIsCounted)
{
    const Parm c = Parm().deg(6, 40);
    double xy[2] = {1e5, kSphere.a * 60 * kDeg};  // 100 degrees north
    ASSERT_EQ(loxim.inverse(&kSphere, c.v, 1, xy, nullptr, nullptr), 1);
    // 40 + 60 = 100 degrees: the latitude is neither clamped to 90 nor folded back, and the point
    // counts as converted.
    EXPECT_NEAR(xy[1], 100 * kDeg, 1e-12);
}

}  // namespace
