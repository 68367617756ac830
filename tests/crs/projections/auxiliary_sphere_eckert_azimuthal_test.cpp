// The auxiliary-sphere variants beyond what the case files show: their parameter checks, their
// constants, the authalic sphere with authalic latitudes (type 3, checked against the base
// method run on authalic latitudes computed here in closed form), the reading of the type, and
// the azimuthal equidistant and gnomonic variants against their bases once those exist.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_deflists.h"
#include "parameter_check_reports.h"

namespace {

// Compares auxiliary-sphere projection variants with the base projections they run on. A variant
// gets the ellipsoid and a type in slot 12; the expected result comes from the base record on a
// sphere of the matching radius, with latitudes converted by the test itself where the type is 3.
// Validation and the number of stored constants are checked first, then coordinates in both
// directions. Converters work in place, so the forward result serves as input to the inverse.
constexpr double kDeg = 0.017453292519943295;
constexpr double kA = 6378137.0;
constexpr double kE2 = 0.0066943799901413165;
// Radius of the sphere with the same surface area as the ellipsoid given by kA and kE2, in the
// same unit as kA.
constexpr double kRa = 6371007.1809184739;
using prj_test::Report;

// Authalic latitude from q(phi) / q(90) (Snyder 1987, (3-11), (3-12)).
double authalic(double phi)
{
    if (std::fabs(phi) == M_PI / 2) return phi;  // asin of a ratio near 1 loses half the digits
    const double e = std::sqrt(kE2);
    auto q = [&](double s) {
        return (1 - kE2) * (s / (1 - kE2 * s * s) - std::log((1 - e * s) / (1 + e * s)) / (2 * e));
    };
    // Dividing by the value at the pole brings the ratio into [-1, 1] for asin. A latitude of 40
    // degrees comes out as about 39.87.
    return std::asin(q(std::sin(phi)) / q(1.0));
}

const qo_prj_vector* rec(int code)
{
    const qo_prj_vector* r = qo_projlist_from_code(code);
    // gtest's fatal assertions need a function returning void, so an unknown code is recorded as a
    // non-fatal failure and the null pointer is still returned.
    EXPECT_NE(r, nullptr) << code;
    return r;
}

struct Parms {
    double v[QO_PARM_COUNT] = {};
    Parms(double type, double lat_parm_slot = -1, double lat = 0.0)
    {
        // The scale slot must not stay at the zero given by the initialiser, so it is set to 1 for
        // the records that read it.
        v[5] = 1.0;
        v[12] = type;
        // The latitude goes to a slot chosen by the caller, since the records keep it in different
        // places; a negative slot means none is set.
        if (lat_parm_slot >= 0) v[static_cast<int>(lat_parm_slot)] = lat;
    }
};

TEST(AuxiliarySphereVariants, ValidationOrder)
{
    struct Case {
        int code;
        std::vector<Report> reports;
        int ok;
    } cases[] = {
        {43132, {{4, 347, "Central_Meridian"}, {4, 347, "Auxiliary_Sphere_Type"}, {2, 347, "Latitude_Of_Origin"}}, 0},
        {43112, {{4, 347, "Central_Meridian"}, {4, 347, "Auxiliary_Sphere_Type"}}, 0},
        {43110, {{4, 347, "Central_Meridian"}, {4, 347, "Auxiliary_Sphere_Type"}}, 0},
        {43102, {{4, 347, "Central_Meridian"}, {4, 347, "Standard_Parallel_1"}, {4, 347, "Auxiliary_Sphere_Type"}}, 0},
        {43147,
         {{4, 347, "Longitude_Of_Center"}, {4, 347, "Latitude_Of_Center"}, {4, 347, "Auxiliary_Sphere_Type"}},
         0},
    };
    for (const Case& c : cases) {
        std::vector<Report> got;
        // The false easting and northing are supplied so that only the remaining parameters are
        // reported, in the order the record checks them.
        EXPECT_EQ(prj_test::validate(rec(c.code), {{"False_Easting", 0}, {"False_Northing", 0}}, got), c.ok);
        EXPECT_EQ(got, c.reports) << c.code;
    }
    std::vector<Report> got;
    // Here the central meridian and the type are enough for a valid answer.
    EXPECT_EQ(prj_test::validate(rec(43112), {{"Central_Meridian", 0}, {"Auxiliary_Sphere_Type", 3}}, got), 1);
}

int count(int code, const qo_spheroid_ae& sph, const Parms& p, bool* arrays = nullptr)
{
    qo_constants* c = qo_constants_new();
    const int n = rec(code)->constfunc(c, &sph, p.v);
    // The array has to be tested before the constants object that holds it is deleted.
    if (arrays) *arrays = qo_constants_dvals(c) != nullptr;
    qo_constants_del(c);
    return n;
}

TEST(AuxiliarySphereVariants, Constants)
{
    const qo_spheroid_ae ell{kA, kE2}, sph{kA, 0.0};
    for (int code : {43112, 43110, 43102}) {
        bool arrays = true;
        // 7 is no known type and falls back to the behaviour of type 0.
        for (double type : {0.0, 1.0, 2.0, 7.0}) {
            // Types that leave latitudes alone have nothing to store, so no array of doubles
            // exists either.
            EXPECT_EQ(count(code, ell, Parms(type), &arrays), 0) << code << " " << type;
            EXPECT_FALSE(arrays);
        }
        EXPECT_EQ(count(code, ell, Parms(3), &arrays), 18) << code;
        EXPECT_TRUE(arrays);
        // On a sphere authalic and geodetic latitude coincide, so type 3 needs no conversion
        // constants.
        EXPECT_EQ(count(code, sph, Parms(3), &arrays), 0) << code;
    }
    for (int code : {43132, 43147}) {
        // Two values are kept even without a latitude conversion, and type 3 on the ellipsoid adds
        // the same 18 seen above: 2 + 18 = 20.
        EXPECT_EQ(count(code, ell, Parms(3)), 20) << code;
        EXPECT_EQ(count(code, ell, Parms(2)), 2) << code;
        EXPECT_EQ(count(code, sph, Parms(3)), 2) << code;
    }
}

// Type 3: the base on the authalic sphere with authalic latitudes, also of Standard_Parallel_1.
TEST(AuxiliarySphereVariants, AuthalicSphereWithAuthalicLatitudes)
{
    const qo_spheroid_ae ell{kA, kE2}, aux{kRa, 0.0};
    struct Case {
        int variant, base;
    } cases[] = {{43112, 43012}, {43110, 43010}, {43102, 43002}};
    for (const Case& c : cases) {
        // The variant receives the geodetic parallel of 40 degrees and must convert it itself,
        // whereas the base gets it already converted. If the variant converted only the points,
        // the comparison would fail.
        Parms p(3, 3, 40 * kDeg), base(0, 3, authalic(40 * kDeg));
        p.v[2] = base.v[2] = -20 * kDeg;
        for (double lat : {-90.0, -63.0, -1.0, 0.0, 35.0, 89.0, 90.0}) {
            double got[2] = {100 * kDeg, lat * kDeg}, want[2] = {100 * kDeg, authalic(lat * kDeg)};
            ASSERT_EQ(rec(c.variant)->forward(&ell, p.v, 1, got, nullptr, nullptr), 1);
            ASSERT_EQ(rec(c.base)->forward(&aux, base.v, 1, want, nullptr, nullptr), 1);
            EXPECT_NEAR(got[0], want[0], 1e-7) << c.variant << " " << lat;
            EXPECT_NEAR(got[1], want[1], 1e-7) << c.variant << " " << lat;
            // got still holds the projected point, so this closes the round trip back to the
            // geodetic latitude.
            ASSERT_EQ(rec(c.variant)->inverse(&ell, p.v, 1, got, nullptr, nullptr), 1);
            EXPECT_NEAR(got[1], lat * kDeg, 1e-14) << c.variant << " " << lat;
            // A pole may be drawn as a single point, from which no longitude can be recovered.
            if (std::fabs(lat) < 90) {
                EXPECT_NEAR(got[0], 100 * kDeg, 1e-14) << c.variant << " " << lat;
            }
        }
        // The caller's parameter array is left as it was.
        EXPECT_EQ(p.v[3], 40 * kDeg);
    }
}

// Types 2 and 3 run on the same sphere and differ only through the latitudes; the type is
// read as (int)(value + 0.001).
TEST(AuxiliarySphereVariants, TypeReading)
{
    const qo_spheroid_ae ell{kA, kE2};
    auto y_of = [&](double type) {
        double xy[2] = {0.0, 30 * kDeg};
        // The temporary Parms lives until the end of the full expression, so its array stays valid
        // during the call.
        rec(43112)->forward(&ell, Parms(type).v, 1, xy, nullptr, nullptr);
        return xy[1];
    };
    // 0.9995 + 0.001 = 1.0005 truncates to 1, so a type slightly below a whole number still counts
    // as that number.
    EXPECT_EQ(y_of(0.9995), y_of(1.0));
    // 2.998 + 0.001 = 2.999 truncates to 2: the allowance is only a thousandth, not rounding to
    // nearest.
    EXPECT_EQ(y_of(2.998), y_of(2.0));
    EXPECT_EQ(y_of(2.9995), y_of(3.0));
    // -1 + 0.001 = -0.999 truncates towards zero, which makes it type 0.
    EXPECT_EQ(y_of(-1.0), y_of(0.0));
    EXPECT_EQ(y_of(7.0), y_of(0.0));
    EXPECT_NE(y_of(2.0), y_of(3.0));
    EXPECT_NE(y_of(0.0), y_of(1.0));
}

// The azimuthal equidistant and gnomonic variants run records built elsewhere; until those
// have routines the variants convert nothing and these checks wait.
TEST(AuxiliarySphereVariants, AzimuthalVariantsFollowTheirBases)
{
    struct Case {
        int variant, base, lat_slot;
    } cases[] = {{43132, 43032, 6}, {43147, 43047, 11}};
    const qo_spheroid_ae ell{kA, kE2};
    for (const Case& c : cases) {
        if (!rec(c.base)->forward) {
            double xy[2] = {0.1, 0.2};
            // With no base routine the variant reports 0 converted points and must leave the
            // coordinates as they were.
            EXPECT_EQ(rec(c.variant)->forward(&ell, Parms(3, c.lat_slot, 0.5).v, 1, xy, nullptr, nullptr), 0);
            EXPECT_EQ(xy[1], 0.2);
            continue;
        }
        for (double type : {0.0, 1.0, 2.0, 3.0}) {
            Parms p(type, c.lat_slot, 50 * kDeg);
            // One record takes Central_Meridian and the other Longitude_Of_Center, so both slots
            // are filled and the same code serves both.
            p.v[2] = p.v[10] = 10 * kDeg;
            // Type 1 uses the semi-minor axis, a * sqrt(1 - e2), about 6356752 m; types 2 and 3
            // share the authalic radius and type 0 keeps a.
            const double radius = type == 1 ? kA * std::sqrt(1 - kE2) : type >= 2 ? kRa : kA;
            // The centre latitude needs the same conversion as the points, and only for type 3;
            // otherwise the map would be centred on a slightly different latitude.
            Parms base(0, c.lat_slot, type == 3 ? authalic(50 * kDeg) : 50 * kDeg);
            base.v[2] = base.v[10] = 10 * kDeg;
            const qo_spheroid_ae aux{radius, 0.0};
            const double lat = 35 * kDeg;
            double got[2] = {20 * kDeg, lat}, want[2] = {20 * kDeg, type == 3 ? authalic(lat) : lat};
            ASSERT_GE(rec(c.variant)->forward(&ell, p.v, 1, got, nullptr, nullptr), 1);
            ASSERT_GE(rec(c.base)->forward(&aux, base.v, 1, want, nullptr, nullptr), 1);
            EXPECT_NEAR(got[0], want[0], 1e-6) << c.variant << " type " << type;
            EXPECT_NEAR(got[1], want[1], 1e-6) << c.variant << " type " << type;
            ASSERT_GE(rec(c.variant)->inverse(&ell, p.v, 1, got, nullptr, nullptr), 1);
            EXPECT_NEAR(got[0], 20 * kDeg, 1e-12);
            EXPECT_NEAR(got[1], lat, 1e-12);
        }
    }
    // The skip stands after the loop, so a base that does have routines has been compared before
    // the test is marked as skipped.
    if (!rec(43032)->forward || !rec(43047)->forward) GTEST_SKIP() << "a base record has no routines yet";
}

}  // namespace
