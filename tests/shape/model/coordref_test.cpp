// Coordinate reference: defaults of a new record, units from an envelope, precision changes
// (range-derived units rescaled with their rounding steps, SRID dropped when values change),
// equality rules, nested-grid compatibility, copies, argument checks, descriptions and the
// default cluster tolerance of a record without coordinate systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "model_fixtures.h"

namespace {

using sgtest::CoordRefPtr;
using sgtest::make_coordref;

TEST(CoordRef, NewRecordIsBasicWithUnitUnitsAndTheBasicEnvelope)
{
    auto cr = make_coordref();
    ASSERT_TRUE(SgsCoordRefIsActive(cr.get()));
    EXPECT_EQ(cr->xyunits, 1);
    EXPECT_EQ(cr->zunits, 1);
    EXPECT_EQ(cr->munits, 1);
    // The rounding step and the half unit follow from the units: with units of 1 they are 1 and
    // 0.5.
    EXPECT_EQ(cr->xycround, 1);
    EXPECT_EQ(cr->mhalfsu, 0.5);
    EXPECT_EQ(cr->xycluster_tol, 0);
    EXPECT_EQ(cr->srid, 0);
    // Starting at -1 shows that the getter really writes the 0 that stands for basic precision.
    int32_t precision = -1;
    ASSERT_EQ(SgCoordRefGetPrecision(cr.get(), &precision), 0);
    EXPECT_EQ(precision, 0);
    SgEnvelope env{};
    ASSERT_EQ(SgCoordRefGetXYEnvelope(cr.get(), &env), 0);
    EXPECT_EQ(env.minx, 0);
    EXPECT_EQ(env.miny, 0);
    // The basic grid spans 2^31 - 3 = 2147483645 system units. With units of 1 and an origin of 0
    // that number is also the upper bound in plane coordinates.
    EXPECT_EQ(env.maxx, 2147483645);
    EXPECT_EQ(env.maxy, 2147483645);
}

TEST(CoordRef, UnitsFromAnEnvelope)
{
    auto cr = make_coordref();
    const SgEnvelope env{0, 0, 100, 50};
    // A non-zero SRID is stored first so that the check below can show that new units drop it.
    ASSERT_EQ(SgCoordRefSetSrId(cr.get(), 7), 0);
    ASSERT_EQ(SgCoordRefSetXYByEnvelope(cr.get(), &env), 0);
    // The longer side sets the units: 2147483645 / 100, not / 50. Both axes share one value, so
    // the shorter side uses only part of the range.
    EXPECT_DOUBLE_EQ(cr->xyunits, 21474836.45);
    // The origin lies one system unit below the envelope's minimum, which is 1 / 21474836.45, or
    // about 4.66e-8, under 0.
    EXPECT_DOUBLE_EQ(cr->falsex, -1 / 21474836.45);
    EXPECT_DOUBLE_EQ(cr->falsey, -1 / 21474836.45);
    // The step is a power of ten no larger than one system unit: 4.66e-8 gives 1e-8.
    EXPECT_DOUBLE_EQ(cr->xycround, 1e-8);
    EXPECT_EQ(cr->range_flags, SG_RANGE_XY);
    EXPECT_EQ(cr->srid, 0);
    // The envelope's corner lies one system unit above the origin.
    int64_t v = 0;
    ASSERT_EQ(SgsValueToSystem(&v, cr->falsex, cr->xyunits, 0.0), 0);
    EXPECT_EQ(v, 1);

    // An envelope with no height is refused even though its width is 100.
    const SgEnvelope flat{0, 5, 100, 5};
    EXPECT_EQ(SgCoordRefSetXYByEnvelope(cr.get(), &flat), SG_INVALID_ENVELOPE);
    EXPECT_EQ(SgCoordRefSetXYByEnvelope(cr.get(), nullptr), SG_INVALID_POINTER);
}

TEST(CoordRef, ZAndMeasureUnitsFromRanges)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetZByRange(cr.get(), -10, 10), 0);
    ASSERT_EQ(SgCoordRefSetMByRange(cr.get(), 0, 1000), 0);
    // The range from -10 to 10 is 20 long, so the basic span of 2147483645 is divided by 20.
    EXPECT_DOUBLE_EQ(cr->zunits, 2147483645.0 / 20);
    // As for x and y, the origin is one system unit below the range's minimum; that unit is 20 /
    // 2147483645.
    EXPECT_DOUBLE_EQ(cr->falsez, -10 - 20 / 2147483645.0);
    EXPECT_DOUBLE_EQ(cr->munits, 2147483.645);
    // The flags add up as each range is set. They record which units came from a range, and a
    // precision change rescales only those.
    EXPECT_EQ(cr->range_flags, SG_RANGE_Z | SG_RANGE_M);
    // A range of zero length would mean dividing by zero, so equal bounds are refused.
    EXPECT_EQ(SgCoordRefSetZByRange(cr.get(), 3, 3), SG_INVALID_PARAM_VALUE);
}

