// Hotine oblique Mercator, azimuth and two-point forms: validation reports, the constants and
// their special cases (azimuth folding, centres at the poles, degenerate points), the relation
// between the centre and natural-origin grids, and the cores run without constants.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflist_rows.h"
#include "crs/core/qo_deflists.h"
#include "crs/projections/hotine_oblique_mercator.h"
#include "tests/crs/projections/projection_record_support.h"

namespace {

// Checks the Hotine records and the cores beneath them by comparing constants, grids and round
// trips that must agree. Parameter structs fill the slot array, a helper turns it into a vector of
// 29 constants, and tests either read those by index or hand them back to a projection call as its
// last argument. The cores work in distances across and along the central line, while the records
// give rotated eastings and northings. Calls overwrite their coordinates in place, so inputs
// needed later are copied first.
constexpr double kDeg = 0.017453292519943295;
constexpr double kPi = 3.141592653589793;
constexpr double kWgs84E2 = 0.0066943799901413165;
const qo_spheroid_ae kWgs84{6378137.0, kWgs84E2};

// Takes degrees and stores radians. Slots not set here, the false origin among them, stay zero, so
// grid results can be compared without an offset.
struct Azimuth {
    double v[QO_PARM_COUNT] = {};
    Azimuth(double lonc, double latc, double alpha, double k0 = 0.9996)
    {
        v[5] = k0;
        v[7] = alpha * kDeg;
        v[10] = lonc * kDeg;
        v[11] = latc * kDeg;
    }
};

// The constructor takes each point as longitude then latitude, but the slots group them by kind:
// latitudes in 3 and 4, longitudes in 8 and 9. The centre has a latitude only, in slot 11, as its
// longitude follows from the line.
struct TwoPoint {
    double v[QO_PARM_COUNT] = {};
    TwoPoint(double lon1, double lat1, double lon2, double lat2, double latc, double k0 = 0.9996)
    {
        v[3] = lat1 * kDeg;
        v[4] = lat2 * kDeg;
        v[5] = k0;
        v[8] = lon1 * kDeg;
        v[9] = lon2 * kDeg;
        v[11] = latc * kDeg;
    }
};

// Copies the values out before the record is deleted, since the pointer from the record must not
// outlive it. A failed call yields an empty vector, and n receives the raw answer, so -1 stays
// visible to a caller that asks for it.
std::vector<double> constants(qo_prj_const_rtn f, const double* parm, qo_spheroid_ae sph = kWgs84, int* n = nullptr)
{
    qo_constants* c = qo_constants_new();
    const int got = f(c, &sph, parm);
    if (n) *n = got;
    std::vector<double> out;
    if (got > 0) {
        EXPECT_EQ(qo_constants_ivals(c)[0], 2);
        EXPECT_EQ(qo_constants_ivals(c)[1], got);
        out.assign(qo_constants_dvals(c), qo_constants_dvals(c) + got);
    }
    qo_constants_del(c);
    return out;
}

// The tolerance is absolute near zero and relative for large values: with tol 1e-12, a constant of
// 6.4e6 may differ by about 6.4e-6. A size mismatch leaves this helper before any indexing, but
// the calling test carries on.
void expect_close(const std::vector<double>& a, const std::vector<double>& b, double tol)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol * (1 + std::fabs(b[i]))) << "index " << i;
}

TEST(HotineOblique, ValidationReportsInSlotOrder)
{
    const std::vector<std::string> azimuth = {"2:False_Easting",         "2:False_Northing",
                                              "2:Scale_Factor",          "4:Longitude_Of_Center",
                                              "4:Latitude_Of_Center",    "4:Azimuth"};
    const std::vector<std::string> two_point = {"2:False_Easting",          "2:False_Northing",
                                                "2:Scale_Factor",           "4:Longitude_Of_1st_Point",
                                                "4:Longitude_Of_2nd_Point", "4:Latitude_Of_1st_Point",
                                                "4:Latitude_Of_2nd_Point",  "4:Latitude_Of_Center"};
    struct Case {
        const qo_prj_vector* rec;
        const std::vector<std::string>* missing;
        const char* first_error;
    };
    const Case cases[] = {{&qo_prj_hotine_azimuth_center_vector, &azimuth, "Longitude_Of_Center"},
                          {&qo_prj_hotine_azimuth_natorigin_vector, &azimuth, "Longitude_Of_Center"},
                          {&qo_prj_hotine_two_point_center_vector, &two_point, "Longitude_Of_1st_Point"},
                          {&qo_prj_hotine_two_point_natorigin_vector, &two_point, "Longitude_Of_1st_Point"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rec->name);
        prjrec::Slots none({});
        qo_errext err{};
        const auto [ok, missing] = prjrec::validate(*c.rec, none, &err);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(missing, *c.missing);
        // The error record keeps the first level 4 report, not the level 2 ones that precede it in
        // the list.
        EXPECT_EQ(err.level, 4);
        EXPECT_STREQ(err.message, c.first_error);
    }
    // Scale factor and false origin are left out on purpose: missing level 2 slots are reported
    // but do not refuse the system.
    prjrec::Slots line({{"Longitude_Of_Center", 10}, {"Latitude_Of_Center", 40}, {"Azimuth", 30}});
    EXPECT_EQ(prjrec::validate(qo_prj_hotine_azimuth_center_vector, line).first, 1);
    prjrec::Slots points({{"Longitude_Of_1st_Point", 0},
                           {"Longitude_Of_2nd_Point", 10},
                           {"Latitude_Of_1st_Point", 5},
                           {"Latitude_Of_2nd_Point", 8},
                           {"Latitude_Of_Center", 6}});
    EXPECT_EQ(prjrec::validate(qo_prj_hotine_two_point_natorigin_vector, points).first, 1);
}

