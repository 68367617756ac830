// Shape buffer: type codes and sizes by dimensions, nil and one-point multipoints, ring
// direction, part start indices and counts that lie about the bytes, and records compared byte
// for byte with .shp files written by GDAL's ogr2ogr from the same well-known text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model_fixtures.h"
#include "shape/kernel/sg_clean.h"
#include "shape/model/sg_accessors.h"
#include "shape/model/shape_buffer.h"
#include "shape/model/wkt.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Every round trip in these tests goes through this grid: all four offsets are -1000 and all three
// scales 1000, so the small whole-number ordinates used here, negative or positive, come back as
// exactly the same doubles.
sgtest::ShapePtr unit_shape()
{
    auto cr = sgtest::make_coordref();
    cr->falsex = cr->falsey = cr->falsez = cr->falsem = -1000;
    cr->xyunits = cr->zunits = cr->munits = 1000;
    return sgtest::make_shape(cr.get());
}

// A parse failure is recorded by EXPECT_EQ with the text in the message, but the shape is still
// returned, so the calling test runs on and may report further failures that stem from the first.
sgtest::ShapePtr from_text(const char* text)
{
    auto s = unit_shape();
    int32_t found = 0;
    EXPECT_EQ(0, SgShapeFromText(0, text, &found, s.get())) << text;
    return s;
}

// Asks for the size first and allocates exactly that, so the writer gets no slack to hide a wrong
// size in.
Bytes write(SgShape* s)
{
    int32_t size = 0;
    EXPECT_EQ(0, SgShapeGetBinarySize(s, &size));
    Bytes out(static_cast<size_t>(size));
    int32_t written = 0;
    EXPECT_EQ(0, SgShapeToBinary(s, size, &written, out.data()));
    EXPECT_EQ(size, written);
    // One byte less must be refused. A nonzero size is required because size - 1 would otherwise
    // be negative. The refused call gets the same buffer that is returned, so bytes it altered
    // would surface in the callers' comparisons.
    if (size > 0) {
        EXPECT_EQ(SG_BUFFER_TOO_SMALL, SgShapeToBinary(s, size - 1, &written, out.data()));
    }
    return out;
}