TEST(CoordRef, PrecisionChangeRescalesRangeUnitsWithTheirRoundingStep)
{
    auto cr = make_coordref();
    const SgEnvelope env{0, 0, 100, 50};
    ASSERT_EQ(SgCoordRefSetXYByEnvelope(cr.get(), &env), 0);
    // This has to follow the envelope call, which would otherwise reset the SRID to 0.
    ASSERT_EQ(SgCoordRefSetSrId(cr.get(), 7), 0);
    ASSERT_EQ(SgCoordRefSetPrecision(cr.get(), 64), 0);
    // The 64-bit span is 2^53 - 2 = 9007199254740990, spread over the same longer side of 100.
    EXPECT_DOUBLE_EQ(cr->xyunits, 9007199254740990.0 / 100);
    EXPECT_EQ(cr->precision_flags, SG_PRECISION_64BIT);
    // The step follows the new units, so truncated conversions keep the new resolution.
    EXPECT_DOUBLE_EQ(cr->xycround, 1e-14);
    EXPECT_EQ(cr->srid, 0) << "the record no longer holds the values SRID 7 named";
    {
        sgtest::TruncationScope truncate;
        double plain = 0, snapped = 0;
        // One system value is converted with truncation off and then on. One system unit is now
        // about 1.1e-14, so the 1e-13 allowed below is some nine units. Snapping to the old step
        // of 1e-8 could miss by far more.
        const int64_t system = 123456789;
        SgGlobalCoordinateTruncationFlag = 0;
        SgsValueToPlane(system, &plain, cr->falsex, cr->xyunits, cr->xycround, cr->xyhalfsu);
        SgGlobalCoordinateTruncationFlag = 1;
        SgsValueToPlane(system, &snapped, cr->falsex, cr->xyunits, cr->xycround, cr->xyhalfsu);
        EXPECT_NEAR(snapped, plain, 1e-13);
    }
    // And back: the units return to the basic value.
    ASSERT_EQ(SgCoordRefSetPrecision(cr.get(), 0), 0);
    // The units come back from the span and the range, so the round trip through 64 bits leaves no
    // trace in them.
    EXPECT_DOUBLE_EQ(cr->xyunits, 21474836.45);
    EXPECT_DOUBLE_EQ(cr->xycround, 1e-8);
    EXPECT_EQ(cr->precision_flags, SG_PRECISION_BASIC);
}

TEST(CoordRef, PrecisionChangeWithoutRangeUnitsKeepsValuesAndSrid)
{
    auto cr = make_coordref();
    // Units given directly set no range flag, so the precision changes below have nothing to
    // rescale and the SRID stays valid.
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 1, 2, 1000), 0);
    ASSERT_EQ(SgCoordRefSetSrId(cr.get(), 7), 0);
    struct Step {
        int precision;
        int32_t flags;
        int32_t reported;
    };
    // Each step starts from the state the previous one left, so the order matters. Flags of 0 mean
    // 32-bit, while basic precision has a flag of its own and is reported as 0. Asking for 32
    // twice changes nothing further, and 12 is accepted but leaves the record reporting 64.
    const Step steps[] = {{64, SG_PRECISION_64BIT, 64}, {32, 0, 32}, {32, 0, 32},
                          {0, SG_PRECISION_BASIC, 0},   {32, 0, 32}, {64, SG_PRECISION_64BIT, 64},
                          {12, SG_PRECISION_64BIT, 64}};
    for (const Step& s : steps) {
        ASSERT_EQ(SgCoordRefSetPrecision(cr.get(), s.precision), 0);
        int32_t reported = -1;
        SgCoordRefGetPrecision(cr.get(), &reported);
        EXPECT_EQ(cr->precision_flags, s.flags) << "after " << s.precision;
        EXPECT_EQ(reported, s.reported) << "after " << s.precision;
    }
    EXPECT_EQ(cr->xyunits, 1000);
    EXPECT_EQ(cr->srid, 7);
    EXPECT_EQ(SgCoordRefSetPrecision(cr.get(), -1), SG_INVALID_PARAM_VALUE);
}

