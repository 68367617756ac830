// Segment-pair sweep of verification. Rings whose envelopes meet are paired (found by sorting
// the envelopes along x), groups of the two rings whose boxes meet are found through each
// ring's group tree, chains of paired groups are merge-walked, and each pair of segments whose
// boxes meet goes through the pair test. Where the chain boxes of a ring pair meet far more
// often than there are chains (long spikes into one region), the segment pairs come from the
// near-pair search instead. The pair test accepts rings that touch at vertices or share
// segments run in opposite directions (marking those vertices for the rebuild) and refuses
// crossings, vertices inside segments, overlaps and segments repeated the same way.
#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "shape/kernel/sg_chain_sweep.h"
#include "shape/kernel/sg_near_pairs.h"
#include "shape/kernel/sg_segment.h"
#include "shape/kernel/sg_verify_work.h"
#include "shape/model/sg_cancel.h"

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
            // Holes of two parts may meet at a vertex where one part lies in the other's hole
            // or the shells meet there too; the rebuild sorts such rings and finds overlaps.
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

// The answer of the chain walks of a ring pair that has used up its chain pairs: not a status.
constexpr int kOverBudget = 1;

int chain_pair(Work& w, const Group& g2, uint32_t i, uint32_t j)
{
    const SgStagedPath& c1 = w.chains[i];
    const SgStagedPath& c2 = w.chains[j];
    if (w.chain_pairs_left == 0) return kOverBudget;
    --w.chain_pairs_left;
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

// A ring pair of at least kNearChains chains whose chain walks pair more than kNearFactor
// times as many chains as it has (chain boxes that meet) takes its segment pairs from the
// near-pair search instead: the walks of so many chain pairs would cost the square of the
// ring's size. The walks count the pairs as they go, which costs nothing where they are few;
// counting the meeting boxes beforehand would cost more than the whole check of most rings.
constexpr size_t kNearChains = 512;
constexpr uint64_t kNearFactor = 16;

// A chain of a near-pair search and its group.
struct NearChain {
    uint32_t chain, group;
};

// The lists of the near-pair searches of one sweep, kept from ring pair to ring pair.
struct NearLists {
    std::vector<NearChain> chains;
    std::vector<sgk::NearSegment> segments;
    std::vector<uint32_t> chain_of;  // the chain of each segment
};

// Appends the chains of ring r whose boxes meet q (all of them when q is null), with their
// groups, in ring order.
void add_chains(const Work& w, const Ring& r, const SgIntEnvelope* q, NearLists& n)
{
    auto add_group = [&](uint32_t g) {
        for (uint32_t c = w.groups[g].first_chain; c < w.groups[g].end_chain; ++c) {
            if (q && !sgk::boxes_meet(w.chain_boxes[c], *q)) continue;
            n.chains.push_back({c, g});
        }
        return 0;
    };
    if (!q) {
        for (uint32_t g = r.groups_first; g < r.groups_end; ++g) add_group(g);
        return;
    }
    vf_query_groups(w, r, *q, [&](size_t j) { return add_group(r.groups_first + static_cast<uint32_t>(j)); });
}

// Whether the pair test may refuse a pair of the rings in two ways: the holes of two parts
// meet at a vertex (-2034) or cross (-2035). Any other ring pair is refused only as crossing.
bool two_refusals(const Work& w, const Ring& r1, const Ring& r2)
{
    return w.is_area && r1.part != r2.part && r1.area < 0 && r2.area < 0;
}

// The pair test over the segment pairs of the near-pair search, for the chains listed (those
// before second on one side, the rest on the other when two_sides): pairs within one group
// are left out, as the chain walks never pair them, and so is the joint of two chains that
// follow each other unless joint_needs_test, as chain_pair skips it. The pairs come in
// another order than the chain walks': where the ring pair may be refused in two ways
// (two_refusals) and both are found, which one the chain walks find first is their answer.
// Nothing (the caller takes the chain walks) then, and when the coordinates do not fit the
// search.
std::optional<int> near_pair_test(Work& w, NearLists& n, size_t second, bool two_sides, bool two_ways)
{
    size_t count = 0;
    for (const NearChain& c : n.chains)
        count += static_cast<size_t>(w.chains[c.chain].last_point - w.chains[c.chain].first_point);
    n.segments.clear();
    n.chain_of.clear();
    n.segments.reserve(count);
    n.chain_of.reserve(count);
    for (size_t k = 0; k < n.chains.size(); ++k) {
        const SgStagedPath& c = w.chains[n.chains[k].chain];
        const uint32_t side = k < second ? 0 : 1;
        for (const SgSimpleIntPoint* p = c.first_point; p < c.last_point; ++p) {
            n.segments.push_back({p, n.chains[k].group, side});
            n.chain_of.push_back(n.chains[k].chain);
        }
    }
    if (!sgk::near_pairs_fit(n.segments.data(), n.segments.size())) return std::nullopt;
    int refused = 0;
    const auto pairs = sgk::near_segment_pairs(n.segments.data(), n.segments.size(), two_sides);
    if (SgsCancelRequested()) return SG_INTERRUPTED;
    for (size_t k = 0; k < pairs.size(); ++k) {
        const auto [i, j] = pairs[k];
        if (SgsCancelAt(k + 1)) return SG_INTERRUPTED;
        int32_t a1 = w.index_of(n.segments[i].start), a2 = w.index_of(n.segments[j].start);
        uint32_t k1 = n.chain_of[i], k2 = n.chain_of[j];
        if (a2 < a1) {
            std::swap(a1, a2);
            std::swap(k1, k2);
        }
        const SgStagedPath& c1 = w.chains[k1];
        const SgStagedPath& c2 = w.chains[k2];
        if (c2.first_point == c1.last_point && !joint_needs_test(c1, c2)) continue;
        const int r = vf_linetest(w, a1, a2, c1.shell_index, c2.shell_index);
        if (!r) continue;
        if (!two_ways) return r;
        if (!refused) {
            refused = r;
        } else if (r != refused) {
            return std::nullopt;
        }
    }
    return refused;
}

// The pair test of a ring with itself (i1 == i2) or of two rings through the near-pair
// search, over the ring's segments or those of the chains of each ring whose boxes meet the
// other's envelope.
std::optional<int> near_ring_pair(Work& w, int32_t i1, int32_t i2, NearLists& n)
{
    const Ring& r1 = w.rings[i1];
    const Ring& r2 = w.rings[i2];
    n.chains.clear();
    if (i1 == i2) {
        add_chains(w, r1, nullptr, n);
        return near_pair_test(w, n, n.chains.size(), false, false);
    }
    add_chains(w, r1, &r2.envelope, n);
    const size_t second = n.chains.size();
    add_chains(w, r2, &r1.envelope, n);
    return near_pair_test(w, n, second, true, two_refusals(w, r1, r2));
}

// The chain walks of a ring with itself or of two rings.
int walk_ring_pair(Work& w, int32_t i1, int32_t i2)
{
    const Ring& r1 = w.rings[i1];
    const Ring& r2 = w.rings[i2];
    if (i1 == i2) {
        for (uint32_t g = r1.groups_first; g < r1.groups_end; ++g) {
            if (SgsCancelRequested()) return SG_INTERRUPTED;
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
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        const int r = vf_query_groups(w, large, w.groups[g].box, [&](size_t j) {
            const Group& h = w.groups[large.groups_first + j];
            return swap ? group_pair(w, h, w.groups[g]) : group_pair(w, w.groups[g], h);
        });
        if (r) return r;
    }
    return 0;
}

// The pair test of a ring with itself or of two rings: the chain walks, or, when they pair
// too many chains, the near-pair search. The pairs the walks tested before they gave up are
// tested again; the test only adds marks, so the marks come out the same.
int ring_pair(Work& w, int32_t i1, int32_t i2, NearLists& near)
{
    const Ring& r1 = w.rings[i1];
    const Ring& r2 = w.rings[i2];
    const size_t chains = (r1.chains_end - r1.chains_first) + (i1 == i2 ? 0 : r2.chains_end - r2.chains_first);
    // Segments of no length in x and y (a line's vertical steps) stay with the chain walks.
    w.chain_pairs_left = chains >= kNearChains && !w.vertical ? kNearFactor * chains : UINT64_MAX;
    const int r = walk_ring_pair(w, i1, i2);
    if (r != kOverBudget) return r;
    if (std::optional<int> n = near_ring_pair(w, i1, i2, near)) return *n;
    w.chain_pairs_left = UINT64_MAX;
    return walk_ring_pair(w, i1, i2);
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

namespace {

/* Rings from this many on may have their pairs found through the segments. */
constexpr size_t kNearRingsFrom = 64;

/* The ring pairs of the envelope scan, in its order, when the scan would cost more than the
 * segment-pair search (many rings whose envelopes overlap: the slivers of a spiky overlay, all
 * reaching into one centre): only the pairs with segments that meet or come near each other,
 * found by the segment-pair search over all rings at once. A pair left out has no segment pair
 * the pair test acts on, so it would change nothing. False when the scan is to run as it is.
 * The search costs about as much per segment as the pair tests of four small rings, or as a
 * thousand steps of the scan: the scan runs unless its pairs of meeting envelopes or its steps
 * pass that. */
bool near_ring_pairs(const Work& w, const std::vector<int32_t>& by_x, std::vector<std::pair<int32_t, int32_t>>& out)
{
    const size_t n = by_x.size();
    if (n < kNearRingsFrom) return false;
    uint64_t segment_count = 0;
    for (const Ring& r : w.rings) segment_count += static_cast<uint64_t>(r.last - r.first);
    const uint64_t pair_budget = 4 * segment_count, step_budget = 1024 * segment_count;
    uint64_t steps = 0, pairs_met = 0;
    bool over = false;
    for (size_t p = 0; p < n && !over; ++p) {
        const SgIntEnvelope& ea = w.rings[by_x[p]].envelope;
        for (size_t q = p + 1; q < n; ++q) {
            const SgIntEnvelope& eb = w.rings[by_x[q]].envelope;
            if (eb.minx > ea.maxx) break;
            if (sgk::boxes_meet(ea, eb)) ++pairs_met;
            if (++steps > step_budget || pairs_met > pair_budget) {
                over = true;
                break;
            }
        }
    }
    if (!over) return false;
    std::vector<sgk::NearSegment> segments;
    for (size_t r = 0; r < w.rings.size(); ++r)
        for (int32_t i = w.rings[r].first; i < w.rings[r].last; ++i)
            segments.push_back({w.points + i, static_cast<uint32_t>(r), 0});
    if (!sgk::near_pairs_fit(segments.data(), segments.size())) return false;
    const auto pairs = sgk::near_segment_pairs(segments.data(), segments.size(), false);
    std::vector<uint32_t> place(w.rings.size());
    for (size_t p = 0; p < n; ++p) place[static_cast<size_t>(by_x[p])] = static_cast<uint32_t>(p);
    std::vector<uint64_t> found;
    for (const auto& [i, j] : pairs) {
        const uint32_t a = place[segments[i].group], b = place[segments[j].group];
        found.push_back(static_cast<uint64_t>(std::min(a, b)) << 32 | std::max(a, b));
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out.clear();
    for (const uint64_t f : found) {
        const int32_t a = by_x[f >> 32], b = by_x[static_cast<uint32_t>(f)];
        if (sgk::boxes_meet(w.rings[a].envelope, w.rings[b].envelope)) out.emplace_back(a, b);
    }
    return true;
}

}  // namespace

SgStatus vf_sweep(Work& w)
{
    const auto n = static_cast<int32_t>(w.rings.size());
    NearLists near;
    for (int32_t i = 0; i < n; ++i) {
        if (int r = ring_pair(w, i, i, near)) return r;
        if (SgStatus st = after_pair(w, i)) return st;
    }
    if (n < 2) return SG_SUCCESS;
    std::vector<int32_t>& by_x = w.by_x;
    by_x.resize(static_cast<size_t>(n));
    std::iota(by_x.begin(), by_x.end(), 0);
    std::sort(by_x.begin(), by_x.end(), [&](int32_t a, int32_t b) {
        return w.rings[a].envelope.minx < w.rings[b].envelope.minx;
    });
    std::vector<std::pair<int32_t, int32_t>> listed;
    if (near_ring_pairs(w, by_x, listed)) {
        if (SgsCancelRequested()) return SG_INTERRUPTED;
        for (const auto& [a, b] : listed) {
            const int32_t i1 = std::min(a, b), i2 = std::max(a, b);
            if (int r = ring_pair(w, i1, i2, near)) return r;
            if (SgStatus st = after_pair(w, i1)) return st;
        }
        return SG_SUCCESS;
    }
    for (size_t p = 0; p < by_x.size(); ++p) {
        const SgIntEnvelope& ea = w.rings[by_x[p]].envelope;
        for (size_t q = p + 1; q < by_x.size(); ++q) {
            const SgIntEnvelope& eb = w.rings[by_x[q]].envelope;
            if (eb.minx > ea.maxx) break;
            if (!sgk::boxes_meet(ea, eb)) continue;
            const int32_t i1 = std::min(by_x[p], by_x[q]), i2 = std::max(by_x[p], by_x[q]);
            if (int r = ring_pair(w, i1, i2, near)) return r;
            if (SgStatus st = after_pair(w, i1)) return st;
        }
    }
    return SG_SUCCESS;
}

}  // namespace sgv
