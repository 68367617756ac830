// Boxes, chords and the static tree of a run of points in earth-centred coordinates, for the
// lower bounds of the geodesic distance search (sg_distance.cpp).
#include "shape/kernel/sg_chord_tree.h"

#include <cmath>

namespace sgk {

namespace {

// Builds a binary tree over a run's item boxes and supplies the distances in space that serve as
// bounds. The tree is laid out depth first: a node takes its slot, its two halves are built behind
// it, and its box is then joined from theirs. The item boxes must be filled before the build, as
// leaves read them directly.
constexpr int32_t kLeafItems = 4;

ChordBox box_union(const ChordBox& a, const ChordBox& b)
{
    ChordBox u{};
    for (int k = 0; k < 3; ++k) {
        u.lo[k] = std::min(a.lo[k], b.lo[k]);
        u.hi[k] = std::max(a.hi[k], b.hi[k]);
    }
    return u;
}

// Appends the node over items [first, end) and its subtree; answers its index.
int32_t build_node(ChordRun& run, int32_t first, int32_t end)
{
    const auto index = static_cast<int32_t>(run.nodes.size());
    run.nodes.push_back({run.item_box[static_cast<size_t>(first)], first, end, -1, -1});
    if (end - first <= kLeafItems) {
        ChordBox b = run.item_box[static_cast<size_t>(first)];
        for (int32_t i = first + 1; i < end; ++i) b = box_union(b, run.item_box[static_cast<size_t>(i)]);
        run.nodes[static_cast<size_t>(index)].box = b;
        return index;
    }
    // Nine items split into 4 and 5, and the 5 into 2 and 3, so no leaf is empty.
    const int32_t mid = first + (end - first) / 2;
    const int32_t left = build_node(run, first, mid);
    const int32_t right = build_node(run, mid, end);
    // Taken only after both halves are built, since their push_back may move the array and leave
    // an earlier reference dangling.
    ChordRun::Node& n = run.nodes[static_cast<size_t>(index)];
    n.left = left;
    n.right = right;
    n.box = box_union(run.nodes[static_cast<size_t>(left)].box, run.nodes[static_cast<size_t>(right)].box);
    return index;
}

}  // namespace

double chord_box_gap(const ChordBox& a, const ChordBox& b)
{
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        // At most one difference is positive: spans 0..1 and 4..5 give 3, overlapping spans 0.
        const double d = std::max({a.lo[k] - b.hi[k], b.lo[k] - a.hi[k], 0.0});
        sum += d * d;
    }
    return std::sqrt(sum);
}

double chord_point_segment_gap(const double* p, const double* a, const double* b)
{
    double ab[3], ap[3], len2 = 0.0, dot = 0.0;
    for (int k = 0; k < 3; ++k) {
        ab[k] = b[k] - a[k];
        ap[k] = p[k] - a[k];
        len2 += ab[k] * ab[k];
        dot += ab[k] * ap[k];
    }
    // Clamping keeps the foot between the ends; a segment of zero length is measured from a.
    const double t = len2 > 0.0 ? std::clamp(dot / len2, 0.0, 1.0) : 0.0;
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double d = ap[k] - t * ab[k];
        sum += d * d;
    }
    return std::sqrt(sum);
}

void chord_xyz(double a, double e2, double lam, double phi, double* out)
{
    const double s = std::sin(phi), c = std::cos(phi);
    const double n = a / std::sqrt(1.0 - e2 * s * s);  // radius of curvature in the prime vertical
    out[0] = n * c * std::cos(lam);
    out[1] = n * c * std::sin(lam);
    out[2] = n * (1.0 - e2) * s;
}

void ChordRun::build_tree()
{
    nodes.clear();
    const int32_t n = items();
    if (n <= 0) return;
    // An estimate, not a limit: ten items reserve 6 but make 7 nodes.
    nodes.reserve(static_cast<size_t>(2 * (n / kLeafItems + 1)));
    build_node(*this, 0, n);
}

}  // namespace sgk