TEST(CoordRef, SettersCheckValuesAndDropTheSrid)
{
    auto cr = make_coordref();
    // Units below 1 are refused as a bad parameter. The grids further down fail with a different
    // status, so callers can tell the two apart.
    EXPECT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, 0.5), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgCoordRefSetZ(cr.get(), 0, 0.99), SG_INVALID_PARAM_VALUE);
    // Units or origins that give no usable grid: not finite, or units so fine that one plane
    // unit is beyond the codec's integer extent. The record keeps its values.
    const double inf = HUGE_VAL, nan = std::nan("");
    const struct {
        double origin_x, origin_y, units;
    } grids[] = {{0, 0, inf}, {0, 0, nan}, {0, 0, 1e300}, {0, 0, 1e16}, {nan, 0, 1000},
                 {0, nan, 1000}, {-inf, 0, 1000}, {0, inf, 1000}};
    // Saved before the loop and compared after each refused call, so a setter that stores a value
    // before checking it is caught at once.
    const double units0 = cr->xyunits, falsey0 = cr->falsey;
    for (const auto& g : grids) {
        SCOPED_TRACE(::testing::Message() << g.origin_x << " " << g.origin_y << " " << g.units);
        EXPECT_EQ(SgCoordRefSetXY(cr.get(), g.origin_x, g.origin_y, g.units), SG_COORD_OUT_OF_RANGE);
        // The other origin is 0 in each row, so the sum carries the NaN or infinity through to the
        // one-axis setters. Where both origins are 0, the units alone cause the refusal.
        const double origin = g.origin_x + g.origin_y;  // not finite where either is not
        EXPECT_EQ(SgCoordRefSetZ(cr.get(), origin, g.units), SG_COORD_OUT_OF_RANGE);
        EXPECT_EQ(SgCoordRefSetM(cr.get(), origin, g.units), SG_COORD_OUT_OF_RANGE);
        EXPECT_EQ(cr->xyunits, units0);
        EXPECT_EQ(cr->falsey, falsey0);
    }
    // Only failure is required here; which status reports a range that is not finite is left open.
    EXPECT_NE(SgCoordRefSetZByRange(cr.get(), nan, 5), SG_SUCCESS);
    EXPECT_NE(SgCoordRefSetMByRange(cr.get(), 0, inf), SG_SUCCESS);
    // The finest grid that still holds one plane unit, and a far origin, are usable.
    EXPECT_EQ(SgCoordRefSetXY(cr.get(), -1e18, -1e18, 1), SG_SUCCESS);
    // The largest accepted value is tested as well: SG_SYSTEM_BOUND_53 passes where 1e16 above did
    // not.
    EXPECT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, SG_SYSTEM_BOUND_53), SG_SUCCESS);
    EXPECT_EQ(SgCoordRefSetXYClusterTol(cr.get(), -1e-9), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgCoordRefSetSrId(cr.get(), -1), SG_INVALID_PARAM_VALUE);
    // Calls with valid values that each have to clear the SRID. The cluster tolerance counts too,
    // because it is also part of what the SRID names.
    const std::function<int(SgCoordRef*)> setters[] = {
        [](SgCoordRef* c) { return SgCoordRefSetXY(c, 0, 0, 1); },
        [](SgCoordRef* c) { return SgCoordRefSetZ(c, 5, 100); },
        [](SgCoordRef* c) { return SgCoordRefSetM(c, 5, 100); },
        [](SgCoordRef* c) { return SgCoordRefSetMClusterTol(c, 0.5); },
        [](SgCoordRef* c) { return SgCoordRefSetByDescription(c, "UNKNOWN"); },
    };
    for (const auto& set : setters) {
        // The previous setter cleared the SRID, so it is stored again before each call; otherwise
        // the check for 0 would pass without testing anything.
        ASSERT_EQ(SgCoordRefSetSrId(cr.get(), 7), 0);
        EXPECT_EQ(set(cr.get()), 0);
        EXPECT_EQ(cr->srid, 0);
    }
    // Left by the Z setter with 100 units: one step is 1 / 100 and half a system unit is 0.5 /
    // 100. The setters that ran after it leave both alone.
    EXPECT_EQ(cr->zcround, 0.01);
    EXPECT_EQ(cr->zhalfsu, 0.005);
}