TEST(HotineOblique, AzimuthFoldsToOneLine)
{
    int n = 0;
    const std::vector<double> east = constants(qo_prj_hotine_azimuth_constants, Azimuth(20, 45, 90).v, kWgs84, &n);
    ASSERT_EQ(n, 29);
    // These comparisons are exact because an east-west line needs a sine of 1 and a cosine of 0.
    // Computing the cosine of a rounded pi/2 would leave about 6e-17 instead.
    EXPECT_EQ(east[28], 0.0);
    EXPECT_EQ(east[5], 1.0);
    EXPECT_EQ(east[6], 0.0);
    // For azimuth 90 the centre's distance along the line, index 7, is this product times its
    // longitude difference from the line's own origin, index 2.
    const double Ak0 = east[9] * east[0];
    EXPECT_DOUBLE_EQ(east[7], Ak0 * (20 * kDeg - east[2]));
    // Azimuths 90 and -90 describe one undirected line, and 270 - 360 = -90, so all three must
    // give identical constants.
    EXPECT_EQ(constants(qo_prj_hotine_azimuth_constants, Azimuth(20, 45, -90).v), east);
    EXPECT_EQ(constants(qo_prj_hotine_azimuth_constants, Azimuth(20, 45, 270).v), east);

    EXPECT_EQ(constants(qo_prj_hotine_azimuth_constants, Azimuth(20, 45, 180).v),
              constants(qo_prj_hotine_azimuth_constants, Azimuth(20, 45, 0).v));
    // Here 135 - 180 = -45 is the same line, but the folding may round, so a tolerance replaces
    // the exact comparison.
    expect_close(constants(qo_prj_hotine_azimuth_constants, Azimuth(20, 45, 135).v),
                 constants(qo_prj_hotine_azimuth_constants, Azimuth(20, 45, -45).v), 1e-14);
}

TEST(HotineOblique, CentreAtAPoleNamesTheMeridian)
{
    // At a pole the centre longitude, 123 here, plays no part and the azimuth picks the meridian:
    // 30 - 180 = -150 with azimuth 0 in the north, 30 itself with azimuth 180 in the south.
    Azimuth moved(-150, 0, 0);
    // The slot is written directly in radians because the centre is held 2e-7 short of the pole,
    // pi/2 - 2e-7, and the vectors are compared exactly; a detour through degrees could change the
    // last bit.
    moved.v[11] = 1.5707961267948967;
    EXPECT_EQ(constants(qo_prj_hotine_azimuth_constants, Azimuth(123, 90, 30).v),
              constants(qo_prj_hotine_azimuth_constants, moved.v));
    Azimuth south(30, 0, 180);
    south.v[11] = -1.5707961267948967;
    EXPECT_EQ(constants(qo_prj_hotine_azimuth_constants, Azimuth(-77, -90, 30).v),
              constants(qo_prj_hotine_azimuth_constants, south.v));
}

