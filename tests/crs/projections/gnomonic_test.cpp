// Gnomonic records: what the case runner cannot show — validation reports, the horizon test
// and how its NaN points are counted, and the switch between sphere and ellipsoid constants.
#include <cmath>

#include "crs/core/qo_constants.h"
#include "method_test_support.h"

namespace {

using prjtest::kDegree;

// Runs two gnomonic records, looked up by code, through their validation, forward and constants
// entry points. Parameters travel as a slot array in which 10 and 11 hold the centre's longitude
// and latitude in radians, and coordinates are overwritten in place. The forward answers with a
// count of converted points, so the tests check that count and the NaN pattern together.
constexpr int kGnomonic = 43047;
constexpr int kGnomonicEllipsoidal = 43065;

TEST(Gnomonic, ValidationReportsEverySlotInOrder)
{
    for (int code : {kGnomonic, kGnomonicEllipsoidal}) {
        SCOPED_TRACE(code);
        prjtest::Slots none({});
        const prjtest::Validation v = prjtest::validate(code, none);
        EXPECT_EQ(v.answer, 0);
        const std::vector<prjtest::Report> expected = {{2, 347, "False_Easting"},
                                                       {2, 347, "False_Northing"},
                                                       {4, 347, "Longitude_Of_Center"},
                                                       {4, 347, "Latitude_Of_Center"}};
        EXPECT_EQ(v.reports, expected);
        EXPECT_EQ(v.err.level, 4);
        EXPECT_STREQ(v.err.message, "Longitude_Of_Center");

        // With the level 4 slots filled, the absent level 2 ones no longer cause refusal. The
        // error record follows suit: it now holds the first level 2 report, whereas before it held
        // the first level 4 one although two level 2 reports came earlier.
        prjtest::Slots centre({{"Longitude_Of_Center", 10}, {"Latitude_Of_Center", 20}});
        const prjtest::Validation ok = prjtest::validate(code, centre);
        EXPECT_EQ(ok.answer, 1);
        EXPECT_EQ(ok.err.level, 2);
        EXPECT_STREQ(ok.err.message, "False_Easting");
    }
}

TEST(Gnomonic, PointsOnOrBeyondTheHorizonAreNaNAndNotCounted)
{
    const auto parm = prjtest::parm_array({{10, 20 * kDegree}, {11, 30 * kDegree}});
    for (double e2 : {0.0, 0.0066943799901413165}) {
        SCOPED_TRACE(e2);
        const qo_spheroid_ae sph{6378137.0, e2};
        const qo_prj_vector* rec = prjtest::record(kGnomonicEllipsoidal);
        ASSERT_NE(rec, nullptr);
        // The antipode, the centre, a point 100 degrees of arc away, a NaN latitude.
        double xy[] = {-160 * kDegree, -30 * kDegree, 20 * kDegree, 30 * kDegree,
                       20 * kDegree,   -70 * kDegree, 0.0,          std::nan("")};
        // One point of the four converts, so a non-zero answer does not mean that the whole array
        // is usable.
        EXPECT_EQ(rec->forward(&sph, parm.data(), 4, xy, nullptr, nullptr), 1);
        for (int i : {0, 2, 3}) {
            EXPECT_TRUE(std::isnan(xy[2 * i]) && std::isnan(xy[2 * i + 1])) << "point " << i;
        }
        EXPECT_NEAR(xy[2], 0.0, 1e-9);
        EXPECT_NEAR(xy[3], 0.0, 1e-9);

        // The second point is not an antipode: its cosine of angular distance from the centre is
        // sin 30 sin(-30) + cos 30 cos 30 cos 90 = -0.25, about 104 degrees away.
        double beyond[] = {-160 * kDegree, -30 * kDegree, -70 * kDegree, -30 * kDegree};
        EXPECT_EQ(rec->forward(&sph, parm.data(), 2, beyond, nullptr, nullptr), 0);
    }
}

TEST(Gnomonic, SphereLayoutBelowTwoToTheMinus48)
{
    const auto parm = prjtest::parm_array({{10, 0.0}, {11, 45 * kDegree}});
    struct Case {
        double e2;
        int n;
    } cases[] = {{0.0, 2}, {std::ldexp(1.0, -49), 2}, {std::ldexp(1.0, -48), 4}};
    // The limit is strict: 2^-49 still gives the two-value sphere layout, while 2^-48 itself gives
    // four values under the ellipsoidal code.
    for (const Case& c : cases) {
        for (int code : {kGnomonic, kGnomonicEllipsoidal}) {
            const qo_prj_vector* rec = prjtest::record(code);
            ASSERT_NE(rec, nullptr);
            qo_constants* k = qo_constants_new();
            const qo_spheroid_ae sph{6378137.0, c.e2};
            const int n = rec->constfunc(k, &sph, parm.data());
            // "Gnomonic" always takes the sphere of radius a.
            EXPECT_EQ(n, code == kGnomonic ? 2 : c.n) << c.e2 << " " << code;
            EXPECT_EQ(qo_constants_ivals(k)[0], 2);
            EXPECT_EQ(qo_constants_ivals(k)[1], n);
            qo_constants_del(k);
        }
    }
}

}  // namespace
