// Transverse_Cylindrical_Equal_Area record: validation reports, the equal-area property of the
// ellipsoidal form (the Jacobian of the map against the ellipsoid's area element), points
// outside the band, and the two deliverables' differences: quillet refuses a spheroid flatter
// than an inverse flattening of 1.81 and gives a point whose foot lies on a pole the side of its
// easting; morvane (QUILLET_MORVANE_REVISION) converts it and takes the side of the foot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_deflist_rows.h"
#include "crs/math/qo_ellipsoid.h"
#include "record_test_support.h"

namespace {

using rectest::kDeg;
using rectest::Parm;

#ifdef QUILLET_MORVANE_REVISION
constexpr bool kMorvane = true;
#else
constexpr bool kMorvane = false;
#endif

const qo_prj_vector& tcea = qo_prj_transverse_cylindrical_eqarea_vector;
const qo_spheroid_ae kClarke{6378206.4, 0.006768657997291094};

TEST(TransverseCylindricalEqualArea, ValidationReports)
{
    EXPECT_EQ(rectest::validate(tcea, {}),
              std::make_pair(0, std::vector<std::string>{"2:False_Easting", "2:False_Northing", "2:Scale_Factor",
                                                         "2:Latitude_Of_Origin", "4:Central_Meridian"}));
    EXPECT_EQ(rectest::validate(tcea, {{"Central_Meridian", 0}}).first, 1);
}

TEST(TransverseCylindricalEqualArea, EllipsoidalFormIsEqualArea)
{
    // |d(x, y) / d(lambda, phi)| must equal the area element M(phi) N(phi) cos(phi) of the
    // ellipsoid, also more than 90 degrees from the central meridian.
    const Parm parm = Parm().deg(2, -75).deg(6, 20).set(5, 0.9);
    const double h = 1e-6;
    const double pts[][2] = {{-40, 50}, {-75, 10}, {-150, -70}, {80, 10}, {-74, 89}, {30, -5}};
    for (const auto& pt : pts) {
        const double lam = pt[0] * kDeg, phi = pt[1] * kDeg;
        double p[4][2] = {{lam + h, phi}, {lam - h, phi}, {lam, phi + h}, {lam, phi - h}};
        ASSERT_EQ(tcea.forward(&kClarke, parm.v, 4, &p[0][0], nullptr, nullptr), 4);
        const double xl = (p[0][0] - p[1][0]) / (2 * h), yl = (p[0][1] - p[1][1]) / (2 * h);
        const double xp = (p[2][0] - p[3][0]) / (2 * h), yp = (p[2][1] - p[3][1]) / (2 * h);
        const double area = qo_m(kClarke.a, kClarke.e2, phi) * qo_n(kClarke.a, kClarke.e2, phi) * std::cos(phi);
        EXPECT_NEAR(std::fabs(xl * yp - xp * yl) / area, 1.0, 1e-6) << pt[0] << " " << pt[1];
    }
}

TEST(TransverseCylindricalEqualArea, OutsideTheBandIsNaNAndCounted)
{
    const Parm parm = Parm().set(5, 1.0);
    for (const qo_spheroid_ae& sph : {qo_spheroid_ae{6371000.0, 0.0}, kClarke}) {
        double p[2][2] = {{1.01 * sph.a, 1000.0}, {1000.0, 2000.0}};
        EXPECT_EQ(tcea.inverse(&sph, parm.v, 2, &p[0][0], nullptr, nullptr), 2);
        EXPECT_TRUE(std::isnan(p[0][0]) || std::isnan(p[0][1])) << sph.e2;
        EXPECT_FALSE(std::isnan(p[1][0]) || std::isnan(p[1][1]));
    }
}

TEST(TransverseCylindricalEqualArea, VeryFlatSpheroid)
{
    const qo_spheroid_ae flat{6378137.0, 0.81};  // inverse flattening about 1.77
    const Parm parm = Parm().set(5, 1.0);
    double p[2] = {0.2, 0.3};
    const int fwd = tcea.forward(&flat, parm.v, 1, p, nullptr, nullptr);
    if (kMorvane) {
        EXPECT_EQ(fwd, 1);
    } else {
        EXPECT_EQ(fwd, 0);
        EXPECT_EQ(p[0], 0.2);
        EXPECT_EQ(p[1], 0.3);
        EXPECT_EQ(tcea.inverse(&flat, parm.v, 1, p, nullptr, nullptr), 0);
    }
    // Just under the limit is accepted by both.
    const qo_spheroid_ae near{6378137.0, 0.78};
    double q[2] = {0.2, 0.3};
    EXPECT_EQ(tcea.forward(&near, parm.v, 1, q, nullptr, nullptr), 1);
}

TEST(TransverseCylindricalEqualArea, FootOnAPole)
{
    // The pole's northing puts the foot of every point with it on the pole; a point west of
    // the central meridian lies a quarter turn west in quillet and east (the foot's side,
    // north) in morvane.
    const Parm parm = Parm().deg(2, 10).set(5, 1.0);
    double pole[2] = {10 * kDeg, 90 * kDeg};
    ASSERT_EQ(tcea.forward(&kClarke, parm.v, 1, pole, nullptr, nullptr), 1);
    double p[3][2] = {{-1000.0, pole[1]}, {1000.0, pole[1]}, {0.0, pole[1]}};
    ASSERT_EQ(tcea.inverse(&kClarke, parm.v, 3, &p[0][0], nullptr, nullptr), 3);
    EXPECT_NEAR(p[0][0], kMorvane ? 100 * kDeg : -80 * kDeg, 1e-12);
    EXPECT_NEAR(p[1][0], 100 * kDeg, 1e-12);
    EXPECT_NEAR(p[2][0], 10 * kDeg, 1e-12);
    EXPECT_NEAR(p[2][1], 90 * kDeg, 1e-12);
    EXPECT_LT(p[0][1], 90 * kDeg);
}

}  // namespace
