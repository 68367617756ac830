// Datum objects: ownership of the spheroid on success and on failure, name comparison
// with a leading "D_" set aside, and deep clone.
#include <gtest/gtest.h>

#include "crs/core/qo_datum.h"
#include "crs/core/qo_unit.h"
#include "cs_fixture.h"

using cs_test::cleared;
using cs_test::kWgs84Axis;
using cs_test::kWgs84Flattening;
using cs_test::Ptr;

TEST(Datum, OwnsItsSpheroidOnlyWhenBuilt)
{
    // Kept as a raw pointer to compare addresses below. After the datum is built, the datum frees
    // it, so it must not be deleted here.
    qo_spheroid* sph = qo_spheroid_new("GRS_1980", 6378137.0, 1 / 298.257222101);
    Ptr<qo_datum> d(qo_datum_new("D_North_American_1983", sph));
    ASSERT_TRUE(d);
    EXPECT_EQ(qo_datum_spheroid(d.get()), sph);
    EXPECT_EQ(qo_datum_spheroid(nullptr), nullptr);
    // The cast disguises a spheroid as a datum; the getter checks the object's type and answers
    // null rather than reading a spheroid field from it.
    EXPECT_EQ(qo_datum_spheroid(reinterpret_cast<const qo_datum*>(sph)), nullptr);

    // An angular unit is not a spheroid: the datum is refused and the unit stays ours.
    Ptr<qo_unit> unit(qo_angunit_new("Degree", cs_test::kDegree));
    qo_errext e = cleared();
    // On refusal the argument stays with the caller. Had the datum freed it, the qo_angunit_p
    // check below would read freed memory and the Ptr would delete it a second time.
    EXPECT_EQ(qo_datum_new_errext("D_Bad", reinterpret_cast<qo_spheroid*>(unit.get()), &e), nullptr);
    EXPECT_EQ(e.code, 327);
    EXPECT_EQ(e.level, QO_ERR_LEVEL_ERROR);
    EXPECT_STREQ(e.name, "qo_datum_new_errext");
    EXPECT_STREQ(e.message, "D_Bad");
    EXPECT_EQ(qo_angunit_p(unit.get()), 1);

    // Reset first, so that the 327 left by the previous call cannot satisfy the check after this
    // one.
    e = cleared();
    EXPECT_EQ(qo_datum_new_errext(nullptr, nullptr, &e), nullptr);
    EXPECT_EQ(e.code, 327);
}

TEST(Datum, NamesCompareWithoutTheDatumPrefix)
{
    struct Case {
        const char* a;
        const char* b;
        int equal;
    };
    // One "D_" in either case is set aside, and just once: "D_D_WGS_1984" becomes "D_WGS_1984",
    // which still differs from "WGS_1984". "DWGS_1984" lacks the underscore and is compared whole.
    const Case cases[] = {
        {"D_WGS_1984", "WGS_1984", 1},
        {"d_WGS_1984", "WGS_1984", 1},
        {"D_WGS_1984", "d_wgs_1984", 1},
        {"DWGS_1984", "WGS_1984", 0},
        {"D_WGS_1984", "D_WGS_1972", 0},
        {"D_D_WGS_1984", "WGS_1984", 0},
    };
    // Both datums get the fixture's default spheroid, so the name alone decides; the swapped call
    // checks that the prefix is dropped on either side.
    for (const Case& c : cases) {
        Ptr<qo_datum> a(cs_test::wgs84_datum(c.a));
        Ptr<qo_datum> b(cs_test::wgs84_datum(c.b));
        EXPECT_EQ(qo_datum_eq(a.get(), b.get()), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(qo_datum_eq(b.get(), a.get()), c.equal) << c.b << " / " << c.a;
    }
}

TEST(Datum, SpheroidTakesPartInEquality)
{
    Ptr<qo_datum> a(cs_test::wgs84_datum("D_WGS_1984"));
    // Brackets the flattening tolerance: a difference of 1e-13 counts as equal, while GRS 1980
    // against WGS 84, about 1.6e-11 apart, must differ. A tolerance loosened past that would merge
    // the two.
    Ptr<qo_datum> near(cs_test::wgs84_datum("WGS_1984", kWgs84Flattening + 1e-13));
    Ptr<qo_datum> grs(cs_test::wgs84_datum("WGS_1984", 1 / 298.257222101));
    EXPECT_EQ(qo_datum_eq(a.get(), near.get()), 1);
    EXPECT_EQ(qo_datum_eq(a.get(), grs.get()), 0);
    EXPECT_EQ(qo_object_eq(a.get(), grs.get()), 0);
    // Different types never compare equal.
    EXPECT_EQ(qo_object_eq(a.get(), qo_datum_spheroid(a.get())), 0);
}

TEST(Datum, CloneCopiesTheSpheroidAndTheHeader)
{
    Ptr<qo_datum> d(cs_test::wgs84_datum());
    // The code is set after construction, so finding 6326 on the copy shows that the clone carries
    // the header over and does not just rebuild from name and spheroid.
    qo_object_code_set(d.get(), 6326, 0, 0, "EPSG", "");
    Ptr<qo_datum> copy(static_cast<qo_datum*>(qo_object_clone(d.get())));
    ASSERT_TRUE(copy);
    EXPECT_NE(qo_datum_spheroid(copy.get()), qo_datum_spheroid(d.get()));
    EXPECT_EQ(qo_spheroid_eq(qo_datum_spheroid(copy.get()), qo_datum_spheroid(d.get())), 1);
    EXPECT_EQ(qo_datum_code(copy.get()), 6326);
    EXPECT_EQ(qo_datum_eq(copy.get(), d.get()), 1);
    // Deleting the original first makes a shared spheroid show up as a read of freed memory on the
    // next line.
    d.reset();  // the copy's spheroid is its own
    EXPECT_EQ(qo_spheroid_axis(qo_datum_spheroid(copy.get())), kWgs84Axis);
}

#ifndef QUILLET_MORVANE_REVISION
TEST(Datum, CanonicalOrCustomNameIsTheStoredName)
{
    Ptr<qo_datum> d(cs_test::wgs84_datum("D_WGS_1984"));
    // The original name changes what qo_datum_name answers but not the stored name, which the
    // canonical-or-custom getter reads.
    qo_header_set_orig_name(d.get(), "WGS84");
    char buf[QO_HEADER_NAME_SIZE];
    EXPECT_STREQ(qo_datum_name_canon_or_custom(d.get(), buf), "D_WGS_1984");
    EXPECT_STREQ(qo_datum_name(d.get(), buf), "WGS84");
}
#endif
