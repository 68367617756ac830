/* Kernel-internal workspace of area cleaning: the splits found by the self comparison, the
 * directed edges (links) of the planar graph built from the cut rings, and the ring records
 * of the result. The steps live in sg_clean_area.cpp (set-up, self comparison),
 * sg_clean_graph.cpp (edges, merging, nodes, removal, tracing) and sg_clean_output.cpp
 * (containment and writing). Every block goes through the library's allocation hooks. */
#pragma once

#include <stdint.h>

#include <new>
#include <utility>
#include <vector>

#include "shape/kernel/sg_staged.h"
#include "shape/model/sg_memory.h"
#include "shape/model/sg_status.h"

namespace sgclean {

/* std::vector storage through SgsCalloc / SgsFree; a failed allocation throws bad_alloc,
 * which the exported entry turns into SG_OUT_OF_MEMORY. */
template <typename T> struct HookAllocator {
    using value_type = T;
    HookAllocator() = default;
    template <typename U> HookAllocator(const HookAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = SgsCalloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { SgsFree(p); }
    template <typename U> bool operator==(const HookAllocator<U>&) const { return true; }
};
template <typename T> using Vec = std::vector<T, HookAllocator<T>>;

/* Point flags of the input. */
constexpr uint8_t kNode = 1;         /* touches another segment or lies on one */
constexpr uint8_t kRepeatSame = 2;   /* its segment is repeated in the same direction */
constexpr uint8_t kRepeatOpposite = 4; /* its segment is repeated in the opposite direction */

/* Link states. */
constexpr uint8_t kUsed = 1;
constexpr uint8_t kRemoved = 2;
constexpr uint8_t kInvolved = 4;
constexpr uint8_t kFirstInvolved = 8;

struct Split {
    const SgSimpleIntPoint* segment; /* start point of the segment to be cut */
    int64_t x, y;
};

/* A directed edge. Its points run from from to to: along the input array in step dir (+1 or
 * -1), or, for dir 0, just the two end points. third is the point next to the smaller end
 * (by value) along the edge, so two edges between the same nodes differ in it. */
struct Link {
    const SgSimpleIntPoint* from;
    const SgSimpleIntPoint* to;
    const SgSimpleIntPoint* third;
    int32_t link; /* the edge that follows in a traced ring (see process_nodes) */
    int8_t dir;
    uint8_t cls; /* 0 not a boundary; 1, 2, 3 layer bits */
    uint8_t left, right;
    uint8_t state;
};

/* A ring of the result, or of the input copied unchanged. */
struct Ring {
    const SgSimpleIntPoint* first;
    const SgSimpleIntPoint* last; /* closing point */
    double area;
    SgIntEnvelope envelope;
    int32_t container; /* position of the smallest ring holding it in the sorted list, or 0 */
    uint8_t involved, layer, removed, first_involved;
};

/* Per input ring: takes part in a crossing or touch. */
struct InputRing {
    uint8_t involved, layer, removed, first_involved;
};

struct Work {
    SgShape* in = nullptr;
    SgStagedShape staged = {};
    Vec<uint8_t> flags;          /* one per input point */
    Vec<Split> splits;
    size_t split_capacity = 0;
    Vec<InputRing> input_rings;  /* one per staged shell */
    Vec<int32_t> split_first;    /* per input point: first split of its segment, or -1 */
    Vec<SgSimpleIntPoint> split_points; /* the split points, one per distinct split */
    Vec<Link> links;
    Vec<Ring> rings;
    Vec<SgSimpleIntPoint> traced; /* points of traced rings; reserved once, never moved */
    /* Only vertices exactly on a segment split it, not those whose foot rounds to them. */
    bool exact_touch = false;

    ~Work() { SgsFree(staged.block); }
};

/* Split capacity for an input of n points: 2n^2 up to 4000, else max(8n, 2n^2) up to 50000. */
size_t split_capacity(int64_t n);

/* Graph steps (sg_clean_graph.cpp); each answers 0 or a status. */
SgStatus build_edges(Work& w);
SgStatus merge_links(Work& w);
/* Groups links by their to point (links sorted by to), links each arriving edge to the next
 * in descending angle order and, when set_class, classifies them: -666, -777. */
SgStatus process_nodes(Work& w, bool set_class);
/* Removes interior edges; trace answers whether tracing is to follow. */
SgStatus remove_links(Work& w, bool& trace);
SgStatus trace_rings(Work& w);

/* Containment and output (sg_clean_output.cpp). */
SgStatus shell_inside_tests(Work& w);
SgStatus write_output(Work& w, SgShape* out);

/* Every lobe kept (sg_clean_lobes.cpp): when the rings have a clockwise loop or the graph
 * failed (graph_status), the area of the rings' loops (what the loops of one turning cover
 * and those of the other do not) replaces the graph's result in out. Answers the status of
 * the result in out. as_cut: the rings are taken as already cut at every crossing and touch
 * (the exact cuts), not cut again by a union of their lines with themselves. */
SgStatus keep_every_lobe(SgShape* in, SgShape* out, SgStatus graph_status, bool as_cut = false);

/* Rebuilds an area whose rings touch themselves at vertices (the overlay engines trace a hole
 * that touches its shell as part of the shell's ring): every ring is split into its loops,
 * counter-clockwise loops become shells, clockwise ones holes of the smallest shell holding
 * them. z values become 0, measures -1; the cached measures are marked stale. 0 or a status. */
SgStatus split_touching_rings(SgShape* area);

/* Ring starts (sg_clean_ring_starts.cpp). The closed runs of the part p[first .. end - 1]:
 * each run from a point to a later return to it, the next run from the point after. Where
 * every run ends at the first return to its first point, that is the split; a ring that
 * passes its own first point on its way takes a later return, the first after which the rest
 * splits so. Empty when the part splits into no closed runs. read_on: a later ring that does
 * not close on its own first point may run from the closing point of the run before it to its
 * next return there (that run's closing point is then also this one's first). */
std::vector<std::pair<int32_t, int32_t>> closed_runs(const SgSimpleIntPoint* p, int32_t first, int32_t end,
                                                     bool read_on = false);
/* Starts each of the rings (first point, closing point) of one part whose first point comes
 * again after its closing point at a vertex found in no other place of the rings, z and m
 * going with their points; a ring without such a vertex stays as it is. Whether any moved. */
bool start_rings_apart(SgSimpleIntPoint* p, int64_t* z, int64_t* m, const std::vector<std::pair<int32_t, int32_t>>& rings);
/* A part whose rings do not close by the rule of the point arrays (a ring closes at the last
 * repetition of its first point) is read as rings written one after another, and its rings
 * are started apart. */
void read_rings_apart(SgShape* shape);

/* Comparators by value, inline: they run inside every sort of the links. */
inline int compare_points(const SgSimpleIntPoint* a, const SgSimpleIntPoint* b)
{
    if (a->x != b->x) return a->x < b->x ? -1 : 1;
    if (a->y != b->y) return a->y < b->y ? -1 : 1;
    return 0;
}

inline int compare_keys(const SgSimpleIntPoint* a1, const SgSimpleIntPoint* a2, const SgSimpleIntPoint* a3,
                        const SgSimpleIntPoint* b1, const SgSimpleIntPoint* b2, const SgSimpleIntPoint* b3)
{
    if (int c = compare_points(a1, b1)) return c;
    if (int c = compare_points(a2, b2)) return c;
    return compare_points(a3, b3);
}

/* Order by from, to, third. */
struct ByFrom {
    bool operator()(const Link& a, const Link& b) const
    {
        return compare_keys(a.from, a.to, a.third, b.from, b.to, b.third) < 0;
    }
};
/* Order by to, from, third. */
struct ByTo {
    bool operator()(const Link& a, const Link& b) const
    {
        return compare_keys(a.to, a.from, a.third, b.to, b.from, b.third) < 0;
    }
};

} // namespace sgclean
