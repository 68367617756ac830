// System-unit conversions: the rounding step of a units factor, the value rule to system
// units at both ends of the range and with NaN, the z and measure fills of the plain-array
// forms, reversal, truncation to the rounding step, and empty envelopes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "model_fixtures.h"

namespace {

using sgtest::make_coordref;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RoundingStep, FollowsDecimalPlacesOfUnits)
{
    struct Case {
        double units, step;
    };
    const Case cases[] = {
        {0.5, 1}, {1, 1}, {1.5, 1}, {1.99, 1}, {2, 0.1}, {10, 0.1}, {11, 0.01}, {100, 0.01},
        {1000, 0.001}, {1001, 0.0001}, {10000, 0.0001}, {1e9, 1e-9},
        // Just above 1 the step stays 1 instead of growing to 10, 100 ... 1e11.
        {1.005, 1}, {1.001, 1}, {1 + 1e-12, 1},
    };
    for (const Case& c : cases) {
        double step = -1, half = -1;
        SgsCalcCRound(&step, c.units);
        SgsCalcHalfSU(&half, step);
        EXPECT_DOUBLE_EQ(step, c.step) << "units " << c.units;
        EXPECT_DOUBLE_EQ(half, c.step / 2) << "units " << c.units;
    }
}

TEST(ToSystem, ValueRuleAtTheEndsOfTheRange)
{
    struct Case {
        int precision; // 0 basic, 32, 64
        double plane;
        int status;
        int64_t system;
    };
    const Case cases[] = {
        {0, 0.0, 0, 0},
        {0, -0.4, 0, 0},
        {0, -0.5, SG_COORD_OUT_OF_RANGE, 0},
        {0, 2.6, 0, 3},
        {32, 2147483647.0, SG_COORD_OUT_OF_RANGE, 0},
        {32, 2147483646.4, 0, 2147483646},
        {0, 2147483647.0, 0, 2147483647},
        {64, 2147483647.0, 0, 2147483647},
        {64, 9007199254740990.0, 0, 9007199254740990},
        {64, 1e16, SG_COORD_OUT_OF_RANGE, 0},
        {0, kNaN, SG_COORD_OUT_OF_RANGE, 0},
        {0, -1e300, SG_COORD_OUT_OF_RANGE, 0},
    };
    for (const Case& c : cases) {
        auto cr = make_coordref();
        ASSERT_EQ(SgCoordRefSetPrecision(cr.get(), c.precision), 0);
        const SgSimplePoint in{c.plane, 0.0};
        SgSimpleIntPoint out{};
        const int st = SgsSimplePointsToSystem(cr.get(), 1, &in, nullptr, nullptr, &out, nullptr,
                                               nullptr);
        EXPECT_EQ(st, c.status) << "plane " << c.plane << " precision " << c.precision;
        if (c.status == 0) {
            EXPECT_EQ(out.x, c.system) << "plane " << c.plane;
        }
    }
}

TEST(ToSystem, SingleValueAlwaysUsesTheLargeBoundAndTakesNaNAsNoValue)
{
    int64_t v = 0;
    EXPECT_EQ(SgsValueToSystem(&v, 0, 1, 2147483647.0), 0);
    EXPECT_EQ(v, 2147483647);
    EXPECT_EQ(SgsValueToSystem(&v, 0, 1, kNaN), 0);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(SgsValueToSystem(&v, 100, 1000, 99.9), SG_COORD_OUT_OF_RANGE);
    // A NaN units factor gives no value to store.
    EXPECT_EQ(SgsValueToSystem(&v, 0, kNaN, 5.0), SG_COORD_OUT_OF_RANGE);
}

TEST(ToSystem, NaNZFailsNaNMeasureMeansNoMeasure)
{
    auto cr = make_coordref();
    SgPoint in{1, 2, 3, kNaN};
    SgIntPoint out{};
    EXPECT_EQ(SgsPointsToSystem(cr.get(), 1, &in, &out), 0);
    EXPECT_EQ(out.m, -1);
    EXPECT_EQ(out.z, 3);
    in.z = kNaN;
    EXPECT_EQ(SgsPointsToSystem(cr.get(), 1, &in, &out), SG_COORD_OUT_OF_RANGE);
}

