// Ordering of loose rings into parts. Readers and polygon builders hand over an area whose rings
// follow one another without separators; the rings are ranked by size, each finds the smallest
// larger ring that holds it, and a ring held by a shell becomes that shell's hole while a ring
// held by a hole (or by nothing) is a shell of its own part. Orientation is left as given.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <new>
#include <numeric>
#include <vector>

#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify.h"
#include "shape/model/sg_shape.h"

namespace {

struct LooseRing {
    int32_t first, last;
    SgIntEnvelope envelope;
    int32_t container;  // position in the sorted order; -1 none
    bool shell;
    double abs_area;
};

SgIntEnvelope ring_envelope(const SgSimpleIntPoint* p, int32_t first, int32_t last)
{
    SgIntEnvelope e{p[first].x, p[first].y, p[first].x, p[first].y};
    for (int32_t i = first + 1; i <= last; ++i) {
        e.minx = std::min(e.minx, p[i].x);
        e.miny = std::min(e.miny, p[i].y);
        e.maxx = std::max(e.maxx, p[i].x);
        e.maxy = std::max(e.maxy, p[i].y);
    }
    return e;
}

void widen(SgIntEnvelope& e, const SgIntEnvelope& b)
{
    e.minx = std::min(e.minx, b.minx);
    e.miny = std::min(e.miny, b.miny);
    e.maxx = std::max(e.maxx, b.maxx);
    e.maxy = std::max(e.maxy, b.maxy);
}

bool holds(const SgIntEnvelope& outer, const SgIntEnvelope& inner)
{
    return outer.minx <= inner.minx && outer.miny <= inner.miny && inner.maxx <= outer.maxx &&
           inner.maxy <= outer.maxy;
}

// The first segment of the ring with two distinct ends (else the last one): the ring is
// placed by the exact middle of that segment, half a unit between grid lines where it falls
// so. Truncated to the grid, the middle can lie off the ring, on the side of a shell that a
// hole touches or beyond it, and the hole was taken for a shell of its own.
int32_t test_segment(const SgSimpleIntPoint* p, const LooseRing& r)
{
    for (int32_t i = r.first; i < r.last; ++i)
        if (p[i].x != p[i + 1].x || p[i].y != p[i + 1].y) return i;
    return r.last - 1;
}

// Ring bounds: each ring ends at the next recurrence of its first point; -2030 when one does
// not close, closes at its second point, or points are left over.
SgStatus scan_rings(const SgShape* shape, std::vector<std::pair<int32_t, int32_t>>& rings)
{
    const SgSimpleIntPoint* p = shape->points;
    for (int32_t start = 0; start < shape->numpts;) {
        int32_t close = -1;
        for (int32_t i = start + 1; i < shape->numpts; ++i) {
            if (p[i].x == p[start].x && p[i].y == p[start].y) {
                close = i;
                break;
            }
        }
        if (close < 0 || close == start + 1) return SG_POLYGON_NOT_CLOSED;
        rings.emplace_back(start, close);
        start = close + 1;
    }
    return SG_SUCCESS;
}

struct Output {
    std::vector<SgSimpleIntPoint> points;
    std::vector<int64_t> z, m;
    const SgShape* src;
    void mark(SgSimpleIntPoint p)
    {
        points.push_back(p);
        if (src->zvalues) z.push_back(0);
        if (src->mvalues) m.push_back(0);
    }
    void ring(const LooseRing& r)
    {
        for (int32_t i = r.first; i <= r.last; ++i) {
            points.push_back(src->points[i]);
            if (src->zvalues) z.push_back(src->zvalues[i]);
            if (src->mvalues) m.push_back(src->mvalues[i]);
        }
    }
};

SgStatus order_shells(SgShape* shape)
{
    if (!shape || !shape->points) return SG_INVALID_POINTER;
    const SgSimpleIntPoint* p = shape->points;
    for (int32_t i = 0; i < shape->numpts; ++i) {
        if (p[i].x < 0 || p[i].y < 0) return SG_INVALID_SYSTEM_UNITS;
    }
    std::vector<std::pair<int32_t, int32_t>> bounds;
    if (SgStatus st = scan_rings(shape, bounds)) return st;
    if (bounds.size() == 1) {
        shape->envelope = ring_envelope(p, bounds[0].first, bounds[0].second);
        shape->entity = SG_ENTITY_AREA;
        return SG_SUCCESS;
    }
    std::vector<LooseRing> rings;
    for (const auto& [first, last] : bounds) {
        if (last - first + 1 < 4) continue;
        rings.push_back(LooseRing{first, last, ring_envelope(p, first, last), -1, true,
                                  std::fabs(SgsShellArea(p + first, p + last))});
    }
    // Ascending by area; rings of equal area stand in reverse input order, so that the output
    // walk from the largest ring down writes them in the order they were given.
    std::sort(rings.begin(), rings.end(), [](const LooseRing& a, const LooseRing& b) {
        return a.abs_area < b.abs_area || (a.abs_area == b.abs_area && a.first > b.first);
    });
    const auto n = static_cast<int32_t>(rings.size());
    // The nearest larger ring placed by the same segment within the same envelope, by both: the
    // rings beyond it give the same answers to both (a ring retraced k times reads as k copies
    // of one ring, each of which would test all the copies after it).
    std::map<std::array<int64_t, 8>, int32_t> probes;
    for (int32_t k = n - 1; k >= 0; --k) {
        LooseRing& r = rings[k];
        const int32_t ts = test_segment(p, r);
        const std::array<int64_t, 8> probe = {r.envelope.minx, r.envelope.miny, r.envelope.maxx, r.envelope.maxy,
                                              p[ts].x, p[ts].y, p[ts + 1].x, p[ts + 1].y};
        const auto seen = probes.find(probe);
        const int32_t same = seen == probes.end() ? n : seen->second;
        for (int32_t c = k + 1; c < n; ++c) {
            if (holds(rings[c].envelope, r.envelope) &&
                sgk::midpoint_inside_shell(p[ts], p[ts + 1], p + rings[c].first, p + rings[c].last)) {
                r.container = c;
                r.shell = !rings[c].shell;
                break;
            }
            if (c == same) {
                r.container = rings[c].container;
                r.shell = rings[c].shell;
                break;
            }
        }
        probes[probe] = k;
    }
    Output out{{}, {}, {}, shape};
    SgIntEnvelope env{};
    int32_t shells = 0;
    for (int32_t k = n - 1; k >= 0; --k) {
        if (!rings[k].shell) continue;
        if (shells++ > 0) {
            out.mark(SgSimpleIntPoint{-1, 0});
            widen(env, rings[k].envelope);
        } else {
            env = rings[k].envelope;
        }
        out.ring(rings[k]);
        for (int32_t h = k - 1; h >= 0; --h) {
            if (rings[h].shell || rings[h].container != k) continue;
            out.mark(SgSimpleIntPoint{-1, -1});
            out.ring(rings[h]);
        }
    }
    const auto count = static_cast<int32_t>(out.points.size());
    if (count > shape->capacity && SgsShapeAllocate(shape, count, 0, 0) != SG_SUCCESS) return SG_OUT_OF_MEMORY;
    std::copy(out.points.begin(), out.points.end(), shape->points);
    if (shape->zvalues) std::copy(out.z.begin(), out.z.end(), shape->zvalues);
    if (shape->mvalues) std::copy(out.m.begin(), out.m.end(), shape->mvalues);
    shape->numpts = count;
    shape->entity = static_cast<int16_t>(shells > 1 ? SG_ENTITY_AREA | SG_ENTITY_MULTIPART : SG_ENTITY_AREA);
    shape->envelope = env;
    return SG_SUCCESS;
}

}  // namespace

extern "C" {

SgStatus SgsOrderShells(SgShape* shape)
{
    try {
        return order_shells(shape);
    } catch (const std::bad_alloc&) {
        return SG_OUT_OF_MEMORY;
    }
}

}  // extern "C"
