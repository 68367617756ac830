// Constants layouts and the sphere test of the world, perspective and polar-conic projections:
// e2 below 2^-48 is a sphere, 2^-48 itself an ellipsoid, each with its own number of constants;
// and every record converts nothing for a count of 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"

namespace {

// The first suite reads a method's constants count through count_for() at four eccentricities
// around the limit and compares it with a table of expected counts. A separate test checks the
// value of the Times radius, whose count is the same on both sides. The last suite calls the
// conversion routines with no points. The tests share fill_parm(), so its values have to stay
// acceptable to the listed methods at once.
constexpr double kDeg = 0.017453292519943295;
// The divisor is 2^48, a power of two, so the limit and its half are exact doubles and the tests
// hit the boundary itself.
constexpr double kE2Limit = 1.0 / 281474976710656.0;  // 2^-48

// The counts are what constfunc returns. Equal counts, such as 4 and 4 for Times, mean the size of
// the layout does not depend on the eccentricity.
struct LayoutCase {
    const char* method;
    int sphere_count;
    int ellipsoid_count;
};

// A parameter array that every method of the table accepts (a non-polar conic for Ney).
void fill_parm(double* parm)
{
    // Callers pass an uninitialised array, so the slots not set below must be cleared here.
    for (int i = 0; i < QO_PARM_COUNT; ++i) parm[i] = 0.0;
    parm[2] = 10 * kDeg;   // central meridian
    parm[3] = 60 * kDeg;   // standard parallels
    parm[4] = 80 * kDeg;
    parm[5] = 1.0;         // scale factor
    parm[6] = 70 * kDeg;   // latitude of origin
    parm[10] = 10 * kDeg;  // centre
    parm[11] = 40 * kDeg;
    parm[14] = 500000.0;   // height
}

// Builds the constants in a new object for every call, so nothing carries over from one
// eccentricity to the next.
int count_for(const qo_prj_vector* rec, double e2, const double* parm)
{
    qo_constants* c = qo_constants_new();
    const qo_spheroid_ae sph{6378137.0, e2};
    const int n = rec->constfunc(c, &sph, parm);
    // Integer value 1 repeats the count, but Sinusoidal on a sphere returns 0 and then there is no
    // value to look at.
    if (n > 0) {
        EXPECT_EQ(qo_constants_ivals(c)[1], n);
    }
    qo_constants_del(c);
    return n;
}

class SphereTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SphereTest, SwitchesLayoutAtTwoToMinus48)
{
    const LayoutCase& c = GetParam();
    const qo_prj_vector* rec = qo_projlist_from_name(c.method);
    if (!rec) GTEST_SKIP() << c.method << " is not in this deliverable";
    ASSERT_NE(rec->constfunc, nullptr);
    double parm[QO_PARM_COUNT];
    fill_parm(parm);
    EXPECT_EQ(count_for(rec, 0.0, parm), c.sphere_count);
    // 2^-49 is nonzero yet still a sphere, while 2^-48 on the next line is not: together they fix
    // the comparison as strictly less than.
    EXPECT_EQ(count_for(rec, kE2Limit / 2.0, parm), c.sphere_count);
    EXPECT_EQ(count_for(rec, kE2Limit, parm), c.ellipsoid_count);
    EXPECT_EQ(count_for(rec, 0.00669437999014, parm), c.ellipsoid_count);
}

INSTANTIATE_TEST_SUITE_P(Methods, SphereTest,
                         ::testing::Values(LayoutCase{"Sinusoidal", 0, 19}, LayoutCase{"Times", 4, 4},
                                           LayoutCase{"Mollweide", 2, 2}, LayoutCase{"Robinson", 3, 3},
                                           LayoutCase{"Wagner_IV", 2, 22}, LayoutCase{"Wagner_VII", 2, 22},
                                           LayoutCase{"Quartic_Authalic_Ellipsoidal", 2, 22},
                                           LayoutCase{"Orthographic", 2, 2},
                                           LayoutCase{"Vertical_Near_Side_Perspective", 5, 11},
                                           LayoutCase{"Ney_Modified_Conic", 3, 21},
                                           LayoutCase{"Peirce_Quincuncial", 5, 23}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             // The method name becomes the test name, which works because the
                             // names hold only letters and underscores.
                             return std::string(info.param.method);
                         });

// The radius of Times is a on a sphere and the mean of the semi-axes from 2^-48 on.
TEST(SphereTest, TimesRadius)
{
    const qo_prj_vector* rec = qo_projlist_from_name("Times");
    double parm[QO_PARM_COUNT];
    fill_parm(parm);
    for (double e2 : {kE2Limit / 2.0, kE2Limit}) {
        qo_constants* c = qo_constants_new();
        const qo_spheroid_ae sph{6378137.0, e2};
        ASSERT_EQ(rec->constfunc(c, &sph, parm), 4);
        const double r = qo_constants_dvals(c)[0];
        // Exact comparison can tell the two radii apart: at 2^-48 the mean is about a * (1 -
        // 2^-50), some 5.7e-9 below a, while doubles of this size are about 9.3e-10 apart.
        if (e2 < kE2Limit) EXPECT_EQ(r, 6378137.0);
        else EXPECT_EQ(r, (6378137.0 * std::sqrt(1.0 - e2) + 6378137.0) / 2.0);
        qo_constants_del(c);
    }
}

class EmptyCall : public ::testing::TestWithParam<const char*> {};

TEST_P(EmptyCall, CountZeroConvertsNothing)
{
    const qo_prj_vector* rec = qo_projlist_from_name(GetParam());
    if (!rec) GTEST_SKIP();
    double parm[QO_PARM_COUNT];
    fill_parm(parm);
    const qo_spheroid_ae sph{6378137.0, 0.00669437999014};
    // Stands in for a point that a routine ignoring the count would overwrite. Both calls use it,
    // as the first must leave it unchanged.
    double xy[2] = {0.5, 0.5};
    EXPECT_EQ(rec->forward(&sph, parm, 0, xy, nullptr, nullptr), 0);
    EXPECT_EQ(rec->inverse(&sph, parm, 0, xy, nullptr, nullptr), 0);
    EXPECT_EQ(xy[0], 0.5);
    EXPECT_EQ(xy[1], 0.5);
}

INSTANTIATE_TEST_SUITE_P(Methods, EmptyCall,
                         ::testing::Values("Sinusoidal", "Plate_Carree", "Times", "Mollweide", "Robinson",
                                           "Robinson_VANTREL", "Natural_Earth", "Natural_Earth_II", "Patterson",
                                           "Quartic_Authalic", "Quartic_Authalic_Ellipsoidal", "Van_der_Grinten_I",
                                           "Wagner_IV", "Wagner_V", "Wagner_VII", "Winkel_I", "Winkel_II",
                                           "Winkel_Tripel", "Orthographic", "Vertical_Near_Side_Perspective",
                                           "Ney_Modified_Conic", "Peirce_Quincuncial"));

}  // namespace
