// WKB faults found by fuzzing, one case each: writing a multipoint of several points put its
// point offsets into an array sized for none, past the end of the heap block; a trusted
// polygon whose second ring is not a closed hole parsed into more rings than its counts, and
// the WKB, shape-buffer and WKT writers put the extra ring offsets past their arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model_fixtures.h"
#include "shape/model/shape_buffer.h"
#include "shape/model/wkb.h"
#include "shape/model/wkt.h"

namespace {

using Bytes = std::vector<unsigned char>;

// ISO multipoint of the given dimension code (1, 1001, 2001, 3001 elements), little-endian.
Bytes multipoint(uint32_t element, int per_point, const std::vector<double>& values)
{
    Bytes b;
    auto put = [&b](const void* v, size_t n) {
        const auto* p = static_cast<const unsigned char*>(v);
        b.insert(b.end(), p, p + n);
    };
    const uint32_t top = element + 3;
    const int32_t n = static_cast<int32_t>(values.size()) / per_point;
    b.push_back(1);
    put(&top, 4);
    put(&n, 4);
    for (int32_t i = 0; i < n; ++i) {
        b.push_back(1);
        put(&element, 4);
        put(&values[static_cast<size_t>(i * per_point)], 8u * per_point);
    }
    return b;
}

TEST(WkbRegression, MultipointOfSeveralPointsWritesBackUnchanged)
{
    const Bytes cases[] = {
        multipoint(1, 2, {1, 2, 3, 4}),
        multipoint(3001, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
    };
    for (const Bytes& in : cases) {
        auto cr = sgtest::make_coordref();
        cr->falsex = cr->falsey = cr->falsez = cr->falsem = 0;
        cr->xyunits = cr->zunits = cr->munits = 1;
        auto s = sgtest::make_shape(cr.get());
        int32_t type = 0;
        ASSERT_EQ(0, SgShapeFromWkb(in.data(), static_cast<int32_t>(in.size()), &type, s.get()));
        int32_t size = 0;
        ASSERT_EQ(0, SgShapeGetWkbSize(s.get(), &size));
        Bytes out(static_cast<size_t>(size));
        int32_t written = 0;
        ASSERT_EQ(0, SgShapeToWkb(s.get(), size, &written, out.data()));
        EXPECT_EQ(in, out);
    }
}

TEST(WkbRegression, TrustedPolygonWithABrokenHoleWritesOnlyWithinItsArrays)
{
    Bytes in = {1, 3, 0, 0, 0, 2, 0, 0, 0};
    auto ring = [&in](const std::vector<double>& xy) {
        const int32_t n = static_cast<int32_t>(xy.size() / 2);
        const auto* p = reinterpret_cast<const unsigned char*>(&n);
        in.insert(in.end(), p, p + 4);
        const auto* v = reinterpret_cast<const unsigned char*>(xy.data());
        in.insert(in.end(), v, v + 8 * xy.size());
    };
    ring({0, 0, 10, 0, 10, 10, 0, 10, 0, 0});
    ring({0, 0, 0, 0, 0, 0, 0, 4, 2, 0});
    auto cr = sgtest::make_coordref();
    cr->falsex = cr->falsey = 0;
    cr->xyunits = 1;
    auto s = sgtest::make_shape(cr.get());
    int32_t type = 0;
    ASSERT_EQ(0, SgShapeFromWkbEx(in.data(), static_cast<int32_t>(in.size()), &type,
                                  SG_WKB_TRUSTED, s.get()));

    // Unverified rings may fail to write, but only with a status and within the buffer.
    int32_t size = 0, written = 0;
    ASSERT_EQ(0, SgShapeGetWkbSize(s.get(), &size));
    Bytes out(static_cast<size_t>(size));
    SgStatus st = SgShapeToWkb(s.get(), size, &written, out.data());
    EXPECT_TRUE(st == 0 || st == SG_SHAPE_INTEGRITY_ERROR) << st;
    ASSERT_EQ(0, SgShapeGetBinarySize(s.get(), &size));
    out.assign(static_cast<size_t>(size), 0);
    st = SgShapeToBinary(s.get(), size, &written, out.data());
    EXPECT_TRUE(st == 0 || st == SG_SHAPE_INTEGRITY_ERROR) << st;
    ASSERT_EQ(0, SgShapeGetTextSize(s.get(), &size));
    std::vector<char> text(static_cast<size_t>(size) + 1);
    st = SgShapeToText(s.get(), 0, size + 1, text.data());
    EXPECT_TRUE(st == 0 || st == SG_SHAPE_INTEGRITY_ERROR) << st;
}

}  // namespace
