// Albers and the equidistant conic beyond what the case files show: the checks and ordering
// of the two standard parallels, the comparator that lets definitions differ only in that
// order, the degenerate pairs of parallels and the sphere/ellipsoid switch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crs/core/qo_constants.h"
#include "crs/core/qo_convert.h"
#include "crs/core/qo_datum.h"
#include "crs/core/qo_deflists.h"
#include "crs/core/qo_geogcs.h"
#include "crs/core/qo_object.h"
#include "crs/core/qo_projcs.h"
#include "crs/core/qo_spheroid.h"
#include "parameter_check_reports.h"

namespace {

// Radians per degree. The records' functions take radians, so values given in degrees are
// multiplied by this before a direct call.
constexpr double kDeg = 0.017453292519943295;
constexpr double kA = 6378137.0;
// Squared eccentricity that goes with the flattening used in system(): f (2 - f) with f = 1 /
// 298.257223563.
constexpr double kE2 = 0.0066943799901413165;
using prj_test::Report;

const char* const kConics[] = {"Albers", "Equidistant_Conic"};

TEST(TwoParallelConics, ValidationOfTheParallels)
{
    for (const char* method : kConics) {
        const qo_prj_vector* rec = qo_projlist_from_name(method);
        ASSERT_TRUE(rec && rec->validfunc) << method;
        std::vector<Report> got;
        double v[QO_PARM_COUNT];
        // Neither parallel: one error naming both, after the other reports.
        EXPECT_EQ(prj_test::validate(rec, {}, got), 0) << method;
        // A leading 2 marks a parameter that may be absent, a leading 4 one whose absence makes
        // the answer 0. The later calls leave out the false easting and northing and the origin's
        // latitude and still expect 1.
        EXPECT_EQ(got, (std::vector<Report>{{2, 347, "False_Easting"},
                                            {2, 347, "False_Northing"},
                                            {4, 347, "Central_Meridian"},
                                            {2, 347, "Latitude_Of_Origin"},
                                            {4, 347, "Standard_Parallel_1/Standard_Parallel_2"}}))
            << method;
        // One parallel is enough (the parameter array copies it into the other slot).
        for (const char* one : {"Standard_Parallel_1", "Standard_Parallel_2"}) {
            EXPECT_EQ(prj_test::validate(rec, {{"False_Easting", 0}, {"False_Northing", 0}, {"Central_Meridian", 0},
                                               {"Latitude_Of_Origin", 0}, {one, 30}},
                                         got),
                      1)
                << method << " " << one;
            EXPECT_TRUE(got.empty()) << method;
        }
        // The parallels are put in order of magnitude; equal magnitudes stay as given.
        EXPECT_EQ(prj_test::validate(rec, {{"Central_Meridian", 0}, {"Standard_Parallel_1", 60},
                                           {"Standard_Parallel_2", 20}},
                                     got, v),
                  1);
        // v receives the slots as validation left them, so 60 and 20 come back exchanged, the
        // smaller magnitude in slot 3.
        EXPECT_EQ(v[3], 20.0);
        EXPECT_EQ(v[4], 60.0);
        prj_test::validate(rec, {{"Central_Meridian", 0}, {"Standard_Parallel_1", -45}, {"Standard_Parallel_2", 30}},
                           got, v);
        // Magnitudes are compared but signs are kept: |30| < |-45| exchanges the pair, where an
        // ascending sort by signed value would have left -45 first.
        EXPECT_EQ(v[3], 30.0);
        EXPECT_EQ(v[4], -45.0);
        prj_test::validate(rec, {{"Central_Meridian", 0}, {"Standard_Parallel_1", 40}, {"Standard_Parallel_2", -40}},
                           got, v);
        // With equal magnitudes there is no exchange; a sort by signed value would have put -40
        // first.
        EXPECT_EQ(v[3], 40.0);
        EXPECT_EQ(v[4], -40.0);
    }
}

struct ObjectDeleter {
    void operator()(void* p) const { qo_object_del(p); }
};
using PcsPtr = std::unique_ptr<qo_projcs, ObjectDeleter>;

// Builds a complete projected system through the object layer, with angles in degrees because the
// geographic system's unit is the degree. Slots not filled here stay null. The parts are not
// released separately; the caller holds only the finished system, through PcsPtr.
PcsPtr system(const char* method, double p1, double p2, double origin)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    slots[2] = qo_parameter_new("Central_Meridian", -96);
    slots[3] = qo_parameter_new("Standard_Parallel_1", p1);
    slots[4] = qo_parameter_new("Standard_Parallel_2", p2);
    slots[6] = qo_parameter_new("Latitude_Of_Origin", origin);
    qo_geogcs* gcs = qo_geogcs_new("GCS_Test", qo_datum_new("D_Test", qo_spheroid_new("Test", kA, 1 / 298.257223563)),
                                   qo_primem_new("Greenwich", 0.0), qo_angunit_new("Degree", kDeg));
    return PcsPtr(qo_projcs_new("Test", gcs, qo_projection_new(method), slots, qo_linunit_new("Meter", 1.0)));
}