TEST(ToSystem, PlainArraysFillMissingZAndMeasuresAndStopAtFirstFailure)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, 10), 0);
    const SgSimplePoint in[3] = {{1, 1}, {-5, 2}, {3, 3}};
    SgSimpleIntPoint out[3] = {{7, 7}, {7, 7}, {7, 7}};
    int64_t z[3] = {9, 9, 9}, m[3] = {9, 9, 9};
    EXPECT_EQ(SgsSimplePointsToSystem(cr.get(), 1, in, nullptr, nullptr, out, z, m), 0);
    EXPECT_EQ(z[0], 0);
    EXPECT_EQ(m[0], -1);
    EXPECT_EQ(out[0].x, 10);

    EXPECT_EQ(SgsSimplePointsToSystem(cr.get(), 3, in, nullptr, nullptr, out, nullptr, nullptr),
              SG_COORD_OUT_OF_RANGE);
    EXPECT_EQ(out[2].x, 7) << "points after the failing one stay untouched";
}

TEST(ToPlane, NegativeMeasuresInPlainArraysButOnlyMinusOneInPointRecords)
{
    auto cr = make_coordref();
    const SgSimpleIntPoint sp{4, 5};
    const int64_t m = -5;
    SgSimplePoint out{};
    double mout = 0, zout = 1;
    SgsSimplePointsToPlane(cr.get(), 1, 0, &sp, nullptr, &m, &out, &zout, &mout);
    EXPECT_TRUE(std::isnan(mout));
    EXPECT_EQ(zout, 0.0);

    const SgIntPoint ip{4, 5, 6, -5};
    SgPoint pp{};
    SgsPointsToPlane(cr.get(), 1, 0, &ip, &pp);
    EXPECT_EQ(pp.m, -5.0);
    const SgIntPoint none{4, 5, 6, -1};
    SgsPointsToPlane(cr.get(), 1, 0, &none, &pp);
    EXPECT_TRUE(std::isnan(pp.m));
}

