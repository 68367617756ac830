// Krovak record: validation reports, the axis-scale adjuster, the plane forms chosen by the
// scales and rotation, the pseudo standard parallel and longitude limits, and the cone's apex.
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

// Drives one projection record through its function pointers: constfunc derives the constants,
// while forward and inverse overwrite an array of longitude and latitude pairs, in radians, in
// place. The conversion tests start from standard() and pass null constant arrays. Two kinds of
// failure are kept apart: rejected parameters return 0 and leave the buffer alone, while an
// unusable point turns into NaN and the rest still convert.
const qo_prj_vector& krovak = qo_prj_krovak_vector;
const qo_spheroid_ae kBessel{6377397.155, 0.006674372230614};
const qo_spheroid_ae kSphere{6371000.0, 0.0};

// Slots filled by deg() take degrees and hold radians; set() stores the number as given.
Parm standard(double xs, double ys, double rot_deg)
{
    return Parm()
        .deg(3, 78.5)
        .set(5, 0.9999)
        .deg(7, 30.28813975277778)
        .deg(10, 24.83333333333333)
        .deg(11, 49.5)
        .set(12, xs)
        .set(13, ys)
        .deg(14, rot_deg);
}

TEST(Krovak, ValidationReportsInOrder)
{
    // Prefix 4 marks an omission that fails validation, 2 one that does not: the second set below
    // omits the names reported with 2 and still passes.
    Slots s({{"Azimuth", 30}});
    const auto [ok, reports] = prjrec::validate(krovak, s);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(reports, (std::vector<std::string>{"2:False_Easting", "2:False_Northing", "2:Scale_Factor",
                                                 "4:Longitude_Of_Center", "4:Latitude_Of_Center",
                                                 "4:Pseudo_Standard_Parallel_1", "2:X_Scale", "2:Y_Scale",
                                                 "2:XY_Plane_Rotation"}));
    Slots all({{"Longitude_Of_Center", 24}, {"Latitude_Of_Center", 49}, {"Pseudo_Standard_Parallel_1", 78},
               {"Azimuth", 30}});
    EXPECT_EQ(prjrec::validate(krovak, all).first, 1);
}

TEST(Krovak, AbsentOrZeroAxisScalesReadAsOne)
{
    // X_Scale is left out and Y_Scale is an explicit 0, so both routes to the default are covered.
    // A scale kept at 0 would collapse its axis and could not be inverted.
    Slots s({{"False_Easting", 0}, {"False_Northing", 0}, {"Longitude_Of_Center", 24}, {"Latitude_Of_Center", 49},
             {"Pseudo_Standard_Parallel_1", 78}, {"Azimuth", 30}, {"Y_Scale", 0}});
    prjrec::ProjcsPtr pcs = prjrec::make_system("Krovak", kBessel.a, 299.1528128, s);
    ASSERT_TRUE(pcs);
    double parm[QO_PARM_COUNT];
    qo_projcs_parm_array(pcs.get(), parm);
    EXPECT_EQ(parm[12], 1.0);
    EXPECT_EQ(parm[13], 1.0);
    EXPECT_EQ(parm[5], 1.0);
}

TEST(Krovak, ScalesAndRotationChooseThePlaneForm)
{
    const double lonlat[2] = {16.84977194444444 * kDeg, 50.20901166666667 * kDeg};
    auto fwd = [&](const Parm& p) {
        std::vector<double> xy(lonlat, lonlat + 2);
        EXPECT_EQ(krovak.forward(&kBessel, p.v, 1, xy.data(), nullptr, nullptr), 1);
        return xy;
    };
    // Xp is the southing; Yp grows eastwards (the point lies 569 km west of the centre).
    const std::vector<double> plain = fwd(standard(1, 1, 0));  // (Xp, -Yp)
    const std::vector<double> rot = fwd(standard(1, 1, 90));   // (Yp, Xp)
    const std::vector<double> neg = fwd(standard(-1, -1, 90));  // (-Yp, -Xp)
    // The scales act before the turn, and a quarter turn takes (x, y) to (-y, x). With scales (-1,
    // 1) the pair (Xp, -Yp) becomes (-Xp, -Yp) and then (Yp, -Xp), about (-568991, -1050539) here.
    const std::vector<double> en = fwd(standard(-1, 1, 90));   // (Yp, -Xp): east and north
    const double xp = plain[0], yp = -plain[1];
    EXPECT_NEAR(xp, 1050538.63, 0.01);
    EXPECT_NEAR(yp, -568990.995, 0.01);
    EXPECT_NEAR(rot[0], yp, 1e-8);
    EXPECT_NEAR(rot[1], xp, 1e-8);
    EXPECT_NEAR(neg[0], -yp, 1e-8);
    EXPECT_NEAR(neg[1], -xp, 1e-8);
    EXPECT_NEAR(en[0], yp, 1e-8);
    EXPECT_NEAR(en[1], -xp, 1e-8);
    // Unequal scales at 33 degrees show that the inverse undoes the turn before the scales; with
    // scales of (1, 1) the order would not matter.
    for (const Parm& p : {standard(1, 1, 90), standard(-1, -1, 90), standard(2, 0.5, 33), standard(1, 1, -120)}) {
        std::vector<double> xy = fwd(p);
        ASSERT_EQ(krovak.inverse(&kBessel, p.v, 1, xy.data(), nullptr, nullptr), 1);
        EXPECT_NEAR(xy[0], lonlat[0], 1e-12);
        EXPECT_NEAR(xy[1], lonlat[1], 1e-12);
    }
}