TEST(HotineOblique, CentreAndNaturalOriginGrids)
{
    const Azimuth p(-100, 35, 25);
    const std::vector<double> d = constants(qo_prj_hotine_azimuth_constants, p.v);
    double centre[2] = {-100 * kDeg, 35 * kDeg};
    ASSERT_EQ(qo_prj_hotine_azimuth_center_vector.forward(&kWgs84, p.v, 1, centre, nullptr, nullptr), 1);
    EXPECT_NEAR(centre[0], 0.0, 1e-8);
    EXPECT_NEAR(centre[1], 0.0, 1e-8);
    double back[2] = {0.0, 0.0};
    ASSERT_EQ(qo_prj_hotine_azimuth_center_vector.inverse(&kWgs84, p.v, 1, back, nullptr, nullptr), 1);
    EXPECT_NEAR(back[0] / kDeg, -100, 1e-12);
    EXPECT_NEAR(back[1] / kDeg, 35, 1e-12);

    for (const auto& ll : {std::pair{-90.0, 40.0}, std::pair{-120.0, 10.0}, std::pair{60.0, -45.0}}) {
        double a[2] = {ll.first * kDeg, ll.second * kDeg}, b[2] = {a[0], a[1]};
        qo_prj_hotine_azimuth_natorigin_vector.forward(&kWgs84, p.v, 1, a, nullptr, d.data());
        qo_prj_hotine_azimuth_center_vector.forward(&kWgs84, p.v, 1, b, nullptr, d.data());
        // The grids differ by one constant shift: the centre's distance along the line, index 7,
        // resolved by the sine and cosine at indices 5 and 6. It must hold far from the centre
        // too, hence the point at 60 E, 45 S.
        EXPECT_NEAR(a[0] - b[0], d[7] * d[5], 1e-7);
        EXPECT_NEAR(a[1] - b[1], d[7] * d[6], 1e-7);
    }
}

TEST(HotineOblique, CoreClosedFormsAtThePoles)
{
    const Azimuth p(10, 50, 40);
    const std::vector<double> d = constants(qo_prj_hotine_azimuth_constants, p.v);
    const double near_pole = 1.5707963267948966 - 1e-15;  // a pole under the library's tolerance
    // The longitudes 0.3 and -2.0 must drop out of the results, as a pole has a single image on
    // this grid.
    double xy[] = {0.3, near_pole, -2.0, -1.5707963267948966};
    ASSERT_EQ(qo_prj_hotine_azimuth_fwd(&kWgs84, p.v, 2, xy, nullptr, d.data()), 2);
    EXPECT_EQ(xy[1], d[9] * near_pole);
    // Index 8 is half of gamma0, so the distance across the line is the scale at index 9 times ln
    // tan(pi/4 - gamma0/2) in the north, with the sign flipped in the south.
    EXPECT_DOUBLE_EQ(xy[0], d[9] * std::log(std::tan(kPi / 4 - d[8])));
    EXPECT_DOUBLE_EQ(xy[2], d[9] * std::log(std::tan(kPi / 4 + d[8])));

    // Inverse points whose U' reaches +-1 are exactly at a pole; without constants the core
    // gives the same as with them.
    double pole[] = {xy[0], xy[1], xy[2], xy[3]};
    double pole2[] = {xy[0], xy[1], xy[2], xy[3]};
    ASSERT_EQ(qo_prj_hotine_azimuth_inv(&kWgs84, p.v, 2, pole, nullptr, d.data()), 2);
    ASSERT_EQ(qo_prj_hotine_azimuth_inv(&kWgs84, p.v, 2, pole2, nullptr, nullptr), 2);
    EXPECT_NEAR(pole[1], 1.5707963267948966, 1e-12);
    EXPECT_NEAR(pole[3], -1.5707963267948966, 1e-12);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pole[i], pole2[i]);
    // With gamma0 = 0, u' = +-pi/2 on the line gives U' = +-1.
    const Azimuth meridian(10, 50, 0);
    const std::vector<double> m = constants(qo_prj_hotine_azimuth_constants, meridian.v);
    // Dividing by the same index 9 inside the core brings the along-line angle back to pi/2, whose
    // sine is 1. The latitude must then be the exact pole, not an arcsine result near it.
    double top[] = {0.0, m[9] * 1.5707963267948966, 0.0, -m[9] * 1.5707963267948966};
    ASSERT_EQ(qo_prj_hotine_azimuth_inv(&kWgs84, meridian.v, 2, top, nullptr, m.data()), 2);
    EXPECT_EQ(top[1], 1.5707963267948966);
    EXPECT_EQ(top[3], -1.5707963267948966);
}

// Two points taken on the central line of an azimuth-form system define the same constants.
TEST(HotineOblique, TwoPointsOnAnAzimuthLineGiveItsConstants)
{
    const Azimuth az(-100, 35, 25, 0.9999);
    const std::vector<double> d = constants(qo_prj_hotine_azimuth_constants, az.v);
    // Zero across puts both points on the line. Distances along it start at the natural origin, so
    // index 7 is added to place them 400 km and 700 km on either side of the centre.
    double pts[] = {0.0, d[7] - 400000.0, 0.0, d[7] + 700000.0};
    ASSERT_EQ(qo_prj_hotine_azimuth_inv(&kWgs84, az.v, 2, pts, nullptr, d.data()), 2);
    // The inverse gives radians and the constructor expects degrees. That conversion and the
    // inverse both round, so the constants are compared with a tolerance.
    const TwoPoint tp(pts[0] / kDeg, pts[1] / kDeg, pts[2] / kDeg, pts[3] / kDeg, 35, 0.9999);
    expect_close(constants(qo_prj_hotine_two_point_constants, tp.v), d, 1e-12);
}