TEST(ToPlane, ReverseReadsFromTheEnd)
{
    auto cr = make_coordref();
    const SgSimpleIntPoint in[3] = {{1, 10}, {2, 20}, {3, 30}};
    const int64_t z[3] = {100, 200, 300}, m[3] = {1000, 2000, 3000};
    SgSimplePoint out[3];
    double zo[3], mo[3];
    SgsSimplePointsToPlane(cr.get(), 3, 1, in, z, m, out, zo, mo);
    EXPECT_EQ(out[0].x, 3);
    EXPECT_EQ(out[2].y, 10);
    EXPECT_EQ(zo[0], 300);
    EXPECT_EQ(mo[2], 1000);

    const SgIntPoint ip[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    SgPoint op[2];
    SgsPointsToPlane(cr.get(), 2, 1, ip, op);
    EXPECT_EQ(op[0].x, 5);
    EXPECT_EQ(op[0].m, 8);
}

// A stored value decodes to the double nearest its grid value: plane values with no more
// decimals than the units resolve come back exactly as they were read, whatever the origin.
TEST(ToPlane, StoredValuesDecodeToTheNearestDoubleOfTheirGridValue)
{
    struct Case {
        double origin, units;
        const char* values[4];
    };
    const Case cases[] = {
        {-400, 1e9, {"2.65186973", "5.568710808", "-179.999999999", "89.123456789"}},
        {-5120900, 10000, {"500000.1234", "4649776.2245", "-5120899.9999", "0.0001"}},
        {-100000, 10000, {"0.1", "123.4567", "-99999.9999", "3.3333"}},
        {0, 1000, {"1.234", "0.001", "8.999", "1e6"}},
        // An origin that is a whole number of steps in decimal but no double (the unknown
        // system's): the product stands for that whole number.
        {-45035996.0495, 1e7, {"0.1", "2.7", "46.94", "-1234567.1234567"}},
        // Degree defaults as computed from the angle unit: 1e9 short by two ulps.
        {-400, 999999999.9999998, {"1", "2", "-179.999999999", "89.123456789"}},
        {-400, 1000000000.0000002, {"1", "2.65186973", "179.999999999", "-89.123456789"}},
    };
    for (const Case& c : cases) {
        auto cr = make_coordref();
        ASSERT_EQ(SgCoordRefSetXY(cr.get(), c.origin, c.origin, c.units), 0);
        for (const char* text : c.values) {
            const double v = strtod(text, nullptr);
            int64_t stored = 0;
            ASSERT_EQ(SgsValueToSystem(&stored, c.origin, c.units, v), 0) << text;
            double back = 0;
            SgsValueToPlane(stored, &back, c.origin, c.units, cr->xycround, cr->xyhalfsu);
            EXPECT_EQ(back, v) << text << " at origin " << c.origin;
            const SgSimpleIntPoint ip{stored, stored};
            SgSimplePoint out{};
            SgsSimplePointsToPlane(cr.get(), 1, 0, &ip, nullptr, nullptr, &out, nullptr, nullptr);
            EXPECT_EQ(out.x, v) << text;
            EXPECT_EQ(out.y, v) << text;
        }
    }
    // A sweep of nine-decimal longitudes at the geographic default.
    uint64_t seed = 88172645463325252ull;
    for (int i = 0; i < 100000; ++i) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        const int64_t nano = static_cast<int64_t>(seed % 360000000001ull) - 180000000000;
        char text[32];
        snprintf(text, sizeof text, "%.9f", static_cast<double>(nano) / 1e9);
        const double v = strtod(text, nullptr);
        int64_t stored = 0;
        ASSERT_EQ(SgsValueToSystem(&stored, -400, 1e9, v), 0);
        double back = 0;
        SgsValueToPlane(stored, &back, -400, 1e9, 1e-9, 5e-10);
        ASSERT_EQ(back, v) << text;
    }
    // Where origin x units is no integer the quotient form stands as it was; so it does for a
    // fractional factor, and for stored values so large that the ulps off a whole factor would
    // move them off their grid.
    const struct {
        int64_t stored;
        double origin, units;
    } quotient[] = {
        {7, 0.1, 3},
        {123456789, -5120900, 3048.006096012192},
        {123456789, -444.44444444444446, 899999999.9999998},
        {9007199254740000, -400, 999999999.9999998},
    };
    for (const auto& c : quotient) {
        double v = 0;
        SgsValueToPlane(c.stored, &v, c.origin, c.units, 1e-9, 5e-10);
        EXPECT_EQ(v, c.origin + static_cast<double>(c.stored) / c.units) << c.stored << " / " << c.units;
    }
}

TEST(ToPlane, TruncationSnapsToTheRoundingStep)
{
    double v = 0;
    // Without truncation the quotient stands as it is.
    SgsValueToPlane(1234, &v, 0, 1000, 0.001, 0.0005);
    EXPECT_DOUBLE_EQ(v, 1.234);
    SgsValueToPlane(-1, &v, 0, 1000, 0.001, 0.0005);
    EXPECT_TRUE(std::isnan(v));
    SgsLFloatValueToPlane(&v, 0, 1000, 0.001, 0.0005, -1.0);
    EXPECT_EQ(v, -1.0);

    sgtest::TruncationScope truncate;
    SgsValueToPlane(1234, &v, 0, 1000, 0.001, 0.0005);
    EXPECT_DOUBLE_EQ(v, 1.234);
    SgsValueToPlane(1235, &v, 0, 1000, 0.001, 0.0005);
    EXPECT_DOUBLE_EQ(v, 1.235);
    // Units 3: the step is 0.1, so 1/3 snaps to 0.3 and 2/3 (0.666...) to 0.7.
    SgsValueToPlane(1, &v, 10, 3, 0.1, 0.05);
    EXPECT_NEAR(v, 10.3, 1e-12);
    SgsValueToPlane(2, &v, 10, 3, 0.1, 0.05);
    EXPECT_NEAR(v, 10.7, 1e-12);
}

