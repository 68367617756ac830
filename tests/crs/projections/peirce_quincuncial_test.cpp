// Peirce Quincuncial (quillet only; morvane's projection list has no such record): the layout
// chosen by Option, the constants with the centre's hemisphere, the aspect chosen by the latitude
// of origin, and the antipode of a polar centre in a corner of the square.
#include <gtest/gtest.h>

#include <cmath>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"
#include "crs/math/qo_elliptic.h"

namespace {

#ifdef QUILLET_MORVANE_REVISION

TEST(PeirceQuincuncial, AbsentFromMorvane)
{
    EXPECT_EQ(qo_projlist_from_name("Peirce_Quincuncial"), nullptr);
    EXPECT_EQ(qo_projlist_from_code(43086), nullptr);
}

#else

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = 0.017453292519943295;
constexpr double kWgs84E2 = 0.0066943799901413165;

struct Call {
    const qo_prj_vector* rec = qo_projlist_from_name("Peirce_Quincuncial");
    qo_spheroid_ae sph;
    double parm[QO_PARM_COUNT] = {};
    Call(double e2, double phi0, double option, double k0 = 1.0) : sph{6378137.0, e2}
    {
        parm[5] = k0;
        parm[6] = phi0;
        parm[15] = option;
    }
    int fwd(int n, double* xy) { return rec->forward(&sph, parm, n, xy, nullptr, nullptr); }
    int inv(int n, double* xy) { return rec->inverse(&sph, parm, n, xy, nullptr, nullptr); }
};

TEST(PeirceQuincuncial, OptionRoundsToTheLayout)
{
    double turned[2] = {0.3, 0.4}, plain[2] = {0.3, 0.4}, one[2] = {0.3, 0.4};
    Call a(0.0, kPi / 2, 0.9995), b(0.0, kPi / 2, 0.998), c(0.0, kPi / 2, 1.0);
    ASSERT_EQ(a.fwd(1, turned), 1);
    ASSERT_EQ(b.fwd(1, plain), 1);
    ASSERT_EQ(c.fwd(1, one), 1);
    EXPECT_EQ(turned[0], one[0]);
    EXPECT_EQ(turned[1], one[1]);
    EXPECT_NE(plain[0], one[0]);
    // Layout 0 inverts its own coordinates.
    ASSERT_EQ(b.inv(1, plain), 1);
    EXPECT_NEAR(plain[0], 0.3, 1e-12);
    EXPECT_NEAR(plain[1], 0.4, 1e-12);
}

TEST(PeirceQuincuncial, ConstantsHoldTheHemisphereOfTheCentre)
{
    const double k = qo_elliptic1_complete(0.5);
    for (double phi0 : {-40 * kDeg, 0.0, 40 * kDeg}) {
        for (double e2 : {0.0, kWgs84E2}) {
            Call c(e2, phi0, 0.0, 0.9);
            qo_constants* k_rec = qo_constants_new();
            const int n = c.rec->constfunc(k_rec, &c.sph, c.parm);
            EXPECT_EQ(n, e2 == 0.0 ? 5 : 23);
            const int* iv = qo_constants_ivals(k_rec);
            EXPECT_EQ(iv[0], 3);
            EXPECT_EQ(iv[1], n);
            EXPECT_EQ(iv[2], phi0 < 0 ? -1 : 1);
            EXPECT_EQ(qo_constants_dvals(k_rec)[0], k);
            qo_constants_del(k_rec);
        }
    }
}

// A latitude of origin of 1e-16 is the equatorial aspect: on an ellipsoid R = a.
TEST(PeirceQuincuncial, TinyLatitudeOfOriginIsEquatorial)
{
    Call c(kWgs84E2, 1e-16, 0.0);
    qo_constants* k = qo_constants_new();
    ASSERT_EQ(c.rec->constfunc(k, &c.sph, c.parm), 23);
    EXPECT_EQ(qo_constants_dvals(k)[1], 6378137.0);
    qo_constants_del(k);
    Call zero(kWgs84E2, 0.0, 0.0);
    double a[2] = {0.5, 0.2}, b[2] = {0.5, 0.2};
    ASSERT_EQ(c.fwd(1, a), 1);
    ASSERT_EQ(zero.fwd(1, b), 1);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
}

TEST(PeirceQuincuncial, CentreAndAntipodeOfAPolarCentre)
{
    const double k = qo_elliptic1_complete(0.5), sqrt2 = std::sqrt(2.0), a = 6378137.0;
    Call c(0.0, kPi / 2, 0.0);
    double xy[3][2] = {{0.7, kPi / 2}, {0.0, -kPi / 2}, {kPi / 2, -kPi / 2}};
    ASSERT_EQ(c.fwd(3, &xy[0][0]), 3);
    EXPECT_NEAR(xy[0][0], 0.0, 1e-6);
    EXPECT_NEAR(xy[0][1], 0.0, 1e-6);
    // dlam = 0: theta = pi, u = v = -K: the corner (sqrt2*K*a, -sqrt2*K*a).
    EXPECT_NEAR(xy[1][0], sqrt2 * k * a, 1e-6);
    EXPECT_NEAR(xy[1][1], -sqrt2 * k * a, 1e-6);
    // Every longitude of the south pole lands on a corner.
    EXPECT_NEAR(std::fabs(xy[2][0]), sqrt2 * k * a, 1e-6);
    EXPECT_NEAR(std::fabs(xy[2][1]), sqrt2 * k * a, 1e-6);
}

#endif

}  // namespace
