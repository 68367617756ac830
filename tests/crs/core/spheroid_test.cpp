// Spheroid and prime-meridian objects: argument checks with their reports, derived
// values, equality within the quadrant tolerance, and clone/delete through the generic
// operations.
#include <gtest/gtest.h>

#include <string>

#include "crs/core/qo_primem.h"
#include "crs/core/qo_spheroid.h"
#include "cs_fixture.h"

using cs_test::cleared;
using cs_test::kWgs84Axis;
using cs_test::kWgs84Flattening;
using cs_test::Ptr;

// Builds spheroids and prime meridians from a name and numbers, then checks what the accessors,
// the comparisons and the generic object operations make of them. Rejected arguments give a null
// object and a filled error report; accepted ones give an object owned by the pointer that
// receives it. Most checks run over tables of cases, with a trace or a streamed message to tell
// which row failed.
TEST(Spheroid, DerivedValuesAndNeutralAccessors)
{
    Ptr<qo_spheroid> s(qo_spheroid_new("WGS_1984", kWgs84Axis, kWgs84Flattening));
    ASSERT_TRUE(s);
    EXPECT_EQ(qo_spheroid_axis(s.get()), kWgs84Axis);
    EXPECT_EQ(qo_spheroid_flattening(s.get()), kWgs84Flattening);
    // Both values derive from the two stored ones: the squared eccentricity is f(2 - f) and the
    // semiminor axis is a(1 - f), here 6378137 x (1 - 1/298.257223563) = 6356752.314245179.
    EXPECT_DOUBLE_EQ(qo_spheroid_esquared(s.get()), 0.0066943799901413165);
    EXPECT_DOUBLE_EQ(qo_spheroid_semiminor_axis(s.get()), 6356752.314245179);
    EXPECT_EQ(qo_spheroid_type(s.get()), QO_TYPE_SPHEROID);
    EXPECT_EQ(qo_spheroid_code(s.get()), -1);

    Ptr<qo_primem> pm(qo_primem_new("Paris", 2.33722917));
    // The accessors must look at the object's type before reading its fields: null and a prime
    // meridian both answer as a sphere of radius 1, with axis 1 and flattening 0.
    for (const void* other : {static_cast<const void*>(nullptr), static_cast<const void*>(pm.get())}) {
        const auto* sph = static_cast<const qo_spheroid*>(other);
        EXPECT_EQ(qo_spheroid_axis(sph), 1.0);
        EXPECT_EQ(qo_spheroid_semiminor_axis(sph), 1.0);
        EXPECT_EQ(qo_spheroid_flattening(sph), 0.0);
        EXPECT_EQ(qo_spheroid_esquared(sph), 0.0);
    }
    EXPECT_EQ(qo_primem_longitude(nullptr), 0.0);
    EXPECT_EQ(qo_primem_longitude(reinterpret_cast<const qo_primem*>(s.get())), 0.0);
    EXPECT_EQ(qo_primem_longitude(pm.get()), 2.33722917);
}

