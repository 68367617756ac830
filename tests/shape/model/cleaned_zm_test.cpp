// Z values and measures of areas that the readers rebuild: holes touching their shell, parts
// sharing a vertex, rings crossing themselves or each other come out of cleaning with the z and
// m they were given, a vertex cleaning adds getting the values interpolated along the segment it
// lies on; the same through the text reader and the WKB reader (both byte orders), and a
// measure interpolated next to a vertex without one is none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model_fixtures.h"
#include "shape/model/wkb.h"
#include "shape/model/wkt.h"

namespace {

sgtest::ShapePtr zm_shape()
{
    auto cr = sgtest::make_coordref();
    cr->falsex = cr->falsey = cr->falsez = cr->falsem = -1000;
    cr->xyunits = cr->zunits = cr->munits = 1000;
    return sgtest::make_shape(cr.get());
}

std::string as_text(SgShape* s)
{
    std::vector<char> out(4096);
    const SgStatus st = SgShapeToText(s, 0, static_cast<int32_t>(out.size()), out.data());
    return st == SG_SUCCESS ? std::string(out.data()) : "status " + std::to_string(st);
}

std::string read_text(const char* wkt)
{
    auto s = zm_shape();
    int32_t found = 0;
    if (SgStatus st = SgShapeFromText(0, wkt, &found, s.get())) return "status " + std::to_string(st);
    return as_text(s.get());
}

// The WKB (ISO codes) of the shape read from the text.
std::vector<unsigned char> wkb_of(const char* wkt)
{
    auto s = zm_shape();
    int32_t found = 0;
    EXPECT_EQ(SgShapeFromText(0, wkt, &found, s.get()), SG_SUCCESS) << wkt;
    int32_t size = 0;
    EXPECT_EQ(SgShapeGetWkbSize(s.get(), &size), SG_SUCCESS);
    std::vector<unsigned char> wkb(static_cast<size_t>(size));
    int32_t written = 0;
    EXPECT_EQ(SgShapeToWkbEx(s.get(), size, -1, 1, 0, &written, wkb.data()), SG_SUCCESS);
    return wkb;
}

std::string read_wkb(const std::vector<unsigned char>& wkb)
{
    auto s = zm_shape();
    int32_t type = 0;
    if (SgStatus st = SgShapeFromWkb(wkb.data(), static_cast<int32_t>(wkb.size()), &type, s.get()))
        return "status " + std::to_string(st);
    return as_text(s.get());
}

struct Case {
    const char* name;
    const char* input;
    const char* expected;
};

// Rings that meet at a vertex touch there whatever their heights, and each keeps its own z and
// measure there. A vertex that cleaning adds to a ring takes the first given vertex's values
// at its place, or values interpolated along the segment where no vertex was given there.
const Case kCases[] = {
    {"hole touching the shell on an edge: the shell gains the hole's vertex",
     "POLYGON Z ((0 0 1, 4 0 1, 4 4 1, 0 4 1, 0 0 1), (2 0 7, 3 1 7, 1 1 7, 2 0 7))",
     "POLYGON Z (( 0.0 0.0 1.0, 2.0 0.0 7.0, 4.0 0.0 1.0, 4.0 4.0 1.0, 0.0 4.0 1.0, 0.0 0.0 1.0),"
     "( 2.0 0.0 7.0, 1.0 1.0 7.0, 3.0 1.0 7.0, 2.0 0.0 7.0))"},
    {"the same with measures",
     "POLYGON M ((0 0 1, 4 0 1, 4 4 1, 0 4 1, 0 0 1), (2 0 7, 3 1 7, 1 1 7, 2 0 7))",
     "POLYGON M (( 0.0 0.0 1.0, 2.0 0.0 7.0, 4.0 0.0 1.0, 4.0 4.0 1.0, 0.0 4.0 1.0, 0.0 0.0 1.0),"
     "( 2.0 0.0 7.0, 1.0 1.0 7.0, 3.0 1.0 7.0, 2.0 0.0 7.0))"},
    {"hole touching a shell vertex, values varying along the shell",
     "POLYGON ZM ((0 0 0 0, 2 0 2 20, 4 0 4 40, 4 4 8 80, 0 4 12 120, 0 0 0 0), (2 0 2 20, 3 1 3 30, 1 1 1 10, 2 0 2 20))",
     "POLYGON ZM (( 0.0 0.0 0.0 0.0, 2.0 0.0 2.0 20.0, 4.0 0.0 4.0 40.0, 4.0 4.0 8.0 80.0, 0.0 4.0 12.0 120.0,"
     " 0.0 0.0 0.0 0.0),( 2.0 0.0 2.0 20.0, 1.0 1.0 1.0 10.0, 3.0 1.0 3.0 30.0, 2.0 0.0 2.0 20.0))"},
    {"two parts sharing a vertex at other heights keep their own z and measures there",
     "MULTIPOLYGON ZM (((0 0 1 2, 2 0 1 2, 1 1 1 2, 0 0 1 2)), ((2 0 5 6, 4 0 5 6, 3 1 5 6, 2 0 5 6)))",
     "MULTIPOLYGON ZM ((( 2.0 0.0 5.0 6.0, 4.0 0.0 5.0 6.0, 3.0 1.0 5.0 6.0, 2.0 0.0 5.0 6.0)),"
     "(( 0.0 0.0 1.0 2.0, 2.0 0.0 1.0 2.0, 1.0 1.0 1.0 2.0, 0.0 0.0 1.0 2.0)))"},
    {"a bow tie: the crossing gets the values interpolated along both diagonals",
     "POLYGON ZM ((0 0 0 0, 4 4 8 8, 4 0 4 2, 0 4 4 6, 0 0 0 0))",
     "MULTIPOLYGON ZM ((( 2.0 2.0 4.0 4.0, 4.0 0.0 4.0 2.0, 4.0 4.0 8.0 8.0, 2.0 2.0 4.0 4.0)),"
     "(( 0.0 0.0 0.0 0.0, 2.0 2.0 4.0 4.0, 0.0 4.0 4.0 6.0, 0.0 0.0 0.0 0.0)))"},
    {"a hole crossing the shell: crossings take values along the segment they leave by",
     "POLYGON Z ((0 0 0, 4 0 4, 4 4 8, 0 4 12, 0 0 0), (1 -1 20, 3 1 20, 1 1 20, 1 -1 20))",
     "MULTIPOLYGON Z ((( 0.0 0.0 0.0, 1.0 0.0 20.0, 1.0 1.0 20.0, 3.0 1.0 20.0, 2.0 0.0 2.0, 4.0 0.0 4.0,"
     " 4.0 4.0 8.0, 0.0 4.0 12.0, 0.0 0.0 0.0)),(( 1.0 -1.0 20.0, 2.0 0.0 2.0, 1.0 0.0 20.0, 1.0 -1.0 20.0)))"},
};

TEST(CleanedAreas, KeepTheirZAndMeasures)
{
    for (const Case& c : kCases) {
        EXPECT_EQ(read_text(c.input), c.expected) << c.name;
        // The written result reads back as it is, through text and WKB in both byte orders.
        EXPECT_EQ(read_text(c.expected), c.expected) << c.name;
        EXPECT_EQ(read_wkb(wkb_of(c.input)), c.expected) << c.name;
    }
}

// The WKB reader cleans what it reads as the text reader does: a hole touching its shell on
// an edge, given as WKB, keeps its z and measures; a bow tie's crossing gets the measure
// interpolated along a diagonal. A NaN measure is a point without a measure, and the crossing
// between points without one has none either.
TEST(CleanedAreas, WkbReaderKeepsZAndMeasures)
{
    // POLYGON ZM ((0 0 1 5, 4 0 1 5, 4 4 1 5, 0 4 1 5, 0 0 1 5), (2 0 7 9, 3 1 7 9, 1 1 7 9, 2 0 7 9)) in
    // ISO WKB, little- and big-endian.
    const double shell[5][4] = {{0, 0, 1, 5}, {4, 0, 1, 5}, {4, 4, 1, 5}, {0, 4, 1, 5}, {0, 0, 1, 5}};
    const double hole[4][4] = {{2, 0, 7, 9}, {3, 1, 7, 9}, {1, 1, 7, 9}, {2, 0, 7, 9}};
    for (const bool big : {false, true}) {
        std::vector<unsigned char> wkb;
        auto put = [&](const void* p, size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            for (size_t i = 0; i < n; ++i) wkb.push_back(b[big ? n - 1 - i : i]);
        };
        auto put_i = [&](uint32_t v) { put(&v, 4); };
        wkb.push_back(big ? 0 : 1);
        put_i(3003);
        put_i(2);
        put_i(5);
        for (const auto& p : shell)
            for (double v : p) put(&v, 8);
        put_i(4);
        for (const auto& p : hole)
            for (double v : p) put(&v, 8);
        EXPECT_EQ(read_wkb(wkb),
                  "POLYGON ZM (( 0.0 0.0 1.0 5.0, 2.0 0.0 7.0 9.0, 4.0 0.0 1.0 5.0, 4.0 4.0 1.0 5.0, 0.0 4.0 1.0 5.0,"
                  " 0.0 0.0 1.0 5.0),( 2.0 0.0 7.0 9.0, 1.0 1.0 7.0 9.0, 3.0 1.0 7.0 9.0, 2.0 0.0 7.0 9.0))")
            << (big ? "big-endian" : "little-endian");
    }
    const double nan = std::nan("");
    const auto bow_tie = [](const double (&bow)[5][3]) {
        std::vector<unsigned char> wkb = {1, 0xD3, 0x07, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0};  // 2003, one ring of 5
        for (const auto& p : bow) {
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            wkb.insert(wkb.end(), b, b + sizeof p);
        }
        return wkb;
    };
    const double measured[5][3] = {{0, 0, 2}, {4, 4, 8}, {4, 0, 6}, {0, 4, 4}, {0, 0, 2}};
    EXPECT_EQ(read_wkb(bow_tie(measured)), "MULTIPOLYGON M ((( 2.0 2.0 5.0, 4.0 0.0 6.0, 4.0 4.0 8.0, 2.0 2.0 5.0)),"
                                           "(( 0.0 0.0 2.0, 2.0 2.0 5.0, 0.0 4.0 4.0, 0.0 0.0 2.0)))");
    const double unmeasured[5][3] = {{0, 0, nan}, {4, 4, 8}, {4, 0, nan}, {0, 4, 4}, {0, 0, nan}};
    EXPECT_EQ(read_wkb(bow_tie(unmeasured)), "MULTIPOLYGON M ((( 2.0 2.0 NaN, 4.0 0.0 NaN, 4.0 4.0 8.0, 2.0 2.0 NaN)),"
                                             "(( 0.0 0.0 NaN, 2.0 2.0 NaN, 0.0 4.0 4.0, 0.0 0.0 NaN)))");
}

}  // namespace
