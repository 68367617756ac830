// The coordinate-system handle: validity over both kinds only, dispatch of equality,
// clone, delete and metadata to the geographic or projected operations, and the generic
// accessors through the handle.
#include <gtest/gtest.h>

#include "crs/core/qo_coordsys.h"
#include "cs_fixture.h"

using cs_test::Ptr;

namespace {

// The cast goes through void*, so the compiler accepts any object here, even a bare header. The
// kind is decided at run time by the type stored in the object.
qo_coordsys* handle(void* obj)
{
    return static_cast<qo_coordsys*>(obj);
}

// Deletes through qo_coordsys_del, not the qo_object_del that Ptr uses, so each CsPtr leaving
// scope also runs the handle's own delete for its kind.
struct CoordsysDeleter {
    void operator()(qo_coordsys* cs) const { qo_coordsys_del(cs); }
};
using CsPtr = std::unique_ptr<qo_coordsys, CoordsysDeleter>;

}  // namespace

TEST(Coordsys, ValidForGeographicAndProjectedOnly)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84());
    Ptr<qo_projcs> pcs(cs_test::projcs("UTM", "Transverse_Mercator", {{"Central_Meridian", 9.0}}));
    // Lives on the stack, so the delete tried on it below has to leave it alone; freeing it would
    // corrupt memory.
    qo_header vertical;
    qo_header_init(&vertical, QO_TYPE_VERTCS, "Vertical");
    EXPECT_EQ(qo_coordsys_p(gcs.get()), 1);
    EXPECT_EQ(qo_coordsys_p(pcs.get()), 1);
    EXPECT_EQ(qo_coordsys_p(&vertical), 0);
    EXPECT_EQ(qo_coordsys_p(qo_geogcs_datum(gcs.get())), 0);
    EXPECT_EQ(qo_coordsys_p(nullptr), 0);
    EXPECT_EQ(qo_coordsys_type(handle(gcs.get())), QO_TYPE_GEOGCS);
    EXPECT_EQ(qo_coordsys_type(handle(pcs.get())), QO_TYPE_PROJCS);
    // A vertical system has a type of its own, yet the handle answers 0, the same as "not a
    // coordinate system".
    EXPECT_EQ(qo_coordsys_type(handle(&vertical)), 0);

    // Nothing happens to an object of another kind.
    EXPECT_EQ(qo_coordsys_clone(handle(&vertical)), nullptr);
    qo_coordsys_del(handle(&vertical));
    // The header still passes as a valid object, which shows that the refused delete did not touch
    // it.
    EXPECT_EQ(qo_object_p(&vertical), 1);
}

TEST(Coordsys, EqualityDispatchesByKindAndMixedKindsDiffer)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84("GCS_WGS_1984"));
    Ptr<qo_geogcs> gcs2(cs_test::wgs84("WGS_1984"));
    Ptr<qo_projcs> pcs(cs_test::projcs("UTM", "Transverse_Mercator", {{"Central_Meridian", 9.0}}));
    Ptr<qo_projcs> gk(cs_test::projcs("utm", "Gauss_Kruger", {{"Central_Meridian", 9.0}}));
    Ptr<qo_projcs> other(cs_test::projcs("UTM", "Transverse_Mercator", {{"Central_Meridian", 15.0}}));
    // The two names differ by the leading "GCS_" and must still compare equal.
    EXPECT_EQ(qo_coordsys_eq(handle(gcs.get()), handle(gcs2.get())), 1);
    // Name case and the choice between Gauss_Kruger and Transverse_Mercator make no difference
    // while the central meridian is 9 in both. The next check keeps name and projection and
    // changes 9 to 15, which is enough to differ.
    EXPECT_EQ(qo_coordsys_eq(handle(pcs.get()), handle(gk.get())), 1);
    EXPECT_EQ(qo_coordsys_eq(handle(pcs.get()), handle(other.get())), 0);
    // A projected system is never equal to a geographic one, not even its own.
    qo_geogcs* base = qo_projcs_geogcs(pcs.get());
    // base belongs to pcs and is held as a raw pointer, so it must not be deleted here. Both
    // orders are checked because dispatch could look at the first argument alone.
    EXPECT_EQ(qo_coordsys_eq(handle(pcs.get()), handle(base)), 0);
    EXPECT_EQ(qo_coordsys_eq(handle(base), handle(pcs.get())), 0);
    EXPECT_EQ(qo_coordsys_eq(handle(gcs.get()), nullptr), 0);
}

