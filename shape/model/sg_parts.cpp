// Parts and rings of a shape's point array: part offsets and sizes, the rings of an area
// part found by the repetition of each ring's start point (by scanning, or through a sorted
// point-reference array for large parts), and the part and ring counts of a whole shape.
#include "shape/model/sg_parts.h"

#include "shape/model/sg_memory.h"
#include "shape/model/sg_part_count.h"

namespace {

bool same_xy(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

bool rings_are_inclusions(const SgShape* shape)
{
    return (shape->flags & SG_FLAG_INCLUSIONS_ARE_RINGS) != 0;
}

// Closing index of the ring starting at i within i .. last by scanning, or -1. Flag clear:
// the last repetition of the start point; flag set: the next one.
int32_t scan_ring_end(const SgShape* shape, int32_t i, int32_t last)
{
    const SgSimpleIntPoint* p = shape->points;
    if (rings_are_inclusions(shape)) {
        for (int32_t j = i + 1; j <= last; ++j)
            if (same_xy(p[j], p[i])) return j;
        return -1;
    }
    for (int32_t j = last; j > i; --j)
        if (same_xy(p[j], p[i])) return j;
    return -1;
}

// Closing index through a sorted array; false when the lookup fails.
bool sorted_ring_end(const SgShape* shape, const POINT_REF* sorted, int32_t entries, int32_t i,
                     int32_t* end)
{
    const POINT_REF key{shape->points[i].x, shape->points[i].y, i};
    POINT_REF found{};
    if (SgsShapeSearchPointRef(shape, sorted, entries, &found, key) != SG_SUCCESS) return false;
    *end = found.index;
    return true;
}

// Outcome of a ring walk: the start of ring `target` (or -1), and the rings counted when
// the walk ran to its end (0 when a ring did not close). `lookup_failed` asks the caller to
// walk again by scanning.
struct RingWalk {
    int32_t target_start = -1;
    int32_t count = 0;
    bool lookup_failed = false;
};

// Walks the rings of first .. last, stopping at the start of ring `target` (0: walk all).
RingWalk walk_rings(const SgShape* shape, int32_t first, int32_t last, int32_t target,
                    const POINT_REF* sorted, int32_t entries)
{
    RingWalk walk;
    if (first >= last) return walk;
    int32_t i = first;
    for (int32_t ring = 1;; ++ring) {
        if (ring == target) {
            walk.target_start = i;
            return walk;
        }
        int32_t end = -1;
        if (!sorted) end = scan_ring_end(shape, i, last);
        else if (!sorted_ring_end(shape, sorted, entries, i, &end)) {
            walk.lookup_failed = true;
            return walk;
        }
        if (end <= i) {
            walk.count = 0;
            return walk;
        }
        walk.count = ring;
        i = end + 1;
        if (i > last) return walk;
        // One point left over cannot start a ring: the part does not parse into rings, as the
        // point writers find when they walk it.
        if (i == last) {
            walk.count = 0;
            return walk;
        }
    }
}

// The walk through a sorted array built (and cached) for the part, falling back to a scan
// from first when sorting or a lookup fails.
RingWalk walk_rings_sorted(SgShape* shape, int32_t first, int32_t last, int32_t target)
{
    POINT_REF* sorted = nullptr;
    int32_t entries = 0;
    RingWalk walk;
    walk.lookup_failed = true;
    if (SgsShapeSortPointArray(shape, first, last, &sorted, &entries) == SG_SUCCESS)
        walk = walk_rings(shape, first, last, target, sorted, entries);
    SgsFree(sorted);
    if (walk.lookup_failed) walk = walk_rings(shape, first, last, target, nullptr, 0);
    return walk;
}

}  // namespace

extern "C" {

int32_t SgsShapeGetPartOffset(const SgShape* shape, int32_t part)
{
    if (part < 1 || shape->entity == SG_ENTITY_NIL) return -1;
    if (shape->entity & SG_ENTITY_POINT) return part <= shape->numpts ? part - 1 : -1;
    if (shape->numpts < 1) return -1;
    if (part == 1) return 0;
    int32_t seen = 0;
    for (int32_t i = 0; i < shape->numpts; ++i) {
        if (!SgIsPartSeparator(shape->points[i])) continue;
        if (++seen == part - 1) return i + 1 < shape->numpts ? i + 1 : -1;
    }
    return -1;
}

int32_t SgsShapeGetPartSize(const SgShape* shape, int32_t index)
{
    if (shape->entity == SG_ENTITY_NIL || index < 0 || index >= shape->numpts) return 0;
    if (shape->entity & SG_ENTITY_POINT) return 1;
    int32_t i = index;
    while (i < shape->numpts && !SgIsPartSeparator(shape->points[i])) ++i;
    return i - index;
}

SgStatus SgsShapeGetPartCounts(SgShape* shape, int32_t* parts, int32_t* rings)
{
    if (!rings || (shape->entity & 0xFF) != SG_ENTITY_AREA) {
        const int32_t count = sgmodel::part_count(shape);
        if (parts) *parts = count;
        if (rings) *rings = count;
        return SG_SUCCESS;
    }
    int32_t part_total = 0, ring_total = 0;
    for (int32_t first = 0; first < shape->numpts;) {
        const int32_t size = SgsShapeGetPartSize(shape, first);
        const int32_t count = size < 2 ? 0 : SgsShapeGetSubPartCount(shape, first, first + size - 1);
        if (count <= 0) {
            part_total = ring_total = 0;
            break;
        }
        ring_total += count;
        ++part_total;
        first += size + 1;
    }
    if (parts) *parts = part_total;
    *rings = ring_total;
    return SG_SUCCESS;
}

int32_t SgsShapeGetSubPartSize(const SgShape* shape, int32_t start, int32_t last,
                               const POINT_REF* sorted, int32_t entries)
{
    int32_t end = -1;
    if (sorted && last - start > SG_SORTED_RING_THRESHOLD) {
        if (!sorted_ring_end(shape, sorted, entries, start, &end)) return SG_NO_RESULT;
    } else {
        end = scan_ring_end(shape, start, last);
    }
    return end > start ? end - start + 1 : 0;
}

int32_t SgsShapeGetSubPartOffset(SgShape* shape, int32_t first, int32_t last, int32_t n)
{
    if (n < 1) return -1;
    const RingWalk walk = last - first > SG_SORTED_RING_THRESHOLD
                              ? walk_rings_sorted(shape, first, last, n)
                              : walk_rings(shape, first, last, n, nullptr, 0);
    return walk.target_start;
}

int32_t SgsShapeGetSubPartCount(SgShape* shape, int32_t first, int32_t last)
{
    // Chosen by the part's size, as for the offset: a shape of many small parts scans each
    // (a sorted array per part would fill the shape's sort store with one node per part, and
    // every later lookup walks that list).
    const RingWalk walk = last - first > SG_SORTED_RING_THRESHOLD
                              ? walk_rings_sorted(shape, first, last, 0)
                              : walk_rings(shape, first, last, 0, nullptr, 0);
    return walk.count;
}

}  // extern "C"
