// Geographic coordinate systems: construction checks, equality with the "GCS_" prefix set
// aside, the geodesic constants and their states, clone and clone into another unit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crs/core/qo_geogcs.h"
#include "crs/geodesic/qo_math_linetype_geodesic_internal.h"
#include "cs_fixture.h"

using cs_test::cleared;
using cs_test::kDegree;
using cs_test::Ptr;

TEST(Geogcs, ConstructorChecksArgumentsInOrderAndLeavesThemToTheCaller)
{
    Ptr<qo_datum> datum(cs_test::wgs84_datum());
    Ptr<qo_primem> pm(qo_primem_new("Greenwich", 0.0));
    Ptr<qo_unit> deg(qo_angunit_new("Degree", kDegree));
    Ptr<qo_unit> metre(qo_linunit_new("Meter", 1.0));
    // The members are void pointers so that a row can put an object of the wrong type into a slot;
    // the casts below pass it on unchanged.
    struct Case {
        void* datum;
        void* primem;
        void* unit;
        int code;
    };
    // The first two rows have more than one bad argument and show the order of the checks: the
    // datum (334) is reported ahead of the prime meridian (329) and the unit (322). A metre is
    // refused like a null, since the unit has to be angular.
    const Case cases[] = {
        {pm.get(), datum.get(), deg.get(), 334},  // datum and prime meridian swapped
        {nullptr, nullptr, nullptr, 334},
        {datum.get(), nullptr, deg.get(), 329},
        {datum.get(), pm.get(), metre.get(), 322},
        {datum.get(), pm.get(), nullptr, 322},
    };
    for (const Case& c : cases) {
        qo_errext e = cleared();
        EXPECT_EQ(qo_geogcs_new_errext("GCS_Test", static_cast<qo_datum*>(c.datum),
                                       static_cast<qo_primem*>(c.primem), static_cast<qo_unit*>(c.unit), &e),
                  nullptr);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.level, QO_ERR_LEVEL_ERROR);
        // The record's name is the function that failed, while its message is the name of the
        // object being built.
        EXPECT_STREQ(e.name, "qo_geogcs_new_errext");
        EXPECT_STREQ(e.message, "GCS_Test");
    }
    // Every object is still alive and ours.
    EXPECT_EQ(qo_datum_p(datum.get()) && qo_primem_p(pm.get()) && qo_angunit_p(deg.get()), 1);

    qo_errext e = cleared();
    // The three pointers are released only for the call that is meant to succeed, since the new
    // system then owns its parts. After a failed call they would still belong to the caller.
    Ptr<qo_geogcs> gcs(qo_geogcs_new_errext("GCS_Test", datum.release(), pm.release(), deg.release(), &e));
    ASSERT_TRUE(gcs);
    EXPECT_EQ(e.level, QO_ERR_LEVEL_NONE);
    EXPECT_EQ(qo_geogcs_type(gcs.get()), QO_TYPE_GEOGCS);
    EXPECT_EQ(qo_geogcs_metadata(gcs.get()), nullptr);
    EXPECT_EQ(qo_geogcs_constants_status(gcs.get()), 0);
    EXPECT_EQ(qo_angunit_factor(qo_geogcs_unit(gcs.get())), kDegree);
    EXPECT_EQ(qo_geogcs_unit(nullptr), nullptr);
    // The accessors check the object's type, so a unit passed as a coordinate system gives null
    // instead of a misread field. The metre is still at hand because it was never released.
    EXPECT_EQ(qo_geogcs_datum(reinterpret_cast<const qo_geogcs*>(metre.get())), nullptr);
    EXPECT_EQ(qo_geogcs_primem(nullptr), nullptr);
}

