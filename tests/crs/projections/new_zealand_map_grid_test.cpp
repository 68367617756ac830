// New_Zealand_Map_Grid record: validation reports, the flattening that is not read, and the
// round trip of the fixed two Newton steps over the grid's area.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_deflist_rows.h"
#include "record_test_support.h"

namespace {

using rectest::kDeg;
using rectest::Parm;

// Tests the New Zealand grid record by calling its validation, forward and inverse directly. Slots
// 2 and 6 hold the longitude and latitude of origin in radians, and points are converted in place
// between angles and metres.
const qo_prj_vector& nzmg = qo_prj_new_zealand_map_grid_vector;
const qo_spheroid_ae kIntl{6378388.0, 0.0067226700223332915};

TEST(NewZealandMapGrid, ValidationReports)
{
    // Only the missing longitude of origin has a report beginning with 4; the latitude of origin
    // gets a 2, like the false origin.
    EXPECT_EQ(rectest::validate(nzmg, {}),
              std::make_pair(0, std::vector<std::string>{"2:False_Easting", "2:False_Northing",
                                                         "4:Longitude_Of_Origin", "2:Latitude_Of_Origin"}));
}

TEST(NewZealandMapGrid, OnlyTheSemiMajorAxisCounts)
{
    const Parm parm = Parm().deg(2, 173).deg(6, -41);
    const qo_spheroid_ae sphere{kIntl.a, 0.0};
    double e[2] = {175 * kDeg, -39 * kDeg}, s[2] = {e[0], e[1]}, origin[2] = {173 * kDeg, -41 * kDeg};
    nzmg.forward(&kIntl, parm.v, 1, e, nullptr, nullptr);
    nzmg.forward(&sphere, parm.v, 1, s, nullptr, nullptr);
    EXPECT_EQ(e[0], s[0]);
    EXPECT_EQ(e[1], s[1]);
    nzmg.forward(&kIntl, parm.v, 1, origin, nullptr, nullptr);
    // The origin must give exact zeros, so no tolerance is allowed.
    EXPECT_EQ(origin[0], 0.0);
    EXPECT_EQ(origin[1], 0.0);
}

TEST(NewZealandMapGrid, RoundTripWithinATenthOfAMillimetre)
{
    const Parm parm = Parm().deg(2, 173).deg(6, -41);
    double worst = 0.0;
    for (double lon = 168.0; lon <= 176.0; lon += 0.5) {
        for (double lat = -46.0; lat <= -38.0; lat += 0.5) {
            double p[2] = {lon * kDeg, lat * kDeg};
            ASSERT_EQ(nzmg.forward(&kIntl, parm.v, 1, p, nullptr, nullptr), 1);
            double q[2] = {p[0], p[1]};
            ASSERT_EQ(nzmg.inverse(&kIntl, parm.v, 1, q, nullptr, nullptr), 1);
            ASSERT_EQ(nzmg.forward(&kIntl, parm.v, 1, q, nullptr, nullptr), 1);
            // The error is measured in metres by projecting the inverse's result again, over 17 by
            // 17 points; steps of 0.5 are exact in binary, so both end values are reached.
            worst = std::max(worst, std::hypot(q[0] - p[0], q[1] - p[1]));
        }
    }
    EXPECT_LT(worst, 1e-4);
}

}  // namespace
