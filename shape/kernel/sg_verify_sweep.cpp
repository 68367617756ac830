// Segment-pair sweep of verification. Rings whose envelopes meet are paired (found by sorting
// the envelopes along x), groups of the two rings whose boxes meet are found through each
// ring's group tree, chains of paired groups are merge-walked, and each pair of segments whose
// boxes meet goes through the pair test. The pair test accepts rings that touch at vertices or
// share segments run in opposite directions (marking those vertices for the rebuild) and
// refuses crossings, vertices inside segments, overlaps and segments repeated the same way.
#include <algorithm>
#include <numeric>
#include <vector>

#include "shape/kernel/sg_chain_sweep.h"
#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_verify_work.h"

namespace sgv {

namespace {

bool range_within(const SgSimpleIntPoint* inner, const SgSimpleIntPoint* outer)
{
    return std::min(outer[0].x, outer[1].x) <= std::min(inner[0].x, inner[1].x) &&
           std::max(inner[0].x, inner[1].x) <= std::max(outer[0].x, outer[1].x) &&
           std::min(outer[0].y, outer[1].y) <= std::min(inner[0].y, inner[1].y) &&
           std::max(inner[0].y, inner[1].y) <= std::max(outer[0].y, outer[1].y);
}

int intersection_code(const Work& w, int32_t a1, int32_t a2)
{
    if (!w.line_3d) return SgsSectync(w.points + a1, w.points + a2);
    const SgIntPoint3D s1[2] = {{w.points[a1].x, w.points[a1].y, w.z[a1]},
                                {w.points[a1 + 1].x, w.points[a1 + 1].y, w.z[a1 + 1]}};
    const SgIntPoint3D s2[2] = {{w.points[a2].x, w.points[a2].y, w.z[a2]},
                                {w.points[a2 + 1].x, w.points[a2 + 1].y, w.z[a2 + 1]}};
    SgIntPoint3D out{};
    return SgsLSect3D(s1, s2, &out);
}

// The pair test of two segments (start indices a1 < a2) of rings r1 and r2.
int vf_linetest(Work& w, int32_t a1, int32_t a2, int32_t r1, int32_t r2)
{
    const int k = intersection_code(w, a1, a2);
    if (k == SG_SECT_NONE) return 0;
    const int32_t b1 = a1 + 1, b2 = a2 + 1;
    Ring& R1 = w.rings[r1];
    Ring& R2 = w.rings[r2];
    if (k == SG_SECT_COLLINEAR && w.same(a1, a2) && w.same(b1, b2)) return SG_SELF_INTERSECTING;
    if (k == SG_SECT_COLLINEAR && w.same(a1, b2) && w.same(b1, a2)) {
        w.flags[a1] = w.flags[a2] = kSharedStart;
        w.mark(b1);
        w.mark(b2);
        R1.touch |= kTouchVertex | kTouchOppositeDirection;
        R2.touch |= kTouchVertex | kTouchOppositeDirection;
        return w.is_area ? 0 : SG_SELF_INTERSECTING;
    }
    // Shared vertex; a ring's own closing vertex and consecutive segments go to the overlap test.
    bool own_joint = false;
    bool sa1 = false, sb1 = false, sa2 = false, sb2 = false;
    if (w.same(a1, a2)) {
        sa1 = sa2 = true;
    } else if (w.same(a1, b2)) {
        own_joint = r1 == r2 && a1 == R1.first && b2 == R1.last;
        sa1 = sb2 = !own_joint;
    } else if (w.same(b1, a2)) {
        own_joint = a2 == a1 + 1;
        sb1 = sa2 = !own_joint;
    } else if (w.same(b1, b2)) {
        sb1 = sb2 = true;
    } else {
        R1.touch |= kTouchCross;
        R2.touch |= kTouchCross;
        return SG_SELF_INTERSECTING;
    }
    if (!own_joint) {
        if (sa1) w.mark(a1);
        if (sb1) w.mark(b1);
        if (sa2) w.mark(a2);
        if (sb2) w.mark(b2);
        if (w.is_area) {
            if (R1.part != R2.part && R1.area < 0 && R2.area < 0) return SG_OVERLAPPING_PARTS;
        } else if ((sa1 && a1 != R1.first) || (sb1 && b1 != R1.last) || (sa2 && a2 != R2.first) ||
                   (sb2 && b2 != R2.last)) {
            return SG_SELF_INTERSECTING;
        } else if (r1 != r2 && (w.same(R1.first, R1.last) || w.same(R2.first, R2.last))) {
            // A closed path has no end points: another path meeting it there meets its
            // interior, so the line is not simple (it is kept as a plain line).
            w.closed_touched = true;
        }
        R1.touch |= kTouchVertex;
        R2.touch |= kTouchVertex;
    }
    if (k == SG_SECT_COLLINEAR &&
        (range_within(w.points + a1, w.points + a2) || range_within(w.points + a2, w.points + a1))) {
        R1.touch |= kTouchCross;
        R2.touch |= kTouchCross;
        return SG_SELF_INTERSECTING;
    }
    return 0;
}

bool joint_needs_test(const SgStagedPath& c1, const SgStagedPath& c2)
{
    const bool flat1 = sgk::chain_is_flat(c1.path_class), flat2 = sgk::chain_is_flat(c2.path_class);
    if (flat1 && flat2) return true;
    return !flat1 && !flat2 && (c1.path_class + 2) % 4 == c2.path_class;
}

int chain_pair(Work& w, const Group& g2, uint32_t i, uint32_t j)
{
    const SgStagedPath& c1 = w.chains[i];
    const SgStagedPath& c2 = w.chains[j];
    if (j == g2.first_chain && c2.first_point == c1.last_point && !joint_needs_test(c1, c2)) return 0;
    return sgk::sweep_chains(c1, c2, w.points, w.z, [&](const SgSimpleIntPoint* s1, const SgSimpleIntPoint* s2) {
        int32_t a1 = w.index_of(s1), a2 = w.index_of(s2);
        int32_t r1 = c1.shell_index, r2 = c2.shell_index;
        if (a2 < a1) {
            std::swap(a1, a2);
            std::swap(r1, r2);
        }
        return vf_linetest(w, a1, a2, r1, r2);
    });
}

struct ChainBox {
    SgIntEnvelope box;
    uint32_t chain;
};

// Chains of two long groups: sorted along the longer side of their joint box and swept, so
// only chains whose boxes meet are paired, without trying every pair.
int swept_group_pair(Work& w, const Group& g1, const Group& g2)
{
    const bool by_y = (std::max(g1.box.maxy, g2.box.maxy) - std::min(g1.box.miny, g2.box.miny)) >
                      (std::max(g1.box.maxx, g2.box.maxx) - std::min(g1.box.minx, g2.box.minx));
    auto lo = [by_y](const SgIntEnvelope& e) { return by_y ? e.miny : e.minx; };
    auto hi = [by_y](const SgIntEnvelope& e) { return by_y ? e.maxy : e.maxx; };
    auto collect = [&](const Group& g) {
        std::vector<ChainBox> v;
        v.reserve(g.end_chain - g.first_chain);
        for (uint32_t c = g.first_chain; c < g.end_chain; ++c) v.push_back({w.chain_boxes[c], c});
        std::sort(v.begin(), v.end(), [&](const ChainBox& a, const ChainBox& b) { return lo(a.box) < lo(b.box); });
        return v;
    };
    const std::vector<ChainBox> a = collect(g1), b = collect(g2);
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (lo(a[i].box) <= lo(b[j].box)) {
            for (size_t k = j; k < b.size() && lo(b[k].box) <= hi(a[i].box); ++k) {
                if (!sgk::boxes_meet(a[i].box, b[k].box)) continue;
                if (int r = chain_pair(w, g2, a[i].chain, b[k].chain)) return r;
            }
            ++i;
        } else {
            for (size_t k = i; k < a.size() && lo(a[k].box) <= hi(b[j].box); ++k) {
                if (!sgk::boxes_meet(a[k].box, b[j].box)) continue;
                if (int r = chain_pair(w, g2, a[k].chain, b[j].chain)) return r;
            }
            ++j;
        }
    }
    return 0;
}

int group_pair(Work& w, const Group& g1, const Group& g2)
{
    const uint32_t n1 = g1.end_chain - g1.first_chain, n2 = g2.end_chain - g2.first_chain;
    if (static_cast<uint64_t>(n1) * n2 > 64) return swept_group_pair(w, g1, g2);
    for (uint32_t i = g1.first_chain; i < g1.end_chain; ++i) {
        const SgIntEnvelope& b1 = w.chain_boxes[i];
        for (uint32_t j = g2.first_chain; j < g2.end_chain; ++j) {
            if (!sgk::boxes_meet(b1, w.chain_boxes[j])) continue;
            if (int r = chain_pair(w, g2, i, j)) return r;
        }
    }
    return 0;
}

int ring_pair(Work& w, int32_t i1, int32_t i2)
{
    const Ring& r1 = w.rings[i1];
    const Ring& r2 = w.rings[i2];
    if (i1 == i2) {
        for (uint32_t g = r1.groups_first; g < r1.groups_end; ++g) {
            if (r1.scan) {
                // The groups after g whose boxes meet its box, in order, as the tree gives them.
                for (uint32_t h = g + 1; h < r1.groups_end; ++h) {
                    if (!sgk::boxes_meet(w.groups[g].box, w.groups[h].box)) continue;
                    if (int r = group_pair(w, w.groups[g], w.groups[h])) return r;
                }
                continue;
            }
            const int r = r1.tree.query(w.boxes, w.groups[g].box, [&](size_t j) {
                const uint32_t h = r1.groups_first + static_cast<uint32_t>(j);
                return h > g ? group_pair(w, w.groups[g], w.groups[h]) : 0;
            });
            if (r) return r;
        }
        return 0;
    }
    // Look the groups of the smaller ring up in the tree of the larger one.
    const bool swap = (r1.groups_end - r1.groups_first) > (r2.groups_end - r2.groups_first);
    const Ring& small = swap ? r2 : r1;
    const Ring& large = swap ? r1 : r2;
    for (uint32_t g = small.groups_first; g < small.groups_end; ++g) {
        if (!sgk::boxes_meet(w.groups[g].box, large.envelope)) continue;
        const int r = vf_query_groups(w, large, w.groups[g].box, [&](size_t j) {
            const Group& h = w.groups[large.groups_first + j];
            return swap ? group_pair(w, h, w.groups[g]) : group_pair(w, w.groups[g], h);
        });
        if (r) return r;
    }
    return 0;
}

SgStatus after_pair(Work& w, int32_t i1)
{
    if (!w.is_area) return SG_SUCCESS;
    const int16_t t = w.rings[i1].touch;
    if (t & (kTouchSameDirection | kTouchCross)) return SG_SELF_INTERSECTING;
    if (t & kTouchVertex) w.touching = true;
    return SG_SUCCESS;
}

}  // namespace