TEST(ToPlane, TruncCoordsFormSnapsWithoutTheFlag)
{
    auto cr = make_coordref();
    ASSERT_EQ(SgCoordRefSetXY(cr.get(), 0, 0, 3), 0);
    const SgSimpleIntPoint in{2, 1};
    SgSimplePoint plain{}, snapped{};
    SgsSimplePointsToPlane(cr.get(), 1, 0, &in, nullptr, nullptr, &plain, nullptr, nullptr);
    SgsSimplePointsToPlaneTruncCoords(cr.get(), 1, 0, &in, nullptr, nullptr, &snapped, nullptr,
                                      nullptr);
    EXPECT_DOUBLE_EQ(plain.x, 2.0 / 3.0);
    EXPECT_NEAR(snapped.x, 0.7, 1e-12);
    EXPECT_NEAR(snapped.y, 0.3, 1e-12);
}

TEST(Envelopes, InsideOutGivesTheEmptyEnvelopeBothWays)
{
    auto cr = make_coordref();
    const SgEnvelope inside_out{5, 0, 1, 10};
    SgIntEnvelope ie{};
    EXPECT_EQ(SgsEnvelopeToSystem(cr.get(), &inside_out, &ie), 0);
    EXPECT_EQ(ie.minx, INT64_MAX);
    EXPECT_EQ(ie.miny, INT64_MAX);
    EXPECT_EQ(ie.maxx, 0);
    EXPECT_EQ(ie.maxy, 0);
    SgEnvelope pe{};
    EXPECT_EQ(SgsEnvelopeToPlane(cr.get(), &ie, &pe), 0);
    EXPECT_EQ(pe.minx, 9.999e35);
    EXPECT_EQ(pe.miny, 9.999e35);
    EXPECT_EQ(pe.maxx, -9.999e35);
    EXPECT_EQ(pe.maxy, -9.999e35);

    ASSERT_EQ(SgCoordRefSetXY(cr.get(), -10, -20, 100), 0);
    const SgEnvelope env{-9.5, -19, 0, 1};
    ASSERT_EQ(SgsEnvelopeToSystem(cr.get(), &env, &ie), 0);
    EXPECT_EQ(ie.minx, 50);
    EXPECT_EQ(ie.miny, 100);
    EXPECT_EQ(ie.maxx, 1000);
    EXPECT_EQ(ie.maxy, 2100);
    ASSERT_EQ(SgsEnvelopeToPlane(cr.get(), &ie, &pe), 0);
    EXPECT_DOUBLE_EQ(pe.minx, -9.5);
    EXPECT_DOUBLE_EQ(pe.maxy, 1);
}

// The stored-order x and y loops of the plain-array forms answer what the per-value rule does:
// to plane they equal the reversed form read backwards and the point-record form, also where
// only one value of a point lies beyond the exact decoding; to system
// they equal the point-record form value for value, with the same status and the same points
// written up to a failure, whichever coordinate of which point fails.
struct UnitsFrame {
    double origin_x, origin_y, units;
    int precision;
};
const UnitsFrame kFrames[] = {
    {-400, -400, 999999999.9999998, 0}, // geographic default: units a few ulps off a whole number
    {-5120900, -9998100, 10000, 64},    // projected default
    {0.25, -3.3, 3048.006096012192, 32}, // fractional units, origin no whole number of units
    {0, 0, 1, 0},
};

