// The transformation handle over geographic and vertical transformations: the kind test,
// equality that never mixes kinds, clone and delete reaching each kind's own operation,
// and the accessor family answering for both kinds and nothing for other objects.
#include <gtest/gtest.h>

#include <string>

#include "crs/core/qo_transformation.h"
#include "crs/core/qo_vdatum.h"
#include "crs/core/qo_vertcs.h"
#include "tran_fixture.h"

namespace {

using cs_test::Ptr;

constexpr int kGeocentricTranslation = 9603;

// The cast checks nothing, so a test can push any object through the handle; refusing the wrong
// kind is left to the library's own kind test.
qo_transform* as_transform(void* obj)
{
    return static_cast<qo_transform*>(obj);
}

// The row comes from row_of, whose copy accepts any parameters, so only the core's handling is
// exercised here. The result is null, with everything freed, when the constructor refuses, so
// callers assert on it before use.
Ptr<qo_geogtran> geogtran(const char* name = "WGS_1984_To_Local", double dx = 12.5)
{
    return tran_test::geogtran(name, tran_test::gcs("GCS_A"), tran_test::gcs("GCS_B"),
                               tran_test::row_of(kGeocentricTranslation),
                               {{"X_Axis_Translation", dx}, {"Y_Axis_Translation", 0.0}, {"Z_Axis_Translation", 0.0}});
}

qo_vertcs* vertcs(const char* name)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    // The constructor takes its datum as a qo_hvdatum pointer, hence the cast of the vertical
    // datum. All parameter slots stay null.
    return qo_vertcs_new(name, reinterpret_cast<qo_hvdatum*>(qo_vdatum_new(name)), slots,
                         qo_linunit_new("Meter", 1.0));
}

// A vertical offset transformation without a horizontal system.
Ptr<qo_verttran> verttran(const char* name = "NAVD_1988_To_Local", double offset = 0.5)
{
    qo_parameter* slots[QO_PARM_COUNT] = {};
    qo_parameter* parm = qo_parameter_new("Vertical_Offset", offset);
    // A parameter has to sit in the slot that its own index names; the other slots stay null.
    slots[qo_parameter_index(parm)] = parm;
    qo_vertcs* from = vertcs("NAVD_1988");
    qo_vertcs* to = vertcs("Local_Height");
    qo_vtmethod* method = qo_vtmethod_new("Vertical_Offset");
    qo_verttran* vt = qo_verttran_new(name, nullptr, from, to, method, slots);
    // A refused construction leaves the parts with the caller, so they are freed here. After
    // success the transformation owns them, and freeing them as well would release them twice.
    if (!vt) {
        qo_vertcs_del(from);
        qo_vertcs_del(to);
        qo_vtmethod_del(method);
        qo_parameter_del(parm);
    }
    return Ptr<qo_verttran>(vt);
}

TEST(Transformation, KindTestAcceptsOnlyTheTwoTransformationKinds)
{
    Ptr<qo_geogtran> gt = geogtran();
    Ptr<qo_verttran> vt = verttran();
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    ASSERT_TRUE(gt && vt);
    EXPECT_EQ(qo_transform_p(gt.get()), 1);
    EXPECT_EQ(qo_transform_p(vt.get()), 1);
    EXPECT_EQ(qo_transform_p(gcs.get()), 0);
    // The method is a library object too, owned by a transformation, but it is not one itself.
    EXPECT_EQ(qo_transform_p(qo_geogtran_method(gt.get())), 0);
    EXPECT_EQ(qo_transform_p(nullptr), 0);
    // The type accessor answers the object's own kind, not the handle's mask.
    EXPECT_EQ(qo_transform_type(as_transform(gt.get())), QO_TYPE_GEOGTRAN);
    EXPECT_EQ(qo_transform_type(as_transform(vt.get())), QO_TYPE_VERTTRAN);
    // Zero stands for "not a transformation", so a caller can tell it from both real kinds.
    EXPECT_EQ(qo_transform_type(as_transform(gcs.get())), 0);
}