TEST(Geogcs, EqualityIgnoresTheGcsPrefixMetadataAndAuthority)
{
    struct Case {
        const char* a;
        const char* b;
        int equal;
    };
    // The prefix is matched without regard to case and needs a separator, either '_' or '-'.
    // GCSWGS_1984 has none, so it is compared whole and differs from WGS_1984.
    const Case cases[] = {
        {"GCS_WGS_1984", "WGS_1984", 1},
        {"gcs_wgs_1984", "WGS_1984", 1},
        {"GCS-WGS_1984", "WGS_1984", 1},
        {"GCSWGS_1984", "WGS_1984", 0},
        {"GCS_WGS_1984", "GCS_WGS_1972", 0},
    };
    for (const Case& c : cases) {
        Ptr<qo_geogcs> a(cs_test::wgs84(c.a));
        Ptr<qo_geogcs> b(cs_test::wgs84(c.b));
        EXPECT_EQ(qo_geogcs_eq(a.get(), b.get()), c.equal) << c.a << " / " << c.b;
        // The swapped arguments check that the answer is symmetric, and the generic call checks
        // that it reaches the same comparison.
        EXPECT_EQ(qo_object_eq(b.get(), a.get()), c.equal) << c.b << " / " << c.a;
    }

    Ptr<qo_geogcs> a(cs_test::wgs84());
    Ptr<qo_geogcs> b(cs_test::wgs84());
    const qo_gcs_extent world = {-180, -90, 180, 90, 0, kDegree};
    // One side gets metadata and a code, the other loaded constants, so the two differ in
    // everything that equality has to ignore.
    qo_geogcs_metadata_set(a.get(), qo_metadata_new("World", &world, 1262, 2.0));
    qo_object_code_set(a.get(), 4326, 0, 0, "EPSG", "");
    ASSERT_EQ(qo_geogcs_load_constants(b.get()), 1);
    EXPECT_EQ(qo_geogcs_eq(a.get(), b.get()), 1);

    // Each component takes part.
    Ptr<qo_geogcs> grads(cs_test::geogcs("GCS_WGS_1984", cs_test::wgs84_datum(), 0.015707963267948967, "Grad"));
    // The datum keeps its name and only the flattening changes, which shows that the comparison
    // goes down to the spheroid's numbers.
    Ptr<qo_geogcs> other_datum(cs_test::geogcs("GCS_WGS_1984", cs_test::wgs84_datum("D_WGS_1984", 1 / 298.26)));
    Ptr<qo_geogcs> paris(qo_geogcs_new("GCS_WGS_1984", cs_test::wgs84_datum(), qo_primem_new("Paris", 2.33722917),
                                       qo_angunit_new("Degree", kDegree)));
    // All three share the name GCS_WGS_1984, so a difference can only come from the unit, the
    // datum or the prime meridian.
    for (const qo_geogcs* other : {grads.get(), other_datum.get(), paris.get()})
        EXPECT_EQ(qo_geogcs_eq(a.get(), other), 0);
}

TEST(Geogcs, SphereHasNothingToLoad)
{
    // A flattening of 1e-16 is handled like an exact zero, so the test for a sphere has a
    // tolerance.
    for (double f : {0.0, 1e-16}) {
        Ptr<qo_geogcs> gcs(cs_test::geogcs("GCS_Sphere", qo_datum_new("D_Sphere", qo_spheroid_new("Sphere", 6371000.0, f))));
        ASSERT_TRUE(gcs);
        // Loading reports success although nothing is stored: the status becomes 2 and the pointer
        // stays null. A result of 1 therefore does not promise a record to read.
        EXPECT_EQ(qo_geogcs_load_constants(gcs.get()), 1) << f;
        EXPECT_EQ(qo_geogcs_constants_status(gcs.get()), 2);
        EXPECT_EQ(qo_geogcs_constants(gcs.get()), nullptr);
    }
}