// Reads in the host's byte order, which matches the little-endian records on a little-endian
// machine. There is no bounds check: at + 4 must not pass the end of b.
int32_t i32(const Bytes& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Doubles in these records start at offsets such as 4, 20 or 52, which are not multiples of 8, so
// the value is copied out rather than read through a cast pointer.
double f64(const Bytes& b, size_t at)
{
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}
// Overwrites four bytes in place and does not grow b, so the vector must already have its full
// size.
void put_i32(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST(ShapeBuffer, TypeCodesAndSizesByDimensions)
{
    // A point is 4 + 16 = 20 bytes and each of Z and M adds 8. A multipoint is 40 + 16n, a line or
    // area 44 + 4k + 16n for k parts, and there each of Z and M adds a 16-byte range plus 8n. For
    // the ZM line, k = 2 and n = 4: 44 + 8 + 64 + 2 * (16 + 32) = 212.
    const struct { const char* text; int32_t type; size_t size; } cases[] = {
        {"POINT (1 2)", 1, 20},          {"POINT Z (1 2 3)", 9, 28},
        {"POINT M (1 2 3)", 21, 28},     {"POINT ZM (1 2 3 4)", 11, 36},
        {"MULTIPOINT (1 2, 3 4)", 8, 72}, {"MULTIPOINT Z (1 2 3, 3 4 5)", 20, 104},
        {"LINESTRING (1 2, 3 4)", 3, 80}, {"LINESTRING M (1 2 3, 3 4 5)", 23, 112},
        {"MULTILINESTRING ZM ((1 2 3 4, 3 4 5 6), (5 5 1 1, 6 6 1 1))", 13, 76 + 4 * 2 + 32 * 4},
        {"POLYGON Z ((0 0 1, 1 0 1, 1 1 1, 0 0 1))", 19, 44 + 4 + 24 * 4 + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = from_text(c.text);
        const Bytes b = write(s.get());
        EXPECT_EQ(c.size, b.size());
        EXPECT_EQ(c.type, i32(b, 0));
        auto back = unit_shape();
        // Starts at a value that is no type code, so a match below proves the reader stored it.
        int32_t type = -1;
        ASSERT_EQ(0, SgShapeFromBinary(b.data(), static_cast<int32_t>(b.size()), &type, back.get()));
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(b, write(back.get()));
    }
    auto m = from_text("POINT M (1 2 3)");
    // Without Z the measure follows y directly: type at 0, x at 4, y at 12, m at 20.
    EXPECT_EQ(3.0, f64(write(m.get()), 20));
}

TEST(ShapeBuffer, NilAndOnePointMultipoint)
{
    auto nil = unit_shape();
    const Bytes b = write(nil.get());
    EXPECT_EQ(Bytes({0, 0, 0, 0}), b);
    // The target holds a point beforehand, so a nil result shows that reading replaces the old
    // contents.
    auto back = from_text("POINT (1 2)");
    int32_t type = -1;
    ASSERT_EQ(0, SgShapeFromBinary(b.data(), 4, &type, back.get()));
    EXPECT_EQ(0, type);
    EXPECT_EQ(SG_ENTITY_NIL, back->entity);

    // 40 bytes up to and including the count, plus one 16-byte point. The box stays zero although
    // the point is (5, 6), so the reader has to accept a box that does not match its points.
    Bytes one(56, 0);
    put_i32(one, 0, 8);
    put_i32(one, 36, 1);
    const double xy[2] = {5, 6};
    std::memcpy(one.data() + 40, xy, 16);
    ASSERT_EQ(0, SgShapeFromBinary(one.data(), 56, &type, back.get()));
    // The multipart bit must survive with a single point, since it is what tells this shape from a
    // plain point.
    EXPECT_EQ(SG_ENTITY_POINT | SG_ENTITY_MULTIPART, back->entity);
    EXPECT_EQ(1, back->numpts);
}

TEST(ShapeBuffer, RingsAreWrittenClockwiseWithHolesCounterClockwise)
{
    // The text runs the other way round from the record: outer ring counter-clockwise, hole
    // clockwise. Both must therefore be reversed on writing.
    auto s = from_text("POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 4, 4 4, 4 2, 2 2))");
    const Bytes b = write(s.get());
    ASSERT_EQ(5, i32(b, 0));
    ASSERT_EQ(2, i32(b, 36));
    const int32_t n = i32(b, 40), second = i32(b, 48);
    // Shoelace sum over points first to end - 1, positive for counter-clockwise. With two part
    // starts the points begin at 44 + 8 = 52; p and p + 8 are x and y, p + 16 and p + 24 those of
    // the next point. No edge is added from last to first, so the ring must repeat its start
    // point.
    const auto signed_area = [&](int32_t first, int32_t end) {
        double a = 0;
        for (int32_t i = first; i + 1 < end; ++i) {
            const size_t p = 52 + 16 * static_cast<size_t>(i);
            a += f64(b, p) * f64(b, p + 24) - f64(b, p + 16) * f64(b, p + 8);
        }
        return a / 2;
    };
    // The 10 by 10 outer ring gives -100, clockwise; the 2 by 2 hole gives +4.
    EXPECT_EQ(-100.0, signed_area(0, second));
    EXPECT_EQ(4.0, signed_area(second, n));
}

// A two-part line of four points: type 3, box, k = 2, n = 4, starts, points.
Bytes two_part_line(int32_t start0, int32_t start1)
{
    // 44 + 8 + 64 = 116 bytes, the size the refusal cases pass. The box is left zero.
    Bytes b(44 + 8 + 64, 0);
    put_i32(b, 0, 3);
    put_i32(b, 36, 2);
    put_i32(b, 40, 4);
    put_i32(b, 44, start0);
    put_i32(b, 48, start1);
    const double xy[8] = {1, 1, 2, 2, 3, 1, 4, 2};
    std::memcpy(b.data() + 52, xy, 64);
    return b;
}

TEST(ShapeBuffer, BadCountsAndOffsetsAreRefused)
{
    int32_t type = -1;
    auto s = unit_shape();
    // The unmodified record must load first; otherwise the refusals below could come from
    // something other than the one change each case makes.
    const Bytes good = two_part_line(0, 2);
    ASSERT_EQ(0, SgShapeFromBinary(good.data(), static_cast<int32_t>(good.size()), &type, s.get()));
    EXPECT_EQ(SG_ENTITY_SIMPLE_LINE | SG_ENTITY_MULTIPART, s->entity);

    // Starts (0, 1) and (0, 3) leave a part with one point, (1, 2) does not begin at 0. Size 40
    // ends just before the point count. The huge counts test for overflow: 4 * 0x7FFFFFFF wraps to
    // -4 in 32 bits, and 44 - 4 + 64 = 104 would seem to fit in 116. For type 8 offset 36 holds
    // the point count, so -5 there is a negative number of points.
    const struct { Bytes bytes; int32_t size; SgStatus status; } cases[] = {
        {two_part_line(0, 1), 116, SG_INVALID_PART_OFFSET},
        {two_part_line(1, 2), 116, SG_INVALID_PART_OFFSET},
        {two_part_line(0, 3), 116, SG_INVALID_PART_OFFSET},
        {two_part_line(0, -2), 116, SG_INVALID_PART_OFFSET},
        {good, 115, SG_BUFFER_TOO_SMALL},
        {good, 40, SG_BUFFER_TOO_SMALL},
        {good, 3, SG_BUFFER_TOO_SMALL},
        {[] { Bytes b = two_part_line(0, 2); put_i32(b, 36, 0); return b; }(), 116, SG_INVALID_PART_COUNT},
        {[] { Bytes b = two_part_line(0, 2); put_i32(b, 40, 0); return b; }(), 116, SG_TOO_FEW_POINTS},
        {[] { Bytes b = two_part_line(0, 2); put_i32(b, 40, 1300000000); return b; }(), 116, SG_BUFFER_TOO_SMALL},
        {[] { Bytes b = two_part_line(0, 2); put_i32(b, 36, 0x7FFFFFFF); return b; }(), 116, SG_BUFFER_TOO_SMALL},
        {[] { Bytes b = two_part_line(0, 2); put_i32(b, 0, 8); put_i32(b, 36, -5); return b; }(), 116, SG_BUFFER_TOO_SMALL},
        {[] { Bytes b = two_part_line(0, 2); put_i32(b, 0, 7); return b; }(), 116, SG_INVALID_ENTITY_TYPE},
        {[] { Bytes b = two_part_line(0, 2); double nan = std::nan(""); std::memcpy(b.data() + 52, &nan, 8); return b; }(), 116, SG_COORD_OUT_OF_RANGE},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // A filled shape and a type of -1 show both halves of the failure rule: the type is left
        // untouched, while the shape is emptied to nil.
        auto t = from_text("POINT (1 2)");
        type = -1;
        EXPECT_EQ(cases[i].status, SgShapeFromBinary(cases[i].bytes.data(), cases[i].size, &type, t.get()));
        EXPECT_EQ(-1, type);
        EXPECT_EQ(SG_ENTITY_NIL, t->entity);
    }
}

// An area record (type 5) of the given rings, each ring one buffer part; the box is left 0.
Bytes area_record(const std::vector<std::vector<SgSimplePoint>>& rings)
{
    int32_t n = 0;
    for (const auto& r : rings) n += static_cast<int32_t>(r.size());
    const auto k = static_cast<int32_t>(rings.size());
    // Sized in full up front, because the writes below only overwrite.
    Bytes b(44 + 4 * static_cast<size_t>(k) + 16 * static_cast<size_t>(n), 0);
    put_i32(b, 0, 5);
    put_i32(b, 36, k);
    put_i32(b, 40, n);
    size_t at = 44 + 4 * static_cast<size_t>(k);
    int32_t start = 0;
    for (int32_t i = 0; i < k; ++i) {
        put_i32(b, 44 + 4 * static_cast<size_t>(i), start);
        for (const SgSimplePoint& q : rings[static_cast<size_t>(i)]) {
            // Copies the point as 16 raw bytes, which relies on SgSimplePoint starting with x and
            // y as adjacent doubles.
            std::memcpy(b.data() + at, &q, 16);
            at += 16;
        }
        // Each start is the number of points in the rings before it: two rings of five give 0 and
        // 5.
        start += static_cast<int32_t>(rings[static_cast<size_t>(i)].size());
    }
    return b;
}

// Two clockwise squares that overlap: verification refuses them with a repairable status, which
// stands without the clean flag; with it (as SgShapeFromBinary sets it) they unite.
TEST(ShapeBuffer, OverlappingRingsAreCleanedWhenAsked)
{
    const Bytes b = area_record({{{1, 1}, {1, 11}, {11, 11}, {11, 1}, {1, 1}},
                                 {{6, 6}, {6, 16}, {16, 16}, {16, 6}, {6, 6}}});
    const auto size = static_cast<int32_t>(b.size());
    int32_t type = -1;
    auto refused = unit_shape();
    const SgStatus st = SgShapeFromBinaryEx(b.data(), size, &type, refused.get(), 0, 0, 0);
    EXPECT_TRUE(SgsIsCleanableStatus(st)) << st;
    EXPECT_EQ(-1, type);

    // Both entry points must give the same union: 0 goes through SgShapeFromBinary, 1 through the
    // extended call with its last two arguments set.
    for (const int report : {0, 1}) {
        SCOPED_TRACE(report);
        auto s = unit_shape();
        ASSERT_EQ(0, report ? SgShapeFromBinaryEx(b.data(), size, &type, s.get(), 0, 1, 1)
                            : SgShapeFromBinary(b.data(), size, &type, s.get()));
        EXPECT_EQ(5, type);
        EXPECT_EQ(SG_ENTITY_AREA, s->entity);
        double area = 0;
        ASSERT_EQ(0, SgShapeGetArea(s.get(), 0, &area));
        // 100 + 100 less the shared square from 6 to 11, which is 25, leaves 175. The united
        // outline has eight corners, and the repeated start point makes nine.
        EXPECT_DOUBLE_EQ(175, area);
        EXPECT_EQ(9, s->numpts);
    }
}

// The first record of the .shp file that ogr2ogr writes for one well-known text.
Bytes gdal_record(const std::string& wkt, const char* geometry_type)
{
    // A writable array, since mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/shpbufXXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string d = dir;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // ogr2ogr starts. The text is quoted because its commas would otherwise split the CSV field.
    std::ofstream(d + "/in.csv") << "id,WKT\n1,\"" << wkt << "\"\n";
    const std::string cmd = "ogr2ogr -q " + d + "/out.shp " + d + "/in.csv -nlt " +
                            geometry_type + " >/dev/null 2>&1";
    Bytes rec;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream f(d + "/out.shp", std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // A 100-byte file header and an 8-byte record header precede the contents. The length at
        // bytes 104 to 107 is big-endian, unlike the record itself, and counts 16-bit words, hence
        // the doubling.
        if (file.size() >= 108) {
            const size_t words = (size_t{file[104]} << 24) | (size_t{file[105]} << 16) |
                                 (size_t{file[106]} << 8) | file[107];
            if (file.size() >= 108 + 2 * words) rec.assign(file.begin() + 108, file.begin() + 108 + 2 * words);
        }
    }
    // Runs whether or not the conversion worked; a failure reaches the caller as an empty record.
    std::system(("rm -rf " + d).c_str());
    return rec;
}

TEST(ShapeBuffer, RecordsAgreeWithGdal)
{
    if (std::system("command -v ogr2ogr >/dev/null 2>&1") != 0) GTEST_SKIP() << "ogr2ogr not installed";
    // Z without M is left out: the writer uses codes such as 9, 19 and 20 for it, which the .shp
    // format does not define.
    const struct { const char* wkt; const char* ogr_type; int32_t type; } cases[] = {
        {"POINT (1 2)", "POINT", 1},
        {"MULTIPOINT ((1 2),(3 4))", "MULTIPOINT", 8},
        {"LINESTRING (1 2,3 4,5 7)", "LINESTRING", 3},
        {"MULTILINESTRING ((1 2,3 4),(5 5,6 7))", "MULTILINESTRING", 3},
        {"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))", "POLYGON", 5},
        {"MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((5 5,5 6,6 6,6 5,5 5)))", "MULTIPOLYGON", 5},
        {"POINT ZM (1 2 3 4)", "POINTZM", 11},
        {"MULTIPOINT ZM ((1 2 3 4),(3 4 5 6))", "MULTIPOINTZM", 18},
        {"LINESTRING ZM (1 2 3 4,3 4 5 6,5 7 1 2)", "LINESTRINGZM", 13},
        {"POLYGON ZM ((0 0 1 1,0 10 2 2,10 10 3 3,10 0 4 4,0 0 1 1))", "POLYGONZM", 15},
        {"POINT M (1 2 4)", "POINTM", 21},
        {"MULTIPOINT M ((1 2 4),(3 4 6))", "MULTIPOINTM", 28},
        {"LINESTRING M (1 2 4,3 4 6,5 7 2)", "LINESTRINGM", 23},
        {"POLYGON M ((0 0 1,0 10 2,10 10 3,10 0 4,0 0 1))", "POLYGONM", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wkt);
        const Bytes theirs = gdal_record(c.wkt, c.ogr_type);
        // Stops the whole test at a failed conversion, so an empty record is not mistaken for a
        // difference in format.
        ASSERT_FALSE(theirs.empty());
        auto s = from_text(c.wkt);
        const Bytes ours = write(s.get());
        EXPECT_EQ(c.type, i32(ours, 0));
        // Covers the box and the Z and M ranges too, which the round-trip tests check only against
        // this library's own output.
        EXPECT_EQ(theirs, ours);
    }
}

}  // namespace