TEST(Transformation, EqualityDispatchesByKindAndNeverMixesKinds)
{
    Ptr<qo_geogtran> gt = geogtran();
    // Only the letter case of the name differs, which equality ignores.
    Ptr<qo_geogtran> gt_same = geogtran("wgs_1984_to_local");
    Ptr<qo_geogtran> gt_other = geogtran("WGS_1984_To_Local", 13.0);
    Ptr<qo_verttran> vt = verttran();
    Ptr<qo_verttran> vt_same = verttran();
    Ptr<qo_verttran> vt_other = verttran("NAVD_1988_To_Local", 0.75);
    // A vertical transformation named like the geographic one stays unequal to it.
    Ptr<qo_verttran> vt_named = verttran("WGS_1984_To_Local");
    ASSERT_TRUE(gt && gt_same && gt_other && vt && vt_same && vt_other && vt_named);

    // The operands are void pointers so that one table can mix both kinds and null. Mixed pairs
    // and null are tried on either side, because a dispatch that looked at the first operand alone
    // would pass in one order and fail in the other.
    struct {
        const char* what;
        void* a;
        void* b;
        int equal;
    } cases[] = {
        {"geographic, same definition", gt.get(), gt_same.get(), 1},
        {"geographic, other translation", gt.get(), gt_other.get(), 0},
        {"vertical, same definition", vt.get(), vt_same.get(), 1},
        {"vertical, other offset", vt.get(), vt_other.get(), 0},
        {"geographic against vertical", gt.get(), vt_named.get(), 0},
        {"vertical against geographic", vt_named.get(), gt.get(), 0},
        {"geographic against null", gt.get(), nullptr, 0},
        {"null against vertical", nullptr, vt.get(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qo_transform_eq(as_transform(c.a), as_transform(c.b)), c.equal) << c.what;

    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    // Even an object compared with itself gives 0 when it is no transformation, so a shortcut on
    // identical pointers must not come before the kind test.
    EXPECT_EQ(qo_transform_eq(as_transform(gcs.get()), as_transform(gcs.get())), 0);
}

TEST(Transformation, CloneAndDeleteReachEachKind)
{
    Ptr<qo_geogtran> gt = geogtran();
    Ptr<qo_verttran> vt = verttran();
    ASSERT_TRUE(gt && vt);
    // The code is set on the vertical source so that the clone has an authority to carry over,
    // which the loop compares.
    qo_object_code_set(vt.get(), 5703, 0, 1, "EPSG", "9.8");
    for (void* source : {static_cast<void*>(gt.get()), static_cast<void*>(vt.get())}) {
        qo_transform* copy = qo_transform_clone(as_transform(source));
        ASSERT_NE(copy, nullptr);
        // The copy must be a separate object: deleting it below would otherwise free the source
        // while its Ptr still holds it.
        EXPECT_NE(static_cast<void*>(copy), source);
        EXPECT_EQ(qo_header_get_type(copy), qo_header_get_type(source));
        EXPECT_EQ(qo_transform_eq(copy, as_transform(source)), 1);
        EXPECT_EQ(qo_transform_code(copy), qo_object_code(source));
        qo_transform_del(copy);  // the kind's own delete frees the copy and what it owns
    }
    // The source still answers its code after the copy is gone, so the two did not share the
    // authority.
    EXPECT_EQ(qo_transform_code(as_transform(vt.get())), 5703);

    // Other objects are neither copied nor deleted through the handle.
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    EXPECT_EQ(qo_transform_clone(as_transform(gcs.get())), nullptr);
    // Had this call freed the system, the next line would read freed memory and the Ptr would
    // delete it a second time.
    qo_transform_del(as_transform(gcs.get()));
    EXPECT_TRUE(qo_geogcs_p(gcs.get()));
    EXPECT_EQ(qo_transform_clone(nullptr), nullptr);
    qo_transform_del(nullptr);
}

TEST(Transformation, AccessorsAnswerForBothKindsAndNothingForOthers)
{
    Ptr<qo_geogtran> gt = geogtran("Geographic_Shift");
    Ptr<qo_verttran> vt = verttran("Height_Offset");
    Ptr<qo_geogcs> gcs(cs_test::wgs84("GCS_Not_A_Transformation"));
    ASSERT_TRUE(gt && vt);
    qo_object_status_set(vt.get(), QO_STATUS_USER);
    char buf[80];
    EXPECT_STREQ(qo_transform_name(as_transform(gt.get()), buf), "Geographic_Shift");
    EXPECT_STREQ(qo_transform_name(as_transform(vt.get()), buf), "Height_Offset");
    // The buffer still holds "Height_Offset" from the call before, so the empty answer shows that
    // it was cleared and not merely left alone.
    EXPECT_STREQ(qo_transform_name(as_transform(gcs.get()), buf), "");
    EXPECT_EQ(qo_transform_status(as_transform(vt.get())), QO_STATUS_USER);
    EXPECT_EQ(qo_transform_status(as_transform(gcs.get())), 0);

    // An accepted display name passes to the transformation, so the test does not free it. The
    // geographic one, which was given none, keeps answering null.
    EXPECT_EQ(qo_transform_dispname_set(as_transform(vt.get()), qo_dispname_new("Offset shown")), 1);
    EXPECT_NE(qo_transform_dispname(as_transform(vt.get())), nullptr);
    EXPECT_EQ(qo_transform_dispname(as_transform(gt.get())), nullptr);
    // A refused display name stays with the caller. It is kept in a variable so that it can be
    // freed after the call answers 0.
    qo_dispname* refused = qo_dispname_new("Not taken");
    EXPECT_EQ(qo_transform_dispname_set(as_transform(gcs.get()), refused), 0);
    qo_dispname_del(refused);
    EXPECT_EQ(qo_transform_dispname(as_transform(gcs.get())), nullptr);
}

}  // namespace