// Systems that differ only in the order of their parallels are equal; the records carry the
// comparators.
TEST(TwoParallelConics, ParallelsInEitherOrderDefineOneSystem)
{
    for (const char* method : kConics) {
        EXPECT_NE(qo_projlist_from_name(method)->compfunc, nullptr);
        // b is a with its parallels exchanged; c differs from a only in the origin's latitude, 24
        // instead of 23, so it must compare unequal.
        PcsPtr a = system(method, 29.5, 45.5, 23), b = system(method, 45.5, 29.5, 23), c = system(method, 29.5, 45.5, 24);
        ASSERT_TRUE(a && b && c) << method;
        EXPECT_EQ(qo_projcs_eqnn(a.get(), b.get()), 1) << method;
        EXPECT_EQ(qo_projcs_eqnn(a.get(), c.get()), 0) << method;
        double ab[2] = {-75, 35}, ba[2] = {-75, 35};
        ASSERT_EQ(qo_geog_to_proj(a.get(), 1, ab), 1);
        ASSERT_EQ(qo_geog_to_proj(b.get(), 1, ba), 1);
        // Exact equality, not a tolerance: both systems have to reach the same arithmetic with the
        // parallels in the same order, or rounding could separate the last bits.
        EXPECT_EQ(ab[0], ba[0]);
        EXPECT_EQ(ab[1], ba[1]);
    }
    // The comparator is called directly on raw parameter arrays here, with slots 3 and 4 crossed
    // between x and y.
    double x[QO_PARM_COUNT] = {}, y[QO_PARM_COUNT] = {};
    x[3] = y[4] = 0.5;
    x[4] = y[3] = 1.0;
    EXPECT_EQ(qo_projlist_from_name("Albers")->compfunc(x, y), 1);
    // Slot 6 is 0 in x, so even a difference of 1e-300 has to count: outside the exchanged
    // parallels the comparison allows no rounding slack.
    y[6] = 1e-300;
    EXPECT_EQ(qo_projlist_from_name("Albers")->compfunc(x, y), 0);
}

// Parameter array for calling a record directly, without validation: the parallels stay in the
// order given. Angles are converted to radians, the scale factor in slot 5 is 1, and the central
// meridian and false origin stay 0 unless a test sets them.
struct Parms {
    double v[QO_PARM_COUNT] = {};
    Parms(double p1, double p2, double origin = 0.0)
    {
        v[3] = p1 * kDeg;
        v[4] = p2 * kDeg;
        v[5] = 1.0;
        v[6] = origin * kDeg;
    }
};

// Returns what constfunc answers: the number of constants stored for this layout, or -1 when the
// parameters define no map.
int constants_count(const qo_prj_vector* rec, const qo_spheroid_ae& sph, const Parms& p)
{
    qo_constants* c = qo_constants_new();
    const int n = rec->constfunc(c, &sph, p.v);
    qo_constants_del(c);
    return n;
}

TEST(Albers, ParallelsAtOppositePolesDefineNoMap)
{
    const qo_prj_vector* rec = qo_projlist_from_name("Albers");
    for (const qo_spheroid_ae sph : {qo_spheroid_ae{kA, 0.0}, qo_spheroid_ae{kA, kE2}}) {
        // The cone constant (sin 90 + sin -90) / 2 is 0, and the cylindrical form that would
        // replace the cone has the factor cos 90 = 0, so no usable formula is left.
        const Parms p(90, -90);
        EXPECT_EQ(constants_count(rec, sph, p), -1);
        double xy[2] = {0.25, 0.5};
        // A refused definition converts 0 points and leaves the coordinates as they were, which
        // the checks on xy below confirm.
        EXPECT_EQ(rec->forward(&sph, p.v, 1, xy, nullptr, nullptr), 0);
        EXPECT_EQ(rec->inverse(&sph, p.v, 1, xy, nullptr, nullptr), 0);
        EXPECT_EQ(xy[0], 0.25);
        EXPECT_EQ(xy[1], 0.5);
    }
}

TEST(Albers, LayoutsAndTheSphereLimit)
{
    const qo_prj_vector* rec = qo_projlist_from_name("Albers");
    // Below e2 = 2^-48 the spheroid counts as a sphere and gets 6 constants; the limit itself
    // already gets the ellipsoid's 25. Symmetric parallels do not change the ellipsoid's count.
    const double limit = std::ldexp(1.0, -48);
    EXPECT_EQ(constants_count(rec, {kA, 0.0}, Parms(20, 60)), 6);
    EXPECT_EQ(constants_count(rec, {kA, limit / 2}, Parms(20, 60)), 6);
    EXPECT_EQ(constants_count(rec, {kA, limit}, Parms(20, 60)), 25);
    EXPECT_EQ(constants_count(rec, {kA, kE2}, Parms(30, -30)), 25);
}

