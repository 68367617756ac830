// The normal cylindrical projections beyond what the case files show: parameter checks, the
// polar standard parallel of the cylindrical equal-area projection, the aspect-adaptive
// projection's ratio (which no peer implements), and the sphere/ellipsoid switch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"
#include "parameter_check_reports.h"

namespace {

// The routines under test take angles in radians, both in the parameter slots and in the
// coordinates, so tables and loops written in degrees are multiplied by this at the point of use.
constexpr double kDeg = 0.017453292519943295;
// Plane coordinates come out in the unit of this axis, so tolerances such as 1e-6 below are in
// metres except where a test uses a unit sphere.
constexpr double kA = 6378137.0;
constexpr double kE2 = 0.0066943799901413165;
using prj_test::Report;

// Parameter slots, all zero except slot 5. The tests here use slot 2 for the central meridian,
// slot 3 for the standard parallel and slot 5 for the aspect ratio, so a default object asks for
// ratio 1 rather than 0.
struct Parms {
    double v[QO_PARM_COUNT] = {};
    Parms() { v[5] = 1.0; }
};

// A level 2 report leaves the answer at 1, while one level 4 report turns it to 0. Compact_Miller
// lacking both false origins therefore still passes, and Behrmann fails only through
// Central_Meridian.
TEST(CylindricalProjections, ValidationReportsEveryMissingParameter)
{
    struct Case {
        const char* method;
        std::vector<std::pair<const char*, double>> given;
        int ok;
        std::vector<Report> reports;
    } cases[] = {
        {"Behrmann", {}, 0, {{2, 347, "False_Easting"}, {2, 347, "False_Northing"}, {4, 347, "Central_Meridian"}}},
        {"Gall_Stereographic", {{"False_Easting", 0}, {"False_Northing", 0}, {"Central_Meridian", 0}}, 1, {}},
        {"Compact_Miller", {{"Central_Meridian", 0}}, 1, {{2, 347, "False_Easting"}, {2, 347, "False_Northing"}}},
        {"Cylindrical_Equal_Area", {{"Central_Meridian", 0}}, 0,
         {{2, 347, "False_Easting"}, {2, 347, "False_Northing"}, {4, 347, "Standard_Parallel_1"}}},
        {"Equidistant_Cylindrical", {{"False_Easting", 0}, {"False_Northing", 0}, {"Standard_Parallel_1", 0}}, 0,
         {{4, 347, "Central_Meridian"}}},
        {"Equidistant_Cylindrical_Ellipsoidal", {{"False_Easting", 0}, {"False_Northing", 0}}, 0,
         {{4, 347, "Central_Meridian"}, {4, 347, "Standard_Parallel_1"}}},
        {"Aspect_Adaptive_Cylindrical", {{"False_Easting", 0}, {"False_Northing", 0}, {"Central_Meridian", 0}}, 0,
         {{4, 347, "Aspect_Ratio"}}},
    };
    for (const Case& c : cases) {
        const qo_prj_vector* rec = qo_projlist_from_name(c.method);
        ASSERT_TRUE(rec && rec->validfunc) << c.method;
        std::vector<Report> got;
        EXPECT_EQ(prj_test::validate(rec, c.given, got), c.ok) << c.method;
        // Vector equality also fixes the order of the reports, not just which ones appear.
        EXPECT_EQ(got, c.reports) << c.method;
    }
}

TEST(CylindricalProjections, PolarStandardParallelConvertsNothing)
{
    const qo_prj_vector* rec = qo_projlist_from_code(43034);
    ASSERT_NE(rec, nullptr);
    // Doubles near 90 are about 1.4e-14 apart, so 90 - 1e-14 rounds to the neighbour below 90 and
    // not to 90 itself. It shows that the refusal covers a parallel within rounding of the pole.
    for (double phi1 : {90.0, -90.0, 90.0 - 1e-14}) {
        Parms p;
        p.v[3] = phi1 * kDeg;
        for (const qo_spheroid_ae sph : {qo_spheroid_ae{kA, 0.0}, qo_spheroid_ae{kA, kE2}}) {
            qo_constants* c = qo_constants_new();
            EXPECT_EQ(rec->constfunc(c, &sph, p.v), -1) << phi1;
            EXPECT_EQ(qo_constants_dvals(c), nullptr);
            qo_constants_del(c);
            // Arbitrary marker values: the exact comparisons below prove that a refused call
            // leaves the caller's buffer as it was.
            double xy[2] = {0.1, 0.2};
            EXPECT_EQ(rec->forward(&sph, p.v, 1, xy, nullptr, nullptr), 0);
            EXPECT_EQ(rec->inverse(&sph, p.v, 1, xy, nullptr, nullptr), 0);
            EXPECT_EQ(xy[0], 0.1);
            EXPECT_EQ(xy[1], 0.2);
        }
    }
}

// Count of constants for e2 just below, at and above the sphere limit 2^-48.
TEST(CylindricalProjections, SphereBelowTwoToTheMinus48)
{
    const double limit = std::ldexp(1.0, -48);
    struct Case {
        int code;
        int sphere_count;
        int ellipsoid_count;
    } cases[] = {{43017, 2, 8}, {43034, 2, 20}, {43061, 1, 21}};
    for (const Case& c : cases) {
        const qo_prj_vector* rec = qo_projlist_from_code(c.code);
        Parms p;
        p.v[3] = 20 * kDeg;
        // The limit itself belongs to the ellipsoid. For 43034, limit / 2 gives 2 constants and
        // limit gives 20.
        for (double e2 : {0.0, limit / 2, limit, kE2}) {
            const qo_spheroid_ae sph{kA, e2};
            qo_constants* k = qo_constants_new();
            EXPECT_EQ(rec->constfunc(k, &sph, p.v), e2 < limit ? c.sphere_count : c.ellipsoid_count)
                << c.code << " e2 " << e2;
            qo_constants_del(k);
        }
        // At the limit the ellipsoid form runs and stays next to the sphere's answer.
        double sphere[2] = {1.0, 0.7}, flat[2] = {1.0, 0.7};
        const qo_spheroid_ae s{kA, 0.0}, f{kA, limit};
        ASSERT_EQ(rec->forward(&s, p.v, 1, sphere, nullptr, nullptr), 1);
        ASSERT_EQ(rec->forward(&f, p.v, 1, flat, nullptr, nullptr), 1);
        // (Behrmann's closed form cancels digits with e = 2^-24: 5e-5 m.)
        EXPECT_NEAR(flat[0], sphere[0], 1e-4) << c.code;
        EXPECT_NEAR(flat[1], sphere[1], 1e-4) << c.code;
    }
}

TEST(CylindricalProjections, BehrmannSpherePole)
{
    const qo_spheroid_ae sph{kA, 0.0};
    Parms p;
    // On the sphere x = a cos(30) lam and y = a sin(phi) / cos(30), so a quarter turn at the pole
    // gives a * 0.866 * pi/2 and a / 0.866.
    double xy[2] = {90 * kDeg, 90 * kDeg};
    ASSERT_EQ(qo_projlist_from_code(43017)->forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(xy[0], kA * 0.8660254037844386 * M_PI / 2);
    EXPECT_DOUBLE_EQ(xy[1], kA / 0.8660254037844386);
}

TEST(CylindricalProjections, CompactMillerTinyNorthingIsTheEquator)
{
    const qo_spheroid_ae sph{kA, 0.0};
    Parms p;
    // Divided by the radius this northing is about 1.6e-22 rad. The exact comparison demands a
    // true zero latitude, not a tiny remainder.
    double xy[2] = {0.0, 1e-15};
    ASSERT_EQ(qo_projlist_from_code(43080)->inverse(&sph, p.v, 1, xy, nullptr, nullptr), 1);
    EXPECT_EQ(xy[1], 0.0);
}

TEST(CylindricalProjections, EquatorialParallelGivesExactAxisFactor)
{
    const qo_prj_vector* rec = qo_projlist_from_code(43061);
    const qo_spheroid_ae sph{kA, kE2};
    Parms p;
    // The cosine of 1e-16 rounds to exactly 1, so the easting per radian must be the semi-major
    // axis to the last bit. A longitude of 1 rad makes that factor the result itself.
    p.v[3] = 1e-16;
    double xy[2] = {1.0, 0.0};
    ASSERT_EQ(rec->forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
    EXPECT_EQ(xy[0], kA);
    EXPECT_EQ(xy[1], 0.0);
}

// Aspect ratio r: the poles lie at y = +-r pi a, and the ratio is read as |r| in [0.3, 1].
TEST(AspectAdaptiveCylindrical, RatioSetsThePoles)
{
    const qo_prj_vector* rec = qo_projlist_from_code(43083);
    ASSERT_NE(rec, nullptr);
    const qo_spheroid_ae sph{kA, kE2};  // e2 is ignored
    // The sign is dropped before the range is applied: -0.5 acts as 0.5, whereas limiting it first
    // would give 0.3.
    struct Case {
        double given, effective;
    } cases[] = {{0.3, 0.3}, {0.5, 0.5}, {0.6, 0.6}, {0.7, 0.7}, {0.75, 0.75}, {1.0, 1.0},
                 {2.0, 1.0}, {0.1, 0.3}, {-0.5, 0.5}};
    for (const Case& c : cases) {
        Parms p;
        p.v[2] = 10 * kDeg;
        p.v[5] = c.given;
        // Both poles, then an equator point. With the central meridian at 10 degrees, longitude
        // 190 is exactly half a turn away and may land on either edge, hence the absolute value
        // below.
        double xy[6] = {10 * kDeg, 90 * kDeg, 190 * kDeg, -90 * kDeg, 40 * kDeg, 0.0};
        ASSERT_EQ(rec->forward(&sph, p.v, 3, xy, nullptr, nullptr), 3);
        EXPECT_NEAR(xy[1], c.effective * M_PI * kA, 1e-6) << c.given;
        EXPECT_NEAR(xy[3], -c.effective * M_PI * kA, 1e-6) << c.given;
        EXPECT_NEAR(std::fabs(xy[2]), M_PI * kA, 1e-6) << c.given;  // 180 degrees away
        EXPECT_EQ(xy[5], 0.0);
        // Round trip over a grid of latitudes, through the 45-degree seam of tall maps.
        for (double lat = -90; lat <= 90; lat += 7.5) {
            // Longitude -179 lies 189 degrees west of the central meridian, so forward must wrap
            // it to 171 east and inverse must return -179, not 181.
            for (double lon : {-179.0, 10.0, 100.0}) {
                double q[2] = {lon * kDeg, lat * kDeg};
                ASSERT_EQ(rec->forward(&sph, p.v, 1, q, nullptr, nullptr), 1);
                ASSERT_EQ(rec->inverse(&sph, p.v, 1, q, nullptr, nullptr), 1);
                // An angle of 1e-12 rad is about 6 micrometres on the ground.
                EXPECT_NEAR(q[1], lat * kDeg, 1e-12) << c.given << " " << lat;
                EXPECT_NEAR(q[0], lon * kDeg, 1e-12) << c.given << " " << lat;
            }
        }
    }
}

TEST(AspectAdaptiveCylindrical, TallMapsAreContinuousAtFortyFiveDegrees)
{
    const qo_prj_vector* rec = qo_projlist_from_code(43083);
    const qo_spheroid_ae sph{1.0, 0.0};
    Parms p;
    p.v[5] = 0.9;
    const double pi4 = M_PI / 4;
    // The nearest doubles on either side of 45 degrees, only about 2e-16 apart, so a gap above
    // 1e-14 between their northings would be a jump between the two branches.
    double xy[4] = {0.0, std::nextafter(pi4, 0.0), 0.0, std::nextafter(pi4, 1.0)};
    ASSERT_EQ(rec->forward(&sph, p.v, 2, xy, nullptr, nullptr), 2);
    EXPECT_NEAR(xy[1], xy[3], 1e-14);
    EXPECT_NEAR(xy[1], 0.8976597136622716, 1e-15);  // the seam value the inverse tests
}

TEST(CylindricalProjections, CountOfZeroConvertsNothing)
{
    const qo_spheroid_ae sph{kA, kE2};
    // Slot 5 stays at 1, a ratio 43083 accepts, and the standard parallel is the equator, so the
    // zero answers come from the count and not from the polar refusal tested above.
    Parms p;
    for (int code : {43017, 43034, 43002, 43061, 43016, 43080, 43083}) {
        const qo_prj_vector* rec = qo_projlist_from_code(code);
        double xy[2] = {0.5, 0.5};
        EXPECT_EQ(rec->forward(&sph, p.v, 0, xy, nullptr, nullptr), 0) << code;
        EXPECT_EQ(rec->inverse(&sph, p.v, 0, xy, nullptr, nullptr), 0) << code;
        EXPECT_EQ(xy[0], 0.5);
    }
}

}  // namespace
