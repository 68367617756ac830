// Rings repeated within one polygon: the same cycle of vertices from another start, the other way
// round or with runs of a vertex is a repeat; rings that share every summed-up fact (vertex count,
// envelope, coordinate sums) but not the cycle are not, nor are equal rings of two polygons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shape/kernel/sg_ring_repeats.h"

namespace {

using Points = std::vector<SgSimpleIntPoint>;

struct Polygon {
    int32_t polygon;
    Points ring;
};

bool repeats(const std::vector<Polygon>& rings)
{
    Points all;
    std::vector<sgk::RingSpan> spans;
    for (const Polygon& r : rings) {
        spans.push_back({r.polygon, static_cast<int32_t>(all.size()), static_cast<int32_t>(r.ring.size())});
        all.insert(all.end(), r.ring.begin(), r.ring.end());
    }
    bool failed = true;
    const bool answer = sgk::polygon_repeats_a_ring(all.data(), spans.data(), static_cast<int32_t>(spans.size()), &failed);
    EXPECT_FALSE(failed);
    return answer;
}

TEST(RingRepeats, TheSameCycleInOnePolygonWhereverItStartsAndRuns)
{
    const Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    const Points started_apart = {{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}};
    const Points turned = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    const Points runs = {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}};
    const Points open = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    // The square's vertices in another cycle (a bow tie): the same count, envelope and sums.
    const Points bow_tie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
    const Points hole = {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
    const Points hole_turned = {{4, 4}, {4, 2}, {2, 2}, {2, 4}, {4, 4}};
    const struct {
        const char* name;
        std::vector<Polygon> rings;
        bool repeats;
    } cases[] = {
        {"shell as a hole", {{0, square}, {0, square}}, true},
        {"shell as a hole started apart", {{0, square}, {0, started_apart}}, true},
        {"shell as a hole turned", {{0, square}, {0, turned}}, true},
        {"shell as a hole with runs of a vertex", {{0, square}, {0, runs}}, true},
        {"shell as a hole without its closing point", {{0, square}, {0, open}}, true},
        {"shell three times", {{0, square}, {0, square}, {0, turned}}, true},
        {"two equal holes", {{0, square}, {0, hole}, {0, hole_turned}}, true},
        {"equal holes among others", {{0, square}, {0, hole}, {0, bow_tie}, {0, hole_turned}}, true},
        {"one hole", {{0, square}, {0, hole}}, false},
        {"the same vertices in another cycle", {{0, square}, {0, bow_tie}}, false},
        {"equal rings of two polygons", {{0, square}, {1, square}}, false},
        {"equal holes of two polygons", {{0, square}, {0, hole}, {1, square}, {1, hole}}, false},
        {"one ring", {{0, square}}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(repeats(c.rings), c.repeats) << c.name;
}

// A thousand repeats are found at once (a sort of the rings and one canonical form each).
TEST(RingRepeats, ManyRepeatsAndLongRings)
{
    Points ring;
    for (int64_t i = 0; i < 4000; ++i) ring.push_back({i, i % 2 ? 7 : 0});
    ring.push_back({3999, 100});
    ring.push_back({0, 100});
    ring.push_back(ring.front());
    std::vector<Polygon> rings(1000, Polygon{0, ring});
    EXPECT_TRUE(repeats(rings));
    // The same ring with one vertex moved: no repeat.
    Points moved = ring;
    moved[1000].y = 5;
    EXPECT_FALSE(repeats({{0, ring}, {0, moved}}));
}

}  // namespace
