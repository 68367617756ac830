// The pseudocylindrical projections beyond what the case files show: parameter checks, the
// Equal Earth record that only the SQLite extension has, and the edges of the inverses
// (clamped sines, NaN beyond the map, the equator without iterating).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"
#include "parameter_check_reports.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kA = 6378137.0;
constexpr double kE2 = 0.0066943799901413165;
using prj_test::Report;

#ifdef QUILLET_MORVANE_REVISION
constexpr bool kMorvane = true;
#else
constexpr bool kMorvane = false;
#endif

const char* const kMethods[] = {"Eckert_I", "Eckert_II", "Eckert_III", "Eckert_IV", "Eckert_V",
                                "Eckert_VI", "Craster_Parabolic", "Flat_Polar_Quartic", "Equal_Earth"};

TEST(PseudocylindricalProjections, ValidationNeedsOnlyTheCentralMeridian)
{
    for (const char* method : kMethods) {
        const qo_prj_vector* rec = qo_projlist_from_name(method);
        if (kMorvane && std::string(method) == "Equal_Earth") continue;
        ASSERT_TRUE(rec && rec->validfunc) << method;
        std::vector<Report> got;
        EXPECT_EQ(prj_test::validate(rec, {{"Central_Meridian", 0}}, got), 1) << method;
        EXPECT_EQ(got, (std::vector<Report>{{2, 347, "False_Easting"}, {2, 347, "False_Northing"}})) << method;
        EXPECT_EQ(prj_test::validate(rec, {{"False_Easting", 1}, {"False_Northing", 2}}, got), 0) << method;
        EXPECT_EQ(got, (std::vector<Report>{{4, 347, "Central_Meridian"}})) << method;
    }
}

TEST(PseudocylindricalProjections, EqualEarthOnlyInTheSqliteExtension)
{
    if (kMorvane) {
        EXPECT_EQ(qo_projlist_from_name("Equal_Earth"), nullptr);
        EXPECT_EQ(qo_projlist_from_code(43085), nullptr);
    } else {
        const qo_prj_vector* rec = qo_projlist_from_code(43085);
        ASSERT_NE(rec, nullptr);
        EXPECT_STREQ(rec->name, "Equal_Earth");
        EXPECT_NE(rec->forward, nullptr);
    }
}

const qo_prj_vector* record(const char* name)
{
    const qo_prj_vector* rec = qo_projlist_from_name(name);
    EXPECT_NE(rec, nullptr) << name;
    return rec;
}

TEST(PseudocylindricalProjections, EckertPolesAndSigns)
{
    const qo_spheroid_ae sph{kA, 0.0};
    double parm[QO_PARM_COUNT] = {};
    // Eckert IV: the root is found for |phi| and signed afterwards.
    double xy[4] = {0.0, 0.0, 0.0, -30 * kDeg};
    ASSERT_EQ(record("Eckert_IV")->forward(&sph, parm, 2, xy, nullptr, nullptr), 2);
    EXPECT_EQ(xy[1], 0.0);
    double up[2] = {0.0, 30 * kDeg};
    record("Eckert_IV")->forward(&sph, parm, 1, up, nullptr, nullptr);
    EXPECT_LT(xy[3], 0.0);
    EXPECT_EQ(xy[3], -up[1]);
    // Eckert VI reaches theta = pi/2 at the pole.
    const double r = 2.267508027238226;
    double pole[4] = {0.0, M_PI / 2, 0.0, -M_PI / 2};
    ASSERT_EQ(record("Eckert_VI")->forward(&sph, parm, 2, pole, nullptr, nullptr), 2);
    EXPECT_NEAR(pole[1], kA * M_PI / r, 1e-6);
    EXPECT_NEAR(pole[3], -kA * M_PI / r, 1e-6);
    // Eckert II: a northing just beyond the pole line clamps to the pole.
    double beyond[2] = {0.0, kA * 1.4472025091165353 * 2.0 * (1 + 1e-12)};
    ASSERT_EQ(record("Eckert_II")->inverse(&sph, parm, 1, beyond, nullptr, nullptr), 1);
    EXPECT_EQ(beyond[1], M_PI / 2);
}

TEST(PseudocylindricalProjections, CrasterBeyondTheMapGivesNan)
{
    const qo_spheroid_ae sph{kA, 0.0};
    double parm[QO_PARM_COUNT] = {};
    double xy[2] = {0.0, kA * 3.0699801238394655 * 1.001};
    ASSERT_EQ(record("Craster_Parabolic")->inverse(&sph, parm, 1, xy, nullptr, nullptr), 1);
    EXPECT_TRUE(std::isnan(xy[1]));
}

TEST(PseudocylindricalProjections, EqualEarthEquatorAndEllipsoid)
{
    if (kMorvane) GTEST_SKIP() << "no Equal_Earth in morvane";
    const qo_prj_vector* rec = record("Equal_Earth");
    double parm[QO_PARM_COUNT] = {};
    // y = 0 inverts without iterating: lambda = (x / R) (sqrt(3) / 2) A1.
    const qo_spheroid_ae sph{kA, 0.0};
    double xy[2] = {1000000.0, 0.0};
    ASSERT_EQ(rec->inverse(&sph, parm, 1, xy, nullptr, nullptr), 1);
    EXPECT_EQ(xy[1], 0.0);
    EXPECT_DOUBLE_EQ(xy[0], 1000000.0 / kA * 0.8660254037844386 * 1.340264);
    // The sphere has no constants; the ellipsoid 19.
    qo_constants* c = qo_constants_new();
    EXPECT_EQ(rec->constfunc(c, &sph, parm), 0);
    EXPECT_EQ(qo_constants_dvals(c), nullptr);
    const qo_spheroid_ae ell{kA, kE2};
    EXPECT_EQ(rec->constfunc(c, &ell, parm), 19);
    // On the ellipsoid the equator's length is that of the authalic sphere: x(180) / pi = Ra.
    double edge[2] = {M_PI, 0.0};
    ASSERT_EQ(rec->forward(&ell, parm, 1, edge, qo_constants_ivals(c), qo_constants_dvals(c)), 1);
    EXPECT_NEAR(edge[0] / (M_PI / (0.8660254037844386 * 1.340264)), 6371007.1809184739, 1e-6);
    qo_constants_del(c);
}

TEST(PseudocylindricalProjections, CountOfZeroConvertsNothing)
{
    const qo_spheroid_ae sph{kA, kE2};
    double parm[QO_PARM_COUNT] = {};
    for (const char* method : kMethods) {
        const qo_prj_vector* rec = qo_projlist_from_name(method);
        if (!rec) continue;  // Equal_Earth in morvane
        double xy[2] = {0.5, 0.5};
        EXPECT_EQ(rec->forward(&sph, parm, 0, xy, nullptr, nullptr), 0) << method;
        EXPECT_EQ(rec->inverse(&sph, parm, 0, xy, nullptr, nullptr), 0) << method;
        EXPECT_EQ(xy[1], 0.5);
    }
}

}  // namespace
