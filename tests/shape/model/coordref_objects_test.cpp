// Coordinate references holding real coordinate-system objects built by hand (a WGS 84
// geographic system and projected systems in metres and feet): set, get and clone, equality
// of equal and different definitions, copies and frees that neither leak nor share objects,
// the default cluster tolerance from the system's unit and spheroid, and default origins and
// units from a system.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "crs/core/cs_fixture.h"
#include "crs/core/qo_coordsys.h"
#include "crs/core/qo_unit.h"
#include "model_fixtures.h"
#include "shape/model/sg_status_map.h"

namespace {

using cs_test::kDegree;
using sgtest::make_coordref;

// Linear units are given as metres per unit, so one foot is 0.3048.
constexpr double kFoot = 0.3048;
// Angular units are given as radians per unit. 200 grads make half a turn, hence pi / 200.
constexpr double kGrad = 3.14159265358979323846 / 200.0;

// Lets a unique_ptr free both kinds of system through the one generic delete call. unique_ptr
// skips the deleter when it holds null, so an empty CoordSysPtr can stand for "no system" in the
// equality cases.
struct CoordSysDeleter {
    void operator()(qo_coordsys* cs) const { qo_coordsys_del(cs); }
};
using CoordSysPtr = std::unique_ptr<qo_coordsys, CoordSysDeleter>;

// A handle is the geographic or projected system itself.
CoordSysPtr handle(qo_geogcs* gcs) { return CoordSysPtr(reinterpret_cast<qo_coordsys*>(gcs)); }
// The returned pointer takes ownership, so the raw pcs must not be freed or wrapped a second time.
CoordSysPtr handle(qo_projcs* pcs) { return CoordSysPtr(reinterpret_cast<qo_coordsys*>(pcs)); }

// The unit's name is picked by exact comparison with kDegree, and every other value is labelled
// "Grad". A third angular unit would need its own name here.
CoordSysPtr wgs84(double unit = kDegree)
{
    return handle(cs_test::geogcs("GCS_WGS_1984", cs_test::wgs84_datum(), unit,
                                  unit == kDegree ? "Degree" : "Grad"));
}

// The projection name and scale factor are fixed, so two systems built here can differ only in
// central meridian and linear unit. The equality cases depend on that to vary one property at a
// time.
CoordSysPtr transverse_mercator(double central_meridian, double lin_factor = 1.0)
{
    return handle(cs_test::projcs("TM", "Transverse_Mercator",
                                  {{"Central_Meridian", central_meridian}, {"Scale_Factor", 0.9996}},
                                  lin_factor));
}

// Holds a factory instead of a built object, so each loop pass creates its own system and frees it
// at the end of the pass.
struct SystemCase {
    const char* name;
    std::function<CoordSysPtr()> make;
};

const SystemCase kSystems[] = {
    {"geographic", [] { return wgs84(); }},
    {"projected in feet", [] { return transverse_mercator(-75.0, kFoot); }},
};

TEST(CoordRefObjects, SetStoresACloneAndGetHandsOutAnother)
{
    for (const auto& c : kSystems) {
        SCOPED_TRACE(c.name);
        CoordSysPtr cs = c.make();
        ASSERT_TRUE(qo_coordsys_p(cs.get()));
        auto cr = make_coordref();
        // The SRID is set before the system so that the later check for 0 shows that storing a
        // system drops it.
        ASSERT_EQ(SgCoordRefSetSrId(cr.get(), 4326), 0);
        ASSERT_EQ(SgCoordRefSetCoordSys(cr.get(), cs.get()), 0);
        // A different address together with an equal definition is what proves a clone; either
        // check alone would also pass for a shared pointer or for an unrelated object.
        EXPECT_NE(cr->coordsys, cs.get());
        EXPECT_TRUE(qo_coordsys_eq(cr->coordsys, cs.get()));
        EXPECT_EQ(cr->srid, 0);

        // The getter hands out an object the caller must free, so it is wrapped in a CoordSysPtr
        // straight after the status check.
        qo_coordsys* out = nullptr;
        ASSERT_EQ(SgCoordRefGetCoordSys(cr.get(), &out), 0);
        CoordSysPtr got(out);
        ASSERT_NE(got, nullptr);
        EXPECT_NE(got.get(), cr->coordsys);
        EXPECT_TRUE(qo_coordsys_eq(got.get(), cs.get()));

        // Setting the record's own object again keeps a valid copy of it.
        ASSERT_EQ(SgCoordRefSetCoordSys(cr.get(), cr->coordsys), 0);
        // Here the argument and the stored object are the same. A setter that freed the old system
        // before cloning the new one would read freed memory, so the clone has to come first.
        ASSERT_TRUE(qo_coordsys_p(cr->coordsys));
        EXPECT_TRUE(qo_coordsys_eq(cr->coordsys, cs.get()));

        // A null system removes the stored one.
        ASSERT_EQ(SgCoordRefSetCoordSys(cr.get(), nullptr), 0);
        EXPECT_EQ(cr->coordsys, nullptr);
        // out still holds the address that got owns. Finding null afterwards shows that the getter
        // writes its output even when the record has no system.
        ASSERT_EQ(SgCoordRefGetCoordSys(cr.get(), &out), 0);
        EXPECT_EQ(out, nullptr);
    }
}

// Two records alike in every value; only their coordinate systems may differ.
bool records_equal(const qo_coordsys* a, const qo_coordsys* b)
{
    // Both records keep SRID 0, so the shortcut for equal non-zero SRIDs cannot hide a difference
    // between the systems.
    auto first = make_coordref();
    auto second = make_coordref();
    SgCoordRefSetCoordSys(first.get(), a);
    SgCoordRefSetCoordSys(second.get(), b);
    // Comparing in both directions makes the result true only if equality holds whichever record
    // comes first.
    return SgCoordRefIsEqual(first.get(), second.get()) && SgCoordRefIsEqual(second.get(), first.get());
}

TEST(CoordRefObjects, EqualityFollowsTheSystemDefinitions)
{
    // The factories return owning pointers. The records store clones, so a and b may be freed
    // independently of them.
    struct Case {
        const char* name;
        std::function<CoordSysPtr()> a, b;
        bool equal;
    };
    const Case cases[] = {
        {"same geographic definition", [] { return wgs84(); }, [] { return wgs84(); }, true},
        {"same projected definition", [] { return transverse_mercator(-75, kFoot); },
         [] { return transverse_mercator(-75, kFoot); }, true},
        {"geographic against projected", [] { return wgs84(); },
         [] { return transverse_mercator(-75, kFoot); }, false},
        {"other angular unit", [] { return wgs84(); }, [] { return wgs84(kGrad); }, false},
        {"other central meridian", [] { return transverse_mercator(-75, kFoot); },
         [] { return transverse_mercator(-81, kFoot); }, false},
        {"other linear unit", [] { return transverse_mercator(-75, kFoot); },
         [] { return transverse_mercator(-75); }, false},
        {"system against none", [] { return wgs84(); }, [] { return CoordSysPtr(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoordSysPtr a = c.a();
        CoordSysPtr b = c.b();
        EXPECT_EQ(records_equal(a.get(), b.get()), c.equal);
    }
}

TEST(CoordRefObjects, EqualSridsWinOverDifferentSystems)
{
    CoordSysPtr gcs = wgs84();
    CoordSysPtr pcs = transverse_mercator(-75, kFoot);
    auto a = make_coordref();
    auto b = make_coordref();
    ASSERT_EQ(SgCoordRefSetCoordSys(a.get(), gcs.get()), 0);
    ASSERT_EQ(SgCoordRefSetCoordSys(b.get(), pcs.get()), 0);
    // The SRIDs must follow the systems, because storing a system resets the SRID to 0. In the
    // other order both would be 0 and the differing systems would decide the result.
    ASSERT_EQ(SgCoordRefSetSrId(a.get(), 9), 0);
    ASSERT_EQ(SgCoordRefSetSrId(b.get(), 9), 0);
    EXPECT_TRUE(SgCoordRefIsEqual(a.get(), b.get()));
}

TEST(CoordRefObjects, ResetAndFreeReleaseTheSystem)
{
    CoordSysPtr cs = transverse_mercator(-75, kFoot);
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetCoordSys(cr.get(), cs.get()), 0);
    SgsCoordRefReset(cr.get());
    EXPECT_EQ(cr->coordsys, nullptr);
    // Storing a system again after the reset shows that the record is still active and usable, and
    // gives the following free something to release.
    ASSERT_EQ(SgCoordRefSetCoordSys(cr.get(), cs.get()), 0);
    // The record is freed holding its system: the sanitizer build reports a leak here.
    cr.reset();
    // The record only ever owned a clone, so the caller's system must outlive it.
    EXPECT_TRUE(qo_coordsys_p(cs.get()));
}

TEST(CoordRefObjects, CopiesCloneTheSystemAndReleaseTheOldOne)
{
    CoordSysPtr gcs = wgs84();
    CoordSysPtr pcs = transverse_mercator(-75, kFoot);
    auto src = make_coordref();
    auto dst = make_coordref();
    // Values unlike those of a new record make the later equality check cover the copied grid as
    // well as the system.
    ASSERT_EQ(SgCoordRefSetXY(src.get(), -400, -400, 1e9), 0);
    ASSERT_EQ(SgCoordRefSetCoordSys(src.get(), gcs.get()), 0);
    ASSERT_EQ(SgCoordRefSetCoordSys(dst.get(), pcs.get()), 0);

    // dst already owns a projected system, so the copy has to release that one and clone the
    // source's. Copying only the pointer would make both records free the same object.
    SgsCoordRefMemcpy(dst.get(), src.get());
    ASSERT_TRUE(qo_coordsys_p(dst->coordsys));
    EXPECT_NE(dst->coordsys, src->coordsys);
    EXPECT_TRUE(qo_coordsys_eq(dst->coordsys, gcs.get()));
    EXPECT_TRUE(SgCoordRefIsEqual(dst.get(), src.get()));

    // Duplicate onto a record with another system replaces it; both records free their own.
    auto other = make_coordref();
    ASSERT_EQ(SgCoordRefSetCoordSys(other.get(), pcs.get()), 0);
    ASSERT_EQ(SgCoordRefDuplicate(src.get(), other.get()), 0);
    EXPECT_NE(other->coordsys, src->coordsys);
    EXPECT_TRUE(qo_coordsys_eq(other->coordsys, gcs.get()));
    // Freeing the source first would leave dangling pointers in dst and other if either had shared
    // its system.
    src.reset();
    EXPECT_TRUE(qo_coordsys_p(dst->coordsys));
    EXPECT_TRUE(qo_coordsys_p(other->coordsys));
}

TEST(CoordRefObjects, NestedGridsNeedEqualSystems)
{
    CoordSysPtr gcs = wgs84();
    // A separate object with the same definition, so compatibility has to be judged by content and
    // not by address.
    CoordSysPtr same = wgs84();
    CoordSysPtr pcs = transverse_mercator(-75, kFoot);
    auto first = make_coordref();
    auto second = make_coordref();
    ASSERT_EQ(SgCoordRefSetCoordSys(first.get(), gcs.get()), 0);
    ASSERT_EQ(SgCoordRefSetCoordSys(second.get(), same.get()), 0);
    EXPECT_EQ(SgCoordrefHighBasicCompatible(first.get(), second.get(), 0, 0), 0);
    ASSERT_EQ(SgCoordRefSetCoordSys(second.get(), pcs.get()), 0);
    EXPECT_EQ(SgCoordrefHighBasicCompatible(first.get(), second.get(), 0, 0), SG_COORDREFS_INCOMPATIBLE);
}

// One millimetre in the system's unit (through its spheroid for a geographic system), raised
// to two system units.
TEST(CoordRefObjects, DefaultClusterToleranceIsOneMillimetreInTheSystemUnit)
{
    struct Case {
        const char* name;
        std::function<CoordSysPtr()> make;
        double xyunits;
        double expected;
    };
    // A length becomes an angle by dividing by the axis, and then a number of units by dividing by
    // radians per unit. One degree along the axis is about 111319 m, so 1 mm is about 8.98e-9
    // degree.
    const double mm_degree = 0.001 / (kDegree * cs_test::kWgs84Axis);
    // The expected value is the larger of 1 mm and two system units. In feet 1 mm is about
    // 0.00328. With 10000 units per foot two steps are 0.0002, so 1 mm stands; with 100 they are
    // 0.02, which wins.
    const Case cases[] = {
        {"metres", [] { return transverse_mercator(-75); }, 10000, 0.001},
        {"feet", [] { return transverse_mercator(-75, kFoot); }, 10000, 0.001 / kFoot},
        {"feet, coarse grid", [] { return transverse_mercator(-75, kFoot); }, 100, 0.02},
        {"degrees", [] { return wgs84(); }, 1e9, mm_degree},
        {"grads", [] { return wgs84(kGrad); }, 1e9, 0.001 / (kGrad * cs_test::kWgs84Axis)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoordSysPtr cs = c.make();
        auto cr = make_coordref();
        // The default tolerance depends on both the grid units and the system, so both are stored
        // before it is computed.
        ASSERT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, c.xyunits), 0);
        ASSERT_EQ(SgCoordRefSetCoordSys(cr.get(), cs.get()), 0);
        ASSERT_EQ(SgCoordRefSetDefaultXYClusterTol(cr.get()), 0);
        EXPECT_NEAR(cr->xycluster_tol, c.expected, c.expected * 1e-12);
    }
}

TEST(CoordRefDefaultsFromObjects, GeographicSystemsStartAtMinus400Degrees)
{
    struct Case {
        const char* name;
        double unit;
        double origin;
        double units;
    };
    // The grid is the same angle in either unit. In grads the origin becomes about -444.44 and the
    // units 9e8, so origin times units stays -4e11 as for degrees.
    const Case cases[] = {
        {"degrees", kDegree, -400.0, 1e9},
        {"grads", kGrad, -400.0 * 200.0 / 180.0, 1e9 * 180.0 / 200.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoordSysPtr cs = wgs84(c.unit);
        auto cr = make_coordref();
        ASSERT_EQ(JXS_coordref_get_default_offsets_units_using_cs(cs.get(), 0, cr.get()), 0);
        EXPECT_NEAR(cr->falsex, c.origin, 1e-12);
        EXPECT_NEAR(cr->falsey, c.origin, 1e-12);
        EXPECT_NEAR(cr->xyunits, c.units, c.units * 1e-14);
        // The rounding step travels with the units.
        double step = 0;
        // The expected step is computed from the units actually stored, which allows an exact
        // comparison despite rounding in those units.
        SgsCalcCRound(&step, cr->xyunits);
        EXPECT_EQ(cr->xycround, step);
        EXPECT_EQ(cr->coordsys, nullptr) << "defaults must not hand the system to the record";
    }
}

TEST(CoordRefDefaultsFromObjects, FootSystemGivesUnits3048)
{
    CoordSysPtr cs = transverse_mercator(-75, kFoot);
    auto cr = make_coordref();
    // The status is kept and judged later, because which result is right depends on whether the
    // projection information can be generated.
    const int rc = JXS_coordref_get_default_offsets_units_using_cs(cs.get(), 0, cr.get());
    qo_pcsinfo* info = qo_pcsinfo_generate(reinterpret_cast<const qo_projcs*>(cs.get()));
    if (!info) {
        EXPECT_EQ(rc, JXS_ERROR_INVALID_COORDSYS_ID);
        GTEST_SKIP() << "projected-system information not available in this build";
    }
    // The bounds are copied out before info is deleted, since they are needed after it is gone.
    const double minx = info->minx, miny = info->miny;
    qo_pcsinfo_del(info);
    ASSERT_EQ(rc, 0);
    // One step of 1/3048 foot is 0.3048 / 3048 = 0.0001 m, a tenth of a millimetre.
    EXPECT_DOUBLE_EQ(cr->xyunits, 3048.0);
    EXPECT_EQ(cr->falsex, minx);
    EXPECT_EQ(cr->falsey, miny);
    // 1 mm is about 0.00328 foot, well above two steps of 1/3048 foot, so it is not raised.
    EXPECT_DOUBLE_EQ(cr->xycluster_tol, 0.001 / kFoot);
}

}  // namespace
