// WKB faults found by fuzzing, one case each: writing a multipoint of several points put its
// point offsets into an array sized for none, past the end of the heap block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model_fixtures.h"
#include "shape/model/wkb.h"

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

}  // namespace