SgStatus vf_sweep(Work& w)
{
    const auto n = static_cast<int32_t>(w.rings.size());
    for (int32_t i = 0; i < n; ++i) {
        if (int r = ring_pair(w, i, i)) return r;
        if (SgStatus st = after_pair(w, i)) return st;
    }
    if (n < 2) return SG_SUCCESS;
    std::vector<int32_t>& by_x = w.by_x;
    by_x.resize(static_cast<size_t>(n));
    std::iota(by_x.begin(), by_x.end(), 0);
    std::sort(by_x.begin(), by_x.end(), [&](int32_t a, int32_t b) {
        return w.rings[a].envelope.minx < w.rings[b].envelope.minx;
    });
    for (size_t p = 0; p < by_x.size(); ++p) {
        const SgIntEnvelope& ea = w.rings[by_x[p]].envelope;
        for (size_t q = p + 1; q < by_x.size(); ++q) {
            const SgIntEnvelope& eb = w.rings[by_x[q]].envelope;
            if (eb.minx > ea.maxx) break;
            if (!sgk::boxes_meet(ea, eb)) continue;
            const int32_t i1 = std::min(by_x[p], by_x[q]), i2 = std::max(by_x[p], by_x[q]);
            if (int r = ring_pair(w, i1, i2)) return r;
            if (SgStatus st = after_pair(w, i1)) return st;
        }
    }
    return SG_SUCCESS;
}

}  // namespace sgv
