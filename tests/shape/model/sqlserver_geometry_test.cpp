// SQL Server geometry: exact bytes of the short forms, the nil shape and the figure and shape
// tables of multipart shapes; round trips of every shape kind with z and measures and with
// swapped axes; and serialisations cut short or crafted with lying counts and offsets, which
// must answer an error without reading past the bytes given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model_fixtures.h"
#include "shape/model/sqlserver_geometry.h"
#include "shape/model/wkt.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A shape whose coordinate reference keeps whole plane values exactly (origin 0, units 1).
sgtest::ShapePtr unit_shape()
{
    // The local reference may go away on return because the new shape keeps its own copy of the
    // values.
    auto cr = sgtest::make_coordref();
    cr->falsex = cr->falsey = cr->falsez = cr->falsem = 0;
    cr->xyunits = cr->zunits = cr->munits = 1;
    return sgtest::make_shape(cr.get());
}

sgtest::ShapePtr from_text(const char* text)
{
    auto s = unit_shape();
    int32_t found = 0;
    // EXPECT is used since ASSERT returns without a value and so compiles only in void functions.
    // After a failed parse the test carries on with whatever shape is left.
    EXPECT_EQ(0, SgShapeFromText(0, text, &found, s.get())) << text;
    return s;
}

Bytes write(SgShape* s, int32_t swap = 0, int32_t srid = 4326)
{
    int32_t size = 0;
    // The size is an upper bound, not the exact length. The buffer is allocated to it and then cut
    // to the count the writer reports, so tests that look at the end of the bytes see the real
    // end.
    EXPECT_EQ(0, SgShapeGetSqlServerSize(s, &size));
    Bytes out(static_cast<size_t>(size));
    int32_t written = 0;
    EXPECT_EQ(0, SgShapeToSqlServer(s, srid, swap, size, &written, out.data()));
    out.resize(static_cast<size_t>(written));
    return out;
}

std::string text_of(SgShape* s)
{
    char buf[1024];
    EXPECT_EQ(0, SgShapeToText(s, 0, sizeof buf, buf));
    return buf;
}

// Reads from a heap block of exactly the given bytes, so a read past the end is a real overrun.
SgStatus read(const Bytes& b, SgShape* s, int options = 0, int32_t swap = 0)
{
    // An empty input still gets a block of one byte, while the length passed is 0. The copy is
    // skipped then because data() of an empty vector may be null.
    auto* copy = new unsigned char[b.size() ? b.size() : 1];
    if (!b.empty()) std::memcpy(copy, b.data(), b.size());
    const SgStatus st = SgShapeFromSqlServerEx(copy, static_cast<int32_t>(b.size()), swap, options, s);
    delete[] copy;
    return st;
}