// Symmetric parallels on the sphere: x = a cos(30) dlam; sines landing a hair beyond 1
// become the pole exactly.
TEST(Albers, SymmetricParallelsAreCylindrical)
{
    const qo_prj_vector* rec = qo_projlist_from_name("Albers");
    const qo_spheroid_ae sph{kA, 0.0};
    const Parms p(30, -30);
    // At one radian from the central meridian x is simply a cos(30), the factor checked below.
    double xy[2] = {1.0, 0.3};
    ASSERT_EQ(rec->forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(xy[0], kA * std::cos(30 * kDeg));
    ASSERT_EQ(rec->inverse(&sph, p.v, 1, xy, nullptr, nullptr), 1);
    EXPECT_NEAR(xy[0], 1.0, 1e-15);
    EXPECT_NEAR(xy[1], 0.3, 1e-15);
    // The cylindrical form has y = a sin(phi) / cos(30), so this y asks for a sine of about 1 +
    // 1e-15. Passed on unclamped, asin would return NaN.
    double pole[2] = {0.0, kA / std::cos(30 * kDeg) * (1 + 1e-15)};
    ASSERT_EQ(rec->inverse(&sph, p.v, 1, pole, nullptr, nullptr), 1);
    EXPECT_EQ(pole[1], M_PI / 2);
    // The inverse longitude that lands within 2^-48 of 0 is exactly 0.
    double tiny[2] = {1e-16 * kA * std::cos(30 * kDeg), 0.0};
    rec->inverse(&sph, p.v, 1, tiny, nullptr, nullptr);
    // The longitude before snapping is about 1e-16, well under 2^-48 (about 3.6e-15).
    EXPECT_EQ(tiny[0], 0.0);
}

// One standard parallel on the ellipsoid (q1 = q2): n = sin(phi1), no 0/0.
TEST(TwoParallelConics, OneParallelTwice)
{
    for (const char* method : kConics) {
        const qo_prj_vector* rec = qo_projlist_from_name(method);
        for (const qo_spheroid_ae sph : {qo_spheroid_ae{kA, 0.0}, qo_spheroid_ae{kA, kE2}}) {
            const Parms p(45, 45, 30);
            qo_constants* c = qo_constants_new();
            ASSERT_GT(rec->constfunc(c, &sph, p.v), 0) << method;
            // The cone constant sits at index 2 in Albers' layout and at index 0 in the
            // equidistant conic's. The general formula for two parallels is a quotient of
            // differences that both vanish when they coincide, so the expected value is the limit,
            // sin(45).
            const double n = qo_constants_dvals(c)[std::string(method) == "Albers" ? 2 : 0];
            EXPECT_NEAR(n, std::sin(45 * kDeg), 1e-15) << method;
            qo_constants_del(c);
        }
    }
}

TEST(EquidistantConic, SymmetricSphereHasOneConstant)
{
    const qo_prj_vector* rec = qo_projlist_from_name("Equidistant_Conic");
    const qo_spheroid_ae sph{kA, 0.0};
    const Parms p(20, -20, 10);
    // Symmetric parallels shorten the layout: 1 constant on the sphere, and 21 on the ellipsoid
    // against 22 for an ordinary pair.
    EXPECT_EQ(constants_count(rec, sph, p), 1);
    EXPECT_EQ(constants_count(rec, {kA, kE2}, p), 21);
    EXPECT_EQ(constants_count(rec, {kA, kE2}, Parms(20, 60)), 22);
    double xy[2] = {1.0, 40 * kDeg};
    ASSERT_EQ(rec->forward(&sph, p.v, 1, xy, nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(xy[0], kA * std::cos(20 * kDeg));
    // Meridian distances are true, so y is the arc from the origin at 10 degrees to the point at
    // 40, which is 30 degrees times a.
    EXPECT_DOUBLE_EQ(xy[1], kA * 30 * kDeg);
}

// The origin and the apex of the cone: (0, 0) inverts to the origin; rho = 0 to the central
// meridian.
TEST(EquidistantConic, OriginAndApex)
{
    const qo_prj_vector* rec = qo_projlist_from_name("Equidistant_Conic");
    for (const qo_spheroid_ae sph : {qo_spheroid_ae{kA, 0.0}, qo_spheroid_ae{kA, kE2}}) {
        Parms p(30, 60, 40);
        p.v[2] = -50 * kDeg;
        qo_constants* c = qo_constants_new();
        ASSERT_GT(rec->constfunc(c, &sph, p.v), 0);
        // Index 2 holds the origin's distance from the apex, in the same length unit as y, so (0,
        // rho0) is the apex itself.
        const double rho0 = qo_constants_dvals(c)[2];
        qo_constants_del(c);
        double xy[4] = {0.0, 0.0, 0.0, rho0};
        ASSERT_EQ(rec->inverse(&sph, p.v, 2, xy, nullptr, nullptr), 2);
        EXPECT_NEAR(xy[0], -50 * kDeg, 1e-15);
        EXPECT_NEAR(xy[1], 40 * kDeg, 1e-15);
        // At the apex the angle around the cone is undefined, so the longitude must be exactly the
        // central meridian. The latitude is not checked: on the sphere these parallels give rho =
        // 0 at about 101 degrees, beyond the pole.
        EXPECT_EQ(xy[2], -50 * kDeg);
    }
}

}  // namespace