TEST(Spheroid, ArgumentChecks)
{
    struct Case {
        double axis, flattening;
        int code;  // 0: accepted
        const char* message;
    };
    // Both ends of the flattening range, 0 and 1, are accepted, while an axis of 0 is not. The row
    // with axis -1 and flattening 2 breaks both rules and expects 302, so the axis is judged
    // first.
    const Case cases[] = {
        {6378137.0, 0.0, 0, ""},
        {6378137.0, 1.0, 0, ""},
        {0.0, 0.5, 302, "Semimajor axis argument is <= 0: S: 0.000000"},
        {-1.0, 2.0, 302, "Semimajor axis argument is <= 0: S: -1.000000"},
        {6378137.0, -0.001, 303, "Flattening argument is < 0 or > 1: S: -0.001000"},
        {6378137.0, 1.5, 303, "Flattening argument is < 0 or > 1: S: 1.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        SCOPED_TRACE(c.flattening);
        // Each row gets its own report, so a code or level set by an earlier row cannot satisfy
        // the checks of this one.
        qo_errext e = cleared();
        Ptr<qo_spheroid> s(qo_spheroid_new_errext("S", c.axis, c.flattening, &e));
        if (c.code == 0) {
            EXPECT_TRUE(s);
            EXPECT_EQ(e.level, QO_ERR_LEVEL_NONE);
            continue;
        }
        EXPECT_FALSE(s);
        EXPECT_EQ(e.level, QO_ERR_LEVEL_ERROR);
        EXPECT_EQ(e.category, QO_ERR_CAT_ARGUMENT);
        EXPECT_EQ(e.code, c.code);
        EXPECT_STREQ(e.name, "qo_spheroid_new_errext");
        EXPECT_STREQ(e.message, c.message);
    }
}

TEST(PrimeMeridian, LongitudeRange)
{
    const double accepted[] = {-180.0, 0.0, 180.0};
    for (double lon : accepted) {
        Ptr<qo_primem> pm(qo_primem_new("P", lon));
        EXPECT_TRUE(pm) << lon;
    }
    for (double lon : {180.0000001, -180.5}) {
        qo_errext e = cleared();
        EXPECT_EQ(qo_primem_new_errext("P", lon, &e), nullptr);
        EXPECT_EQ(e.code, 301);
        EXPECT_STREQ(e.name, "qo_primem_new_errext");
        // rfind with start position 0 can match only at the beginning, so this tests the prefix
        // and leaves the printed number open.
        EXPECT_EQ(std::string(e.message).rfind("Longitude argument is < -180 or > 180: P: ", 0), 0u);
    }
}

TEST(Spheroid, LongNameIsCutWithAWarning)
{
    // The header keeps 79 characters, so 80 is the shortest name that is cut. The object is still
    // made, and the cut shows only as a warning in the report.
    const std::string name(80, 'x');
    qo_errext e = cleared();
    Ptr<qo_spheroid> s(qo_spheroid_new_errext(name.c_str(), 1.0, 0.0, &e));
    ASSERT_TRUE(s);
    EXPECT_EQ(e.level, QO_ERR_LEVEL_WARNING);
    EXPECT_EQ(e.code, 354);
    EXPECT_EQ(std::string(s->header.name), name.substr(0, 79));

    Ptr<qo_spheroid> unnamed(qo_spheroid_new(nullptr, 1.0, 0.0));
    ASSERT_TRUE(unnamed);
    EXPECT_STREQ(unnamed->header.name, "");
}

// Flattenings that differ by a few 1e-13 move the meridian quadrant by about a micrometre:
// the tolerance of spheroid equality. The 0.01 rows take the elliptic-integral branch.
TEST(Spheroid, EqualityWithinAMicrometreOfQuadrant)
{
    struct Case {
        double axis_a, f_a, axis_b, f_b;
        int equal;
    };
    const double f = kWgs84Flattening;
    // A change df in flattening moves the quadrant by about (pi/4) x a x df. For this axis 1e-13
    // gives 0.5 micrometres, which is equal, and 3e-13 gives 1.5, which is not. A millimetre on
    // the axis moves it by about 1.6 millimetres.
    const Case cases[] = {
        {kWgs84Axis, f, kWgs84Axis, f, 1},
        {kWgs84Axis, f, kWgs84Axis, f + 1e-13, 1},
        {kWgs84Axis, f, kWgs84Axis, f - 1e-13, 1},
        {kWgs84Axis, f, kWgs84Axis, f + 3e-13, 0},
        {kWgs84Axis, f, kWgs84Axis, 1.0 / 298.257222101, 0},
        {kWgs84Axis, 0.01, kWgs84Axis, 0.01 + 1e-13, 1},
        {kWgs84Axis, 0.01, kWgs84Axis, 0.01 + 3e-13, 0},
        {kWgs84Axis, f, kWgs84Axis + 0.001, f, 0},
        {6370997.0, 0.0, 6370997.0, 0.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f_a << " " << c.f_b << " " << c.axis_b);
        Ptr<qo_spheroid> a(qo_spheroid_new("WGS_1984", c.axis_a, c.f_a));
        Ptr<qo_spheroid> b(qo_spheroid_new("WGS_1984", c.axis_b, c.f_b));
        // The comparison must be symmetric, and the generic one must reach the same answer through
        // the object's type.
        EXPECT_EQ(qo_spheroid_eq(a.get(), b.get()), c.equal);
        EXPECT_EQ(qo_spheroid_eq(b.get(), a.get()), c.equal);
        EXPECT_EQ(qo_object_eq(a.get(), b.get()), c.equal);
    }
}

TEST(Spheroid, NamesDecideEqualityUpToCaseAndSeparators)
{
    struct Case {
        const char* a;
        const char* b;
        int equal;
    };
    const Case cases[] = {
        {"WGS_1984", "wgs 1984", 1},
        {"WGS_1984", "WGS-1984", 1},
        {"WGS_1984", "WGS_1972", 0},
    };
    for (const Case& c : cases) {
        Ptr<qo_spheroid> a(qo_spheroid_new(c.a, kWgs84Axis, kWgs84Flattening));
        Ptr<qo_spheroid> b(qo_spheroid_new(c.b, kWgs84Axis, kWgs84Flattening));
        EXPECT_EQ(qo_spheroid_eq(a.get(), b.get()), c.equal) << c.a << " / " << c.b;
    }
    Ptr<qo_primem> p(qo_primem_new("Greenwich", 0.0));
    // The name differs in case only and the longitude by 1e-16, which is within the tolerance;
    // 1e-9 degrees in the next object is already too much.
    Ptr<qo_primem> q(qo_primem_new("GREENWICH", 1e-16));
    Ptr<qo_primem> r(qo_primem_new("Greenwich", 1e-9));
    EXPECT_EQ(qo_primem_eq(p.get(), q.get()), 1);
    EXPECT_EQ(qo_primem_eq(p.get(), r.get()), 0);
    EXPECT_EQ(qo_primem_eq(p.get(), nullptr), 0);
}

TEST(Spheroid, CloneIsADeepCopyThatKeepsTheHeader)
{
    for (int kind = 0; kind < 2; ++kind) {
        void* obj = kind == 0 ? static_cast<void*>(qo_spheroid_new("Clarke_1866", 6378206.4, 1 / 294.9786982))
                              : static_cast<void*>(qo_primem_new("Ferro", -17.66666666666667));
        ASSERT_NE(obj, nullptr);
        // The code differs by kind, 7008 or 7009, and the fourth argument, 3, is the value read
        // back below through qo_object_dbid.
        qo_object_code_set(obj, 7008 + kind, 0, 3, "EPSG", "9.8");
        qo_object_status_set(obj, QO_STATUS_CODE);
        Ptr<void> copy(qo_object_clone(obj));
        ASSERT_TRUE(copy);
        EXPECT_NE(copy.get(), obj);
        EXPECT_EQ(qo_object_eq(copy.get(), obj), 1);
        EXPECT_EQ(qo_object_code(copy.get()), 7008 + kind);
        EXPECT_EQ(qo_object_dbid(copy.get()), 3);
        EXPECT_EQ(qo_object_status(copy.get()), QO_STATUS_CODE);
        EXPECT_STREQ(qo_header_get_auth_name(copy.get()), "EPSG");
        qo_object_del(obj);
        EXPECT_EQ(qo_object_p(copy.get()), 1);  // the copy outlives its source
    }
    EXPECT_EQ(qo_spheroid_clone(nullptr), nullptr);
    // Deleting null must do nothing; these calls pass by returning.
    qo_spheroid_del(nullptr);
    qo_primem_del(nullptr);
}
