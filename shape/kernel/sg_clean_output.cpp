/* Last steps of area cleaning: the result rings are sorted by absolute area and staged for
 * point tests, each finds the smallest larger ring that holds a point inside it, and the
 * shells are written largest first, each followed by the holes it contains. Negative rings
 * that lie in no shell are dropped. */
#include <algorithm>
#include <memory>
#include <vector>

#include "shape/kernel/sg_clean_work.h"
#include "shape/kernel/sg_shell_tree.h"
#include "shape/kernel/sg_label.h"
#include "shape/kernel/sg_measures.h"
#include "shape/model/sg_shape.h"

namespace sgclean {

namespace {

struct BlockFree {
    void operator()(void* p) const { SgsFree(p); }
};
struct ShapeFree {
    void operator()(SgShape* s) const { SgShapeFree(s); }
};
using ShapePtr = std::unique_ptr<SgShape, ShapeFree>;

const SgIntEnvelope kEmpty = {SG_EMPTY_INT_ENVELOPE_MIN, SG_EMPTY_INT_ENVELOPE_MIN,
                              SG_EMPTY_INT_ENVELOPE_MAX, SG_EMPTY_INT_ENVELOPE_MAX};

void widen(SgIntEnvelope& e, const SgIntEnvelope& by)
{
    e.minx = std::min(e.minx, by.minx), e.miny = std::min(e.miny, by.miny);
    e.maxx = std::max(e.maxx, by.maxx), e.maxy = std::max(e.maxy, by.maxy);
}

SgSimpleIntPoint midpoint(const SgSimpleIntPoint& a, const SgSimpleIntPoint& b)
{
    return {a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
}

/* The rings as staged shells (chains and boxes in one block) for point tests. */
struct StagedRings {
    SgShape points_owner = {}; /* no z: the chains are split in the plane */
    SgStagedShape staged = {};
    Vec<SgStagedShell> shells;
    std::unique_ptr<void, BlockFree> block;

    SgStatus stage(Vec<Ring>& rings)
    {
        shells.assign(rings.size(), SgStagedShell{});
        size_t chains = 0;
        for (size_t i = 0; i < rings.size(); ++i) {
            SgStagedShell& s = shells[i];
            s.first_point = const_cast<SgSimpleIntPoint*>(rings[i].first);
            s.last_point = const_cast<SgSimpleIntPoint*>(rings[i].last);
            s.area = rings[i].area;
            s.shell_index = static_cast<int32_t>(i);
            chains += static_cast<size_t>(SgsCalcShellPaths(s.first_point, nullptr,
                                                            static_cast<int32_t>(s.last_point - s.first_point + 1)));
        }
        const size_t boxes = rings.size() + chains / SG_PATH_BOX_CHAINS + 1;
        block.reset(SgsMalloc(chains * sizeof(SgStagedPath) + boxes * sizeof(SgPathBox) + 64));
        if (!block) return SG_OUT_OF_MEMORY;
        staged.shape = &points_owner;
        staged.shells_first = shells.data();
        staged.shells_end = shells.data() + shells.size();
        staged.shell_count = static_cast<int32_t>(shells.size());
        staged.chains_first = static_cast<SgStagedPath*>(block.get());
        if (SgStatus st = SgsParsePaths(&staged, nullptr)) return st;
        for (size_t i = 0; i < rings.size(); ++i) rings[i].envelope = shells[i].envelope;
        return SG_SUCCESS;
    }
};

/* A temporary area of one ring, reversed when asked, with the input's coordinate reference. */
SgStatus ring_shape(const Work& w, const Ring& r, bool reversed, ShapePtr& s)
{
    SgShape* raw = nullptr;
    if (SgStatus st = SgShapeCreate(w.in->coordref, &raw)) return st;
    s.reset(raw);
    const int32_t n = static_cast<int32_t>(r.last - r.first + 1);
    if (SgStatus st = SgsShapeAllocate(raw, n, 0, 0)) return st;
    std::copy(r.first, r.last + 1, raw->points);
    if (reversed) std::reverse(raw->points, raw->points + n);
    raw->numpts = n;
    raw->entity = SG_ENTITY_AREA;
    raw->envelope = r.envelope;
    return SG_SUCCESS;
}

/* A point inside the ring into out: a segment midpoint, the envelope centre, the centre of
 * gravity or the label point, the first that lies inside; else the first segment's midpoint.
 * Memory refused on the way is answered: the first segment's midpoint in its stead may lie
 * outside, and the ring then in the wrong container. */
SgStatus test_point(const Work& w, const Ring& r, const SgStagedShell& shell, SgSimpleIntPoint& out)
{
    for (const SgSimpleIntPoint* p = r.first; p < r.last; ++p) {
        out = midpoint(p[0], p[1]);
        if (SgsPointInShell(&out, &shell)) return SG_SUCCESS;
    }
    const SgIntEnvelope& e = r.envelope;
    out = {e.minx + (e.maxx - e.minx) / 2, e.miny + (e.maxy - e.miny) / 2};
    if (SgsPointInShell(&out, &shell)) return SG_SUCCESS;
    for (const bool gravity : {true, false}) {
        ShapePtr s;
        if (SgStatus st = ring_shape(w, r, gravity && r.area < 0, s)) return st;
        const SgStatus found =
            gravity ? SgsCalcOuterCenterOfGravity(s.get(), &out) : SgsCalcAreaLabelPoint(s.get(), &out);
        if (found == SG_OUT_OF_MEMORY) return found;
        if (found == SG_SUCCESS && SgsPointInShell(&out, &shell)) return SG_SUCCESS;
    }
    out = midpoint(r.first[0], r.first[1]);
    return SG_SUCCESS;
}

/* Write order: each shell (largest first) followed by its holes; ring indices, -1 for a part
 * separator. */
Vec<int64_t> write_order(const Vec<Ring>& rings)
{
    /* The holes of each ring, in ring order (a ring's container comes after it). */
    const size_t n = rings.size();
    std::vector<size_t> first_hole(n + 1, 0);
    for (size_t h = 0; h < n; ++h)
        if (rings[h].area < 0 && rings[h].container > static_cast<int32_t>(h))
            ++first_hole[static_cast<size_t>(rings[h].container) + 1];
    for (size_t i = 0; i < n; ++i) first_hole[i + 1] += first_hole[i];
    std::vector<int64_t> holes(first_hole[n]);
    std::vector<size_t> next(first_hole.begin(), first_hole.end() - 1);
    for (size_t h = 0; h < n; ++h)
        if (rings[h].area < 0 && rings[h].container > static_cast<int32_t>(h))
            holes[next[static_cast<size_t>(rings[h].container)]++] = static_cast<int64_t>(h);
    /* How many shells cover the ground just outside each ring, from its containers (larger,
     * so later): a shell inside a shell, with no hole between them, covers nothing more and
     * is not written, nor are its holes, so that shells that nest read as their union. */
    std::vector<int32_t> depth(n, 0);
    for (size_t i = n; i-- > 0;) {
        const int32_t c = rings[i].container;
        if (c <= static_cast<int32_t>(i)) continue;
        const Ring& around = rings[static_cast<size_t>(c)];
        depth[i] = std::max(0, depth[static_cast<size_t>(c)] + (around.area > 0 ? 1 : around.area < 0 ? -1 : 0));
    }
    Vec<int64_t> order;
    for (size_t i = n; i-- > 0;) {
        if (!(rings[i].area > 0) || depth[i] > 0) continue;
        if (!order.empty()) order.push_back(-1);
        order.push_back(static_cast<int64_t>(i));
        order.insert(order.end(), holes.begin() + static_cast<std::ptrdiff_t>(first_hole[i]),
                     holes.begin() + static_cast<std::ptrdiff_t>(first_hole[i + 1]));
    }
    return order;
}

} // namespace

SgStatus shell_inside_tests(Work& w)
{
    Vec<Ring>& rings = w.rings;
    std::stable_sort(rings.begin(), rings.end(), [](const Ring& a, const Ring& b) {
        const double aa = a.area < 0 ? -a.area : a.area, ab = b.area < 0 ? -b.area : b.area;
        if (aa != ab) return aa < ab;
        return a.area > 0 && !(b.area > 0);
    });
    StagedRings staged;
    if (SgStatus st = staged.stage(rings)) return st;
    /* The larger rings whose envelopes contain a ring's are found in a tree over the rings in
     * tiles, and tried from the smallest up; a large ring is tested through its box tree. */
    const size_t n = rings.size();
    const sgk::ContainingBoxes containing(n, [&rings](size_t k) -> const SgIntEnvelope& { return rings[k].envelope; });
    sgk::ShellTrees trees;
    trees.reset(staged.shells.data(), n);
    std::vector<int32_t> candidates;
    for (size_t i = 0; i < n; ++i) {
        rings[i].container = 0;
        containing.after(i, rings[i].envelope, candidates);
        if (candidates.empty()) continue;
        SgSimpleIntPoint p;
        if (SgStatus st = test_point(w, rings[i], staged.shells[i], p)) return st;
        for (const int32_t j : candidates) {
            if (trees.point_in_shell(static_cast<size_t>(j), p)) {
                rings[i].container = j;
                break;
            }
        }
    }
    return SG_SUCCESS;
}

SgStatus write_output(Work& w, SgShape* out)
{
    const Vec<Ring>& rings = w.rings;
    const Vec<int64_t> order = write_order(rings);
    if (order.empty()) return SG_NO_RESULT; /* no shell survived; the output stays as it was */
    int64_t needed = 0;
    for (int64_t k : order) needed += k < 0 ? 1 : rings[static_cast<size_t>(k)].last - rings[static_cast<size_t>(k)].first + 1;
    if (needed > INT32_MAX) return SG_TOO_MANY_POINTS;
    /* Crossings add vertices: the room the caller gave may not hold the result. */
    if (needed > out->capacity &&
        SgsShapeAllocate(out, static_cast<int32_t>(needed), out->zvalues ? 1 : 0, out->mvalues ? 1 : 0))
        return SG_OUT_OF_MEMORY;
    out->numpts = 0;
    out->area = 0;
    out->envelope = kEmpty;
    out->entity = SG_ENTITY_NIL;
    for (int64_t k : order) {
        if (k < 0) {
            out->points[out->numpts++] = SgSimpleIntPoint{-1, 0};
            out->entity = SG_ENTITY_AREA | SG_ENTITY_MULTIPART;
            continue;
        }
        const Ring& r = rings[static_cast<size_t>(k)];
        if (r.area > 0) {
            if (out->entity == SG_ENTITY_NIL) out->entity = SG_ENTITY_AREA;
            widen(out->envelope, r.envelope);
        }
        std::copy(r.first, r.last + 1, out->points + out->numpts);
        out->numpts += static_cast<int32_t>(r.last - r.first + 1);
        out->area += r.area;
    }
    if (out->zvalues) std::fill(out->zvalues, out->zvalues + out->numpts, 0);
    if (out->mvalues) std::fill(out->mvalues, out->mvalues + out->numpts, -1);
    return SG_SUCCESS;
}

} // namespace sgclean
