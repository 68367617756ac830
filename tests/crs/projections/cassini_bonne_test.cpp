// Cassini and Bonne beyond what the case files show: parameter checks, Cassini's scale factor,
// its snapped sines and cosines and its finite poles, and Bonne's sinusoidal and polar
// standard parallels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"
#include "parameter_check_reports.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kA = 6378137.0;
constexpr double kE2 = 0.0066943799901413165;
using prj_test::Report;

struct Parms {
    double v[QO_PARM_COUNT] = {};
    Parms() { v[5] = 1.0; }
};

TEST(CassiniBonne, Validation)
{
    std::vector<Report> got;
    const qo_prj_vector* cassini = qo_projlist_from_name("Cassini");
    ASSERT_TRUE(cassini && cassini->validfunc);
    EXPECT_EQ(prj_test::validate(cassini, {{"Central_Meridian", 0}}, got), 1);
    EXPECT_EQ(got, (std::vector<Report>{
                       {2, 347, "False_Easting"}, {2, 347, "False_Northing"}, {2, 347, "Latitude_Of_Origin"}}));
    EXPECT_EQ(prj_test::validate(cassini, {{"Latitude_Of_Origin", 0}, {"False_Easting", 0}, {"False_Northing", 0}}, got), 0);
    EXPECT_EQ(got, (std::vector<Report>{{4, 347, "Central_Meridian"}}));

    const qo_prj_vector* bonne = qo_projlist_from_name("Bonne");
    ASSERT_TRUE(bonne && bonne->validfunc);
    EXPECT_EQ(prj_test::validate(bonne, {{"False_Easting", 0}, {"False_Northing", 0}}, got), 0);
    EXPECT_EQ(got, (std::vector<Report>{{4, 347, "Central_Meridian"}, {4, 347, "Standard_Parallel_1"}}));
    EXPECT_EQ(prj_test::validate(bonne, {{"Central_Meridian", 0}, {"Standard_Parallel_1", 0}}, got), 1);
}

TEST(Cassini, ScaleFactorMultipliesEveryCoordinate)
{
    const qo_prj_vector* rec = qo_projlist_from_name("Cassini");
    for (const qo_spheroid_ae sph : {qo_spheroid_ae{kA, 0.0}, qo_spheroid_ae{kA, kE2}}) {
        Parms one, scaled;
        one.v[6] = scaled.v[6] = 10 * kDeg;
        scaled.v[5] = 0.9996;
        double a[2] = {0.05, 0.3}, b[2] = {0.05, 0.3};
        ASSERT_EQ(rec->forward(&sph, one.v, 1, a, nullptr, nullptr), 1);
        ASSERT_EQ(rec->forward(&sph, scaled.v, 1, b, nullptr, nullptr), 1);
        EXPECT_DOUBLE_EQ(b[0], a[0] * 0.9996);
        EXPECT_DOUBLE_EQ(b[1], a[1] * 0.9996);
        ASSERT_EQ(rec->inverse(&sph, scaled.v, 1, b, nullptr, nullptr), 1);
        EXPECT_NEAR(b[0], 0.05, 1e-9);  // the ellipsoid's series inverts its forward to ~1e-10 here
        EXPECT_NEAR(b[1], 0.3, 1e-9);
    }
}

TEST(Cassini, SphereHasNoConstantsAndFinitePoles)
{
    const qo_prj_vector* rec = qo_projlist_from_name("Cassini");
    const qo_spheroid_ae sph{kA, 0.0};
    Parms p;
    qo_constants* c = qo_constants_new();
    EXPECT_EQ(rec->constfunc(c, &sph, p.v), 0);
    EXPECT_EQ(qo_constants_dvals(c), nullptr);
    const qo_spheroid_ae ell{kA, kE2};
    EXPECT_EQ(rec->constfunc(c, &ell, p.v), 20);
    qo_constants_del(c);
    // The pole is moved just below pi/2, so tan stays finite and y = a (atan2(tan, cos) - phi0).
    double pole[2] = {0.5, M_PI / 2};
    ASSERT_EQ(rec->forward(&sph, p.v, 1, pole, nullptr, nullptr), 1);
    EXPECT_TRUE(std::isfinite(pole[1]));
    EXPECT_NEAR(pole[1], kA * M_PI / 2, 1e-6);
    EXPECT_NEAR(pole[0], 0.0, 1e-6);
    // At dlam = pi/2 exactly the cosine is 0: x = a asin(cos(phi)).
    double side[2] = {M_PI / 2, 30 * kDeg};
    ASSERT_EQ(rec->forward(&sph, p.v, 1, side, nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(side[0], kA * std::asin(std::cos(30 * kDeg)));
    EXPECT_DOUBLE_EQ(side[1], kA * M_PI / 2);
    // x / a a hair beyond pi/2: tan is +-1e100 and cos 0.
    double far[2] = {kA * M_PI / 2 * (1 + 1e-15), 0.0};
    ASSERT_EQ(rec->inverse(&sph, p.v, 1, far, nullptr, nullptr), 1);
    EXPECT_NEAR(far[0], M_PI / 2, 1e-15);
    EXPECT_NEAR(far[1], 0.0, 1e-15);
}

TEST(Bonne, SinusoidalAndPolarParallels)
{
    const qo_prj_vector* rec = qo_projlist_from_name("Bonne");
    for (const qo_spheroid_ae sph : {qo_spheroid_ae{kA, 0.0}, qo_spheroid_ae{kA, kE2}}) {
        Parms p;
        qo_constants* c = qo_constants_new();
        ASSERT_GT(rec->constfunc(c, &sph, p.v), 0);
        EXPECT_TRUE(std::isinf(qo_constants_dvals(c)[0]));
        p.v[3] = M_PI / 2;
        ASSERT_GT(rec->constfunc(c, &sph, p.v), 0);
        EXPECT_EQ(qo_constants_dvals(c)[0], 0.0);
        qo_constants_del(c);
    }
    // Standard parallel at the pole on the sphere: rho = (pi/2 - phi) a, the polar azimuthal
    // equal-distance form (Werner's projection).
    const qo_spheroid_ae sph{kA, 0.0};
    Parms p;
    p.v[3] = M_PI / 2;
    double xy[2] = {0.0, 30 * kDeg};
    ASSERT_EQ(rec->forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
    EXPECT_NEAR(xy[0], 0.0, 1e-9);
    EXPECT_NEAR(xy[1], -kA * 60 * kDeg, 1e-6);
}

TEST(Bonne, PoleInvertsToTheCentralMeridian)
{
    const qo_prj_vector* rec = qo_projlist_from_name("Bonne");
    for (double phi1 : {45.0, -45.0}) {
        for (const qo_spheroid_ae sph : {qo_spheroid_ae{kA, 0.0}, qo_spheroid_ae{kA, kE2}}) {
            Parms p;
            p.v[2] = 7 * kDeg;
            p.v[3] = phi1 * kDeg;
            const double pole_lat = phi1 > 0 ? 90 : -90;
            double xy[2] = {100 * kDeg, pole_lat * kDeg};
            ASSERT_EQ(rec->forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
            ASSERT_EQ(rec->inverse(&sph, p.v, 1, xy, nullptr, nullptr), 1);
            EXPECT_EQ(xy[0], 7 * kDeg) << phi1;
            EXPECT_NEAR(xy[1], pole_lat * kDeg, 1e-9) << phi1;
        }
    }
}

}  // namespace
