// Trusted areas: from plane coordinates (offset and size checks, the light normalisation's
// ranges, the ring test only where rings touch) and from shape-buffer area records (holes found
// by orientation, counts and starts checked against the record's bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "model_fixtures.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/shape_buffer.h"
#include "shape/model/trusted_polygon.h"
#include "shape/model/wkt.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Ring = std::vector<SgSimplePoint>;

// With offsets 0 and units 1, a plane value and its stored integer are the same number, so the
// tests can compare envelopes, z values and measures directly: plane 11 is stored as 11.
sgtest::ShapePtr unit_shape()
{
    auto cr = sgtest::make_coordref();
    cr->falsex = cr->falsey = cr->falsez = cr->falsem = 0;
    cr->xyunits = cr->zunits = cr->munits = 1;
    return sgtest::make_shape(cr.get());
}

// Counterclockwise square of side 10 from (1, 1), clockwise hole of side 2 from (3, 3).
const Ring kShell = {{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}};
// Wound the opposite way to kShell. Together they enclose 100 - 4 = 96.
const Ring kHole = {{3, 3}, {3, 5}, {5, 5}, {5, 3}, {3, 3}};

// The rings follow one another with nothing between them: the closing point of a is directly
// followed by the first point of b, so joined(kShell, kHole) has 10 points and the hole starts at
// index 5.
Ring joined(const Ring& a, const Ring& b)
{
    Ring r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

void expect_envelope(const SgIntEnvelope& e, int64_t minx, int64_t miny, int64_t maxx, int64_t maxy)
{
    EXPECT_EQ(minx, e.minx);
    EXPECT_EQ(miny, e.miny);
    EXPECT_EQ(maxx, e.maxx);
    EXPECT_EQ(maxy, e.maxy);
}

// Part number 0 asks for the area of the whole shape: the two-part shapes below answer 196, the
// sum over both parts.
double area_of(SgShape* s)
{
    double a = 0;
    EXPECT_EQ(0, SgShapeGetArea(s, 0, &a));
    return a;
}

TEST(TrustedPolygon, OneRingWithoutOffsets)
{
    auto s = unit_shape();
    // One part needs no offsets, so null is accepted here. The last number before the shape is the
    // skip flag; 1 leaves the ring test out.
    ASSERT_EQ(0, SgShapeGeneratePolygonFromTrusted(5, 1, nullptr, kShell.data(), nullptr, nullptr, 1, s.get()));
    EXPECT_EQ(SG_ENTITY_AREA, s->entity);
    EXPECT_EQ(5, s->numpts);
    expect_envelope(s->envelope, 1, 1, 11, 11);
    // With the skip flag a ring crossing itself is the end result: no ring test runs.
    const Ring bow = {{1, 1}, {5, 5}, {5, 1}, {1, 5}, {1, 1}};
    // The ring crosses itself at (3, 3). The same shape is filled again, and its 5 points replace
    // the earlier ones instead of being added to them.
    EXPECT_EQ(0, SgShapeGeneratePolygonFromTrusted(5, 1, nullptr, bow.data(), nullptr, nullptr, 1, s.get()));
    EXPECT_EQ(5, s->numpts);
}

TEST(TrustedPolygon, ShellWithHoleAndRangesOfTwoParts)
{
    const Ring pts = joined(joined(kShell, kHole), Ring{{21, 1}, {31, 1}, {31, 11}, {21, 11}, {21, 1}});
    // z rises from 100 to 114 and m falls from 50 to 36. The NaN at index 3 takes the place of 47,
    // a value inside the range, so it must not disturb either end.
    std::vector<double> z(15), m(15);
    for (size_t i = 0; i < 15; ++i) {
        z[i] = 100 + static_cast<double>(i);
        m[i] = i == 3 ? std::numeric_limits<double>::quiet_NaN() : 50 - static_cast<double>(i);
    }
    // Offsets are point indexes at which parts start. The hole starts at index 5 but gets no
    // entry, because it belongs to the part that starts at 0.
    const int32_t offsets[2] = {0, 10};
    auto s = unit_shape();
    ASSERT_EQ(0, SgShapeGeneratePolygonFromTrusted(15, 2, offsets, pts.data(), z.data(), m.data(), 0, s.get()));
    // 15 input points plus one separator between the two parts.
    EXPECT_EQ(16, s->numpts);
    expect_envelope(s->envelope, 1, 1, 31, 11);
    // The separator's stored 0 must stay out of the range, or zmin would be 0 instead of 100.
    EXPECT_EQ(100, s->zmin);
    EXPECT_EQ(114, s->zmax);
    // 50 - 14 = 36. The NaN is stored as -1, which means no measure, and counting it would pull
    // mmin down to -1.
    EXPECT_EQ(36, s->mmin);
    EXPECT_EQ(50, s->mmax);
    EXPECT_EQ(0, s->zvalues[10]);  // the separator
    EXPECT_EQ(0, s->mvalues[10]);
    EXPECT_EQ(-1, s->mvalues[3]);
    EXPECT_DOUBLE_EQ(100 - 4 + 100, area_of(s.get()));
}

TEST(TrustedPolygon, TouchingRingsAreVerified)
{
    // A hole touching the shell at (1, 1) shares a vertex: the rings are verified and pass;
    // rings apart are taken as given, the rings flag cleared.
    const Ring touching = joined(kShell, Ring{{1, 1}, {3, 5}, {5, 3}, {1, 1}});
    auto s = unit_shape();
    ASSERT_EQ(0, SgShapeGeneratePolygonFromTrusted(9, 1, nullptr, touching.data(), nullptr, nullptr, 0, s.get()));
    // The hole is the triangle (1, 1), (3, 5), (5, 3) with area |2*2 - 4*4| / 2 = 6.
    EXPECT_DOUBLE_EQ(100 - 6, area_of(s.get()));
    const Ring apart = joined(kShell, kHole);
    ASSERT_EQ(0, SgShapeGeneratePolygonFromTrusted(10, 1, nullptr, apart.data(), nullptr, nullptr, 0, s.get()));
    EXPECT_FALSE(s->flags & SG_FLAG_INCLUSIONS_ARE_RINGS);
    // A shell touching itself at a vertex goes through verification (and cleaning where it
    // fails) and keeps the area of its two triangles of 16 each.
    const Ring figure8 = {{1, 1}, {5, 5}, {9, 1}, {9, 9}, {5, 5}, {1, 9}, {1, 1}};
    ASSERT_EQ(0, SgShapeGeneratePolygonFromTrusted(7, 1, nullptr, figure8.data(), nullptr, nullptr, 0, s.get()));
    // The absolute value lets the test accept either winding of the result.
    EXPECT_DOUBLE_EQ(32, std::fabs(area_of(s.get())));
}

// Offsets must start at 0, rise strictly and stay below the point count. {0, 7} keeps to this but
// leaves the second part 10 - 7 = 3 points, too few for a closed ring, so it gets a status of its
// own.
TEST(TrustedPolygon, ArgumentsAndOffsets)
{
    const Ring pts = joined(kShell, kShell);
    auto s = unit_shape();
    struct Case {
        int32_t n, k;
        std::vector<int32_t> offsets;
        SgStatus status;
    };
    const Case cases[] = {
        {10, 2, {0, 10}, SG_INVALID_PART_OFFSET},
        {10, 2, {0, 0}, SG_INVALID_PART_OFFSET},
        {10, 2, {2, 5}, SG_INVALID_PART_OFFSET},
        {10, 3, {0, 6, 5}, SG_INVALID_PART_OFFSET},
        {10, 2, {0, 7}, SG_TOO_FEW_POINTS},
        {0, 1, {0}, SG_INVALID_PARAM_VALUE},
        {10, 0, {0}, SG_INVALID_PARAM_VALUE},
        {10, 2, {}, SG_INVALID_POINTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.k << " " << c.offsets.size());
        // data() of an empty vector need not be null, so the case without offsets passes nullptr
        // explicitly.
        EXPECT_EQ(c.status, SgShapeGeneratePolygonFromTrusted(c.n, c.k, c.offsets.empty() ? nullptr : c.offsets.data(),
                                                              pts.data(), nullptr, nullptr, 1, s.get()));
    }
    // A point outside the coordinate reference empties the shape.
    const Ring low = {{1, 1}, {-5, 1}, {1, 5}, {1, 1}};
    // With an offset of 0, x = -5 would become a negative stored value, which the range check
    // refuses.
    EXPECT_EQ(SG_COORD_OUT_OF_RANGE, SgShapeGeneratePolygonFromTrusted(4, 1, nullptr, low.data(), nullptr, nullptr, 1, s.get()));
    EXPECT_EQ(0, s->numpts);
    EXPECT_EQ(SG_INVALID_SHAPE_OBJECT, SgShapeGeneratePolygonFromTrusted(5, 1, nullptr, kShell.data(), nullptr, nullptr, 1, nullptr));
    // This comes last because s refuses to be generated again once it is read-only.
    SgShapeSetReadOnly(s.get(), 1);
    EXPECT_EQ(SG_READ_ONLY_SHAPE, SgShapeGeneratePolygonFromTrusted(5, 1, nullptr, kShell.data(), nullptr, nullptr, 1, s.get()));
}

// A shape-buffer area record of the given rings, each as given (clockwise for a shell).
Bytes record(int32_t type, const std::vector<Ring>& rings, const std::vector<double>& z = {},
             const std::vector<double>& m = {})
{
    // Fields are appended back to back in the machine's own byte order, without padding: type,
    // four box doubles, ring count, point count, ring starts, points, then the optional z and
    // measure blocks. Two rings put the points at 4 + 32 + 4 + 4 + 8 = 52.
    Bytes b;
    auto put = [&b](const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        b.insert(b.end(), c, c + n);
    };
    auto i32 = [&put](int32_t v) { put(&v, 4); };
    auto f64 = [&put](double v) { put(&v, 8); };
    int32_t n = 0;
    for (const Ring& r : rings) n += static_cast<int32_t>(r.size());
    i32(type);
    for (int i = 0; i < 4; ++i) f64(0);
    i32(static_cast<int32_t>(rings.size()));
    i32(n);
    // Starts count points, not bytes, so two rings of five points give 0 and 5.
    int32_t start = 0;
    for (const Ring& r : rings) {
        i32(start);
        start += static_cast<int32_t>(r.size());
    }
    for (const Ring& r : rings)
        for (const SgSimplePoint& p : r) {
            f64(p.x);
            f64(p.y);
        }
    // A block is a minimum, a maximum and one value per point; ten points take 16 + 80 = 96 bytes.
    // An empty vector writes no block at all. The two range doubles are left 0, so a correct zmin
    // or mmin in a shape must have come from the values.
    for (const auto* values : {&z, &m}) {
        if (values->empty()) continue;
        f64(0);
        f64(0);
        for (double v : *values) f64(v);
    }
    return b;
}

// Takes a copy, so the constants stay as they are. A closed ring stays closed and keeps its first
// point; just the winding changes.
Ring reversed(Ring r)
{
    std::reverse(r.begin(), r.end());
    return r;
}

// These three rely on kShell and kHole being defined above them, since namespace-scope objects in
// one file are initialised in order of definition.
const Ring kCwShell = reversed(kShell);
const Ring kCcwHole = reversed(kHole);
const Ring kCwShell2 = reversed(Ring{{21, 1}, {31, 1}, {31, 11}, {21, 11}, {21, 1}});

SgStatus from_record(const Bytes& b, SgShape* s)
{
    // An exact heap block, so that a read past the end is a real overrun.
    auto* copy = new unsigned char[b.size() ? b.size() : 1];
    if (!b.empty()) std::memcpy(copy, b.data(), b.size());
    // The block is freed right after the call while the tests go on using the shape, so the shape
    // must not keep pointers into the record.
    const SgStatus st = SgShapePolygonFromTrustedBinary(copy, static_cast<int32_t>(b.size()), s);
    delete[] copy;
    return st;
}

TEST(TrustedBinary, HolesJoinTheRingBeforeThem)
{
    auto s = unit_shape();
    ASSERT_EQ(0, from_record(record(5, {kCwShell, kCcwHole}), s.get()));
    EXPECT_EQ(SG_ENTITY_AREA, s->entity);
    EXPECT_EQ(10, s->numpts);
    EXPECT_TRUE(s->flags & SG_FLAG_TRUSTED);
    EXPECT_DOUBLE_EQ(96, area_of(s.get()));
    EXPECT_EQ(0, SgsShapeVerify(s.get()));

    // The second clockwise ring opens a new part: 15 points and a separator make 16, and the area
    // is 96 + 100.
    ASSERT_EQ(0, from_record(record(5, {kCwShell, kCcwHole, kCwShell2}), s.get()));
    EXPECT_EQ(SG_ENTITY_AREA | SG_ENTITY_MULTIPART, s->entity);
    EXPECT_EQ(16, s->numpts);
    EXPECT_DOUBLE_EQ(196, area_of(s.get()));
    EXPECT_EQ(0, SgsShapeVerify(s.get()));

    ASSERT_EQ(0, from_record(record(0x20000033, {kCwShell, kCwShell2}), s.get()));
    EXPECT_EQ(SG_ENTITY_AREA | SG_ENTITY_MULTIPART, s->entity);
    EXPECT_EQ(11, s->numpts);
}

TEST(TrustedBinary, ZAndMeasures)
{
    auto s = unit_shape();
    std::vector<double> z = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Entries 0 and 4 are the first and closing points of the shell, so one of them ends up at
    // index 0 whichever way the ring is read.
    std::vector<double> m(10, 7.0);
    m[0] = m[4] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_EQ(0, from_record(record(15, {kCwShell, kCcwHole}, z, m), s.get()));
    ASSERT_TRUE(s->zvalues && s->mvalues);
    // Rings are turned round: the first entry is the record's fifth point.
    EXPECT_EQ(5, s->zvalues[0]);
    EXPECT_EQ(-1, s->mvalues[0]);
    EXPECT_EQ(1, s->zmin);
    EXPECT_EQ(10, s->zmax);
    EXPECT_EQ(7, s->mmin);
    // The shape still holds measures from the call before; a record without them must leave
    // mvalues null.
    ASSERT_EQ(0, from_record(record(19, {kCwShell}, {1, 2, 3, 4, 5}), s.get()));
    EXPECT_TRUE(s->zvalues != nullptr);
    EXPECT_TRUE(s->mvalues == nullptr);
    // A NaN z is an error, while a NaN measure above just meant no measure.
    EXPECT_EQ(SG_COORD_OUT_OF_RANGE,
              from_record(record(19, {kCwShell}, {1, 2, std::numeric_limits<double>::quiet_NaN(), 4, 5}), s.get()));
}

TEST(TrustedBinary, BadRecords)
{
    auto s = unit_shape();
    // The hole comes first, so there is no earlier ring for it to join.
    EXPECT_EQ(SG_SHELL_NOT_ENCLOSING, from_record(record(5, {kCcwHole, kCwShell}), s.get()));
    EXPECT_EQ(SG_INVALID_ENTITY_TYPE, from_record(record(3, {kCwShell}), s.get()));
    EXPECT_EQ(SG_INVALID_PART_COUNT, from_record(record(5, {}), s.get()));
    struct Case {
        size_t at;  // byte offset of an int32 in the two-ring record
        int32_t value;
        SgStatus status;
    };
    // Type 0, box 4, k 36, n 40, starts 44 and 48, points 52.
    const Case cases[] = {
        {36, 0, SG_INVALID_PART_COUNT},         {36, 0x7FFFFFFF, SG_BUFFER_TOO_SMALL},
        {40, 0, SG_TOO_FEW_POINTS},             {40, 0x7FFFFFFF, SG_BUFFER_TOO_SMALL},
        {40, 0x10000001, SG_BUFFER_TOO_SMALL},  {44, 1, SG_INVALID_PART_OFFSET},
        {48, 1, SG_INVALID_PART_OFFSET},        {48, 9, SG_INVALID_PART_OFFSET},
        {48, -7, SG_INVALID_PART_OFFSET},
    };
    // Each case overwrites one integer of this valid record. The count 0x10000001 is chosen for
    // overflow: times 16 bytes per point it is 0x100000010, which wraps to 16 in 32 bits and would
    // look small enough to fit.
    const Bytes good = record(5, {kCwShell, kCcwHole});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Bytes b = good;
        std::memcpy(b.data() + c.at, &c.value, 4);
        EXPECT_EQ(c.status, from_record(b, s.get()));
    }
    // The whole record is 52 + 160 + 96 + 96 = 404 bytes. Every shorter prefix must be refused,
    // including the one of 212 bytes that ends neatly after the points, because this type calls
    // for z and measures too.
    const Bytes full = record(15, {kCwShell, kCcwHole}, std::vector<double>(10, 1), std::vector<double>(10, 1));
    for (size_t len = 0; len < full.size(); ++len)
        EXPECT_EQ(SG_BUFFER_TOO_SMALL, from_record(Bytes(full.begin(), full.begin() + static_cast<long>(len)), s.get()))
            << len;
    // A null buffer is reported as a bad pointer even at size 0, whereas the empty but non-null
    // block in the loop above is reported as too small.
    EXPECT_EQ(SG_INVALID_POINTER, SgShapePolygonFromTrustedBinary(nullptr, 0, s.get()));
}