TEST(CoordRef, InactiveRecordsAndNullOutputs)
{
    // Zero-filled and never passed through SgCoordRefCreate, so the calls see it as inactive.
    SgCoordRef dead{};
    double a, b, c;
    EXPECT_EQ(SgCoordRefSetXY(&dead, 0, 0, 1), SG_INVALID_COORDREF_OBJECT);
    EXPECT_EQ(SgCoordRefGetXY(&dead, &a, &b, &c), SG_INVALID_COORDREF_OBJECT);
    EXPECT_EQ(SgCoordRefSetXY(nullptr, 0, 0, 1), SG_INVALID_COORDREF_OBJECT);
    EXPECT_EQ(SgCoordRefGetXYClusterTol(nullptr, &a), SG_INVALID_COORDREF_OBJECT);
    EXPECT_EQ(SgCoordRefCreate(nullptr), SG_INVALID_POINTER);
    auto cr = make_coordref();
    // One null among the outputs is enough to refuse the call, even when the others are valid.
    EXPECT_EQ(SgCoordRefGetXY(cr.get(), &a, nullptr, &c), SG_INVALID_POINTER);
    EXPECT_EQ(SgCoordRefGetSrId(cr.get(), nullptr), SG_INVALID_POINTER);
    // The comparison has no status to return, so an inactive record simply counts as not equal.
    EXPECT_EQ(SgCoordRefIsEqual(cr.get(), &dead), 0);
    // The record lives on the stack, so any attempt to release its memory here would be an error.
    SgCoordRefFree(&dead); // does nothing for an inactive record
}

