/* Workspace of shape verification, kernel-internal: one ring record per ring of an area or path
 * of a simple line, the monotone chains of each ring, the groups of chains that cannot cross
 * each other, a box tree over each ring's groups, and one flag byte per point marking the
 * vertices where rings touch. The steps of verification (sg_verify*.cpp) share it. */
#pragma once

#include <stdint.h>

#include <vector>

#include "shape/kernel/sg_box_tree.h"
#include "shape/kernel/sg_staged.h"
#include "shape/kernel/sg_verify_variant.h"
#include "shape/model/sg_status.h"
#include "shape/model/sg_types.h"

namespace sgv {

/* Point flag bytes. */
constexpr uint8_t kPlain = 0;
constexpr uint8_t kNode = 1;         // a vertex where rings touch
constexpr uint8_t kSharedStart = 4;  // start of a segment shared by two rings in opposite directions
constexpr uint8_t kSeparator = 16;

/* Ring kinds. */
constexpr int16_t kOrphanHole = 0;
constexpr int16_t kHole = 1;
constexpr int16_t kShell = 2;

/* Touch flags of a ring. */
constexpr int16_t kTouchVertex = 1;
constexpr int16_t kTouchSameDirection = 2;
constexpr int16_t kTouchOppositeDirection = 4;
constexpr int16_t kTouchCross = 8;

/* A group of consecutive chains of one ring, monotone in x or in y. */
struct Group {
    uint32_t first_chain, end_chain;
    SgIntEnvelope box;
};

struct Ring {
    int32_t first, last;  // point indices of the first and the closing point
    uint32_t chains_first, chains_end;
    uint32_t groups_first, groups_end;
    double area;
    double length;  // planar, summed from the first segment on
    SgIntEnvelope envelope;
    int32_t part;
    int32_t index;
    int16_t kind;
    int16_t touch;
    sgk::BoxTree tree;  // over the ring's groups, its boxes in the work's boxes
    bool scan;          // few groups: no tree, a look-up scans the group boxes
};

struct Work {
    SgShape* shape = nullptr;
    const Variant* variant = nullptr;  // null: the kernel's own
    SgSimpleIntPoint* points = nullptr;
    int64_t* z = nullptr;
    int64_t* m = nullptr;
    int32_t point_count = 0;
    std::vector<uint8_t> flags;
    std::vector<Ring> rings;
    std::vector<SgStagedPath> chains;
    std::vector<SgIntEnvelope> chain_boxes;  // one a chain, from its end points
    std::vector<Group> groups;
    std::vector<SgIntEnvelope> boxes;  // the levels of every ring's group tree
    std::vector<int32_t> by_x;         // the sweep's ring order
    bool touching = false;
    bool vertical = false;
    bool is_area = false;
    bool line_3d = false;  // the pair test compares heights (simple line with z)
    bool closed_touched = false;  // a simple line's closed path is met at its closing point
    uint64_t chain_pairs_left = UINT64_MAX;  // the sweep's chain walks of the ring pair at hand
    int32_t extra_nodes = 0;

    /* Equality of two points of the arrays under test: x and y, and z where the pair test
     * compares heights. Rings of an area meet in the plane: two of their vertices at one x, y
     * touch there whatever their heights. */
    bool same(int32_t a, int32_t b) const
    {
        return points[a].x == points[b].x && points[a].y == points[b].y && (!line_3d || z[a] == z[b]);
    }
    int32_t index_of(const SgSimpleIntPoint* p) const { return static_cast<int32_t>(p - points); }
    void mark(int32_t i)
    {
        if (flags[i] == kPlain) flags[i] = kNode;
    }
};

/* Calls visit(j) for each group j of the ring (counted from its first) whose box meets q, in
 * group order, through the ring's tree or, for a ring of few groups, a scan of their boxes;
 * the two visit the same groups in the same order. A nonzero answer of visit ends the look-up
 * and is answered. */
template <typename Visit>
int vf_query_groups(const Work& w, const Ring& ring, const SgIntEnvelope& q, Visit&& visit)
{
    if (!ring.scan) return ring.tree.query(w.boxes, q, visit);
    for (uint32_t g = ring.groups_first; g < ring.groups_end; ++g) {
        if (!sgk::boxes_meet(w.groups[g].box, q)) continue;
        if (int r = visit(static_cast<size_t>(g - ring.groups_first))) return r;
    }
    return 0;
}

/* Chains and lengths of every ring, then its groups (with the chain boxes, ring envelopes and
 * group trees); vf_parse_paths sets vertical. */
void vf_parse_paths(Work& w);
/* The one ring and the paths of a line of one part with its x and y envelope, in one walk
 * that also finds whether normalisation would leave the array as it is; false (the lists
 * then hold nothing usable) when a point is a separator or a deleted mark or repeats the one
 * before it in x and y. */
bool vf_parse_plain_line(Work& w, SgIntEnvelope* envelope);
void vf_parse_groups(Work& w);

/* The segment-pair sweep over all rings; 0, -2034 or -2035. */
SgStatus vf_sweep(Work& w);

using sgk::HalfPoint;

/* Crossing parity of p against a ring, over its groups: 1 inside, 0 outside. */
int vf_insh(const Work& w, const Ring& ring, const HalfPoint& p);
/* Test point of a ring: the exact midpoint of its first segment of nonzero length, in half
 * units of the grid. Rings compared for containment neither cross nor share segments and
 * touch only at vertices, and no vertex lies inside another ring's segment: the middle of a
 * segment lies on no other ring, so it is inside or outside each of them without doubt. A
 * midpoint rounded to the grid may lie off its segment, on or beyond a ring that only
 * touches this one. */
HalfPoint vf_test_point(const Work& w, const Ring& ring);

/* Containers of rings: order lists the rings by ascending absolute area; the answer gives, for
 * each position, the position of the first later ring whose envelope holds the ring's and which
 * holds its test point, or -1. */
std::vector<int32_t> vf_containers(const Work& w, const std::vector<int32_t>& order);

/* Containment of shells and holes of an area without touching rings: 0, -2031, -2034. */
SgStatus vf_check_containment(Work& w);
/* Rebuild of an area whose rings touch: rewrites the shape; 0 or a status. */
SgStatus vf_rebuild(Work& w);

/* Ring records, chains and groups of the arrays in w (points, z, m, point_count set). */
SgStatus vf_build_rings(Work& w);

}  // namespace sgv