TEST(TrustedBinary, RecordsOfTheShapeBufferWriterReadBack)
{
    const char* texts[] = {
        "POLYGON ((1 1, 9 1, 9 9, 1 9, 1 1), (3 3, 3 5, 5 5, 5 3, 3 3))",
        "MULTIPOLYGON ZM (((1 1 1 1, 9 1 2 2, 9 9 3 3, 1 9 4 4, 1 1 1 1)), ((11 1 1 1, 19 1 1 1,"
        " 19 9 1 1, 11 9 1 1, 11 1 1 1), (13 3 1 1, 13 5 1 1, 15 5 1 1, 15 3 1 1, 13 3 1 1)))",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto s = unit_shape(), t = unit_shape();
        int32_t found = 0, size = 0, written = 0;
        ASSERT_EQ(0, SgShapeFromText(0, text, &found, s.get()));
        ASSERT_EQ(0, SgShapeGetBinarySize(s.get(), &size));
        Bytes b(static_cast<size_t>(size));
        ASSERT_EQ(0, SgShapeToBinary(s.get(), size, &written, b.data()));
        // The buffer is cut to the bytes actually written, so the reader is given the record's
        // exact length.
        b.resize(static_cast<size_t>(written));
        ASSERT_EQ(0, from_record(b, t.get()));
        char a[512], c[512];
        ASSERT_EQ(0, SgShapeToText(s.get(), 0, sizeof a, a));
        ASSERT_EQ(0, SgShapeToText(t.get(), 0, sizeof c, c));
        // Equal text means that points, z, measures and part structure survive, and also the order
        // of points in each ring: the winding is turned for the record and turned back on reading.
        EXPECT_STREQ(a, c);
    }
}

TEST(TrustedBinary, GetIntegerCountsBytes)
{
    const unsigned char bytes[8] = {0, 0, 0, 7, 1, 0, 0, 0};
    const unsigned char* cursor = bytes;
    int32_t v[2] = {0, 0};
    // The second argument picks the byte order: 0 reads the most significant byte first (0 0 0 7
    // is 7), 1 the least significant first (1 0 0 0 is 1). The result is the number of bytes read,
    // 4, not the number of integers, and the cursor moves on by as much, so the second call starts
    // at byte 4.
    EXPECT_EQ(4, S_GetInteger(&cursor, 0, 1, v));
    EXPECT_EQ(7, v[0]);
    EXPECT_EQ(4, S_GetInteger(&cursor, 1, 1, v + 1));
    EXPECT_EQ(1, v[1]);
    EXPECT_EQ(bytes + 8, cursor);
}

}  // namespace