TEST(Krovak, PseudoStandardParallelAtTheEquatorOrAPole)
{
    // The cone constant is the sine of this parallel: 0 at the equator, where the cone becomes a
    // cylinder, and 1 in size at a pole, where it becomes a plane.
    for (double phip : {0.0, 90.0, -90.0}) {
        Parm p = standard(1, 1, 0);
        p.deg(3, phip);
        qo_constants* c = qo_constants_new();
        EXPECT_EQ(krovak.constfunc(c, &kBessel, p.v), -1) << phip;
        qo_constants_del(c);
        double xy[2] = {0.3, 0.8};
        EXPECT_EQ(krovak.forward(&kBessel, p.v, 1, xy, nullptr, nullptr), 0);
        EXPECT_EQ(krovak.inverse(&kBessel, p.v, 1, xy, nullptr, nullptr), 0);
        EXPECT_EQ(xy[0], 0.3);
        EXPECT_EQ(xy[1], 0.8);
    }
}

TEST(Krovak, LongitudeLimitOnTheEllipsoidOnly)
{
    const Parm p = standard(1, 1, 0);
    // The first point is 180 degrees from the central meridian, the second about 5, so the count
    // of 1 stands for the second.
    double xy[4] = {(24.83333333333333 - 180) * kDeg, 49 * kDeg, 20 * kDeg, 49 * kDeg};
    EXPECT_EQ(krovak.forward(&kBessel, p.v, 2, xy, nullptr, nullptr), 1);
    EXPECT_TRUE(std::isnan(xy[0]) && std::isnan(xy[1]));
    EXPECT_TRUE(std::isfinite(xy[2]));
    double sx[2] = {(24.83333333333333 - 180) * kDeg, 49 * kDeg};
    EXPECT_EQ(krovak.forward(&kSphere, p.v, 1, sx, nullptr, nullptr), 1);
    EXPECT_TRUE(std::isfinite(sx[0]) && std::isfinite(sx[1]));
}

TEST(Krovak, SphereSwitchAndApex)
{
    const Parm p = standard(1, 1, 0);
    // The number of constants tells which formulas were chosen: 2^-49 still counts as a sphere,
    // while 2^-48 itself is already an ellipsoid.
    const struct {
        double e2;
        int size;
    } rows[] = {{0.0, 6}, {std::ldexp(1.0, -49), 6}, {std::ldexp(1.0, -48), 27}};
    for (const auto& r : rows) {
        const qo_spheroid_ae sph{6371000.0, r.e2};
        qo_constants* c = qo_constants_new();
        EXPECT_EQ(krovak.constfunc(c, &sph, p.v), r.size);
        qo_constants_del(c);
    }
    // With the cone axis at the pole, the north pole of the sphere is the apex.
    Parm axis = standard(1, 1, 0);
    axis.set(7, 0.0);
    double apex[2] = {1.0, 90 * kDeg};
    ASSERT_EQ(krovak.forward(&kSphere, axis.v, 1, apex, nullptr, nullptr), 1);
    EXPECT_EQ(apex[0], 0.0);
    EXPECT_EQ(apex[1], 0.0);
}

TEST(Krovak, BeyondTheConeAxisRoundTrips)
{
    // Points north of the cone's axis have |D| > 90 degrees: the full-circle D keeps them apart.
    const Parm p = standard(-1, 1, 90);
    // The axis lies near latitude 90 - 30.29 = 59.71 on the meridian 24.83. An angle recovered
    // from its sine alone would turn a D of 120 degrees into 60.
    const double pts[][2] = {{60, 70}, {24.8, 89}, {-100, 75}, {150, 62}};
    for (const auto& pt : pts) {
        double xy[2] = {pt[0] * kDeg, pt[1] * kDeg};
        ASSERT_EQ(krovak.forward(&kBessel, p.v, 1, xy, nullptr, nullptr), 1);
        ASSERT_EQ(krovak.inverse(&kBessel, p.v, 1, xy, nullptr, nullptr), 1);
        EXPECT_NEAR(xy[0], pt[0] * kDeg, 1e-12) << pt[0] << " " << pt[1];
        EXPECT_NEAR(xy[1], pt[1] * kDeg, 1e-12) << pt[0] << " " << pt[1];
    }
}

}  // namespace