// Equality: each case edits a copy of a common record and says whether it still compares equal.
TEST(CoordRef, Equality)
{
    // The edit receives both records and writes their fields directly. Going through the setters
    // would clear the SRID and refuse some of the values needed here.
    struct Case {
        const char* name;
        std::function<void(SgCoordRef*, SgCoordRef*)> edit;
        int equal;
    };
    // One system unit is 0.001, so origins are compared to within half a unit: 0.0004 apart is
    // equal, 0.0006 is not. Measures keep units of 1, so there 0.6 is itself 0.6 units.
    const double u = 1000;
    // An SRID decides only when both are non-zero; 7 against 0 falls back to the values. Basic
    // precision matches 64-bit but not 32-bit, so matching flags is not a plain comparison. A NaN
    // tolerance is unequal even to another NaN.
    const Case cases[] = {
        {"identical", [](SgCoordRef*, SgCoordRef*) {}, 1},
        {"srid 7 and 0", [](SgCoordRef* a, SgCoordRef*) { a->srid = 7; }, 1},
        {"srid 7 and 8", [](SgCoordRef* a, SgCoordRef* b) { a->srid = 7; b->srid = 8; }, 0},
        {"srid 7 and 7, values differ",
         [](SgCoordRef* a, SgCoordRef* b) { a->srid = b->srid = 7; b->xyunits = 5; }, 1},
        {"falsex by 0.4 units", [u](SgCoordRef*, SgCoordRef* b) { b->falsex += 0.4 / u; }, 1},
        {"falsex by 0.6 units", [u](SgCoordRef*, SgCoordRef* b) { b->falsex += 0.6 / u; }, 0},
        {"falsem by 0.6 units", [](SgCoordRef*, SgCoordRef* b) { b->falsem += 0.6; }, 0},
        {"xyunits by one part in 1e12", [](SgCoordRef*, SgCoordRef* b) { b->xyunits *= 1 + 1e-12; }, 0},
        {"zunits", [](SgCoordRef*, SgCoordRef* b) { b->zunits = 10; }, 0},
        {"cluster tolerance", [](SgCoordRef*, SgCoordRef* b) { b->xycluster_tol = 0.1; }, 0},
        {"NaN cluster tolerances",
         [](SgCoordRef* a, SgCoordRef* b) { a->mcluster_tol = b->mcluster_tol = NAN; }, 0},
        {"basic and 64-bit",
         [](SgCoordRef*, SgCoordRef* b) { b->precision_flags = SG_PRECISION_64BIT; }, 1},
        {"32-bit and 64-bit",
         [](SgCoordRef* a, SgCoordRef* b) { a->precision_flags = 0; b->precision_flags = 1; }, 0},
        {"basic and 32-bit", [](SgCoordRef*, SgCoordRef* b) { b->precision_flags = 0; }, 0},
        {"32-bit and both bits",
         [](SgCoordRef* a, SgCoordRef* b) { a->precision_flags = 0; b->precision_flags = 3; }, 1},
        {"other precision bits",
         [](SgCoordRef*, SgCoordRef* b) { b->precision_flags = SG_PRECISION_64BIT | 0x10; }, 0},
        {"one srtext", [](SgCoordRef*, SgCoordRef* b) { b->srtext = const_cast<char*>("X"); }, 0},
    };
    for (const Case& c : cases) {
        auto a = make_coordref();
        auto b = make_coordref();
        ASSERT_EQ(SgCoordRefSetXY(a.get(), 10, 20, u), 0);
        ASSERT_EQ(SgCoordRefSetXY(b.get(), 10, 20, u), 0);
        c.edit(a.get(), b.get());
        EXPECT_EQ(SgCoordRefIsEqual(a.get(), b.get()), c.equal) << c.name;
        // Swapping the arguments catches a rule that looks at only one of the two records.
        EXPECT_EQ(SgCoordRefIsEqual(b.get(), a.get()), c.equal) << c.name << " (swapped)";
        // One case points srtext at a string literal, which must not reach the records' cleanup.
        // The checks above are EXPECT and not ASSERT, so a failed comparison still gets to this
        // line.
        a->srtext = b->srtext = nullptr; // never owned here
    }
}

TEST(CoordRef, EqualityModeOneIgnoresClusterTolerances)
{
    auto a = make_coordref();
    auto b = make_coordref();
    // The tolerance is the only difference between the records, so the two modes can disagree only
    // because of it.
    ASSERT_EQ(SgCoordRefSetZClusterTol(b.get(), 0.25), 0);
    EXPECT_EQ(SgCoordRefIsEqualEx(a.get(), b.get(), 0), 0);
    EXPECT_EQ(SgCoordRefIsEqualEx(a.get(), b.get(), 1), 1);
}

TEST(CoordRef, DuplicateCopiesValuesButNotTheText)
{
    auto src = make_coordref();
    auto dst = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(src.get(), 1, 2, 100), 0);
    ASSERT_EQ(SgCoordRefSetM(src.get(), -5, 10), 0);
    // Heap memory, because the source record keeps this text until it is freed. Eight bytes hold
    // the seven letters and the terminator.
    src->srtext = static_cast<char*>(std::malloc(8));
    std::strcpy(src->srtext, "UNKNOWN");
    ASSERT_EQ(SgCoordRefDuplicate(src.get(), dst.get()), 0);
    EXPECT_EQ(dst->xyunits, 100);
    EXPECT_EQ(dst->falsem, -5);
    // The derived rounding step is copied along with the units: 1 / 10 for measures.
    EXPECT_EQ(dst->mcround, 0.1);
    EXPECT_EQ(dst->srtext, nullptr);
    EXPECT_TRUE(SgsCoordRefIsActive(dst.get()));

    // Same non-zero SRID: nothing is copied.
    auto other = make_coordref();
    ASSERT_EQ(SgCoordRefSetSrId(other.get(), 9), 0);
    // Both records now carry SRID 9, which is taken to mean that they already agree. The call
    // returns 0 and other keeps its units of 1 although src has 100.
    ASSERT_EQ(SgCoordRefSetSrId(src.get(), 9), 0);
    ASSERT_EQ(SgCoordRefDuplicate(src.get(), other.get()), 0);
    EXPECT_EQ(other->xyunits, 1);

    SgCoordRef dead{};
    EXPECT_EQ(SgCoordRefDuplicate(&dead, dst.get()), SG_INVALID_COORDREF_OBJECT);
}