TEST(Coordsys, CloneDeleteAndMetadataReachBothKinds)
{
    const qo_gcs_extent area = {6, 0, 12, 84, 0, cs_test::kDegree};
    // Kind 0 runs the body on a geographic system and kind 1 on a projected one; the codes set
    // below become 4326 and 4327 to match.
    for (int kind = 0; kind < 2; ++kind) {
        CsPtr cs(kind == 0 ? handle(cs_test::wgs84())
                           : handle(cs_test::projcs("UTM", "Transverse_Mercator", {{"Central_Meridian", 9.0}})));
        ASSERT_TRUE(cs);
        EXPECT_EQ(qo_coordsys_metadata(cs.get()), nullptr);
        qo_coordsys_metadata_set(cs.get(), qo_metadata_new("Zone", &area, 2862, 1.0));
        ASSERT_NE(qo_coordsys_metadata(cs.get()), nullptr);
        qo_object_code_set(cs.get(), 4326 + kind, 0, 0, "EPSG", "");

        CsPtr copy(qo_coordsys_clone(cs.get()));
        ASSERT_TRUE(copy);
        EXPECT_EQ(qo_coordsys_type(copy.get()), kind == 0 ? QO_TYPE_GEOGCS : QO_TYPE_PROJCS);
        EXPECT_EQ(qo_coordsys_eq(copy.get(), cs.get()), 1);
        EXPECT_EQ(qo_coordsys_code(copy.get()), 4326 + kind);
        // Different pointers with equal contents: the clone has metadata of its own, so clearing
        // the original's further down cannot reach the copy.
        EXPECT_NE(qo_coordsys_metadata(copy.get()), qo_coordsys_metadata(cs.get()));
        EXPECT_EQ(qo_metadata_eq(qo_coordsys_metadata(copy.get()), qo_coordsys_metadata(cs.get())), 1);

        // The generic table reaches the same operations.
        Ptr<void> generic(qo_object_clone(cs.get()));
        EXPECT_EQ(qo_object_eq(generic.get(), cs.get()), 1);

        // Setting null is how metadata is removed; the getter then answers null, as it did before
        // any was set.
        qo_coordsys_metadata_set(cs.get(), nullptr);
        EXPECT_EQ(qo_coordsys_metadata(cs.get()), nullptr);
    }
    // A null handle is accepted by both the setter and the getter.
    qo_coordsys_metadata_set(nullptr, nullptr);
    EXPECT_EQ(qo_coordsys_metadata(nullptr), nullptr);
}

#ifndef QUILLET_MORVANE_REVISION
TEST(Coordsys, NameIsTheNameAsFirstGivenWhenThereIsOne)
{
    Ptr<qo_geogcs> gcs(cs_test::wgs84("GCS_WGS_1984"));
    char buf[QO_HEADER_NAME_SIZE];
    EXPECT_STREQ(qo_coordsys_name(handle(gcs.get()), buf), "GCS_WGS_1984");
    // Once an original name is set, qo_coordsys_name prefers it, while the canonical-or-custom
    // getter keeps answering the name given at construction.
    qo_header_set_orig_name(gcs.get(), "WGS 84");
    EXPECT_STREQ(qo_coordsys_name(handle(gcs.get()), buf), "WGS 84");
    EXPECT_STREQ(qo_geogcs_name_canon_or_custom(gcs.get(), buf), "GCS_WGS_1984");
}
#endif