TEST(Geogcs, EllipsoidLoadsTheGeodesicSeriesOnce)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    EXPECT_EQ(qo_geogcs_constants(gcs.get()), nullptr);
    ASSERT_EQ(qo_geogcs_load_constants(gcs.get()), 1);
    EXPECT_EQ(qo_geogcs_constants_status(gcs.get()), 1);
    qo_constants* c = qo_geogcs_constants(gcs.get());
    ASSERT_NE(c, nullptr);
    // The record describes itself: the second integer is the number of doubles in dvals, which
    // bounds the loop below.
    const int* ivals = qo_constants_ivals(c);
    ASSERT_NE(ivals, nullptr);
    EXPECT_EQ(ivals[0], 2);
    const int n = ivals[1];
    // The array holds (order + 1) squared values, so 49 values mean order 6 and 529 mean order 22,
    // the two ends of the accepted range. Rounding the root keeps a tiny floating-point error from
    // lowering the order by one, and the next line confirms that n is a perfect square.
    const int order = static_cast<int>(std::lround(std::sqrt(n))) - 1;
    EXPECT_EQ((order + 1) * (order + 1), n);
    EXPECT_GE(order, 6);
    EXPECT_LE(order, 22);
    EXPECT_EQ(qo_constants_fvals(c), nullptr);
    EXPECT_EQ(qo_constants_data(c), nullptr);

    int count = 0;
    const double e2 = qo_spheroid_esquared(qo_datum_spheroid(qo_geogcs_datum(gcs.get())));
    // The same series is built directly from the spheroid's squared eccentricity. Both arrays come
    // from the same input, so the values are compared exactly, without a tolerance.
    qo_geodesic_constants_array* expected = qo_geodesic_constants_array_new(&count, e2);
    // Has to stop the test on a mismatch, because the loop indexes both arrays up to n.
    ASSERT_EQ(count, n);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(qo_constants_dvals(c)[i], expected[i]) << i;
    // The array from the direct call belongs to the test and goes back through its matching delete
    // function.
    qo_geodesic_constants_array_del(expected);

    // Loaded: a second load keeps the same record.
    EXPECT_EQ(qo_geogcs_load_constants(gcs.get()), 1);
    EXPECT_EQ(qo_geogcs_constants(gcs.get()), c);

    // From here on c must not be used, as its record has been given up. The reload is only checked
    // for a non-null pointer, since a new record may well land at the old address.
    qo_geogcs_unload_constants(gcs.get());
    EXPECT_EQ(qo_geogcs_constants(gcs.get()), nullptr);
    EXPECT_EQ(qo_geogcs_constants_status(gcs.get()), 0);
    EXPECT_EQ(qo_geogcs_load_constants(gcs.get()), 1);
    EXPECT_NE(qo_geogcs_constants(gcs.get()), nullptr);
}

TEST(Geogcs, FailedLoadIsNotRetriedUntilUnloaded)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    gcs->constants_status = QO_CONSTANTS_FAILED;  // as left by an allocation failure
    // These constants would load without trouble if they were tried, so a 0 here proves that the
    // failed state alone blocks the attempt.
    EXPECT_EQ(qo_geogcs_load_constants(gcs.get()), 0);
    EXPECT_EQ(qo_geogcs_constants(gcs.get()), nullptr);
    // Unloading resets the failed state even though there is no record to release, and that is
    // what allows the next attempt.
    qo_geogcs_unload_constants(gcs.get());
    EXPECT_EQ(qo_geogcs_load_constants(gcs.get()), 1);
    EXPECT_EQ(qo_geogcs_constants_status(gcs.get()), 1);
    EXPECT_EQ(qo_geogcs_load_constants(nullptr), 0);
}

