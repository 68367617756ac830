// Extent of WKB byte strings: envelope and z/m ranges over every geometry type and both byte
// orders, NaN values kept out, the empty geometry, and the reader's structural faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "shape/model/wkb_extent.h"

namespace {

using Bytes = std::vector<unsigned char>;
// Compares unequal even to itself, so a NaN that reached a bound would fail every EXPECT_EQ on it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds WKB in one byte order; each value is written in the order of the last header.
struct Wkb {
    Bytes b;
    // Set by head() and kept until the next one, so a count or value takes the order of the header
    // before it.
    bool little = true;
    // Takes one value per call, since the big-endian branch reverses all n bytes together. The
    // swap assumes a little-endian host.
    void raw(const void* v, size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(v);
        for (size_t i = 0; i < n; ++i) b.push_back(p[little ? i : n - 1 - i]);
    }
    Wkb& head(bool le, uint32_t code)
    {
        // Must come before raw(), because the type code is already written in the new order.
        little = le;
        b.push_back(le ? 1 : 0);
        raw(&code, 4);
        // Returning a reference allows chaining on a temporary; callers copy b out before that
        // temporary dies.
        return *this;
    }
    Wkb& count(int32_t n) { raw(&n, 4); return *this; }
    Wkb& values(std::initializer_list<double> vs)
    {
        for (double v : vs) raw(&v, 8);
        return *this;
    }
};

struct Extent {
    SgStatus status;
    SgEnvelope env;
    double zmin, zmax, mmin, mmax;
};

Extent extent(const Bytes& b)
{
    // Zeroed, so the inverted bounds expected of empty input must come from the call itself.
    Extent e{};
    e.status = SgShapeGetWkbExtent(b.data(), static_cast<int32_t>(b.size()), &e.env, &e.zmin,
                                   &e.zmax, &e.mmin, &e.mmax);
    return e;
}

// Exact comparison works because bounds are input values or the 9.999e35 literals, never computed
// results.
void expect_env(const Extent& e, double minx, double miny, double maxx, double maxy)
{
    EXPECT_EQ(minx, e.env.minx);
    EXPECT_EQ(miny, e.env.miny);
    EXPECT_EQ(maxx, e.env.maxx);
    EXPECT_EQ(maxy, e.env.maxy);
}

TEST(WkbExtent, PointWithZAndMeasureInEitherForm)
{
    const Bytes iso = Wkb{}.head(false, 3001).values({1, 2, 3, 4}).b;
    // The same type as ISO 3001: 0x80000000 marks z, 0x40000000 marks m, and the low 1 is a point.
    const Bytes flag = Wkb{}.head(true, 0xC0000001u).values({1, 2, 3, 4}).b;
    for (const Bytes& b : {iso, flag}) {
        const Extent e = extent(b);
        ASSERT_EQ(0, e.status);
        expect_env(e, 1, 2, 1, 2);
        EXPECT_EQ(3, e.zmin);
        EXPECT_EQ(3, e.zmax);
        EXPECT_EQ(4, e.mmin);
        EXPECT_EQ(4, e.mmax);
    }
}

TEST(WkbExtent, MultipolygonWithElementsInOtherByteOrder)
{
    Wkb w;
    w.head(false, 1006).count(2);
    w.head(true, 1003).count(1).count(4).values({0, 0, 5, 10, 0, 6, 10, 10, 7, 0, 0, 5});
    // Flag form of a z polygon inside an ISO multipolygon. This one supplies miny -3, maxx 30 and
    // zmin 1; the first supplies minx 0, maxy 10 and zmax 7, so both elements must be read in
    // their own order.
    w.head(false, 0x80000003u).count(1).count(4).values({20, -3, 1, 30, 0, 2, 25, 8, 3, 20, -3, 1});
    const Extent e = extent(w.b);
    ASSERT_EQ(0, e.status);
    expect_env(e, 0, -3, 30, 10);
    EXPECT_EQ(1, e.zmin);
    EXPECT_EQ(7, e.zmax);
    EXPECT_EQ(9.999e35, e.mmin);  // no measures: the m range stays empty
    EXPECT_EQ(-9.999e35, e.mmax);
}

TEST(WkbExtent, NaNValuesStayOut)
{
    // A multipoint element with NaN x and y is left out whole; a NaN measure alone is skipped.
    Wkb mp;
    mp.head(true, 2004).count(3);
    // The measure 50 would show up as mmax if only x and y were dropped.
    mp.head(true, 2001).values({kNaN, kNaN, 50});
    // Its x and y still count and give the minimum corner 1, 1.
    mp.head(true, 2001).values({1, 1, kNaN});
    mp.head(true, 2001).values({4, 3, 7});
    Extent e = extent(mp.b);
    ASSERT_EQ(0, e.status);
    expect_env(e, 1, 1, 4, 3);
    EXPECT_EQ(7, e.mmin);
    EXPECT_EQ(7, e.mmax);

    e = extent(Wkb{}.head(true, 1).values({kNaN, kNaN}).b);
    ASSERT_EQ(0, e.status);
    // Each minimum lies above its maximum, which is how an extent that took in no point is told
    // apart.
    expect_env(e, 9.999e35, 9.999e35, -9.999e35, -9.999e35);
}

TEST(WkbExtent, EmptyGeometryKeepsTheEmptyEnvelope)
{
    const Extent e = extent(Wkb{}.head(true, 5).count(0).b);
    ASSERT_EQ(0, e.status);
    expect_env(e, 9.999e35, 9.999e35, -9.999e35, -9.999e35);
    EXPECT_EQ(9.999e35, e.zmin);
    EXPECT_EQ(-9.999e35, e.zmax);
}

TEST(WkbExtent, RangesAreOptional)
{
    // Points are 32 bytes apart even when z and m are not asked for. Stepping by x and y alone
    // would take 1, 2 as the second point and give maxx 1 instead of 5.
    const Bytes b = Wkb{}.head(true, 3002).count(2).values({0, 0, 1, 2, 5, 5, 3, 4}).b;
    SgEnvelope env;
    ASSERT_EQ(0, SgShapeGetWkbExtent(b.data(), static_cast<int32_t>(b.size()), &env, nullptr,
                                     nullptr, nullptr, nullptr));
    EXPECT_EQ(5, env.maxx);
}

TEST(WkbExtent, StructuralFaults)
{
    Wkb ring3;
    // The ring closes on its first point, so the count of three is the only fault.
    ring3.head(true, 3).count(1).count(3).values({0, 0, 1, 0, 0, 0});
    Wkb no_rings;
    no_rings.head(true, 6).count(1).head(true, 3).count(0);
    Wkb wrong_element;
    wrong_element.head(true, 5).count(1).head(true, 1).values({0, 0});
    Wkb z_element_in_2d;
    // The base type fits; only the element's z dimension differs from its 2D parent.
    z_element_in_2d.head(true, 4).count(1).head(true, 1001).values({0, 0, 0});
    // Three points need 48 bytes and only 40 follow the count.
    Bytes cut = Wkb{}.head(true, 2).count(3).values({0, 0, 1, 1, 2}).b;
    // At 16 bytes a point this count wraps to -16 in 32-bit arithmetic, so a size check done that
    // way would let it through.
    Bytes huge_count = Wkb{}.head(true, 2).count(0x7FFFFFFF).values({0, 0}).b;
    Bytes bad_order = Wkb{}.head(true, 1).values({0, 0}).b;
    // The rest stays a valid point, leaving the order byte as the only cause of the status.
    bad_order[0] = 2;
    const struct {
        const char* name;
        Bytes b;
        SgStatus want;
    } cases[] = {
        {"byte order 2", bad_order, SG_WKB_INVALID_BYTE_ORDER},
        {"line of one point", Wkb{}.head(true, 2).count(1).values({0, 0}).b, SG_TOO_FEW_POINTS},
        {"ring of three points", ring3.b, SG_TOO_FEW_POINTS},
        // An empty member (no rings, no points) adds nothing, as the reader passes over it.
        {"polygon element without rings", no_rings.b, SG_SUCCESS},
        {"line element without points", Wkb{}.head(true, 5).count(1).head(true, 2).count(0).b, SG_SUCCESS},
        {"line element of one point", Wkb{}.head(true, 5).count(1).head(true, 2).count(1).values({0, 0}).b, SG_TOO_FEW_POINTS},
        {"point in a multi line string", wrong_element.b, SG_INVALID_ENTITY_TYPE},
        {"z point in a 2D multipoint", z_element_in_2d.b, SG_INVALID_ENTITY_TYPE},
        {"geometry collection", Wkb{}.head(true, 7).count(1).b, SG_INVALID_ENTITY_TYPE},
        {"cut short", cut, SG_BUFFER_TOO_SMALL},
        {"count beyond the bytes", huge_count, SG_BUFFER_TOO_SMALL},
        {"header only", Bytes{1, 1, 0}, SG_BUFFER_TOO_SMALL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, extent(c.b).status);
    }
    SgEnvelope env;
    EXPECT_EQ(SG_INVALID_POINTER, SgShapeGetWkbExtent(nullptr, 0, &env, nullptr, nullptr, nullptr, nullptr));
    // Five bytes hold a header without its count, so the status also shows that a null envelope is
    // reported ahead of short input.
    EXPECT_EQ(SG_INVALID_POINTER, SgShapeGetWkbExtent(cut.data(), 5, nullptr, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