TEST(CoordRef, NestedGridCompatibility)
{
    // The first record has 1000 units, an origin of 0 and default Z units of 1; the case describes
    // the second, finer grid.
    struct Case {
        double units2, falsex2, zunits2;
        int with_z;
        int status;
    };
    // The second grid's units must be a whole multiple of the first's: 2000 / 1000 fits, 1500 /
    // 1000 = 1.5 does not. Its origin may lie below the first's, but at 5 it would leave out
    // points from 0 to 5. Z units of 2.5 against 1 count only when with_z is set, and 3 passes
    // even then.
    const Case cases[] = {
        {1000, 0, 1, 0, 0},
        {2000, 0, 1, 0, 0},
        {4194304000, 0, 1, 0, 0}, // a ratio of 2^22 stays exact
        {1500, 0, 1, 0, SG_COORDREFS_INCOMPATIBLE},
        {1000, -5, 1, 0, 0},
        {1000, 5, 1, 0, SG_COORDREFS_INCOMPATIBLE},
        {1000, 0, 2.5, 0, 0},
        {1000, 0, 2.5, 1, SG_COORDREFS_INCOMPATIBLE},
        {1000, 0, 3, 1, 0},
    };
    for (const Case& c : cases) {
        auto first = make_coordref();
        auto second = make_coordref();
        ASSERT_EQ(SgCoordRefSetXY(first.get(), 0, 0, 1000), 0);
        ASSERT_EQ(SgCoordRefSetXY(second.get(), c.falsex2, 0, c.units2), 0);
        ASSERT_EQ(SgCoordRefSetZ(second.get(), 0, c.zunits2), 0);
        EXPECT_EQ(SgCoordrefHighBasicCompatible(first.get(), second.get(), c.with_z, 0), c.status)
            << c.units2 << " " << c.falsex2 << " " << c.zunits2;
    }
    SgCoordRef dead{};
    auto cr = make_coordref();
    EXPECT_EQ(SgCoordrefHighBasicCompatible(cr.get(), &dead, 0, 0), SG_INVALID_COORDREF_OBJECT);
}

TEST(CoordRef, DescriptionsWithoutCoordinateSystems)
{
    auto cr = make_coordref();
    // The words for an unknown system are matched without regard to case, and each leaves the
    // record with no system of either kind.
    for (const char* text : {"UNKNOWN", "unknown", "UNSPEC", "Unspecified"}) {
        EXPECT_EQ(SgCoordRefSetByDescription(cr.get(), text), 0) << text;
        EXPECT_EQ(cr->coordsys, nullptr);
        EXPECT_EQ(cr->vertcs, nullptr);
    }
    EXPECT_EQ(SgCoordRefSetByDescription(cr.get(), "NOT A DEFINITION"),
              SG_INVALID_COORDSYS_DESCRIPTION);
    EXPECT_EQ(SgCoordRefSetByDescription(cr.get(), ""), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgCoordRefSetByDescription(cr.get(), nullptr), SG_INVALID_POINTER);

    // Filled with 'x' so that the expected text can only be read back if the getter writes its own
    // terminator. The buffer has the full size the getter may use.
    std::string text(SG_COORDREF_DESCRIPTION_SIZE, 'x');
    ASSERT_EQ(SgCoordRefGetDescription(cr.get(), text.data()), 0);
    EXPECT_STREQ(text.c_str(), "UNKNOWN");

    // A non-null marker that is never dereferenced. It shows that the getter stores null for a
    // missing system instead of leaving the output alone.
    qo_coordsys* cs = reinterpret_cast<qo_coordsys*>(1);
    int32_t code = -1;
    EXPECT_EQ(SgCoordRefGetCoordSys(cr.get(), &cs), 0);
    EXPECT_EQ(cs, nullptr);
    EXPECT_EQ(SgCoordRefGetId(cr.get(), &code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SgCoordRefSetCoordSys(cr.get(), nullptr), 0);
    EXPECT_EQ(cr->coordsys, nullptr);
}

TEST(CoordRef, DefaultClusterToleranceWithoutACoordinateSystemIsTwoSystemUnits)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, 1000), 0);
    ASSERT_EQ(SgCoordRefSetZ(cr.get(), 0, 4), 0);
    // Stored after the grid values, which would clear it. Unlike setting a tolerance by hand,
    // computing the default ones keeps the SRID.
    ASSERT_EQ(SgCoordRefSetSrId(cr.get(), 3), 0);
    ASSERT_EQ(SgCoordRefSetDefaultXYClusterTol(cr.get()), 0);
    ASSERT_EQ(SgCoordRefSetDefaultZClusterTol(cr.get()), 0);
    ASSERT_EQ(SgCoordRefSetDefaultMClusterTol(cr.get()), 0);
    // Two system units are 2 / units: 2 / 1000 for x and y, 2 / 4 for Z and 2 / 1 for measures,
    // whose units were never changed.
    EXPECT_DOUBLE_EQ(cr->xycluster_tol, 0.002);
    EXPECT_DOUBLE_EQ(cr->zcluster_tol, 0.5);
    EXPECT_DOUBLE_EQ(cr->mcluster_tol, 2);
    EXPECT_EQ(cr->srid, 3);
}