int32_t i32_at(const Bytes& b, size_t at)
{
    int32_t v = 0;
    // Fields sit at unaligned offsets, as the header has 6 bytes and a figure entry 5, so they are
    // copied out rather than read through a cast pointer. The value is taken in the host's byte
    // order, which must be little-endian to match the format.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

double f64_at(const Bytes& b, size_t at)
{
    double v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

void put_i32(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// One entry of the shape table: the index of the enclosing shape or -1 at the top, the index of
// its first entry in the figure table, and the type code.
struct Record {
    int32_t parent, first_figure;
    int type;
    bool operator==(const Record&) const = default;
};

// The figure attributes and shape records of a long-form serialisation of n points.
void tables(const Bytes& b, int dims, std::vector<int>& attributes, std::vector<Record>& records)
{
    // The point count follows 4 bytes of srid, one of version and one of flags. Only the long form
    // has it, so this helper must not be given a single point or a single segment.
    const int32_t n = i32_at(b, 6);
    // Each point takes 8 bytes per dimension. With 5 points and 2 dimensions the figure count is
    // at 10 + 80 = 90.
    size_t at = 10 + static_cast<size_t>(n) * 8 * dims;
    const int32_t f = i32_at(b, at);
    at += 4;
    // A figure entry is an attribute byte followed by a 4-byte point offset. Only the attribute is
    // collected.
    for (int32_t i = 0; i < f; ++i, at += 5) attributes.push_back(b[at]);
    const int32_t s = i32_at(b, at);
    at += 4;
    for (int32_t i = 0; i < s; ++i, at += 9)
        records.push_back({i32_at(b, at), i32_at(b, at + 4), static_cast<signed char>(b[at + 8])});
    // The walk must end exactly at the last byte, which rules out trailing bytes as well as a
    // table that is too short.
    EXPECT_EQ(b.size(), at);
}

TEST(SqlServerWrite, PointWithZIsTheSinglePointForm)
{
    auto s = from_text("POINT Z (10 20 30)");
    const Bytes b = write(s.get(), 0, 4326);
    // The short form has no counts or tables: 6 bytes of header and three doubles make 30.
    ASSERT_EQ(30u, b.size());
    EXPECT_EQ(4326, i32_at(b, 0));
    EXPECT_EQ(1, b[4]);
    // 0x0D joins the bits for z (0x01), valid (0x04) and single point (0x08).
    EXPECT_EQ(0x0D, b[5]);
    EXPECT_EQ(10.0, f64_at(b, 6));
    EXPECT_EQ(20.0, f64_at(b, 14));
    EXPECT_EQ(30.0, f64_at(b, 22));
}

TEST(SqlServerWrite, TwoPointLineIsTheSingleSegmentForm)
{
    auto s = from_text("LINESTRING (1 2, 3 4)");
    const Bytes b = write(s.get());
    // 6 bytes of header and two points of 16 make 38. The flags 0x14 join single segment (0x10)
    // and valid (0x04).
    ASSERT_EQ(38u, b.size());
    EXPECT_EQ(0x14, b[5]);
    auto t = unit_shape();
    ASSERT_EQ(0, read(b, t.get()));
    EXPECT_EQ(SG_ENTITY_SIMPLE_LINE, t->entity);
    EXPECT_EQ(text_of(s.get()), text_of(t.get()));
}

TEST(SqlServerWrite, NilShape)
{
    auto s = unit_shape();
    const Bytes b = write(s.get(), 0, 7);
    // After srid 7, version 1 and the valid flag come no points, no figures and one shape record.
    // That record has parent -1, first figure -1 and the collection type 7.
    const Bytes expected = {7,    0,    0,    0,    1, 0x04, 0, 0, 0, 0, 0, 0, 0, 0,
                            1,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 7};
    EXPECT_EQ(expected, b);
    // The target starts out as a point so that the read has to clear it, not just leave it
    // untouched.
    auto t = from_text("POINT (1 2)");
    ASSERT_EQ(0, read(b, t.get()));
    EXPECT_EQ(SG_ENTITY_NIL, t->entity);
}

TEST(SqlServerWrite, FiguresAndShapesOfMultipartShapes)
{
    struct Case {
        const char* text;
        std::vector<int> attributes;
        std::vector<Record> records;
    };
    // Attribute 1 marks a point or line figure, 2 an outer ring and 0 a hole. In a multipart shape
    // record 0 is the whole, with parent -1, and the others point back to it. The second polygon
    // starts at figure 2 because the first uses figures 0 and 1, while a lone polygon with a hole
    // needs just one record.
    const Case cases[] = {
        {"MULTIPOINT ((1 1), (2 2), (3 3))", {1, 1, 1}, {{-1, 0, 4}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1}}},
        {"MULTILINESTRING ((1 1, 2 2, 3 1), (5 5, 6 6))", {1, 1}, {{-1, 0, 5}, {0, 0, 2}, {0, 1, 2}}},
        {"POLYGON ((1 1, 9 1, 9 9, 1 9, 1 1), (3 3, 3 5, 5 5, 5 3, 3 3))", {2, 0}, {{-1, 0, 3}}},
        {"MULTIPOLYGON (((1 1, 9 1, 9 9, 1 9, 1 1), (3 3, 3 5, 5 5, 5 3, 3 3)),"
         " ((11 1, 19 1, 19 9, 11 9, 11 1), (13 3, 13 5, 15 5, 15 3, 13 3)))",
         {2, 0, 2, 0}, {{-1, 0, 6}, {0, 0, 3}, {0, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = from_text(c.text);
        int32_t size = 0;
        ASSERT_EQ(0, SgShapeGetSqlServerSize(s.get(), &size));
        const Bytes b = write(s.get());
        // For these long forms the announced size is exact. The one-point multipoint below is a
        // case where it is not.
        EXPECT_EQ(static_cast<size_t>(size), b.size());
        EXPECT_EQ(0x04, b[5]);
        std::vector<int> attributes;
        std::vector<Record> records;
        tables(b, 2, attributes, records);
        EXPECT_EQ(c.attributes, attributes);
        EXPECT_EQ(c.records, records);
    }
}

TEST(SqlServerWrite, OnePointMultipointTakesTheShortFormButSizesTheLongOne)
{
    auto s = from_text("MULTIPOINT ((5 6))");
    // The type is set by hand so that the shape is surely multipart while it holds a single point.
    s->entity = SG_ENTITY_POINT | SG_ENTITY_MULTIPART;
    int32_t size = 0;
    ASSERT_EQ(0, SgShapeGetSqlServerSize(s.get(), &size));
    // Header, point count, point, figure count, figure, shape count and record add up to 48. The
    // writer then picks the short form of 6 + 16 = 22 bytes, so a caller must go by the written
    // count and not by the size.
    EXPECT_EQ(6 + 4 + 16 + 4 + 5 + 4 + 9, size);
    const Bytes b = write(s.get());
    ASSERT_EQ(22u, b.size());
    EXPECT_EQ(0x0C, b[5]);
}

TEST(SqlServerWrite, BufferTooSmallWritesNothing)
{
    auto s = from_text("LINESTRING (1 2, 3 4, 5 5)");
    // The -1 and the 0xAA filling below are markers: if either changes, the writer touched its
    // outputs before it checked the buffer size. The buffer is announced one byte short of the
    // size needed.
    int32_t size = 0, written = -1;
    ASSERT_EQ(0, SgShapeGetSqlServerSize(s.get(), &size));
    Bytes out(static_cast<size_t>(size), 0xAA);
    EXPECT_EQ(SG_BUFFER_TOO_SMALL, SgShapeToSqlServer(s.get(), 0, 0, size - 1, &written, out.data()));
    EXPECT_EQ(-1, written);
    EXPECT_EQ(Bytes(out.size(), 0xAA), out);
    EXPECT_EQ(SG_INVALID_POINTER, SgShapeToSqlServer(s.get(), 0, 0, size, nullptr, out.data()));
    EXPECT_EQ(SG_INVALID_SHAPE_OBJECT, SgShapeToSqlServer(nullptr, 0, 0, size, &written, out.data()));
    EXPECT_EQ(SG_INVALID_POINTER, SgShapeGetSqlServerSize(s.get(), nullptr));
}

// The list mixes single-point, single-segment and long forms, with and without z and measures. The
// truncation test runs over it too, so a new entry is also cut at every length there.
const char* const kRoundTrips[] = {
    "POINT (1 2)",
    "POINT ZM (1 2 3 4)",
    "MULTIPOINT M ((1 1 7), (2 2 8), (3 3 9))",
    "LINESTRING Z (1 1 1, 2 5 2, 7 3 3)",
    "LINESTRING M (1 1 5, 9 9 6)",
    "MULTILINESTRING ((1 1, 2 2, 3 1), (5 5, 6 6))",
    "POLYGON ((1 1, 9 1, 9 9, 1 9, 1 1), (3 3, 3 5, 5 5, 5 3, 3 3))",
    "POLYGON ZM ((1 1 1 1, 9 1 2 2, 9 9 3 3, 1 9 4 4, 1 1 1 1))",
    "MULTIPOLYGON (((1 1, 9 1, 9 9, 1 9, 1 1), (3 3, 3 5, 5 5, 5 3, 3 3)),"
    " ((11 1, 19 1, 19 9, 11 9, 11 1)))",
};

TEST(SqlServerRead, RoundTripsWithAndWithoutSwapAndTrust)
{
    for (const char* text : kRoundTrips) {
        SCOPED_TRACE(text);
        auto s = from_text(text);
        const std::string expected = text_of(s.get());
        // Each text is read with and without the trusted option, once with plain axes and once
        // swapped on both sides, where the two swaps cancel out. Each read gets a new shape so
        // that nothing is left over from the one before.
        for (const int options : {0, SG_SQLSERVER_TRUSTED}) {
            auto t = unit_shape();
            const Bytes b = write(s.get());
            ASSERT_EQ(0, read(b, t.get(), options));
            EXPECT_EQ(expected, text_of(t.get()));
            // Trusted input skips the simple-line test: lines of the long form come back as
            // plain lines.
            const int base = s->entity & 0xFF;
            // The bit 0x10 marks the single-segment form. A line of two points cannot cross
            // itself, so it stays a simple line without the test that trusted reading skips.
            const bool segment = b[5] & 0x10;
            // Only the low byte with the base type is replaced. The higher bits, multipart among
            // them, must survive.
            const int expected_entity = options && base == SG_ENTITY_SIMPLE_LINE && !segment
                                            ? (s->entity & ~0xFF) | SG_ENTITY_LINE
                                            : s->entity;
            EXPECT_EQ(expected_entity, t->entity);
            auto u = unit_shape();
            const Bytes swapped = write(s.get(), SG_SQLSERVER_SWAP_XY);
            ASSERT_EQ(0, read(swapped, u.get(), options, SG_SQLSERVER_SWAP_XY));
            EXPECT_EQ(expected, text_of(u.get()));
        }
    }
}

TEST(SqlServerRead, SwapOnOneSideExchangesTheAxes)
{
    // x and y differ in each point, as a swap could not be seen otherwise.
    auto s = from_text("MULTIPOINT ((1 2), (3 4))");
    auto t = unit_shape();
    ASSERT_EQ(0, read(write(s.get()), t.get(), 0, SG_SQLSERVER_SWAP_XY));
    EXPECT_EQ(text_of(from_text("MULTIPOINT ((2 1), (4 3))").get()), text_of(t.get()));
}

TEST(SqlServerRead, CollectionTypeOfAShapeWithPointsIsRefused)
{
    Bytes b = write(from_text("MULTIPOINT ((1 1), (2 2))").get());
    // Two points give three records of 9 bytes, and the type is the last byte of a record. This
    // one is therefore the type of the second point.
    b.back() = 7;  // the last element record: only the first record counts
    auto t = unit_shape();
    EXPECT_EQ(0, read(b, t.get()));
    // Going back three records and forward 8 bytes reaches the type of record 0. Type 7 is
    // accepted for the nil shape, which has no points, but not here.
    b[b.size() - 3 * 9 + 8] = 7;  // the collection record
    EXPECT_EQ(SG_INVALID_ENTITY_TYPE, read(b, t.get()));
}

TEST(SqlServerRead, EveryTruncationIsAnError)
{
    for (const char* text : kRoundTrips) {
        SCOPED_TRACE(text);
        const Bytes whole = write(from_text(text).get());
        // The lengths run from 0 to one byte short of the whole, so the cuts fall inside the
        // header, the counts, the points and both tables. The read must fail for each, and a fresh
        // shape keeps the runs apart.
        for (size_t len = 0; len < whole.size(); ++len) {
            auto t = unit_shape();
            EXPECT_NE(0, read(Bytes(whole.begin(), whole.begin() + static_cast<long>(len)), t.get()))
                << len;
        }
    }
}

TEST(SqlServerRead, CraftedCountsAndOffsets)
{
    // MULTILINESTRING ((1 1, 2 2, 3 1), (5 5, 6 6)): n at 6, points at 10, f at 90, figures at
    // 94 (offsets at 95 and 100), s at 104.
    const Bytes good = write(from_text("MULTILINESTRING ((1 1, 2 2, 3 1), (5 5, 6 6))").get());
    // These checks pin the layout the patches rely on: 10 + 5 * 16 = 90 and 94 + 2 * 5 = 104. If
    // the writer changed its layout, the cases would otherwise patch the wrong bytes.
    ASSERT_EQ(5, i32_at(good, 6));
    ASSERT_EQ(2, i32_at(good, 90));
    ASSERT_EQ(3, i32_at(good, 100));
    ASSERT_EQ(3, i32_at(good, 104));
    struct Case {
        size_t at;
        int32_t value;
        SgStatus status;
    };
    // The count 0x10000001 times 16 bytes is 0x100000010, which a 32-bit product cuts to 16, so a
    // wrapped size would seem to fit. With 5 points an offset may be at most 4, the first must be
    // 0 and each must be above the one before.
    const Case cases[] = {
        {6, 0x7FFFFFFF, SG_BUFFER_TOO_SMALL},    // n beyond the bytes
        {6, 0x10000001, SG_BUFFER_TOO_SMALL},    // n whose byte size wraps 32 bits
        {90, 0x7FFFFFFF, SG_BUFFER_TOO_SMALL},   // f beyond the bytes
        {104, 0x7FFFFFFF, SG_BUFFER_TOO_SMALL},  // s beyond the bytes
        {104, 0, SG_INVALID_PART_COUNT},         // no shape record
        {100, 5, SG_INVALID_PART_OFFSET},        // figure at the point count
        {100, 0x7FFFFFFF, SG_INVALID_PART_OFFSET},
        {100, 0, SG_INVALID_PART_OFFSET},        // figure not rising
        {100, -3, SG_INVALID_PART_OFFSET},
        {95, 1, SG_INVALID_PART_OFFSET},         // first figure not at point 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // Each case patches a new copy, so exactly one field is wrong and the status can be tied
        // to it.
        Bytes b = good;
        put_i32(b, c.at, c.value);
        auto t = unit_shape();
        EXPECT_EQ(c.status, read(b, t.get()));
    }
    auto t = unit_shape();
    // The unpatched bytes must read well, which shows that the errors above come from the patches
    // alone.
    EXPECT_EQ(0, read(good, t.get()));
    EXPECT_EQ(SG_INVALID_POINTER, SgShapeFromSqlServer(nullptr, 0, 0, t.get()));
    EXPECT_EQ(SG_INVALID_SHAPE_OBJECT, SgShapeFromSqlServer(good.data(), 38, 0, nullptr));
}

TEST(SqlServerRead, AreaWithRingsTurnedRoundReadsBack)
{
    // The same polygon written with both rings running the other way round reads back as
    // the polygon itself.
    auto s = from_text("POLYGON ((1 1, 9 1, 9 9, 1 9, 1 1), (3 3, 3 5, 5 5, 5 3, 3 3))");
    // Only the point array is changed. The figure offsets 0 and 5 still hold because each ring
    // keeps its place and its length.
    Bytes b = write(s.get());
    const int32_t n = i32_at(b, 6);
    // Reverse each ring of 5 points in the point array.
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0, j = 4; i < j; ++i, --j) {
            unsigned char tmp[16];
            // A point takes 16 bytes from offset 10, so the second ring starts at 10 + 16 * 5 =
            // 90. Points 0 and 4 change places, then 1 and 3, and point 2 stays. The ring remains
            // closed because its first and last points are equal.
            unsigned char* a = b.data() + 10 + 16 * (ring * 5 + i);
            unsigned char* c = b.data() + 10 + 16 * (ring * 5 + j);
            std::memcpy(tmp, a, 16);
            std::memcpy(a, c, 16);
            std::memcpy(c, tmp, 16);
        }
    ASSERT_EQ(10, n);
    auto t = unit_shape();
    ASSERT_EQ(0, read(b, t.get()));
    // Equal texts show that the reader puts the rings back into its own direction instead of
    // keeping the order of the bytes.
    EXPECT_EQ(text_of(s.get()), text_of(t.get()));
}

}  // namespace