TEST(XYLoops, ToPlaneEqualsTheReversedAndPointRecordForms)
{
    const int64_t big = int64_t{1} << 52;
    const SgSimpleIntPoint in[] = {{0, 0},       {1, 2},       {400000000000, 400000000000},
                                   {big, big - 1}, {-3, 7},    {123456789012345, 98765},
                                   {SG_EMPTY_INT_ENVELOPE_MIN, 5}, {5, SG_EMPTY_INT_ENVELOPE_MIN},
                                   {big, 9}, {11, big}};
    constexpr int32_t n = sizeof in / sizeof in[0];
    for (const UnitsFrame& f : kFrames) {
        auto cr = make_coordref();
        ASSERT_EQ(SgCoordRefSetXY(cr.get(), f.origin_x, f.origin_y, f.units), 0);
        SgSimpleIntPoint backwards[n];
        SgIntPoint records[n];
        for (int32_t i = 0; i < n; ++i) {
            backwards[i] = in[n - 1 - i];
            records[i] = {in[i].x, in[i].y, 0, -1};
        }
        SgSimplePoint fwd[n], rev[n];
        SgPoint rec[n];
        SgsSimplePointsToPlane(cr.get(), n, 0, in, nullptr, nullptr, fwd, nullptr, nullptr);
        SgsSimplePointsToPlane(cr.get(), n, 1, backwards, nullptr, nullptr, rev, nullptr, nullptr);
        SgsPointsToPlane(cr.get(), n, 0, records, rec);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(std::memcmp(&fwd[i], &rev[i], sizeof fwd[i]), 0) << "units " << f.units << " point " << i;
            EXPECT_EQ(std::memcmp(&fwd[i].x, &rec[i].x, sizeof(double)), 0) << "units " << f.units << " point " << i;
            EXPECT_EQ(std::memcmp(&fwd[i].y, &rec[i].y, sizeof(double)), 0) << "units " << f.units << " point " << i;
        }
    }
}

TEST(XYLoops, ToSystemEqualsThePointRecordFormUpToTheFirstFailure)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Each row is one array; the failing coordinate moves between x and y and along the array.
    const std::vector<std::vector<SgSimplePoint>> rows = {
        {},
        {{10, 20}, {11.5, 21.25}, {12, 22}},
        {{10, 20}, {kNaN, 21}, {12, 22}},
        {{10, 20}, {11, kNaN}, {12, 22}},
        {{-1e6, 20}, {11, 21}},
        {{10, 20}, {11, -1e6}},
        {{10, 20}, {11, 21}, {1e12, 22}},
        {{10, 20}, {11, 21}, {12, 1e12}},
        {{10, inf}, {11, 21}},
        {{-inf, 20}},
        {{1e300, -1e300}},
        // The ends of the range: a sum of exactly 0 fails, one at the bound passes.
        {{1, 1}, {-0.5, 3}},
        {{1, 1}, {3, -0.5}},
        {{-0.4, 2147483646.4}, {2147483647.0, 1}},
        {{1, 9007199254740990.0}, {9007199254740991.0, 1}},
    };
    for (const UnitsFrame& f : kFrames) {
        auto cr = make_coordref();
        ASSERT_EQ(SgCoordRefSetXY(cr.get(), f.origin_x, f.origin_y, f.units), 0);
        ASSERT_EQ(SgCoordRefSetPrecision(cr.get(), f.precision), 0);
        for (size_t r = 0; r < rows.size(); ++r) {
            const auto& row = rows[r];
            const int32_t n = static_cast<int32_t>(row.size());
            std::vector<SgSimpleIntPoint> got(row.size() + 1, SgSimpleIntPoint{77, 77});
            const int st = SgsSimplePointsToSystem(cr.get(), n, row.data(), nullptr, nullptr, got.data(),
                                                   nullptr, nullptr);
            int want = SG_SUCCESS;
            int32_t i = 0;
            for (; i < n; ++i) {
                const SgPoint p{row[i].x, row[i].y, 0, kNaN};
                SgIntPoint q{77, 77, 0, 0};
                want = SgsPointsToSystem(cr.get(), 1, &p, &q);
                if (want != SG_SUCCESS) break;
                EXPECT_EQ(got[i].x, q.x) << "units " << f.units << " row " << r << " point " << i;
                EXPECT_EQ(got[i].y, q.y) << "units " << f.units << " row " << r << " point " << i;
            }
            EXPECT_EQ(st, want) << "units " << f.units << " row " << r;
            for (int32_t k = i + 1; k <= n; ++k)
                EXPECT_EQ(got[k].x, 77) << "nothing written past the failing point: row " << r << " point " << k;
        }
    }
}

}  // namespace