TEST(CoordRef, SnapPointArrayStopsAtTheFirstPointOutOfRange)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, 10), 0);
    // With 10 units the grid step is 0.1: 1.234 becomes 12.34, rounds to 12 and returns as 1.2,
    // and 5.67 becomes 5.7. The second point has x = -3, below the origin of 0, and ends the run.
    SgSimplePoint pts[3] = {{1.234, 5.67}, {-3, 1}, {2.26, 0}};
    // A NaN measure is passed over and stays NaN; it does not count as out of range.
    double m[3] = {NAN, 1.26, 0};
    EXPECT_EQ(SgCoordRefSnapPointArray(cr.get(), pts, nullptr, m, 3), SG_COORD_OUT_OF_RANGE);
    EXPECT_DOUBLE_EQ(pts[0].x, 1.2);
    EXPECT_DOUBLE_EQ(pts[0].y, 5.7);
    EXPECT_TRUE(std::isnan(m[0]));
    // 2.26 would have become 2.3. Points before the failing one are already changed, so after an
    // error the array is partly snapped.
    EXPECT_EQ(pts[2].x, 2.26) << "points after the failing one stay as they were";
    EXPECT_EQ(SgCoordRefSnapPointArray(cr.get(), nullptr, nullptr, nullptr, 1), SG_INVALID_POINTER);
    // With a count of 0 there is nothing to convert and the call succeeds.
    EXPECT_EQ(SgCoordRefSnapPointArray(cr.get(), pts, nullptr, nullptr, 0), 0);
}

}  // namespace

// A coordinate reference described by its system's definition text reads that text back into
// an equal system, for a geographic and a projected system from the built-in database.
TEST(CoordRef, DescriptionRoundTripThroughDefinitionText)
{
    // 4326 is geographic; 32633 and 2193 are projected, so both kinds of definition text are read
    // back.
    for (int32_t code : {4326, 32633, 2193}) {
        SCOPED_TRACE(code);
        // make_coordref is found here, outside the unnamed namespace, because names declared
        // inside it are visible in the rest of the file.
        auto from_code = make_coordref();
        ASSERT_EQ(SgCoordRefSetById(from_code.get(), code), 0);
        std::string text(SG_COORDREF_DESCRIPTION_SIZE, '\0');
        ASSERT_EQ(SgCoordRefGetDescription(from_code.get(), text.data()), 0);
        // Cuts the fixed-size buffer at its terminator, so the search and the failure messages see
        // only the text itself.
        text.resize(std::strlen(text.c_str()));
        EXPECT_NE(text.find(code == 4326 ? "GEOGCS[" : "PROJCS["), std::string::npos) << text;

        auto from_text = make_coordref();
        ASSERT_EQ(SgCoordRefSetByDescription(from_text.get(), text.c_str()), 0) << text;
        // Stops here if no system was built, so that the comparison below is not given a null
        // pointer.
        ASSERT_NE(from_text->coordsys, nullptr);
        EXPECT_EQ(qo_coordsys_eq(from_code->coordsys, from_text->coordsys), 1) << text;
    }
}