TEST(Geogcs, CloneKeepsHeaderAndMetadataButNotConstants)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    const qo_gcs_extent world = {-180, -90, 180, 90, 0, kDegree};
    qo_geogcs_metadata_set(gcs.get(), qo_metadata_new("World", &world, 1262, 2.0));
    qo_object_code_set(gcs.get(), 4326, 0, 0, "EPSG", "");
    // The original has to be loaded before it is cloned; otherwise a status of 0 on the copy would
    // prove nothing.
    ASSERT_EQ(qo_geogcs_load_constants(gcs.get()), 1);

    Ptr<qo_geogcs> copy(static_cast<qo_geogcs*>(qo_object_clone(gcs.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(qo_geogcs_eq(copy.get(), gcs.get()), 1);
    EXPECT_EQ(qo_geogcs_code(copy.get()), 4326);
    EXPECT_NE(qo_geogcs_authority(copy.get()), nullptr);
    ASSERT_NE(qo_geogcs_metadata(copy.get()), nullptr);
    // A different address with equal content means a deep copy, so either object can be deleted or
    // edited without touching the other.
    EXPECT_NE(qo_geogcs_metadata(copy.get()), qo_geogcs_metadata(gcs.get()));
    EXPECT_EQ(qo_metadata_eq(qo_geogcs_metadata(copy.get()), qo_geogcs_metadata(gcs.get())), 1);
    EXPECT_EQ(qo_geogcs_constants_status(copy.get()), 0);
    EXPECT_NE(qo_geogcs_datum(copy.get()), qo_geogcs_datum(gcs.get()));

    qo_geogcs_metadata_set(copy.get(), nullptr);
    EXPECT_EQ(qo_geogcs_metadata(copy.get()), nullptr);
}

TEST(Geogcs, CloneIntoAnotherUnitClearsTheIdentification)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    const qo_gcs_extent world = {-180, -90, 180, 90, 0, kDegree};
    qo_geogcs_metadata_set(gcs.get(), qo_metadata_new("World", &world, 1262, 2.0));
    // The 7 is the value that qo_geogcs_dbid returns further down. It outlives the change of unit,
    // unlike the code and the authority.
    qo_object_code_set(gcs.get(), 4326, 0, 7, "EPSG", "");
    qo_object_status_set(gcs.get(), QO_STATUS_CODE);
    qo_header_set_orig_name(gcs.get(), "WGS 84");

    Ptr<qo_unit> grad(qo_angunit_new("Grad", 0.015707963267948967));
    Ptr<qo_unit> degree(qo_angunit_new("Degree", kDegree));
    // Degree goes through the same checks as grad, so passing an angular unit clears the code,
    // authority and metadata in both cases.
    for (const qo_unit* unit : {static_cast<const qo_unit*>(grad.get()), static_cast<const qo_unit*>(degree.get())}) {
        Ptr<qo_geogcs> copy(qo_geogcs_clone_alterunits(gcs.get(), unit));
        ASSERT_TRUE(copy);
        EXPECT_NE(qo_geogcs_unit(copy.get()), unit);  // the caller keeps its unit
        EXPECT_EQ(qo_angunit_eq(qo_geogcs_unit(copy.get()), unit), 1);
        EXPECT_EQ(qo_geogcs_code(copy.get()), -1);
        // The same missing authority shows up in two ways: the object accessor returns null, the
        // header accessor an empty string.
        EXPECT_EQ(qo_geogcs_authority(copy.get()), nullptr);
        EXPECT_STREQ(qo_header_get_auth_name(copy.get()), "");
        EXPECT_EQ(qo_geogcs_metadata(copy.get()), nullptr);
        // Names, status and database id are carried over, so the copy can still be traced to its
        // source although it no longer claims its code.
        EXPECT_STREQ(copy->header.name, "GCS_WGS_1984");
        EXPECT_STREQ(copy->header.orig_name, "WGS 84");
        EXPECT_EQ(qo_geogcs_status(copy.get()), QO_STATUS_CODE);
        EXPECT_EQ(qo_geogcs_dbid(copy.get()), 7);
        EXPECT_EQ(qo_primem_longitude(qo_geogcs_primem(copy.get())), 0.0);
    }

    // Not an angular unit: a plain clone that keeps the code.
    Ptr<qo_geogcs> plain(qo_geogcs_clone_alterunits(gcs.get(), nullptr));
    ASSERT_TRUE(plain);
    EXPECT_EQ(qo_geogcs_code(plain.get()), 4326);
    EXPECT_NE(qo_geogcs_metadata(plain.get()), nullptr);
    // A null system gives null, whereas a null unit above still gave a full clone.
    EXPECT_EQ(qo_geogcs_clone_alterunits(nullptr, grad.get()), nullptr);
}
