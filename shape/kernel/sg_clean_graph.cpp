/* The planar graph of area cleaning: involved rings are cut at their splits and nodes into
 * edges (maximal runs of unmarked points), each stored in both directions with the layers it
 * covers on either side; coincident edges are merged by counting their side coverage, each
 * node links an arriving edge to the next one clockwise (the leftmost turn, so the region left
 * of each edge is traced), edges covered on both sides are removed, and the rest is traced
 * into rings. */
#include <math.h>

#include <algorithm>

#include "shape/kernel/sg_clean.h"
#include "shape/kernel/sg_clean_work.h"

namespace sgclean {

namespace {

bool same(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b) { return compare_points(a, b) == 0; }

/* ---- Edges ---------------------------------------------------------------------------- */

/* The point next to to along the link. */
const SgSimpleIntPoint* near_to(const Link& l) { return l.dir == 0 ? l.from : l.to - l.dir; }

void add_edge(Work& w, const SgSimpleIntPoint* from, const SgSimpleIntPoint* to, int8_t dir,
              uint8_t left, uint8_t right, uint8_t state)
{
    Link l = {from, to, nullptr, 0, dir, 0, left, right, state};
    if (compare_points(from, to) < 0) l.third = dir == 0 ? to : from + dir;
    else l.third = near_to(l);
    w.links.push_back(l);
    w.links.push_back(Link{to, from, l.third, 0, static_cast<int8_t>(-dir), 0, right, left, state});
}

double squared_distance(const SgSimpleIntPoint* s, const Split& p)
{
    const double dx = static_cast<double>(p.x - s->x), dy = static_cast<double>(p.y - s->y);
    return dx * dx + dy * dy;
}

/* Splits ordered along each segment, exact duplicates removed, and indexed by segment. */
void order_splits(Work& w)
{
    auto before = [](const Split& a, const Split& b) {
        if (a.segment != b.segment) return a.segment < b.segment;
        const double da = squared_distance(a.segment, a), db = squared_distance(b.segment, b);
        if (da != db) return da < db;
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    };
    std::sort(w.splits.begin(), w.splits.end(), before);
    auto equal = [](const Split& a, const Split& b) { return a.segment == b.segment && a.x == b.x && a.y == b.y; };
    w.splits.erase(std::unique(w.splits.begin(), w.splits.end(), equal), w.splits.end());
    w.split_points.reserve(w.splits.size());
    w.split_first.assign(static_cast<size_t>(w.in->numpts), -1);
    for (size_t i = 0; i < w.splits.size(); ++i) {
        w.split_points.push_back(SgSimpleIntPoint{w.splits[i].x, w.splits[i].y});
        int32_t& first = w.split_first[static_cast<size_t>(w.splits[i].segment - w.in->points)];
        if (first < 0) first = static_cast<int32_t>(i);
    }
}

bool has_splits(const Work& w, const SgSimpleIntPoint* p) { return w.split_first[static_cast<size_t>(p - w.in->points)] >= 0; }

/* The segment from p cut at its splits: an edge between each pair of consecutive points. */
void split_segment_edges(Work& w, const SgSimpleIntPoint* p, uint8_t state)
{
    const SgSimpleIntPoint* prev = p;
    size_t i = static_cast<size_t>(w.split_first[static_cast<size_t>(p - w.in->points)]);
    for (; i < w.splits.size() && w.splits[i].segment == p; ++i) {
        const SgSimpleIntPoint* q = &w.split_points[i];
        if (same(q, prev) || same(q, p + 1)) continue;
        add_edge(w, prev, q, 0, 1, 0, state);
        prev = q;
    }
    if (!same(prev, p + 1)) add_edge(w, prev, p + 1, 0, 1, 0, state);
}

/* Cuts an involved ring first .. last (closing point) into edges. */
void ring_edges(Work& w, const SgSimpleIntPoint* first, const SgSimpleIntPoint* last, uint8_t state)
{
    const SgSimpleIntPoint* p = first;
    while (p < last) {
        if (has_splits(w, p)) {
            split_segment_edges(w, p, state);
            ++p;
            continue;
        }
        if (same(p, p + 1)) {
            ++p;
            continue;
        }
        const uint8_t t = static_cast<uint8_t>(w.flags[static_cast<size_t>(p - w.in->points)] & ~kNode);
        const SgSimpleIntPoint* e = p + 1;
        while (e < last && w.flags[static_cast<size_t>(e - w.in->points)] == t && !has_splits(w, e)) ++e;
        const uint8_t left = t == kRepeatSame ? 3 : 1;
        const uint8_t right = t == kRepeatOpposite ? 2 : 0;
        const SgSimpleIntPoint* to = e;
        if (same(e, p)) to = e - p + 1 < 3 ? nullptr : e - 1;
        if (to) add_edge(w, p, to, 1, left, right, state);
        p = to ? to : e;
    }
}

/* ---- Nodes ---------------------------------------------------------------------------- */

struct Arrival {
    Link link;
    double angle;
};

/* Layer states around a node: after an edge, a layer is covered when its left covers it
 * and uncovered when only its right does. */
void sweep_state(const Link& l, bool& s1, bool& s2)
{
    if (l.left & 1) s1 = true;
    else if (l.right & 1) s1 = false;
    if (l.left & 2) s2 = true;
    else if (l.right & 2) s2 = false;
}

/* Classes of the links of one node, ordered by descending angle. */
void classify(Arrival* a, size_t k)
{
    bool s1 = false, s2 = false;
    for (size_t i = 0; i < k; ++i) sweep_state(a[i].link, s1, s2);
    for (size_t i = 0; i < k; ++i) {
        Link& l = a[i].link;
        uint8_t cls = l.left;
        if (l.right & 1) s1 = false;
        if (l.right & 2) s2 = false;
        if (l.left == 1 && s2) cls = 3;
        else if (l.left == 0 && l.right == 1 && s2) cls = 2;
        else if (l.left == 0 && l.right == 2 && s1) cls = 1;
        else if (l.left == 2 && s1) cls = 3;
        l.cls = cls;
        if (l.left & 1) s1 = true;
        if (l.left & 2) s2 = true;
    }
}

SgStatus multi_node(Link* group, size_t k, bool set_class, Vec<Arrival>& scratch)
{
    scratch.clear();
    for (size_t i = 0; i < k; ++i) {
        const SgSimpleIntPoint* n = near_to(group[i]);
        const double dx = static_cast<double>(n->x - group[i].to->x);
        const double dy = static_cast<double>(n->y - group[i].to->y);
        scratch.push_back(Arrival{group[i], atan2(dy, dx)});
    }
    std::sort(scratch.begin(), scratch.end(), [](const Arrival& a, const Arrival& b) { return a.angle > b.angle; });
    for (size_t i = 1; i < k; ++i)
        if (scratch[i].angle == scratch[i - 1].angle) return SG_CLEAN_SAME_DIRECTION;
    const int32_t first_link = scratch[0].link.link;
    for (size_t i = 0; i < k; ++i) scratch[i].link.link = i + 1 < k ? scratch[i + 1].link.link : first_link;
    if (set_class) classify(scratch.data(), k);
    for (size_t i = 0; i < k; ++i) group[i] = scratch[i].link;
    return SG_SUCCESS;
}

void renumber(Vec<Link>& links)
{
    for (size_t i = 0; i < links.size(); ++i) {
        links[i].link = static_cast<int32_t>(i);
        links[i].state &= static_cast<uint8_t>(~(kUsed | kRemoved));
    }
}

/* ---- Removal -------------------------------------------------------------------------- */

/* Position of the link running the other way over the same edge (links sorted by from). */
int64_t twin_of(const Vec<Link>& links, const Link& l)
{
    const Link key = {l.to, l.from, l.third, 0, 0, 0, 0, 0, 0};
    auto it = std::lower_bound(links.begin(), links.end(), key, ByFrom());
    if (it == links.end() || ByFrom()(key, *it)) return -1;
    return it - links.begin();
}

/* The ring of links through start (marked used), or -2008 when the links do not cycle. */
SgStatus walk_ring(Vec<Link>& links, size_t start, Vec<size_t>& ring, uint8_t& classes)
{
    ring.clear();
    classes = 0;
    size_t j = start;
    do {
        if (ring.size() >= links.size()) return SG_SHAPE_INTEGRITY_ERROR;
        ring.push_back(j);
        links[j].state |= kUsed;
        classes |= links[j].cls;
        j = static_cast<size_t>(links[j].link);
    } while (j != start);
    return SG_SUCCESS;
}

} // namespace

SgStatus build_edges(Work& w)
{
    order_splits(w);
    /* At most one edge per input point and one more per split, each stored both ways. */
    w.links.reserve(2 * (static_cast<size_t>(w.in->numpts) + w.splits.size()));
    for (const SgStagedShell* s = w.staged.shells_first; s < w.staged.shells_end; ++s) {
        const InputRing& r = w.input_rings[static_cast<size_t>(s - w.staged.shells_first)];
        if (!r.involved) {
            w.rings.push_back(Ring{s->first_point, s->last_point, s->area, s->envelope, 0, 0, r.layer, 0, 0});
            continue;
        }
        const uint8_t state = static_cast<uint8_t>(kInvolved | (r.first_involved ? kFirstInvolved : 0));
        ring_edges(w, s->first_point, s->last_point, state);
    }
    return SG_SUCCESS;
}

SgStatus merge_links(Work& w)
{
    Vec<Link>& links = w.links;
    std::sort(links.begin(), links.end(), ByTo{});
    size_t kept = 0;
    for (size_t i = 0; i < links.size();) {
        size_t end = i + 1;
        while (end < links.size() && !ByTo()(links[i], links[end])) ++end;
        Link merged = links[i];
        if (end - i > 1) {
            int l1 = 0, l2 = 0, r1 = 0, r2 = 0;
            for (size_t j = i; j < end; ++j) {
                l1 += links[j].left & 1, l2 += (links[j].left & 2) >> 1;
                r1 += links[j].right & 1, r2 += (links[j].right & 2) >> 1;
            }
            const int c1 = std::min(l1, r1), c2 = std::min(l2, r2);
            l1 -= c1, r1 -= c1, l2 -= c2, r2 -= c2;
            merged.left = static_cast<uint8_t>((l1 > 0 ? 1 : 0) + (l2 > 0 ? 2 : 0));
            merged.right = static_cast<uint8_t>((r1 > 0 ? 1 : 0) + (r2 > 0 ? 2 : 0));
        }
        if (merged.left || merged.right) links[kept++] = merged;
        i = end;
    }
    links.resize(kept);
    renumber(links);
    return links.size() < 4 ? SG_NO_RESULT : SG_SUCCESS;
}

/* The link field of each arriving link names, by its position in the order by to, the link
 * whose reverse leaves the node next; once the links are sorted by from, that position holds
 * exactly the reverse, so following link fields walks rings. */
SgStatus process_nodes(Work& w, bool set_class)
{
    Vec<Link>& links = w.links;
    Vec<Arrival> scratch;
    for (size_t i = 0; i < links.size();) {
        size_t end = i + 1;
        while (end < links.size() && same(links[end].to, links[i].to)) ++end;
        const size_t k = end - i;
        if (k < 2) return SG_CLEAN_DANGLING_EDGE;
        if (k == 2) {
            std::swap(links[i].link, links[i + 1].link);
            if (set_class) links[i].cls = links[i].left, links[i + 1].cls = links[i + 1].left;
        } else if (SgStatus st = multi_node(&links[i], k, set_class, scratch)) {
            return st;
        }
        i = end;
    }
    return SG_SUCCESS;
}

SgStatus remove_links(Work& w, bool& trace)
{
    Vec<Link>& links = w.links;
    Vec<size_t> ring;
    bool removed_any = false;
    for (size_t i = 0; i < links.size(); ++i) {
        if ((links[i].state & kUsed) || links[i].cls == 0) continue;
        uint8_t c = 0;
        if (SgStatus st = walk_ring(links, i, ring, c)) return st;
        for (size_t j : ring) {
            const Link& l = links[j];
            if (!(c == 3 ? l.left != 3 : l.right != 0)) continue;
            const int64_t t = twin_of(links, l);
            if (t < 0) return SG_SHAPE_INTEGRITY_ERROR;
            links[j].state |= kRemoved;
            links[static_cast<size_t>(t)].state |= kRemoved;
            removed_any = true;
        }
    }
    trace = true;
    if (!removed_any) {
        for (Link& l : links) l.state &= static_cast<uint8_t>(~kUsed);
        return SG_SUCCESS;
    }
    const size_t before = links.size();
    links.erase(std::remove_if(links.begin(), links.end(), [](const Link& l) { return (l.state & kRemoved) != 0; }),
                links.end());
    if (links.size() == before || links.size() <= 3) {
        trace = false;
        return SG_SUCCESS;
    }
    std::sort(links.begin(), links.end(), ByTo{});
    renumber(links);
    if (SgStatus st = process_nodes(w, false)) return st;
    std::sort(links.begin(), links.end(), ByFrom{});
    return SG_SUCCESS;
}

SgStatus trace_rings(Work& w)
{
    Vec<Link>& links = w.links;
    size_t room = 0;
    for (const Link& l : links) room += (l.dir == 0 ? 1 : static_cast<size_t>((l.to - l.from) * l.dir)) + 1;
    w.traced.reserve(room);
    Vec<size_t> ring;
    for (size_t i = 0; i < links.size(); ++i) {
        if ((links[i].state & kUsed) || links[i].cls == 0) continue;
        uint8_t c = 0;
        if (SgStatus st = walk_ring(links, i, ring, c)) return st;
        const size_t offset = w.traced.size();
        for (size_t j : ring) {
            const Link& l = links[j];
            if (l.dir == 0) w.traced.push_back(*l.from);
            else
                for (const SgSimpleIntPoint* p = l.from; p != l.to; p += l.dir) w.traced.push_back(*p);
        }
        w.traced.push_back(*links[i].from);
        const SgSimpleIntPoint* first = &w.traced[offset];
        const SgSimpleIntPoint* last = &w.traced.back();
        const uint8_t state = links[i].state;
        w.rings.push_back(Ring{first, last, SgsShellArea(first, last), {}, 0,
                               static_cast<uint8_t>((state & kInvolved) ? 1 : 0), 1, 0,
                               static_cast<uint8_t>((state & kFirstInvolved) ? 1 : 0)});
    }
    return SG_SUCCESS;
}

} // namespace sgclean
