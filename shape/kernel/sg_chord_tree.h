/* Lower bounds of geodesic distances that cost no geodesic solution, for the geodesic distance
 * search. A run of points on the spheroid (a chain of a staged shape, or a point set) is held as
 * earth-centred coordinates; each segment of a run gets its reach, how far its curve on the
 * spheroid may stray from its chord; a static tree of boxes covers the run's items (segments,
 * or the points of a point set). No path on the spheroid is shorter than the chord between its
 * ends, so the distance in space between two items' boxes, chords or points (less the reaches)
 * bounds every geodesic distance between what they hold from below, and a walk over two trees,
 * nearest pair of boxes first, reaches only the items that may come within the running best. */
#pragma once

#include <stdint.h>

#include <algorithm>
#include <vector>

#include "shape/model/sg_types.h"

namespace sgk {

struct ChordBox {
    double lo[3], hi[3];
};

/* Distance in space between two boxes (0 when they meet). */
double chord_box_gap(const ChordBox& a, const ChordBox& b);
/* Distance in space from p to the straight segment from a to b. */
double chord_point_segment_gap(const double* p, const double* a, const double* b);

/* One run: count points (from first on, consecutive), joined by segments or not (a point set). */
struct ChordRun {
    struct Node {
        ChordBox box;
        int32_t first, end; /* the items it covers */
        int32_t left, right; /* children; -1 for a leaf */
    };
    const SgSimpleIntPoint* first = nullptr;
    int32_t count = 0;
    bool segments = false;
    std::vector<double> xyz;   /* 3 per point */
    std::vector<double> reach; /* per segment */
    std::vector<ChordBox> item_box;
    std::vector<Node> nodes; /* nodes[0] is the root */

    /* Items: the segments of a run with segments, else its points. Item i holds the points
     * [i, points_end(i)): a segment its start, the last segment its end too. */
    int32_t items() const { return segments ? count - 1 : count; }
    int32_t points_end(int32_t i) const { return segments && i == count - 2 ? i + 2 : i + 1; }
    const double* at(int32_t i) const { return &xyz[3 * static_cast<size_t>(i)]; }

    /* Lays out the tree over the item boxes (after xyz, reach and item_box are filled). */
    void build_tree();
};

/* Earth-centred coordinates of (lam, phi) in radians on the spheroid (a, e2). */
void chord_xyz(double a, double e2, double lam, double phi, double* out);

/* Visits the item pairs of two runs whose boxes lie nearer than the running best allows, the
 * nearest first. may_beat(gap) tells whether a bound may still beat the best; visit(i, j)
 * measures items i of r1 and j of r2 and answers false to end the walk. heap is work space. */
struct ChordPair {
    double gap;
    int32_t n1, n2;
};
template <typename MayBeat, typename Visit>
void chord_walk(const ChordRun& r1, const ChordRun& r2, MayBeat&& may_beat, Visit&& visit,
                std::vector<ChordPair>& heap)
{
    const auto nearer = [](const ChordPair& u, const ChordPair& v) { return u.gap > v.gap; };
    heap.clear();
    if (r1.nodes.empty() || r2.nodes.empty()) return;
    heap.push_back({chord_box_gap(r1.nodes[0].box, r2.nodes[0].box), 0, 0});
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), nearer);
        const ChordPair top = heap.back();
        heap.pop_back();
        if (!may_beat(top.gap)) return;  // every pair left lies at least as far
        const ChordRun::Node& u = r1.nodes[static_cast<size_t>(top.n1)];
        const ChordRun::Node& v = r2.nodes[static_cast<size_t>(top.n2)];
        if (u.left < 0 && v.left < 0) {
            for (int32_t i = u.first; i < u.end; ++i)
                for (int32_t j = v.first; j < v.end; ++j)
                    if (!visit(i, j)) return;
            continue;
        }
        // Split the node that covers more items (a leaf never).
        const bool split1 = v.left < 0 || (u.left >= 0 && u.end - u.first >= v.end - v.first);
        const ChordRun::Node& split = split1 ? u : v;
        for (const int32_t child : {split.left, split.right}) {
            const ChordBox& b = split1 ? r1.nodes[static_cast<size_t>(child)].box : r2.nodes[static_cast<size_t>(child)].box;
            const double gap = chord_box_gap(split1 ? b : u.box, split1 ? v.box : b);
            if (!may_beat(gap)) continue;
            heap.push_back({gap, split1 ? child : top.n1, split1 ? top.n2 : child});
            std::push_heap(heap.begin(), heap.end(), nearer);
        }
    }
}

}  // namespace sgk
