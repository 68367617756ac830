// Filling a shape record directly with system-unit points (separators written as {-1, 0}),
// optionally with z and measures, for tests of navigation, normalisation and accessors.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "shape/model/sg_shape.h"

namespace sgtest {

constexpr SgSimpleIntPoint kSep{-1, 0};

inline void fill_shape(SgShape* s, int16_t entity, const std::vector<SgSimpleIntPoint>& pts,
                       const std::vector<int64_t>& z = {}, const std::vector<int64_t>& m = {})
{
    const int32_t n = static_cast<int32_t>(pts.size());
    ASSERT_EQ(SgShapeAllocate(s, n < 1 ? 1 : n, z.empty() ? 0 : 1, m.empty() ? 0 : 1), 0);
    for (int32_t i = 0; i < n; ++i) {
        s->points[i] = pts[i];
        if (!z.empty()) s->zvalues[i] = z[i];
        if (!m.empty()) s->mvalues[i] = m[i];
    }
    s->numpts = n;
    s->entity = entity;
    SgsShapeSetCalcFlags(s, 0);
}

// A closed square ring with its lower left corner at (x, y), counter-clockwise.
inline std::vector<SgSimpleIntPoint> square(int64_t x, int64_t y, int64_t side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

// The same square clockwise (a hole).
inline std::vector<SgSimpleIntPoint> square_cw(int64_t x, int64_t y, int64_t side)
{
    return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
}

inline std::vector<SgSimpleIntPoint> join(std::initializer_list<std::vector<SgSimpleIntPoint>> runs)
{
    std::vector<SgSimpleIntPoint> out;
    for (const auto& r : runs) out.insert(out.end(), r.begin(), r.end());
    return out;
}

}  // namespace sgtest
