// Local record: validation reports, the azimuth and scale, the far side of the ellipsoid, the
// outline beyond which the inverse gives NaN (not counted), and the outline constants.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "projection_record_support.h"

namespace {

using prjrec::kDeg;
using prjrec::Parm;
using prjrec::Slots;

// Drives the Local record through its function pointers and compares the results with geometry
// that can be worked out by hand. Points are longitude and latitude in radians, overwritten in
// place by plane coordinates, so an inverse usually takes the array its forward filled. The return
// value counts converted points. Parameter slots 10 and 11 hold the centre, 7 the azimuth and 5
// the scale.
const qo_prj_vector& local = qo_prj_local_vector;
const qo_spheroid_ae kWgs84{6378137.0, 0.0066943799901413165};
const qo_spheroid_ae kSphere{6371000.0, 0.0};

TEST(Local, ValidationReports)
{
    Slots s({{"Latitude_Of_Center", 10}});
    const auto [ok, reports] = prjrec::validate(local, s);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(reports, (std::vector<std::string>{"2:False_Easting", "2:False_Northing", "2:Scale_Factor",
                                                 "4:Longitude_Of_Center", "4:Azimuth"}));
    // An azimuth of 0 counts as given. Reports beginning with 2 leave the answer at 1, since the
    // false origin and scale are still absent here.
    Slots all({{"Longitude_Of_Center", 1}, {"Latitude_Of_Center", 10}, {"Azimuth", 0}});
    EXPECT_EQ(prjrec::validate(local, all).first, 1);
}

TEST(Local, AzimuthTurnsAndScaleStretchesThePlane)
{
    const Parm north = Parm().deg(10, 5).deg(11, 45).set(5, 1.0);
    const Parm turned = Parm().deg(10, 5).deg(11, 45).deg(7, 90).set(5, 2.0);
    double a[2] = {7 * kDeg, 47 * kDeg}, b[2] = {7 * kDeg, 47 * kDeg};
    ASSERT_EQ(local.forward(&kWgs84, north.v, 1, a, nullptr, nullptr), 1);
    ASSERT_EQ(local.forward(&kWgs84, turned.v, 1, b, nullptr, nullptr), 1);
    // An azimuth of 90 degrees takes (x, y) to (-y, x), and the scale of 2 doubles both, so a
    // rotation with the wrong sign fails here.
    EXPECT_NEAR(b[0], -2.0 * a[1], 1e-8);
    EXPECT_NEAR(b[1], 2.0 * a[0], 1e-8);
    ASSERT_EQ(local.inverse(&kWgs84, turned.v, 1, b, nullptr, nullptr), 1);
    EXPECT_NEAR(b[0], 7 * kDeg, 1e-13);
    EXPECT_NEAR(b[1], 47 * kDeg, 1e-13);
    double centre[2] = {0.0, 0.0};
    ASSERT_EQ(local.inverse(&kWgs84, turned.v, 1, centre, nullptr, nullptr), 1);
    EXPECT_EQ(centre[0], 5 * kDeg);
    EXPECT_EQ(centre[1], 45 * kDeg);
}

TEST(Local, FarSideProjectsAndComesBackOnTheNearSide)
{
    for (const qo_spheroid_ae& sph : {kWgs84, kSphere}) {
        const Parm p = Parm().deg(10, 0).deg(11, 30).set(5, 1.0);
        // With the centre at (0, 0), longitudes 40 and 140 at one latitude have the same image.
        const Parm eq = Parm().deg(10, 0).deg(11, 0).set(5, 1.0);
        double near_pt[2] = {40 * kDeg, 20 * kDeg}, far_pt[2] = {140 * kDeg, 20 * kDeg};
        ASSERT_EQ(local.forward(&sph, eq.v, 1, near_pt, nullptr, nullptr), 1);
        ASSERT_EQ(local.forward(&sph, eq.v, 1, far_pt, nullptr, nullptr), 1);
        EXPECT_NEAR(far_pt[0], near_pt[0], 1e-6);
        EXPECT_NEAR(far_pt[1], near_pt[1], 1e-6);
        // sin 40 equals sin 140, so one image stands for two points; the inverse picks the one
        // within 90 degrees of the centre.
        ASSERT_EQ(local.inverse(&sph, eq.v, 1, far_pt, nullptr, nullptr), 1);
        EXPECT_NEAR(far_pt[0], 40 * kDeg, 1e-12);
        EXPECT_NEAR(far_pt[1], 20 * kDeg, 1e-12);
        // On the sphere the cosine of this point's distance from the centre is sin 30 sin(-50) +
        // cos 30 cos 50 cos 150, about -0.87, well past the outline.
        double back[2] = {-150 * kDeg, -50 * kDeg};
        ASSERT_EQ(local.forward(&sph, p.v, 1, back, nullptr, nullptr), 1);
        EXPECT_TRUE(std::isfinite(back[0]) && std::isfinite(back[1]));
    }
}

TEST(Local, BeyondTheOutlineIsNanAndNotCounted)
{
    const Parm p = Parm().deg(10, 0).deg(11, 0).set(5, 1.0);
    // East edge, a micrometre beyond it, and south edge: the failing middle point must not stop
    // the third from being converted.
    double s[6] = {kSphere.a, 0.0, kSphere.a + 1e-6, 0.0, 0.0, -kSphere.a};
    EXPECT_EQ(local.inverse(&kSphere, p.v, 3, s, nullptr, nullptr), 2);
    EXPECT_NEAR(s[0], 90 * kDeg, 1e-12);
    EXPECT_TRUE(std::isnan(s[2]) && std::isnan(s[3]));
    EXPECT_NEAR(s[5], -90 * kDeg, 1e-12);
    // The ellipsoid's outline from an oblique centre: inside by a metre converts, outside
    // by a metre does not.
    const Parm q = Parm().deg(10, 0).deg(11, 40).set(5, 1.0);
    double e[4] = {kWgs84.a - 1.0, 0.0, kWgs84.a + 1.0, 0.0};
    // The outline's centre lies at N = K; use that N.
    qo_constants* c = qo_constants_new();
    ASSERT_EQ(local.constfunc(c, &kWgs84, q.v), 13);
    // The outline reaches a to either side only at its centre's northing; at another N even the
    // first point could fall outside.
    e[1] = e[3] = qo_constants_dvals(c)[10];
    EXPECT_EQ(local.inverse(&kWgs84, q.v, 2, e, nullptr, qo_constants_dvals(c)), 1);
    EXPECT_TRUE(std::isfinite(e[0]) && std::isfinite(e[1]));
    EXPECT_TRUE(std::isnan(e[2]) && std::isnan(e[3]));
    qo_constants_del(c);
}

TEST(Local, OutlineOfAnEquatorialCentre)
{
    const Parm p = Parm().deg(10, 0).deg(11, 0).set(5, 1.0);
    qo_constants* c = qo_constants_new();
    ASSERT_EQ(local.constfunc(c, &kWgs84, p.v), 13);
    const double* dv = qo_constants_dvals(c);
    // Seen from the equator both poles lie on the outline, so its half height is the semi-minor
    // axis.
    const double b = kWgs84.a * std::sqrt(1.0 - kWgs84.e2);
    EXPECT_NEAR(dv[11], b, 1e-6);          // Cn
    EXPECT_NEAR(dv[10], 0.0, 1e-6);        // K
    EXPECT_NEAR(dv[9], kWgs84.a, 1e-6);    // Us: the depth is a everywhere
    EXPECT_EQ(dv[8], 0.0);
    qo_constants_del(c);
    qo_constants* s = qo_constants_new();
    // A sphere answers 7 rather than 13, so entries 8 to 11 are read only after 13 is asserted.
    EXPECT_EQ(local.constfunc(s, &kSphere, p.v), 7);
    qo_constants_del(s);
}

}  // namespace
