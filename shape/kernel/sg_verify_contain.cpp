// Containment check of verification, for areas whose rings do not touch: each ring's container
// is the smallest larger ring whose envelope holds it and which holds a test point of it. A
// shell may lie only in a hole of another part (an island); a hole must lie in a shell of its
// own part. Also the point-in-ring test over a ring's groups that the check and the rebuild use.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "shape/kernel/sg_shell_tree.h"
#include "shape/kernel/sg_verify_work.h"

namespace sgv {

namespace {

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
    // Groups follow the ring, so a run of them lying wholly at or left of p crosses the ray as
    // often, modulo 2, as its two ends lie on different sides of p's line: only the runs
    // whose boxes reach p are read chain by chain.
    // Against integer box bounds and ends, the half point compares as its grid point does.
    const sgk::GridRay ray{p.p};
    const auto cover = [&ray](const SgIntEnvelope& b) { return ray.cover(b); };
    const auto run = [&](size_t first, size_t end) {
        return ray.ends(*w.chains[w.groups[ring.groups_first + first].first_chain].first_point,
                        *w.chains[w.groups[ring.groups_first + end - 1].end_chain - 1].last_point);
    };
    const auto group = [&](size_t j) {
        const Group& g = w.groups[ring.groups_first + j];
        int parity = 0;
        for (uint32_t c = g.first_chain; c < g.end_chain; ++c) parity ^= chain_crossings(w.chains[c], p);
        return parity;
    };
    if (!ring.scan) return ring.tree.parity(w.boxes, cover, run, group);
    int parity = 0;
    for (size_t j = 0; j < ring.groups_end - ring.groups_first; ++j) {
        const sgk::BoxTree::Cover c = cover(w.groups[ring.groups_first + j].box);
        if (c == sgk::BoxTree::kWhole) parity ^= run(j, j + 1);
        else if (c == sgk::BoxTree::kEnter) parity ^= group(j);
    }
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
    // The rings whose envelopes contain a ring's, found without looking at the others.
    const sgk::ContainingBoxes containing(
        n, [&](size_t k) -> const SgIntEnvelope& { return w.rings[order[k]].envelope; });
    std::vector<int32_t> container(n, -1);
    std::vector<int32_t> candidates;
    for (size_t pos = 0; pos < n; ++pos) {
        const Ring& r = w.rings[order[pos]];
        containing.after(pos, r.envelope, candidates);
        if (candidates.empty()) continue;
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
