// Containment check of verification, for areas whose rings do not touch: each ring's container
// is the smallest larger ring whose envelope holds it and which holds a test point of it. A
// shell may lie only in a hole of another part (an island); a hole must lie in a shell of its
// own part. Also the point-in-ring test over a ring's groups that the check and the rebuild use.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "shape/kernel/sg_verify_work.h"

namespace sgv {

namespace {

bool holds(const SgIntEnvelope& outer, const SgIntEnvelope& inner)
{
    return outer.minx <= inner.minx && outer.miny <= inner.miny && inner.maxx <= outer.maxx &&
           inner.maxy <= outer.maxy;
}

// Crossings of the chain with the ray from hp toward smaller x (y closed below, open above).
// Against integer ends, a coordinate half a unit above p's compares as p's does in every range
// test; only the side of a segment needs the half.
int chain_crossings(const SgStagedPath& c, const HalfPoint& hp)
{
    const SgSimpleIntPoint& p = hp.p;
    const int64_t miny = std::min(c.first_point->y, c.last_point->y);
    const int64_t maxy = std::max(c.first_point->y, c.last_point->y);
    const int64_t minx = std::min(c.first_point->x, c.last_point->x);
    const int64_t maxx = std::max(c.first_point->x, c.last_point->x);
    if (!(miny <= p.y && p.y < maxy && minx <= p.x)) return 0;
    if (p.x >= maxx) return 1;
    int flips = 0;
    for (const SgSimpleIntPoint* s = c.first_point; s < c.last_point; ++s) {
        const SgSimpleIntPoint& a = s[0];
        const SgSimpleIntPoint& b = s[1];
        if (!(std::min(a.y, b.y) <= p.y && p.y < std::max(a.y, b.y) && std::min(a.x, b.x) <= p.x)) continue;
        if (p.x >= std::max(a.x, b.x)) {
            flips ^= 1;
            continue;
        }
        const SgSimpleIntPoint& lo = a.y < b.y ? a : b;
        const SgSimpleIntPoint& hi = a.y < b.y ? b : a;
        if (sgk::right_of(hp, lo, hi)) flips ^= 1;
    }
    return flips;
}

}  // namespace

int vf_insh(const Work& w, const Ring& ring, const HalfPoint& p)
{
    int parity = 0;
    const SgIntEnvelope ray{INT64_MIN, p.p.y, p.p.x, p.p.y}; // meets every group a half above meets
    vf_query_groups(w, ring, ray, [&](size_t j) {
        const Group& g = w.groups[ring.groups_first + j];
        for (uint32_t c = g.first_chain; c < g.end_chain; ++c) parity ^= chain_crossings(w.chains[c], p);
        return 0;
    });
    return parity;
}

HalfPoint vf_test_point(const Work& w, const Ring& ring)
{
    for (int32_t i = ring.first; i < ring.last; ++i) {
        const SgSimpleIntPoint& a = w.points[i];
        const SgSimpleIntPoint& b = w.points[i + 1];
        if (a.x != b.x || a.y != b.y) return sgk::exact_middle(a, b);
    }
    return {w.points[ring.first], 0, 0};
}

std::vector<int32_t> vf_containers(const Work& w, const std::vector<int32_t>& order)
{
    const size_t n = order.size();
    // Rings in tiles (sorted by x in slabs, by y within a slab) under a box tree, so that the
    // rings around a ring are found without looking at all of them.
    std::vector<int32_t> tiled(n);
    std::iota(tiled.begin(), tiled.end(), 0);
    auto cx = [&](int32_t k) { return w.rings[order[k]].envelope.minx / 2 + w.rings[order[k]].envelope.maxx / 2; };
    auto cy = [&](int32_t k) { return w.rings[order[k]].envelope.miny / 2 + w.rings[order[k]].envelope.maxy / 2; };
    std::sort(tiled.begin(), tiled.end(), [&](int32_t a, int32_t b) { return cx(a) < cx(b); });
    const size_t leaves = (n + sgk::BoxTree::kFanout - 1) / sgk::BoxTree::kFanout;
    const auto slabs = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
    const size_t slab = std::max<size_t>(1, slabs) * sgk::BoxTree::kFanout;
    for (size_t i = 0; i < n; i += slab) {
        std::sort(tiled.begin() + static_cast<std::ptrdiff_t>(i),
                  tiled.begin() + static_cast<std::ptrdiff_t>(std::min(n, i + slab)),
                  [&](int32_t a, int32_t b) { return cy(a) < cy(b); });
    }
    std::vector<SgIntEnvelope> boxes;
    sgk::BoxTree tree;
    tree.build(boxes, n, [&](size_t i) { return w.rings[order[tiled[i]]].envelope; });

    std::vector<int32_t> container(n, -1);
    std::vector<int32_t> candidates;
    for (size_t pos = 0; pos < n; ++pos) {
        const Ring& r = w.rings[order[pos]];
        candidates.clear();
        tree.query(boxes, r.envelope, [&](size_t i) {
            const int32_t q = tiled[i];
            if (static_cast<size_t>(q) > pos && holds(w.rings[order[q]].envelope, r.envelope)) candidates.push_back(q);
            return 0;
        });
        if (candidates.empty()) continue;
        std::sort(candidates.begin(), candidates.end());
        const HalfPoint tp = vf_test_point(w, r);
        for (int32_t q : candidates) {
            if (vf_insh(w, w.rings[order[q]], tp)) {
                container[pos] = q;
                break;
            }
        }
    }
    return container;
}

SgStatus vf_check_containment(Work& w)
{
    std::vector<int32_t> order(w.rings.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return std::fabs(w.rings[a].area) < std::fabs(w.rings[b].area);
    });
    const std::vector<int32_t> container_of = vf_containers(w, order);
    int orphans = 0;
    for (size_t pos = order.size(); pos-- > 0;) {
        Ring& r = w.rings[order[pos]];
        const Ring* container = container_of[pos] < 0 ? nullptr : &w.rings[order[container_of[pos]]];
        if (r.kind == kShell) {
            if (container && !(container->kind != kShell && container->part != r.part)) {
                return SG_OVERLAPPING_PARTS;
            }
        } else if (!(container && container->kind == kShell && container->part == r.part)) {
            r.kind = kOrphanHole;
            ++orphans;
        }
    }
    return orphans ? SG_SHELL_NOT_ENCLOSING : SG_SUCCESS;
}

}  // namespace sgv