TEST(HotineOblique, TwoPointDegenerateInputs)
{
    qo_constants* c = qo_constants_new();
    // The record is filled with a valid system first, so that the later checks can tell a failure
    // that leaves it untouched from one that clears it.
    ASSERT_EQ(qo_prj_hotine_two_point_constants(c, &kWgs84, TwoPoint(0, 10, 30, 20, 15).v), 29);
    const double* kept = qo_constants_dvals(c);

    // Degenerate points fail before anything is allocated: the record keeps its arrays.
    const TwoPoint twice(10, 20, 10, 20, 15);
    const TwoPoint same_pole(10, 90, 50, 90, 15);
    const TwoPoint turn_apart(-170, 20, 190, 20, 15);
    // These are one point given twice, one pole under two longitudes, and longitudes -170 and 190,
    // which differ by a full turn.
    for (const TwoPoint* p : {&twice, &same_pole, &turn_apart}) {
        EXPECT_EQ(qo_prj_hotine_two_point_constants(c, &kWgs84, p->v), -1);
        EXPECT_EQ(qo_constants_dvals(c), kept);
        double xy[2] = {0.1, 0.2};
        // The constants function signals failure with -1, but forward and inverse answer 0
        // converted points and must leave the coordinates as they were.
        EXPECT_EQ(qo_prj_hotine_two_point_center_vector.forward(&kWgs84, p->v, 1, xy, nullptr, nullptr), 0);
        EXPECT_EQ(qo_prj_hotine_two_point_inv(&kWgs84, p->v, 1, xy, nullptr, nullptr), 0);
        EXPECT_EQ(xy[0], 0.1);
        EXPECT_EQ(xy[1], 0.2);
    }
    // On a sphere, both points and the centre on the equator: no line either.
    const qo_spheroid_ae sphere{6371000.0, 0.0};
    EXPECT_EQ(qo_prj_hotine_two_point_constants(c, &sphere, TwoPoint(0, 0, 30, 0, 0).v), -1);

    // A centre latitude the line does not reach: the record is left without arrays.
    const TwoPoint unreachable(0, 0.1, 10, 1, 60);
    // On a sphere the great circle through these points peaks near 5 degrees, far short of 60.
    // This failure clears the record, unlike the degenerate ones, so the pointer in kept must not
    // be read from here on.
    EXPECT_EQ(qo_prj_hotine_two_point_constants(c, &kWgs84, unreachable.v), -1);
    EXPECT_EQ(qo_constants_dvals(c), nullptr);
    EXPECT_EQ(qo_constants_ivals(c), nullptr);
    double xy[2] = {0.1, 0.2};
    EXPECT_EQ(qo_prj_hotine_two_point_natorigin_vector.inverse(&kWgs84, unreachable.v, 1, xy, nullptr, nullptr), 0);
    EXPECT_EQ(xy[0], 0.1);
    qo_constants_del(c);
}

TEST(HotineOblique, TwoPointPolesAndTheSphericalEquator)
{
    // One point at a pole: the line runs along the other point's meridian.
    std::vector<double> d = constants(qo_prj_hotine_two_point_constants, TwoPoint(40, 90, -25, 30, 45).v);
    ASSERT_EQ(d.size(), 29u);
    EXPECT_NEAR(d[2], -25 * kDeg, 1e-12);
    EXPECT_NEAR(d[3], 0.0, 1e-12);  // gamma0 = 0
    EXPECT_NEAR(d[5], 0.0, 1e-12);  // alpha_c = 0
    // North and south poles: the meridian of the second point.
    d = constants(qo_prj_hotine_two_point_constants, TwoPoint(40, 90, -25, -90, 45).v);
    ASSERT_EQ(d.size(), 29u);
    // Any meridian joins the two poles, so the choice is a convention: the second point's -25 is
    // used and the first point's 40 is ignored.
    EXPECT_NEAR(d[2], -25 * kDeg, 1e-12);

    // On a sphere with point 1 on the equator, gamma0 is the great-circle azimuth towards
    // point 2 folded into [-90, 90]: -135 degrees becomes 45.
    const qo_spheroid_ae sphere{6371000.0, 0.0};
    // From the equator the azimuth's tangent is sin(-20) / tan(lat2). With tan(lat2) = -sin 20
    // that is 1, and as the target lies south-west the azimuth is -135, at lat2 of about -18.9.
    const double lat2 = -std::atan(std::sin(20 * kDeg)) / kDeg;  // azimuth -135 from (0, 0) to (-20, lat2)
    d = constants(qo_prj_hotine_two_point_constants, TwoPoint(0, 0, -20, lat2, 0).v, sphere);
    ASSERT_EQ(d.size(), 29u);
    EXPECT_NEAR(d[8] * 2 / kDeg, 45.0, 1e-9);
}

}  // namespace
