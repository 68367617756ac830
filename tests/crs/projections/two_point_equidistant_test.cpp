// Two_Point_Equidistant record: validation reports, antipodal and coinciding control points,
// and the ellipsoid that is computed as the sphere of its semi-major axis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crs/core/qo_deflist_rows.h"
#include "record_test_support.h"

namespace {

using rectest::kDeg;
using rectest::kWgs84;
using rectest::Parm;

// The tests call the record's routines directly, with parameter arrays built by control() and
// points that are converted in place. A routine's return value is the number of points it
// converted, so each input that is needed again is copied first.
const qo_prj_vector& tpeqd = qo_prj_two_point_equidistant_vector;

// Longitudes go to slots 8 and 9 and latitudes to 3 and 4, so the two coordinates of a point are
// not neighbours in the array.
Parm control(double lon1, double lat1, double lon2, double lat2)
{
    return Parm().deg(8, lon1).deg(3, lat1).deg(9, lon2).deg(4, lat2);
}

TEST(TwoPointEquidistant, ValidationReports)
{
    EXPECT_EQ(rectest::validate(tpeqd, {}),
              std::make_pair(0, std::vector<std::string>{"2:False_Easting", "2:False_Northing",
                                                         "4:Longitude_Of_1st_Point", "4:Longitude_Of_2nd_Point",
                                                         "4:Latitude_Of_1st_Point", "4:Latitude_Of_2nd_Point"}));
}

TEST(TwoPointEquidistant, AntipodalControlPointsConvertNothing)
{
    // The second pair is antipodal off the axes: 30 - 180 = -150 and 40 becomes -40.
    for (const Parm& parm : {control(0, 0, 180, 0), control(30, 40, -150, -40)}) {
        double p[2] = {0.1, 0.2};
        EXPECT_EQ(tpeqd.forward(&kWgs84, parm.v, 1, p, nullptr, nullptr), 0);
        EXPECT_EQ(tpeqd.inverse(&kWgs84, parm.v, 1, p, nullptr, nullptr), 0);
        // Exact equality, because a refused call must leave the caller's coordinates untouched.
        EXPECT_EQ(p[0], 0.1);
        EXPECT_EQ(p[1], 0.2);
    }
}

TEST(TwoPointEquidistant, CoincidingControlPointsAreAzimuthalEquidistant)
{
    const qo_prj_vector& aeqd = qo_prj_azimuthal_equidistant_vector;
    if (!aeqd.forward) GTEST_SKIP() << "Azimuthal_Equidistant has no routines yet";
    const Parm parm = control(20, 50, 20, 50);
    const Parm centre = Parm().deg(2, 20).deg(6, 50);
    // The azimuthal record is given eccentricity 0 explicitly, since only the two-point record
    // replaces the ellipsoid by this sphere itself.
    const qo_spheroid_ae sphere{kWgs84.a, 0.0};
    double p[2] = {40 * kDeg, 10 * kDeg}, q[2] = {p[0], p[1]};
    ASSERT_EQ(tpeqd.forward(&kWgs84, parm.v, 1, p, nullptr, nullptr), 1);
    ASSERT_EQ(aeqd.forward(&sphere, centre.v, 1, q, nullptr, nullptr), 1);
    EXPECT_EQ(p[0], q[0]);
    EXPECT_EQ(p[1], q[1]);
    ASSERT_EQ(tpeqd.inverse(&kWgs84, parm.v, 1, p, nullptr, nullptr), 1);
    EXPECT_NEAR(p[0], 40 * kDeg, 1e-12);
    EXPECT_NEAR(p[1], 10 * kDeg, 1e-12);
}

TEST(TwoPointEquidistant, EllipsoidIsTheSphereOfItsSemiMajorAxis)
{
    const Parm parm = control(-73.8, 40.6, 2.35, 48.85);
    const qo_spheroid_ae sphere{kWgs84.a, 0.0};
    // Two copies of one point, because both calls overwrite their input.
    double e[2] = {100 * kDeg, -30 * kDeg}, s[2] = {e[0], e[1]};
    tpeqd.forward(&kWgs84, parm.v, 1, e, nullptr, nullptr);
    tpeqd.forward(&sphere, parm.v, 1, s, nullptr, nullptr);
    EXPECT_EQ(e[0], s[0]);
    EXPECT_EQ(e[1], s[1]);
}

}  // namespace
