// Shape buffer faults found by fuzzing, one case each: a multipoint of several points wrote its
// point offsets into an array sized by its part count (none), past the end of the heap block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model_fixtures.h"
#include "shape/model/shape_buffer.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put(Bytes& b, const void* v, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(v);
    b.insert(b.end(), p, p + n);
}

// A multipoint record (type 8 or 28) of the given points, with measures for type 28.
Bytes multipoint(int32_t type, const std::vector<double>& xy, const std::vector<double>& m)
{
    Bytes b;
    const int32_t n = static_cast<int32_t>(xy.size() / 2);
    double box[4] = {xy[0], xy[1], xy[0], xy[1]};
    for (int32_t i = 0; i < n; ++i) {
        box[0] = std::min(box[0], xy[2 * i]);
        box[1] = std::min(box[1], xy[2 * i + 1]);
        box[2] = std::max(box[2], xy[2 * i]);
        box[3] = std::max(box[3], xy[2 * i + 1]);
    }
    put(b, &type, 4);
    put(b, box, sizeof box);
    put(b, &n, 4);
    put(b, xy.data(), xy.size() * 8);
    if (!m.empty()) {
        const double range[2] = {*std::min_element(m.begin(), m.end()),
                                 *std::max_element(m.begin(), m.end())};
        put(b, range, sizeof range);
        put(b, m.data(), m.size() * 8);
    }
    return b;
}

TEST(ShapeBufferRegression, MultipointOfSeveralPointsWritesBackUnchanged)
{
    const struct {
        const char* name;
        Bytes record;
    } cases[] = {
        {"two points", multipoint(8, {1, 2, 3, 4}, {})},
        {"five points with measures", multipoint(28, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {5, 6, 7, 8, 9})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cr = sgtest::make_coordref();
        cr->falsex = cr->falsey = cr->falsez = cr->falsem = 0;
        cr->xyunits = cr->zunits = cr->munits = 1;
        auto s = sgtest::make_shape(cr.get());
        int32_t type = 0;
        ASSERT_EQ(0, SgShapeFromBinary(c.record.data(), static_cast<int32_t>(c.record.size()),
                                       &type, s.get()));
        int32_t size = 0;
        ASSERT_EQ(0, SgShapeGetBinarySize(s.get(), &size));
        Bytes out(static_cast<size_t>(size));
        int32_t written = 0;
        ASSERT_EQ(0, SgShapeToBinary(s.get(), size, &written, out.data()));
        EXPECT_EQ(c.record, out);
    }
}

}  // namespace
