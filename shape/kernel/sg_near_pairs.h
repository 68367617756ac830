/* Segment pairs by a sweep, kernel-internal. The box sweeps find segment pairs through boxes
 * that meet, which costs the square of the size when long segments all cross one region
 * (spikes pointing into one centre: their boxes all overlap though each spike meets only its
 * neighbours). This search costs a logarithm per segment and per pair it finds: crossings come
 * out of a sweep line that keeps the segments in order along it and swaps them where they
 * cross, and pairs that touch or come close without crossing are found at the end points, one
 * of which always lies close to the other segment. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <utility>
#include <vector>

#include "shape/model/sg_types.h"

namespace sgk {

/* A segment: its start point (the end point follows in memory), a group (pairs within one
 * group are not wanted) and a side (with two sides, only pairs across them are wanted). */
struct NearSegment {
    const SgSimpleIntPoint* start;
    uint32_t group;
    uint32_t side;
};

/* The largest coordinate extent (in x and in y, over all segments) the search takes: its
 * tests are exact up to there (products of three coordinates in 192 bits). */
constexpr int64_t kNearPairsExtent = int64_t{1} << 61;

/* Whether the segments' extent lies within kNearPairsExtent. */
bool near_pairs_fit(const NearSegment* segments, size_t count);

/* Every pair (i, j), i < j, of segments that meet or come within two units of each other,
 * and some that lie a few units apart (more over extents beyond 2^48, where the tests in double
 * may misjudge by more), in ascending order, each pair once: every pair on
 * which a test on the grid may find a crossing, a shared stretch or a point of one lying on
 * the other. Pairs of one group are left out, and pairs of one side when two_sides is set.
 * The segments must fit (near_pairs_fit). */
std::vector<std::pair<uint32_t, uint32_t>> near_segment_pairs(const NearSegment* segments, size_t count,
                                                              bool two_sides);

}  // namespace sgk
